#pragma once
// The RPC side of the server: registration with the portmapper and the loop that
// serves calls and acts on signals between them.

// Removes earlier registrations of DEVICE_ASYNC and DEVICE_CORE, creates one TCP
// transport on a port of the system's choosing and registers both programs on it. Its
// connections are read without blocking: records are gathered as their bytes come.
// 0, or 1 after logging why (the caller exits with it).
int rpc_register_services();

// Removes both registrations.
void rpc_unregister_services();

// Serves calls until SIGTERM or SIGINT (0), or -1 when polling fails.
int rpc_run_loop();

#pragma once
// The server's control files under the instrument root:
//   "/var/run/vxi11.pid"             written at start: the process id and "\n"
//   "/var/run/log_shell.pid"         a process whose terminal receives the log
//   "/var/run/vxi11.log_level"       the log verbosity
//   "/var/run/scpi_resp_term_char"   the response-terminating character
// Each holds a short decimal text, read at start and on SIGUSR1.

// Start-up steps before the configuration: verbosity (2 unless the command line gave
// one) and response character 10 in the client library, the standard streams to the
// serial console, the signal handlers and the process-id file.
void rpcserver_startup_basics(int verbosity = 2);

// Reads the control files (after the start-up steps when isOnStartup), drops the SCPI
// connection and resets the link state: a link that was open is forgotten.
void init_rpcserver_conf(bool isOnStartup, int startVerbosity = 2);

// The text of a control file when it holds 1 to 9 bytes; empty otherwise (length
// outside that range, missing file).
bool read_control_file(const char* instrumentPath, char (&text)[11]);

#pragma once
// Signals of the VXI-11 server. The handlers do only what is safe in a handler:
//  - SIGUSR1 (reread the control files), SIGUSR2 (drop the SCPI connection), SIGTERM and
//    SIGINT (end in order) are written to a self-pipe that the RPC loop watches, and are
//    acted on between calls;
//  - the exception signals (SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGSTKFLT, SIGSYS, SIGXFSZ)
//    write a crash line with write(2) to standard error and to "/log/log.txt"; a fault
//    raised by the kernel then ends the process with status 255, one sent with kill
//    (nothing to execute again) lets it go on.

// Opens the log for the crash line and notes the local-time offset; installs the
// handlers. 0, or -1 when a handler could not be installed (logged).
int rpc_install_signal_handlers();

// The read end of the self-pipe.
int rpc_signal_fd();

// Acts on the signals written to the self-pipe; false once SIGTERM or SIGINT came.
bool rpc_handle_pending_signals();

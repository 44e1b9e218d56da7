#pragma once
// The serial console. The instrument sends standard output and error to
// "/dev/ttyAM0"; a PC build keeps the process's own streams.

namespace platform {

// Sends standard output and error to the console. Returns 0 on success.
int redirectToConsole();

// Line-buffers standard output so that log lines reach a pipe as they are written.
void setConsoleLineBuffered();

}  // namespace platform

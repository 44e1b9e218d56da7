#pragma once
// Start-up, main loop and teardown of arbmain.
#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "firmware/main/app_options.h"

// Main-loop statuses.
inline constexpr long kStatusInitFailed = -1;
inline constexpr long kStatusRunning = 0;
inline constexpr long kStatusFirmware = 100;
inline constexpr long kStatusFpgaUpdated = 101;
inline constexpr long kStatusRestart = 102;

// Exit codes.
inline constexpr int kExitOrderly = 0;
inline constexpr int kExitRestartOrException = 1;
inline constexpr int kExitPanelState = 255;

extern long m_mainThreadId;

// Builds the program; 0, or -1 when it failed.
long main_init(const AppOptions& options);
// Tears the program down: stops every worker before anything it uses is freed. The logo
// screen shows the boot bar counting down from 95 to 5 meanwhile.
void free_recources();
// Asks the watchdog to restart the application, or reboots.
void launch_fw_restart();

// The command callback of a message (SendToParser, or a test's).
using MessageFn = std::function<std::int32_t(const char* message, char* answer, std::uint32_t size)>;
// ":SYST:POW?", and "*RST; *OPC?" when its answer begins with "DEF" or "def". True when
// the reset ran.
bool PowerUpCheck(const MessageFn& send);

// What ended the loop.
struct LoopEnd {
  long status = kStatusRunning;  // 100, 101, 102 or 0
  bool deviceShutdown = false;   // SIGUSR1
  bool terminated = false;       // SIGTERM or SIGINT
};
// Runs the main loop until it yields.
LoopEnd RunMainLoop();

// The orderly device shutdown (SIGUSR1): its exit code, 0 or 255.
int DeviceShutdown();

// What follows the loop for a status other than a device shutdown: the restart (102),
// or teardown, then the firmware installer (100) or the reboot (101). The exit code.
int FinishMain(long status);

// The whole program after the command line: its exit code.
int RunArbMain(const AppOptions& options);

#pragma once
// Signals of arbmain: crash reports of fatal signals, the device-shutdown signal SIGUSR1
// and the alarm signal.
//
// The handlers only do what is safe inside a signal handler. SIGUSR1 and SIGALRM set a
// flag and wake the main loop, which serves them. A fatal signal writes its report
// (with the remote message being executed) to standard error and appends it to
// "/log/log.txt", then ends the process at once with exit code 1. It draws nothing on
// the LCD: every drawing takes the frame lock, and the simulated LCD writes its picture
// file with allocations, neither of which a signal handler may do.
#include <csignal>
#include <cstdint>

// Installs (true) or removes (false) every handler of the program. Installing also
// resolves the log path under the instrument root, so a crash never has to.
void register_signal_handlers(bool install);

// The text of a signal number 1..31, "??" for any other.
const char* SignalNameText(unsigned int sig);

// The handler of the fatal signals.
void ex_signal_handler2(int sig, siginfo_t* info, void* context);

// True once SIGUSR1 asked for the device shutdown (or RequestDeviceShutdown was called).
bool DeviceShutdownRequested();
void RequestDeviceShutdown();
// Forgets a device-shutdown request (tests).
void ClearDeviceShutdownRequest();
// True once SIGALRM arrived since the last call (the flag is cleared).
bool TakeAlarm();

// What a crash report names beside the message: the board temperature and the memory
// use, as the main loop last read them (a crash never reads hardware).
void SetCrashReportFacts(float temperature, const char* memoryUse);
// The thread whose crash reports are named "main".
void SetCrashReportMainThread(long tid);

// Builds a crash report into buf (at most size - 1 characters, always terminated);
// returns its length. Safe in a signal handler.
int BuildCrashReport(int sig, char* buf, unsigned size);

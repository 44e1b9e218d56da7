/*
 * A test fixture that sets up the process-wide state each program test relies on and puts it back
 * afterwards. `SetUp` points the instrument root at a fresh directory and clears the command
 * records, the shutdown request and the restart time. `TearDown` removes signal handlers, restores
 * a reboot handler that exits the process, then deletes the directory.
 */
#pragma once
// A temporary instrument root, a simulated FPGA, a virtual clock and a command runner
// that records "reboot" instead of ending the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "firmware/instrument/AppState.h"
#include "firmware/main/Signals.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/fpga/sim_rig.h"
#include "platform/instrument_paths.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/arb-program-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    platform::setInstrumentRoot(root);
    platform::CommandRunner::instance().clearRecords();
    platform::CommandRunner::instance().setRebootHandler([] {});
    ClearDeviceShutdownRequest();
    SetAppRestartTime(-1);
  }
  void TearDown() override {
    register_signal_handlers(false);
    ClearDeviceShutdownRequest();
    SetAppRestartTime(-1);
    platform::CommandRunner::instance().setRebootHandler([] { std::_Exit(platform::kRebootExitStatus); });
    std::filesystem::remove_all(root);
  }

  // True when any recorded command started with `tool`.
  bool ran(const std::string& tool) const {
    for (const auto& r : platform::CommandRunner::instance().records()) {
      if (!r.argv.empty() && r.argv[0] == tool) return true;
    }
    return false;
  }

  std::string readLog() const {
    std::ifstream in(platform::instrumentPath("/log/log.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path root;
  platform::VirtualClock clock;
  // Declared after `clock`, so the scope is built after it and ends before it.
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
};

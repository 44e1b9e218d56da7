// Start-up, the power-up check, the loop's statuses and exit codes, the device
// shutdown, the restart timer and the firmware installer's progress.
#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/GuiFakes.h"
#include "firmware/main/FwInstaller.h"
#include "firmware/main/MainProgram.h"
#include "firmware/foundation/build_info.h"
#include "firmware/main/tests/ProgramFixture.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/keypad.h"
#include "platform/sim_frame_buffer.h"
#include "platform/sim_panel.h"

namespace {

// The positions the boot bar logged ("boot bar at N,") in the output.
std::vector<int> loggedBootProgress(const std::string& out) {
  std::vector<int> p;
  const std::string mark = "boot bar at ";
  // Each match reads the number right after the mark; atoi stops at the trailing comma, so "boot
  // bar at 65," yields 65. The search resumes one byte past the mark to find the next one.
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    p.push_back(std::atoi(out.c_str() + at + mark.size()));
  }
  return p;
}

std::uint8_t lcdPixel(int x, int y) {
  // The frame holds one byte per pixel in rows of 320, so (275, 210) is index 210 * 320 + 275 =
  // 67475.
  return platform::defaultSimFrameBuffer().frame()[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)];
}

// A GUI whose boot bar keeps every position it is set to.
class RecordingGui final : public GuiCtrlStub {
 public:
  // Records each position before passing the call on, so the stub's return value is unchanged.
  class Bar final : public ProgressCtrlStub {
   public:
    int setPos(int position, int colour) override {
      positions.push_back(position);
      return ProgressCtrlStub::setPos(position, colour);
    }
    std::vector<int> positions;
  };
  // Hands out the same bar on every call, so positions from the whole run collect in one vector.
  IProgressCtrl* getProgressBarObject() override { return &bar; }
  void drawErrorSymbol() override { errorSymbol = true; }
  Bar bar;
  bool errorSymbol = false;
};

// The expected boot positions. With the boot wait, ten steps 67..76 come between 65 and 80 (18
// values). When it is skipped there are only the eight values 10, 20, 30, 65, 80, 85, 90, 95.
std::vector<int> bootProgress(bool skipWait) {
  std::vector<int> p = {10, 20, 30, 65};
  if (!skipWait) {
    for (int i = 67; i <= 76; ++i) p.push_back(i);
  }
  for (int i : {80, 85, 90, 95}) p.push_back(i);
  return p;
}

TEST_F(ProgramTest, StartUpBuildsTheProgramWithItsBootProgress) {
  // Both runs share one fixture, so a second main_init has to work after free_recources and
  // FinishMain have torn the first one down.
  for (bool skip : {false, true}) {
    AppOptions options;
    options.skipBootWait = skip;
    const std::uint64_t before = clock.nowMs();
    testing::internal::CaptureStdout();
    const long status = main_init(options);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, kStatusRunning);
    ASSERT_NE(dynamic_cast<CGUICtrl*>(gb_pGUICtrl), nullptr);
    EXPECT_EQ(loggedBootProgress(out), bootProgress(skip)) << "skip=" << skip;
    // The boot bar on the LCD at 95 %: 246 of its 259 inner pixels filled.
    EXPECT_EQ(lcdPixel(275, 210), 30);
    EXPECT_EQ(lcdPixel(276, 210), 0);
    EXPECT_EQ(lcdPixel(30, 200), 255);
    // Only the unskipped boot wait moves the virtual clock by 10 s or more, so the comparison must
    // equal !skip.
    EXPECT_EQ(clock.nowMs() - before >= 10000, !skip);
    EXPECT_TRUE(IsMainInitFinished());
    ASSERT_NE(gb_pCInstrument, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(root / "log"));
    EXPECT_TRUE(ran("echo"));  // the shell test
    // free_recources drops the instrument and the finished flag but keeps the GUI controller;
    // FinishMain releases that.
    free_recources();
    EXPECT_EQ(gb_pCInstrument, nullptr);
    EXPECT_FALSE(IsMainInitFinished());
    EXPECT_FALSE(CCntrlReg::isWindowOpen());
    EXPECT_EQ(FinishMain(kStatusRunning), kExitOrderly);  // closes the GUI controller
    EXPECT_EQ(gb_pGUICtrl, nullptr);
  }
}

// The teardown counts the boot bar down in light gray on the logo screen, from 95 before
// its first step to 5 after its last.
TEST_F(ProgramTest, TeardownCountsTheBootBarDown) {
  AppOptions options;
  options.skipBootWait = true;
  ASSERT_EQ(main_init(options), kStatusRunning);
  testing::internal::CaptureStdout();
  free_recources();
  const std::string out = testing::internal::GetCapturedStdout();
  // Seven steps of 15, from 95 down to 5.
  EXPECT_EQ(loggedBootProgress(out), (std::vector<int>{95, 80, 65, 50, 35, 20, 5}));
  // The count-down is drawn in another colour (132 at the pixel below), so no log line names the
  // start-up fill colour 30.
  EXPECT_EQ(out.find("colour 30."), std::string::npos) << out;
  // 5 %: 13 of the 259 inner pixels.
  EXPECT_EQ(lcdPixel(42, 210), 132);
  EXPECT_EQ(lcdPixel(43, 210), 0);
  EXPECT_EQ(lcdPixel(30, 200), 255);
  EXPECT_EQ(FinishMain(kStatusRunning), kExitOrderly);
}

TEST_F(ProgramTest, ShutdownDuringTheBootWaitEndsStartUp) {
  // The request comes before main_init, and the boot wait is not skipped. The wait notices it and
  // stops the bar at 65, before the 67..76 steps. main_init still reports running but leaves
  // start-up unfinished.
  RequestDeviceShutdown();
  AppOptions options;
  EXPECT_EQ(main_init(options), kStatusRunning);
  EXPECT_FALSE(IsMainInitFinished());
  ASSERT_NE(gb_pGUICtrl, nullptr);
  EXPECT_EQ(gb_pGUICtrl->getProgressBarObject()->getPos(), 65);
  // Cleared so the recorded system states come only from DeviceShutdown, which sends 1 and then 2.
  platform::defaultSimPanel().reset();
  EXPECT_EQ(DeviceShutdown(), kExitOrderly);
  EXPECT_EQ(platform::defaultSimPanel().record().systemStates, (std::vector<int>{1, 2}));
  free_recources();
  FinishMain(kStatusRunning);
}

TEST_F(ProgramTest, FailedShellTestShutsTheDeviceDown) {
  // A scripted -1 status makes the shell test fail. The script is cleared right after so that
  // later tests run echo normally.
  platform::CommandRunner::instance().scriptStatus("echo", -1);
  AppOptions options;
  EXPECT_EQ(main_init(options), kStatusInitFailed);
  platform::CommandRunner::instance().clearScript();
  EXPECT_TRUE(DeviceShutdownRequested());
  EXPECT_EQ(gb_pCInstrument, nullptr);
  FinishMain(kStatusInitFailed);
}

// A reset happens only when the first answer begins with "DEF" or "def" and the query returned 0.
// "DEFault" counts; mixed case, other words, an empty answer or a non-zero result do not.
TEST(PowerUpCheck, OnlyDefInOneCaseResets) {
  struct Case {
    const char* answer;
    std::int32_t result;
    bool reset;
  };
  const Case cases[] = {{"DEF", 0, true},       {"def", 0, true},  {"DEFault", 0, true}, {"Def", 0, false},
                        {"dEF", 0, false},      {"dEf", 0, false}, {"N/A", 0, false},    {"USER", 0, false},
                        {"DEF", 100, false},    {"", 0, false}};
  for (const Case& c : cases) {
    std::vector<std::string> sent;
    // The fake sender gives the case's answer and result to the first query, and "1" with 0 to any
    // later one (the reply to "*OPC?").
    const bool reset = PowerUpCheck([&](const char* msg, char* answer, std::uint32_t size) {
      sent.emplace_back(msg);
      std::snprintf(answer, size, "%s", sent.size() == 1 ? c.answer : "1");
      return sent.size() == 1 ? c.result : 0;
    });
    EXPECT_EQ(reset, c.reset) << c.answer;
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0], ":SYST:POW?");
    if (c.reset) {
      EXPECT_EQ(sent.at(1), "*RST; *OPC?");
    }
    // A reset sends exactly one follow-up; no reset sends nothing after the query.
    EXPECT_EQ(sent.size(), c.reset ? 2u : 1u) << c.answer;
  }
}

TEST_F(ProgramTest, StatusesAndExitCodes) {
  struct Case {
    long status;
    int exitCode;
    bool reboot;
    std::uint64_t waitMs;  // before the reboot
  };
  // A restart returns the restart exit code and reboots at once. An FPGA update exits orderly and
  // reboots after at least 4000 virtual ms. Firmware and failed-init statuses exit orderly without
  // a reboot.
  for (const Case& c : {Case{kStatusRestart, kExitRestartOrException, true, 0},
                        Case{kStatusFpgaUpdated, kExitOrderly, true, 4000},
                        Case{kStatusFirmware, kExitOrderly, false, 0}, Case{kStatusInitFailed, kExitOrderly, false, 0}}) {
    // Cleared per case so ran("reboot") sees only this case's commands.
    platform::CommandRunner::instance().clearRecords();
    AppOptions options;
    options.skipBootWait = true;
    ASSERT_EQ(main_init(options), kStatusRunning);
    const std::uint64_t before = clock.nowMs();
    EXPECT_EQ(FinishMain(c.status), c.exitCode) << c.status;
    EXPECT_EQ(ran("reboot"), c.reboot) << c.status;  // no watchdog: a restart reboots
    EXPECT_GE(clock.nowMs() - before, c.waitMs) << c.status;
    // A restart leaves the program running and sets the restart time to -1, so the case tears down
    // itself before the next main_init.
    if (c.status == kStatusRestart) {
      // Nothing was torn down.
      EXPECT_NE(gb_pCInstrument, nullptr);
      EXPECT_EQ(GetAppRestartTime(), -1);
      free_recources();
      FinishMain(kStatusRunning);
    } else {
      EXPECT_EQ(gb_pCInstrument, nullptr);
      EXPECT_EQ(gb_pGUICtrl, nullptr);
    }
  }
}

TEST_F(ProgramTest, LoopEndsAtTheRestartTimeOrAShutdownRequest) {
  // The loop runs until the restart time is reached, then returns kStatusRestart and leaves the
  // time at 0. -1 reads back unchanged, and 0 is due at once.
  SetAppRestartTime(3);
  EXPECT_EQ(GetAppRestartTime(), 3);
  EXPECT_FALSE(IsTimeToRestartApp());
  const LoopEnd end = RunMainLoop();  // the virtual clock runs while the loop waits
  EXPECT_EQ(end.status, kStatusRestart);
  EXPECT_TRUE(IsTimeToRestartApp());
  EXPECT_EQ(GetAppRestartTime(), 0);
  SetAppRestartTime(-1);
  EXPECT_EQ(GetAppRestartTime(), -1);
  SetAppRestartTime(0);
  EXPECT_TRUE(IsTimeToRestartApp());
  SetAppRestartTime(-5);

  // A negative time is left set, and this loop is expected to end through the shutdown request
  // instead.
  RequestDeviceShutdown();
  EXPECT_TRUE(RunMainLoop().deviceShutdown);
}

TEST_F(ProgramTest, DeviceShutdownReportsAPanelFailure) {
  platform::SimPanel& panel = platform::defaultSimPanel();
  panel.reset();
  // With request 30 refused, DeviceShutdown returns kExitPanelState. Once the refusal is lifted,
  // system state 3 is rejected with EINVAL and shutdown is orderly. Only states 1 and 2 are
  // recorded, and no descriptor stays open.
  panel.failRequest(30);
  EXPECT_EQ(DeviceShutdown(), kExitPanelState);
  panel.failRequest(30, false);
  EXPECT_EQ(inctrl_set_system_state(3), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(DeviceShutdown(), kExitOrderly);
  EXPECT_EQ(panel.record().systemStates, (std::vector<int>{1, 2}));
  EXPECT_EQ(panel.openDescriptors(), 0);
}

TEST(FwProgressReader, EveryNumberOfARead) {
  // Each feed is parsed on its own, and whitespace and line ends separate numbers. A '-' directly
  // before digits is a sign, so "5-3" gives 5 and -3, while "x-y" gives nothing.
  const FwProgressReader r;
  EXPECT_EQ(r.feed("45\n100"), (std::vector<int>{45, 100}));
  EXPECT_EQ(r.feed(" 20 "), (std::vector<int>{20}));
  EXPECT_EQ(r.feed("-1\n"), (std::vector<int>{-1}));
  EXPECT_EQ(r.feed("x-y"), (std::vector<int>{}));
  EXPECT_EQ(r.feed("5-3"), (std::vector<int>{5, -3}));
}

TEST_F(ProgramTest, InstallerProgressEndsAtHundredWithoutWaitingForTheChild) {
  RecordingGui gui;
  gb_pGUICtrl = &gui;
  // The child writes its progress into the pipe and then waits forever. The updater has to stop
  // reading at 100, after drawing its own 5, rather than wait for the child to exit.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    const char text[] = "20 45\n100";
    (void)!::write(fds[1], text, sizeof text - 1);
    ::pause();  // keeps running until the test ends it
    ::_exit(0);
  }
  ::close(fds[1]);
  launch_fw_updater([&] { return FwInstallerProc{child, fds[0]}; });
  EXPECT_EQ(gui.bar.positions, (std::vector<int>{5, 20, 45, 100}));
  // WNOHANG returns 0 while the child is alive; the test then kills and reaps it itself.
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);  // still running
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(fds[0]);

  // The installer of this build without a staged package: it starts, reports 20 and
  // then -1, which ends the reading.
  RecordingGui refused;
  gb_pGUICtrl = &refused;
  testing::internal::CaptureStderr();
  // The default launcher starts this build's installer. Its -1 ends the reading at 20 without the
  // error symbol, and ::wait below reaps it.
  launch_fw_updater();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(refused.bar.positions, (std::vector<int>{5, 20}));
  EXPECT_FALSE(refused.errorSymbol);
  EXPECT_NE(err.find("the firmware package cannot be opened"), std::string::npos) << err;
  ::wait(nullptr);
  gb_pGUICtrl = nullptr;
}

TEST(SignalNames, ByNumber) {
  EXPECT_STREQ(SignalNameText(0), "??");
  EXPECT_STREQ(SignalNameText(32), "??");
  EXPECT_STREQ(SignalNameText(8), "SIGFPE: Erroneous arithmetic operation.");
  EXPECT_STREQ(SignalNameText(31), "SIGSYS: Bad system call.");
}

// A fatal signal in a child: the report names the message being executed and the
// process ends at once with exit code 1.
TEST_F(ProgramTest, FatalSignalWritesACrashReport) {
  // Each signal runs in a forked child because the handler ends the process. Flushing first keeps
  // buffered output from being written by both processes.
  for (int sig : {SIGBUS, SIGFPE, SIGILL}) {
    ::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child sets up the log directory, the handlers, the crash facts and the current SCPI
      // text before raising, so the report has all three to write.
      CLogUtils::MakeLogDir();
      register_signal_handlers(true);
      SetCrashReportFacts(41.5f, "[VMS=1.0, RSS=2.0]");
      std::snprintf(m_currScpi, sizeof m_currScpi, "%s", ":FREQ:RAST 1e9");
      ::raise(sig);
      ::_exit(7);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    // Exit code 1 shows the handler ended the process; the child's own _exit(7) is never reached.
    EXPECT_EQ(WEXITSTATUS(status), 1) << sig;
    const std::string log = readLog();
    const std::string head = "sigNum=" + std::to_string(sig) + " (" + SignalNameText(static_cast<unsigned>(sig)) + ")";
    EXPECT_NE(log.find(head), std::string::npos) << log;
    EXPECT_NE(log.find(" - currScpi: \":FREQ:RAST 1e9\""), std::string::npos) << log;
    EXPECT_NE(log.find(" - Temperature=41.50, Memory-Usage=[VMS=1.0, RSS=2.0]"), std::string::npos) << log;
  }
}

TEST(CrashReport, WithoutAMessageAndCutToTheBuffer) {
  m_currScpi[0] = '\0';
  // Registering the calling thread as main makes the report say thread='main'. The empty
  // m_currScpi leaves out the currScpi line.
  SetCrashReportMainThread(static_cast<long>(::gettid()));
  char buf[512];
  BuildCrashReport(SIGSEGV, buf, sizeof buf);
  EXPECT_EQ(std::string(buf).find("currScpi"), std::string::npos);
  EXPECT_NE(std::string(buf).find("thread='main'"), std::string::npos) << buf;
  char small[16];
  // A 16-byte buffer keeps 15 characters plus the terminator, and the return value is the length
  // actually written.
  EXPECT_EQ(BuildCrashReport(SIGSEGV, small, sizeof small), 15);
  EXPECT_EQ(std::strlen(small), 15u);
}

}  // namespace

// Declared with C linkage here; the test expects it to return the same text as
// GetFwBuildDateTimeStr.
extern "C" const char* dev_GetFwBuildTimeStr();

namespace {

TEST(DevBuildInfo, IsTheBuildTimeText) { EXPECT_STREQ(dev_GetFwBuildTimeStr(), GetFwBuildDateTimeStr()); }

}  // namespace

#include "firmware/main/MainProgram.h"
#include "firmware/main/remote_startup.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/main/FwInstaller.h"
#include "firmware/main/MemUseSampler.h"
#include "firmware/main/Signals.h"
#include "firmware/main/Watchdog.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/storage/CEpromData.h"
#include "firmware/storage/CFlashData.h"
#include "firmware/storage/CUsbFlashDrive.h"
#include "firmware/storage/CFpgaProgrammer.h"
#include "firmware/foundation/build_info.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/keypad.h"
#include "platform/net/SimNetwork.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"
#include "platform/shutdown_signals.h"

long m_mainThreadId = 0;

namespace {

constexpr int kProgressColour = 30;
// Longest idle wait of a loop turn: the GUI and the drives are polled at least this often.
// Everything that needs the loop sooner (a remote message, a closed session, a signal, a
// restart request) raises the wake-up event, so an idle program wakes only this often.
constexpr std::uint32_t kIdleWaitMs = 250;

// The idle wait of a turn: up to kIdleWaitMs, and no longer than to the restart moment.
std::uint32_t idleWaitMs() {
  const long long restartIn = AppRestartMsLeft();
  return restartIn >= 0 && restartIn < kIdleWaitMs ? static_cast<std::uint32_t>(restartIn) : kIdleWaitMs;
}
// How often the facts a crash report names are refreshed.
constexpr std::chrono::milliseconds kCrashFactsPeriod{10000};

void progress(int pos, int colour = kProgressColour) {
  if (gb_pGUICtrl == nullptr) return;
  if (IProgressCtrl* bar = gb_pGUICtrl->getProgressBarObject()) bar->setPos(pos, colour);
}

// The orderly end counts the boot bar down on the logo screen, in light gray, from 95
// before the first teardown step to 5 after the last.
constexpr int kShutdownColour = 132;
void startShutdownBar() {
  if (gb_pGUICtrl == nullptr) return;
  gb_pGUICtrl->drawLogo(0, 3);
  if (IProgressCtrl* bar = gb_pGUICtrl->getProgressBarObject()) bar->setRange(0, 100);
  progress(95, kShutdownColour);
}
void shutdownProgress(int pos) { progress(pos, kShutdownColour); }

bool stopRequested() { return DeviceShutdownRequested() || platform::shutdownRequested(); }

// The memory-use text of a crash report (runs the process-list tool: not on the main
// thread).
std::string sampleMemUse(const CInstrument* instr) {
  char mem[64] = "";
  if (instr != nullptr) instr->GetOSMemUseageInfo(mem, sizeof mem);
  return mem;
}

// With each new memory-use text the board temperature is read too (the hardware is the
// main thread's).
void refreshCrashFacts(const std::string& memUse) {
  const float temperature = gb_pCInstrument != nullptr ? gb_pCInstrument->ReadTemperature() : 0.0f;
  SetCrashReportFacts(temperature, memUse.c_str());
}

void closeGui() {
  gb_pGUICtrl = nullptr;
  CGUICtrl::close();
}

}  // namespace

long main_init(const AppOptions& options) {
  try {
    SetMainInitFinished(false);
    SetAppRestartTime(-1);
    CLogUtils::MakeLogDir();
    CLogUtils::ConnectCommandRunnerLog();
    // The recorded network tools act on the simulated "eth0" of the root.
    platform::SimNetwork::registerWithRunner();
    register_signal_handlers(true);
    StartWatchdog();

    gb_pGUICtrl = CGUICtrl::init();
    gb_pGUICtrl->drawLogo(1, 3);

    // The shell test: the tools must run (after a firmware update they may not).
    std::string discard;
    if (platform::CommandRunner::instance().run({"echo", "shell-test"}, &discard) == -1) {
      LOG_WRN("%s() (line=%d): shell-test failed (probably after FW update) - call shutdown.\n", __func__, __LINE__);
      RequestDeviceShutdown();
      return kStatusInitFailed;
    }

    progress(10);
    if (CCntrlReg::initMsgBasePort() != 0) {
      LOG_ERR("%s() (line %d): the FPGA register window could not be opened.\n", __func__, __LINE__);
      return kStatusInitFailed;
    }
    RemoteCreateBuffers();
    progress(20);
    gb_pFlashData = CFlashData::Init();
    if (gb_pFlashData != nullptr) gb_pFlashData->SetEeprom(new CEpromData());
    progress(30);

    S_RemIntfSavedInfo saved{};
    dev_GetRemoteIntfSavedInfo(&saved);

    // The instrument's internal storage partition (setups) is a folder under the root.
    platform::instrumentPathForWrite("/media/storage/");
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
    progress(65);

    char idn[64] = "";
    SendToParser("*IDN?", idn, sizeof idn);
    LOG_INF("%s() (line %d): IDN string: '%s'.\n", __func__, __LINE__, idn);
    if (gb_pFlashData != nullptr && gb_pFlashData->ParseIdnString(idn) != 0) {
      LOG_ERR("%s() (line %d): failed to update FLASH fields.\n", __func__, __LINE__);
    }

    if (options.skipBootWait) {
      LOG_INF("%s() (line %d): the start-up wait is skipped.\n", __func__, __LINE__);
    } else {
      for (int i = 0; i < 10; ++i) {
        const std::uint64_t end = platform::nowMs() + 1000;
        while (!stopRequested() && platform::nowMs() < end) {
          AppWakeWait(static_cast<std::uint32_t>(end - platform::nowMs()));
        }
        if (stopRequested()) return kStatusRunning;  // served by main
        progress(67 + i);
      }
    }

    gb_pFpgaProgrammer = CFpgaProgrammer::init();
    for (std::size_t i = 0; i < gb_pSpiRegisters.size(); ++i) {
      gb_pSpiRegisters[i] = std::make_unique<ISpiRegisters>(CFpgaProgrammer::kImages[i].bankId);
      if (gb_pFpgaProgrammer->AddSpiFlash(std::make_unique<CSpiFlash>(gb_pSpiRegisters[i].get())) != 0) {
        LOG_ERR("%s() (line %d): failed to add SPI FLASH to FPGA Programmer.\n", __func__, __LINE__);
      }
    }
    progress(80);
    progress(85);
    gb_pGUICtrl->startup();
    progress(90);
    CSwUtil::setServedScpiPort(options.scpiPort);
    CSwUtil::setServedTelnetPort(options.telnetPort);
    RemoteStartup(options, saved.typeMask, saved.gpibAddress);
    gb_pUsbFlashDrive = CUsbFlashDrive::init();
    gb_pUsbFlashDrive->setBufferInterface(gb_pBuffers[0]);
    progress(95);
    if (const int r = CSwUtil::generat_idntification_xml(); r < 0) {
      LOG_ERR("%s() (line %d): CSwUtil::generat_idntification_xml() failed with err=%d\n", __func__, __LINE__, r);
    }
    SetMainInitFinished(true);
    return kStatusRunning;
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  return kStatusInitFailed;
}

bool PowerUpCheck(const MessageFn& send) {
  char answer[32] = "";
  std::int32_t result = send(":SYST:POW?", answer, sizeof answer);
  bool reset = false;
  if (result == 0 && (std::strncmp(answer, "DEF", 3) == 0 || std::strncmp(answer, "def", 3) == 0)) {
    LOG_INF("%s() (line %d): Send *RST before entering to the main loop.\n", __func__, __LINE__);
    result = send("*RST; *OPC?", answer, sizeof answer);
    reset = true;
  }
  if (result != 0) LOG_ERR("%s() (line %d): Received error 0x%04lx.\n", __func__, __LINE__, static_cast<long>(result));
  return reset;
}

LoopEnd RunMainLoop() {
  LoopEnd end;
  // Ends (and joins) with the loop, before the teardown frees the executor.
  MemUseSampler memUse([instr = gb_pCInstrument] { return sampleMemUse(instr); }, kCrashFactsPeriod);
  std::string memText;
  for (;;) {
    bool busy = false;
    // The remote interfaces first, then the USB drive.
    const long remote = RemotePoll(&busy);
    if (remote == kStatusFirmware || remote == kStatusFpgaUpdated) {
      end.status = remote;
      return end;
    }
    if (gb_pUsbFlashDrive != nullptr) gb_pUsbFlashDrive->poll();
    // A GUI step does all its work at once; a key or a queued GUI command that needs the
    // loop again raises the wake-up event.
    if (gb_pGUICtrl != nullptr) gb_pGUICtrl->poll();
    busy = CouplingPoll() || busy;
    if (IsTimeToRestartApp()) {
      end.status = kStatusRestart;
      return end;
    }
    TakeAlarm();  // a wake-up only: the restart time is checked above
    if (DeviceShutdownRequested()) {
      end.deviceShutdown = true;
      return end;
    }
    if (platform::shutdownRequested()) {
      end.terminated = true;
      return end;
    }
    if (memUse.takeNew(memText)) refreshCrashFacts(memText);
    if (!busy) AppWakeWait(idleWaitMs());
  }
}

void free_recources() {
  try {
    SetMainInitFinished(false);
    CInstrument* instr = gb_pCInstrument;
    gb_pCInstrument = nullptr;
    gb_pFlashData = nullptr;
    gb_pUsbFlashDrive = nullptr;
    gb_pFpgaProgrammer = nullptr;
    LOG_INF("Beginning of %s() (line %d).\n", __func__, __LINE__);
    startShutdownBar();
    // Worker threads are stopped and joined before anything they use is freed; the
    // serial link is signalled with the remote interfaces.
    RemoteStop();
    shutdownProgress(80);
    CUsbFlashDrive::close();
    shutdownProgress(65);
    CFpgaProgrammer::close();
    for (auto& regs : gb_pSpiRegisters) regs.reset();
    shutdownProgress(50);
    delete instr;
    shutdownProgress(35);
    CCntrlReg::closeMsgBasePort();
    CFlashData::Close();
    shutdownProgress(20);
    RemoteDeleteBuffers();
    shutdownProgress(5);
    LOG_INF("End of %s() (line %d)\n", __func__, __LINE__);
    std::fflush(nullptr);
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
}

void launch_fw_restart() {
  ::alarm(0);
  SetAppRestartTime(-1);
  LOG_INF("Beginning of %s() (line=%d)\n", __func__, __LINE__);
  if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawLogo(0, 1);
  int result = -1;
  const pid_t pid = WatchdogPid();
  if (pid > 0) {
    result = SignalWatchdog(SIGUSR1);
    if (result != 0) {
      const int err = errno;
      LOG_ERR("%s() (line=%d): kill(pid=%d, signum=SIGUSR1)=%d, errno=%d (%s).\n", __func__, __LINE__,
              static_cast<int>(pid), result, err, std::strerror(err));
    }
  }
  LOG_INF("End of %s() (line=%d): status=%d.\n", __func__, __LINE__, result);
  std::fflush(nullptr);
  if (result != 0) platform::CommandRunner::instance().run({"reboot"});
}

int DeviceShutdown() {
  inctrl_set_system_state(1);
  ::alarm(0);
  LOG_INF("%s() (line %d): thread-id=0x%04lX, sigNum=%d (%s).\n", "shutdown_device_handler", __LINE__,
          static_cast<unsigned long>(::syscall(SYS_gettid)), SIGUSR1, SignalNameText(SIGUSR1));
  if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawLogo(0, 3);
  CSwUtil::setMdnsHostName();
  dev_SetGuiMode(0);
  if (IsMainInitFinished() && gb_pCInstrument != nullptr) gb_pCInstrument->StorePwrupSetup();
  LOG_INF("%s() (line %d) will now shutdown the device.\n", "shutdown_device_handler", __LINE__);
  std::fflush(nullptr);
  const int r = inctrl_set_system_state(2);
  platform::sleepMs(1);
  if (r != 0) {
    const int err = errno;
    LOG_ERR("%s() (line %d): inctrl_set_system_state(%d)=%d, errno=%d (%s).\n", "shutdown_device_handler", __LINE__,
            2, r, err, std::strerror(err));
    std::fflush(nullptr);
    ::sync();
    return kExitPanelState;
  }
  return kExitOrderly;
}

namespace {

// The end of every path but a restart: the watchdog is told, workers stop, the rest
// is freed.
void teardown() {
  EndWatchdog();
  free_recources();
}

}  // namespace

int FinishMain(long status) {
  dev_SetGuiMode(0);
  if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawLogo(0, 3);
  if (status == kStatusRestart) {
    launch_fw_restart();
    return kExitRestartOrException;
  }
  teardown();
  if (status == kStatusFirmware) launch_fw_updater();
  closeGui();
  if (status == kStatusFpgaUpdated) {
    platform::sleepMs(4000);
    LOG_INF("%s() (line %d): will now call 'system(\"reboot\")'.\n", __func__, __LINE__);
    platform::CommandRunner::instance().run({"reboot"});
  }
  return kExitOrderly;
}

namespace {

int shutdownDevice() {
  const int code = DeviceShutdown();
  teardown();
  closeGui();
  return code;
}

}  // namespace

int RunArbMain(const AppOptions& options) {
  try {
    m_mainThreadId = static_cast<long>(::syscall(SYS_gettid));
    SetCrashReportMainThread(m_mainThreadId);
    long status = main_init(options);
    if (DeviceShutdownRequested()) return shutdownDevice();
    if (status == kStatusRunning && !platform::shutdownRequested()) PowerUpCheck(SendToParser);
    dev_SetGuiMode(1);
    if (status == kStatusRunning && !platform::shutdownRequested()) {
      if (gb_pCInstrument != nullptr) {
        char mem[64] = "";
        gb_pCInstrument->GetOSMemUseageInfo(mem, sizeof mem);
        LOG_INF("%s() (line %d): Temperature=%0.2f, Memory-Usage=%s\n", __func__, __LINE__,
                static_cast<double>(gb_pCInstrument->ReadTemperature()), mem);
      }
      char when[32] = "";
      CLogUtils::MakeTimeStr(when, sizeof when, "%Y/%m/%d %H:%M:%S");
      LOG_INF("%s() (line %d): Entering into the main loop (%s)\n", __func__, __LINE__, when);
      const LoopEnd end = RunMainLoop();
      ::alarm(0);
      CLogUtils::MakeTimeStr(when, sizeof when, "%Y/%m/%d %H:%M:%S");
      LOG_INF("%s() (line=%d): Out of the main loop, status=%ld (%s).\n", __func__, __LINE__, end.status, when);
      if (end.deviceShutdown) return shutdownDevice();
      status = end.status;
    } else if (DeviceShutdownRequested()) {
      return shutdownDevice();
    }
    return FinishMain(status);
  } catch (const std::exception& e) {
    LOG_ERR("%s() (line %d): %s\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  EndWatchdog();
  return kExitRestartOrException;
}

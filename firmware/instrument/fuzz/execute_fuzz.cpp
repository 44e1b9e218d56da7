// libFuzzer target: each input is one SCPI message as a remote client's message reaches
// the executor: translated, its settings and queries executed (answers into a bounded
// buffer), then the hardware update, all through the command callback SendToParser that
// the main loop runs. The executor works on the simulated FPGA with a factory EEPROM;
// it is built once, as start-up builds it. After every input the instrument is reset
// ("*RST"), its error queue read out and cleared, and an EEPROM that the input changed
// is restored (with a fresh executor), so inputs stay independent.
//
// Built only with clang (see CMakeLists.txt); the dictionary exec.dict is written by
// make_dict.py from the SCPI tables.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/remotecore/CIEEE4882.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"
#include "platform/instrument_paths.h"

namespace {

// Answer buffers: the interface manager's size, and a small one that long answers overrun.
constexpr std::uint32_t kAnswerSize = 1024;
constexpr std::uint32_t kSmallAnswerSize = 24;
constexpr char kGuard = '\x5A';
// The error queue is read out with at most this many ":SYST:ERR?" queries.
constexpr int kMaxErrorReads = 64;

platform::fpga::SimulatedFpgaConfig FactoryBoard() {
  platform::fpga::SimulatedFpgaConfig c;
  platform::fpga::FactoryIdentity id;
  id.serialNumber = 1234;
  id.hwVersion = "C";
  c.newEeprom = platform::fpga::factoryEeprom(id);
  c.logCapacity = 4096;
  return c;
}

class Instrument {
 public:
  Instrument() : m_rig(FactoryBoard()) {
    char tmpl[] = "/tmp/arb-exec-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) != nullptr) m_root = tmpl;
    platform::setInstrumentRoot(m_root);
    platform::setClock(&m_clock);  // every wait passes at once
    platform::CommandRunner::instance().setRebootHandler([] {});
    CLogUtils::MakeLogDir();
    CCntrlReg::initMsgBasePort();
    build();
    m_eeprom = m_rig.fpga.eepromWords();
  }
  ~Instrument() {
    delete gb_pCInstrument;
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
    platform::setClock(nullptr);
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
  }

  void run(const std::uint8_t* data, std::size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::uint32_t answerSize = size % 4 == 0 ? kSmallAnswerSize : kAnswerSize;
    std::vector<char> answer(answerSize + 1, kGuard);
    SendToParser(message.c_str(), answer.data(), answerSize);
    if (answer[answerSize] != kGuard) __builtin_trap();  // written past the answer buffer
    if (std::memchr(answer.data(), '\0', answerSize) == nullptr) __builtin_trap();  // not terminated
    reset();
  }

 private:
  void build() {
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
    char idn[64] = "";
    SendToParser("*IDN?", idn, sizeof idn);
  }

  void reset() {
    char answer[kAnswerSize];
    SendToParser("*RST", answer, sizeof answer);
    for (int i = 0; i < kMaxErrorReads; ++i) {
      SendToParser(":SYST:ERR?", answer, sizeof answer);
      if (std::strncmp(answer, "0,", 2) == 0) break;
    }
    SendToParser("*CLS", answer, sizeof answer);
    CIEEE4882& status = *CIEEE4882::GetInstance();
    status.SetESEReg(0);
    status.SetSREReg(0);
    status.GetESRReg();
    SetAppRestartTime(-1);
    platform::CommandRunner::instance().clearRecords();
    if (m_rig.fpga.eepromWords() != m_eeprom) {
      // Identity, options or calibration were written: back to the factory board.
      m_rig.fpga.setEepromWords(m_eeprom);
      delete gb_pCInstrument;
      build();
    }
    m_rig.fpga.clearLog();
  }

  std::filesystem::path m_root;
  platform::VirtualClock m_clock;
  platform::fpga::SimRig m_rig;
  platform::fpga::EepromWords m_eeprom{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Instrument instrument;
  instrument.run(data, size);
  return 0;
}

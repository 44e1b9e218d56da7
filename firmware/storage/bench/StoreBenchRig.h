#pragma once
// The instrument of the store benchmarks: the real executor on the simulated FPGA below a
// temporary root that holds the backup folder, with the board the EEPROM names. The log
// lines of its steps go to /dev/null.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/storage/CStoreRecall.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"
#include "platform/instrument_paths.h"
#include "wavgen/core/bench/QuietStdio.h"

namespace storage_bench {

using KavorElectronics::WavGen::bench::QuietStdio;

inline constexpr const char* kBackup = "/media/storage/BACKUP/";

class StoreBenchRig {
 public:
  explicit StoreBenchRig(const platform::fpga::FactoryIdentity& board) {
    std::filesystem::create_directories(platform::instrumentPath(kBackup));
    if (CCntrlReg::initMsgBasePort() != 0) throw std::runtime_error("no message base port");
    sim.fpga.setEepromWords(platform::fpga::factoryEeprom(board));
    instr = std::make_unique<CInstrument>();
    instr->setSerialReader([]() { return std::optional<std::uint32_t>(1234u); });
    gb_pCInstrument = instr.get();
    instr->image().m_devOpts.Init();
    QuietStdio quiet;
    instr->init(false);
  }
  ~StoreBenchRig() {
    gb_pCInstrument = nullptr;
    instr.reset();
    CCntrlReg::closeMsgBasePort();
  }
  StoreBenchRig(const StoreBenchRig&) = delete;
  StoreBenchRig& operator=(const StoreBenchRig&) = delete;

  found3::ScopedRoot root;
  platform::fpga::SimRig sim;
  std::unique_ptr<CInstrument> instr;
  CStoreRecall recall;
};

}  // namespace storage_bench

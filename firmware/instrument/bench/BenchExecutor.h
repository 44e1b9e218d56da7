#pragma once
// What the benchmarks on the simulated instrument share: an executor on the simulated
// FPGA, started as at power-up under a virtual clock, made once for a whole run.
#include <memory>
#include <optional>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "platform/clock.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/sim_rig.h"

namespace bench_rig {

struct BenchExecutor {
  BenchExecutor() {
    CCntrlReg::initMsgBasePort();
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(platform::fpga::FactoryIdentity{}));
    instr = std::make_unique<CInstrument>();
    instr->setSerialReader([]() { return std::optional<std::uint32_t>(1234u); });
    gb_pCInstrument = instr.get();
    instr->image().m_devOpts.Init();
    instr->init(false);
  }
  ~BenchExecutor() {
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
  }
  BenchExecutor(const BenchExecutor&) = delete;
  BenchExecutor& operator=(const BenchExecutor&) = delete;
  CImageInstr& img() { return instr->image(); }

  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  std::unique_ptr<CInstrument> instr;
};

}  // namespace bench_rig

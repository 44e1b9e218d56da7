#pragma once
// What the executor tests share: a new executor on the simulated FPGA whose EEPROM holds
// a factory identity of the given hardware version ("B" revision 0, "B1" revision 1, "C"
// revision 2), and one message through the parser.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/simulated_fpga.h"

namespace exec_rig {

// Replaces `instr` by a new executor (not started) that is the process's executor.
inline void newExecutor(std::unique_ptr<CInstrument>& instr, platform::fpga::SimulatedFpga& fpga,
                        const std::string& hwVersion) {
  gb_pCInstrument = nullptr;
  instr.reset();
  CCntrlReg::closeMsgBasePort();
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
  platform::fpga::FactoryIdentity id;
  id.hwVersion = hwVersion;
  fpga.setEepromWords(platform::fpga::factoryEeprom(id));
  instr = std::make_unique<CInstrument>();
  instr->setSerialReader([]() { return std::optional<std::uint32_t>(1234u); });
  gb_pCInstrument = instr.get();
}

// One message through the parser; its answer.
inline std::string send(const std::string& msg) {
  std::vector<char> buf(1025, 0);
  SendToParser(msg.c_str(), buf.data(), 1024);
  return std::string(buf.data());
}

}  // namespace exec_rig

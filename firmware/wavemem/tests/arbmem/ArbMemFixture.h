#pragma once
// The memory writer on the simulated instrument: an executor with its image and register
// bank, a writer, and read-backs of the simulated memory and the write log.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/CHardArbMem.h"

namespace arbmem_test {

class ArbMemTest : public cmds_test::CmdsTest {
 protected:
  // Words of `count` units of part 0's memory from `unit`.
  std::vector<std::uint16_t> units(std::uint32_t unit, std::uint32_t count = 1) {
    return rig.fpga.memoryUnits(0, unit, count);
  }
  // Addresses of the register writes since the log was cleared.
  std::vector<std::uint16_t> writeAddresses() const {
    std::vector<std::uint16_t> out;
    for (const auto& a : rig.fpga.writes()) out.push_back(a.address);
    return out;
  }
  // Two distinct 12-bit ramps.
  static std::vector<std::uint16_t> ramp(std::uint32_t n, std::uint16_t first, std::uint16_t step) {
    std::vector<std::uint16_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>((first + i * step) & 0x0FFF);
    return v;
  }

  // The writes that open the window of a segment on bank 0 (the part already stopped):
  // address latches, jump mode 0, idle then the access mode, +0x08/+0x28 bit 14, the
  // segment record in sequencer mode 1, the address latch, the latch pulse, +0x2C.
  static const std::vector<std::uint16_t>& windowWritesBank0() {
    static const std::vector<std::uint16_t> w = {
        0x1400,                                  // trigger address latch
        0x1400, 0x1408, 0x1428, 0x141C, 0x1448,  // jump mode 0 (0x1448 bit 5 for every part)
        0x1400, 0x1408, 0x1410,                  // idle
        0x1400, 0x1408, 0x1410,                  // read or write
        0x1408, 0x1428,                          // bit 14
        0x1410, 0x141C, 0x1428, 0x1450,          // sequencer mode 1
        0x141C, 0x1410, 0x1418, 0x1418, 0x1418, 0x1418, 0x1418, 0x1410,  // the record
        0x1408,                                  // address latch
        0x1408, 0x1408,                          // latch pulse
        0x142C};
    return w;
  }

  CHardArbMem arb;
};

}  // namespace arbmem_test

/*
 * Tests CparalleleInf, which holds CCntrlReg rows for three banks plus some common registers,
 * against the simulated FPGA. Before each case the fixture sets device options to 0, runs init on
 * a member bank and clears the log, so each expectation counts only the case's own accesses.
 * Device options change what init writes, so teardown resets them. The cases cover init,
 * run-control bits, trigger permission, output-path codes, LEDs, fast offsets, DDS power and chip
 * select, the temperature read with its one-time warm-up, and the DeviceOptions helpers.
 */
#include "firmware/hardware/CparalleleInf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/hardware/tests/fpga/HwWindowFixture.h"

namespace {

using platform::fpga::Access;
using Writes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

class CparalleleInfTest : public HwWindowTest {
 protected:
  void SetUp() override {
    HwWindowTest::SetUp();
    SetDevOpts(0);
    bank.init();
    // Clears the log after init so the member bank's start-up writes never show up in a case.
    rig.fpga.clearLog();
  }
  void TearDown() override {
    // Resets the options so a case that sets them cannot change what init writes in the next test.
    SetDevOpts(0);
    HwWindowTest::TearDown();
  }
  Writes writes() const {
    Writes out;
    for (const auto& a : rig.fpga.writes()) out.emplace_back(a.address, a.value);
    return out;
  }
  CparalleleInf bank;
};

TEST_F(CparalleleInfTest, InitWritesExactlyTheCommonRegisters) {
  CparalleleInf fresh;
  fresh.init();
  // With options 0, init writes three common registers: 0xFF to the output path at 0x1010, 0 to
  // the LEDs at 0x1050 and 4 to the DDS register at 0x1064.
  EXPECT_EQ(writes(), (Writes{{0x1010, 0xFF}, {0x1050, 0}, {0x1064, 4}}));
  for (std::uint16_t b = 0; b < 3; ++b) {
    for (int r = 0; r < CparalleleInf::kRows; ++r) {
      const CCntrlReg& reg = fresh.row(r, b);
      // Each row's address is its bank base plus its row offset, and only row 1 of banks 0 and 1
      // starts with shadow 0x100.
      EXPECT_EQ(reg.getAddr(), CparalleleInf::kBankBase[b] + CparalleleInf::kRowOffset[r]);
      EXPECT_EQ(reg.getValue(), (r == 1 && b != 2) ? 0x100 : 0) << "row " << r << " bank " << b;
    }
  }
  EXPECT_EQ(fresh.reg(2, 0x88)->getAddr(), 0x188);
  EXPECT_EQ(fresh.reg(0, 0x04), nullptr);  // the data port has no shadow

  rig.fpga.clearLog();
  // With kDevOptNewOutputOnOff set, init skips the output-path write and leaves that shadow at 0.
  SetDevOpts(kDevOptNewOutputOnOff);
  CparalleleInf newOutput;
  newOutput.init();
  EXPECT_EQ(writes(), (Writes{{0x1050, 0}, {0x1064, 4}}));
  EXPECT_EQ(newOutput.outputPath().getValue(), 0);
}

TEST_F(CparalleleInfTest, RunControlBits) {
  // CS2D8 is bit 8 of each bank's row-1 shadow: set in banks 0 and 1 after init, clear in bank 2.
  EXPECT_EQ(bank.getCS2D8(0), 1);
  EXPECT_EQ(bank.getCS2D8(2), 0);
  bank.resetCS2D8(1);
  bank.setCS2D9(1);
  bank.setCS2D8(2);
  bank.setCS0D6(0);
  bank.resetCS0D6(0);
  // Every setter writes its whole shadow. Bank 1's row at 0x1808 goes 0x100, then 0x000, then
  // 0x200 (bit 9). Bank 2's row at 0x0108 gains bit 8, and CS0D6 is bit 6 of bank 0's 0x1400.
  EXPECT_EQ(writes(), (Writes{{0x1808, 0x000}, {0x1808, 0x200}, {0x0108, 0x100}, {0x1400, 0x40}, {0x1400, 0}}));
  EXPECT_EQ(bank.getCS2D8(1), 0);
}

TEST_F(CparalleleInfTest, PermitTriggerLeavesBankTwoCs2d9WithoutDigitalOption) {
  for (std::uint16_t b = 0; b < 3; ++b) bank.setCS2D9(b);
  rig.fpga.clearLog();
  const auto before = clock.nowMs();
  // With argument 0, banks 0 and 1 drop CS2D9 (0x300 to 0x100) and are each written twice while
  // the virtual clock advances 1 ms; bank 2 keeps CS2D9 and gains CS2D8, giving 0x300.
  bank.permitTrigger(0);
  EXPECT_EQ(clock.nowMs() - before, 1u);
  EXPECT_EQ(writes(), (Writes{{0x1408, 0x100}, {0x1808, 0x100}, {0x1408, 0x100}, {0x1808, 0x100}, {0x0108, 0x300}}));
  EXPECT_EQ(bank.getCS2D8(2), 1);

  for (std::uint16_t b = 0; b < 3; ++b) bank.setCS2D9(b);
  rig.fpga.clearLog();
  // With argument 1, bank 2 is handled like the others: it is written 0x100 twice as well, so its
  // CS2D9 is cleared.
  bank.permitTrigger(1);
  EXPECT_EQ(writes(), (Writes{{0x1408, 0x100}, {0x1808, 0x100}, {0x0108, 0x100}, {0x1408, 0x100}, {0x1808, 0x100},
                              {0x0108, 0x100}}));
}

TEST_F(CparalleleInfTest, OutputPathCodes) {
  struct Case {
    std::uint16_t start;
    std::uint16_t code;
    std::uint16_t expected;
  };
  // Codes 0 to 3 set bit k and path bit 4+k, codes 4 to 7 clear bit code-4 alone, and codes 8 to
  // 11 clear bit code-4. Higher codes change nothing. For example, code 9 on 0xFF clears bit 5,
  // giving 0xDF.
  const Case cases[] = {
      {0x00, 0, 0x11},  {0x00, 3, 0x88},  {0xFF, 4, 0xFE},  {0xFF, 7, 0xF7},
      {0xFF, 9, 0xDF},  {0x0F, 11, 0x0F}, {0xFF, 12, 0xFF}, {0x22, 0xFFFF, 0x22},
  };
  for (const auto& c : cases) {
    CparalleleInf b;
    b.init();  // 0xFF
    for (std::uint16_t k = 0; k < 4; ++k) {  // reach the start value through the codes
      const bool amp = (c.start >> k) & 1u;
      const bool path = (c.start >> (4 + k)) & 1u;
      b.setHWAmplType(static_cast<std::uint16_t>(amp ? k : 4 + k), 0);
      if (!path) b.setHWAmplType(static_cast<std::uint16_t>(8 + k), 0);
    }
    ASSERT_EQ(b.outputPath().getValue(), c.start) << "setup for code " << c.code;
    rig.fpga.clearLog();
    // With 1 as the last argument, the new shadow is written to 0x1010 even when the code changes
    // nothing, as the 0xFFFF case shows.
    b.setHWAmplType(c.code, 1);
    EXPECT_EQ(b.outputPath().getValue(), c.expected) << "code " << c.code;
    EXPECT_EQ(writes(), (Writes{{0x1010, c.expected}})) << "code " << c.code;
  }
  rig.fpga.clearLog();
  bank.setHWAmplType(1, 1, 0);  // channel 1 with amplifier: code 5, not written
  // Code 5 clears bit 1 of init's 0xFF, giving 0xFD.
  EXPECT_EQ(bank.outputPath().getValue(), 0xFD);
  bank.setHWAmplType(4, 0, 1);  // no such channel: nothing
  EXPECT_TRUE(writes().empty());
}

TEST_F(CparalleleInfTest, OutputLeds) {
  // In the three-argument form, channels 0 and 1 swap LED bits 0 and 1, and channels 2 and 3 swap
  // bits 2 and 3.
  const std::uint16_t ledOfChannel[4] = {0x2, 0x1, 0x8, 0x4};
  for (std::uint16_t ch = 0; ch < 4; ++ch) {
    CparalleleInf b;
    b.setOutputLeds(ch, 1, 0);
    EXPECT_EQ(b.getOutputLedsState(), ledOfChannel[ch]) << "channel " << ch;
    b.setOutputLeds(ch, 2, 0);  // anything but 1 clears
    EXPECT_EQ(b.getOutputLedsState(), 0);
  }
  bank.setOutputLeds(4, 1, 1);
  EXPECT_TRUE(writes().empty());
  bank.setOutputLeds(1, 1, 0, 1);  // part 1: state A -> bit 2, state B -> bit 3
  bank.setOutputLeds(0, 0, 1, 1);  // part 0: state A -> bit 0, state B -> bit 1
  bank.setOutputLeds(2, 1, 1, 1);  // no such part
  // Part 1 with A=1 sets bit 2 (0x4); part 0 with B=1 then adds bit 1, and that write carries the
  // combined 0x6.
  EXPECT_EQ(writes(), (Writes{{0x1050, 0x4}, {0x1050, 0x6}}));
}

TEST_F(CparalleleInfTest, FastOffsetSigns) {
  // Negative values send one zero to 0x1844 per unit, so -3 gives three writes; positive values go
  // to 0x1444, and 2 followed by 0 gives only two writes.
  bank.writeFastOffset(-3);
  EXPECT_EQ(writes(), (Writes{{0x1844, 0}, {0x1844, 0}, {0x1844, 0}}));
  rig.fpga.clearLog();
  bank.writeFastOffset(2);
  bank.writeFastOffset(0);
  EXPECT_EQ(writes(), (Writes{{0x1444, 0}, {0x1444, 0}}));
  rig.fpga.clearLog();
  // In both calls the Xsynch form writes one zero to 0x1444 and then one to 0x1844, whatever the
  // sign.
  bank.writeXsynchFastOffset(2);
  bank.writeXsynchFastOffset(-1);
  EXPECT_EQ(writes(), (Writes{{0x1444, 0}, {0x1844, 0}, {0x1444, 0}, {0x1844, 0}}));
}

TEST_F(CparalleleInfTest, DdsPowerAndChipSelect) {
  bank.setDDSPowerDown(0);
  bank.setDDSPowerDown(1);
  bank.setCsDDS(7);  // any part but 0 is part 1
  bank.resetCsDDS(7);
  bank.setDDSPowerUp(0);
  bank.setCsDDS(0);
  // All calls rewrite one shadow at 0x1064 that starts at init's 4. Power-down sets bit 4 for part
  // 0 and bit 5 for part 1. Chip select sets bit 6 for part 0 and bit 7 for part 1, and power-up
  // and reset clear those bits again.
  EXPECT_EQ(writes(), (Writes{{0x1064, 0x14}, {0x1064, 0x34}, {0x1064, 0xB4}, {0x1064, 0x34}, {0x1064, 0x24},
                              {0x1064, 0x64}}));
}

TEST_F(CparalleleInfTest, TemperatureDecodeWithWarmUp) {
  // Re-arming makes this read include the warm-up, so the access count does not depend on which
  // tests ran before.
  CparalleleInf::rearmTemperatureWarmUp();
  rig.fpga.setTemperatureRaw(0x0C80);
  // 0x0C80 is 3200, and 3200 / 128 gives 25.0; 0xFF80 read as signed is -128, giving -1.0.
  EXPECT_FLOAT_EQ(bank.readTemperature(), 25.0f);
  // Warm-up (select, 16 reads, 16 zeros, deselect), then the reading.
  const auto log = rig.fpga.log();
  // The warm-up and the reading each make a select write of 0 to 0x1064, 16 reads, 16 zero writes
  // to 0x1068, and a deselect write of 4 to 0x1064.
  ASSERT_EQ(log.size(), 2u + 16 + 16 + 2 + 16 + 16);
  EXPECT_EQ(log[0].address, 0x1064);
  EXPECT_EQ(log[0].value, 0);
  EXPECT_EQ(log[1].kind, Access::Kind::Read);
  EXPECT_EQ(log[17].kind, Access::Kind::Write);
  EXPECT_EQ(log[17].address, 0x1068);
  EXPECT_EQ(log[33].value, 4);
  EXPECT_EQ(log.back().address, 0x1064);
  EXPECT_EQ(log.back().value, 4);

  rig.fpga.clearLog();
  rig.fpga.setTemperatureRaw(0xFF80);
  EXPECT_FLOAT_EQ(bank.readTemperature(), -1.0f);
  // Without the warm-up, only the 34 accesses of one reading remain.
  EXPECT_EQ(rig.fpga.log().size(), 1u + 16 + 16 + 1);  // no second warm-up
  // setTemperature encodes degrees directly, so 47.5 comes back exactly.
  rig.fpga.setTemperature(47.5);
  EXPECT_FLOAT_EQ(bank.readTemperature(), 47.5f);
}

TEST(DeviceOptionsTest, WordBitsSubModelAndNames) {
  // GetDevBitsOpts masks the low bits of the option word with its argument, so 0xFFFF gives 7 and
  // 1 gives 1.
  SetDevOpts(0x0001'0007);
  EXPECT_EQ(GetDevBitsOpts(1), 1);
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 7);
  EXPECT_EQ(GetDevSubModel(), 0x4001);
  SetDevOpts(0);
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 0);
  // The buffer is filled with 'x' to show that GetDevOptsDesc zeroes it: names sit in 32-byte
  // slots, and every byte from 64 on is 0.
  std::vector<char> desc(1024, 'x');
  GetDevOptsDesc(desc.data());
  EXPECT_STREQ(desc.data(), "New Output On/Off Algorithm");
  EXPECT_STREQ(desc.data() + 32, "Reset USBIntf On Status Err");
  for (std::size_t i = 64; i < desc.size(); ++i) ASSERT_EQ(desc[i], 0) << i;
  // A null buffer must simply return.
  GetDevOptsDesc(nullptr);
}

}  // namespace

/*
 * Drives CparalleleInfProg against a simulated FPGA rig and checks, bank by bank, which registers
 * each setter writes, in what order, and which values it leaves in the bank's shadow registers.
 * Every test starts from the fixture: message port opened, bank initialised, rig log cleared.
 * Helpers turn the rig's write log into address lists or (address, value) pairs and read back
 * table-port words. Presetting a shadow reaches no hardware, so a test can fix the starting bits
 * and then compare only the words the setter sends. The virtual clock is installed for the
 * fixture's lifetime through the scoped clock member.
 */
#include <gtest/gtest.h>

#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/CparalleleInfProg.h"
#include "firmware/instrument/CImageInstr.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"

namespace {

using platform::fpga::Access;

// Register base of each bank as the rig logs it; a register's address is base plus offset, e.g.
// bank 1 +0x08 = 0x1800 + 0x08 = 0x1808. Bank 2 is the one the tests treat as digital.
constexpr std::uint16_t kBase[3] = {0x1400, 0x1800, 0x0100};

class BankProgTest : public ::testing::Test {
 protected:
  // The message port must be open before bank.init() runs, and the log is cleared after init so
  // each test sees only the writes it causes.
  void SetUp() override {
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    bank.init();
    rig.fpga.clearLog();
  }
  // Pairs with initMsgBasePort in SetUp, so every test opens the port afresh.
  void TearDown() override { CCntrlReg::closeMsgBasePort(); }

  // Register writes as (address, value) in order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> writes() const {
    // Keeps the rig's write order, which most tests compare as a whole sequence.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const Access& a : rig.fpga.writes()) out.emplace_back(a.address, a.value);
    return out;
  }
  // Addresses only, for tests that check which registers are written and in what order but not
  // their values.
  std::vector<std::uint16_t> addresses() const {
    std::vector<std::uint16_t> out;
    for (const Access& a : rig.fpga.writes()) out.push_back(a.address);
    return out;
  }
  // Reads the bank's cached copy of a register; it logs no write.
  std::uint16_t shadow(std::uint16_t b, std::uint16_t off) { return bank.reg(b, off)->getValue(); }
  // Sets only the cached copy; the tests at the end of this file rely on this writing nothing to
  // the rig.
  void preset(std::uint16_t b, std::uint16_t off, std::uint16_t v) { bank.reg(b, off)->setValue(v); }
  // Collects only the Word entries of bank b's table port; entries of any other kind are skipped.
  std::vector<std::uint16_t> tableWords(int b) const {
    std::vector<std::uint16_t> out;
    for (const auto& e : rig.fpga.tableEntries(b)) {
      if (e.kind == platform::fpga::TablePortEntry::Kind::Word) out.push_back(e.value);
    }
    return out;
  }

  // The clock is declared first so it exists before clockScope installs it. The rig comes before
  // the bank, so the bank is destroyed while the rig still exists.
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::fpga::SimRig rig;
  CparalleleInfProg bank;
};

// Bank 0 runs after init (getCS2D8 is 1). The expected sequence brackets the mode writes with
// +0x08: first with run enable (bit 8) cleared, then the mode registers, then +0x08 again with bit
// 8 restored.
TEST_F(BankProgTest, ArbTrigModeOnARunningBankDropsRunEnableAroundTheWrites) {
  ASSERT_EQ(bank.getCS2D8(0), 1);
  bank.setHwArbTrigMode(0, 3, 0, 0, 0, 1);
  const std::vector<std::uint16_t> expected = {0x1408, 0x1400, 0x1408, 0x1410, 0x141C,
                                               0x1424, 0x1428, 0x1488, 0x1408};
  EXPECT_EQ(addresses(), expected);
  const auto w = writes();
  EXPECT_EQ(w.front().second & 0x0100, 0);
  EXPECT_EQ(w[2].second & 0x0100, 0);
  EXPECT_EQ(w.back().second & 0x0100, 0x0100);
  // +0x00: bits 5 and 14, slope type 4 (bits 9 and 10 clear), source 8 (bit 12).
  const std::uint16_t r00 = w[1].second;
  // 0x4000 | 0x0020 | 0x1000 = 0x5020 is the whole word, so every other bit of +0x00 is clear.
  EXPECT_EQ(r00, 0x4000 | 0x0020 | 0x1000);
}

TEST_F(BankProgTest, ArbTrigModeOnAStoppedBankDoesNotTouchRunEnable) {
  // Stops bank 1. With no run-enable bracket, +0x08 appears only once, as one of the mode
  // registers, and +0x00 is written first.
  bank.resetCS2D8(1);
  rig.fpga.clearLog();
  bank.setHwArbTrigMode(1, 7, 1, 1, 0, 1);
  const std::vector<std::uint16_t> expected = {0x1800, 0x1808, 0x1810, 0x181C, 0x1824, 0x1828, 0x1888};
  EXPECT_EQ(addresses(), expected);
  // Digital bank: no +0x88.
  rig.fpga.clearLog();
  // The digital bank gets the same sequence without its +0x88 write.
  bank.setHwArbTrigMode(2, 7, 1, 1, 0, 1);
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x0100, 0x0108, 0x0110, 0x011C, 0x0124, 0x0128}));
  // Without write nothing reaches the hardware.
  rig.fpga.clearLog();
  // The last argument 0 updates the shadows only.
  bank.setHwArbTrigMode(0, 5, 1, 1, 1, 0);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

// Each mode table applied: AND with row 0, OR with row n, seen in the written words.
TEST_F(BankProgTest, ArbTrigModeTableRows) {
  // For each of modes 0..12, the shadows are set to all ones and +0x08 to 0xFEFF (run enable
  // clear, so no bracket write). The final word must then be (preset AND row 0) OR row n.
  for (std::uint16_t mode = 0; mode <= 12; ++mode) {
    for (std::uint16_t off : {0x08, 0x24, 0x28}) preset(1, off, 0xFFFF);
    bank.resetCS2D8(1);
    preset(1, 0x08, 0xFEFF);
    rig.fpga.clearLog();
    bank.setHwArbTrigMode(1, mode, 0, 0, 0, 1);
    const auto& m = CparalleleInfProg::hwArbTrigModeSettings[0];
    const auto& row = CparalleleInfProg::hwArbTrigModeSettings[mode];
    // Bits the slope and source calls set (+0x08 bits 1, 3, 9; +0x24 bit 9; +0x28 bit
    // 11) are left out of the comparison.
    const std::uint16_t keep08 = static_cast<std::uint16_t>(~(0x0002 | 0x0008 | 0x0200));
    // keep08 = ~0x020A = 0xFDF5, so bits 1, 3 and 9 are ignored on both sides.
    EXPECT_EQ(rig.fpga.writesTo(0x1808).back() & keep08, ((0xFEFF & m.r08) | row.r08) & keep08) << mode;
    EXPECT_EQ(rig.fpga.writesTo(0x1824).back() & ~0x0200, ((0xFFFF & m.r24) | row.r24) & ~0x0200) << mode;
    EXPECT_EQ(rig.fpga.writesTo(0x1828).back() & ~0x0800, ((0xFFFF & m.r28) | row.r28) & ~0x0800) << mode;
  }
}

// Each mode writes exactly +0x10, +0x1C, +0x28 and +0x50 of bank 0, in that order.
TEST_F(BankProgTest, SequencerModeTableRows) {
  for (std::uint16_t mode = 1; mode <= 29; ++mode) {
    preset(0, 0x10, 0xFFFF);
    preset(0, 0x28, 0xFFFF);
    preset(0, 0x1C, 0x0000);
    rig.fpga.clearLog();
    bank.setHWSeqMode(0, mode, 1);
    EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1410, 0x141C, 0x1428, 0x1450})) << mode;
    const auto& row = CparalleleInfProg::hwSeqModeSettings[mode];
    // From a preset of 0xFFFF only bits 0..3 of +0x10 survive, so the expected word is 0x000F plus
    // the row. Mode 12 also sets bit 8.
    std::uint16_t r10 = static_cast<std::uint16_t>(0x000F | row.r10);
    if (mode == 12) r10 |= 0x0100;
    EXPECT_EQ(rig.fpga.writesTo(0x1410).back(), r10) << mode;
    // From 0xFFFF, bits 4..8 of +0x28 are cleared (0xFE0F) before the row is ORed in.
    EXPECT_EQ(rig.fpga.writesTo(0x1428).back(), static_cast<std::uint16_t>(0xFE0F | row.r28)) << mode;
    // From a zero preset, +0x1C becomes 0x0104 for every mode except 15, which leaves bit 8 clear.
    EXPECT_EQ(rig.fpga.writesTo(0x141C).back(), mode == 15 ? 0x0004 : 0x0104) << mode;
    EXPECT_EQ(rig.fpga.writesTo(0x1450).back(), mode == 19 ? 1 : 0) << mode;
  }
}

TEST_F(BankProgTest, AdvancedSequencerModeTableRows) {
  // The preset of all ones does not show in the expected words: each of the three registers is
  // rebuilt as row 0 OR row n, and exactly these three are written.
  for (std::uint16_t mode = 1; mode <= 18; ++mode) {
    for (std::uint16_t off : {0x1C, 0x24, 0x48}) preset(1, off, 0xFFFF);
    rig.fpga.clearLog();
    bank.setHWAdvSeqMode(1, mode, 1);
    const auto& m = CparalleleInfProg::hwAdvSeqModeSettings[0];
    const auto& row = CparalleleInfProg::hwAdvSeqModeSettings[mode];
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x181C, static_cast<std::uint16_t>(m.r1C | row.r1C)},
        {0x1824, static_cast<std::uint16_t>(m.r24 | row.r24)},
        {0x1848, static_cast<std::uint16_t>(m.r48 | row.r48)}};
    EXPECT_EQ(writes(), expected) << mode;
  }
}

TEST_F(BankProgTest, TriggerSourceBits) {
  // Source 9 sets +0x00 bit 6 only on bank 0. Source 0 on bank 0 clears it again.
  bank.setHwTrigSource(1, 9, 1);
  EXPECT_EQ(shadow(1, 0x00) & 0x0040, 0);  // CS0D6 of bank 1 left alone
  bank.setHwTrigSource(0, 9, 1);
  EXPECT_EQ(shadow(0, 0x00) & 0x0040, 0x0040);
  bank.setHwTrigSource(0, 0, 1);
  EXPECT_EQ(shadow(0, 0x00) & 0x0040, 0);

  struct Case {
    std::uint16_t source;
    std::uint16_t r00, r08, r24, r28;  // from all-zero shadows
  };
  const Case cases[] = {
      {0, 0x1000, 0x0008, 0x0000, 0x0000}, {1, 0x1010, 0x0008, 0x0200, 0x0000}, {2, 0x1008, 0x0008, 0, 0},
      {8, 0x1000, 0x0008, 0, 0},           {10, 0x1080, 0x0000, 0, 0},          {11, 0x1100, 0, 0, 0},
      {12, 0x1180, 0, 0, 0},               {13, 0x1000, 0, 0, 0x0800},          {14, 0x1080, 0, 0, 0x0800},
      {15, 0x1100, 0, 0, 0x0800},          {16, 0x1080, 0, 0x0200, 0},          {17, 0x0000, 0x0008, 0, 0},
      {18, 0x1188, 0x0008, 0, 0x0800},
  };
  for (const Case& c : cases) {
    // Zeroing the six shadows before each case makes every expected word come only from the
    // source's own bits.
    for (std::uint16_t off : {0x00, 0x08, 0x1C, 0x24, 0x28, 0x88}) preset(1, off, 0);
    rig.fpga.clearLog();
    bank.setHwTrigSource(1, c.source, 1);
    // Every source listed writes all six registers, in this fixed order, even when some of them
    // end up unchanged.
    EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1800, 0x1808, 0x181C, 0x1824, 0x1828, 0x1888})) << c.source;
    EXPECT_EQ(shadow(1, 0x00), c.r00) << c.source;
    EXPECT_EQ(shadow(1, 0x08), c.r08) << c.source;
    EXPECT_EQ(shadow(1, 0x24), c.r24) << c.source;
    EXPECT_EQ(shadow(1, 0x28), c.r28) << c.source;
  }
  // Sources 3..7 and above 18 change nothing.
  for (std::uint16_t src : {3, 7, 19}) {
    // The preset 0x1234 must survive, and no register may be written.
    preset(1, 0x00, 0x1234);
    rig.fpga.clearLog();
    bank.setHwTrigSource(1, src, 1);
    EXPECT_EQ(shadow(1, 0x00), 0x1234);
    EXPECT_TRUE(rig.fpga.writes().empty());
  }
}

TEST_F(BankProgTest, JumpModeWritesBankThenSharedRegister) {
  // Bit 5 of bank 0's +0x48 is preset, so the test can see the jump-mode call on bank 1 clear it.
  preset(0, 0x48, 0x0020);
  bank.setHwSegmJumpMode(1, 3, 1);
  // Bank 1's +0x00, +0x08, +0x28 and +0x1C come first, then bank 0's +0x48 at 0x1448.
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1800, 0x1808, 0x1828, 0x181C, 0x1448}));
  EXPECT_EQ(rig.fpga.writesTo(0x1448).back() & 0x0020, 0);
  // Mode 3: +0x08 bit 6, +0x1C bit 1.
  EXPECT_EQ(shadow(1, 0x08) & 0x0040, 0x0040);
  // Mask 0x08A3 covers bits 0, 1, 5, 7 and 11; of these, mode 3 leaves only bit 1 set.
  EXPECT_EQ(shadow(1, 0x1C) & 0x08A3, 0x0002);
}

TEST_F(BankProgTest, JumpModeEightIsWrittenTwiceWithBit11Rising) {
  bank.setHwSegmJumpMode(0, 8, 1);
  const auto w1C = rig.fpga.writesTo(0x141C);
  // Mode 8 writes +0x1C twice, bit 11 low and then high, so the register sees a rising edge. Ten
  // writes in all.
  ASSERT_EQ(w1C.size(), 2u);
  EXPECT_EQ(w1C[0] & 0x0800, 0);
  EXPECT_EQ(w1C[1] & 0x0800, 0x0800);
  EXPECT_EQ(rig.fpga.writes().size(), 10u);
  // Without write: nothing written, bit 11 left set.
  rig.fpga.clearLog();
  // With write = 0, the shadow still gets bit 11 from a zero preset, but no edge and no write goes
  // out.
  preset(1, 0x1C, 0);
  bank.setHwSegmJumpMode(1, 8, 0);
  EXPECT_TRUE(rig.fpga.writes().empty());
  EXPECT_EQ(shadow(1, 0x1C) & 0x0800, 0x0800);
}

TEST_F(BankProgTest, JumpModeAboveNineDoesNothing) {
  preset(0, 0x48, 0x0020);
  preset(1, 0x1C, 0x1234);
  // Mode 10 is out of range: no write, and neither bank 1's +0x1C nor bank 0's +0x48 changes.
  bank.setHwSegmJumpMode(1, 10, 1);
  EXPECT_TRUE(rig.fpga.writes().empty());
  EXPECT_EQ(shadow(0, 0x48), 0x0020);
  EXPECT_EQ(shadow(1, 0x1C), 0x1234);
}

TEST_F(BankProgTest, DelayNumberSelectors) {
  // Selector 0 keeps the smart-trigger mode bit 15 of +0x38 and puts bit 31 of the
  // number into bit 14, whatever bits 30/31 of the number are.
  preset(0, 0x38, 0x8000);
  // 0x80000005: the low half goes to +0x34 as 0x0005. +0x38 = kept bit 15 (0x8000) | bit 31 moved
  // to bit 14 (0x4000) = 0xC000.
  bank.writeHwDelayNB(0, DWORD_FIELDS(0x80000005), 0, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1434, 0x0005}, {0x1438, 0xC000}}));
  rig.fpga.clearLog();
  preset(0, 0x38, 0x0000);
  bank.writeHwDelayNB(0, DWORD_FIELDS(0x80000005), 0, 1);
  EXPECT_EQ(rig.fpga.writesTo(0x1438).back(), 0x4000);  // low-pass type 1: mode bit 15 stays clear
  preset(0, 0x38, 0xC000);
  // 0x0003ABCD: bit 31 is 0, so bit 14 is cleared from the 0xC000 preset. The high half 3 fills
  // the field, giving 0x8003.
  bank.writeHwDelayNB(0, DWORD_FIELDS(0x0003ABCD), 0, 1);
  EXPECT_EQ(rig.fpga.writesTo(0x1438).back(), 0x8003);  // bit 14 cleared, field = 3
  preset(0, 0x38, 0x0000);
  // The high half 0x7FFF would set bit 14, but only bit 31 feeds bit 14, so the field keeps bits
  // 0..13: 0x3FFF.
  bank.writeHwDelayNB(0, DWORD_FIELDS(0x7FFF0000), 0, 1);
  EXPECT_EQ(rig.fpga.writesTo(0x1438).back(), 0x3FFF);  // bit 30 does not reach the mode bits

  // Selector 1: bit 15 of +0x40 = bit 31 of the number, bit 14 (mode) kept.
  rig.fpga.clearLog();
  preset(1, 0x40, 0x4000);
  // 0x80012345: +0x3C = 0x2345. +0x40 = kept 0x4000 | bit 31 as 0x8000 | high half 0x0001 =
  // 0xC001.
  bank.writeHwDelayNB(1, DWORD_FIELDS(0x80012345), 1, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x183C, 0x2345}, {0x1840, 0xC001}}));
  preset(1, 0x40, 0xC000);
  // 0x40000000: bit 31 is 0, so bit 15 clears from the 0xC000 preset and bit 14 stays. The high
  // half 0x4000 has no bits in 0..13, giving 0x4000.
  bank.writeHwDelayNB(1, DWORD_FIELDS(0x40000000), 1, 1);
  EXPECT_EQ(rig.fpga.writesTo(0x1840).back(), 0x4000);

  // Selector 2: high half to +0x30, low four bits to +0x28, bit 15 to +0x00 bit 15.
  rig.fpga.clearLog();
  preset(0, 0x28, 0xABC0);
  preset(0, 0x00, 0x8001);
  // 0x00007FF5: +0x30 = high half 0. +0x28 = 0xABC0 | low nibble 5 = 0xABC5. Bit 15 of the number
  // is 0, so +0x00 goes from 0x8001 to 0x0001.
  bank.writeHwDelayNB(0, DWORD_FIELDS(0x00007FF5), 2, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                          {0x1430, 0x0000}, {0x1428, 0xABC5}, {0x1400, 0x0001}}));
  // With write = 0 only the shadows change. They show that computeTrigDelay(0) gives a high half
  // of 0, a low nibble of 1 and bit 15 set.
  bank.writeHwDelayNB(0, COperatingMode::computeTrigDelay(0), 2, 0);
  EXPECT_EQ(shadow(0, 0x30), 0x0000);
  EXPECT_EQ(shadow(0, 0x28), 0xABC1);
  EXPECT_EQ(shadow(0, 0x00) & 0x8000, 0x8000);
  // Other selectors change nothing.
  rig.fpga.clearLog();
  // Selector 3 is outside 0..2: nothing is written, even with every bit of the number set.
  bank.writeHwDelayNB(0, DWORD_FIELDS(0xFFFFFFFF), 3, 1);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(BankProgTest, SmartLogicCountWritesAreAlwaysWritten) {
  CImageInstr image;
  COperatingMode& op = image.m_operatingMode[1];
  op.init(2);
  op.setHwSmartLPassNb(0x80000005);  // below 32 ns
  op.setHwSmartHPassNb(0x00012345);
  // Type 3 with write = 0 still writes the four count registers. +0x38 = 0x4000 carries bit 31 of
  // the low-pass number, and +0x40 = 0x4001 carries the high-pass high half 1 with bit 14 set.
  bank.setHwSmartlogic(1, 3, &image, 0);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                          {0x1834, 0x0005}, {0x1838, 0x4000}, {0x183C, 0x2345}, {0x1840, 0x4001}}));
  // Type 3 keeps +0x38 bit 15 clear, so the low-pass width below 32 ns stays type 3.
  EXPECT_EQ(shadow(1, 0x38) & 0x8000, 0);
  rig.fpga.clearLog();
  // Type 0 sets +0x38 bit 15 (0xC000) and also writes +0x48 = 0. The low-pass low half +0x34 is
  // not written again.
  bank.setHwSmartlogic(1, 0, &image, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                          {0x1838, 0xC000}, {0x1840, 0x4001}, {0x1848, 0x0000}}));
  rig.fpga.clearLog();
  op.setHwHolddOffNb(50);
  // Type 4 puts the hold-off count 50 in +0x34, writes +0x38 = 0x8000 twice, and ends with +0x48 =
  // 1.
  bank.setHwSmartlogic(1, 4, &image, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                          {0x1834, 50}, {0x1838, 0x8000}, {0x1838, 0x8000}, {0x1840, 0x0001}, {0x1848, 0x0001}}));
}

TEST_F(BankProgTest, SegmentRecordPackingAtFieldBoundaries) {
  // The first record uses all-ones fields, so each field's width shows in the words. The second
  // record tests values just past those widths.
  bank.writeHWSegSeqInf(0, 0x1FFFFF, 0x1FFFFF, 0xFFFFFF, 0xFFFF);
  bank.writeHWSegSeqInf(0, 0x3F0001, 0x200801, 0x1000041, 0x0103);
  const auto words = tableWords(0);
  const std::vector<std::uint16_t> expected = {
      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x00FF,
      // start bit 21 dropped: 0x1F0001; stop 0x000801; count 0x000041; flags 0x0103 -> 0x00
      0x0001, 0x003F, 0x0401, 0x0001, 0x0000,
  };
  EXPECT_EQ(words, expected);
  platform::fpga::TableRecord rec;
  rec.words.assign(words.begin() + 5, words.end());
  // The rig's own decoding of the second record confirms the truncation: start loses bit 21, and
  // count 0x1000041 keeps only its low 24 bits, 0x41.
  EXPECT_EQ(rec.start(), 0x1F0001u);
  EXPECT_EQ(rec.stop(), 0x000801u);
  EXPECT_EQ(rec.count(), 0x41u);
}

TEST_F(BankProgTest, AdvancedStepOnceCountAndStartRecords) {
  // 0x1ABCDE keeps 20 bits, 0xABCDE: low half 0xBCDE, then bits 16..19 (0xA) beside 0xF123 shifted
  // left four, which drops its top nibble (0x123A).
  bank.writeHWAdvSeqInf(1, 0xF123, 0x1ABCDE, 0xFFFF);
  EXPECT_EQ(tableWords(1), (std::vector<std::uint16_t>{0xBCDE, 0x123A, 0xFFFF, 0, 0}));

  rig.fpga.clearLog();
  bank.writeOnceCountAdvSeq(1, 0x123456);
  const auto w48 = rig.fpga.writesTo(0x1848);
  ASSERT_EQ(w48.size(), 2u);
  // Bit 2 of +0x48 is set for the first write and cleared for the second, around the table words.
  EXPECT_EQ(w48[0] & 0x4, 0x4);
  EXPECT_EQ(w48[1] & 0x4, 0);
  // 0x123456 keeps only bits 16..19 above its low half, so the second word is 0x0002.
  EXPECT_EQ(tableWords(1), (std::vector<std::uint16_t>{0x3456, 0x0002, 0, 0, 0}));

  // The start record: +0x50 first, then three words; count bits above 19 dropped.
  rig.fpga.clearLog();
  bank.writeHWSeqStartAddr(0, 0xF00D, 0x1FFFFF);
  const auto addrs = addresses();
  // The start record is wrapped in sequencer and advanced mode calls. The expected order lists
  // each group.
  const std::vector<std::uint16_t> expected = {0x1410, 0x141C, 0x1428, 0x1450,           // sequencer mode 1
                                               0x141C, 0x1424, 0x1448,                   // advanced mode 1
                                               0x1450, 0x1418, 0x1418, 0x1418,           // start record
                                               0x141C, 0x1424, 0x1448};                  // advanced mode 2
  EXPECT_EQ(addrs, expected);
  EXPECT_EQ(tableWords(0), (std::vector<std::uint16_t>{0xFFFF, 0x00DF, 0x000F}));
  const auto recs = rig.fpga.tableRecords(0);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().kind, platform::fpga::RecordKind::StartRecord);
  EXPECT_EQ(recs.back().startLine(), 0xF00D);
  // Count 0x1FFFFF is read back as 0xFFFFF, so bit 20 is dropped.
  EXPECT_EQ(recs.back().startCount(), 0xFFFFFu);

  rig.fpga.clearLog();
  bank.writeHWSeqStartAddr(0, 5, 3, 0xAB);
  EXPECT_EQ(tableWords(0), (std::vector<std::uint16_t>{5, 0x0050, 0x0AB0}));
}

TEST_F(BankProgTest, ExternalStartAddress) {
  bank.writeHWSeqStartAddrExt(1, 0x0042);
  // +0x50, then +0x1C with bit 6 set, five table words at +0x18, and +0x1C again with bit 6
  // cleared.
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1850, 0x181C, 0x1818, 0x1818, 0x1818, 0x1818, 0x1818, 0x181C}));
  const auto w1C = rig.fpga.writesTo(0x181C);
  EXPECT_EQ(w1C[0] & 0x40, 0x40);
  EXPECT_EQ(w1C[1] & 0x40, 0);
  rig.fpga.clearLog();
  const std::uint16_t lines[] = {7, 9};
  bank.writeHWSeqStartAddrExt(1, 2, lines);
  // Each line in the list becomes a five-word record with the line number first and four zero
  // words.
  EXPECT_EQ(tableWords(1), (std::vector<std::uint16_t>{7, 0, 0, 0, 0, 9, 0, 0, 0, 0}));
  bank.writeHWSeqStartAddrExt(1, 2, nullptr);
  // The log is not cleared, so the size staying at 10 shows that a null list adds no words.
  EXPECT_EQ(tableWords(1).size(), 10u);
}

TEST_F(BankProgTest, BusTriggerIsADoubleEdgeAndLeavesRunEnable) {
  bank.sendBusTrig(0, 0);
  // Bank 0, selector 0: +0x00 bit 5 goes from 0 to 1 and back to 0, giving two edges.
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1400, 0x0020}, {0x1400, 0x0000}}));
  rig.fpga.clearLog();
  preset(1, 0x10, 0x0008);
  bank.sendBusTrig(1, 1);
  // Selector 1 uses +0x10 bit 3. From the preset 1 it goes to 0 and back to 1. Run enable stays
  // set because no +0x08 write happens.
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1810, 0x0000}, {0x1810, 0x0008}}));
  EXPECT_EQ(bank.getCS2D8(1), 1);
}

TEST_F(BankProgTest, SmallWriters) {
  bank.writeSclkComp(0, 3);
  // Value 3 on bank 0 is written with the same word to +0x28 of bank 0 and of bank 2. Value 1 on
  // bank 1 writes only its own +0x28.
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1428, 0x0600}, {0x0128, 0x0600}}));
  rig.fpga.clearLog();
  bank.writeSclkComp(1, 1);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1828, 0x0200}}));

  rig.fpga.clearLog();
  bank.setHWCompensation(1, 0x7F);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1870, 0x019F}}));

  rig.fpga.clearLog();
  bank.writeSyncAdd(0, 0x00123456);
  // 0x00123456 is split into the low half 0x3456 at +0x80 and the high half 0x0012 at +0x84.
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1480, 0x3456}, {0x1484, 0x0012}}));

  rig.fpga.clearLog();
  bank.setHwMarkerState(1, 0, 5);
  EXPECT_EQ(writes(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x1888, 0x0002}}));

  bank.writeHWIntTime(0, 0xFFFF, 0);
  // 0xFFFF keeps only its low ten bits in +0x0C: 0x03FF.
  EXPECT_EQ(shadow(0, 0x0C), 0x03FF);

  struct SyncCase {
    std::uint16_t mode, bits;
  };
  for (const SyncCase c : {SyncCase{1, 0x2800}, SyncCase{2, 0x2C00}, SyncCase{3, 0x2400}, SyncCase{4, 0x2000},
                           SyncCase{5, 0x3000}, SyncCase{6, 0x3400}}) {
    // Each sync mode fixes bits 10..13 of +0x08. With write = 0 only the shadow is checked.
    bank.setHwSyncMode(1, c.mode, 0);
    EXPECT_EQ(shadow(1, 0x08) & 0x3C00, c.bits) << c.mode;
  }
  bank.setHwSyncMode(1, 0, 0);
  // After mode 6 left 0x3400, mode 0 clears bit 13 alone, giving 0x1400.
  EXPECT_EQ(shadow(1, 0x08) & 0x3C00, 0x1400);  // mode 0 clears bit 13 only
}

TEST_F(BankProgTest, CoupleBits) {
  bank.setHWCoupleBits(1, 0, 6);
  // Bank 1's +0x48, +0x88 and +0x08 are written, then bank 0's +0x1C, whose bit 15 carries the
  // coupling.
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1848, 0x1888, 0x1808, 0x141C}));
  EXPECT_EQ(shadow(1, 0x48) & 0x20, 0x20);
  EXPECT_EQ(shadow(1, 0x88) & 0x4, 0x4);
  EXPECT_EQ(shadow(0, 0x1C) & 0x8000, 0x8000);
  rig.fpga.clearLog();
  bank.setHWCoupleBits(0, 1, 0);
  // Bank 0 writes only its own +0x08 and then +0x1C.
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1408, 0x141C}));
  // A trigger-source write on bank 0 clears the coupling bit again.
  bank.setHwTrigSource(0, 2, 0);
  // Write = 0, so only the shadow shows bit 15 cleared.
  EXPECT_EQ(shadow(0, 0x1C) & 0x8000, 0);
}

TEST_F(BankProgTest, ReadWriteModeAndAddressFlipFlops) {
  // Mode 2 writes +0x00, +0x08 and +0x10 in order. It puts 2 in bits 0..1 of +0x10 and clears bits
  // 4, 5 and 15 of +0x08.
  bank.setHwReadWriteMode(0, 2, 1);
  EXPECT_EQ(addresses(), (std::vector<std::uint16_t>{0x1400, 0x1408, 0x1410}));
  EXPECT_EQ(shadow(0, 0x10) & 0x3, 0x2);
  EXPECT_EQ(shadow(0, 0x08) & 0x8030, 0);
  bank.setHwReadWriteMode(0, 1, 0);
  // Mode 1 sets bits 15 and 5 of +0x08 (0x8020) and leaves +0x00 bit 0 clear.
  EXPECT_EQ(shadow(0, 0x08) & 0x8030, 0x8020);
  EXPECT_EQ(shadow(0, 0x00) & 1, 0);
  bank.setHwAddrFF(0, 2, 0);
  // Value 2 sets +0x08 bit 7 and clears bit 2.
  EXPECT_EQ(shadow(0, 0x08) & 0x84, 0x80);
  bank.setHwTrgAddrFF(0, 1, 0);
  // Value 1 leaves 0x4 in bits 1..2 of +0x00.
  EXPECT_EQ(shadow(0, 0x00) & 0x6, 0x4);
  bank.setHwOverCond(0, 2, 0);
  // Value 2 sets +0x24 bit 11 and clears +0x00 bit 11.
  EXPECT_EQ(shadow(0, 0x24) & 0x800, 0x800);
  EXPECT_EQ(shadow(0, 0x00) & 0x800, 0);
}

}  // namespace

namespace {

// The trigger slope (+0x00 bit 5) and event slope (+0x10 bit 3) setters: the bit, and the
// register written inside the run-enable bracket of a running bank only when asked.
TEST_F(BankProgTest, SlopeSettersPutTheirBitAndWriteInsideTheRunEnableBracket) {
  using Setter = void (CparalleleInfProg::*)(std::uint16_t, std::uint16_t);
  // Each case pairs a slope setter with its register offset and bit, and says whether the setter
  // sets or clears that bit.
  const struct {
    Setter set;
    std::uint16_t offset, mask;
    bool on;
  } cases[] = {
      {&CparalleleInfProg::setHwTrgSlopeNeg, 0x00, 0x0020, true},
      {&CparalleleInfProg::setHwTrgSlopePos, 0x00, 0x0020, false},
      {&CparalleleInfProg::setHwEventSlopeNeg, 0x10, 0x0008, true},
      {&CparalleleInfProg::setHwEventSlopePos, 0x10, 0x0008, false},
  };
  for (const auto& c : cases) {
    // The preset starts the bit opposite to what the setter leaves: clear (0x1000) for the setting
    // cases, set (0x1FFF) for the clearing ones, so a setter that did nothing would fail.
    preset(1, c.offset, c.on ? 0x1000 : 0x1FFF);
    rig.fpga.clearLog();
    (bank.*c.set)(1, 0);
    // With write = 0, only the shadow changes and no write is logged.
    EXPECT_EQ(shadow(1, c.offset), c.on ? 0x1000 | c.mask : 0x1FFF & ~c.mask) << c.offset;
    EXPECT_TRUE(writes().empty());

    (bank.*c.set)(1, 1);  // bank 1 runs: run enable dropped around the write
    const auto reg = static_cast<std::uint16_t>(kBase[1] + c.offset);
    // +0x08 with run enable dropped, the slope register, then +0x08 with run enable restored.
    ASSERT_EQ(addresses(), (std::vector<std::uint16_t>{0x1808, reg, 0x1808})) << c.offset;
    // The word written is the updated shadow.
    EXPECT_EQ(writes()[1].second, shadow(1, c.offset));
    EXPECT_EQ(writes()[0].second & 0x0100, 0);
    EXPECT_EQ(writes()[2].second & 0x0100, 0x0100);
  }
  rig.fpga.clearLog();
  // Bank 3 is outside the three banks, so nothing is written.
  bank.setHwTrgSlopeNeg(3, 1);  // no such bank
  EXPECT_TRUE(writes().empty());
}

}  // namespace

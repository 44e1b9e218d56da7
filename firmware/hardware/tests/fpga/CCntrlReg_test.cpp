/*
 * Checks CCntrlReg against the simulated FPGA that HwWindowTest opens, by comparing the bus log
 * with expected (address, value) pairs. The cases cover single-word writes and the shadow value
 * each register object keeps. They also cover reads into a buffer or into the shadow, and block
 * writes and reads whose flags decide whether the source and address advance and whether six zero
 * words follow. Further cases split 32-bit items into halves and cover write_stam.
 */
#include "firmware/hardware/CCntrlReg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/hardware/tests/fpga/HwWindowFixture.h"

namespace {

using platform::fpga::Access;

// Reduces each logged write to its (address, value) pair so a whole sequence compares with one
// EXPECT_EQ.
std::vector<std::pair<std::uint16_t, std::uint16_t>> writesOf(const platform::fpga::SimulatedFpga& f) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (const auto& a : f.writes()) out.emplace_back(a.address, a.value);
  return out;
}

using CCntrlRegTest = HwWindowTest;

TEST_F(CCntrlRegTest, WriteFormsAndTheShadow) {
  CCntrlReg r;
  // The no-argument writeWord sends the stored shadow, while the one-argument form sends its
  // operand without storing it, as the log and getValue below show.
  r.initCntrlRegParam(0x1400, 0x0011);
  r.writeWord();
  r.writeWord(0x00AA);  // the shadow keeps 0x11
  r.writeWord();
  // The static form takes an explicit address and leaves r and its shadow untouched.
  CCntrlReg::writeWord(0x1804, 0x0055);
  EXPECT_EQ(r.getValue(), 0x0011);
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {0x1400, 0x0011}, {0x1400, 0x00AA}, {0x1400, 0x0011}, {0x1804, 0x0055}};
  EXPECT_EQ(writesOf(rig.fpga), expected);

  // 0x1400 and 0x1402 are the same slot; a null destination loads the shadow.
  CCntrlReg other;
  // Shadow 0 here makes a value that comes back from the shared slot easy to tell apart.
  other.initCntrlRegParam(0x1402, 0);
  std::uint16_t out = 0;
  EXPECT_EQ(other.readWord(&out), 0x0011);
  EXPECT_EQ(out, 0x0011);
  // Reading into a caller's buffer returns the value but does not touch the shadow.
  EXPECT_EQ(other.getValue(), 0);
  EXPECT_EQ(other.readWord(nullptr), 0x0011);
  EXPECT_EQ(other.getValue(), 0x0011);
  // The address overload reads a different register yet still loads this object's shadow when the
  // destination is null.
  EXPECT_EQ(other.readWord(0x1454, nullptr), 0x0019);  // version word
  EXPECT_EQ(other.getValue(), 0x0019);
}

// Flags bit 0 advances the source, bit 1 advances the address, and bit 3 appends six zero words;
// byteCount is in bytes, two per word, and an odd count rounds up.
struct BlockCase {
  const char* name;
  std::uint16_t flags;
  std::uint32_t byteCount;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
};

TEST_F(CCntrlRegTest, SixteenBitBlockWriteFlags) {
  const std::uint16_t src[] = {0x0A, 0x0B, 0x0C};
  // Case 10 with 2 bytes sends one word at 0x1406 (slot 0x1404), steps to 0x1408, and only then
  // sends the zeros, so they land at the final address.
  const BlockCase cases[] = {
      {"0: same word, same address", 0, 6, {{0x1404, 0x0A}, {0x1404, 0x0A}, {0x1404, 0x0A}}},
      {"1: source advances", 1, 6, {{0x1404, 0x0A}, {0x1404, 0x0B}, {0x1404, 0x0C}}},
      {"2: address advances", 2, 4, {{0x1404, 0x0A}, {0x1408, 0x0A}}},
      {"8: count 0 sends only six zeros", 8, 0,
       {{0x1404, 0}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0}}},
      {"9: data then six zeros", 9, 4,
       {{0x1404, 0x0A}, {0x1404, 0x0B}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0}, {0x1404, 0},
        {0x1404, 0}}},
      {"10: address steps, zeros at the final address", 10, 2,
       {{0x1404, 0x0A}, {0x1408, 0}, {0x1408, 0}, {0x1408, 0}, {0x1408, 0}, {0x1408, 0}, {0x1408, 0}}},
      {"odd byte count 5 sends three words", 1, 5, {{0x1404, 0x0A}, {0x1404, 0x0B}, {0x1404, 0x0C}}},
  };
  // The FPGA decodes slots (address & ~3): starting at 0x1406 makes a step of 2 visible.
  for (const auto& c : cases) {
    rig.fpga.clearLog();
    // Only cases that step the address start at 0x1406; the others stay at 0x1404 so their
    // expected slot does not change.
    CCntrlReg::writeWordBuffer((c.flags & 2) != 0 ? 0x1406 : 0x1404, src, c.byteCount, c.flags);
    EXPECT_EQ(writesOf(rig.fpga), c.expected) << c.name;
  }
}

// For 32-bit sources the count is in items, not bytes: 2 items give four half-word writes, low
// half first.
TEST_F(CCntrlRegTest, ThirtyTwoBitItemsGoLowHalfFirstAndAlwaysAdvance) {
  const std::uint32_t src[] = {0x11112222, 0x33334444};
  CCntrlReg::writeWordBuffer(0x0104, src, 2, 1);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {0x0104, 0x2222}, {0x0104, 0x1111}, {0x0104, 0x4444}, {0x0104, 0x3333}};
  EXPECT_EQ(writesOf(rig.fpga), expected);

  rig.fpga.clearLog();
  // With flags 10 and one item, both halves land on slot 0x0104, so the address steps once per
  // item rather than per half; the zeros then go to 0x0108.
  CCntrlReg::writeWordBuffer(0x0106, src, 1, 10);
  expected = {{0x0104, 0x2222}, {0x0104, 0x1111}, {0x0108, 0}, {0x0108, 0}, {0x0108, 0},
              {0x0108, 0},      {0x0108, 0},      {0x0108, 0}};
  EXPECT_EQ(writesOf(rig.fpga), expected);
}

TEST_F(CCntrlRegTest, BlockReadFlags) {
  std::uint16_t dst[3] = {};
  CCntrlReg::readWordBuffer(0x1454, dst, 3, 10);  // same address, then six zeros
  EXPECT_EQ(dst[0], 0x0019);
  EXPECT_EQ(dst[2], 0x0019);
  auto log = rig.fpga.log();
  // Here the count is in words: three reads and then six zero writes make nine entries, and under
  // flags 10 every write stays at 0x1454.
  ASSERT_EQ(log.size(), 9u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[i].kind, Access::Kind::Read);
  for (int i = 3; i < 9; ++i) {
    EXPECT_EQ(log[i].kind, Access::Kind::Write);
    EXPECT_EQ(log[i].address, 0x1454);
  }

  rig.fpga.clearLog();
  // The address steps by 2 after every read and every zero: 0x1452, 0x1454 are read,
  // the zeros go to 0x1456 .. 0x1460 (slots 0x1454, 0x1458, 0x1458, 0x145C, 0x145C, 0x1460).
  CCntrlReg::readWordBuffer(0x1452, dst, 2, 9);
  EXPECT_EQ(dst[0], 0);  // slot 0x1450, not a read-back register
  EXPECT_EQ(dst[1], 0x0019);
  log = rig.fpga.log();
  ASSERT_EQ(log.size(), 7u);
  // Only the read at slot 0x1454 is logged, so seven entries remain: that read and the six zero
  // writes.
  EXPECT_EQ(log[0].address, 0x1454);
  std::vector<std::uint16_t> zeroSlots;
  for (std::size_t i = 1; i < log.size(); ++i) zeroSlots.push_back(log[i].address);
  EXPECT_EQ(zeroSlots, (std::vector<std::uint16_t>{0x1454, 0x1458, 0x1458, 0x145C, 0x145C, 0x1460}));
}

TEST_F(CCntrlRegTest, WriteStamWritesSixZeros) {
  // write_stam takes only an address and sends the same six-zero tail that the flag-8 block forms
  // append.
  CCntrlReg::write_stam(0x0104);
  EXPECT_EQ(rig.fpga.writesTo(0x0104), std::vector<std::uint16_t>(6, 0));
}

}  // namespace

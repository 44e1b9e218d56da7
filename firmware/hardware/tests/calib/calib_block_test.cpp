// The calibration block: defaults, reading and writing it through the EEPROM, where each
// point's value lives, and the clock-compensation table derived from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "firmware/hardware/tests/calib/CalibRig.h"
#include "platform/fpga/microwire_eeprom.h"

namespace {

using platform::fpga::EepromFault;

// Port writes of reading the block and nothing else: per byte chip select, read opcode
// (3 bits) and address (8 bits), clock low, 16 data clocks, chip select off.
constexpr std::size_t kReadOnlyPortWrites = 148u * (1 + 6 + 16 + 1 + 32 + 1);

// The defaults of a blank EEPROM for fill byte 128, written out byte by byte.
std::array<std::uint8_t, 148> goldenDefaults() {
  // An inclusive range of block bytes that share one default value.
  struct Run {
    int first, last;
    std::uint8_t value;
  };
  // The runs cover bytes 0..147 without a gap. The pairs 105/106, 107/108 and 146/147 are
  // little-endian 16-bit defaults: 60, 60 and 0x03E8 = 1000.
  constexpr Run runs[] = {
      {0, 52, 128},    {53, 104, 0},  {105, 105, 60},  {106, 106, 0}, {107, 107, 60},   {108, 108, 0},
      {109, 109, 122}, {110, 110, 112}, {111, 111, 0}, {112, 112, 0x2C}, {113, 113, 0x01}, {114, 114, 0x90},
      {115, 115, 0x01}, {116, 117, 128}, {118, 145, 0}, {146, 146, 0xE8}, {147, 147, 0x03}};
  std::array<std::uint8_t, 148> b{};
  // Starting from 0xAA makes any byte the runs missed show up in the comparison.
  b.fill(0xAA);
  for (const Run& r : runs) {
    for (int i = r.first; i <= r.last; ++i) b[static_cast<std::size_t>(i)] = r.value;
  }
  return b;
}

TEST(CalibBuffer, StartsZeroedAndFillsTheGoldenDefaults) {
  CCalib_buffer b;
  // A default-constructed buffer is all zeros.
  EXPECT_TRUE(std::all_of(b.bytes().begin(), b.bytes().end(), [](std::uint8_t x) { return x == 0; }));
  b = std::uint8_t{128};
  EXPECT_EQ(b.bytes(), goldenDefaults());
  // Another fill byte changes only the fill bytes.
  b = std::uint8_t{7};
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[52], 7);
  EXPECT_EQ(b[117], 7);
  EXPECT_EQ(b.get16(146), 1000);
  // Stored little-endian: -256 = 0xFF00, so byte 105 is 0x00 and byte 106 is 0xFF.
  b.set16(105, -256);
  EXPECT_EQ(b[105], 0x00);
  EXPECT_EQ(b[106], 0xFF);
  EXPECT_EQ(b.get16(105), -256);
}

TEST(CalibObject, ConstructionAndInit) {
  CCalib c;
  EXPECT_EQ(c.getStatus(), 0);
  EXPECT_EQ(c.getCalNb(), 1);
  EXPECT_EQ(c.buffer(0), CCalib_buffer{});
  EXPECT_EQ(c.buffer(1), CCalib_buffer{});
  c.setStatus(1);
  // The result 1 and the later getCalNb after init show that init resets both the selected point
  // and the status.
  EXPECT_EQ(c.setCalNb(20), 1);
  c.init();
  EXPECT_EQ(c.getStatus(), 0);
  EXPECT_EQ(c.getCalNb(), 1);
}

TEST(CalibObject, SelectingThePoint) {
  CCalib c;
  struct Case {
    std::uint16_t n;
    std::uint16_t result;
    std::uint16_t calNbAfter;
  };
  // setCalNb(n) selects index n - 1 for points 1..67. It returns 1 when the selection changes, 0
  // when n - 1 is already selected, and 2 for 0 or n above 67, keeping the old index. For example,
  // 5 then 5 gives 1 then 0, both leaving 4.
  const Case cases[] = {{0, 2, 1}, {68, 2, 1}, {2, 0, 1}, {5, 1, 4}, {5, 0, 4}, {67, 1, 66}, {1, 1, 0}, {0xFFFF, 2, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(c.setCalNb(k.n), k.result) << "n=" << k.n;
    EXPECT_EQ(c.getCalNb(), k.calNbAfter) << "n=" << k.n;
  }
}

TEST_F(CalibRigTest, BlankEepromReceivesTheDefaults) {
  const std::uint64_t t0 = clock.nowMs();
  // Reading a blank EEPROM stores the defaults into it and returns 0.
  EXPECT_EQ(calib.readCalibValues(), 0);
  // One word read and 20 ms per byte: the block takes seconds on the instrument.
  EXPECT_GE(clock.nowMs() - t0, 148u * 20u);
  EXPECT_FALSE(calib.eepromFaulty());
  EXPECT_EQ(calib.buffer(0).bytes(), goldenDefaults());
  EXPECT_EQ(calib.buffer(1), calib.buffer(0));
  EXPECT_EQ(eepromBlock(), goldenDefaults());
  // Bytes around the block are untouched (options at 2..5, the word after the block).
  const auto w = rig.fpga.eepromWords();
  // Word 8 holds bytes 8..9 and word 158 holds bytes 158..159, just outside the block at bytes
  // 10..157.
  EXPECT_EQ(w[8], 0xFFFF);
  EXPECT_EQ(w[158], 0xFFFF);
  // A second start finds the defaults and writes nothing.
  rig.fpga.clearLog();
  CCalib again;
  EXPECT_EQ(again.readCalibValues(), 0);
  EXPECT_EQ(again.buffer(0).bytes(), goldenDefaults());
  // The second start makes exactly the port writes of a plain read, so no write command was sent.
  EXPECT_EQ(eepromPortWrites(), kReadOnlyPortWrites);
  EXPECT_EQ(rig.fpga.eepromWords(), w);
}

TEST_F(CalibRigTest, OneByteOtherThanErasedKeepsTheBlock) {
  auto w = platform::fpga::blankEeprom();
  // One byte that is not 0xFF is enough for the block to be taken as written and kept as read.
  putByte(w, 10 + 147, 0x12);
  rig.fpga.setEepromWords(w);
  EXPECT_EQ(calib.readCalibValues(), 0);
  std::array<std::uint8_t, 148> expected{};
  expected.fill(0xFF);
  expected[147] = 0x12;
  EXPECT_EQ(calib.buffer(0).bytes(), expected);
  EXPECT_EQ(calib.buffer(1).bytes(), expected);
  EXPECT_EQ(rig.fpga.eepromWords(), w);  // nothing written
  // Point 1 reads byte 0 as 255. Index 66 reads bytes 146/147 little-endian: 0x12FF.
  EXPECT_EQ(calib.getCalibValues(0, 0), 255);
  EXPECT_EQ(calib.getCalibValues(0, 66), 0x12FF);
}

// A chip that does not answer reads like a blank one; its factory calibration must not
// be overwritten with the defaults.
TEST_F(CalibRigTest, DeadChipRunsOnTheDefaultsAndWritesNothing) {
  auto w = platform::fpga::blankEeprom();
  // Byte i of the block holds i, a pattern unlike the defaults, so any overwrite would show.
  for (std::uint16_t i = 0; i < 148; ++i) putByte(w, static_cast<std::uint16_t>(10 + i), static_cast<std::uint8_t>(i));
  rig.fpga.setEepromWords(w);
  for (EepromFault fault : {EepromFault::DoStuckHigh, EepromFault::Absent}) {
    rig.fpga.setEepromFault(fault);
    rig.fpga.clearLog();
    CCalib c;
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.readCalibValues(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERR: CCalib::readCalibValues() (line="), std::string::npos);
    EXPECT_NE(err.find("the EEPROM does not answer"), std::string::npos);
    EXPECT_TRUE(c.eepromFaulty());
    EXPECT_EQ(c.buffer(0).bytes(), goldenDefaults());
    EXPECT_EQ(c.buffer(1).bytes(), goldenDefaults());
    // The clock table comes from the defaults: -285 for part 0, band 1.
    EXPECT_EQ(c.getClkxCompINT(0, 1), -285);
    EXPECT_EQ(eepromPortWrites(), kReadOnlyPortWrites);  // no write command went out
  }
  rig.fpga.setEepromFault(EepromFault::None);
  // After the faults are cleared the chip still holds the pattern, and a new object reads it as it
  // is.
  EXPECT_EQ(rig.fpga.eepromWords(), w);
  CCalib c;
  EXPECT_EQ(c.readCalibValues(), 0);
  EXPECT_FALSE(c.eepromFaulty());
  EXPECT_EQ(c.buffer(0).bytes(), eepromBlock());
}

TEST_F(CalibRigTest, BlankChipThatRefusesWritesIsReported) {
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  testing::internal::CaptureStderr();
  // A blank chip whose writes do not take still returns 0. The error goes to standard error, and
  // the buffers hold the defaults.
  EXPECT_EQ(calib.readCalibValues(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the EEPROM did not take the default calibration"), std::string::npos);
  EXPECT_EQ(calib.buffer(0).bytes(), goldenDefaults());
}

TEST_F(CalibRigTest, PointValuesByChannelAndPart) {
  auto w = platform::fpga::blankEeprom();
  for (std::uint16_t i = 0; i < 148; ++i) putByte(w, static_cast<std::uint16_t>(10 + i), static_cast<std::uint8_t>(i));
  rig.fpga.setEepromWords(w);
  ASSERT_EQ(calib.readCalibValues(), 0);
  // The value of a 16-bit little-endian entry starting at block byte at, given byte i = i. For
  // example, le16(105) = 105 | 106 << 8.
  auto le16 = [](int at) { return static_cast<std::int16_t>(at | ((at + 1) << 8)); };
  struct Case {
    std::uint16_t c, point;
    std::int16_t expected;
  };
  const Case cases[] = {
      {0, 1, 0},          {3, 1, 0},          {0, 2, 1},          {2, 2, 7},           {3, 4, 12},
      {1, 5, 15},         {3, 6, 20},         {0, 7, 21},         {3, 14, 52},         {1, 18, 116},
      {2, 18, 117},       {0, 19, le16(105)}, {1, 19, le16(105)}, {2, 19, le16(107)},  {3, 19, le16(107)},
      {9, 19, le16(107)}, {0, 20, le16(59)},  {3, 30, le16(103)}, {1, 31, le16(53)},   {2, 31, le16(55)},
      {0, 33, 109},       {0, 34, le16(110)}, {0, 35, le16(112)}, {0, 36, le16(114)},  {0, 37, 118},
      {0, 64, 145},       {0, 67, le16(146)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(calib.getCalibValues(k.c, static_cast<std::uint16_t>(k.point - 1)), k.expected)
        << "point " << k.point << " channel " << k.c;
  }
  ASSERT_EQ(calib.setCalNb(19), 1);
  // The one-argument form uses the point selected by setCalNb: 19, giving index 18.
  EXPECT_EQ(calib.getCalibValues(3), le16(107));
  // Points without a value, a number past the table and a channel past the last one.
  for (std::uint16_t n : {14, 15, 16, 31, 64, 65, 67, 500}) {
    testing::internal::CaptureStderr();
    // n is the zero-based index here, so 14 is point 15. The message prints the index.
    EXPECT_EQ(calib.getCalibValues(0, n), -1) << n;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERR: CCalib::getCalibValues() (line="), std::string::npos);
    EXPECT_NE(err.find("invalid cal_num = " + std::to_string(n) + "\n"), std::string::npos);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(calib.getCalibValues(4, 6), -1);  // point 7 of channel 4 would be point 31's byte
  EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid channel 4"), std::string::npos);
}

TEST_F(CalibRigTest, WritingTheCurrentPointTouchesOnlyItsBytes) {
  ASSERT_EQ(calib.readCalibValues(), 0);  // defaults
  calib.setStatus(1);
  image.setActiveChannel(3);  // firmware channel 3, part 1
  ASSERT_EQ(calib.setCalNb(19), 1);
  ASSERT_EQ(calib.setCalibValue(-200, &image), 0);
  const auto before = rig.fpga.eepromWords();
  EXPECT_EQ(calib.writeCurrentCalibValue(3), 0);
  auto expected = before;
  // The EEPROM addresses are block bytes plus 10: block bytes 107/108 are EEPROM bytes 117/118.
  putByte(expected, 117, 0x38);  // -200 = 0xFF38, block bytes 107 and 108
  putByte(expected, 118, 0xFF);
  EXPECT_EQ(rig.fpga.eepromWords(), expected);
  EXPECT_EQ(calib.buffer(0).get16(107), 60);  // the stored buffer is unchanged

  // Single-byte and 16-bit entries of other kinds.
  struct Case {
    std::uint16_t point, userChannel, c;
    std::int16_t v;
    std::uint16_t firstByte;
    int bytes;
  };
  // firstByte is an EEPROM byte address. For example, point 14 lands at 10 + 52, and point 67
  // takes two bytes from 156.
  const Case cases[] = {{2, 4, 2, 0x5A, 17, 1}, {7, 2, 0, 0x33, 31, 1}, {14, 3, 3, 0x44, 10 + 52, 1},
                        {18, 3, 3, 0x21, 127, 1}, {67, 1, 1, 2300, 156, 2}, {33, 1, 1, 0x77, 119, 1}};
  for (const Case& k : cases) {
    image.setActiveChannel(k.userChannel);
    ASSERT_EQ(calib.setCalNb(k.point), 1) << k.point;
    ASSERT_EQ(calib.setCalibValue(k.v, &image), 0) << k.point;
    auto exp = rig.fpga.eepromWords();
    const auto u = static_cast<std::uint16_t>(k.v);
    putByte(exp, k.firstByte, static_cast<std::uint8_t>(u & 0xFF));
    if (k.bytes == 2) putByte(exp, static_cast<std::uint16_t>(k.firstByte + 1), static_cast<std::uint8_t>(u >> 8));
    EXPECT_EQ(calib.writeCurrentCalibValue(k.c), 0) << k.point;
    EXPECT_EQ(rig.fpga.eepromWords(), exp) << "point " << k.point;
  }

  // Points without a value write nothing at all.
  for (std::uint16_t point : {15, 16, 17, 32, 65, 66}) {
    // Each point must be accepted (result 0 or 1) so the test reaches the write call. Only the
    // absence of port writes is then checked.
    ASSERT_NE(calib.setCalNb(point), 2);
    rig.fpga.clearLog();
    EXPECT_EQ(calib.writeCurrentCalibValue(1), 0) << point;
    EXPECT_EQ(eepromPortWrites(), 0u) << point;
  }
}

TEST_F(CalibRigTest, WritingTheBlockStoresTheWorkingValues) {
  ASSERT_EQ(calib.readCalibValues(), 0);
  calib.setStatus(1);
  ASSERT_EQ(calib.setCalNb(21), 1);  // band 2 of part 0
  ASSERT_EQ(calib.setCalibValue(21, &image), 0);
  // The table keeps -170 after setCalibValue and moves only once writeCalibValues stores the
  // block: -170 + 21/2.1 = -160.
  EXPECT_EQ(calib.getClkxCompINT(0, 2), -170);  // the table follows a store, not a set
  EXPECT_EQ(calib.writeCalibValues(), 0);
  // After a store, both buffers and the EEPROM block hold the same bytes.
  EXPECT_EQ(calib.buffer(0), calib.buffer(1));
  EXPECT_EQ(eepromBlock(), calib.buffer(0).bytes());
  EXPECT_EQ(calib.getClkxCompINT(0, 2), -160);
  // A new start reads the same block back.
  CCalib next;
  EXPECT_EQ(next.readCalibValues(), 0);
  EXPECT_EQ(next.buffer(0), calib.buffer(0));
  EXPECT_EQ(next.getClkxCompINT(0, 2), -160);
}

TEST_F(CalibRigTest, AStoreTheChipDoesNotTakeIsReported) {
  ASSERT_EQ(calib.readCalibValues(), 0);
  calib.setStatus(1);
  ASSERT_EQ(calib.setCalNb(1), 1);
  ASSERT_EQ(calib.setCalibValue(5, &image), 0);
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  testing::internal::CaptureStderr();
  // Both store paths return kStoreFailed and report on standard error, and the EEPROM keeps the
  // defaults.
  EXPECT_EQ(calib.writeCalibValues(), CCalib::kStoreFailed);
  EXPECT_EQ(calib.writeCurrentCalibValue(1), CCalib::kStoreFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CCalib::writeCalibValues() (line="), std::string::npos);
  EXPECT_NE(err.find("ERR: CCalib::writeCurrentCalibValue() (line="), std::string::npos);
  EXPECT_EQ(eepromBlock(), goldenDefaults());
  // An absent chip makes the store fail too. Its message is captured only to keep it off the
  // output.
  rig.fpga.setEepromFault(EepromFault::Absent);
  testing::internal::CaptureStderr();
  EXPECT_EQ(calib.writeCalibValues(), CCalib::kStoreFailed);
  testing::internal::GetCapturedStderr();
}

TEST(CalibClockCompensation, ZeroBlockIsTheBasisAndBoundsGiveZero) {
  CCalib c;
  // Buffers that were never read are all zeros, so each band equals its basis value. The basis has
  // 12 entries per part, indexed 12 × part + band.
  c.computeClkxCompensation(0);
  c.computeClkxCompensation(1);
  for (std::uint16_t p = 0; p < 2; ++p) {
    for (std::uint16_t band = 0; band < 12; ++band) {
      EXPECT_EQ(c.getClkxCompINT(p, band), CCalib::clkxCompValBasis[12u * p + band]) << p << "/" << band;
    }
    // Band 12 and part 2 are past the table and give 0.
    EXPECT_EQ(c.getClkxCompINT(p, 12), 0);
  }
  EXPECT_EQ(c.getClkxCompINT(2, 0), 0);
  EXPECT_EQ(c.getClkxCompINT(2, 5), 0);
}

TEST(CalibClockCompensation, DelayNumbers) {
  struct Case {
    std::int16_t v, base;
    double factor;
    std::int16_t comp, number;
  };
  // Each comp here equals base + v / factor rounded, with halves rounded away from zero: 21 / 2.1
  // = 10, and -285 + 10 = -275. Each number equals comp / 1.1 rounded: -275 / 1.1 = -250 and 125 /
  // 1.1 ≈ 113.6, giving 114.
  const Case cases[] = {
      {21, -285, 2.1, -275, -250}, {0, 250, 1.0, 250, 227},   {-21, 0, 2.1, -10, -9},
      {256, 75, 5.1, 125, 114},    {-256, -285, 2.1, -407, -370}, {5, 0, 2.0, 3, 3},  // 2.5 rounds away
      {-5, 0, 2.0, -3, -3},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CCalib::setClkcComp(k.v, k.base, k.factor), k.comp) << k.v << " " << k.base;
    EXPECT_EQ(CCalib::computeDelayNumbers(k.v, k.base, k.factor), k.number) << k.v << " " << k.base;
  }
}

}  // namespace

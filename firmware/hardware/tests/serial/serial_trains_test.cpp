/*
 * Checks the bit trains that the serial chain classes clock out, as recorded by the simulated FPGA
 * of the HwWindowTest rig. Each send is logged as one train with its strobe address and bit list,
 * and the tests compare these with bit lists built from the source data. Every test shares the
 * control-register shadow cs, which is set up on register 0x20 before any chain receives it.
 * Device options are reset to 0 before and after each test, so an options case cannot leak into
 * the next. Part trains are read back as 16-bit words through partWords, and single fields through
 * bitsMsbFirst or fieldsMsbFirst.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/hardware/CSerialTrain1.h"
#include "firmware/hardware/CSerialTrain2.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/hardware/tests/fpga/HwWindowFixture.h"
#include "platform/fpga/serial_trains.h"

namespace {

using Bits = std::vector<std::uint8_t>;

// The bits a chain should carry: every element written out in the given order, the
// first `drop` bits skipped, `n` bits kept.
template <typename T>
Bits expectedBits(const std::vector<T>& data, std::size_t n, std::size_t drop, bool msbFirst) {
  // w is the element width in bits. With msbFirst, bit w-1 of each element goes first, otherwise
  // bit 0 does. For example, with 16-bit data, n 130 and drop 6, the kept bits are positions 6 to
  // 135 of the 144 written: the first is word 0 bit 9 and the last is word 8 bit 8.
  constexpr std::size_t w = sizeof(T) * 8;
  Bits all;
  for (T e : data) {
    for (std::size_t i = 0; i < w; ++i) all.push_back(static_cast<std::uint8_t>((e >> (msbFirst ? w - 1 - i : i)) & 1u));
  }
  // The caller keeps drop + n within the written bits (data.size() times w); every call in this
  // file does.
  return Bits(all.begin() + static_cast<std::ptrdiff_t>(drop), all.begin() + static_cast<std::ptrdiff_t>(drop + n));
}

class SerialTrainTest : public HwWindowTest {
 protected:
  void SetUp() override {
    HwWindowTest::SetUp();
    SetDevOpts(0);
    // The shadow register starts at 0, so the chip-select writes seen in each test begin from a
    // known value.
    cs.initCntrlRegParam(0x20, 0);
  }
  void TearDown() override {
    SetDevOpts(0);
    HwWindowTest::TearDown();
  }
  // Trains come back in send order, counting from the last clearLog.
  std::vector<platform::fpga::SerialTrain> trains() const { return rig.fpga.trains(); }
  // Returns the words even when the count check fails, so a mismatch reports both the count and
  // the contents.
  static std::vector<std::uint16_t> partWords(const Bits& bits, std::size_t words) {
    auto w = platform::fpga::partTrainWords(bits);
    EXPECT_EQ(w.size(), words);
    return w;
  }

  CCntrlReg cs;  // the image's shadow of register 0x20
};

TEST_F(SerialTrainTest, BitOrderWithDroppedAndPartialElements) {
  // An empty subclass gives an object of the base chain type, so sendSerialData can be driven
  // directly.
  struct Chain : CSerialDataBaseClass {};
  Chain chain;
  chain.setChain(&cs, 0x1014, 0, 0);
  const std::vector<std::uint16_t> w16 = {0x0123, 0x4567, 0x89AB, 0xCDEF, 0x1357, 0x2468, 0x9BDF, 0xACE0, 0xF00F};
  const std::vector<std::uint64_t> w64 = {0x000000A5C3F01E96ull};
  const std::vector<std::uint32_t> w32 = {0x00ABCDEFu};
  const std::vector<std::uint8_t> w8 = {0x2D};

  // As the expected lists below read it, the 0x8000 bit of the third argument selects
  // most-significant-first order and the low bits give the number of leading bits dropped. A drop
  // of 0 pads up to whole elements, so 40 bits of a 64-bit word drop 24 and 11 bits of a 16-bit
  // word drop 5.
  chain.sendSerialData(w16.data(), 130, 0x8006);  // part 0 train
  // 98 bits after a drop of 6 span 104 bits, so only the first 7 words are read; this matches the
  // 7-word source of the expectation.
  chain.sendSerialData(w16.data(), 98, 0x8006);   // part 1 train
  chain.sendSerialData(w64.data(), 40, 0x8000);   // DDS word: drop 0 means 64 - 40
  chain.sendSerialData(w32.data(), 24, 0x8000);   // DDS reference
  chain.sendSerialData(w16.data(), 11, 0x8000);   // partial 16-bit element, msb first
  chain.sendSerialData(w8.data(), 6, 0x8002);     // attenuator: 6 bits, drop 2
  // Without 0x8000 the order is lowest bit first: the train holds bits 3 to 13 of w16[0].
  chain.sendSerialData(w16.data(), 11, 3);        // lsb first with a drop
  const std::vector<Bits> expected = {
      expectedBits(w16, 130, 6, true),  expectedBits(std::vector<std::uint16_t>(w16.begin(), w16.begin() + 7), 98, 6, true),
      expectedBits(w64, 40, 24, true),  expectedBits(w32, 24, 8, true),
      expectedBits(std::vector<std::uint16_t>{w16[0]}, 11, 5, true), expectedBits(w8, 6, 2, true),
      expectedBits(w16, 11, 3, false)};
  const auto seen = trains();
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].bits, expected[i]) << "send " << i;
    // Every send of one chain goes out on the strobe given to setChain.
    EXPECT_EQ(seen[i].strobe, 0x1014);
  }
  // The part-0 train: word 0 bit 9 first, word 8 bit 8 last.
  EXPECT_EQ(seen[0].bits.front(), (w16[0] >> 9) & 1u);
  EXPECT_EQ(seen[0].bits.back(), (w16[8] >> 8) & 1u);
  // Dropping the top 24 of 64 bits leaves the low 40 bits of the word.
  EXPECT_EQ(platform::fpga::bitsMsbFirst(seen[2].bits, 0, 40), w64[0] & 0xFFFFFFFFFFull);
}

TEST_F(SerialTrainTest, TwoSendsOfOneBufferSendTheSameBits) {
  struct Chain : CSerialDataBaseClass {};
  Chain chain;
  chain.setChain(&cs, 0x1000, 0, 0);
  std::array<std::uint16_t, 9> words = {0x0001, 0x8000, 0x1234, 0, 0, 0, 0, 0, 0x0100};
  // The copy is taken before the sends so the buffer can be compared after both of them.
  const auto copy = words;
  chain.sendSerialData(words.data(), 130, 0x8006);
  chain.sendSerialData(words.data(), 130, 0x8006);
  EXPECT_EQ(words, copy);  // the caller's buffer is left alone
  const auto seen = trains();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].bits, seen[1].bits);
}

TEST_F(SerialTrainTest, ProtocolWritesChipSelectDataStrobeChipSelect) {
  CSerialWord word;
  // The three writes to 0x24 below carry the low three bits of 0x0005, most significant first (1,
  // 0, 1).
  word.init(&cs, 0x1028, 3, 0, 1);
  word.setSerData(0x0005, 0);  // stored only
  EXPECT_TRUE(rig.fpga.writes().empty());
  // The last argument 1 sends the stored value; with 0 nothing reached the FPGA.
  word.setSerData(0x0005, 1);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> w;
  for (const auto& a : rig.fpga.writes()) w.emplace_back(a.address, a.value);
  // The order is chip select on register 0x20, the data bits on 0x24, a write to the strobe
  // 0x1028, then register 0x20 back to 0.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {0x20, 0x20}, {0x24, 1}, {0x24, 0}, {0x24, 1}, {0x1028, 0}, {0x20, 0}};
  EXPECT_EQ(w, expected);
  // The writes go straight to the registers, so cs still reads 0 after a chip select was raised
  // and cleared.
  EXPECT_EQ(cs.getValue(), 0);  // the shadow is not changed
}

TEST_F(SerialTrainTest, TrimmerTrainSendsEachTrimmerMostSignificantBitFirst) {
  CSerialTrain2 trim;
  // 16 bits give two 8-bit trimmer positions; position 2 below is refused.
  trim.init(&cs, 0x1008, 16, 0);
  trim.setTrimmerInf(0x01, 0, 0);
  trim.setTrimmerInf(0xC0, 1, 1);
  // The stored byte is mirrored (0x01 is held as 0x80), yet the train still carries 0x01 most
  // significant bit first.
  EXPECT_EQ(trim.getStoredByte(0), 0x80);
  const auto seen = trains();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].strobe, 0x1008);
  EXPECT_EQ(platform::fpga::fieldsMsbFirst(seen[0].bits, {8, 8}), (std::vector<std::uint64_t>{0x01, 0xC0}));
  trim.setTrimmerInf(0xFF, 2, 1);  // no such position
  // A refused position sends nothing, so the train count stays at 1.
  EXPECT_EQ(trains().size(), 1u);
}

TEST_F(SerialTrainTest, LevelCodes) {
  // levelCode is truncate(v * 1638.2 + 8192), held to 0..16383, as the word(5) check below spells
  // out. For 1.6: 2621.12 + 8192 = 10813.12, giving 10813; -5 and 5 give 1 and 16383.
  EXPECT_EQ(CSerialTrain1PartA::levelCode(1.6f), 10813);
  EXPECT_EQ(CSerialTrain1PartA::levelCode(-5.0f), 1);
  EXPECT_EQ(CSerialTrain1PartA::levelCode(0.0f), 8192);
  EXPECT_EQ(CSerialTrain1PartA::levelCode(5.0f), 16383);
  EXPECT_EQ(CSerialTrain1PartA::levelCode(-7.0f), 0);     // kept in range
  EXPECT_EQ(CSerialTrain1PartA::levelCode(9.0f), 16383);
  CSerialTrain1PartA a;
  a.init(&cs, 2);
  a.computeTrigLevelBits(-2.5f, 0);
  // -2.5 * 1638.2 + 8192 = 4096.5, truncated to 4096; word 5 holds it times 4, which is 16384.
  EXPECT_EQ(a.word(5), static_cast<std::uint16_t>(static_cast<std::uint16_t>(-2.5f * 1638.2f + 8192.0f) * 4));
}

// Only these words of the init trains vary with revision and options; the rest of each word list
// is fixed.
struct InitCase {
  std::uint16_t revision;
  std::uint32_t options;
  std::uint16_t word3A, word8A, word3B, word6B;
};

TEST_F(SerialTrainTest, PartTrainInitSendsEachTrainFourTimes) {
  const InitCase cases[] = {
      {2, 0, 0x8080, 0x0100, 0x0094, 0x0100},
      {0, 1, 0x8083, 0x0000, 0x0097, 0x0000},
      {1, 0, 0x8080, 0x0100, 0x0094, 0x0100},
  };
  for (const auto& c : cases) {
    // Each case clears the log and sets the options before the objects are built, so init sees
    // that case's options.
    rig.fpga.clearLog();
    SetDevOpts(c.options);
    CSerialTrain1PartA a;
    CSerialTrain1PartB b;
    a.init(&cs, c.revision);
    b.init(&cs, c.revision);
    const auto seen = trains();
    // Each part's init sends its train four times, and A's four trains come before B's four
    // because a.init runs first.
    ASSERT_EQ(seen.size(), 8u);
    for (std::uint16_t s = 0; s < 4; ++s) {
      const auto& ta = seen[s];
      ASSERT_EQ(ta.strobe, 0x1000);
      ASSERT_EQ(ta.bits.size(), 130u);
      const auto wa = partWords(ta.bits, 9);
      // The default level 1.6 has code 10813, and the train holds it shifted left by 2, which is
      // 43252.
      const std::uint16_t level = 10813 * 4;
      // Word 0 carries the send index in bits 8 and up over 0x80, so sends 0 to 3 give 0x080,
      // 0x180, 0x280 and 0x380.
      EXPECT_EQ(wa, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(0x80 | (s << 8)), 32766, 32766, c.word3A,
                                                level, level, 0, 0, c.word8A}))
          << "revision " << c.revision << " send " << s;
      const auto& tb = seen[4 + s];
      ASSERT_EQ(tb.strobe, 0x1004);
      ASSERT_EQ(tb.bits.size(), 98u);
      EXPECT_EQ(partWords(tb.bits, 7), (std::vector<std::uint16_t>{static_cast<std::uint16_t>(0x80 | (s << 8)), 32766,
                                                                   32766, c.word3B, 0, 0, c.word6B}))
          << "revision " << c.revision << " send " << s;
    }
  }
}

TEST_F(SerialTrainTest, PartTrainSettersPlaceTheirBits) {
  CSerialTrain1PartA a;
  a.init(&cs, 2);
  a.setOutputStateBitCH1(1, 0);
  a.setOutputStateBitCH1Ex(0, 1234, 0);
  EXPECT_EQ(a.word(3) & 0x2, 0);
  EXPECT_EQ(a.word(2), 32108);
  a.setOutputStateBitCH2Ex(1, 1234, 0);
  EXPECT_EQ(a.word(3) & 0x1, 1);
  EXPECT_EQ(a.word(1), 1234);
  a.setMarkerEnable(0, 0, 0);
  EXPECT_EQ(a.word(8) & 0x100, 0);
  a.setMarkerEnable(0, 7, 0);
  EXPECT_EQ(a.word(8) & 0x100, 0x100);
  a.updateAmplitudeOffsetCh1(111, 222, 0);
  a.updateAmplitudeOffsetCh2(333, 444, 0);
  EXPECT_EQ(a.word(7), 111);
  EXPECT_EQ(a.word(2), 222);
  EXPECT_EQ(a.word(6), 333);
  EXPECT_EQ(a.word(1), 444);
  a.setSclkDivider(2, 1, 0);
  // setSclkDivider changes the top nibble of word 8 and three separate fields of word 3.
  EXPECT_EQ(a.word(8) >> 12, 10);
  EXPECT_EQ((a.word(3) >> 11) & 3, 2);
  EXPECT_EQ((a.word(3) >> 14) & 1, 1);
  EXPECT_EQ((a.word(3) >> 8) & 7, 4);
  a.setSclkSource(2, 0);
  EXPECT_EQ(a.word(3) & 0x2074, 0x2070);
  a.setSclkRef(1, 0);
  EXPECT_EQ(a.word(3) & 0x8000, 0);
  a.setTrigInpImp(0, 0);
  EXPECT_EQ(a.word(8) & 0x200, 0x200);
  // The log is cleared after resetF4, so only the sends of setOutputStateBits are counted.
  a.resetF4();
  rig.fpga.clearLog();
  a.setOutputStateBits(1, 1, 1);  // one send
  EXPECT_EQ(trains().size(), 1u);

  CSerialTrain1PartB b;
  b.init(&cs, 2);
  b.setSclkDivider(3, 0);
  // The init value 0x0094 keeps the bits under mask 0x809F, and the divider fields are filled with
  // 0x5520.
  EXPECT_EQ(b.word(3), static_cast<std::uint16_t>((0x0094 & 0x809F) | 0x5520));
  b.updateAmplitudeOffsetCh3(5, 6, 0);
  b.updateAmplitudeOffsetCh4(7, 8, 0);
  EXPECT_EQ(b.word(5), 5);
  EXPECT_EQ(b.word(2), 6);
  EXPECT_EQ(b.word(4), 7);
  EXPECT_EQ(b.word(1), 8);
  b.setSclkSource(2, 0);
  EXPECT_EQ(b.word(3) & 0x14, 0);
  b.setFbits(0x0800, 0);
  b.resetFbits(0x0800, 0);
  EXPECT_EQ(b.word(3), 0x0800);
}

TEST_F(SerialTrainTest, SmallTrainReinitialisesAndSends) {
  CSerialSmallTrain att;
  // The small train takes its register, strobe and sizes on every setSerData, so a single call
  // sets it up and sends; the 6 bits of 0x2A come back as 0x2A.
  att.setSerData(0x2A, &cs, 0x1020, 6, 2, 1);
  CSerialDLong dds;
  dds.init(&cs, 0x1014, 40, 0, 1);
  // The value fits in the 40 bits given to init, so the train reads back unchanged.
  dds.setSerData(0x12'3456'789Aull, 1);
  const auto seen = trains();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].strobe, 0x1020);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(seen[0].bits, 0, 6), 0x2Au);
  EXPECT_EQ(seen[1].bits.size(), 40u);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(seen[1].bits, 0, 40), 0x12'3456'789Aull);
}

}  // namespace

// Device constants and memory bounds.
#include <gtest/gtest.h>

#include <stdexcept>

#include "wavgen/core/CArbMemBounds.h"
#include "wavgen/core/CBaseConsts.h"

namespace KavorElectronics::WavGen {
namespace {

// Per-type amplitude tables indexed by amplitude type 0 to 3. InstrumentConsts passes all five
// with a type count of 4, so each must hold at least four entries.
constexpr float kMinVpp[] = {0.05f, 0.05f, 0.025f, 0.025f};
constexpr float kMaxVpp[] = {2.0f, 4.0f, 1.0f, 2.0f};
constexpr float kMinOffs[] = {-1.0f, -1.0f, -1.0f, -1.0f};
constexpr float kMaxOffs[] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kWin[] = {2.0f, 3.0f, 1.5f, 2.0f};

// The constructor arguments are, in order: minimum and maximum sample clock, DAC bits, points per
// address, idle points per segment, minimum segment length, minimum sequence steps, maximum step
// repeats, number of amplitude types, then the five tables. The fast-segment length and the
// download block length are not passed in; the tests only read them back.
CBaseConsts InstrumentConsts(uint8_t ppa = 16, uint8_t bits = 12) {
  return CBaseConsts(75e6, 2.3e9, bits, ppa, 16, 192, 3, 16000000, 4, kMinVpp, kMaxVpp, kMinOffs, kMaxOffs,
                     kWin);
}

// A default object has no tables and zero DAC bits but one point per address, so the granularity
// helpers leave values alone: the GCD is 1 and the floor is unchanged.
TEST(BaseConsts, DefaultIsEmptyWithOnePointPerAddress) {
  const CBaseConsts c;
  EXPECT_EQ(c.PtsPerAddr(), 1);
  EXPECT_EQ(c.NumDacBits(), 0);
  EXPECT_EQ(c.DacMaxAbsVal(), 0);
  EXPECT_EQ(c.NumAmplTypes(), 0);
  EXPECT_EQ(c.GcdWithPPA(24u), 1u);
  EXPECT_EQ(c.FloorToPpaMult(1001u), 1001u);
  EXPECT_EQ(c.MaxAmplWin(0), 0.0f);
}

TEST(BaseConsts, InstrumentValues) {
  const CBaseConsts c = InstrumentConsts();
  EXPECT_EQ(c.MinSclk(), 75e6);
  EXPECT_EQ(c.MaxSclk(), 2.3e9);
  EXPECT_EQ(c.PtsPerAddr(), 16);
  EXPECT_EQ(c.IdlePtsPerSeg(), 16u);
  EXPECT_EQ(c.MinSegLen(), 192u);
  EXPECT_EQ(c.MinSeqSteps(), 3u);
  EXPECT_EQ(c.MaxSeqStepRepeats(), 16000000u);
  EXPECT_EQ(c.MaxFastSegLen(), 102400u);
  EXPECT_EQ(c.ArbMemDwlBlockLen(), 1024u);
  EXPECT_EQ(c.NumAmplTypes(), 4);
  EXPECT_EQ(c.MaxAmplVpp(1), 4.0f);
  EXPECT_EQ(c.MaxAmplWin(2), 1.5f);
  EXPECT_EQ(c.MinAmplVpp(4), 0.0f);  // type out of range
}

// Each case expects maxAbs = 2^bits - 1 and mid = maxAmpl = maxAbs / 2 rounded down. For example
// 12 bits gives 4095 and 2047, 1 bit gives 1 and 0, and 0 bits gives all zeros.
TEST(BaseConsts, DacCodesFollowTheBitCount) {
  struct Case {
    uint8_t bits;
    uint16_t maxAbs, mid, maxAmpl;
  };
  for (const Case& k : {Case{12, 4095, 2047, 2047}, Case{16, 65535, 32767, 32767}, Case{8, 255, 127, 127},
                        Case{1, 1, 0, 0}, Case{0, 0, 0, 0}}) {
    const CBaseConsts c = InstrumentConsts(16, k.bits);
    EXPECT_EQ(c.DacMaxAbsVal(), k.maxAbs) << int(k.bits);
    EXPECT_EQ(c.DacMidLevel(), k.mid) << int(k.bits);
    EXPECT_EQ(c.DacMaxAmpl(), k.maxAmpl) << int(k.bits);
  }
}

// With 16 points per address, GCD(24, 16) = 8. 1000 floors to 992 (62 x 16) and ceils to 1008 (63
// x 16), while an exact multiple and zero stay as they are.
TEST(BaseConsts, GranularityFollowsThePointsPerAddress) {
  const CBaseConsts c16 = InstrumentConsts(16);
  EXPECT_EQ(c16.GcdWithPPA(24u), 8u);
  EXPECT_EQ(c16.GcdWithPPA(7u), 1u);
  EXPECT_EQ(c16.GcdWithPPA(32u), 16u);
  // The low word of 0x100000018 is 0x18 = 24, so the expected result is the same as for 24.
  EXPECT_EQ(c16.GcdWithPPA(0x100000018ull), 8u);  // only the low word matters
  EXPECT_EQ(c16.FloorToPpaMult(1000u), 992u);
  EXPECT_EQ(c16.CeilToPpaMult(1000u), 1008u);
  EXPECT_EQ(c16.CeilToPpaMult(992u), 992u);
  EXPECT_EQ(c16.CeilToPpaMult(0u), 0u);

  // With 8 points per address 1000 is already a multiple (125 x 8), and 1001 rounds up to 1008.
  const CBaseConsts c8 = InstrumentConsts(8);
  EXPECT_EQ(c8.GcdWithPPA(12u), 4u);
  EXPECT_EQ(c8.GcdWithPPA(32u), 8u);
  EXPECT_EQ(c8.FloorToPpaMult(1000u), 1000u);
  EXPECT_EQ(c8.CeilToPpaMult(1001u), 1008u);

  // Not a power of two: no granularity arithmetic, but the value is still reported.
  const CBaseConsts c3 = InstrumentConsts(3);
  EXPECT_EQ(c3.PtsPerAddr(), 3);
  // For 3 points the GCD is always 1 and the floor unchanged. The ceiling adds 2 even to multiples
  // of 3 such as 0, 3 and 6.
  for (uint32_t x : {0u, 1u, 3u, 6u, 24u, 1000u}) {
    EXPECT_EQ(c3.GcdWithPPA(x), 1u) << x;
    EXPECT_EQ(c3.FloorToPpaMult(x), x) << x;
    EXPECT_EQ(c3.CeilToPpaMult(x), x + 2) << x;
  }
}

// 0xFFFFFFF0 is the largest 32-bit multiple of 16, and rounding anything above it up would pass
// 2^32, so every such input yields 0xFFFFFFF0. With 3 points, 0xFFFFFFFE + 2 would wrap, so it
// yields 0xFFFFFFFF instead.
TEST(BaseConsts, CeilSaturatesInsteadOfWrapping) {
  const CBaseConsts c = InstrumentConsts(16);
  EXPECT_EQ(c.CeilToPpaMult(0xFFFFFFF0u), 0xFFFFFFF0u);
  EXPECT_EQ(c.CeilToPpaMult(0xFFFFFFF1u), 0xFFFFFFF0u);
  EXPECT_EQ(c.CeilToPpaMult(0xFFFFFFF5u), 0xFFFFFFF0u);
  EXPECT_EQ(c.CeilToPpaMult(0xFFFFFFFFu), 0xFFFFFFF0u);
  const CBaseConsts c3 = InstrumentConsts(3);
  EXPECT_EQ(c3.CeilToPpaMult(0xFFFFFFFEu), 0xFFFFFFFFu);
}

// The expectations fit amplitude = |l1 - l2| and offset = midpoint of the levels, with the top of
// the swing at offset + amplitude / 2. For example, levels 1.5 and -0.5 give amplitude 2.0 and
// offset 0.5, spanning -0.5 to 1.5.
TEST(BaseConsts, CalcAmplSettings) {
  const CBaseConsts c = InstrumentConsts();
  struct Case {
    uint16_t type;
    float l1, l2, ampl, offs;
    int32_t result;
  };
  const Case cases[] = {
      {0, 1.5f, -0.5f, 2.0f, 0.5f, 0},   {0, 0.5f, 0.5f, 0.05f, 0.5f, 0},  // raised to the minimum amplitude
      {0, 3.0f, 2.5f, 2.0f, 1.0f, 0},  // both levels clamped to the window
      {0, -3.0f, -2.5f, 2.0f, -1.0f, 0}, {1, -1.0f, 2.0f, 3.0f, 0.5f, 0},
      {2, -0.25f, 0.25f, 0.5f, 0.0f, 0}, {4, 1.0f, -1.0f, 0.0f, 0.0f, -1},  // no such type
  };
  for (const Case& k : cases) {
    // The outputs start at -9 so each check proves the call writes both values. This includes the
    // refused type 4 case, which must leave 0.0 in each.
    float ampl = -9.0f, offs = -9.0f;
    EXPECT_EQ(c.CalcAmplSettings(k.type, k.l1, k.l2, &ampl, &offs), k.result) << k.l1 << " " << k.l2;
    EXPECT_FLOAT_EQ(ampl, k.ampl) << k.l1 << " " << k.l2;
    EXPECT_FLOAT_EQ(offs, k.offs) << k.l1 << " " << k.l2;
  }
  // Null output pointers are accepted, and the result code is still returned.
  EXPECT_EQ(c.CalcAmplSettings(0, 1.0f, -1.0f, nullptr, nullptr), 0);
}

// Worked numbers: levels -1 and -1 give amplitude 0, raised to the 0.5 minimum, with offset -1.
// The swing then spans -1.25 to -0.75, and -1.25 lies below -1.0, so the call returns -1.
TEST(BaseConsts, CalcAmplSettingsRefusesASwingBelowTheWindow) {
  // A window narrower than the minimum offset and amplitude allow at the bottom: the top
  // of the swing fits, the bottom does not.
  const float minA[] = {0.5f}, maxA[] = {2.0f}, minO[] = {-1.0f}, maxO[] = {1.0f}, win[] = {1.0f};
  const CBaseConsts c(75e6, 2.3e9, 12, 16, 16, 192, 3, 16000000, 1, minA, maxA, minO, maxO, win);
  float ampl = 0.0f, offs = 0.0f;
  EXPECT_EQ(c.CalcAmplSettings(0, -1.0f, -1.0f, &ampl, &offs), -1);
  EXPECT_FLOAT_EQ(ampl, 0.5f);  // the values stay written
  EXPECT_FLOAT_EQ(offs, -1.0f);
  // The same levels at the top are pulled back inside.
  EXPECT_EQ(c.CalcAmplSettings(0, 1.0f, 1.0f, &ampl, &offs), 0);
  EXPECT_FLOAT_EQ(ampl + 2.0f * offs, 2.0f * 1.0f);  // top of the swing on the window
}

TEST(BaseConsts, MissingTablesAreRefusedAndChangeNothing) {
  // After each throw the checks read the points per address, type count and table values back,
  // proving a refused call changed none of them.
  CBaseConsts c = InstrumentConsts();
  EXPECT_THROW(
      c.SetBaseConsts(80e6, 1e9, 14, 8, 8, 96, 2, 100, 2, kMinVpp, nullptr, kMinOffs, kMaxOffs, kWin),
      std::invalid_argument);
  EXPECT_EQ(c.PtsPerAddr(), 16);
  EXPECT_EQ(c.NumAmplTypes(), 4);
  EXPECT_EQ(c.MaxAmplVpp(1), 4.0f);
  EXPECT_THROW(c.InitAmplConsts(1, nullptr, kMaxVpp, kMinOffs, kMaxOffs, kWin), std::invalid_argument);
  EXPECT_EQ(c.NumAmplTypes(), 4);
  // With zero types the null tables are accepted, and lookups for type 0 then return 0.0.
  c.InitAmplConsts(0, nullptr, nullptr, nullptr, nullptr, nullptr);  // no types: tables not needed
  EXPECT_EQ(c.NumAmplTypes(), 0);
  EXPECT_EQ(c.MaxAmplVpp(0), 0.0f);
}

// dst starts with different values and only two types, so every checked field must come from src.
// Changing dst afterwards must leave src's four types intact, which shows the tables are not
// shared.
TEST(BaseConsts, CopiesAreIndependent) {
  const CBaseConsts src = InstrumentConsts();
  const float two[] = {9.0f, 9.0f};
  CBaseConsts dst(80e6, 1e9, 16, 8, 8, 96, 2, 100, 2, two, two, two, two, two);
  dst.CopyBaseConsts(src);
  EXPECT_EQ(dst.NumAmplTypes(), 4);
  EXPECT_EQ(dst.PtsPerAddr(), 16);
  EXPECT_EQ(dst.DacMaxAbsVal(), 4095);
  EXPECT_EQ(dst.GcdWithPPA(24u), 8u);
  for (uint16_t t = 0; t < 4; ++t) {
    EXPECT_EQ(dst.MinAmplVpp(t), src.MinAmplVpp(t));
    EXPECT_EQ(dst.MaxAmplWin(t), src.MaxAmplWin(t));
  }
  dst.InitAmplConsts(1, two, two, two, two, two);
  EXPECT_EQ(src.NumAmplTypes(), 4);
  EXPECT_EQ(src.MaxAmplVpp(0), 2.0f);

  // Copying an object onto itself must keep its type count and table values readable.
  CBaseConsts self = InstrumentConsts();
  self.CopyBaseConsts(self);
  EXPECT_EQ(self.NumAmplTypes(), 4);
  EXPECT_EQ(self.MaxAmplVpp(1), 4.0f);

  const CBaseConsts copy(src);
  EXPECT_EQ(copy.GcdWithPPA(24u), 8u);
  EXPECT_EQ(copy.MaxAmplWin(3), 2.0f);
}

// Gives each test a fresh 16-point, 12-bit set of instrument constants that CArbMemBounds objects
// are bound to.
class MemBounds : public ::testing::Test {
 protected:
  CBaseConsts consts_ = InstrumentConsts();
};

// SetArbMemProps returns 1 when a value changed and 0 when all match the stored ones. The maximum
// segment length is the capacity minus 16, floored to a multiple of 16: 215 - 16 = 199 floors to
// 192. The fast length is the smaller of that and the device's 102,400.
TEST_F(MemBounds, SetArbMemPropsDerivesTheLengths) {
  struct Case {
    uint32_t capacity;
    int result;
    uint32_t maxSegLen, maxFastSegLen;
  };
  CArbMemBounds b;
  // Init binds the constants and stores capacity, segment count and line count, so an identical
  // SetArbMemProps right after reports 0.
  ASSERT_EQ(b.Init(consts_, 16000000, 1000, 49152), 1);
  EXPECT_EQ(b.MaxSegLen(), 15999984u);
  EXPECT_EQ(b.MaxFastSegLen(), 102400u);
  EXPECT_EQ(b.SetArbMemProps(16000000, 1000, 49152), 0);
  const Case cases[] = {
      {208, 1, 192, 192},
      {215, 1, 192, 192},
      {50000, 1, 49984, 49984},
      {16000000, 1, 15999984, 102400},
      {16000000, 0, 15999984, 102400},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(b.SetArbMemProps(k.capacity, 1000, 49152), k.result) << k.capacity;
    EXPECT_EQ(b.MaxMemCapacity(), k.capacity);
    EXPECT_EQ(b.MaxSegLen(), k.maxSegLen) << k.capacity;
    EXPECT_EQ(b.MaxFastSegLen(), k.maxFastSegLen) << k.capacity;
  }
}

// Capacities 207, 0 and 16 leave less than the 192-sample minimum segment (207 - 16 = 191). They
// return 2 and leave all three stored properties and the derived length untouched. An object never
// given constants also returns 2.
TEST_F(MemBounds, RefusedCapacityKeepsTheOldValues) {
  CArbMemBounds b(consts_, 50000, 10, 20);
  for (uint32_t bad : {207u, 0u, 16u}) {
    EXPECT_EQ(b.SetArbMemProps(bad, 99, 99), 2) << bad;
    uint32_t cap = 0, segs = 0, lines = 0;
    b.GetArbMemProps(&cap, &segs, &lines);
    EXPECT_EQ(cap, 50000u);
    EXPECT_EQ(segs, 10u);
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(b.MaxSegLen(), 49984u);
  }
  CArbMemBounds unbound;
  EXPECT_EQ(unbound.SetArbMemProps(50000, 1, 1), 2);
  EXPECT_EQ(unbound.MaxMemCapacity(), 0u);
}

TEST_F(MemBounds, InitReportsChanges) {
  CArbMemBounds b;
  EXPECT_EQ(b.Init(consts_, 50000, 10, 20), 1);
  EXPECT_EQ(b.Init(consts_, 50000, 10, 20), 0);
  EXPECT_EQ(b.Init(consts_, 50000, 11, 20), 1);
  EXPECT_EQ(b.Init(consts_, 50000, 11, 21), 1);
}

// A valid length is a multiple of 16 from the minimum 192 up to the maximum 15,999,984. 176 and
// 191 are too short, 200 is not a multiple of 16, and 16,000,000 exceeds the maximum.
TEST_F(MemBounds, ValidSegLen) {
  const CArbMemBounds b(consts_, 16000000, 1000, 49152);
  for (uint32_t ok : {192u, 208u, 15999984u}) EXPECT_TRUE(b.ValidSegLen(ok)) << ok;
  for (uint32_t bad : {0u, 176u, 191u, 200u, 16000000u}) EXPECT_FALSE(b.ValidSegLen(bad)) << bad;
  EXPECT_TRUE(b.ValidSegLen(192ull));
  EXPECT_FALSE(b.ValidSegLen(0x1000000C0ull));  // 2^32 + 192: never valid
}

// Every constant is forwarded through the interface except MaxFastSegLen, which is capped by the
// 49,984 maximum segment length that a 50,000 capacity allows.
TEST_F(MemBounds, ForwardsEveryConstantAndCopies) {
  CArbMemBounds b(consts_, 50000, 10, 20);
  const IArbMemBounds& i = b;
  EXPECT_EQ(i.PtsPerAddr(), 16);
  EXPECT_EQ(i.MinSclk(), 75e6);
  EXPECT_EQ(i.DacMaxAmpl(), 2047);
  EXPECT_EQ(i.MaxFastSegLen(), 49984u);  // derived, not the device's 102,400
  EXPECT_EQ(i.ArbMemDwlBlockLen(), 1024u);
  EXPECT_EQ(i.GcdWithPPA(24u), 8u);
  EXPECT_EQ(i.CeilToPpaMult(1000u), 1008u);
  EXPECT_EQ(i.NumAmplTypes(), 4);
  float ampl = 0, offs = 0;
  EXPECT_EQ(i.CalcAmplSettings(0, 1.5f, -0.5f, &ampl, &offs), 0);
  EXPECT_FLOAT_EQ(ampl, 2.0f);

  // Copy keeps the constants by address, so c refers to consts_ itself and relies on it outliving
  // c. Copying c onto itself keeps the derived lengths.
  CArbMemBounds c;
  c.Copy(b);
  EXPECT_EQ(c.Consts(), &consts_);
  EXPECT_EQ(c.MaxMemCapacity(), 50000u);
  EXPECT_EQ(c.MaxSegLen(), 49984u);
  EXPECT_EQ(c.MaxFastSegLen(), 49984u);
  EXPECT_EQ(c.MaxNumSegs(), 10u);
  EXPECT_EQ(c.MaxSeqLines(), 20u);
  c.Copy(c);
  EXPECT_EQ(c.MaxSegLen(), 49984u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen

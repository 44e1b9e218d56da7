// Knob and arrow steps of the value-edit engine, by value type: the value written (or
// the step refused), the exponent and the step value afterwards.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gui/shell/NumFormat.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/numentry/NumEntryFixture.h"

namespace numentry_test {
namespace {

using namespace keys;

// Operation codes handed straight to _EditValue.
constexpr int Up = kEditIncrement;
constexpr int Down = kEditDecrement;
// Names for the written column of the step tables.
constexpr bool kRefused = false;
constexpr bool kWritten = true;

// A value of any tag from a long double (exact for every 64-bit integer).
S_GenAtt make(std::uint8_t tag, long double x) {
  // Converts with static_cast to the tag's own type. The default branch covers the unsigned 64-bit
  // tag.
  switch (tag) {
    case kGenAttS8: return genAtt(tag, static_cast<std::int8_t>(x));
    case kGenAttU8: return genAtt(tag, static_cast<std::uint8_t>(x));
    case kGenAttS16: return genAtt(tag, static_cast<std::int16_t>(x));
    case kGenAttU16: return genAtt(tag, static_cast<std::uint16_t>(x));
    case kGenAttFloat: return genAtt(tag, static_cast<float>(x));
    case kGenAttDouble: return genAtt(tag, static_cast<double>(x));
    case kGenAttU32: return genAtt(tag, static_cast<std::uint32_t>(x));
    case kGenAttS32: return genAtt(tag, static_cast<std::int32_t>(x));
    case kGenAttS64: return genAtt(tag, static_cast<std::int64_t>(x));
    default: return genAtt(tag, static_cast<std::uint64_t>(x));
  }
}

// The value as a long double, through the same numedit::number the fixture's setter uses.
long double exact(const S_GenAtt& v) { return numedit::number(v); }

// The step value of a tag as a long double.
long double stepAsNumber(std::uint8_t tag, const _ALL_TYPE_& s) {
  // Wraps the raw step bytes in a value of the case's tag, so the step decodes with the same width
  // and type as the value it is added to.
  S_GenAtt a;
  a.Clear();
  a.SetTag(tag);
  // Copies the whole step union into the value slot. Only the bytes the tag reads matter.
  std::memcpy(a.bytes + S_GenAtt::kValueOffset, s.bytes, sizeof s.bytes);
  return exact(a);
}

constexpr long double kI64Max = 9223372036854775807.0L;
constexpr long double kI64Min = -9223372036854775808.0L;
constexpr long double kU64Max = 18446744073709551615.0L;

// e and k are the starting exponent and the multiplier given to EDITEX_SetStep. eAfter and sAfter
// are the exponent and step value expected after the operation, whether the step was written or
// refused.
struct StepCase {
  const char* name;
  std::uint8_t tag;
  long double value;
  int e, k;
  std::uint16_t options;
  int op;
  bool written;
  long double result;  // the value written
  int eAfter;
  long double sAfter;
  int cursor = 3;  // the cursor before the step (0: on the sign position)
};

class NumEditSteps : public NumEntryTest {
 protected:
  // The field in the state of the case, its value set as it is (no display bias).
  EDITEX_Obj* prepare(const StepCase& c) {
    // A fresh window tree, with the recorded writes and waits cleared, keeps each case independent
    // of the previous one.
    restart();
    store.values[kPlain] = make(c.tag, c.value);
    const WM_HWIN h = EDITEX_CreateAsChild(0, 0, 300, 23, parent, 1, WM_CF_SHOW, 30);
    EDITEX_SetMask(h, c.options);
    EDITEX_SetExternCtrl(h, kPlain, storeSetter, storeFormatter);
    EDITEX_SetStep(h, c.k);
    // The exponent is set after the step multiplier, so the case's e is the one in force.
    EDITEX_SetExp(h, c.e);
    // The widget's own record is edited directly. This places the exact case value and cursor in
    // it without the display bias a formatter refresh would add.
    auto* r = widgets::record<EDITEX_Obj>(h, "EDITEX");
    r->value = make(c.tag, c.value);
    r->cursor = c.cursor;
    // Drops writes made while the field was created, so only the step's own write is counted.
    store.written.clear();
    return r;
  }

  void run(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
      SCOPED_TRACE(c.name);
      EDITEX_Obj* r = prepare(c);
      // Clears the floating-point flags, so the check below sees only what _EditValue raised.
      std::feclearexcept(FE_DIVBYZERO | FE_INVALID);
      // _EditValue returns 1 when it handed a value to the setter and 0 when it refused the step.
      const int result = _EditValue(r, c.op);
      // No logarithm of zero or of a negative number, no invalid conversion.
      EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
      EXPECT_EQ(result, c.written ? 1 : 0);
      if (c.written) {
        // An accepted step writes exactly once, with the value's own tag.
        ASSERT_EQ(store.written.size(), 1u);
        EXPECT_EQ(store.written.back().second.Tag(), c.tag);
        // Float and double are compared within a few ULPs because the sums are inexact; integer
        // tags must match exactly.
        if (c.tag == kGenAttFloat)
          EXPECT_FLOAT_EQ(static_cast<float>(exact(store.written.back().second)), static_cast<float>(c.result));
        else if (c.tag == kGenAttDouble)
          EXPECT_DOUBLE_EQ(static_cast<double>(exact(store.written.back().second)), static_cast<double>(c.result));
        else
          EXPECT_EQ(exact(store.written.back().second), c.result);
      } else {
        EXPECT_TRUE(store.written.empty());
        // A refused step leaves the record's value as prepared.
        EXPECT_EQ(exact(r->value), exact(make(c.tag, c.value)));  // the value stays
      }
      // The exponent and step are checked even for refused steps, because a refusal can still move
      // them (the 10 ps floor raises e from -12 to -11).
      EXPECT_EQ(r->exponent, c.eAfter);
      if (c.tag == kGenAttFloat)
        EXPECT_FLOAT_EQ(static_cast<float>(stepAsNumber(c.tag, r->stepValue)), static_cast<float>(c.sAfter));
      else if (c.tag == kGenAttDouble)
        EXPECT_DOUBLE_EQ(static_cast<double>(stepAsNumber(c.tag, r->stepValue)), static_cast<double>(c.sAfter));
      else if (c.tag == kGenAttS8 || c.tag == kGenAttU8)
        EXPECT_EQ(r->stepValue.ucVal, c.sAfter);  // an unsigned byte for both
      else
        EXPECT_EQ(stepAsNumber(c.tag, r->stepValue), c.sAfter);
    }
  }
};

TEST_F(NumEditSteps, Bytes) {
  // The signed and unsigned byte tags refuse any step past their range instead of clamping. In
  // "tag 1 up by 128", -128 + 128 gives 0.
  run({
      {"tag 2 at 255 refuses Up", kGenAttU8, 255, 0, 1, 0, Up, kRefused, 0, 0, 1},
      {"tag 2 up by 4", kGenAttU8, 250, 2, 1, 0, Up, kWritten, 254, 2, 4},
      {"tag 2 refuses below 0", kGenAttU8, 3, 2, 1, 0, Down, kRefused, 0, 2, 4},
      {"tag 1 at -128 refuses Down", kGenAttS8, -128, 0, 1, 0, Down, kRefused, 0, 0, 1},
      {"tag 1 at 127 refuses Up", kGenAttS8, 127, 0, 1, 0, Up, kRefused, 0, 0, 1},
      {"tag 1 up by 128", kGenAttS8, -128, 7, 1, 0, Up, kWritten, 0, 7, 128},
      {"tag 1 down to -128", kGenAttS8, -127, 0, 1, 0, Down, kWritten, -128, 0, 1},
  });
}

TEST_F(NumEditSteps, SixteenBits) {
  const std::uint16_t S = EDITEX_MASK_SIGN;
  // The table expects a step that reaches or crosses zero to be refused at e 1 (-5+10, -10+10),
  // while -1+1 = 0 at e 0 is written. With k 2, 15-10 = 5 is written, while with k 1 it is
  // refused. With the sign option and the cursor at 0, the step flips the sign (300 to -300) and
  // keeps e and s.
  run({
      {"tag 3 up", kGenAttS16, 120, 1, 1, 0, Up, kWritten, 130, 1, 10},
      {"tag 3 at the top", kGenAttS16, 32767, 0, 1, 0, Up, kRefused, 0, 0, 1},
      {"tag 3 from -5 across zero by 10", kGenAttS16, -5, 1, 1, 0, Up, kRefused, 0, 1, 10},
      {"tag 3 from -10 to 0 by 10", kGenAttS16, -10, 1, 1, 0, Up, kRefused, 0, 1, 10},
      {"tag 3 from -1 to 0 by 1", kGenAttS16, -1, 0, 1, 0, Up, kWritten, 0, 0, 1},
      {"tag 3 from -50 by 10", kGenAttS16, -50, 1, 1, 0, Up, kWritten, -40, 1, 10},
      {"tag 3 down across zero by 1 stops at 0", kGenAttS16, 0, 0, 1, 0, Down, kWritten, 0, 0, 1},
      {"tag 3 down below the step of tens", kGenAttS16, 15, 1, 1, 0, Down, kRefused, 0, 1, 10},
      {"tag 3 down below the step with k", kGenAttS16, 15, 1, 2, 0, Down, kWritten, 5, 1, 10},
      {"tag 3 signed down grows the magnitude", kGenAttS16, -3, 0, 1, S, Down, kWritten, -4, 0, 1},
      {"tag 3 signed down across zero", kGenAttS16, 3, 0, 5, S, Down, kWritten, -2, 0, 5},
      {"tag 3 sign toggle", kGenAttS16, 300, 2, 1, S, Up, kWritten, -300, 2, 100, 0},
      {"tag 4 at 65535", kGenAttU16, 65535, 0, 1, 0, Up, kRefused, 0, 0, 1},
      {"tag 4 up", kGenAttU16, 65530, 0, 1, 0, Up, kWritten, 65531, 0, 1},
      {"tag 4 below 0", kGenAttU16, 5, 1, 1, 0, Down, kRefused, 0, 1, 10},
      {"tag 4 down to the step", kGenAttU16, 25, 1, 1, 0, Down, kWritten, 15, 1, 10},
      {"tag 4 below the step of tens", kGenAttU16, 15, 1, 1, 0, Down, kRefused, 0, 1, 10},
  });
}

TEST_F(NumEditSteps, UnsignedThirtyTwoAndSixtyFourBits) {
  // The unsigned 32-bit tag writes 10-10 = 0, while the 64-bit tag refuses it. The 32-bit tag
  // keeps multiples of k: 250-100 = 150 becomes 200, and 150+100 = 250 rounds half up to 300. It
  // refuses an overflow (4294967290+10), but 4294967285+10 lands exactly on 4294967295 and is
  // written. The 64-bit tag adds 15+10 = 25 unrounded, yet rounds 25-10 = 15 down to 10.
  run({
      {"tag 7 down to exactly 0", kGenAttU32, 10, 1, 10, 0, Down, kWritten, 0, 1, 10},
      {"tag 11 refuses exactly 0", kGenAttU64, 10, 1, 10, 0, Down, kRefused, 0, 1, 10},
      {"tag 7 below the step", kGenAttU32, 5, 1, 1, 0, Down, kRefused, 0, 1, 10},
      {"tag 7 below the step of tens", kGenAttU32, 15, 1, 1, 0, Down, kRefused, 0, 1, 10},
      {"tag 7 down", kGenAttU32, 25, 1, 1, 0, Down, kWritten, 15, 1, 10},
      {"tag 7 down keeps multiples of k", kGenAttU32, 250, 1, 100, 0, Down, kWritten, 200, 1, 10},
      {"tag 7 up adds k and rounds half up", kGenAttU32, 150, 1, 100, 0, Up, kWritten, 300, 1, 10},
      {"tag 7 overflow", kGenAttU32, 4294967290.0L, 1, 1, 0, Up, kRefused, 0, 1, 10},
      {"tag 7 overflow of k", kGenAttU32, 4294967250.0L, 1, 100, 0, Up, kRefused, 0, 1, 10},
      {"tag 7 up to the top", kGenAttU32, 4294967285.0L, 1, 1, 0, Up, kWritten, 4294967295.0L, 1, 10},
      {"tag 11 up without granularity", kGenAttU64, 15, 1, 10, 0, Up, kWritten, 25, 1, 10},
      {"tag 11 down keeps multiples", kGenAttU64, 25, 1, 10, 0, Down, kWritten, 10, 1, 10},
      {"tag 11 at its top", kGenAttU64, kU64Max - 5, 1, 1, 0, Up, kRefused, 0, 1, 10},
      {"tag 11 beyond the signed range", kGenAttU64, kI64Max, 0, 1, 0, Up, kWritten, kI64Max + 1, 0, 1},
  });
}

TEST_F(NumEditSteps, SignedThirtyTwoAndSixtyFourBits) {
  const std::uint16_t S = EDITEX_MASK_SIGN;
  // Step rows: 1550+100 = 1650 at the units digit rounds to 1700; at e 1 the step 10 is raised to
  // k 100; 120-100 = 20 drops e to 1 and s to 10; 1234-1000 = 234 drops one digit. Without the
  // sign option, 50-100 = -50 keeps e 2, but with it e falls to 1. Signed 32-bit clamps at the top
  // (2147483600+100 gives 2147483647), unlike the unsigned refusal. Negating the smallest 64-bit
  // value gives kI64Max.
  run({
      {"1500 up by 100", kGenAttS32, 1500, 2, 100, 0, Up, kWritten, 1600, 2, 100},
      {"1550 up by k at the units digit", kGenAttS32, 1550, 0, 100, 0, Up, kWritten, 1700, 0, 100},
      {"s raised to k", kGenAttS32, 1500, 1, 100, 0, Up, kWritten, 1600, 1, 100},
      {"120 down shrinks the step", kGenAttS32, 120, 2, 1, 0, Down, kWritten, 20, 1, 10},
      {"1234 down shrinks by two digits", kGenAttS32, 1234, 3, 1, 0, Down, kWritten, 234, 2, 100},
      {"down to 0 with k resets e and s", kGenAttS32, 100, 2, 100, 0, Down, kWritten, 0, 0, 100},
      {"down to 0 with k 1 is refused", kGenAttS32, 100, 2, 1, 0, Down, kRefused, 0, 2, 100},
      {"down by 1 to 0", kGenAttS32, 1, 0, 1, 0, Down, kWritten, 0, 0, 1},
      {"down across zero: plain sum", kGenAttS32, 50, 2, 1, 0, Down, kWritten, -50, 2, 100},
      {"signed down across zero", kGenAttS32, 50, 2, 1, S, Down, kWritten, -50, 1, 10},
      {"signed down grows the magnitude", kGenAttS32, -120, 2, 1, S, Down, kWritten, -220, 2, 100},
      {"up from -120 shrinks the step", kGenAttS32, -120, 2, 1, 0, Up, kWritten, -20, 1, 10},
      {"up from -100 to 0 resets", kGenAttS32, -100, 2, 1, 0, Up, kWritten, 0, 0, 1},
      {"up across zero: plain sum", kGenAttS32, -50, 2, 1, 0, Up, kWritten, 50, 2, 100},
      {"up from a negative value keeps multiples", kGenAttS32, -1550, 0, 100, 0, Up, kWritten, -1500, 0, 100},
      {"up at the top stays there", kGenAttS32, 2147483600, 2, 1, 0, Up, kWritten, 2147483647, 2, 100},
      {"sign toggle", kGenAttS32, 1500, 2, 1, S, Down, kWritten, -1500, 2, 100, 0},
      {"tag 10 like tag 8", kGenAttS64, 120, 2, 1, 0, Down, kWritten, 20, 1, 10},
      {"tag 10 at its top", kGenAttS64, kI64Max - 5, 1, 1, 0, Up, kWritten, kI64Max, 1, 10},
      {"tag 10 at its bottom", kGenAttS64, kI64Min + 5, 1, 1, 0, Down, kWritten, kI64Min, 1, 10},
      {"tag 10 sign toggle at the bottom", kGenAttS64, kI64Min, 1, 1, S, Up, kWritten, kI64Max, 1, 10, 0},
      {"tag 10 signed down near the bottom", kGenAttS64, kI64Min + 5, 1, 1, S, Down, kWritten, kI64Min, 1, 10},
  });
}

TEST_F(NumEditSteps, FloatRule) {
  const std::uint16_t N = EDITEX_MASK_NEAR_ZERO;
  const std::uint16_t Z = EDITEX_MASK_FLOAT_ZERO;
  const std::uint16_t S = EDITEX_MASK_SIGN;
  // Float rows: -0.0015+0.001 = -0.0005 is cut to 0 and refused unless the near-zero option allows
  // 0. Results smaller than the step lower e: -1.5+1 = -0.5 moves e to -1 and s to 0.1. The sum
  // 1.2345+0.0001 = 1.2346 is kept to four significant digits, 1.235. The sum 2.0004-1 rounds to
  // 1.0. With the float-zero option, 0.15-0.1 gives 0 at e -1, but 1.5-1 at e 0 is refused.
  run({
      {"up to -0.0005 is cut to 0 and refused", kGenAttFloat, -0.0015L, -3, 1, 0, Up, kRefused, 0, -3, 0.001L},
      {"up to -0.0005 near zero gives 0", kGenAttFloat, -0.0015L, -3, 1, N, Up, kWritten, 0, -3, 0.001L},
      {"down to 0.0005 is cut to 0 and refused", kGenAttFloat, 0.0015L, -3, 1, 0, Down, kRefused, 0, -3, 0.001L},
      {"down to 0.0005 near zero gives 0", kGenAttFloat, 0.0015L, -3, 1, N, Down, kWritten, 0, -3, 0.001L},
      {"-0.5 + 1 is refused", kGenAttFloat, -0.5L, 0, 1, 0, Up, kRefused, 0, 0, 1},
      {"-0.5 + 1 near zero", kGenAttFloat, -0.5L, 0, 1, N, Up, kWritten, 0.5L, 0, 1},
      {"-1.5 + 1 near zero moves the exponent", kGenAttFloat, -1.5L, 0, 1, N, Up, kWritten, -0.5L, -1, 0.1L},
      {"-0.015 + 0.01 near zero", kGenAttFloat, -0.015L, -2, 1, N, Up, kWritten, -0.005L, -3, 0.001L},
      {"four significant digits", kGenAttFloat, 1.2345L, -4, 1, 0, Up, kWritten, 1.235L, -4, 0.0001L},
      {"up from a negative value", kGenAttFloat, -2.5L, 0, 1, 0, Up, kWritten, -1.5L, 0, 1},
      {"down below the step near zero: -1", kGenAttFloat, 1.5L, 0, 1, N, Down, kWritten, 0.5L, -1, 0.1L},
      {"down below the step near zero: -2", kGenAttFloat, 1.05L, 0, 1, N, Down, kWritten, 0.05L, -2, 0.01L},
      {"down below the step near zero: -3", kGenAttFloat, 1.005L, 0, 1, N, Down, kWritten, 0.005L, -3, 0.001L},
      {"down below the step at e -1 gives 0", kGenAttFloat, 0.15L, -1, 1, Z, Down, kWritten, 0, -1, 0.1L},
      {"down below the step at e 0 is refused", kGenAttFloat, 1.5L, 0, 1, Z, Down, kRefused, 0, 0, 1},
      {"down below the step is refused", kGenAttFloat, 0.15L, -1, 1, 0, Down, kRefused, 0, -1, 0.1L},
      {"down rounds half up to 0.001", kGenAttFloat, 2.0004L, 0, 1, 0, Down, kWritten, 1.0L, 0, 1},
      {"signed down grows the magnitude", kGenAttFloat, -0.5L, -1, 1, S, Down, kWritten, -0.6L, -1, 0.1L},
      {"sign toggle", kGenAttFloat, 0.5L, -1, 1, S, Up, kWritten, -0.5L, -1, 0.1L, 0},
  });
}

TEST_F(NumEditSteps, DoublesAndTheNearZeroRule) {
  const std::uint16_t N = EDITEX_MASK_NEAR_ZERO;
  const std::uint16_t S = EDITEX_MASK_SIGN;
  // Double rows: near zero, results are kept to whole multiples of 10 ps. For example, 10.5 ps -
  // 10 ps leaves 0.5 ps, which becomes 0, and -15 ps + 10 ps gives 0. An exponent of -12 is below
  // the floor, so the step is refused and e rises to -11 with step 1e-11. The sum 1.5 ns - 1 ns =
  // 0.5 ns moves e to -10.
  run({
      {"1 MHz up", kGenAttDouble, 1e6L, 6, 1, 0, Up, kWritten, 2e6L, 6, 1e6L},
      {"1 MHz down to 0 is refused", kGenAttDouble, 1e6L, 6, 1, 0, Down, kRefused, 0, 6, 1e6L},
      {"1 MHz down near zero", kGenAttDouble, 1e6L, 6, 1, N, Down, kWritten, 0, 6, 1e6L},
      {"sign toggle", kGenAttDouble, 1e6L, 6, 1, S, Down, kWritten, -1e6L, 6, 1e6L, 0},
      {"25 ps - 10 ps", kGenAttDouble, 25e-12L, -11, 1, N, Down, kWritten, 10e-12L, -11, 1e-11L},
      {"10 ps - 10 ps", kGenAttDouble, 10e-12L, -11, 1, N, Down, kWritten, 0, -11, 1e-11L},
      {"below 1 ps becomes 0", kGenAttDouble, 10.5e-12L, -11, 1, N, Down, kWritten, 0, -11, 1e-11L},
      {"1.5 ns - 1 ns shrinks the step", kGenAttDouble, 1.5e-9L, -9, 1, N, Down, kWritten, 5e-10L, -10, 1e-10L},
      {"the floor at 10 ps", kGenAttDouble, 5e-12L, -12, 1, N, Down, kRefused, 0, -11, 1e-11L},
      {"the floor going up", kGenAttDouble, -5e-12L, -12, 1, N, Up, kRefused, 0, -11, 1e-11L},
      {"up from -15 ps", kGenAttDouble, -15e-12L, -11, 1, N, Up, kWritten, 0, -11, 1e-11L},
      {"up from -35 ps", kGenAttDouble, -35e-12L, -11, 1, N, Up, kWritten, -20e-12L, -11, 1e-11L},
      {"up from -1.5 ns shrinks the step", kGenAttDouble, -1.5e-9L, -9, 1, N, Up, kWritten, -5e-10L, -10, 1e-10L},
  });
}

TEST_F(NumEditSteps, TheFloorMovesTheCursorLeft) {
  // The same floor case as above, with the cursor starting at 7.
  StepCase c{"floor", kGenAttDouble, 5e-12L, -12, 1, EDITEX_MASK_NEAR_ZERO, Down, kRefused, 0, -11, 1e-11L, 7};
  EDITEX_Obj* r = prepare(c);
  EXPECT_EQ(_EditValue(r, Down), 0);
  // The refused step still raises e from -12 to -11 and moves the cursor one place left, to 6.
  EXPECT_EQ(r->cursor, 6);
}

// ---- Through the widget's keys ---------------------------------------------------------

// The test's own formatter: the store's signed value printed as a plain number.
int ltostrFormatter(unsigned short id, S_GenAtt* value, int c, char* text) {
  *value = Store::current()->values[id];
  // Prints the store's 32-bit signed value with HW_ltostr. The writes therefore come back as plain
  // integers (1600, 1700), without the 1e-13 that the kFreq tests see from the display-table
  // refresh.
  return HW_ltostr(value->Value<std::int32_t>(), nullptr, kFmtCursor, c, text);
}

TEST_F(NumEntryTest, KnobAndArrowStepsOfASignedField) {
  store.values[kPlain] = genAtt(kGenAttS32, 1500);
  const WM_HWIN h = EDITEX_CreateAsChild(10, 10, 200, 23, parent, 1, WM_CF_SHOW, 20);
  EDITEX_SetExternCtrl(h, kPlain, storeSetter, ltostrFormatter);
  EDITEX_SetStep(h, 100);
  WM_SetFocus(h);
  EXPECT_EQ(text(h), "1500");
  // One Right moves the cursor from the thousands digit of "1500" to the hundreds digit, exponent
  // 2.
  press({kRight});  // the hundreds digit
  EXPECT_EQ(state(h).exponent, 2);
  // Drains the messages so far, so the count below covers only the Up step.
  messages();
  press({kUp});
  EXPECT_EQ(lastWritten(), 1600);
  EXPECT_EQ(text(h), "1600");
  // Each accepted step notifies the parent once with WM_NOTIFICATION_VALUE_CHANGED.
  EXPECT_EQ(notifications(messages()), 1);
  press({kRight, kRight});  // the units digit: s = k = 100
  EXPECT_EQ(state(h).exponent, 0);
  store.values[kPlain] = genAtt(kGenAttS32, 1550);
  WM_MESSAGE changed{msgs::kAttrChanged, h, 0, {0}};
  WM__SendMessage(h, &changed);
  EDITEX_SetExp(h, 0);
  press({kUp});
  // 1550+100 = 1650, rounded to 1700, matching the table case "1550 up by k at the units digit".
  EXPECT_EQ(lastWritten(), 1700);

  store.values[kPlain] = genAtt(kGenAttS32, 120);
  EDITEX_SetStep(h, 1);
  WM__SendMessage(h, &changed);  // exponent 2 on the leading digit
  EXPECT_EQ(state(h).exponent, 2);
  // 120-100 = 20 drops the leading digit, so e falls to 1, the step to 10, and the cursor to 0,
  // which is the tens digit of "20".
  press({kDown});
  EXPECT_EQ(lastWritten(), 20);
  EXPECT_EQ(state(h).exponent, 1);
  EXPECT_EQ(state(h).stepValue.lVal, 10);
  EXPECT_EQ(text(h), "20");
  EXPECT_EQ(state(h).cursor, 0);  // on the tens digit
}

TEST_F(NumEntryTest, StepsWaitWhileTypingAndRefusedStepsWriteNothing) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  // While a digit is being typed, Up and the knob write nothing.
  press({'1', kUp, kKnobUp});
  EXPECT_TRUE(store.written.empty());
  press({kCancel});
  const std::string shown = text(h);
  // The step is refused without an error display: no write, the text unchanged, and no 2000 ms
  // wait.
  press({kDown});  // 1 MHz - 1 MHz is below the step
  EXPECT_TRUE(store.written.empty());
  EXPECT_EQ(text(h), shown);
  EXPECT_EQ(notices(), 0);
  press({kKnobUp});
  EXPECT_EQ(lastWritten(), 2e6 + 1e-13);  // the display bias of the refresh rides along
  EXPECT_EQ(text(h), "2.000,000,000,00MHz");
}

TEST_F(NumEntryTest, KnobDirectionAndTheRefusedFlag) {
  const WM_HWIN h = field(kPlain, genAtt(kGenAttU32, 7u));
  // Per the test's own comment, the failed completion sets the refused flag.
  press({'.', kUnitKilo});  // a failed completion sets the refused flag
  EXPECT_EQ(state(h).refused, 1);
  press({kKnobUp});
  // Knob up leaves knob at 2 and clears the flag. Knob down leaves 1, clearing the flag again on a
  // change of direction, and Enter resets knob to 0.
  EXPECT_EQ(state(h).knob, 2);
  EXPECT_EQ(state(h).refused, 0);
  press({'.', kUnitKilo, kKnobUp});  // the same direction keeps it
  EXPECT_EQ(state(h).refused, 1);
  press({kKnobDown});
  EXPECT_EQ(state(h).knob, 1);
  EXPECT_EQ(state(h).refused, 0);
  press({kEnter});
  EXPECT_EQ(state(h).knob, 0);
}

TEST_F(NumEntryTest, CancelAfterAnAcceptedKnobStepWritesThePreviousValueBack) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  // The knob step writes 2 MHz with the 1e-13 bias. Cancel then writes the earlier 1 MHz back
  // through the setter, with the bias again.
  press({kKnobUp});
  EXPECT_EQ(store.values[kFreq].Value<double>(), 2e6 + 1e-13);
  press({kCancel});
  EXPECT_EQ(store.values[kFreq].Value<double>(), 1e6 + 1e-13);
  EXPECT_EQ(text(h), "1.000,000,000,00MHz");
}

TEST_F(NumEntryTest, EditModeStepsOnlyWhileOpen) {
  // With the edit-mode option, the knob writes nothing until Enter opens editing. A second Enter
  // closes editing, so editing reads 0.
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_EDIT_MODE);
  press({kKnobUp});
  EXPECT_TRUE(store.written.empty());
  press({kEnter, kKnobUp});
  EXPECT_EQ(store.values[kFreq].Value<double>(), 2e6 + 1e-13);
  press({kEnter});
  EXPECT_EQ(state(h).editing, 0);
}

}  // namespace
}  // namespace numentry_test

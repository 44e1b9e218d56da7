// The numeric entry field: typing with unit keys and Enter, the completion of typed
// numbers by value type, the refresh from the bound attribute, the digit cursor, edit
// mode, Cancel, creation and the text buffer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/numentry/NumEntryFixture.h"
#include "platform/guikit/WindowTree.h"

namespace numentry_test {
namespace {

using namespace keys;

// ---- Typing and completion ------------------------------------------------------------

TEST_F(NumEntryTest, TypedFrequencyWithAUnitKeyOrEnter) {
  // Each case binds a fresh field to kFreq holding a double of 1e6, presses `keys` in order, and
  // expects exactly one write of `sent`; `mask` is the field's option mask.
  struct Case {
    const char* name;
    std::uint16_t mask;
    std::vector<int> keys;
    double sent;
  };
  // Without a mask, M, k, X and m scale by 1e6, 1e3, 1 and 1e-3. With EDITEX_MASK_SMALL_UNITS the
  // same keys give 1e-9, 1e-6, 1e-3 and 1, so 5 then M is 5e-9 and 25 then m is 25. Enter takes
  // the typed number unscaled either way, so 12 then Enter is 12 with or without the mask.
  const Case cases[] = {
      {"12 then k", 0, {'1', '2', kUnitKilo}, 12000},
      {"12 then Enter", 0, {'1', '2', kEnter}, 12},
      {"small units: 12 then Enter", EDITEX_MASK_SMALL_UNITS, {'1', '2', kEnter}, 12},
      {"1.5 then M", 0, {'1', '.', '5', kUnitMega}, 1.5e6},
      {"small units: 5 then M", EDITEX_MASK_SMALL_UNITS, {'5', kUnitMega}, 5e-9},
      {"small units: 25 then k", EDITEX_MASK_SMALL_UNITS, {'2', '5', kUnitKilo}, 25e-6},
      {"small units: 25 then X", EDITEX_MASK_SMALL_UNITS, {'2', '5', kUnitNone}, 25e-3},
      {"small units: 25 then m", EDITEX_MASK_SMALL_UNITS, {'2', '5', kUnitMilli}, 25},
      {"25 then X", 0, {'2', '5', kUnitNone}, 25},
      {"25 then m", 0, {'2', '5', kUnitMilli}, 25e-3},
      {"point only reads as 0", 0, {'.', kUnitKilo}, 0},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the case name on any failure inside this loop body.
    SCOPED_TRACE(c.name);
    // restart() comes before each field so the single-write assertion below sees only this case's
    // keys.
    restart();
    const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6), c.mask);
    for (const int k : c.keys) press({k});
    // This is an ASSERT, not an EXPECT, so back() below is never reached on an empty vector.
    ASSERT_EQ(store.written.size(), 1u);
    EXPECT_EQ(store.written.back().first, kFreq);
    EXPECT_EQ(store.written.back().second.Tag(), kGenAttDouble);
    // Exactly the double nearest the typed number times its unit.
    EXPECT_EQ(store.written.back().second.Value<double>(), c.sent);
    // A completion clears the typed count, and a zero notice count means no error display was
    // shown.
    EXPECT_EQ(state(h).typed, 0);
    EXPECT_EQ(notices(), 0);
  }
}

// Typing notifies once per character. Enter then completes the number and is kept. A second Enter,
// with nothing typed, reaches the parent.
TEST_F(NumEntryTest, EnterWhileTypingCompletesAndIsForwardedOnlyAfterwards) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  press({'1', '2'});
  EXPECT_EQ(text(h), "12");
  EXPECT_EQ(notifications(messages()), 2);  // one per typed character
  press({kEnter});
  // The completion is all Enter does while typing (no forwarding without 0x0040).
  const auto after = messages();
  EXPECT_TRUE(forwardedKeys(after).empty());
  EXPECT_EQ(notifications(after), 1);
  // The text is now the written 12 Hz formatted again, not the typed "12".
  EXPECT_EQ(text(h), "12.000,000Hz");
  // Nothing is typed any more, so this Enter is forwarded.
  press({kEnter});
  EXPECT_EQ(forwardedKeys(messages()), std::vector<long>{kEnter});
}

// With EDITEX_MASK_UNIT_ENTER, 3 then k writes 3 × 1e3 = 3000 and also sends Enter to the parent.
// Afterwards `previous` equals `value`.
TEST_F(NumEntryTest, AUnitKeyActsAsEnterWithTheUnitEnterOption) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_UNIT_ENTER);
  press({'3', kUnitKilo});
  EXPECT_EQ(lastWritten(), 3000);
  EXPECT_EQ(forwardedKeys(messages()), std::vector<long>{kEnter});
  EXPECT_EQ(state(h).previous.Value<double>(), state(h).value.Value<double>());
}

// Without EDITEX_MASK_SIGN the sign key starts no typing and sends no notification; with it, the
// key toggles a leading sign.
TEST_F(NumEntryTest, TheSignKeyNeedsTheSignOption) {
  const WM_HWIN plain = field(kPlain, genAtt(kGenAttS32, 7));
  press({kSign});
  EXPECT_EQ(state(plain).typed, 0);
  EXPECT_EQ(notifications(messages()), 0);
  WM_DeleteWindow(plain);

  const WM_HWIN h = field(kPlain, genAtt(kGenAttS32, 7), EDITEX_MASK_SIGN);
  // A sign after the digits puts a prefix on them: "5" becomes "-5", and a second press (below)
  // gives "+5".
  press({'5', kSign});
  EXPECT_EQ(text(h), "-5");
  press({kSign});
  EXPECT_EQ(text(h), "+5");
  // From "+5", the sign gives "-5", '0' appends to make "-50", and X completes it unscaled to -50.
  press({kSign, '0', kUnitNone});
  EXPECT_EQ(lastWritten(), -50);
  press({kSign, '3', kUnitNone});  // a sign first, then the digits
  EXPECT_EQ(lastWritten(), -3);
}

// The fourth argument is the maximum length, 10 here, so at most nine characters can be typed.
TEST_F(NumEntryTest, AtMostTheMaximumLengthLessOneCharactersAreTyped) {
  const WM_HWIN h = field(kPlain, genAtt(kGenAttU32, 7u), 0, 10);
  press({'1', '2', '3', '4', '5', '6', '7', '8', '9'});
  EXPECT_EQ(text(h), "123456789");
  press({'0'});  // the tenth digit replaces nothing and is dropped
  EXPECT_EQ(text(h), "123456789");
  EXPECT_EQ(state(h).typed, 9);
  // X completes without scaling, and 123456789 fits a U32.
  press({kUnitNone});
  EXPECT_EQ(lastWritten(), 123456789);
}

// Cancel while typing puts the shown text back, writes nothing and keeps the key. A second Cancel,
// with nothing typed, is forwarded.
TEST_F(NumEntryTest, CancelWhileTypingDiscardsTheDigits) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  // This text is captured before any typing so it can be compared after Cancel.
  const std::string shown = text(h);
  press({'1', '2', kCancel});
  EXPECT_EQ(text(h), shown);
  EXPECT_EQ(state(h).typed, 0);
  EXPECT_TRUE(store.written.empty());
  EXPECT_TRUE(forwardedKeys(messages()).empty());
  press({kCancel});  // nothing to restore or close: the screen gets it
  EXPECT_EQ(forwardedKeys(messages()), std::vector<long>{kCancel});
}

// Two completions write 2000 and then 3000. Cancel then writes 1e6, the value when the field got
// the focus, not the 2000 before the last completion.
TEST_F(NumEntryTest, CancelWritesTheValueFromWhenTheFieldGotTheFocus) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  press({'2', kUnitKilo, '3', kUnitKilo});
  EXPECT_EQ(lastWritten(), 3000);
  // The result is discarded, so only Cancel's messages are checked at the end.
  messages();
  press({kCancel});
  EXPECT_EQ(lastWritten(), 1e6);
  EXPECT_EQ(store.values[kFreq].Value<double>(), 1e6);
  EXPECT_EQ(text(h), "1.000,000,000,00MHz");
  EXPECT_TRUE(forwardedKeys(messages()).empty());  // a restore keeps the key
}

// `tag` picks the value type and `step` is the rounding unit k. `accepted` says whether a write
// happens, and `sent` is the value it writes.
TEST_F(NumEntryTest, IntegerCompletions) {
  struct Case {
    const char* name;
    std::uint8_t tag;
    std::uint16_t mask;
    int step;
    std::vector<int> keys;
    bool accepted;
    double sent;
  };
  // Limits by type: S16 stops at 32767, so both 40000 and 40 × 1e3 are refused. U32 stops at
  // 4294967295, so 4295 M = 4.295e9 is refused, and S32 refuses 2148 M. S64 refuses 1e13 × 1e6 =
  // 1e19 while U64 takes it. A step of 100 rounds 250 to 300, -250 to -300 and 249 to 200; a step
  // of 10 rounds 125 to 130. 2.5 then k fails although 2500 is whole. U8 ignores k and keeps 255.
  // Binary reads "101" as 5, hex reads "10" as 16, and binary wins when both are set.
  const Case cases[] = {
      {"tag 3 takes 300", kGenAttS16, 0, 1, {'3', '0', '0', kUnitNone}, true, 300},
      {"tag 3 refuses 40000", kGenAttS16, 0, 1, {'4', '0', '0', '0', '0', kUnitNone}, false, 0},
      {"tag 3 refuses 40 k", kGenAttS16, 0, 1, {'4', '0', kUnitKilo}, false, 0},
      {"tag 4 takes 65535", kGenAttU16, 0, 1, {'6', '5', '5', '3', '5', kUnitNone}, true, 65535},
      {"tag 4 refuses 65536", kGenAttU16, 0, 1, {'6', '5', '5', '3', '6', kUnitNone}, false, 0},
      {"tag 7: 25 then k", kGenAttU32, 0, 1, {'2', '5', kUnitKilo}, true, 25000},
      {"tag 7: 2.5 then k fails", kGenAttU32, 0, 1, {'2', '.', '5', kUnitKilo}, false, 0},
      {"tag 7 rounds 250 to 300 with k 100", kGenAttU32, 0, 100, {'2', '5', '0', kUnitNone}, true, 300},
      {"tag 7 rounds 249 to 200 with k 100", kGenAttU32, 0, 100, {'2', '4', '9', kUnitNone}, true, 200},
      {"tag 7 takes 4294967295", kGenAttU32, 0, 1, {'4', '2', '9', '4', '9', '6', '7', '2', '9', '5', kUnitNone}, true,
       4294967295.0},
      {"tag 7 refuses 4295 M", kGenAttU32, 0, 1, {'4', '2', '9', '5', kUnitMega}, false, 0},
      {"tag 8 rounds -250 to -300 with k 100", kGenAttS32, EDITEX_MASK_SIGN, 100, {kSign, '2', '5', '0', kUnitNone},
       true, -300},
      {"tag 8 refuses 2148 M", kGenAttS32, 0, 1, {'2', '1', '4', '8', kUnitMega}, false, 0},
      {"tag 10 takes 9 M M", kGenAttS64, 0, 1, {'9', '0', '0', '0', '0', '0', kUnitMega}, true, 9e11},
      {"tag 10 refuses 1e19", kGenAttS64, 0, 1, {'1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', kUnitMega},
       false, 0},
      {"tag 11 takes 1e19 beyond the signed range", kGenAttU64, 0, 1,
       {'1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', kUnitMega}, true, 1e19},
      {"tag 11 rounds to k 10", kGenAttU64, 0, 10, {'1', '2', '5', kUnitNone}, true, 130},
      {"tag 1 takes -128", kGenAttS8, EDITEX_MASK_SIGN, 1, {kSign, '1', '2', '8', kUnitNone}, true, -128},
      {"tag 1 refuses 128", kGenAttS8, 0, 1, {'1', '2', '8', kUnitNone}, false, 0},
      {"tag 2 takes 255 unscaled", kGenAttU8, 0, 1, {'2', '5', '5', kUnitKilo}, true, 255},
      {"binary with 0x1000", kGenAttS32, EDITEX_MASK_BINARY, 1, {'1', '0', '1', kUnitNone}, true, 5},
      {"binary refuses a 2", kGenAttS32, EDITEX_MASK_BINARY, 1, {'1', '2', kUnitNone}, false, 0},
      {"hexadecimal with 0x2000", kGenAttS32, EDITEX_MASK_HEX, 1, {'1', '0', kUnitNone}, true, 16},
      {"binary wins over hexadecimal", kGenAttS32, EDITEX_MASK_BINARY | EDITEX_MASK_HEX, 1, {'1', '0', kUnitNone},
       true, 2},
      {"float 1.5 k", kGenAttFloat, 0, 1, {'1', '.', '5', kUnitKilo}, true, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // The start value carries only the type tag, set after Clear().
    S_GenAtt start;
    start.Clear();
    start.SetTag(c.tag);
    // Maximum length 24 and the case's step are passed along with the mask.
    const WM_HWIN h = field(kPlain, start, c.mask, 24, c.step);
    // This text is kept to check that a refused completion shows the old value again.
    const std::string shown = text(h);
    for (const int k : c.keys) press({k});
    EXPECT_EQ(state(h).typed, 0);
    if (c.accepted) {
      ASSERT_EQ(store.written.size(), 1u);
      EXPECT_EQ(store.written.back().second.Tag(), c.tag);
      EXPECT_EQ(lastWritten(), c.sent);
      EXPECT_EQ(notices(), 0);
    } else {
      EXPECT_TRUE(store.written.empty());
      EXPECT_EQ(notices(), 1);
      EXPECT_EQ(state(h).refused, 1);
      EXPECT_EQ(text(h), shown);  // the value is shown again
    }
  }
}

// On a whole-number field the milli key does nothing. The text, the typed count and the exponent
// all stay, and a later X completes 25.
TEST_F(NumEntryTest, MilliOnAWholeNumberIsIgnoredWithTheTextKept) {
  const WM_HWIN h = field(kPlain, genAtt(kGenAttU32, 7u));
  // The exponent is captured to show that milli leaves it unchanged.
  const int e = state(h).exponent;
  press({'2', '5', kUnitMilli});
  EXPECT_EQ(text(h), "25");
  EXPECT_EQ(state(h).typed, 2);
  EXPECT_EQ(state(h).exponent, e);
  EXPECT_TRUE(store.written.empty());
  EXPECT_EQ(notices(), 0);
  press({kUnitNone});
  EXPECT_EQ(lastWritten(), 25);
}

// A failed completion shows the error only when it is the first since the last re-arm. Enter, a
// change of knob direction or a refusal by the value check each re-arm it.
TEST_F(NumEntryTest, TheErrorDisplayComesOncePerRunOfFailedCompletions) {
  // This range makes the check refuse anything above 1000.
  store.ranges[kPlain] = {0, 1000};
  const WM_HWIN h = field(kPlain, genAtt(kGenAttU32, 0u));  // the knob cannot step below 0
  // 2.5 then k fails every time on a U32 field, as in the table above.
  const auto fail = [&] { press({'2', '.', '5', kUnitKilo}); };
  fail();
  EXPECT_EQ(notices(), 1);
  fail();
  EXPECT_EQ(notices(), 0);  // a second failure in a row shows nothing
  press({kEnter});          // Enter re-arms it
  fail();
  EXPECT_EQ(notices(), 1);
  press({kKnobDown});  // a change of knob direction re-arms it
  fail();
  EXPECT_EQ(notices(), 1);
  press({kKnobDown});  // the same direction does not
  fail();
  EXPECT_EQ(notices(), 0);
  press({'5', kUnitKilo});  // refused by the check (5000 > 1000): re-arms, shows nothing itself
  EXPECT_EQ(notices(), 0);
  // The check's refusal cleared `refused`, so the next failure shows its notice again.
  EXPECT_EQ(state(h).refused, 0);
  fail();
  EXPECT_EQ(notices(), 1);
  // No completion here was written, so the stored value stays 0.
  EXPECT_EQ(store.values[kPlain].Value<std::uint32_t>(), 0u);
}

// The setter refuses 5e6 because it is above the range of 1 to 1e6. The write is attempted and
// recorded, but the text, value, exponent and cursor all stay as they were before typing.
TEST_F(NumEntryTest, ARefusedValueIsNotKept) {
  store.ranges[kFreq] = {1, 1e6};
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 2000.0));
  const std::string shown = text(h);
  // A whole state copy is kept so that each field can be compared after the refusal.
  const EDITEX_STATE before = state(h);
  press({'5', kUnitMega});
  EXPECT_EQ(store.written.size(), 1u);
  EXPECT_EQ(lastWritten(), 5e6);
  EXPECT_EQ(text(h), shown);
  EXPECT_EQ(state(h).value.Value<double>(), before.value.Value<double>());
  EXPECT_EQ(state(h).exponent, before.exponent);
  EXPECT_EQ(state(h).cursor, before.cursor);
  EXPECT_EQ(notices(), 0);  // the setter shows its own error
}

// ---- The engine's commit, seen without the widget's refresh ----------------------------

TEST_F(NumEntryTest, TheCommitPutsTheCursorOnTheTypedUnitsDigit) {
  // The store is seeded so that the refresh inside EDITEX_SetExternCtrl shows 1e9.
  store.values[kSampleClock] = genAtt(kGenAttDouble, 1e9);
  const WM_HWIN h = EDITEX_CreateAsChild(0, 0, 200, 23, parent, 1, WM_CF_SHOW, 24);
  EDITEX_SetExternCtrl(h, kSampleClock, storeSetter, storeFormatter);
  auto* r = widgets::record<EDITEX_Obj>(h, "EDITEX");
  ASSERT_NE(r, nullptr);
  // Storing "1200" with typed = 4 stands in for four keystrokes, so _EditValue can be called
  // directly.
  EDITEX__StoreText(r, "1200");
  r->typed = 4;
  // Mega completion: 1200 × 1e6 = 1.2e9, and a successful commit returns 1.
  EXPECT_EQ(_EditValue(r, kEditCompleteMega), 1);
  EXPECT_STREQ(EDITEX__Text(r), "1.200,000,000,00GSa/s");
  // In "1.200,000,000,00GSa/s", index 0 is 1e9, index 2 is 1e8, index 3 is 1e7 and index 4 is 1e6.
  // The cursor therefore lands on the digit of the typed unit M, with exponent 6 and step 1e6.
  EXPECT_EQ(r->cursor, 4);
  EXPECT_EQ(r->exponent, 6);
  EXPECT_EQ(r->stepValue.dVal, 1e6);
  EXPECT_EQ(r->typed, 0);
  // An operation code _EditValue does not handle returns 0 and adds no second write.
  EXPECT_EQ(_EditValue(r, 3), 0);  // no such operation
  EXPECT_EQ(store.written.size(), 1u);
}

// With no setter bound, EDITEX__CheckValue compares against EDITEX_SetRange's bounds, given here
// as 100 and -5. Both bounds are inclusive: -6 and 101 give 1, -5 and 100 give 0. EDITEX_SetValue
// clamps 500 to 100 and -500 to -5.
TEST_F(NumEntryTest, TheCheckWithoutASetterUsesTheBounds) {
  const WM_HWIN h = EDITEX_CreateAsChild(0, 0, 100, 23, parent, 1, WM_CF_SHOW, 10);
  EDITEX_SetRange(h, 100, -5);
  auto* r = widgets::record<EDITEX_Obj>(h, "EDITEX");
  const struct {
    std::int32_t v;
    int result;
  } cases[] = {{-6, 1}, {-5, 0}, {100, 0}, {101, 1}};
  for (const auto& c : cases) {
    S_GenAtt v = genAtt(kGenAttS32, c.v);
    EXPECT_EQ(EDITEX__CheckValue(r, &v), c.result) << c.v;
  }
  EDITEX_SetValue(h, 500);
  EXPECT_EQ(EDITEX_GetValue(h), 100);
  EDITEX_SetValue(h, -500);
  EXPECT_EQ(EDITEX_GetValue(h), -5);
  EXPECT_EQ(state(h).value.Tag(), kGenAttS32);
}

// Each parser returns 1 and stores the value on success, and returns 0 otherwise. Trailing spaces
// are allowed, while a trailing letter, a point or an empty text fails. A value outside the target
// type fails, so "2147483648" fails but "-2147483648" parses. EDITEX_MASK_BINARY and
// EDITEX_MASK_HEX select the base.
TEST(NumEditParsers, WholeNumbersInTheirBase) {
  std::int32_t l = 0;
  std::uint32_t ul = 0;
  std::int64_t ll = 0;
  std::uint64_t ull = 0;
  EXPECT_EQ(EDITEX__ParseLong("123", 0, &l), 1);
  EXPECT_EQ(l, 123);
  EXPECT_EQ(EDITEX__ParseLong("-12  ", 0, &l), 1);
  EXPECT_EQ(l, -12);
  EXPECT_EQ(EDITEX__ParseLong("", 0, &l), 0);
  EXPECT_EQ(EDITEX__ParseLong("12x", 0, &l), 0);
  EXPECT_EQ(EDITEX__ParseLong("2.5", 0, &l), 0);
  EXPECT_EQ(EDITEX__ParseLong("2147483648", 0, &l), 0);
  EXPECT_EQ(EDITEX__ParseLong("-2147483648", 0, &l), 1);
  EXPECT_EQ(EDITEX__ParseLong("1101", EDITEX_MASK_BINARY, &l), 1);
  EXPECT_EQ(l, 13);
  EXPECT_EQ(EDITEX__ParseLong("ff", EDITEX_MASK_HEX, &l), 1);
  EXPECT_EQ(l, 255);
  EXPECT_EQ(EDITEX__ParseULong("-1", 0, &ul), 0);  // never wrapped
  EXPECT_EQ(EDITEX__ParseULong("4294967295", 0, &ul), 1);
  EXPECT_EQ(ul, 4294967295u);
  EXPECT_EQ(EDITEX__ParseULong("4294967296", 0, &ul), 0);
  EXPECT_EQ(EDITEX__ParseLongLong("-9223372036854775808", 0, &ll), 1);
  EXPECT_EQ(ll, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(EDITEX__ParseLongLong("9223372036854775808", 0, &ll), 0);
  EXPECT_EQ(EDITEX__ParseULongLong("18446744073709551615", 0, &ull), 1);
  EXPECT_EQ(ull, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(EDITEX__ParseULongLong("18446744073709551616", 0, &ull), 0);
  // A null text gives 0 instead of a parse.
  EXPECT_EQ(EDITEX__ParseULongLong(nullptr, 0, &ull), 0);
}

// ---- Refresh and the cursor -------------------------------------------------------------

// A formatter of fixed texts for the refresh cases the display table has no row for.
const char* g_fixedText = "";
// The bound value is copied from the store as storeFormatter would. The text is always
// g_fixedText, cut to 31 characters plus the terminator, so `text` must hold at least 32 bytes.
// Return 0 is what the field receives from every call.
int fixedFormatter(unsigned short id, S_GenAtt* value, int, char* text) {
  *value = Store::current()->values[id];
  std::snprintf(text, 32, "%s", g_fixedText);
  return 0;
}

// After a refresh the exponent is the decade of the leading digit and the cursor is its index.
// "1.000,…MHz" puts the cursor on '1' at 0 with exponent 6. "+0.000Vdc" puts it at 1, past the
// sign, with exponent 0.
TEST_F(NumEntryTest, RefreshPutsExponentAndCursorOnTheLeadingDigit) {
  struct Case {
    const char* name;
    std::uint16_t id;
    S_GenAtt value;
    std::uint16_t mask;
    const char* fixed;  // null: the display table's text
    const char* text;
    int exponent, cursor;
  };
  // In "0.050000" the first nonzero digit '5' at index 3 gives exponent -2. In "0.500000" the '5'
  // at index 2 still gives exponent 0. A bit field "0101" gets exponent 3, one less than its four
  // positions. A zero double gets exponent 0, or -9 with EDITEX_MASK_DOUBLE_NANO.
  const Case cases[] = {
      {"offset 0", kOffset, genAtt(kGenAttFloat, 0.0f), 0, nullptr, "+0.000Vdc", 0, 1},
      {"1 MHz", kFreq, genAtt(kGenAttDouble, 1e6), 0, nullptr, "1.000,000,000,00MHz", 6, 0},
      {"blank-led 12", kPlain, genAtt(kGenAttS32, 12), 0, "  12", "  12", 1, 0},
      {"bit field", kPlain, genAtt(kGenAttU8, std::uint8_t{5}), 0, "0101", "0101", 3, 0},
      {"zero double", kFreq, genAtt(kGenAttDouble, 0.0), 0, nullptr, nullptr, 0, -1},
      {"zero double in nano", kFreq, genAtt(kGenAttDouble, 0.0), EDITEX_MASK_DOUBLE_NANO, nullptr, nullptr, -9, -1},
      {"0.05", kPlain, genAtt(kGenAttDouble, 0.05), 0, "0.050000", "0.050000", -2, 3},
      {"0.5 counts as position 1", kPlain, genAtt(kGenAttDouble, 0.5), 0, "0.500000", "0.500000", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    store.values[c.id] = c.value;
    // fixedFormatter reads this global, which is set before the field refreshes during binding.
    g_fixedText = c.fixed;
    const WM_HWIN h = EDITEX_CreateAsChild(0, 0, 200, 23, parent, 1, WM_CF_SHOW, 24);
    EDITEX_SetMask(h, c.mask);
    // fixedFormatter is used only when the case has a fixed text, so a null g_fixedText is never
    // printed.
    EDITEX_SetExternCtrl(h, c.id, storeSetter, c.fixed != nullptr ? fixedFormatter : storeFormatter);
    const EDITEX_STATE s = state(h);
    // A null expected text or a cursor of -1 marks a value the case leaves unchecked.
    if (c.text != nullptr) {
      EXPECT_EQ(text(h), c.text);
    }
    EXPECT_EQ(s.exponent, c.exponent);
    if (c.cursor >= 0) {
      EXPECT_EQ(s.cursor, c.cursor);
    }
    // `previous` takes the type tag of the bound value.
    EXPECT_EQ(s.previous.Tag(), c.value.Tag());
  }
}

// Bit fields step by powers of two. Exponent 3 gives 8 and exponent 7 gives 128, while exponent 8,
// past the byte, gives 0.
TEST_F(NumEntryTest, RefreshStepValuesByTag) {
  const WM_HWIN bits = EDITEX_CreateAsChild(0, 0, 100, 23, parent, 1, WM_CF_SHOW, 10);
  store.values[kPlain] = genAtt(kGenAttU8, std::uint8_t{5});
  g_fixedText = "0101";
  EDITEX_SetExternCtrl(bits, kPlain, storeSetter, fixedFormatter);
  EXPECT_EQ(state(bits).stepValue.ucVal, 8);
  EDITEX_SetExp(bits, 8);
  EXPECT_EQ(state(bits).stepValue.ucVal, 0);
  EDITEX_SetExp(bits, 7);
  EXPECT_EQ(state(bits).stepValue.ucVal, 128);

  const WM_HWIN freq = field(kFreq, genAtt(kGenAttDouble, 1e6));
  // A double steps by 10 to the exponent times k. At exponent 6 that is 1e6; at exponent 0 with k
  // = 25 it is 25.
  EXPECT_EQ(state(freq).stepValue.dVal, 1e6);
  EDITEX_SetExp(freq, 0);
  EDITEX_SetStep(freq, 25);
  EXPECT_EQ(state(freq).stepValue.dVal, 25);  // k at the units digit
  // With EDITEX_MASK_DISPLAY the step is 1 whatever the exponent and k.
  EDITEX_SetMask(freq, EDITEX_MASK_DISPLAY);
  EDITEX_SetExp(freq, 4);
  EXPECT_EQ(state(freq).stepValue.dVal, 1);  // display only

  // For 5000 the leading '5' is the thousands digit, so the exponent is 3. EDITEX_MASK_WHOLE then
  // resets it to 0 with a step of 1, and the options read back as WHOLE plus PARENT_KEYS.
  const WM_HWIN whole = field(kPlain, genAtt(kGenAttS32, 5000), 0);
  EXPECT_EQ(state(whole).exponent, 3);
  EDITEX_SetMask(whole, EDITEX_MASK_WHOLE);
  EXPECT_EQ(state(whole).exponent, 0);
  EXPECT_EQ(state(whole).stepValue.lVal, 1);
  EXPECT_EQ(state(whole).options, EDITEX_MASK_WHOLE | EDITEX_MASK_PARENT_KEYS);
}

// In "1.000,000,000,00MHz", Right skips the '.' at 1 and the ',' at 5, and each digit moves the
// exponent by one. Left stops at index 0.
TEST_F(NumEntryTest, TheCursorStepsOverSeparatorsAndStopsAtTheText) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));  // "1.000,000,000,00MHz"
  struct Step {
    int key;
    int cursor, exponent;
  };
  const Step steps[] = {
      {kLeft, 0, 6},  {kRight, 2, 5}, {kRight, 3, 4}, {kRight, 4, 3}, {kRight, 6, 2},
      {kLeft, 4, 3},  {kLeft, 3, 4},  {kLeft, 2, 5},  {kLeft, 0, 6},
  };
  for (const Step& s : steps) {
    press({s.key});
    EXPECT_EQ(state(h).cursor, s.cursor) << s.key;
    EXPECT_EQ(state(h).exponent, s.exponent) << s.key;
  }
  EXPECT_EQ(state(h).stepValue.dVal, 1e6);
  // Thirty Rights are more than the digits. The cursor stops on the eleventh fractional MHz digit,
  // which is 1e6 × 1e-11 = 1e-5 Hz.
  for (int i = 0; i < 30; ++i) press({kRight});
  EXPECT_EQ(text(h).substr(static_cast<std::size_t>(state(h).cursor), 3), "0MH");  // the last digit, then the prefix stops it
  EXPECT_EQ(state(h).exponent, -5);
  EXPECT_EQ(state(h).stepValue.dVal, 1e-5);
}

// In "+0.000Vdc", Left moves onto the sign and Right moves back to index 1, both without changing
// the exponent 0. The next Right skips the '.' to index 3, where the exponent is -1.
TEST_F(NumEntryTest, RightFromTheSignPositionKeepsTheExponent) {
  const WM_HWIN h = field(kOffset, genAtt(kGenAttFloat, 0.0f), EDITEX_MASK_SIGN);  // "+0.000Vdc"
  EXPECT_EQ(state(h).cursor, 1);
  press({kLeft});  // onto the sign, the exponent stays
  EXPECT_EQ(state(h).cursor, 0);
  EXPECT_EQ(state(h).exponent, 0);
  press({kRight});
  EXPECT_EQ(state(h).cursor, 1);
  EXPECT_EQ(state(h).exponent, 0);
  press({kRight});
  EXPECT_EQ(state(h).cursor, 3);
  EXPECT_EQ(state(h).exponent, -1);
}

// With EDITEX_MASK_WHOLE, Left does not leave 0 but Right still moves. A display-only field
// ignores typing and Left, and it forwards Cancel.
TEST_F(NumEntryTest, WholeValueAndDisplayOnlyFieldsKeepTheirCursor) {
  const WM_HWIN whole = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_WHOLE);
  press({kLeft});
  EXPECT_EQ(state(whole).cursor, 0);
  press({kRight});
  EXPECT_EQ(state(whole).cursor, 2);  // Right still moves
  WM_DeleteWindow(whole);
  const WM_HWIN display = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_DISPLAY);
  press({kRight, '1', kLeft});
  EXPECT_EQ(state(display).cursor, 0);
  EXPECT_EQ(state(display).typed, 0);
  press({kCancel});  // restores nothing: the screen gets it
  EXPECT_EQ(forwardedKeys(messages()), std::vector<long>{kCancel});
}

// ---- Edit mode, keys to the parent ------------------------------------------------------

TEST_F(NumEntryTest, EditModeOpensAndClosesWithEnter) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_EDIT_MODE);
  // Closed: navigation, channel and 'M' keys reach the parent; other digits do nothing.
  press({'1', '2', '3', '4', kLeft, kUp, kRight, kDown, kKnobDown, kKnobUp, kUnitMega, kSync, kManualTrigger, '5'});
  auto got = messages();
  // '5' is missing from this list because other digits do nothing while edit mode is closed.
  EXPECT_EQ(forwardedKeys(got), (std::vector<long>{'1', '2', '3', '4', kLeft, kUp, kRight, kDown, kKnobDown, kKnobUp,
                                                   kUnitMega, kSync, kManualTrigger}));
  EXPECT_EQ(state(h).typed, 0);
  press({kEnter});
  got = messages();
  ASSERT_FALSE(got.empty());
  // Enter opens edit mode, and the first message is kEditBegin from the field itself.
  EXPECT_EQ(got.front().id, msgs::kEditBegin);
  EXPECT_EQ(got.front().source, h);
  EXPECT_EQ(state(h).editing, 1);
  press({'2', kRight});  // open: typing works, Right is ignored while typing
  EXPECT_EQ(text(h), "2");
  EXPECT_TRUE(forwardedKeys(messages()).empty());
  press({kEnter});  // completes the typed number, stays open
  EXPECT_EQ(lastWritten(), 2);
  EXPECT_EQ(state(h).editing, 1);
  messages();
  // With nothing typed, Enter closes edit mode and sends only kEditDone.
  press({kEnter});
  got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, msgs::kEditDone);
  EXPECT_EQ(state(h).editing, 0);
}

TEST_F(NumEntryTest, ModeKeysAlwaysReachTheParent) {
  field(kFreq, genAtt(kGenAttDouble, 1e6));
  // Every key from kStd to kPattern is forwarded, in the order pressed.
  for (int k = kStd; k <= kPattern; ++k) press({k});
  std::vector<long> all;
  for (int k = kStd; k <= kPattern; ++k) all.push_back(k);
  EXPECT_EQ(forwardedKeys(messages()), all);
}

// While typing, soft keys and Back are swallowed, and so is the Cancel that discards the typing;
// after that they reach the parent. In edit mode a soft key is ignored, while Back closes the mode
// and is forwarded.
TEST_F(NumEntryTest, SoftKeysAndBack) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  press({'1', kSoft1, kBack});  // swallowed while typing
  EXPECT_TRUE(forwardedKeys(messages()).empty());
  press({kCancel});  // discards the typing
  EXPECT_TRUE(forwardedKeys(messages()).empty());
  press({kSoft2, kBack});
  EXPECT_EQ(forwardedKeys(messages()), (std::vector<long>{kSoft2, kBack}));
  EXPECT_EQ(state(h).typed, 0);

  const WM_HWIN open = field(kFreq, genAtt(kGenAttDouble, 1e6), EDITEX_MASK_EDIT_MODE);
  press({kEnter});
  messages();
  press({kSoft3});  // ignored in edit mode
  EXPECT_TRUE(forwardedKeys(messages()).empty());
  press({kBack});  // closes edit mode and goes to the parent
  EXPECT_EQ(forwardedKeys(messages()), std::vector<long>{kBack});
  EXPECT_EQ(state(open).editing, 0);
}

TEST_F(NumEntryTest, DisabledFieldsAndReleasedKeysChangeNothing) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  // Pressed state 0 marks a key release, which types nothing.
  GUI_StoreKeyMsg('1', 0);
  GUI_Exec();
  EXPECT_EQ(state(h).typed, 0);
  WIDGET_Disable(h);
  press({'1', kEnter, kCancel, kStd});
  EXPECT_EQ(state(h).typed, 0);
  // A disabled field either produced no messages or forwarded none of the keys.
  EXPECT_TRUE(messages().empty() || forwardedKeys(messages()).empty());
}

// A screen that closes itself when the field hands it Cancel.
WM_HWIN g_closing = 0;
// This screen deletes its own window as soon as it gets the Cancel key.
void closingScreen(WM_MESSAGE* msg) {
  if (msg->id == WM_KEY && static_cast<const WM_KEY_INFO*>(msg->data.p)->key == kCancel) WM_DeleteWindow(g_closing);
}

TEST_F(NumEntryTest, CancelForwardedToAScreenThatClosesStopsThere) {
  g_closing = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, closingScreen);
  const WM_HWIN h = EDITEX_CreateAsChild(10, 10, 100, 23, g_closing, 1, WM_CF_SHOW, 10);
  EDITEX_SetMask(h, EDITEX_MASK_EDIT_MODE);
  WM_SetFocus(h);
  // The edit mode was never opened, so Cancel goes to the screen, which deletes itself together
  // with the field.
  press({kCancel});
  EXPECT_EQ(WM_IsWindow(h), 0);
  GUI_Exec();
}

// The label takes the typed "42" and, after k, the same formatted text as the field,
// "42.000,000,000,0kHz".
TEST_F(NumEntryTest, TheLabelMirrorsTheText) {
  const WM_HWIN label = STATIC_CreateAsChild("", GUI_TA_LEFT, 10, 40, 200, 17, parent, 2, WM_CF_SHOW);
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  EDITEX_SetStaticHandle(h, label);
  press({'4', '2'});
  EXPECT_STREQ(STATIC_GetText(label), "42");
  press({kUnitKilo});
  EXPECT_EQ(STATIC_GetText(label), text(h));
  EXPECT_EQ(text(h), "42.000,000,000,0kHz");
}

// ---- Creation and the text buffer --------------------------------------------------------

TEST_F(NumEntryTest, CreationDefaultsAndFailures) {
  EXPECT_EQ(EDITEX_GetDefaultFont(), &GUI_FontFixedsys19B_ASCII);
  const WM_HWIN h = EDITEX_Create(0, 0, 50, 20, 7, 0, WM_CF_SHOW);
  ASSERT_NE(h, 0);
  EXPECT_EQ(WIDGET_GetObjID(h), 7);
  const EDITEX_STATE s = state(h);
  // A new field has the options CREATED and PARENT_KEYS and a step of 1.
  EXPECT_EQ(s.options, EDITEX_MASK_CREATED | EDITEX_MASK_PARENT_KEYS);
  EXPECT_EQ(s.step, 1);
  EDITEX_SetText(h, "12345678901234");  // the default maximum length is 10
  EXPECT_EQ(text(h), "1234567890");
  // After EDITEX_SetText the cursor is the text length, capped at the maximum length less one.
  // "1234567890" puts it at 9, "12" at 2 and "1234" (below) at 3.
  EXPECT_EQ(state(h).cursor, 9);
  EDITEX_SetText(h, "12");
  EXPECT_EQ(state(h).cursor, 2);
  // A null text leaves the field empty.
  EDITEX_SetText(h, nullptr);
  EXPECT_EQ(text(h), "");

  // The last member, 4, caps the text, so "abcdef" is kept as "abcd"; 9 becomes the object ID.
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 60, 20, 9, WM_CF_SHOW, 4};
  const WM_HWIN indirect = EDITEX_CreateIndirect(&info, parent, 10, 10, nullptr);
  EDITEX_SetText(indirect, "abcdef");
  EXPECT_EQ(text(indirect), "abcd");
  EXPECT_EQ(WIDGET_GetObjID(indirect), 9);

  // When the text buffer's allocation fails, creation returns 0 and the live count comes back to
  // its earlier value.
  const int live = guikit::liveAllocations();
  guikit::failNextAllocations(1);  // the text buffer
  EXPECT_EQ(EDITEX_CreateAsChild(0, 0, 50, 20, parent, 1, WM_CF_SHOW, 8), 0);
  GUI_Exec();
  EXPECT_EQ(guikit::liveAllocations(), live);

  // Handle 0 and other windows: nothing happens.
  EDITEX_SetText(0, "x");
  EDITEX_AddKey(0, '1');
  EDITEX_SetValue(parent, 5);
  EXPECT_EQ(EDITEX_GetValue(0), 0);
  // EDITEX__GetState gives false for a window that is not a field.
  EXPECT_FALSE(EDITEX__GetState(parent, nullptr));
}

TEST_F(NumEntryTest, AShortFieldHoldsTheWholeTextAndLimitsOnlyTyping) {
  // A field of maximum length 4 bound to a 21-character sample clock text: the text is
  // whole, unit included; at most three characters can be typed.
  const WM_HWIN h = field(kSampleClock, genAtt(kGenAttDouble, 1.2e9), 0, 4);
  EXPECT_EQ(text(h), "1.200,000,000,00GSa/s");
  // The fourth key '1' is dropped, since only three characters can be typed.
  press({'5', '0', '0', '1'});
  EXPECT_EQ(text(h), "500");
  // 500 × 1e6 is formatted in full, longer than the maximum length of 4, because formatted text is
  // not cut.
  press({kUnitMega});
  EXPECT_EQ(text(h), "500.000,000,000MSa/s");
  EDITEX_SetText(h, "123456");  // a caller's text keeps the maximum length
  EXPECT_EQ(text(h), "1234");
  EXPECT_EQ(state(h).cursor, 3);
  GUI_Exec();
}

// EDITEX_SetMaxLen replaces the buffer, emptying the text and putting the cursor at 0. If that
// allocation fails, the old buffer and its text stay.
TEST_F(NumEntryTest, ANewMaximumLengthStartsEmpty) {
  const WM_HWIN h = field(kFreq, genAtt(kGenAttDouble, 1e6));
  EDITEX_SetMaxLen(h, 6);
  EXPECT_EQ(text(h), "");
  EXPECT_EQ(state(h).cursor, 0);
  GUI_Exec();  // paints the empty text
  EDITEX_SetText(h, "123456789");
  EXPECT_EQ(text(h), "123456");
  guikit::failNextAllocations(1);
  EDITEX_SetMaxLen(h, 3);  // no buffer: the old one stays
  EXPECT_EQ(text(h), "123456");
}

}  // namespace
}  // namespace numentry_test

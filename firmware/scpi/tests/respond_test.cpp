// Answer formatters: text and tagged value from one value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Reinterprets a char buffer as the signed char pointer the respond functions take. The bytes stay
// the same, so afterwards the buffer can be compared as plain text.
signed char* S(char* p) { return reinterpret_cast<signed char*>(p); }

// Expects S_GenAtt to be 12 bytes, with the tag at offset 0 and the value at offset 4. The second
// element's tag therefore lands at byte 12 and its double fills bytes 16 to 23.
TEST(S_GenAtt, FixedLayout) {
  static_assert(sizeof(S_GenAtt) == 12);
  S_GenAtt atts[2];
  // Every byte starts as 0xee, so any byte a setter leaves alone stays recognisable. That is what
  // lets the checks on bytes 13 and 5 prove the tag and the value are written only at their own
  // widths.
  std::memset(atts, 0xee, sizeof atts);
  atts[1].SetTag(kGenAttDouble);
  atts[1].SetValue(1.25);  // unaligned: 4 bytes into the element
  const auto* bytes = reinterpret_cast<const unsigned char*>(atts);
  EXPECT_EQ(bytes[12], kGenAttDouble);
  double d;
  // Copying into a local double reads the value from its byte offset without ever forming a
  // misaligned double pointer.
  std::memcpy(&d, bytes + 16, sizeof d);
  EXPECT_EQ(d, 1.25);
  EXPECT_EQ(bytes[13], 0xee);  // between tag and value untouched
  EXPECT_EQ(atts[1].Value<double>(), 1.25);
  // Element 0's value also starts 4 bytes in. A uint8_t write touches byte 4 alone and leaves byte
  // 5 as filled.
  atts[0].SetValue<uint8_t>(7);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(bytes[5], 0xee);  // only the value's own width is written
}

// Every case formats into the same buffer, so each result must be copied before the next call
// overwrites it.
TEST(CSwUtilRespond, TextForms) {
  char buf[64];
  struct Case {
    std::string text;
    // The respond function's return value, compared below with the length of the expected text.
    int32_t length;
  };
  // The formatter call is an argument, so it runs before run copies buf into the string. Elements
  // of a braced list are evaluated in order, which means each Case captures only its own call's
  // text.
  auto run = [&](int32_t n) { return Case{buf, n}; };
  struct Expect {
    Case got;
    const char* text;
  };
  // Precision -1 gives printf's default of six digits, for example 0.5 with 'f' gives 0.500000.
  // GetBoolRespond prints 1 for any nonzero value when no names are given. The hex forms pad to
  // the value's width: two digits for U8, four for U16, eight for U32. GetS8Respond prints the
  // value as a character, so 65 gives A.
  const Expect cases[] = {
      {run(CSwUtil::printDbl(1e7, buf, sizeof buf, 11, 'e')), "1.00000000000e+07"},
      {run(CSwUtil::printDbl(0.5, buf, sizeof buf, -1, 'f')), "0.500000"},
      {run(CSwUtil::printDbl(99.99, buf, sizeof buf, 3, 'f')), "99.990"},
      {run(CSwUtil::printDbl(-2.5, buf, sizeof buf, 2, 'E')), "-2.50E+00"},
      {run(CSwUtil::printDbl(1e-5, buf, sizeof buf, -1, 'E')), "1.000000E-05"},
      {run(CSwUtil::printDbl(1e-5, buf, sizeof buf, -1, 'G')), "1E-05"},
      {run(CSwUtil::printDbl(0.25, buf, sizeof buf, 4, 'F')), "0.2500"},
      {run(CSwUtil::printDbl(1234567.0, buf, sizeof buf, -1, 'x')), "1.23457e+06"},  // any other letter: g
      {run(CSwUtil::printDbl(1234567.0, buf, sizeof buf, 3, 'g')), "1.23e+06"},
      {run(CSwUtil::GetDblRespond(-1e-9, S(buf), sizeof buf, nullptr, 11, 'e')), "-1.00000000000e-09"},
      {run(CSwUtil::GetFltRespond(0.05f, S(buf), sizeof buf, nullptr, -1, 'f')), "0.050000"},
      {run(CSwUtil::GetBoolRespond(uint8_t{5}, S(buf), sizeof buf, nullptr, nullptr, nullptr)), "1"},
      {run(CSwUtil::GetBoolRespond(uint8_t{0}, S(buf), sizeof buf, nullptr, nullptr, nullptr)), "0"},
      {run(CSwUtil::GetBoolRespond(uint8_t{1}, S(buf), sizeof buf, nullptr, "OFF", "ON")), "ON"},
      {run(CSwUtil::GetBoolRespond(uint8_t{0}, S(buf), sizeof buf, nullptr, "OFF", "ON")), "OFF"},
      {run(CSwUtil::GetBoolRespond(uint16_t{1045}, uint8_t{5}, S(buf), sizeof buf, nullptr)), "ON"},
      {run(CSwUtil::GetChoiceRespond(uint16_t{1000}, uint16_t{0}, S(buf), sizeof buf, nullptr)), "SEP"},
      {run(CSwUtil::GetChoiceRespond(uint16_t{1179}, uint16_t{1}, S(buf), sizeof buf, nullptr)), "SQU"},
      {run(CSwUtil::GetUIntRespondEx(3, 5, S(buf), sizeof buf, nullptr)), "3,5"},
      {run(CSwUtil::GetUIntRespond(65535, S(buf), sizeof buf, nullptr)), "65535"},
      {run(CSwUtil::GetSIntRespond(-32768, S(buf), sizeof buf, nullptr)), "-32768"},
      {run(CSwUtil::GetU8Respond(10, S(buf), sizeof buf, nullptr, false)), "10"},
      {run(CSwUtil::GetU8Respond(10, S(buf), sizeof buf, nullptr, true)), "0x0a"},
      {run(CSwUtil::GetS8Respond(65, S(buf), sizeof buf, nullptr)), "A"},
      {run(CSwUtil::GetU16Respond(4660, S(buf), sizeof buf, nullptr, true)), "0x1234"},
      {run(CSwUtil::GetU16Respond(4660, S(buf), sizeof buf, nullptr, false)), "4660"},
      {run(CSwUtil::GetS16Respond(-5, S(buf), sizeof buf, nullptr)), "-5"},
      {run(CSwUtil::GetU32Respond(255, S(buf), sizeof buf, nullptr, true)), "0x000000ff"},
      {run(CSwUtil::GetU32Respond(4294967295u, S(buf), sizeof buf, nullptr, false)), "4294967295"},
      {run(CSwUtil::GetS32Respond(-2147483647 - 1, S(buf), sizeof buf, nullptr)), "-2147483648"},
  };
  for (const Expect& e : cases) {
    EXPECT_EQ(e.got.text, e.text);
    // When the text fits, the result is exactly the number of characters written, without the
    // terminator.
    EXPECT_EQ(e.got.length, static_cast<int32_t>(std::strlen(e.text))) << e.text;
  }
}

// With an S_GenAtt pointer, each respond stores a type tag and the value alongside the text. With
// a null buffer or size 0, only that store happens and the result is 0.
TEST(CSwUtilRespond, TaggedValues) {
  S_GenAtt a[2];
  std::memset(a, 0, sizeof a);
  // Without a text buffer the tag and value are still stored and the result is 0.
  EXPECT_EQ(CSwUtil::GetDblRespond(2.5, nullptr, 0, &a[0], 11, 'e'), 0);
  EXPECT_EQ(a[0].Tag(), kGenAttDouble);
  EXPECT_EQ(a[0].Value<double>(), 2.5);
  char buf[8];
  // A real buffer with size 0 also yields 0, so the size alone decides whether text is written.
  EXPECT_EQ(CSwUtil::GetU32Respond(7, S(buf), 0, &a[0], false), 0);
  EXPECT_EQ(a[0].Tag(), kGenAttU32);
  EXPECT_EQ(a[0].Value<uint32_t>(), 7u);

  CSwUtil::GetFltRespond(0.5f, nullptr, 0, &a[0], -1, 'f');
  EXPECT_EQ(a[0].Tag(), kGenAttFloat);
  EXPECT_EQ(a[0].Value<float>(), 0.5f);
  // The one-value bool form stores 0 or 1. The form taking a command id stores the value
  // unchanged, 5 here.
  CSwUtil::GetBoolRespond(uint8_t{5}, nullptr, 0, &a[0], nullptr, nullptr);
  EXPECT_EQ(a[0].Tag(), kGenAttU8);
  EXPECT_EQ(a[0].Value<uint8_t>(), 1);  // reduced to 0 or 1
  CSwUtil::GetBoolRespond(uint16_t{1045}, uint8_t{5}, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Value<uint8_t>(), 5);  // stored as given
  CSwUtil::GetS8Respond(-3, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Tag(), kGenAttS8);
  EXPECT_EQ(a[0].Value<int8_t>(), -3);
  CSwUtil::GetS16Respond(-4, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Tag(), kGenAttS16);
  // GetSIntRespond tags its value as S16, the same tag GetS16Respond uses.
  CSwUtil::GetSIntRespond(-4, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Tag(), kGenAttS16);
  EXPECT_EQ(a[0].Value<int16_t>(), -4);
  CSwUtil::GetS32Respond(-9, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Tag(), kGenAttS32);
  EXPECT_EQ(a[0].Value<int32_t>(), -9);
  // GetUIntRespondEx stores into two consecutive elements, so the caller must pass an array of at
  // least two.
  CSwUtil::GetUIntRespondEx(3, 5, nullptr, 0, a);
  EXPECT_EQ(a[0].Tag(), kGenAttU16);
  EXPECT_EQ(a[0].Value<uint16_t>(), 3);
  EXPECT_EQ(a[1].Tag(), kGenAttU16);
  EXPECT_EQ(a[1].Value<uint16_t>(), 5);
  CSwUtil::GetChoiceRespond(uint16_t{1045}, uint16_t{1}, nullptr, 0, &a[0]);
  EXPECT_EQ(a[0].Tag(), kGenAttU16);
  EXPECT_EQ(a[0].Value<uint16_t>(), 1);
}

// The name list ends at the first null entry. An index that lands on an empty name, past the end,
// or after an earlier null gives result 0 and an empty buffer, but the value is still stored. A
// named entry gives 1.
TEST(CSwUtilRespond, ChoiceByTextList) {
  char buf[16];
  S_GenAtt a;
  std::memset(&a, 0, sizeof a);
  const char* withGap[] = {"A", "", "C", nullptr};
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{2}, S(buf), sizeof buf, &a, withGap), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(a.Tag(), kGenAttU16);  // stored even when the text is empty
  EXPECT_EQ(a.Value<uint16_t>(), 2);
  const char* full[] = {"A", "B", "C", nullptr};
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{2}, S(buf), sizeof buf, &a, full), 1);
  EXPECT_STREQ(buf, "C");
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{3}, S(buf), sizeof buf, &a, full), 0);  // past the end
  EXPECT_STREQ(buf, "");
  const char* withNull[] = {"A", nullptr, "C"};
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{2}, S(buf), sizeof buf, &a, withNull), 0);
  // With no list at all, the value itself is printed as a decimal number.
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{7}, S(buf), sizeof buf, &a, nullptr), 1);
  EXPECT_STREQ(buf, "7");
}

// Like snprintf, the result is the full length the text needs, not what fitted. For example, 1e7
// in 'e' form needs 17 characters, while a 6-byte buffer keeps "1.000" and its terminator.
TEST(CSwUtilRespond, CutTextKeepsTheWholeLength) {
  char buf[6];
  EXPECT_EQ(CSwUtil::GetDblRespond(1e7, S(buf), sizeof buf, nullptr, 11, 'e'), 17);
  EXPECT_STREQ(buf, "1.000");
  EXPECT_EQ(CSwUtil::GetU32Respond(4294967295u, S(buf), sizeof buf, nullptr, false), 10);
  EXPECT_STREQ(buf, "42949");
  EXPECT_EQ(CSwUtil::GetUIntRespondEx(1000, 2000, S(buf), sizeof buf, nullptr), 9);
  EXPECT_STREQ(buf, "1000,");
  // A null buffer gives 0 even when a nonzero size is passed.
  EXPECT_EQ(CSwUtil::printDbl(1.0, nullptr, 10, 3, 'f'), 0);
  EXPECT_EQ(CSwUtil::GetS32Respond(5, S(buf), 0, nullptr), 0);
  // Choice names through ChoiseToStr: a cut name and a command without a list.
  char two[2];
  // A 2-byte buffer holds one character of the name plus the terminator, and the cut is reported
  // as -1 rather than as a length.
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{1045}, uint16_t{0}, S(two), sizeof two, nullptr), -1);
  EXPECT_STREQ(two, "O");
  EXPECT_EQ(CSwUtil::GetChoiceRespond(uint16_t{1054}, uint16_t{0}, S(buf), sizeof buf, nullptr), -2);
}

}  // namespace

// The formatters called directly: engineering exponent, grouping boundaries, the
// cursor in grouped texts and the digit reduction of finished texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gui/shell/NumFormat.h"

namespace {

TEST(EngExponent, IsThreeTimesTheFloorOfAThirdOfTheLogarithm) {
  const struct {
    double value;
    int exponent;
  } cases[] = {
      {0.0, -15},   {1e-3, -3},   {999.9, 0},   {1000.0, 3},     {1e-12, -12}, {9.99e-13, -12},
      {1.0, 0},     {1e6, 6},     {2.5e9, 9},   {-2.5e-9, -9},   {0.5, -3},    {1e300, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(_EngExponent(c.value), c.exponent) << c.value;
}

struct GroupCase {
  const char* what;
  int (*format)(char* text);
  const char* text;
  int cursor;
};

TEST(NumFormat, GroupingBoundaries) {
  const GroupCase cases[] = {
      {"no text after the last group: left ungrouped",
       [](char* t) { return HW_dtostr(1.5, nullptr, 0x0606, 0, t); }, "1.50000", 0},
      {"fewer characters than the first group",
       [](char* t) { return HW_ltostr(12, nullptr, 0x0609, 0, t); }, "12", 1},
      {"separator before a letter of the unit dropped",
       [](char* t) { return HW_ltostr(-1234, "Hz", 0x060C, 0, t); }, "-12,34Hz", 5},
      {"point-less integer: cursor on the ones",
       [](char* t) { return HW_ultostr(1234567, "Pts", 0x0600, 0, t); }, "123,456,7Pts", 8},
      {"point-less integer: cursor on the thousands",
       [](char* t) { return HW_ultostr(1234567, "Pts", 0x0600, 3, t); }, "123,456,7Pts", 4},
      {"point-less integer: cursor in the first group",
       [](char* t) { return HW_ultostr(1234567, "Pts", 0x0600, 5, t); }, "123,456,7Pts", 1},
      {"point-less integer left ungrouped keeps its cursor",
       [](char* t) { return HW_ultostr(1000, "Hz", 0x060C, 0, t); }, "1000Hz", 3},
      {"the last group takes the whole unit: left ungrouped",
       [](char* t) { return HW_ultostr(1234567, "Hz", 0x0600, 0, t); }, "1234567Hz", 6},
  };
  for (const auto& c : cases) {
    char text[kNumTextSize];
    EXPECT_EQ(c.format(text), c.cursor) << c.what;
    EXPECT_STREQ(text, c.text) << c.what;
  }
}

TEST(NumFormat, PrefixLettersAtTheEndsOfTheRange) {
  char text[kNumTextSize];
  // Exponents of 12 and more: 'z' behind a unit, no letter without one.
  HW_dtostr(2e12, "Hz", 0x0503, 0, text);
  EXPECT_STREQ(text, "2.00zHz");
  HW_dtostr(2e12, nullptr, 0x0503, 0, text);
  EXPECT_STREQ(text, "2.00");
  HW_dtostr(5e-15, "s", 0x0503, 0, text);
  EXPECT_STREQ(text, "5.00s");
  // Integers take the cursor exponent as their prefix exponent.
  HW_ltostr(5, "V", 0x0500, -3, text);
  EXPECT_STREQ(text, "5mV");
}

TEST(NumFormat, FloatsWithoutScalingFromOneHundredThousand) {
  char text[kNumTextSize];
  // 5 - P decimals would be negative: no decimals.
  EXPECT_EQ(HW_ftostr(123456.0f, nullptr, 0x2401, 0, text), 5);
  EXPECT_STREQ(text, "123456");
  EXPECT_EQ(HW_ftostr(1234.5f, "%", 0x2401, 0, text), 3);
  EXPECT_STREQ(text, "1234.5%");
}

TEST(NumFormat, TextsNeverPassTheCallersBuffer) {
  char text[kNumTextSize + 8];
  std::memset(text, '#', sizeof text);
  // The longest grouped double with prefix and the longest unit of a row.
  EXPECT_EQ(HW_dtostr(123456789, "ABCDEFG", 0x170C, 0, text), 11);
  EXPECT_STREQ(text, "+123.456,789,000MABCDEFG");

  HW_ltostr(INT32_MIN, "ABCDEFG", 0x1700, 12, text);
  EXPECT_STREQ(text, "-21,474,836,48zABCDEFG");

  // A unit longer than any row's is cut with the text.
  std::memset(text, '#', sizeof text);
  HW_dtostr(123456789, "ABCDEFGHIJKLMNOPQRST", 0x170F, 0, text);
  EXPECT_EQ(std::string(text), std::string("+123.456,789,000,000MABCDEFGHIJKLMNOPQRST").substr(0, kNumTextSize - 1));
  for (std::size_t i = kNumTextSize; i < sizeof text; ++i) EXPECT_EQ(text[i], '#') << i;
}

TEST(ReductionSpanOfNumber, DropsTrailingDigitsWithTheirSeparators) {
  const struct {
    const char* in;
    unsigned k;
    const char* out;
  } cases[] = {
      {"1.000,000,000,00MHz", 2, "1.000,000,000MHz"},
      {"123.4Hz", 1, "123Hz"},
      {"1.000,000Hz", 3, "1.000Hz"},
      {"+150ps", 1, "+15ps"},
      {"-12", 1, "-1"},
      // Index 0 is never looked at, and at least two characters stay.
      {"5Hz", 1, "5Hz"},
      {"12Hz", 1, "12Hz"},
      {"Hz", 2, "Hz"},
  };
  for (const auto& c : cases) {
    char text[kNumTextSize];
    std::strcpy(text, c.in);
    EXPECT_EQ(HW_ReductionSpanOfNumber(text, static_cast<std::uint8_t>(c.k)), text);
    EXPECT_STREQ(text, c.out) << c.in << " " << c.k;
  }
}

}  // namespace

// Attribute values as front-panel texts: the display rows, the type tags, the cursor
// index and the bound of the caller's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "gui/shell/AttValToStr.h"

namespace {

template <typename T>
S_GenAtt Att(std::uint8_t tag, T value) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(tag);
  a.SetValue(value);
  return a;
}

S_GenAtt Dbl(double v) { return Att(kGenAttDouble, v); }
S_GenAtt Flt(float v) { return Att(kGenAttFloat, v); }

// The caller's buffer with a guard behind its kNumTextSize bytes.
struct Text {
  char buf[kNumTextSize + 8];
  Text() { std::memset(buf, '#', sizeof buf); buf[0] = '\0'; }
  bool GuardIntact() const {
    for (std::size_t i = kNumTextSize; i < sizeof buf; ++i) {
      if (buf[i] != '#') return false;
    }
    return true;
  }
};

struct Case {
  std::uint16_t id;
  S_GenAtt value;
  int c;
  const char* text;
  int cursor;
};

void ExpectCases(const Case* begin, const Case* end) {
  for (const Case* k = begin; k != end; ++k) {
    Text t;
    S_GenAtt v = k->value;
    const int cursor = HW_AttValToStr(k->id, &v, k->c, t.buf);
    EXPECT_STREQ(t.buf, k->text) << "id " << k->id << " tag " << int(v.Tag()) << " c " << k->c;
    EXPECT_EQ(cursor, k->cursor) << "id " << k->id << " text " << k->text;
    EXPECT_TRUE(t.GuardIntact()) << k->text;
  }
}

constexpr std::uint16_t kNoRow = 1;  // an id without a display row

TEST(AttValToStr, EdgeCasesOfTheDisplayRows) {
  const Case cases[] = {
      {1054, Dbl(1e6), 0, "1.000,000,000,00MHz", 8},
      {1054, Dbl(123456789), 0, "123.456,789,000MHz", 10},
      {1054, Dbl(1e6), 3, "1.000,000,000,00MHz", 4},
      {1055, Dbl(2.5e9), 0, "2.500,000,000,00GSa/s", 12},
      {1152, Dbl(9600), 0, "9.600,00kb/s", 4},
      {1066, Flt(0.5f), -3, "500mVpp", 2},
      {1066, Flt(1.2345f), -3, "1.234Vpp", 4},
      {1066, Flt(9.99999f), -3, "10.00Vpp", 5},
      {1074, Flt(0.5f), -3, "+500mVdc", 3},
      {1074, Flt(-1.25f), -3, "-1.250Vdc", 5},
      {1074, Flt(0.0f), -3, "+0.000Vdc", 5},
      {1005, Dbl(1.5e-10), -12, "+150ps", 3},
      {1005, Dbl(-2.5e-9), -12, "-2.50ns", 5},
      {1005, Dbl(0), -12, "+0.00ns", 5},
      {1230, Dbl(2.5e-6), -9, "2.500us", 4},
      {1230, Dbl(1e-3), -9, "1.000,000ms", 8},
      {1230, Dbl(0), -9, "0.000,000,00ns", 0},
      {1051, Att<std::uint32_t>(kGenAttU32, 1000), 0, "1000 Pts", 3},
      {1004, Att<std::int32_t>(kGenAttS32, 1000), 0, "+1000Pts", 4},
      {1004, Att<std::int32_t>(kGenAttS32, -1000), 2, "-1000Pts", 2},
      {1088, Flt(12.5f), 0, "12.50%", 1},
      {kNoRow, Dbl(1234.5), 0, "1234.500000", 0},
      {kNoRow, Att<std::uint16_t>(kGenAttU16, 7), 0, "7", 0},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(AttValToStr, EachTagOnARow) {
  // 1004: sign, no prefix, "Pts". A 16-bit unsigned value is a choice index: bare.
  const Case cases[] = {
      {1004, Att<std::int16_t>(kGenAttS16, -5), 0, "-5Pts", 1},
      {1004, Att<std::uint16_t>(kGenAttU16, 12), 0, "12", 1},
      {1004, Att<std::uint32_t>(kGenAttU32, 1000), 0, "+1000Pts", 4},
      {1004, Att<std::int32_t>(kGenAttS32, 0), 0, "+0Pts", 1},
      // 1028's first row (no unit) wins over its second ("s").
      {1028, Att<std::int32_t>(kGenAttS32, 42), 0, "42", 1},
  };
  ExpectCases(std::begin(cases), std::end(cases));

  for (int tag : {int{kGenAttS8}, int{kGenAttU8}, 0, 9}) {
    Text t;
    std::strcpy(t.buf, "old");
    S_GenAtt v = Att<std::uint8_t>(static_cast<std::uint8_t>(tag), 5);
    EXPECT_EQ(HW_AttValToStr(1004, &v, 0, t.buf), -1) << tag;
    EXPECT_STREQ(t.buf, "old") << tag;
  }
  Text t;
  std::strcpy(t.buf, "old");
  EXPECT_EQ(HW_AttValToStr(1004, nullptr, 0, t.buf), -1);
  EXPECT_STREQ(t.buf, "old");
}

TEST(AttValToStr, EachTagWithoutARow) {
  const Case cases[] = {
      {kNoRow, Att<std::uint8_t>(kGenAttU8, 200), 0, "200", 2},
      {kNoRow, Att<std::int16_t>(kGenAttS16, -32768), 0, "-32768", 5},
      {kNoRow, Att<std::uint16_t>(kGenAttU16, 65535), 0, "65535", 4},
      {kNoRow, Att<std::uint32_t>(kGenAttU32, 4294967295u), 0, "4294967295", 9},
      {kNoRow, Att<std::int32_t>(kGenAttS32, -7), 0, "-7", 1},
      {kNoRow, Flt(0.25f), 0, "0.250000", 0},
      {kNoRow, Dbl(-0.5), 3, "-0.500000", 0},
  };
  ExpectCases(std::begin(cases), std::end(cases));

  for (int tag : {int{kGenAttS8}, 0, 9, 11}) {
    Text t;
    std::strcpy(t.buf, "old");
    S_GenAtt v = Att<std::uint8_t>(static_cast<std::uint8_t>(tag), 5);
    EXPECT_EQ(HW_AttValToStr(kNoRow, &v, 0, t.buf), -1) << tag;
    EXPECT_STREQ(t.buf, "old") << tag;
  }
}

TEST(AttValToStr, SkewAndDelayRowsShowSignedNanoseconds) {
  for (std::uint16_t id : {1005, 1015, 1003, 1206}) {
    const Case cases[] = {
        {id, Dbl(0), -12, "+0.00ns", 5},
        {id, Dbl(-2.5e-9), -12, "-2.50ns", 5},
        {id, Dbl(1.5e-10), -12, "+150ps", 3},
        // Fewer fraction digits than the grouping asks: no separator before the prefix.
        {id, Dbl(-2.5e-6), -12, "-2.500us", 9},
    };
    ExpectCases(std::begin(cases), std::end(cases));
  }
  for (std::uint16_t id : {1230, 1241, 1232, 1247}) {
    const Case zero[] = {{id, Dbl(0), -9, "0.000,000,00ns", 0}};
    ExpectCases(std::begin(zero), std::end(zero));
  }
}

TEST(AttValToStr, DoublesStopAtTheirResolution) {
  const Case cases[] = {
      // 1042: nanosecond rule, three digits; milli cursor once the value is in ms.
      {1042, Dbl(0.5e-3), -9, "500us", 11},
      {1042, Dbl(5e-6), -8, "5.00us", 3},
      {1042, Dbl(0.5), -3, "500ms", 2},
      {1042, Dbl(0.5), -1, "500ms", 0},
      // Below ten nanoseconds: the decimals beyond a nanosecond are cut.
      {1042, Dbl(5e-8), -9, "50ns", 1},
      {1042, Dbl(5e-9), -9, "5ns", 0},
      // 1267: picosecond rule, whole picoseconds.
      {1267, Dbl(1.5e-10), -12, "150ps", 2},
      // 1077: picosecond rule with an integer digit; zero is shown in ns.
      {1077, Dbl(0), -9, "0.00ns", 0},
      {1077, Dbl(2.5e-9), -11, "2.50ns", 3},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(AttValToStr, FloatsBelowAMillivoltShowZero) {
  const Case cases[] = {
      {1066, Flt(0.5e-3f), -3, "0.000Vpp", 4},
      {1066, Flt(5e-7f), -3, "0.000Vpp", 4},
      {1074, Flt(0.5e-3f), -3, "+0.000Vdc", 5},
      {1074, Flt(5e-7f), -3, "+0.000Vdc", 5},
      // Millivolts are shown in whole millivolts.
      {1066, Flt(0.005f), -3, "5mVpp", 0},
      {1074, Flt(0.0123f), -3, "+12mVdc", 2},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(AttValToStr, NonFiniteValuesGiveShortTexts) {
  const Case cases[] = {
      {1054, Dbl(std::numeric_limits<double>::infinity()), 0, "infHz", 0},
      {1054, Dbl(std::nan("")), 0, "nanHz", 0},
      {1066, Flt(-std::numeric_limits<float>::infinity()), -3, "-infVpp", 0},
      {1074, Flt(std::numeric_limits<float>::quiet_NaN()), -3, "+nanVdc", 1},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(AttValToStr, TextsNeverPassTheCallersBuffer) {
  // Without a row, a double that "%f" prints with hundreds of digits.
  Text t;
  S_GenAtt big = Dbl(1e300);
  EXPECT_EQ(HW_AttValToStr(kNoRow, &big, 0, t.buf), 0);
  EXPECT_STREQ(t.buf, "1e+300");
  EXPECT_TRUE(t.GuardIntact());

  S_GenAtt bigFloat = Flt(3e38f);
  Text tf;
  EXPECT_EQ(HW_AttValToStr(kNoRow, &bigFloat, 0, tf.buf), 0);
  EXPECT_STREQ(tf.buf, "3e+38");

  // A row without scaling: a large float prints all its digits, cut to the buffer.
  for (std::uint16_t id : {1085, 1087}) {
    Text tr;
    HW_AttValToStr(id, &bigFloat, 0, tr.buf);
    EXPECT_EQ(std::strlen(tr.buf), std::size_t{kNumTextSize - 1}) << id;
    EXPECT_EQ(std::string(tr.buf).substr(0, 6), "300000") << id;
    EXPECT_TRUE(tr.GuardIntact()) << id;
  }
}

}  // namespace

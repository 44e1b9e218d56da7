// Conversion of one parameter text by type and unit family.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "firmware/scpi/CCONVERT_COMMAND.h"
#include "firmware/scpi/CPARSER_SCPI.h"

namespace {

// Selects which member of the _ALL_TYPE_ union should hold the converted value. None skips the
// value check.
enum class Read { Double, Float, U8, U16, S16, U32, S32, Char, None };

// One conversion case: the text, the type and family passed to ConvertParam, the expected return
// code (0 on success), and the expected value.
struct Case {
  const char* text;
  uint8_t type;
  uint8_t family;
  uint16_t result;
  Read read;
  double value;
};

// Widens the selected union member to double, so one equality check covers every integer width up
// to 32 bits and char exactly.
double ReadBack(const _ALL_TYPE_& v, Read r) {
  switch (r) {
    case Read::Double: return v.dVal;
    case Read::Float: return v.fVal;
    case Read::U8: return v.ucVal;
    case Read::U16: return v.usVal;
    case Read::S16: return v.sVal;
    case Read::U32: return v.ulVal;
    case Read::S32: return v.lVal;
    case Read::Char: return v.cVal;
    case Read::None: return 0;
  }
  // Reached only for a value outside the enum.
  return 0;
}

TEST(ScpiConvert, ParameterTexts) {
  // Integer types wrap or truncate as the cases show. "65537" as type 3 keeps the low 16 bits
  // (65537 - 65536 = 1), "1.9" as type 17 truncates toward zero, and "-3" as type 16 gives 0. Type
  // 5 reads upper-case hex digits, so "1F" is 31.
  const Case cases[] = {
      // numbers and unit suffixes
      {"1.5MHZ", 12, 2, 0, Read::Double, 1.5e6},
      {"1E3KHZ", 12, 2, 0, Read::Double, 1000},  // after an exponent the unit's exponent is not read
      {"1MZ", 12, 2, 0, Read::Double, 1e-3},     // millihertz
      {"2GHZ", 12, 2, 0, Read::Double, 2e9},
      {"3UHZ", 12, 2, 0, Read::Double, 3e-6},
      {"5HZ", 12, 2, 0, Read::Double, 5},
      {"1MHz", 12, 2, 0, Read::Double, 1e6},     // lower-case forms come from quoted text
      {"1mHz", 12, 2, 0, Read::Double, 1e-3},
      {"1uHz", 12, 2, 0, Read::Double, 1e-6},
      {"1nHZ", 12, 2, 0, Read::Double, 1e-9},
      {"1KHZX", 12, 2, 9991, Read::None, 0},
      {".5", 12, 1, 0, Read::Double, 0.5},
      {"-.5", 12, 1, 9991, Read::None, 0},
      {"+", 12, 1, 9991, Read::None, 0},
      {"5.", 12, 1, 9993, Read::None, 0},
      {"1E", 12, 1, 9993, Read::None, 0},
      {"1E+", 12, 1, 9993, Read::None, 0},
      {"1E-3", 12, 1, 0, Read::Double, 1e-3},
      {".5.5", 12, 1, 0, Read::Double, 0.5},
      {"1,5", 12, 1, 9993, Read::None, 0},
      {"#H1F", 12, 1, 9993, Read::None, 0},      // no hexadecimal, octal or binary forms
      {"#B101", 4, 3, 9993, Read::None, 0},
      {"1E400", 12, 1, 9992, Read::None, 0},
      {"100MV", 4, 3, 0, Read::Float, 0.1f},
      {"100mV", 4, 3, 0, Read::Float, 0.1f},
      {"2V", 4, 3, 0, Read::Float, 2},
      {"-2.5", 4, 3, 0, Read::Float, -2.5},
      {"2VOLT", 4, 3, 9991, Read::None, 0},
      {"1E39", 4, 3, 9992, Read::None, 0},
      {"5%", 4, 6, 0, Read::Float, 5},
      {"5", 4, 6, 0, Read::Float, 5},
      {"90D", 4, 5, 0, Read::Float, 90},
      {"1HZ", 12, 1, 9991, Read::None, 0},       // no suffix in family 1
      {"2.5GS/S", 12, 7, 0, Read::Double, 2.5e9},
      {"1MS/S", 12, 7, 0, Read::Double, 1e6},    // mega in the sample rate
      {"1MS/s", 12, 7, 0, Read::Double, 1e6},
      {"1mS/s", 12, 7, 0, Read::Double, 1e-3},
      {"1uS/s", 12, 7, 0, Read::Double, 1e-6},
      {"1MS", 12, 4, 0, Read::Double, 1e-3},     // milli in the time
      {"1ms", 12, 4, 0, Read::Double, 1e-3},
      {"2KS", 12, 4, 0, Read::Double, 2e3},
      {"2Ks", 12, 4, 0, Read::Double, 2e3},
      {"3PS", 12, 4, 0, Read::Double, 3e-12},
      {"3ps", 12, 4, 0, Read::Double, 3e-12},
      {"4NS", 12, 4, 0, Read::Double, 4e-9},
      {"1S/S", 12, 4, 9991, Read::None, 0},
      // integers
      {"16M", 15, 1, 0, Read::S32, 16000000},
      {"-5M", 15, 1, 0, Read::S32, -5000000},
      {"3000M", 15, 1, 9992, Read::None, 0},
      {"12X", 15, 1, 9993, Read::None, 0},
      {"-1", 8, 1, 9992, Read::None, 0},
      {"70000", 8, 1, 9992, Read::None, 0},
      {"65535", 8, 1, 0, Read::U16, 65535},
      {"1.0", 8, 1, 9993, Read::None, 0},
      {"10", 18, 1, 9993, Read::None, 0},
      {"7", 18, 1, 0, Read::U8, 7},
      {"7", 1, 1, 0, Read::U8, 7},
      {"A", 1, 1, 9993, Read::None, 0},
      {"16", 2, 1, 0, Read::U16, 16},
      {"123", 2, 1, 9993, Read::None, 0},
      {"-5", 3, 1, 0, Read::S16, -5},
      {"65537", 3, 1, 0, Read::S16, 1},          // the low 16 bits
      {"5A", 3, 1, 9993, Read::None, 0},
      {"1F", 5, 1, 0, Read::U32, 31},
      {"1f", 5, 1, 9993, Read::None, 0},
      {"#", 6, 1, 0, Read::Char, '#'},
      {"##", 6, 1, 9993, Read::None, 0},
      {"1.9", 17, 1, 0, Read::S32, 1},
      {"-1.9", 17, 1, 0, Read::S32, -1},
      {"3E9", 17, 1, 9992, Read::None, 0},
      {"-3", 16, 1, 0, Read::U32, 0},
      {"4.2E9", 16, 1, 0, Read::U32, 4200000000.0},
      {"1E20", 16, 1, 9992, Read::None, 0},
      {"1E6", 16, 1, 0, Read::U32, 1000000},
      // empty text and types the tables do not use
      {"", 12, 2, 9990, Read::None, 0},
      {"", 99, 1, 9990, Read::None, 0},
      {"abc", 99, 1, 0, Read::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type) + "/" + std::to_string(c.family));
    _ALL_TYPE_ v;
    // Clearing the whole union makes any bytes the converter does not write read as zero.
    v.raw = 0;
    uint8_t unit = 0;
    EXPECT_EQ(CCONVERT_COMMAND::ConvertParam(c.text, &v, &unit, c.type, c.family), c.result);
    // The unit output stays 0 in every case, so suffixes are folded into the value itself. For
    // example, 100MV becomes 0.1.
    EXPECT_EQ(unit, 0);
    // Floats and doubles are compared within a few ulps, because values such as 0.1f from "100MV"
    // are not exact.
    if (c.read == Read::Float) {
      EXPECT_FLOAT_EQ(v.fVal, static_cast<float>(c.value));
    } else if (c.read == Read::Double) {
      EXPECT_DOUBLE_EQ(v.dVal, c.value);
    } else if (c.read != Read::None) {
      EXPECT_EQ(ReadBack(v, c.read), c.value);
    }
  }
}

// The parameter split drops the ';' that separate commands; a ';' that reaches a text
// parameter was written inside quotes and stays.
TEST(ScpiConvert, TextParameterKeepsItsQuotedSemicolons) {
  _ALL_TYPE_ v;
  v.raw = 0;
  uint8_t unit = 0;
  std::string out;
  // Type 11 copies the text into the caller's string, with the ';' kept.
  EXPECT_EQ(CCONVERT_COMMAND::ConvertParam("a;b c", &v, &unit, 11, 1, &out), 0);
  EXPECT_EQ(out, "a;b c");
  // The union's string pointer stays null, so the text lives only in the string passed in.
  EXPECT_EQ(v.pStr, nullptr);
}

// For "1,X,3,4" the second field fails. The command id is replaced by that error code, the
// function still returns 0, and conversion stops, so arg[2] stays zero.
TEST(ScpiConvert, ConvertCommandsStopsAtFirstEmptyFieldAndFirstError) {
  const CCONVERT_COMMAND conv;
  CASCII_CMD p;
  std::snprintf(p.paramText, sizeof p.paramText, "%s", "1,X,3,4");
  p.extract_param();
  CEXE_CMD cmd;
  cmd.id = 1098;
  EXPECT_EQ(conv.ConvertCommands(&cmd, &p), 0);
  EXPECT_EQ(cmd.id, 9993);           // the failing parameter's error
  EXPECT_EQ(cmd.arg[0].usVal, 1);    // earlier parameters keep their values
  EXPECT_EQ(cmd.arg[2].raw, 0u);

  CASCII_CMD q;
  std::snprintf(q.paramText, sizeof q.paramText, "%s", "1,,3,4");
  q.extract_param();
  CEXE_CMD cmd2;
  cmd2.id = 1098;
  // An empty field ends conversion without any error: the id is kept and the later arguments stay
  // untouched.
  EXPECT_EQ(conv.ConvertCommands(&cmd2, &q), 0);
  EXPECT_EQ(cmd2.id, 1098);
  EXPECT_EQ(cmd2.arg[2].raw, 0u);

  CEXE_CMD unknown;
  unknown.id = 1011;  // takes no parameters: no information row
  // An id with no information row returns 65535 and turns the command into id 9999.
  EXPECT_EQ(conv.ConvertCommands(&unknown, &q), 65535);
  EXPECT_EQ(unknown.id, 9999);
}

}  // namespace

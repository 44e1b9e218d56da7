// Reply fields back into tagged values.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "pc/control/ScpiReplyParse.h"

namespace {

using pc::ParseScpiValue;
using pc::ParseSpecialValue;

// One row of the type table: the reply type code, the command id, the field text and the row
// ParseScpiValue must return. Tag and value are checked only when that row is 0, so failing cases
// stop at the row and leave the rest at zero.
struct ParseCase {
  const char* name;
  std::uint32_t type;
  std::uint16_t cmdId;
  const char* field;
  std::uint16_t row;
  std::uint8_t tag = 0;
  // Compared with the attribute read as 64 bits, so a narrow signed value is expected unextended:
  // -12 under a 16-bit tag is 0xFFF4, and -100000 under a 32-bit tag is 0xFFFE7960.
  std::uint64_t bits = 0;  // the value's bytes (integers) ...
  double real = 0;     // ... or its real value (tags 5 and 6)
};

class ParseScpiValueTest : public ::testing::TestWithParam<ParseCase> {};

// Each case parses into a freshly cleared attribute with an empty text area. The float check
// narrows the expected real first, so 1.5e3 compares as exactly 1500.0f.
TEST_P(ParseScpiValueTest, ReadsTheFieldByItsType) {
  const ParseCase& c = GetParam();
  S_GenAtt a;
  a.Clear();
  pc::TextArea area;
  EXPECT_EQ(ParseScpiValue(c.type, area, a, c.field, c.cmdId), c.row);
  if (c.row != 0) return;
  EXPECT_EQ(a.Tag(), c.tag);
  if (c.tag == kGenAttFloat) {
    EXPECT_EQ(a.Value<float>(), static_cast<float>(c.real));
  } else if (c.tag == kGenAttDouble) {
    EXPECT_EQ(a.Value<double>(), c.real);
  } else {
    EXPECT_EQ(a.Value<std::uint64_t>(), c.bits);
  }
}

// Types 1 and 2 read ON and OFF; with command 1055, type 1 also takes on and off in any letter
// case and type 2 does not. Type 7 takes its base from the prefix, so 0x10 is 16 and 010 is 8.
// Type 16 truncates and wraps: 1e10 keeps its low 32 bits and 7.9 gives 7. Type 17 turns -7.9 into
// -7 and rejects 1e300 with 115. Trailing text, N/A or an empty field also give 115; types 0 and 9
// give 117.
INSTANTIATE_TEST_SUITE_P(
    Types, ParseScpiValueTest,
    ::testing::Values(
        ParseCase{"choiceKeyword", 1, 1045, "ON", 0, kGenAttU8, 1},
        ParseCase{"choiceLongForm", 1, 1045, "OFF", 0, kGenAttU8, 0},
        ParseCase{"choiceOnFallback", 1, 1055, "on", 0, kGenAttU8, 1},
        ParseCase{"choiceOffFallback", 1, 1055, "Off", 0, kGenAttU8, 0},
        ParseCase{"choiceNoMatch", 1, 1045, "MAYBE", 115},
        ParseCase{"choice16", 2, 1045, "ON", 0, kGenAttU16, 1},
        ParseCase{"choice16NoFallback", 2, 1055, "on", 115},
        ParseCase{"signed16", 3, 1, "-12", 0, kGenAttS16, 0xFFF4},
        ParseCase{"float", 4, 1, "1.5e3", 0, kGenAttFloat, 0, 1500.0},
        ParseCase{"hex", 5, 1, "1f", 0, kGenAttU32, 0x1F},
        ParseCase{"character", 6, 1, "Xyz", 0, kGenAttU8, 'X'},
        ParseCase{"autoBaseHex", 7, 1, "0x10", 0, kGenAttU32, 16},
        ParseCase{"autoBaseOctal", 7, 1, "010", 0, kGenAttU32, 8},
        ParseCase{"autoBase16Hex", 8, 1, "0x10", 0, kGenAttU16, 16},
        ParseCase{"autoBase16Octal", 8, 1, "010", 0, kGenAttU16, 8},
        ParseCase{"double", 12, 1, "1.2e+09", 0, kGenAttDouble, 0, 1.2e9},
        ParseCase{"signed32", 15, 1, "-100000", 0, kGenAttS32, 0xFFFE7960},
        ParseCase{"truncatedUnsigned", 16, 1, "1e10", 0, kGenAttU32, 10000000000ull & 0xFFFFFFFFull},
        ParseCase{"truncatedUnsignedFraction", 16, 1, "7.9", 0, kGenAttU32, 7},
        ParseCase{"truncatedSigned", 17, 1, "-7.9", 0, kGenAttS32, 0xFFFFFFF9},
        ParseCase{"truncatedHuge", 17, 1, "1e300", 115},
        ParseCase{"unsigned8", 18, 1, "0x7f", 0, kGenAttU8, 0x7F},
        ParseCase{"numberNotApplicable", 12, 1, "N/A", 115},
        ParseCase{"numberWithText", 15, 1, "12abc", 115},
        ParseCase{"numberEmpty", 7, 1, "", 115},
        ParseCase{"unknownType", 9, 1, "1", 117},
        ParseCase{"typeZero", 0, 1, "1", 117}),
    [](const auto& info) { return std::string(info.param.name); });

// Type 11 copies each text with its terminator into the area and moves the area on. abcd fills
// bytes 0 to 4 and efgh bytes 5 to 9. The empty text then needs one byte more than the ten given,
// so it returns 115 and byte 10 keeps its fill.
TEST(ParseScpiValueTest, TextsGoIntoTheFreeAreaWhileTheyFit) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  pc::TextArea area{buffer, 10};
  S_GenAtt a;
  a.Clear();
  EXPECT_EQ(ParseScpiValue(11, area, a, "abcd", 1), 0);
  EXPECT_EQ(a.Tag(), kGenAttText);
  // The attribute points at the copy in the caller's buffer, not at the field text.
  EXPECT_EQ(a.Value<const char*>(), buffer);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(ParseScpiValue(11, area, a, "efgh", 1), 0);  // 5 + 5 bytes: exactly full
  EXPECT_STREQ(buffer + 5, "efgh");
  EXPECT_EQ(ParseScpiValue(11, area, a, "", 1), 115);
  EXPECT_EQ(buffer[10], '#');

  // A default-built area has no room, so even a one-letter text fails.
  pc::TextArea none;
  EXPECT_EQ(ParseScpiValue(11, none, a, "x", 1), 115);
}

// One special-form case. Index is the field's position in the reply, and only field 0 takes a
// special form: another index returns 18, and a command with no special form returns 121.
struct SpecialCase {
  const char* name;
  std::uint16_t cmdId;
  unsigned index;
  const char* field;
  std::uint16_t row;
  std::uint8_t tag = 0;
  std::uint64_t bits = 0;
};

class ParseSpecialValueTest : public ::testing::TestWithParam<SpecialCase> {};

// Float expectations are kept as bit patterns in bits and turned back into a float for the
// compare; every other tag compares the attribute's 64 bits with bits.
TEST_P(ParseSpecialValueTest, ReadsTheSpecialForms) {
  const SpecialCase& c = GetParam();
  S_GenAtt a;
  a.Clear();
  EXPECT_EQ(ParseSpecialValue(c.index, a, c.field, c.cmdId), c.row);
  if (c.row != 0) return;
  EXPECT_EQ(a.Tag(), c.tag);
  if (c.tag == kGenAttFloat) {
    float f;
    std::memcpy(&f, &c.bits, sizeof f);
    EXPECT_EQ(a.Value<float>(), f);
  } else {
    EXPECT_EQ(a.Value<std::uint64_t>(), c.bits);
  }
}

constexpr std::uint64_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The expected tags and values of 1272, 1280, 1281 and 1333 are those that arbmain's
// executor puts into its own front panel's answer of the same text.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseSpecialValueTest,
    ::testing::Values(
        SpecialCase{"versionReal", 1272, 0, "2.25", 0, kGenAttFloat, floatBits(2.25f)},
        SpecialCase{"versionMajorMinor", 1272, 0, "2.5.1", 0, kGenAttU32, (2u << 16) | 5u},
        SpecialCase{"versionBad", 1272, 0, "v2", 18},
        SpecialCase{"digitalYes", 1278, 0, "YES", 0, kGenAttU8, 1},
        SpecialCase{"digitalNo", 1278, 0, "NO", 0, kGenAttU8, 0},
        SpecialCase{"digitalLowerCase", 1278, 0, "yes", 18},
        SpecialCase{"buildDate", 1280, 0, "Dec 16 2019 18:40:02", 0, kGenAttS32, 1576521602},
        SpecialCase{"buildDateOneDigitDay", 1280, 0, "Dec 6 2019 18:40:02", 0, kGenAttS32, 1575657602},
        SpecialCase{"buildDateIso", 1280, 0, "2019-12-16 18:40:02", 0, kGenAttS32, 1576521602},
        SpecialCase{"buildDateBad", 1280, 0, "yesterday", 18},
        SpecialCase{"svn", 1281, 0, "7132", 0, kGenAttU64, 7132},
        SpecialCase{"svnTwoWords", 1281, 0, "4123:4168", 0, kGenAttU64, 4123ull | (4168ull << 32)},
        SpecialCase{"svnBad", 1281, 0, "x1", 18},
        SpecialCase{"lxiClass", 1307, 0, "C", 0, kGenAttU8, 'C'},
        SpecialCase{"lxi12", 1308, 0, "1.2", 0, kGenAttU16, 12},
        SpecialCase{"lxi14", 1308, 0, "1.4", 0, kGenAttU16, 14},
        SpecialCase{"lxi00", 1308, 0, "0.0", 0, kGenAttU16, 0},
        SpecialCase{"lxi0", 1308, 0, "0", 0, kGenAttU16, 0},
        SpecialCase{"lxiOther", 1308, 0, "1.5", 18},
        SpecialCase{"recallSet", 1323, 0, "SET", 0, kGenAttU16, 0},
        SpecialCase{"recallEmpty", 1323, 0, "EMPTY", 0, kGenAttU16, 3},
        SpecialCase{"recallOther", 1323, 0, "NONE", 18},
        SpecialCase{"options16", 1333, 0, "4016", 0, kGenAttU32, 28},
        SpecialCase{"options32Digital", 1333, 0, "4032D", 0, kGenAttU32, 100},
        SpecialCase{"optionsPacked", 1333, 0, "416", 0, kGenAttU32, 28},
        SpecialCase{"options512", 1333, 0, "4512", 0, kGenAttU32, 4 | (1 << 3)},
        SpecialCase{"optionsBad", 1333, 0, "N/A", 18},
        SpecialCase{"notFieldZero", 1333, 1, "4016", 18},
        SpecialCase{"noSpecialForm", 1055, 0, "1", 121}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty fields between commas survive and spaces are kept, but a trailing comma adds no last empty
// field, and an empty reply gives no fields at all.
TEST(SplitResponseTest, CutsAtEveryCommaKeepingBlanks) {
  EXPECT_EQ(pc::SplitResponse("a,b,,c,"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(pc::SplitResponse(" x , y"), (std::vector<std::string>{" x ", " y"}));
  EXPECT_EQ(pc::SplitResponse("one"), (std::vector<std::string>{"one"}));
  EXPECT_TRUE(pc::SplitResponse("").empty());
}

}  // namespace

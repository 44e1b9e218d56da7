// Values and lines of attribute writes and reads as they go on the wire.
#include <gtest/gtest.h>

#include <string>

#include "pc/control/AttributeLine.h"
#include "pc/control/ScpiParamFormat.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

using pc::FormatScpiParam;
using pctest::value;

// One row of the format table: the value, the type and unit packed into its descriptor, and either
// the exact text expected or, when `text` is null, the code `FormatScpiParam` must return instead.
struct FormatCase {
  const char* name;
  _ALL_TYPE_ v;
  std::uint32_t type;
  std::uint32_t unit;
  const char* text;  // null: refused or failed
  // Checked only when `text` is null; rows with an expected text leave it at 0.
  int failure = 0;
};

class FormatScpiParamTest : public ::testing::TestWithParam<FormatCase> {};

// On success the return is the length of the text written, so both are checked; on refusal or
// failure only the return code is compared and the text is ignored.
TEST_P(FormatScpiParamTest, GivesTheInstrumentsForm) {
  const FormatCase& c = GetParam();
  const std::uint32_t descriptors[1] = {ScpiDescriptor(c.type, c.unit)};
  std::string text;
  const int n = FormatScpiParam(&c.v, 1045, text, 0, descriptors);
  if (c.text == nullptr) {
    EXPECT_EQ(n, c.failure);
  } else {
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(n, static_cast<int>(text.size()));
  }
}

// The units show where a blank goes: type 4 with unit 3 gives "1.5V" with none, and type 12 with
// unit 2 gives "1000000 HZ" with one. Text values are quoted with inner quotes doubled, so a"b
// becomes "a""b". A semicolon inside the quotes is kept, but a question mark, a control character
// or a null pointer is refused. Types 0 and 9 fail rather than being refused. The last argument
// turns each row's name into the test name, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Types, FormatScpiParamTest,
    ::testing::Values(
        FormatCase{"choice8", value<std::uint8_t>(1), 1, 1, "ON"},
        FormatCase{"choice8Unknown", value<std::uint8_t>(9), 1, 1, nullptr, pc::kFormatFailed},
        FormatCase{"choice16", value<std::uint16_t>(0), 2, 1, "OFF"},
        FormatCase{"signed16", value<std::int16_t>(-5), 3, 1, "-5"},
        FormatCase{"float", value<float>(1.5f), 4, 3, "1.5V"},
        FormatCase{"float13", value<float>(1234567.0f), 13, 1, "1.23457e+06"},
        FormatCase{"float14", value<float>(0.25f), 14, 6, "0.25%"},
        FormatCase{"hex32", value<std::uint32_t>(0x1F), 5, 1, "0x1f"},
        FormatCase{"character", value<char>('A'), 6, 1, "A"},
        FormatCase{"characterBlank", value<char>(' '), 6, 1, nullptr, pc::kFormatRefused},
        FormatCase{"characterSemicolon", value<char>(';'), 6, 1, nullptr, pc::kFormatRefused},
        FormatCase{"characterControl", value<char>('\n'), 6, 1, nullptr, pc::kFormatRefused},
        FormatCase{"unsigned32", value<std::uint32_t>(4000000000u), 7, 4, "4000000000S"},
        FormatCase{"unsigned32FromReal", value<std::uint32_t>(4294967295u), 16, 5, "4294967295D"},
        FormatCase{"unsigned16", value<std::uint16_t>(65535), 8, 1, "65535"},
        FormatCase{"text", value<const char*>("a\"b"), 11, 1, "\"a\"\"b\""},
        FormatCase{"textWithSemicolon", value<const char*>("x;*RST"), 11, 1, "\"x;*RST\""},
        FormatCase{"textWithQueryMark", value<const char*>("a?b"), 11, 1, nullptr, pc::kFormatRefused},
        FormatCase{"textWithControl", value<const char*>("a\rb"), 11, 1, nullptr, pc::kFormatRefused},
        FormatCase{"textNull", value<const char*>(nullptr), 11, 1, nullptr, pc::kFormatRefused},
        FormatCase{"double", value<double>(1e6), 12, 2, "1000000 HZ"},
        FormatCase{"doubleRate", value<double>(987654321.0), 12, 7, "987654321S/s"},
        FormatCase{"doubleDigits", value<double>(0.1234567890123), 12, 9, "0.123456789012"},
        FormatCase{"signed32", value<std::int32_t>(-7), 15, 1, "-7"},
        FormatCase{"signed32FromReal", value<std::int32_t>(-2147483647 - 1), 17, 1, "-2147483648"},
        FormatCase{"unsigned8", value<std::uint8_t>(200), 18, 1, "200"},
        FormatCase{"typeZero", value<std::uint32_t>(1), 0, 1, nullptr, pc::kFormatFailed},
        FormatCase{"typeNine", value<std::uint32_t>(1), 9, 1, nullptr, pc::kFormatFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the low 32 bits of `raw` reach the text: 0xFFFFFFFF00000005 prints as "5" for type 7. The
// return value is not checked here.
TEST(FormatScpiParamTest, UnsignedValuesPrintAs32BitsWhateverTheUpperBytes) {
  _ALL_TYPE_ v{};
  v.raw = 0xFFFFFFFF00000005ull;
  const std::uint32_t descriptors[1] = {ScpiDescriptor(7, 1)};
  std::string text;
  FormatScpiParam(&v, 1055, text, 0, descriptors);
  EXPECT_EQ(text, "5");
}

// A header of the Part's edge case: three values of types 12, 12 and 1.
const CMD_INF kThreeValues = {1045, {ScpiDescriptor(12, 1), ScpiDescriptor(12, 1), ScpiDescriptor(1, 1)}};

// `meta` packs '.' into the high byte, with 0x40 and the parameter count ORed into the low byte;
// for 3 parameters that is 0x2E43.
pc::ScpiHeader header(std::string text, unsigned params, const CMD_INF* info) {
  pc::ScpiHeader h;
  h.text = std::move(text);
  h.meta = static_cast<unsigned short>('.' << 8 | 0x40 | params);
  h.info = info;
  return h;
}

// Values follow the header after one blank and are separated by commas. A query appends " ?" after
// the last value, and type 1 writes 1 as ON, as in the format table.
TEST(AttributeLineTest, BlankBeforeTheFirstValueAndCommasBetweenTheOthers) {
  const _ALL_TYPE_ values[] = {value<double>(1.5), value<double>(2.5), value<std::uint8_t>(1)};
  std::string line;
  EXPECT_EQ(pc::BuildAttributeLine(header(":A:B", 3, &kThreeValues), 1045, values, 3, false, line), 0);
  EXPECT_EQ(line, ":A:B 1.5,2.5,ON");
  EXPECT_EQ(pc::BuildAttributeLine(header(":A:B", 3, &kThreeValues), 1045, values, 3, true, line), 0);
  EXPECT_EQ(line, ":A:B 1.5,2.5,ON ?");
}

// A line of 255 characters fits and one of 256 returns 115. This holds for a header alone, for a
// header of 250 plus " 12345", and for a header of 254 plus " ?".
TEST(AttributeLineTest, LinesThatDoNotFitAre115) {
  const _ALL_TYPE_ none{};
  std::string line;
  EXPECT_EQ(pc::BuildAttributeLine(header(std::string(256, 'A'), 0, nullptr), 1, &none, 0, false, line), 115);
  EXPECT_EQ(pc::BuildAttributeLine(header(std::string(255, 'A'), 0, nullptr), 1, &none, 0, false, line), 0);
  // 250 characters of header, a blank and a value of 5: 256.
  const CMD_INF info = {1, {ScpiDescriptor(7, 1)}};
  const _ALL_TYPE_ v = value<std::uint32_t>(12345);
  EXPECT_EQ(pc::BuildAttributeLine(header(std::string(250, 'A'), 1, &info), 1, &v, 1, false, line), 115);
  EXPECT_EQ(pc::BuildAttributeLine(header(std::string(249, 'A'), 1, &info), 1, &v, 1, false, line), 0);
  // The query mark is part of the line too.
  EXPECT_EQ(pc::BuildAttributeLine(header(std::string(254, 'A'), 0, nullptr), 1, &none, 0, true, line), 115);
  // A value text of 256 characters no longer fits its own buffer.
  const std::string longText(300, 'x');
  const CMD_INF textInfo = {1, {ScpiDescriptor(11, 1)}};
  const _ALL_TYPE_ t = value<const char*>(longText.c_str());
  EXPECT_EQ(pc::BuildAttributeLine(header(":H", 1, &textInfo), 1, &t, 1, false, line), 115);
}

// With one parameter and no descriptors the build fails with 115. With zero parameters the value
// passed is not written, and the line is the bare header.
TEST(AttributeLineTest, ValuesWithoutDescriptorsAre115AndACommandWithoutParametersIsItsHeader) {
  const _ALL_TYPE_ v = value<std::uint32_t>(1);
  std::string line;
  EXPECT_EQ(pc::BuildAttributeLine(header(":H", 1, nullptr), 1, &v, 1, false, line), 115);
  EXPECT_EQ(pc::BuildAttributeLine(header(":H", 0, nullptr), 1, &v, 1, false, line), 0);
  EXPECT_EQ(line, ":H");
}

// Headers come from `LookUpScpiHeader` by id. A query adds " ?" unless the keyword already ends in
// "?", as "*OPT?" does. Ids 4003 and 2000 have no header.
TEST(AttributeLineTest, HeadersOfTheKeywordTree) {
  struct Case {
    std::uint16_t id;
    bool query;
    const char* line;
  } cases[] = {
      {1045, true, ":OUTP:STAT ?"},
      {1333, true, "*OPT?"},  // the keyword holds its query mark
      {1222, false, ":TRAC:DEL:ALL"},
      {1303, false, ":SYST:LAN:RES"},
  };
  const _ALL_TYPE_ v = value<std::uint8_t>(0);
  for (const Case& c : cases) {
    const std::optional<pc::ScpiHeader> h = pc::LookUpScpiHeader(c.id);
    ASSERT_TRUE(h) << c.id;
    std::string line;
    // Writes pass one value, yet the expected lines for 1222 and 1303 carry none, because those
    // headers take no parameter.
    EXPECT_EQ(pc::BuildAttributeLine(*h, c.id, &v, c.query ? 0 : 1, c.query, line), 0) << c.id;
    EXPECT_EQ(line, c.line);
  }
  EXPECT_FALSE(pc::LookUpScpiHeader(4003));
  EXPECT_FALSE(pc::LookUpScpiHeader(2000));
}

}  // namespace

// Front-panel keys by name, character or code.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/panel_keys.h"

namespace {

TEST(PanelKeys, NamesCharactersAndCodes) {
  struct Case {
    const char* text;
    std::optional<int> code;
  };
  // Key names ignore case ("ENTER", "Knob-Up"), but single characters keep it: "M" is 77, "m" is
  // 109, and "K" is refused while "k" is 107. Digit strings are decimal, or hexadecimal after
  // "0x"/"0X", and leading zeros are allowed. Values above 255, a bare "0x", a sign or trailing
  // letters give nothing.
  const Case cases[] = {
      {"enter", 13},   {"ENTER", 13},   {"Knob-Up", 23}, {"knob-down", 22}, {"std", 128}, {"pattern", 138},
      {"sync", 0},     {"local", 8},    {"soft4", 35},   {"trigger", 36},   {"$", 36},    {"7", 55},
      {".", 46},       {"M", 77},       {"m", 109},      {"k", 107},        {"X", 88},    {"10", 10},
      {"255", 255},    {"0x80", 128},   {"0XfF", 255},   {"00", 0},         {"007", 7},   {"256", std::nullopt},
      {"0x100", std::nullopt}, {"x", std::nullopt},      {"K", std::nullopt}, {"", std::nullopt},
      {"-1", std::nullopt},    {"0x", std::nullopt},     {"soft5", std::nullopt}, {"12a", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = platform::parsePanelKey(c.text);
    // A case without a code expects the parser to return no value.
    if (c.code) {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, *c.code) << c.text;
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

}  // namespace

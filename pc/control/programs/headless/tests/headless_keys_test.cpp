// The keys of orlenta-headless by name and by code.
#include <gtest/gtest.h>

#include <optional>

#include "pc/control/programs/headless/HeadlessTool.h"

namespace {

TEST(HeadlessKeys, NamesDigitsAndCodes) {
  struct Case {
    const char* text;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"FUNC", 128},   {"ARB", 129},    {"DIG", 132},     {"PATTERN", 138}, {"ENTER", 13}, {"CANCEL", 8},
      {"BACK", 3},     {"TOP", 15},     {"DOWN", 19},     {"KNOB-", 22},    {"KNOB+", 23}, {"SOFT4", 35},
      {"SIGN", 20},    {"DOT", 46},     {"0", 48},        {"9", 57},        {"M", 77},     {"K", 107},
      {"X", 88},       {"MS", 109},     {"SYNC", 0},      {"TRIG", 36},     {"77", 77},    {"00", 0},
      {"255", 255},    {"256", std::nullopt}, {"func", std::nullopt}, {"SOFT5", std::nullopt},
      {"-1", std::nullopt}, {"", std::nullopt}, {"7a", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::ParseHeadlessKey(c.text), c.code) << c.text;
  }
}

}  // namespace

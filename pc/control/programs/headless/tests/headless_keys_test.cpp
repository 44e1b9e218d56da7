// The keys of orlenta-headless by name and by code, its input actions and its wait for the
// link.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/control/programs/headless/HeadlessTool.h"
#include "pc/control/tests/RefusedPort.h"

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

namespace {

// The input actions without an instrument: bad values are usage errors; a PC key without
// panel key is "ignored"; the link is off, so the wheel's first key is refused and ends
// the series.
TEST(HeadlessInput, UsageAndActionsWithTheLinkOff) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"--down", "1"}, 2, ""},
      {{"--click", "1,y"}, 2, ""},
      {{"--hwheel", "1.5"}, 2, ""},
      {{"--hwheel", "--"}, 2, ""},
      {{"--pc-key", "hyper+A"}, 2, ""},
      {{"--pc-key", "vk:0x100"}, 2, ""},
      {{"--pc-key", "B", "--cursor"}, 0, "ignored\ncursor arrow\n"},
      {{"-v", "--hwheel", "-240", "--hwheel", "119"}, 0, "beep\nkey 22 refused\n"},
      {{"--down", "80,50", "--cursor", "--up", "0,0", "--cursor"}, 0, "beep\ncursor hand\ncursor arrow\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(pc::RunHeadless(c.args, out, err), c.status) << c.args[0] << " " << c.args[1];
    std::string lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("state ")) lines += line + "\n";
    }
    EXPECT_EQ(lines, c.out) << c.args[0] << " " << c.args[1];
  }
}

}  // namespace

namespace {

using pctest::RefusedPort;

TEST(HeadlessWait, ALinkThatWentOffAfterItsStartEndsTheWait) {
  RefusedPort refused;
  ASSERT_NE(refused.port(), 0);
  std::ostringstream out, err;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(pc::RunHeadless({"--ip", "127.0.0.1", "--port", std::to_string(refused.port()), "--wait-on", "60000",
                             "--key", "77"},
                            out, err),
            3);
  // Far from the minute asked for; the actions after the wait do not run.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
  EXPECT_EQ(err.str(), "orlenta-headless: the link went off\n");
  EXPECT_EQ(out.str().find("beep"), std::string::npos);
  // Without an address the link never starts: the wait takes its time.
  std::ostringstream out2, err2;
  EXPECT_EQ(pc::RunHeadless({"--wait-on", "200"}, out2, err2), 3);
  EXPECT_EQ(err2.str(), "orlenta-headless: the link is not on after 200 ms\n");
}

}  // namespace

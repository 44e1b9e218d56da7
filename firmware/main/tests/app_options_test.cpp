/*
 * Checks `parseAppOptions` three ways: the defaults with no arguments, one list setting every
 * option, and a table of bad lists that must each fail with a non-empty error.
 */
#include "firmware/main/app_options.h"

#include <gtest/gtest.h>

namespace {

TEST(AppOptionsTest, DefaultsKeepTheInstrumentsPorts) {
  std::string error;
  const auto options = parseAppOptions({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->scpiPort, 5025);
  EXPECT_EQ(options->telnetPort, 5024);
  EXPECT_EQ(options->udpPort, 7502);
  EXPECT_TRUE(options->root.empty());
  EXPECT_FALSE(options->skipBootWait);
  // With a scale of 1, the LAN keeps the plain clock, since `RemoteStartup` installs a scaled one
  // only above 1.
  EXPECT_EQ(options->lanTimeScale, 1u);
}

TEST(AppOptionsTest, ReadsEveryOption) {
  std::string error;
  const auto options = parseAppOptions(
      {"--root", "/tmp/r", "--scpi-port", "6025", "--telnet-port", "6024", "--udp-port", "8502", "--no-boot-wait",
       "--lan-time-scale", "20"},
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->root, "/tmp/r");
  EXPECT_EQ(options->scpiPort, 6025);
  EXPECT_EQ(options->telnetPort, 6024);
  EXPECT_EQ(options->udpPort, 8502);
  EXPECT_TRUE(options->skipBootWait);
  EXPECT_EQ(options->lanTimeScale, 20u);
}

TEST(AppOptionsTest, RefusesBadArguments) {
  // Covers missing values, ports 0 and 65536, trailing characters, a negative port, an empty root,
  // an unknown flag and scales 0 and 101.
  const std::vector<std::vector<std::string>> bad = {
      {"--scpi-port"}, {"--scpi-port", "0"}, {"--scpi-port", "65536"}, {"--udp-port", "12x"},
      {"--telnet-port", "-1"}, {"--root"}, {"--root", ""}, {"--bogus"},
      {"--lan-time-scale"}, {"--lan-time-scale", "0"}, {"--lan-time-scale", "101"}, {"--lan-time-scale", "2x"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseAppOptions(args, error)) << args.front();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

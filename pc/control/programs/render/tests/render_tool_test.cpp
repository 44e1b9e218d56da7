// orlenta-render in-process: what each option prints, the order the options run in, the
// refused command lines and a picture that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "pc/control/programs/render/RenderTool.h"

namespace {

// The exit status and the two streams' text of one in-process run.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Fresh streams on each call, so out and err hold only this run's output.
ToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = pc::RunRenderTool(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(RenderToolTest, OptionsPrintInTheOrderGiven) {
  // The four results appear in argument order: ctrl+F3 gives 130, the point 60,34 gives code 15
  // and index 0, vk:0x4d gives 109, and the off-panel point gives "0 -1".
  const ToolRun run = RunTool({"--pc-key", "ctrl+F3", "--hit", "60,34", "--pc-key", "vk:0x4d", "--hit", "-5,-5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "130\n15 0\n109\n0 -1\n");
}

TEST(RenderToolTest, KeyNamesAndModifiers) {
  // Num9 maps to 57 only with numlock. Modifier names match in either case. ctrl+shift+s and a
  // bare F10 print 0, while ctrl+F10 prints 137.
  const ToolRun run = RunTool({"--pc-key", "numlock+Num9", "--pc-key", "Num9", "--pc-key", "CTRL+shift+s", "--pc-key",
                           "shift+Plus", "--pc-key", "Period", "--pc-key", "F10", "--pc-key", "ctrl+F10"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "57\n0\n0\n20\n46\n0\n137\n");
}

TEST(RenderToolTest, TheArrowMapIsNinetyOneRowsOfDigits) {
  // Only the digits 0 to 4 are expected in the map.
  const ToolRun run = RunTool({"--dump-arrow-map"});
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.size(), 91u);
    EXPECT_EQ(line.find_first_not_of("01234"), std::string::npos);
    ++rows;
  }
  EXPECT_EQ(rows, 91);
}

TEST(RenderToolTest, BadCommandLinesPrintNothingAndExitTwo) {
  // Covers an empty command line ("nothing to do"), a missing value, empty and extra fields,
  // out-of-range indices, unknown key names, bad masks, empty or repeated picture names and an
  // unknown option after a good one.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--hit"},
      {"--hit", "60"},
      {"--hit", "60,"},
      {"--hit", "60,34,1"},
      {"--press", "x,y"},
      {"--hit", "99999999999,1"},
      {"--pc-key", "F11"},
      {"--pc-key", "F0"},
      {"--pc-key", "hyper+A"},
      {"--pc-key", "ctrl+"},
      {"--pc-key", "ctrl++A"},
      {"--pc-key", "vk:0x100"},
      {"--pc-key", "vk:"},
      {"--pc-key", "AB"},
      {"--png", ""},
      {"--png", "a.png", "--png", "b.png"},
      {"--pc-key", "A", "--frobnicate"},
      {"--progress-steps", "-1"},
      {"--progress-steps", "x"},
      {"--boot-bar-pos", "50,256"},
      {"--boot-bar-pos", "50,30,1"},
      {"--boot-bar-border", "256"},
      {"--lcd-fill", "0,0,10,10"},
      {"--lcd-fill", "0,0,10,10,256"},
      {"--lcd-fill", "65536,0,10,10,5"},
      {"--lcd-pixel", "1,2"},
      {"--lcd-wfm", "5,0,30"},
      {"--lcd-wfm", "5,0,30,10,,20"},
      {"--mode-leds", "0xZZ"},
      {"--channel-leds", ""},
      {"--lcd-png", "a.png", "--lcd-png", "b.png"},
  };
  for (const auto& args : cases) {
    // Each refused line must print only to standard error, so the usage text is looked for there
    // and standard output must be empty.
    const ToolRun run = RunTool(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_NE(run.err.find("usage: orlenta-render"), std::string::npos) << line;
  }
}

TEST(RenderToolTest, APictureThatCannotBeWrittenExitsOne) {
  found3::TempTree dir;
  // The hit's line is printed even though the picture then fails, because actions run before
  // pictures are written.
  const ToolRun run = RunTool({"--hit", "60,34", "--png", dir.path("no/such/folder/panel.png")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "15 0\n");
  EXPECT_NE(run.err.find("cannot write"), std::string::npos);
  const ToolRun written = RunTool({"--png", dir.path("panel.png")});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path("panel.png")));
}

TEST(RenderToolTest, TheLcdOptionsRunInOrderAndCountTheNotifications) {
  // Each --notifications shows the running total, so the expected figures are cumulative.
  const ToolRun run = RunTool({"--notifications", "--start-screen", "--notifications", "--reset-progress",
                               "--progress-steps", "2", "--notifications", "--lcd-pixel", "1,1,5", "--lcd-fill",
                               "0,0,1,1,5", "--lcd-wfm", "0,1,5,3,9,9", "--boot-bar-pos", "50",
                               "--store-bar-pos", "20,5", "--boot-bar-border", "255", "--start-screen-plain",
                               "--notifications", "--progress-steps", "100"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The start screen: three fills and the screen; reset 1; two steps; then pixel 0, fill
  // 1, trace 1, bar 1, store bar 1, border 5 (the background and four edges), plain
  // start screen 2; the bar had taken two of its 66 steps.
  EXPECT_EQ(run.out,
            "notifications 0\nnotifications 4\nprogress 2 of 2\nnotifications 7\nnotifications 18\n"
            "progress 64 of 100\n");
}

}  // namespace

// The panel's default formatter against the real executor on the simulated instrument,
// through the attribute bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/shell/AttValToStr.h"
#include "gui/shell/testing/GuiHarness.h"

namespace {

TEST(ScpiToStrOnTheInstrument, SampleClockAfterARemoteSetting) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("scpitostr-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  {
    GuiHarness gui(root.string());
    gui.useTables();
    gui.scpi(":FREQ:RAST 2.3e9");
    char text[kNumTextSize];
    EXPECT_EQ(HW_SCPItostr(1055, nullptr, 0, text), 12);
    EXPECT_STREQ(text, "2.300,000,000,00GSa/s");
  }
  std::filesystem::remove_all(root);
}

}  // namespace

// NOT BUILT YET: waits for the in-process GUI harness (gui/shell/testing, library
// arb_gui_testing) and the attribute bridge that defines _GetAttribute. Once both exist,
// move this file into the harness's test program (and correct the header name below to
// the harness's own). It checks the panel's default formatter against the real
// executor on the simulated instrument.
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
    gui.startup();
    gui.scpi(":FREQ:RAST 2.3e9");
    char text[kNumTextSize];
    EXPECT_EQ(HW_SCPItostr(1055, nullptr, 0, text), 12);
    EXPECT_STREQ(text, "2.300,000,000,00GSa/s");
  }
  std::filesystem::remove_all(root);
}

}  // namespace

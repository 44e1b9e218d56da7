// The GUI harness itself, and the boot screen through it as a golden picture.
#include <gtest/gtest.h>

#include <string>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"

namespace {

// The golden pictures' directory, given to the build as ARB_GUI_GOLDEN_DIR; each test appends a
// file name to it.
const std::string kGolden = ARB_GUI_GOLDEN_DIR;

TEST(GuiHarness, BootScreenAtHalfwayMatchesItsGoldenPicture) {
  found3::TempTree root;
  GuiHarness gui(root.dir());
  gui.gui().drawLogo(1, 3);
  gui.gui().getProgressBarObject()->setPos(50, 30);
  // At 50 the bar's fill on row 210 reaches column 30 + 129 and stops before the next column, a
  // check on the halfway edge before the whole picture is compared.
  EXPECT_EQ(gui.pixel(30 + 129, 210), 30);
  EXPECT_EQ(gui.pixel(30 + 130, 210), 0);
  EXPECT_TRUE(gui.matchesGolden(kGolden + "/boot_screen_50.png"));
}

TEST(GuiHarness, ReachesTheExecutorTheKitAndTheKeypad) {
  found3::TempTree root;
  GuiHarness gui(root.dir());
  // The harness installs its own GUI control object as the global one the firmware calls.
  EXPECT_EQ(gb_pGUICtrl, &gui.gui());
  EXPECT_EQ(gui.scpi("*IDN?").rfind("Kavor Electronics,RV5730D,", 0), 0u);
  gui.scpi(":FREQ:RAST 1.5e9");
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.50000000000e+09");

  // Without a main window a key ends in the kit's key buffer.
  gui.useTables();
  // No main window consumes key 13, so after the step it is still waiting in the kit's key buffer.
  gui.key(13);
  gui.step();
  EXPECT_EQ(GUI_GetKey(), 13);

  // The kit's text and the window tree.
  GUI_DispStringAt("AB", 10, 20);
  ASSERT_EQ(gui.texts().size(), 1u);
  const GuiText& t = gui.texts().front();
  EXPECT_EQ(t.text, "AB");
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.font, "GUI_Font13B_ASCII");
  gui.clearTexts();
  EXPECT_TRUE(gui.texts().empty());
  EXPECT_NE(gui.tree().find("desktop"), std::string::npos) << gui.tree();

  const std::uint64_t before = gui.clock().nowMs();
  platform::sleepMs(2000);
  // The harness clock moves by exactly the sleep's 2000 ms.
  EXPECT_EQ(gui.clock().nowMs() - before, 2000u);
}

TEST(GuiHarness, AFirmwareTableOfTheTestGoesToTheMainWindow) {
  found3::TempTree root;
  // A copy has its own address, so the test can tell which table reached the main window.
  FwCB fake = *dev_GetFwApi();
  {
    GuiHarness gui(root.dir(), &fake);
    EXPECT_EQ(gui.gui().firmwareTable(), &fake);
    EXPECT_EQ(gui.scpi(":INST:SEL?"), "1");
  }
  // The first harness ended with its scope; this one, given no table, takes the instrument's own.
  GuiHarness gui(root.dir());
  EXPECT_EQ(gui.gui().firmwareTable(), dev_GetFwApi());
}

}  // namespace

// The attribute bridge and the header on the real executor of the simulated instrument:
// settings and their notices, the error symbol, the header of a mode screen on the
// channels, and golden pictures of the header and the remote lockout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/WM.h"

namespace {

const std::string kPictures = ARB_GUI_GOLDEN_DIR;

class HeaderOnTheInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.useTables();
    DT_SetEnable(1);
    DT_RemoveAll();
  }
  void TearDown() override {
    DT_SetEnable(0);
    DT_RemoveAll();
  }
  std::vector<int> area(int x0, int y0, int x1, int y1) const {
    std::vector<int> out;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out.push_back(gui.pixel(x, y));
    return out;
  }
  static bool all(const std::vector<int>& pixels, int index) {
    for (int p : pixels)
      if (p != index) return false;
    return true;
  }
  // A full-screen window that paints the header of a mode screen, painted once.
  void paintModeHeader() {
    if (window == 0) {
      window = WM_CreateWindowAsChild(0, 0, 320, 240, WM_GetDesktopWindow(), WM_CF_SHOW, [](WM_MESSAGE* m) {
        if (m->id == WM_PAINT) {
          DT_Draw(3);
        } else {
          WM_DefaultProc(m);
        }
      });
    } else {
      WM_InvalidateWindow(window);
    }
    gui.step();
  }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
  WM_HWIN window = 0;
};

S_GenAtt doubleAtt(double v) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(kGenAttDouble);
  a.SetValue(v);
  return a;
}

TEST_F(HeaderOnTheInstrument, ASettingAndARefusedSetting) {
  S_GenAtt value = doubleAtt(1.5e9);
  EXPECT_EQ(HW_SetValue(1055, &value), 0);
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.50000000000e+09");
  EXPECT_TRUE(all(area(212, 1, 224, 19), 239));  // the hourglass came and went
  S_GenAtt read;
  read.Clear();
  EXPECT_EQ(HW_GetValue(1055, &read), 0);
  EXPECT_EQ(read.Tag(), kGenAttDouble);
  EXPECT_EQ(read.Value<double>(), 1.5e9);

  const std::vector<int> title = area(0, 0, 241, 19);
  const std::uint64_t before = gui.clock().nowMs();
  S_GenAtt tooHigh = doubleAtt(1e15);
  EXPECT_EQ(HW_SetValue(1055, &tooHigh), 17);
  EXPECT_EQ(gui.clock().nowMs() - before, 2000u);  // the notice of class 1, shown for its time
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.50000000000e+09");
  EXPECT_EQ(area(0, 0, 241, 19), title);
}

TEST_F(HeaderOnTheInstrument, TheErrorSymbolAfterANotice) {
  const std::uint64_t before = gui.clock().nowMs();
  DT_NotifyErr(2, 500, 1);
  EXPECT_EQ(gui.clock().nowMs() - before, 500u);
  const std::vector<int> symbol = area(228, 1, 241, 19);
  EXPECT_NE(std::find(symbol.begin(), symbol.end(), 5), symbol.end());
  DT_EraseErrorSymbol();
  // The background, but for the corner of the header's lines at the right.
  EXPECT_TRUE(all(area(228, 1, 237, 19), 239));
  EXPECT_TRUE(all(area(238, 1, 240, 17), 239));
  EXPECT_EQ(gui.pixel(240, 18), 196);
  EXPECT_TRUE(all(area(241, 16, 241, 19), 196));
}

TEST_F(HeaderOnTheInstrument, TheHeaderOfAModeScreenShowsTheActiveChannel) {
  gui.scpi(":INST:SEL 3");
  paintModeHeader();
  EXPECT_EQ(gui.pixel(100, 10), 239);
  EXPECT_EQ(gui.pixel(100, 19), 196);
  EXPECT_EQ(gui.pixel(100, 20), 196);
  const std::vector<int> box3 = area(276, 0, 319, 19);
  EXPECT_NE(std::find(box3.begin(), box3.end(), 0), box3.end());
  EXPECT_NE(std::find_if(box3.begin(), box3.end(), [](int p) { return p == 255 || p == 135; }), box3.end());
  gui.scpi(":INST:SEL 1");
  paintModeHeader();
  EXPECT_NE(area(276, 0, 319, 19), box3);
}

// The instrument's table with the LAN selected and its LXI state "running" (indicator 3).
std::uint16_t lanSelected() { return 2; }
std::uint32_t lanRunning(std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask, std::uint32_t* gateway) {
  *state = 0x031;
  *ip = 0xC0A80102;
  *mask = 0xFFFFFF00;
  *gateway = 0xC0A80101;
  return 15;
}

TEST(HeaderPictures, TitlePathLanMarkAndLoadMatchTheGoldenPicture) {
  found3::TempTree root;
  FwCB lan = *dev_GetFwApi();
  lan.GetRemoteIntfType = &lanSelected;
  lan.GetLanState = &lanRunning;
  GuiHarness gui(root.dir(), &lan);
  gui.useTables();
  EXPECT_EQ(GUI_GetFwCB(), &lan);
  GUI_UpdateLanCache();
  DT_SetEnable(1);
  MENU levels[2] = {{"Std Waveform", 40, nullptr, 0}, {"Frequency", 1055, nullptr, 0}};
  DT_AddMenuLevel(&levels[0]);
  DT_AddMenuLevel(&levels[1]);
  WM_CreateWindowAsChild(0, 0, 320, 240, WM_GetDesktopWindow(), WM_CF_SHOW, [](WM_MESSAGE* m) {
    if (m->id == WM_PAINT) {
      DT_Draw(3);
    } else {
      WM_DefaultProc(m);
    }
  });
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/header_lan_50ohm.png"));

  // The remote lockout over it.
  draw_rem_lockout_message();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/remote_lockout.png"));
  DT_SetEnable(0);
  DT_RemoveAll();
}

}  // namespace

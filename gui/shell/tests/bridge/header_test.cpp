// The header: the title path, the symbols and notices through the hardware table, the
// enable flag, the remote-interface symbol with its LAN marks, and the parts of DT_Draw
// that the kit's text log shows.
#include "gui/shell/HeaderBitmaps.h"
#include "gui/shell/tests/bridge/BridgeFixture.h"
#include "platform/guikit/TextLog.h"

namespace bridge_test {
namespace {

// Builds a menu entry; snprintf truncates the text to the Text field and terminates it.
MENU item(const char* text, std::uint16_t id, const MENU* sub = nullptr, std::uint32_t count = 0) {
  MENU m{};
  std::snprintf(m.Text, sizeof m.Text, "%s", text);
  m.Id = id;
  m.pSubMenu = sub;
  m.NumSubItems = count;
  return m;
}

// DT_AddMenuLevel answers the count before adding, 0 to 4 for the first five. The sixth answers 5
// but is not kept, since level 5 is still items[4]. Levels are read from 1, so 0 and 6 give null.
TEST_F(BridgeTest, TheTitlePathHoldsFiveLevels) {
  const MENU items[6] = {item("a", 1), item("b", 2), item("c", 3), item("d", 4), item("e", 6), item("f", 7)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DT_AddMenuLevel(&items[i]), i);
  EXPECT_EQ(DT_AddMenuLevel(&items[5]), 5);
  EXPECT_EQ(DT_GetLevel(), 5);
  EXPECT_EQ(DT_GetMenuLevelInfo(5), &items[4]);
  EXPECT_EQ(DT_GetMenuLevelInfo(6), nullptr);
  EXPECT_EQ(DT_GetMenuLevelInfo(0), nullptr);
  // Deleting answers 5 and empties level 5; with no levels left it answers 0.
  EXPECT_EQ(DT_DeleteLastMenuLevel(), 5);
  EXPECT_EQ(DT_GetMenuLevelInfo(5), nullptr);
  DT_RemoveAll();
  EXPECT_EQ(DT_DeleteLastMenuLevel(), 0);
  EXPECT_EQ(DT_GetMenuLevelInfo(1), nullptr);
}

// The tree: t1 leads to other{o}, t2 to sub{s1, s2}, s2 to deep{x, y}, and t3 has no sub-menu.
TEST_F(BridgeTest, ThePathToAnItemInAMenuTree) {
  const MENU deep[2] = {item("x", 30), item("y", 31)};
  const MENU other[1] = {item("o", 40)};
  const MENU sub[2] = {item("s1", 20), item("s2", 21, deep, 2)};
  const MENU top[3] = {item("t1", 10, other, 1), item("t2", 11, sub, 2), item("t3", 12)};

  EXPECT_EQ(DT_AddMenuLevelByID(top, 3, 12), top);  // found at the top: its own list
  EXPECT_EQ(DT_GetLevel(), 1);
  EXPECT_EQ(DT_GetMenuLevelInfo(1), &top[2]);

  // One level down: (top item, found item); the list answered is the top list's first
  // item's sub-menu.
  EXPECT_EQ(DT_AddMenuLevelByID(top, 3, 20), other);
  EXPECT_EQ(DT_GetLevel(), 2);
  EXPECT_EQ(DT_GetMenuLevelInfo(1), &top[1]);
  EXPECT_EQ(DT_GetMenuLevelInfo(2), &sub[0]);

  // Two levels down, the path holds three items, and the list answered is again other.
  EXPECT_EQ(DT_AddMenuLevelByID(top, 3, 31), other);
  EXPECT_EQ(DT_GetLevel(), 3);
  EXPECT_EQ(DT_GetMenuLevelInfo(1), &top[1]);
  EXPECT_EQ(DT_GetMenuLevelInfo(2), &sub[1]);
  EXPECT_EQ(DT_GetMenuLevelInfo(3), &deep[1]);

  // An id found in no list empties the path and answers null.
  EXPECT_EQ(DT_AddMenuLevelByID(top, 3, 99), nullptr);
  EXPECT_EQ(DT_GetLevel(), 0);
}

// With the flag cleared, symbols, notices and messages neither draw nor wait, so the frame stays 0
// and the clock stays at 0.
TEST_F(BridgeTest, ADisabledHeaderDrawsNoSymbolsAndWaitsForNoNotice) {
  fw.shown[17] = {1, 500, 0};
  DT_SetEnable(0);
  DT_DrawHGSymbol();
  DT_DrawErrorSymbol();
  DT_NotifyErr(1, 500, 1);
  DT_DispErrMessage(17);
  DT_DrawMessage(16);
  EXPECT_TRUE(all(area(0, 0, 319, 239), 0));
  EXPECT_EQ(clock.nowMs(), 0u);
  // The title saved by an earlier notice still comes back.
  DT_SetEnable(5);  // any non-zero value enables it
  EXPECT_EQ(DT_IsEnabled(), 1);
  // While enabled, the kind 0 notice saves the title area filled with index 9. Restoring after
  // disabling and clearing brings back columns 0..241 and leaves the rest cleared.
  lcd.fillRect(0, 0, 242, 20, 9);
  DT_NotifyErr(0, 10, 0);
  DT_SetEnable(0);
  lcd.clear(0);
  DT_RestoreOrigTitle();
  EXPECT_TRUE(all(area(0, 0, 241, 19), 9));
  EXPECT_TRUE(all(area(242, 0, 319, 19), 0));
}

// Class 0 has no picture, yet its single wait still happens with the title untouched. Afterwards
// the error symbol is drawn at 228,1 while columns 0..223 keep the title.
TEST_F(BridgeTest, ANoticeWithoutPictureStillSavesWaitsRestoresAndDrawsTheSymbol) {
  lcd.fillRect(0, 0, 320, 20, 9);
  DT_NotifyErr(0, 500, 1);
  ASSERT_EQ(clock.pictures.size(), 1u);
  EXPECT_TRUE(all(area(clock.pictures[0], 0, 0, 241, 19), 9));  // nothing over the title meanwhile
  EXPECT_EQ(clock.nowMs(), 500u);
  EXPECT_TRUE(shows(acError_symbol, 228, 1));
  EXPECT_TRUE(all(area(0, 0, 223, 19), 9));
}

TEST_F(BridgeTest, NoticesByClassAndByMessageCode) {
  // byCode selects DT_DrawMessage(value) over DT_NotifyErr(value, 1500, 1). bitmap, x and y give
  // the picture expected during the wait, and symbol is whether the error symbol remains.
  struct Case {
    bool byCode;
    int value;
    const GUI_BITMAP* bitmap;  // null: nothing in the title area
    int x, y;
    bool symbol;
  };
  // Classes 1, 2, 4 and 8 have their own pictures, and other classes such as 3 or 9 use the
  // unknown picture at 3,7. Codes 101 to 116 use the p pictures at 3,5, and code 123 leaves no
  // symbol. Codes 300 and 17 show and wait for nothing.
  const Case cases[] = {
      {false, 1, &bmError_1, 7, 7, true},      {false, 2, &bmError_2, 7, 7, true},
      {false, 4, &bmError_p01, 7, 5, true},    {false, 8, &bmError_p05, 7, 5, true},
      {false, 3, &bmError_unknown, 3, 7, true}, {false, 9, &bmError_unknown, 3, 7, true},
      {true, 16, &bmError_2, 7, 7, true},      {true, 123, &bmError_1, 7, 7, false},
      {true, 101, &bmError_p01, 3, 5, true},   {true, 102, &bmError_p02, 3, 5, true},
      {true, 104, &bmError_p03, 3, 5, true},   {true, 110, &bmError_p04, 3, 5, true},
      {true, 116, &bmError_p05, 3, 5, true},   {true, 199, &bmError_unknown, 7, 5, true},
      {true, 300, nullptr, 0, 0, false},       {true, 17, nullptr, 0, 0, false},
  };
  for (const Case& c : cases) {
    lcd.clear(0);
    clock.pictures.clear();
    const std::uint64_t before = clock.nowMs();
    if (c.byCode) {
      DT_DrawMessage(c.value);
    } else {
      DT_NotifyErr(c.value, 1500, 1);
    }
    const std::string what = (c.byCode ? "code " : "class ") + std::to_string(c.value);
    if (c.bitmap == nullptr) {
      EXPECT_TRUE(clock.pictures.empty()) << what;
      EXPECT_TRUE(all(area(0, 0, 319, 239), 0)) << what;
      continue;
    }
    // Codes wait a fixed 2000 ms; classes wait the 1500 ms passed in.
    EXPECT_EQ(clock.nowMs() - before, c.byCode ? 2000u : 1500u) << what;
    ASSERT_EQ(clock.pictures.size(), 1u) << what;
    const Frame& shown = clock.pictures[0];
    EXPECT_TRUE(shows(shown, *c.bitmap, c.x, c.y)) << what;
    EXPECT_EQ(shown[1 * 320 + 0], 5) << what;    // the red strip from row 1
    EXPECT_EQ(shown[0 * 320 + 0], 0) << what;    // row 0 stays
    EXPECT_EQ(shown[19 * 320 + 239], 196) << what;  // the header line's corner
    EXPECT_TRUE(all(area(0, 0, 223, 19), 0)) << what;  // the title is back
    EXPECT_EQ(shows(acError_symbol, 228, 1), c.symbol) << what;
  }
}

TEST_F(BridgeTest, TheRemoteInterfaceSymbolAndTheLanMarks) {
  struct Case {
    std::uint16_t type;
    std::uint32_t lanState;  // indicator in bits 4-7, error in bits 8-11
    const GUI_BITMAP* icon;
    const GUI_BITMAP* mark;
  };
  // Type 2 draws the LAN icon, 8 USB, 16 GPIB, and 4 nothing. For LAN, an error of 2 or 3 gives
  // the warning mark even with indicator 3 (0x230). An error of 1 or an indicator of 1 gives the
  // link error, indicator 3 alone the lxi mark, and all zero no mark.
  const Case cases[] = {
      {2, 0x030, &gb_bmLAN, &aclxi_mark},      {2, 0x200, &gb_bmLAN, &gdLAN_war},
      {2, 0x300, &gb_bmLAN, &gdLAN_war},       {2, 0x010, &gb_bmLAN, &gb_bmLinkError},
      {2, 0x100, &gb_bmLAN, &gb_bmLinkError},  {2, 0x230, &gb_bmLAN, &gdLAN_war},
      {2, 0x000, &gb_bmLAN, nullptr},          {8, 0x030, &gb_bmUSB, nullptr},
      {16, 0x030, &gb_bmGPIB, nullptr},        {4, 0x030, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    lcd.clear(0);
    fw.remoteType = c.type;
    fw.lanState = c.lanState;
    GUI_DrawRemIntfSymbol();
    const std::string what = std::to_string(c.type) + "/" + std::to_string(c.lanState);
    if (c.icon == nullptr) {
      EXPECT_TRUE(all(area(0, 0, 319, 239), 0)) << what;
      continue;
    }
    if (c.mark == nullptr) {
      // The LAN icon sits at row 1; USB and GPIB sit at row 2.
      EXPECT_TRUE(shows(*c.icon, 244, c.icon == &gb_bmLAN ? 1 : 2)) << what;
    } else {
      // With a mark, the mark sits at 262,11 and the LAN icon's first pixel still shows at 244,1.
      EXPECT_TRUE(shows(*c.mark, 262, 11)) << what;
      EXPECT_EQ(at(244, 1), gb_bmLAN.data[0]) << what;
    }
  }
  // The getters answer the fake's fixed addresses.
  EXPECT_EQ(GUI_GetActLxiIpAddr(), 0x0A000001u);
  EXPECT_EQ(GUI_GetActLxiSubnet(), 0xFFFFFF00u);
  EXPECT_EQ(GUI_GetActLxiGateway(), 0x0A0000FEu);
  // 0x312 reads as IP type 2 from the low nibble, indicator 1 and error 3, with DHCP off; a low
  // nibble of 1 turns DHCP on.
  fw.lanState = 0x312;
  GUI_UpdateLanCache();
  EXPECT_EQ(GUI_GetActLxiIpType(), 2);
  EXPECT_EQ(GUI_GetActLxiStatusIndicator(), 1);
  EXPECT_EQ(GUI_GetActLxiLanError(), 3);
  EXPECT_EQ(GUI_GetActLxiDhcpEn(), 0);
  fw.lanState = 0x001;
  GUI_UpdateLanCache();
  EXPECT_EQ(GUI_GetActLxiDhcpEn(), 1);
}

// The text log records each title with position and font. The newline becomes a space, ids 5 and
// 84 are drawn as Aux Func and Pattern, and each next title starts 13 pixels after the previous
// one's width.
TEST_F(BridgeTest, TitleTextsOnOneLineAndTheirSpecialNames) {
  const MENU items[3] = {item("Run\nMode", 40), item("x", 5), item("y", 84)};
  for (const MENU& m : items) DT_AddMenuLevel(&m);
  guikit::setTextLog(true);
  guikit::takeTextLog();
  DT_Draw(0);
  const auto log = guikit::takeTextLog();
  guikit::setTextLog(false);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "Run Mode");
  EXPECT_EQ(log[0].x, 16);
  EXPECT_EQ(log[0].y, 3);
  EXPECT_EQ(log[0].font, "GUI_Font13B_ASCII");
  EXPECT_EQ(log[1].text, "Aux Func");
  EXPECT_EQ(log[1].x, 16 + GUI_GetStringWidth("Run Mode") + 3 + 10);
  EXPECT_EQ(log[2].text, "Pattern");
  // Without the channel box and the remote area the strip runs to the right edge.
  EXPECT_EQ(at(319, 10), 239);
  EXPECT_EQ(at(319, 19), 196);
  EXPECT_EQ(at(7, 10), 0);  // the first title arrow
}

// The lockout screens draw whether or not the header is enabled. The remote one includes the
// remote symbol for type 8, and the checks sample fixed colour indices across both pictures.
TEST_F(BridgeTest, TheLockoutPictures) {
  fw.remoteType = 8;
  DT_SetEnable(0);  // drawn whatever the flag says
  draw_rem_lockout_message();
  EXPECT_TRUE(shows(acRemLockoutTitle, 111, 90));
  EXPECT_TRUE(shows(acRemLockoutHint, 30, 140));
  EXPECT_TRUE(shows(gb_bmUSB, 244, 2));
  EXPECT_EQ(at(0, 1), 239);
  EXPECT_EQ(at(300, 21), 196);
  EXPECT_EQ(at(50, 100), 132);
  EXPECT_EQ(at(105, 84), 5);
  EXPECT_EQ(at(14, 35), 196);
  EXPECT_EQ(at(13, 35), 132);
  lcd.clear(0);
  draw_slave_lockout_message();
  EXPECT_TRUE(shows(acCoupleLockoutMsg, 33, 42));
}

}  // namespace
}  // namespace bridge_test

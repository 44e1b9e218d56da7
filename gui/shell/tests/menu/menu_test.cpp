// The soft-key menu under a parent window that records what reaches it: selection and
// scrolling, the key tables of both layouts, and what the buttons, the knob, the arrows
// and the list look like on the display in memory.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/Menu.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/TextLog.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

// The parent: of message 143 the key in the record it points to.
void menuParent(WM_MESSAGE* msg) {
  if (msg->id == msgs::kMenuSoftKey)
    received.push_back({msg->id, msg->source, static_cast<const WM_KEY_INFO*>(msg->data.p)->key});
  else
    guikit::testing::recordingParent(msg);
}

const MENU kSubItems[] = {{"Sub", 900, nullptr, 0}};

// Items 0 to 7 with ids 101 to 108.
const std::array<MENU, 8> kItems = {{
    {"Frequency", 101, nullptr, 0},
    {"Amplitude", 102, kSubItems, 1},
    {"Offset", 103, nullptr, 0},
    {"Phase", 104, nullptr, 0},
    {"Wave\nShape", 105, nullptr, 0},
    {"Sync", 106, nullptr, 0},
    {"Filter", 107, nullptr, 0},
    {"Marker", 108, nullptr, 0},
}};

constexpr int F = WM_KEY;              // a key that went on to the owner
constexpr int N = WM_NOTIFY_PARENT;    // the selection changed (code 4)
constexpr int M = msgs::kMenuCommand;  // an item was chosen
constexpr int S = msgs::kMenuSoftKey;  // a soft key of the list layout

class Menus : public guikit::testing::WidgetTest {
 protected:
  Menus() : WidgetTest(menuParent) {}

  // A menu as the screens make it (80 x 168 at 0, 19), over the first `count` items.
  WM_HWIN menu(int count, unsigned short mask) {
    const WM_HWIN h = MENU_CreateAsChild(0, 19, 80, 168, parent, 370, WM_CF_SHOW);
    MENU_SetMenu(h, kItems.data(), count);
    MENU_SetMask(h, mask);
    GUI_Exec();
    received.clear();
    return h;
  }
  static void press(WM_HWIN h, int code, int pressed = 1) { guikit::testing::sendKey(h, code, pressed); }
  static std::vector<Received> messages() { return guikit::testing::takeReceived(); }
  // The text lines drawn by the next exec.
  static std::vector<guikit::TextLogEntry> drawnTexts() {
    guikit::setTextLog(true);
    guikit::takeTextLog();
    GUI_Exec();
    guikit::setTextLog(false);
    return guikit::takeTextLog();
  }
  static int yOf(const std::vector<guikit::TextLogEntry>& texts, const std::string& text) {
    for (const auto& t : texts)
      if (t.text == text) return t.y;
    return -1;
  }
  static int index(GUI_COLOR c) { return LCD_Color2Index_8666(c); }
};

struct SelCase {
  const char* name;
  int count;
  unsigned short mask;
  int start;
  int item;
  int wantSel;
  int wantStart;
};

TEST_F(Menus, SetSelScrollsThePinnedModeAndClamps) {
  const SelCase cases[] = {
      {"at the start: onto button 1", 6, 14, 2, 2, 2, 1},
      {"between start and the last button", 6, 14, 2, 3, 3, 2},
      {"past the last button: onto button 3", 6, 14, 0, 4, 4, 1},
      {"the last item", 6, 14, 0, 5, 5, 2},
      {"beyond the last item", 6, 14, 0, 9, 5, 2},
      {"the pinned item", 6, 14, 2, 0, 0, 2},
      {"the item after the pinned one", 6, 14, 2, 1, 1, 0},
      {"three items: no scrolling", 3, 14, 0, 2, 2, 0},
      {"four items: no scrolling", 4, 14, 0, 3, 3, 0},
      {"not pinned", 6, 6, 0, 5, 5, 0},
      {"empty menu", 0, 14, 0, 0, -1, 0},
      {"below -1", 6, 14, 0, -7, -1, 0},
  };
  for (const SelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WM_HWIN h = menu(c.count, c.mask);
    MENU_SetStartPos(h, c.start);
    MENU_SetSel(h, c.item);
    EXPECT_EQ(MENU_GetSel(h), c.wantSel);
    EXPECT_EQ(MENU_GetStartPos(h), c.wantStart);
    const std::vector<Received> want =
        c.wantSel == -1 ? std::vector<Received>{} : std::vector<Received>{{N, h, WM_NOTIFICATION_SEL_CHANGED}};
    EXPECT_EQ(messages(), want);
    WM_DeleteWindow(h);
  }
}

TEST_F(Menus, SetSelNotifiesOnlyAChangeAndMinusOneClears) {
  const WM_HWIN h = menu(6, 14);
  MENU_SetSel(h, 2);
  MENU_SetSel(h, 2);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}}));
  MENU_SetSel(h, -1);
  EXPECT_EQ(MENU_GetSel(h), -1);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}}));
  MENU_SetSel(h, -1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Menus, SetMenuBindsWithoutCopyClearsTheSelectionAndResetsTheStart) {
  std::array<MENU, 6> items{};
  for (int i = 0; i < 6; ++i) items[static_cast<std::size_t>(i)] = kItems[static_cast<std::size_t>(i)];
  const WM_HWIN h = menu(6, 14);
  MENU_SetMenu(h, items.data(), 6);
  MENU_SetSel(h, 5);  // start 2
  MENU_SetMenu(h, items.data(), 6);
  EXPECT_EQ(MENU_GetSel(h), -1);
  EXPECT_EQ(MENU_GetStartPos(h), 2);  // still fills four buttons
  MENU_SetMenu(h, items.data(), 5);
  EXPECT_EQ(MENU_GetStartPos(h), 0);  // 5 < 2 + 4
  MENU_SetStartPos(h, 1);
  MENU_SetMenu(h, items.data(), 4);
  EXPECT_EQ(MENU_GetStartPos(h), 0);  // four items
  MENU_SetMenu(h, nullptr, 5);
  MENU_SetSel(h, 3);
  EXPECT_EQ(MENU_GetSel(h), -1);  // no array: no items
  // The array is the screen's: a changed text shows at the next paint.
  MENU_SetMenu(h, items.data(), 4);
  std::snprintf(items[2].Text, sizeof items[2].Text, "%s", "Delay");
  WM_InvalidateWindow(h);
  EXPECT_EQ(yOf(drawnTexts(), "Delay"), 19 + 86 + (34 - 13) / 2);
}

TEST_F(Menus, SoftKeysScrollAndChooseInBothModes) {
  // Not pinned: the buttons show start to start + 3.
  const WM_HWIN h = menu(6, 6);
  for (int i = 0; i < 3; ++i) press(h, keys::kDown);
  EXPECT_EQ(MENU_GetStartPos(h), 2);
  press(h, keys::kSoft1);
  press(h, keys::kSoft4);
  EXPECT_EQ(messages(), (std::vector<Received>{{M, h, 103}, {M, h, 106}}));
  EXPECT_EQ(MENU_GetSel(h), 5);
  press(h, keys::kKnobDown);
  press(h, keys::kUp);
  press(h, keys::kUp);
  EXPECT_EQ(MENU_GetStartPos(h), 0);
  press(h, keys::kKnobUp);
  EXPECT_EQ(MENU_GetStartPos(h), 1);
  press(h, keys::kSoft1, 0);  // released: nothing
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(MENU_GetSel(h), 5);

  // A start set beyond the end does not run on.
  MENU_SetStartPos(h, 4);
  press(h, keys::kDown);
  EXPECT_EQ(MENU_GetStartPos(h), 4);
  press(h, keys::kSoft3);  // item 6 does not exist
  EXPECT_EQ(MENU_GetSel(h), 6);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Menus, ASoftKeyWithoutItemMovesTheSelectionOnlyAndEmptyMenusSendNothing) {
  const WM_HWIN h = menu(3, 15);  // Enter chooses too
  press(h, keys::kSoft4);
  EXPECT_EQ(MENU_GetSel(h), 3);
  press(h, keys::kEnter);  // reads no item past the third
  EXPECT_TRUE(messages().empty());
  press(h, keys::kSoft3);
  press(h, keys::kEnter);
  EXPECT_EQ(messages(), (std::vector<Received>{{M, h, 103}, {M, h, 103}}));

  const WM_HWIN empty = menu(0, 15);
  MENU_SetSel(empty, 0);
  EXPECT_EQ(MENU_GetSel(empty), -1);
  press(empty, keys::kEnter);
  press(empty, keys::kSoft1);
  press(empty, keys::kDown);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(MENU_GetSel(empty), 0);  // the soft key's position, with nothing on it
  press(empty, keys::kEnter);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Menus, EnterWithoutMaskBitZeroGoesToTheOwner) {
  const WM_HWIN h = menu(6, 14);
  MENU_SetSel(h, 1);
  messages();
  press(h, keys::kEnter);
  EXPECT_EQ(messages(), (std::vector<Received>{{F, h, keys::kEnter}}));
}

TEST_F(Menus, KeyTableForwardsSwallowsAndActs) {
  // Every key code on a menu without items in both layouts: the keys the menu acts on
  // send nothing here; the forwarded ones reach the owner with the menu as source.
  for (const int mask : {6, 0}) {
    const WM_HWIN h = menu(0, static_cast<unsigned short>(mask));
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(code);
      const bool forward = code == 0 || code == 8 || code == 15 || code == 16 || code == 18 || code == 36 ||
                           (code >= 49 && code <= 52) || code == 77 || (code >= 128 && code <= 138) ||
                           code == keys::kEnter;
      press(h, code);
      const std::vector<Received> want = forward ? std::vector<Received>{{F, h, code}} : std::vector<Received>{};
      EXPECT_EQ(messages(), want);
    }
    WM_DeleteWindow(h);
  }
}

TEST_F(Menus, ListLayoutSelectsWithTheArrowsAndSendsSoftKeysWithMaskBitZero) {
  const WM_HWIN h = menu(3, 0);
  press(h, keys::kSoft2);
  EXPECT_TRUE(messages().empty());
  press(h, keys::kUp);  // from none to the first
  EXPECT_EQ(MENU_GetSel(h), 0);
  press(h, keys::kKnobDown);  // not below 0
  press(h, keys::kDown);
  press(h, keys::kKnobUp);
  press(h, keys::kDown);  // not past the last
  EXPECT_EQ(MENU_GetSel(h), 2);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}, {N, h, 4}, {N, h, 4}}));

  MENU_SetMask(h, MENU_MASK_ENTER);
  MENU_SetSel(h, -1);
  messages();
  press(h, keys::kEnter);  // nothing selected
  press(h, keys::kSoft2);
  press(h, keys::kDown);
  press(h, keys::kEnter);
  EXPECT_EQ(messages(), (std::vector<Received>{{S, h, keys::kSoft2}, {N, h, 4}, {M, h, 101}}));
}

TEST_F(Menus, AChildsValueChangeRepaintsTheMenu) {
  const WM_HWIN h = menu(2, 14);
  const WM_HWIN child = WM_CreateWindowAsChild(0, 0, 10, 10, h, WM_CF_SHOW, nullptr);
  GUI_Exec();
  EXPECT_EQ(yOf(drawnTexts(), "Frequency"), -1);
  WM_NotifyParent(child, WM_NOTIFICATION_SEL_CHANGED);
  EXPECT_EQ(yOf(drawnTexts(), "Frequency"), -1);
  WM_NotifyParent(child, WM_NOTIFICATION_VALUE_CHANGED);
  EXPECT_NE(yOf(drawnTexts(), "Frequency"), -1);
}

TEST_F(Menus, HandleZeroAndCreation) {
  EXPECT_EQ(MENU_GetSel(0), 0);
  EXPECT_EQ(MENU_GetStartPos(0), 0);
  MENU_SetSel(0, 1);
  MENU_SetMenu(0, kItems.data(), 3);
  MENU_SetStartPos(0, 2);
  MENU_SetBkColor(0, 0, 0);
  EXPECT_EQ(MENU_GetSel(parent), 0);  // a window that is no menu

  const WM_HWIN h = menu(0, 6);
  EXPECT_EQ(MENU_GetSel(h), -1);
  EXPECT_NE(guikit::dumpWindowTree().find("MENU id=370 mask=6 sel=-1 start=0 count=0"), std::string::npos);
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 80, 100, 371, WM_CF_SHOW, 0};
  const WM_HWIN indirect = MENU_CreateIndirect(&info, parent, 10, 20, nullptr);
  GUI_RECT r;
  WM_GetWindowRect(indirect, &r);
  EXPECT_EQ((std::array<int, 4>{r.x0, r.y0, r.x1, r.y1}), (std::array<int, 4>{15, 26, 94, 125}));
  EXPECT_EQ(WIDGET_GetObjID(indirect), 371);
  // Without an owner a forwarded key goes up the window tree and ends unconsumed.
  const WM_HWIN top = MENU_Create(0, 0, 80, 168, 372, WM_CF_SHOW);
  WM_SetFocus(top);
  EXPECT_EQ(WM_OnKey(keys::kStd, 1), 0);
  EXPECT_EQ(WM_OnKey(keys::kSign, 1), 1);  // swallowed
  EXPECT_TRUE(messages().empty());
}

TEST_F(Menus, ButtonsWithoutImagesHaveBackgroundCornersAndIndentedLeftText) {
  const WM_HWIN h = menu(3, MENU_MASK_SOFTKEYS);
  MENU_SetBkColor(h, 0, 0x0000FF);
  MENU_SetSel(h, 1);
  const auto texts = drawnTexts();
  const int y0 = 19 + 6;
  for (const auto& [x, y] : std::array<std::pair<int, int>, 4>{{{2, y0}, {77, y0}, {2, y0 + 33}, {77, y0 + 33}}})
    EXPECT_EQ(lcd.at(x, y), index(0x0000FF)) << x << "," << y;
  EXPECT_EQ(lcd.at(3, y0), index(0xD3D3D3));
  EXPECT_EQ(lcd.at(3, y0 + 40), index(0xFF0000));  // the selected button
  EXPECT_EQ(lcd.at(3, y0 + 120), index(0x0000FF));  // no fourth item: no button
  EXPECT_EQ(lcd.at(78, y0 + 10), index(0x0000FF));  // the effect frame stays clear
  for (const auto& t : texts) {
    if (t.text == "Frequency") {
      EXPECT_EQ(t.x, 2 + 6);
    }
  }
  // The sub-menu mark of "Amplitude" at (right - 11, top + 14): its point in the selected
  // text colour, beside it the selected background.
  EXPECT_EQ(lcd.at(77 - 11 + 6, y0 + 40 + 14 + 4), index(0xFFFFFF));
  EXPECT_EQ(lcd.at(77 - 11 + 6, y0 + 40 + 14), index(0xFF0000));
  EXPECT_EQ(lcd.at(77 - 11 + 6, y0 + 14 + 4), index(0xD3D3D3));  // "Frequency" has none
}

TEST_F(Menus, ScrollingImageMenusMoveTheMiddleTextsAndShowKnobAndArrows) {
  const WM_HWIN four = menu(4, 14);
  MENU_SetTextAlign(four, GUI_TA_HCENTER | GUI_TA_VCENTER);
  const auto still = drawnTexts();
  EXPECT_EQ(yOf(still, "Amplitude"), 19 + 46 + 10);
  EXPECT_EQ(yOf(still, "Offset"), 19 + 86 + 10);
  WM_DeleteWindow(four);

  const WM_HWIN h = menu(6, 14);
  MENU_SetTextAlign(h, GUI_TA_HCENTER | GUI_TA_VCENTER);
  const auto moved = drawnTexts();
  EXPECT_EQ(yOf(moved, "Amplitude"), 19 + 46 + 10 - 3);
  EXPECT_EQ(yOf(moved, "Offset"), 19 + 86 + 10 + 3);
  EXPECT_EQ(yOf(moved, "Frequency"), 19 + 6 + 10);
  EXPECT_EQ(yOf(moved, "Phase"), 19 + 126 + 10);

  // The arrows at (37, 80) in the menu, which way it can still scroll: the first and the
  // fifth row of the chevrons, "#...#" or "..#..".
  struct ArrowCase {
    int start;
    const char* row0;
    const char* row4;
  };
  const int black = index(0x000000), white = index(0xFFFFFF);
  for (const ArrowCase& c : {ArrowCase{0, "#...#", "#...#"},     // down
                             ArrowCase{1, "..#..", "#...#"},     // up and down
                             ArrowCase{2, "..#..", "..#.."}}) {  // up: the last item on the last button
    SCOPED_TRACE(c.start);
    MENU_SetStartPos(h, c.start);
    WM_InvalidateWindow(h);
    GUI_Exec();
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(lcd.at(2 + 35 + x, 19 + 80), c.row0[x] == '#' ? black : white) << x;
      EXPECT_EQ(lcd.at(2 + 35 + x, 19 + 80 + 4), c.row4[x] == '#' ? black : white) << x;
    }
  }

  // Around its disc the knob repeats the faces of buttons 1 and 2 (at its top and bottom
  // corners), orange for the button of the selection.
  const int orange = index(0x007DFC), gray = index(0xCCCCCC);
  const int knobX = 2 + 29, knobTop = 19 + 74, knobBottom = knobTop + 18;
  struct KnobCase {
    int sel;
    int top, bottom;
  };
  for (const KnobCase& c : {KnobCase{-1, gray, gray}, KnobCase{3, orange, gray}, KnobCase{4, gray, orange},
                            KnobCase{0, gray, gray}}) {
    SCOPED_TRACE(c.sel);
    MENU_SetStartPos(h, 2);  // buttons 1 and 2: items 3 and 4
    MENU_SetSel(h, c.sel);
    GUI_Exec();
    ASSERT_EQ(MENU_GetStartPos(h), 2);
    EXPECT_EQ(lcd.at(knobX, knobTop), c.top);
    EXPECT_EQ(lcd.at(knobX + 16, knobBottom), c.bottom);
    EXPECT_EQ(lcd.at(knobX + 8, knobTop + 9), white);  // the face
    EXPECT_EQ(lcd.at(knobX, knobTop + 9), index(0x202020));  // the outline across the gap
  }
}

TEST_F(Menus, ListLayoutLinesInTheirSlots) {
  const WM_HWIN h = menu(3, 0);
  MENU_SetBkColor(h, 1, 0x808080);
  MENU_SetBkColor(h, 2, 0x007DFC);
  MENU_SetTextColor(h, 2, 0xFFFFFF);
  MENU_SetSel(h, 1);
  auto texts = drawnTexts();
  ASSERT_EQ(texts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[static_cast<std::size_t>(i)].x, 3);
    EXPECT_EQ(texts[static_cast<std::size_t>(i)].y, 19 + 2 + 13 * i);
  }
  EXPECT_EQ(texts[0].bkColour, 0xFFFFFFu);
  EXPECT_EQ(texts[1].bkColour, 0x808080u);  // selected, no focus
  EXPECT_EQ(lcd.at(77, 19 + 2 + 13 + 5), index(0x808080));  // cleared to the right edge
  EXPECT_EQ(lcd.at(78, 19 + 2 + 13 + 5), index(0xFFFFFF));
  WM_SetFocus(h);
  texts = drawnTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].bkColour, 0x007DFCu);
  EXPECT_EQ(texts[1].colour, 0xFFFFFFu);
}

}  // namespace

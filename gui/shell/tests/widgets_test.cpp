// The widget frame, the radio group, the label and the attached scroll bar, under a
// parent window that records what reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/Radio.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/TextLog.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

// Lets windows other than the fixture's parent record into the same `received` list.
void parentCallback(WM_MESSAGE* msg) { guikit::testing::recordingParent(msg); }

// The nullptr ends the list, so the groups built from it have three items.
const char* const kInterfaces[] = {"GPIB", "USB", "LAN", nullptr};

class Widgets : public guikit::testing::WidgetTest {
 protected:
  // Sends straight to the widget, so a key case needs no focus set up.
  static void key(WM_HWIN h, int code, int pressed = 1) { guikit::testing::sendKey(h, code, pressed); }
  // What reached the parent, without the kit's notifications.
  static std::vector<Received> messages() {
    std::vector<Received> out;
    for (const Received& r : received)
      if (r.id != WM_NOTIFY_PARENT && r.id != WM_NOTIFY_CLIENTCHANGE) out.push_back(r);
    // Clearing means each call reports only what arrived since the previous call or clear.
    received.clear();
    return out;
  }
};

// One key on a radio group over GPIB, USB, LAN whose selection starts at USB.
struct RadioCase {
  const char* name;
  unsigned short mask;
  bool open;       // Enter first (mask bit 3: opens for changing)
  int moveFirst;   // a key before the one under test (0: none)
  bool disabled;
  int key;
  int pressed;
  int wantSel;
  std::vector<Received> want;  // the source is filled in: the radio group
};

TEST_F(Widgets, RadioKeyTable) {
  // A placeholder id, swapped for WM_KEY before comparing, so table rows stay short.
  const int F = -1;  // a forwarded key: WM_KEY with the key code
  // In the rows, 163 carries the new selection after a move and 146 the selection after Enter.
  // Mask 10 is 2 plus bit 3 (8), so arrows there are forwarded until Enter opens the group. For
  // example, in "down on the last item" the first Down takes USB (1) to LAN (2), then the tested
  // Down stays at 2 and still reports 163 with 2.
  const RadioCase cases[] = {
      {"up", 2, false, 0, false, keys::kUp, 1, 0, {{163, 0, 0}}},
      {"up on the first item", 2, false, keys::kUp, false, keys::kUp, 1, 0, {{163, 0, 0}}},
      {"down", 2, false, 0, false, keys::kDown, 1, 2, {{163, 0, 2}}},
      {"down on the last item", 2, false, keys::kDown, false, keys::kDown, 1, 2, {{163, 0, 2}}},
      {"left", 2, false, 0, false, keys::kLeft, 1, 0, {{163, 0, 0}}},
      {"right", 2, false, 0, false, keys::kRight, 1, 2, {{163, 0, 2}}},
      {"knob down", 2, false, 0, false, keys::kKnobDown, 1, 0, {{163, 0, 0}}},
      {"knob up", 2, false, 0, false, keys::kKnobUp, 1, 2, {{163, 0, 2}}},
      {"enter commits", 2, false, 0, false, keys::kEnter, 1, 1, {{146, 0, 1}}},
      {"closed: arrows go up", 10, false, 0, false, keys::kUp, 1, 1, {{F, 0, keys::kUp}}},
      {"closed: knob goes up", 10, false, 0, false, keys::kKnobUp, 1, 1, {{F, 0, keys::kKnobUp}}},
      {"enter opens", 10, false, 0, false, keys::kEnter, 1, 1, {}},
      {"open: up moves", 10, true, 0, false, keys::kUp, 1, 0, {{163, 0, 0}}},
      {"open: enter commits", 10, true, keys::kDown, false, keys::kEnter, 1, 2, {{146, 0, 2}}},
      {"open: cancel after a move restores", 10, true, keys::kDown, false, keys::kCancel, 1, 1, {{163, 0, 1}}},
      {"cancel after a move restores", 2, false, keys::kUp, false, keys::kCancel, 1, 1, {{163, 0, 1}}},
      {"cancel without a move goes up", 2, false, 0, false, keys::kCancel, 1, 1, {{F, 0, keys::kCancel}}},
      {"disabled: enter", 2, false, 0, true, keys::kEnter, 1, 1, {}},
      {"disabled: up", 2, false, 0, true, keys::kUp, 1, 1, {}},
      {"disabled: down", 10, false, 0, true, keys::kDown, 1, 1, {}},
      {"disabled: soft key goes up", 2, false, 0, true, keys::kSoft2, 1, 1, {{F, 0, keys::kSoft2}}},
      {"soft key", 2, false, 0, false, keys::kSoft1, 1, 1, {{F, 0, keys::kSoft1}}},
      {"mode key", 2, false, 0, false, keys::kStd, 1, 1, {{F, 0, keys::kStd}}},
      {"setup key", 2, false, 0, false, keys::kOutputs, 1, 1, {{F, 0, keys::kOutputs}}},
      {"pattern key", 10, true, 0, false, keys::kPattern, 1, 1, {{F, 0, keys::kPattern}}},
      {"back", 2, false, 0, false, keys::kBack, 1, 1, {{F, 0, keys::kBack}}},
      {"a digit is swallowed", 2, false, 0, false, '5', 1, 1, {}},
      {"enter of the unit keys is swallowed", 2, false, 0, false, 'M', 1, 1, {}},
      {"released up changes nothing", 2, false, 0, false, keys::kUp, 0, 1, {}},
      {"released enter sends nothing", 10, true, 0, false, keys::kEnter, 0, 1, {}},
  };
  // Each case gets a fresh group that is deleted at the end, so no selection or open state carries
  // over.
  for (const RadioCase& c : cases) {
    const WM_HWIN r = RADIO_CreateAsChild(kInterfaces, 10, 10, 100, 60, parent, 500, WM_CF_SHOW);
    RADIO_SetMask(r, c.mask);
    RADIO_SetSel(r, 1);
    // The order is open, then the preliminary key, then disable, so disabled cases have already
    // taken their setup keys while still enabled.
    if (c.open) key(r, keys::kEnter);
    if (c.moveFirst) key(r, c.moveFirst);
    if (c.disabled) WIDGET_Disable(r);
    // Drops what the setup keys produced, leaving only the response to the key under test.
    received.clear();
    key(r, c.key, c.pressed);
    std::vector<Received> want = c.want;
    // The table is const and the handle exists only now, so a copy receives the source and the
    // real message id.
    for (Received& w : want) {
      w.source = r;
      if (w.id == F) w.id = WM_KEY;
    }
    EXPECT_EQ(messages(), want) << c.name;
    EXPECT_EQ(RADIO_GetSel(r), c.wantSel) << c.name;
    WM_DeleteWindow(r);
  }
}

TEST_F(Widgets, RadioNotifiesEveryChangeAndAFollowingEnterCommitsTheNewChoice) {
  const WM_HWIN r = RADIO_CreateAsChild(kInterfaces, 10, 10, 100, 60, parent, 500, WM_CF_SHOW);
  key(r, keys::kDown);
  key(r, keys::kDown);
  key(r, keys::kEnter);
  // Compared unfiltered: each move first notifies the parent with data 5, then sends 163; Enter
  // sends 146 alone.
  EXPECT_EQ(received, (std::vector<Received>{{WM_NOTIFY_PARENT, r, 5},
                                             {163, r, 1},
                                             {WM_NOTIFY_PARENT, r, 5},
                                             {163, r, 2},
                                             {146, r, 2}}));
  received.clear();
  key(r, keys::kCancel);  // the committed choice is the saved one
  // With nothing moved since the commit, Cancel has nothing to restore and is forwarded, as in the
  // "cancel without a move" row.
  EXPECT_EQ(messages(), (std::vector<Received>{{WM_KEY, r, keys::kCancel}}));
}

TEST_F(Widgets, RadioOverAnEmptyListSelectsZeroAndStillReportsMoves) {
  const char* const none[] = {nullptr};
  const WM_HWIN r = RADIO_CreateAsChild(none, 0, 0, 50, 50, parent, 1, WM_CF_SHOW);
  key(r, keys::kDown);
  EXPECT_EQ(RADIO_GetSel(r), 0);
  EXPECT_EQ(messages(), (std::vector<Received>{{163, r, 0}}));
  GUI_Exec();  // draws nothing but its background
  // (5, 5) lies inside the 50 by 50 group and holds the background index for 0xD3D3D3.
  EXPECT_EQ(lcd.at(5, 5), LCD_Color2Index_8666(0xD3D3D3));
}

TEST_F(Widgets, HandleZeroAndWindowsThatAreNoWidgets) {
  EXPECT_EQ(WIDGET_GetObjID(0), -1);
  EXPECT_EQ(WIDGET_IsObjActive(0), 0);
  EXPECT_EQ(WIDGET_GetObjID(parent), -1);
  EXPECT_EQ(RADIO_GetSel(0), 0);
  EXPECT_EQ(STATIC_GetText(0), nullptr);
  // These setters are only called; the test requires them to return.
  WIDGET_Enable(0);
  RADIO_SetSel(0, 2);
  STATIC_SetText(0, "x");
  const WM_HWIN label = STATIC_CreateAsChild("Hello", 0, 0, 0, 50, 13, parent, 7, WM_CF_SHOW);
  EXPECT_EQ(RADIO_GetSel(label), 0);  // a label is no radio group
  // A label ignores the radio mask, and its text, id and active state below stay as created.
  RADIO_SetMask(label, 0xFFFF);
  EXPECT_STREQ(STATIC_GetText(label), "Hello");
  EXPECT_EQ(WIDGET_GetObjID(label), 7);
  EXPECT_EQ(WIDGET_IsObjActive(label), 1);
}

TEST_F(Widgets, EnablingAnEnabledLabelPaintsNothing) {
  const WM_HWIN label = STATIC_CreateAsChild("Hello", 0, 0, 0, 50, 13, parent, 7, WM_CF_SHOW);
  GUI_Exec();
  WIDGET_Enable(label);
  // The label is already enabled, so nothing is pending and GUI_Exec answers 0.
  EXPECT_EQ(GUI_Exec(), 0);
  WIDGET_Disable(label);
  EXPECT_EQ(WIDGET_IsObjActive(label), 0);
  // The first Disable changes state and leaves one repaint; the second changes nothing, so the
  // next GUI_Exec answers 0.
  EXPECT_EQ(GUI_Exec(), 1);
  WIDGET_Disable(label);
  EXPECT_EQ(GUI_Exec(), 0);
}

TEST_F(Widgets, LabelTextIsACopyOnTheKitsAllocator) {
  char text[] = "Hello";
  const WM_HWIN label = STATIC_CreateAsChild(text, 0, 0, 0, 60, 13, parent, 1, WM_CF_SHOW);
  EXPECT_STREQ(STATIC_GetText(label), "Hello");
  // A different address shows a copy; changing the caller's buffer next leaves the label's text
  // alone.
  EXPECT_NE(STATIC_GetText(label), text);
  text[0] = 'J';
  EXPECT_STREQ(STATIC_GetText(label), "Hello");
  GUI_Exec();
  const char* before = STATIC_GetText(label);
  STATIC_SetText(label, STATIC_GetText(label));  // its own text: copied before the old one goes
  EXPECT_STREQ(STATIC_GetText(label), "Hello");
  EXPECT_NE(STATIC_GetText(label), before);
  EXPECT_EQ(GUI_Exec(), 1);  // repainted

  const int live = guikit::liveAllocations();
  guikit::failNextAllocations(1);
  // With live = L, the old copy is freed and the new one fails, leaving L - 1.
  STATIC_SetText(label, "World");  // no copy: no text
  EXPECT_EQ(STATIC_GetText(label), nullptr);
  EXPECT_EQ(guikit::liveAllocations(), live - 1);
  // This copy brings the count back to L, and deleting the window then frees the record and the
  // copy: L - 2.
  STATIC_SetText(label, "Again");
  WM_DeleteWindow(label);  // the record and, through the delete message, the copy
  EXPECT_EQ(guikit::liveAllocations(), live - 2);
}

TEST_F(Widgets, FailedCreationAnswersZero) {
  // Making the first allocation fail is enough for creation to answer 0 and leave no window.
  guikit::failNextAllocations(1);
  EXPECT_EQ(STATIC_CreateAsChild("x", 0, 0, 0, 10, 10, parent, 1, WM_CF_SHOW), 0);
  guikit::failNextAllocations(1);
  EXPECT_EQ(RADIO_CreateAsChild(kInterfaces, 0, 0, 10, 10, parent, 1, WM_CF_SHOW), 0);
  EXPECT_EQ(STATIC_CreateAsChild("x", 0, 0, 0, 10, 10, 12345, 1, WM_CF_SHOW), 0);  // no such parent
}

// The window spans 100..159 by 100..119, so the checks below cover two pixels on the top and left
// edges and one on the bottom and right.
TEST_F(Widgets, BoxedLabel) {
  const WM_HWIN label = STATIC_CreateAsChild("Hello", 0, 100, 100, 60, 20, parent, 1, WM_CF_SHOW);
  STATIC_SetMask(label, STATIC_MASK_BOX);
  STATIC_SetBkColor(label, 0, 0x000000);
  STATIC_SetTextColor(label, 1, 0xFFFFFF);
  GUI_Exec();
  for (int x = 100; x <= 159; ++x) {
    for (const int y : {100, 101, 119}) EXPECT_EQ(lcd.at(x, y), 17) << x << "," << y;
  }
  for (int y = 100; y <= 119; ++y) {
    for (const int x : {100, 101, 159}) EXPECT_EQ(lcd.at(x, y), 17) << x << "," << y;
  }
  // Index 0 is the inside, cleared in background slot 0, which was set to black.
  EXPECT_EQ(lcd.at(158, 118), 0);  // the cleared inside in background 0
  EXPECT_EQ(lcd.at(102, 102), 0);
  // A long text stays inside (2, 2)-(right - 1, bottom - 1).
  STATIC_SetText(label, "WWWWWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWW\nWWWWW");
  STATIC_SetTextAlign(label, GUI_TA_HCENTER | GUI_TA_VCENTER);
  GUI_Exec();
  for (int x = 100; x <= 159; ++x) {
    for (const int y : {100, 101, 119}) EXPECT_EQ(lcd.at(x, y), 17) << x << "," << y;
  }
  for (int y = 100; y <= 119; ++y)
    for (const int x : {100, 101, 159}) EXPECT_EQ(lcd.at(x, y), 17) << x << "," << y;
}

TEST_F(Widgets, RuledLabel) {
  GUI_SetFont(&GUI_Font13B_ASCII);
  const int width = GUI_GetStringWidth("Ruled");  // 30
  const WM_HWIN label = STATIC_CreateAsChild("Ruled", 0, 10, 50, 100, 13, parent, 1, WM_CF_SHOW);
  STATIC_SetMask(label, STATIC_MASK_RULE);
  STATIC_SetBkColor(label, 1, 0x0000FF);
  guikit::setTextLog(true);
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 1u);
  // The window starts at x = 10, so 13 is 3 pixels in.
  EXPECT_EQ(log[0].x, 13);  // 3 pixels from the left
  for (int x = 0; x < 100; ++x) {
    // The rule runs from the text width plus 5 to the right edge: 35..99 within the window,
    // 45..109 on the screen.
    const bool rule = x >= width + 5 && x <= 99;
    EXPECT_EQ(lcd.at(10 + x, 50 + 6) == 5, rule) << x;  // half the height: 12 / 2
  }
  // No rule when text width + 5 passes the right edge.
  STATIC_SetText(label, "Ruled label text that is long");
  GUI_Exec();
  for (int x = 0; x < 100; ++x) EXPECT_NE(lcd.at(10 + x, 56), 5);
}

TEST_F(Widgets, CentredLabelsMoveTheirLeftEdgeFirst) {
  GUI_SetFont(&GUI_Font6x9);
  guikit::setTextLog(true);
  // Narrower than the window: the rectangle starts at (99 - 18 + 1) / 2 = 41, and the
  // text is centred in 41..99: 41 + (59 - 18) / 2 = 61.
  const WM_HWIN narrow = STATIC_CreateAsChild("abc", GUI_TA_HCENTER, 0, 0, 100, 9, parent, 1, WM_CF_SHOW);
  STATIC_SetFont(narrow, &GUI_Font6x9);
  // Wider than the window: centred in the whole window.
  const WM_HWIN wide = STATIC_CreateAsChild("abcdefghij", GUI_TA_HCENTER, 0, 20, 30, 9, parent, 2, WM_CF_SHOW);
  STATIC_SetFont(wide, &GUI_Font6x9);
  // A line break makes two lines.
  const WM_HWIN lines = STATIC_CreateAsChild("ab\ncd", 0, 0, 40, 30, 20, parent, 3, WM_CF_SHOW);
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  // One entry each for the narrow and wide labels, plus one per line of the two-line label, in
  // creation order.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].x, 61);
  // A 60-pixel text in a 30-pixel window: (30 - 60) / 2 = -15.
  EXPECT_EQ(log[1].x, -15);
  EXPECT_EQ(log[2].text, "ab");
  EXPECT_EQ(log[3].text, "cd");
  // The third label has no font set, so it draws in the default 13-pixel font and its second line
  // starts 13 rows lower.
  EXPECT_EQ(log[3].y, 40 + 13);
  EXPECT_EQ(log[3].font, "GUI_Font13B_ASCII");
  (void)lines;
}

TEST_F(Widgets, ColourSlotsOutsideTheTableChangeNothing) {
  const WM_HWIN label = STATIC_CreateAsChild("Hello", 0, 0, 0, 60, 13, parent, 1, WM_CF_SHOW);
  const WM_HWIN bar = SCROLLBAR_CreateAttached(parent, 0);
  GUI_Exec();
  const auto before = lcd.frame;
  // The label takes slots 0 and 1; -1, 2, 3 and 100 must change nothing.
  for (const int slot : {-1, 2, 3, 100}) {
    STATIC_SetBkColor(label, slot, 0x0000FF);
    STATIC_SetTextColor(label, slot, 0x0000FF);
  }
  // For the scroll bar, 2 is not among the slots tried, so only -1, 3 and 100 are shown to be
  // ignored.
  for (const int slot : {-1, 3, 100}) {
    SCROLLBAR_SetBkColor(bar, slot, 0x0000FF);
    SCROLLBAR_SetColor(bar, slot, 0x0000FF);
  }
  // No ignored slot marked anything for repainting.
  EXPECT_EQ(GUI_Exec(), 0);
  // A full repaint then has to reproduce the earlier frame, showing that no colour was stored
  // either.
  WM_InvalidateWindow(parent);
  GUI_Exec();
  EXPECT_EQ(lcd.frame, before);
}

TEST_F(Widgets, DefaultFontsAreCopiedAtCreation) {
  guikit::setTextLog(true);
  const WM_HWIN first = STATIC_CreateAsChild("one", 0, 0, 0, 60, 13, parent, 1, WM_CF_SHOW);
  EXPECT_EQ(STATIC_SetDefaultFont(&GUI_Font6x9), &GUI_Font6x9);
  const WM_HWIN second = STATIC_CreateAsChild("two", 0, 0, 20, 60, 13, parent, 2, WM_CF_SHOW);
  EXPECT_EQ(RADIO_GetDefaultFont(), &GUI_Font13B_ASCII);
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 2u);
  // The first label was created before the default changed and keeps the font it had at creation.
  EXPECT_EQ(log[0].font, "GUI_Font13B_ASCII");
  EXPECT_EQ(log[1].font, "GUI_Font6x9");
  // The default is global, so it is put back for the tests that follow.
  STATIC_SetDefaultFont(&GUI_Font13B_ASCII);
  (void)first;
  (void)second;
}

TEST_F(Widgets, IndirectCreation) {
  const WM_HWIN client = WM_CreateWindowAsChild(20, 30, 200, 100, parent, WM_CF_SHOW, parentCallback);
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 70, 40, 321, WM_CF_SHOW, 0};
  const WM_HWIN r = RADIO_CreateIndirect(&info, client, 10, 10, nullptr);
  GUI_RECT rect;
  WM_GetWindowRect(r, &rect);
  // The parent is at 0, 0 and the client at 20, 30, so 20 + 5 + 10 = 35 and 30 + 6 + 10 = 46.
  EXPECT_EQ(rect.x0, 35);
  EXPECT_EQ(rect.y0, 46);
  EXPECT_EQ(rect.x1 - rect.x0 + 1, 16);   // width 16
  EXPECT_EQ(rect.y1 - rect.y0 + 1, 100);  // height 0: the parent's client height
  EXPECT_EQ(WIDGET_GetObjID(r), 321);
  EXPECT_EQ(WIDGET_IsObjActive(r), 1);
  const WM_HWIN s = STATIC_CreateIndirect(&info, client, 10, 10, nullptr);
  WM_GetWindowRect(s, &rect);
  // The label takes the record's 70 by 40 as it stands, unlike the radio group.
  EXPECT_EQ(rect.x1 - rect.x0 + 1, 70);
  EXPECT_EQ(rect.y1 - rect.y0 + 1, 40);
  EXPECT_EQ(WIDGET_GetObjID(s), 321);
  EXPECT_EQ(STATIC_GetText(s), nullptr);
  // No record means no window, answered as 0.
  EXPECT_EQ(RADIO_CreateIndirect(nullptr, client, 0, 0, nullptr), 0);
}

TEST_F(Widgets, TheKitAnswersQueriesAndKeepsTheFocusBit) {
  const WM_HWIN r = RADIO_CreateAsChild(kInterfaces, 10, 10, 100, 60, parent, 77, WM_CF_SHOW);
  WM_MESSAGE id{WM_GET_ID, 0, 0, {0}};
  WM__SendMessage(r, &id);
  EXPECT_EQ(id.data.v, 77);
  GUI_RECT inside{};
  WM_MESSAGE rect{WM_GET_INSIDE_RECT, 0, 0, {0}};
  rect.data.p = &inside;
  WM__SendMessage(r, &rect);
  // A 100 by 60 group with a 2-pixel edge: 0 + 2 = 2, 99 - 2 = 97 and 59 - 2 = 57.
  EXPECT_EQ(inside.x0, 2);
  EXPECT_EQ(inside.y0, 2);
  EXPECT_EQ(inside.x1, 97);
  EXPECT_EQ(inside.y1, 57);
  EXPECT_TRUE(messages().empty());  // nothing reached the widget's own handling

  const WIDGET* header = WIDGET__GetHeader(r);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->State, 20);
  WM_SetFocus(r);
  // Gaining the focus adds 1 to State, and losing it takes that 1 away again.
  EXPECT_EQ(WIDGET__GetHeader(r)->State, 21);
  WM_SetFocus(parent);
  EXPECT_EQ(WIDGET__GetHeader(r)->State, 20);
  const WM_HWIN label = STATIC_CreateAsChild("x", 0, 0, 0, 10, 10, parent, 1, WM_CF_SHOW);
  EXPECT_EQ(WIDGET__GetHeader(label)->State, 4);
  EXPECT_EQ(WIDGET__GetHeader(label)->pEffect->EffectSize, 2);
}

TEST_F(Widgets, AnAttachedScrollBarNarrowsTheClientArea) {
  const WM_HWIN list = WM_CreateWindowAsChild(10, 10, 100, 80, parent, WM_CF_SHOW, parentCallback);
  received.clear();
  const WM_HWIN bar = SCROLLBAR_CreateAttached(list, 0);
  ASSERT_NE(bar, 0);
  // The list's callback records too, so the bar's client-change message, from the bar, arrives
  // here.
  EXPECT_EQ(received, (std::vector<Received>{{WM_NOTIFY_CLIENTCHANGE, bar, 0}}));
  GUI_RECT r;
  WM_GetClientRect(list, &r);
  // The list spans 10..109 on the screen; the bar takes its right 10 pixels, 100..109, over its
  // full height to 89, and the client area shrinks from 99 to 89.
  EXPECT_EQ(r.x1, 89);
  WM_GetWindowRect(bar, &r);
  EXPECT_EQ(r.x0, 100);
  EXPECT_EQ(r.x1, 109);
  EXPECT_EQ(r.y1, 89);
  EXPECT_EQ(SCROLLBAR_GetAttached(list), bar);

  // The owner moves it; a change of value notifies the owner.
  received.clear();
  const WM_SCROLL_STATE state{20, 3, 5};
  WIDGET__SetScrollState(list, &state);
  EXPECT_EQ(SCROLLBAR_GetValue(bar), 3);
  SCROLLBAR_SetValue(bar, 50);  // limited to items - page
  // The value is capped at 20 items - 5 per page = 15.
  EXPECT_EQ(SCROLLBAR_GetValue(bar), 15);
  // The list only records the single change from SetValue; setting the state through the owner
  // added nothing.
  EXPECT_EQ(received, (std::vector<Received>{{WM_NOTIFY_PARENT, bar, WM_NOTIFICATION_VALUE_CHANGED}}));
  WM_HideWindow(bar);
  EXPECT_EQ(WM_IsVisible(bar), 0);
  WM_DeleteWindow(bar);
  WM_GetClientRect(list, &r);
  // Deleting the bar gives the 10 pixels back to the client area.
  EXPECT_EQ(r.x1, 99);
}

TEST_F(Widgets, FrameWindowsKeepTheirTitleAndCoverTheirArea) {
  const WM_HWIN frame = FRAMEWIN_Create("Main window", nullptr, WM_CF_SHOW, 0, 0, 320, 240);
  const WM_HWIN hidden = FRAMEWIN_Create("Status bar window", nullptr, 0, 0, 187, 320, 53);
  GUI_RECT r;
  WM_GetClientRect(frame, &r);
  // The client area is the full 320 by 240, 0..319 and 0..239.
  EXPECT_EQ(r.x1, 319);
  EXPECT_EQ(r.y1, 239);
  EXPECT_EQ(WM_IsVisible(frame), 1);
  // Created without WM_CF_SHOW, so it stays hidden and the tree dump marks it so.
  EXPECT_EQ(WM_IsVisible(hidden), 0);
  const std::string tree = guikit::dumpWindowTree();
  EXPECT_NE(tree.find("FRAMEWIN \"Main window\""), std::string::npos);
  EXPECT_NE(tree.find("hidden FRAMEWIN \"Status bar window\""), std::string::npos);
  const WM_HWIN r1 = RADIO_CreateAsChild(kInterfaces, 0, 0, 50, 50, frame, 9, WM_CF_SHOW);
  STATIC_CreateAsChild("Label", 0, 0, 60, 50, 13, frame, 10, WM_CF_SHOW);
  RADIO_SetSel(r1, 2);
  const std::string widgets = guikit::dumpWindowTree();
  // The dump lists a radio group's id, its selection and its items joined by '|'.
  EXPECT_NE(widgets.find("RADIO id=9 sel=2 \"GPIB|USB|LAN\""), std::string::npos) << widgets;
  EXPECT_NE(widgets.find("STATIC id=10 \"Label\""), std::string::npos) << widgets;
}

}  // namespace

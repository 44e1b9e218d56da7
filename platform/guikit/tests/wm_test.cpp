// The window manager on a display in memory: painting, invalidation, visibility,
// deletion, messages, focus, keys and the restart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gui/shell/GuiPort.h"
#include "platform/guikit/WM.h"
#include "platform/guikit/WindowTree.h"
#include "platform/clock.h"
#include "platform/guikit/tests/memory_lcd.h"

#include <algorithm>

namespace {

using guikit::testing::MemoryLcd;

// One recorded message. data holds the key code for WM_KEY, 0 for paint and create, and data.v for
// anything else.
struct Event {
  WM_HWIN window;
  int id;
  long data;
  bool operator==(const Event&) const = default;
};

// These globals are shared by recorder and the tests, and SetUp clears them.
std::vector<Event> events;
std::map<WM_HWIN, GUI_COLOR> colours;            // the fill colour of each recording window
std::map<WM_HWIN, void (*)(WM_MESSAGE*)> extras;  // what a window does beyond recording

// Records every message and fills the client area in the window's colour when painted;
// keys are consumed unless a test asks otherwise.
void recorder(WM_MESSAGE* msg) {
  // Paint and create are recorded with 0 because their data is not compared.
  long data = msg->data.v;
  // For a key, data.p points to a WM_KEY_INFO, and only its key code is kept.
  if (msg->id == WM_KEY) data = static_cast<const WM_KEY_INFO*>(msg->data.p)->key;
  events.push_back({msg->target, msg->id, msg->id == WM_PAINT || msg->id == WM_CREATE ? 0 : data});
  if (msg->id == WM_PAINT) {
    GUI_SetColor(colours[msg->target]);
    GUI_RECT r;
    WM_GetClientRect(msg->target, &r);
    GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
  }
  // The extra runs after the record is taken, so any message it sends is recorded after the one
  // that triggered it.
  if (const auto it = extras.find(msg->target); it != extras.end()) it->second(msg);
}

// Passes keys on.
void passKeys(WM_MESSAGE* msg) {
  // Without this, recorder alone consumes a key. Passing it to WM_DefaultProc lets it go on to the
  // parent, as the key test shows.
  if (msg->id == WM_KEY) WM_DefaultProc(msg);
}

class WindowManager : public ::testing::Test {
 protected:
  // GUI_Init empties the window tree. kNone then removes any key source, so GUI_Exec polls no keys
  // unless a test installs some.
  void SetUp() override {
    GUI_Init();
    events.clear();
    colours.clear();
    extras.clear();
    GUI_SetGUIALAPIs(&kNone);
  }
  // Key sources installed by tests are locals of those tests, so the registration is reset once
  // each test ends.
  void TearDown() override { GUI_SetGUIALAPIs(&kNone); }

  // With the default WM_CF_SHOW the window is created visible, and flags 0 creates it hidden.
  // extra is the number of bytes later returned by WM_GetExtraData.
  WM_HWIN make(int x0, int y0, int w, int h, WM_HWIN parent, GUI_COLOR colour, int flags = WM_CF_SHOW, int extra = 0) {
    const WM_HWIN handle = WM_CreateWindowAsChild(x0, y0, w, h, parent, flags, recorder, extra);
    colours[handle] = colour;
    return handle;
  }
  // Returns the recorded messages with the given id, in order, and drops all recorded messages,
  // including those with other ids.
  std::vector<Event> take(int id) {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.id == id) out.push_back(e);
    events.clear();
    return out;
  }
  // Repaints everything now and forgets the messages.
  void settle() {
    // Runs one execution step, repainting every invalid window, and then discards what was
    // recorded.
    GUI_Exec();
    events.clear();
  }

  static constexpr GUIALAPIList kNone{nullptr, nullptr};
  // As a member, the display is built before SetUp calls GUI_Init and destroyed after TearDown.
  MemoryLcd lcd;
};

TEST_F(WindowManager, OverlappingWindowsPaintInCreationOrderAndRepaintOnlyWhereInvalid) {
  const WM_HWIN a = make(10, 10, 100, 100, 0, 0x0000FF);  // red, 5
  const WM_HWIN b = make(50, 50, 100, 100, 0, 0x00FF00);  // green, 30
  const WM_HWIN c = make(150, 10, 60, 60, 0, 0xFF0000);   // blue, 220
  // The first step paints all three windows in the order they were created.
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{a, WM_PAINT, 0}, {b, WM_PAINT, 0}, {c, WM_PAINT, 0}}));
  EXPECT_EQ(lcd.at(20, 20), 5);
  // The point (20,20) lies only in a. The point (60,60) lies in both a and b, and b, painted
  // later, wins.
  EXPECT_EQ(lcd.at(60, 60), 30);  // b lies above a
  EXPECT_EQ(lcd.at(160, 20), 220);

  // Index 9 marks every pixel that the next step does not touch.
  lcd.clear(9);
  // Invalidating a repaints a and also b, which overlaps it.
  WM_InvalidateWindow(a);
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{a, WM_PAINT, 0}, {b, WM_PAINT, 0}}));  // c lies apart
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // a spans 10..109 on both axes. Inside it, b's part from 50 onwards gives 30. b's part
      // outside a (up to 149) stays 9, so b's paint is clipped to the invalid area.
      const bool inA = x >= 10 && x <= 109 && y >= 10 && y <= 109;
      const int want = !inA ? 9 : (x >= 50 && y >= 50 ? 30 : 5);
      ASSERT_EQ(lcd.at(x, y), want) << x << "," << y;
    }
  // GUI_Exec returns 0 when there is nothing to do.
  EXPECT_EQ(GUI_Exec(), 0);  // nothing left
}

TEST_F(WindowManager, HiddenChildrenAreNotPaintedUntilShown) {
  const WM_HWIN parent = make(0, 0, 100, 100, 0, 0x0000FF);
  // Flags 0 creates the child hidden.
  const WM_HWIN child = make(10, 10, 20, 20, parent, 0x00FF00, 0);
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{parent, WM_PAINT, 0}}));
  // The point (15,15) lies under the hidden child, so it shows the parent's 5.
  EXPECT_EQ(lcd.at(15, 15), 5);
  EXPECT_EQ(WM_IsVisible(child), 0);
  WM_ShowWindow(child);
  EXPECT_EQ(WM_IsVisible(child), 1);
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{child, WM_PAINT, 0}}));
  EXPECT_EQ(lcd.at(15, 15), 30);
  // Hiding the child invalidates its area in the parent.
  WM_HideWindow(child);  // the parent repaints the area
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{parent, WM_PAINT, 0}}));
  EXPECT_EQ(lcd.at(15, 15), 5);
  WM_HideWindow(parent);
  EXPECT_EQ(WM_IsVisible(child), 0);  // shown itself, but under a hidden parent
}

// The paint layouts: where each window's colour ends up.
struct Layout {
  const char* name;
  struct Win {
    // -2 marks a slot beyond count, which is never read.
    int x0, y0, w, h, parentIndex;  // -1: top level
    GUI_COLOR colour;
  } wins[3];
  int count;
  // A screen point and the index expected there. 9 is the cleared background.
  struct Probe {
    int x, y, index;
  } probes[4];
};

TEST_F(WindowManager, PaintOrderAndClippingByLayout) {
  const Layout layouts[] = {
      {"siblings", {{0, 0, 50, 50, -1, 0x0000FF}, {10, 10, 50, 50, -1, 0x00FF00}, {20, 20, 50, 50, -1, 0xFF0000}}, 3,
       {{5, 5, 5}, {15, 15, 30}, {25, 25, 220}, {65, 65, 220}}},
      {"nesting", {{0, 0, 100, 100, -1, 0x0000FF}, {10, 10, 50, 50, 0, 0x00FF00}, {10, 10, 20, 20, 1, 0xFF0000}}, 3,
       {{5, 5, 5}, {15, 15, 30}, {25, 25, 220}, {55, 55, 30}}},
      {"child outside its parent", {{0, 0, 40, 40, -1, 0x0000FF}, {30, 30, 40, 40, 0, 0x00FF00}, {0, 0, 0, 0, -2, 0}}, 2,
       {{35, 35, 30}, {45, 45, 9}, {39, 39, 30}, {5, 5, 5}}},
      {"zero size takes the parent's client", {{100, 100, 30, 30, -1, 0x0000FF}, {0, 0, 0, 0, 0, 0x00FF00}, {0, 0, 0, 0, -2, 0}}, 2,
       {{100, 100, 30}, {129, 129, 30}, {130, 130, 9}, {99, 99, 9}}},
  };
  for (const Layout& l : layouts) {
    // Each layout starts from an empty tree, so windows from the previous layout are gone.
    GUI_Init();
    lcd.clear(9);
    std::vector<WM_HWIN> hs;
    for (int i = 0; i < l.count; ++i) {
      const auto& w = l.wins[i];
      // A parentIndex always names an earlier entry, so that window's handle is already in hs.
      hs.push_back(make(w.x0, w.y0, w.w, w.h, w.parentIndex < 0 ? 0 : hs[static_cast<std::size_t>(w.parentIndex)], w.colour));
    }
    GUI_Exec();
    for (const auto& p : l.probes) {
      // In "child outside its parent", the child spans 30..69 inside a parent of 0..39, so (35,35)
      // and (39,39) get 30 while (45,45) stays 9. In the zero-size case, the child fills the
      // parent's client 100..129, so (129,129) gets 30 and (130,130) stays 9.
      const int want = p.index;
      EXPECT_EQ(lcd.at(p.x, p.y), want) << l.name << " at " << p.x << "," << p.y;
    }
  }
}

// The main window's paint shows an inactive screen, paints it at once and hides it.
WM_HWIN inactiveScreen = 0;
void paintsInactiveScreen(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  WM_ShowWindow(inactiveScreen);
  WM_Paint(inactiveScreen);
  WM_HideWindow(inactiveScreen);
}

TEST_F(WindowManager, AScreenPaintedInsideAnotherPaintEndsInOneExecAndStaysOnTheScreen) {
  const WM_HWIN main = make(0, 0, 320, 240, 0, 0x0000FF);
  inactiveScreen = make(80, 21, 240, 165, 0, 0x00FF00, 0);
  extras[main] = paintsInactiveScreen;
  // One step paints both windows and returns 1 because it did work.
  EXPECT_EQ(GUI_Exec(), 1);
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{main, WM_PAINT, 0}, {inactiveScreen, WM_PAINT, 0}}));
  // The point (100,100) lies in the screen at (80,21)-(319,185) and keeps its 30 after the screen
  // is hidden. The point (10,100), outside it, shows main's 5.
  EXPECT_EQ(lcd.at(100, 100), 30);
  EXPECT_EQ(lcd.at(10, 100), 5);
  EXPECT_EQ(WM_IsVisible(inactiveScreen), 0);
  // Hiding the screen during main's paint left nothing invalid for a second step.
  EXPECT_EQ(GUI_Exec(), 0);
}

TEST_F(WindowManager, KeysGoToTheFocusAndUpTheTreeUntilConsumed) {
  const WM_HWIN parent = make(0, 0, 100, 100, 0, 0);
  const WM_HWIN child = make(0, 0, 50, 50, parent, 0);
  const WM_HWIN grandchild = make(0, 0, 10, 10, child, 0);
  extras[grandchild] = passKeys;
  settle();
  WM_SetFocus(grandchild);
  events.clear();
  // The key 13 is pressed. grandchild passes it on, child's recorder consumes it, and parent never
  // sees it.
  EXPECT_EQ(WM_OnKey(13, 1), 1);
  EXPECT_EQ(take(WM_KEY), (std::vector<Event>{{grandchild, WM_KEY, 13}, {child, WM_KEY, 13}}));

  // Nobody consumes: the one-key buffer takes the first key, a second is lost.
  extras[child] = passKeys;
  extras[parent] = passKeys;
  // These are static so that the capture-less lambdas below can reach them.
  static int polled;
  static std::vector<std::uint8_t> waiting;
  polled = 0;
  waiting = {17, 19};
  // The first function reports whether a key is waiting, and the second takes the first waiting
  // key.
  const GUIALAPIList pair{[] { return static_cast<int>(!waiting.empty()); },
                          [](std::uint8_t* code) {
                            *code = waiting.front();
                            waiting.erase(waiting.begin());
                            ++polled;
                            return 1;
                          }};
  GUI_SetGUIALAPIs(&pair);
  EXPECT_EQ(GUI_Exec(), 1);
  // Both waiting keys are read in the one step. Each passes through all three windows, giving 2 ×
  // 3 = 6 WM_KEY records.
  EXPECT_EQ(polled, 2);
  EXPECT_EQ(take(WM_KEY).size(), 6u);
  // The unconsumed 17 went into the one-key buffer and 19 found it full. GUI_GetKey empties the
  // buffer, so the second call gives 0.
  EXPECT_EQ(GUI_GetKey(), 17);
  EXPECT_EQ(GUI_GetKey(), 0);
  int pressed = 0;
  // The key state reports the last key read, 19, as pressed.
  EXPECT_EQ(GUI_GetKeyState(&pressed), 19);
  EXPECT_EQ(pressed, 1);
}

TEST_F(WindowManager, TheExecDeliversEveryWaitingKeyInOneCall) {
  const WM_HWIN w = make(0, 0, 10, 10, 0, 0);
  settle();
  WM_SetFocus(w);
  static std::vector<std::uint8_t> waiting;
  waiting = {1, 2, 3};
  const GUIALAPIList pair{[] { return static_cast<int>(!waiting.empty()); },
                          [](std::uint8_t* code) {
                            *code = waiting.front();
                            waiting.erase(waiting.begin());
                            return 1;
                          }};
  events.clear();
  GUI_SetGUIALAPIs(&pair);
  EXPECT_EQ(GUI_Exec(), 1);
  // All three waiting keys arrive in one step, in the order they were read.
  EXPECT_EQ(take(WM_KEY), (std::vector<Event>{{w, WM_KEY, 1}, {w, WM_KEY, 2}, {w, WM_KEY, 3}}));
  EXPECT_EQ(GUI_Exec(), 0);
}

// One poll scenario. bufferedBefore is the key stored before polling, with 0 meaning none. answer
// is both the expected GUI_PollKeyMsg result and the expected pressed flag. bufferAfter is what
// GUI_GetKey then returns.
struct PollCase {
  const char* name;
  bool installed;
  bool keyWaiting;
  bool readFails;  // the poll reports a key that the read cannot take
  bool focus;      // a focus window that consumes
  int bufferedBefore;
  int answer;
  int bufferAfter;
};

TEST_F(WindowManager, PollingOneKey) {
  const PollCase cases[] = {
      {"no functions", false, true, false, true, 0, 0, 0},
      {"nothing waiting", true, false, false, true, 0, 0, 0},
      {"taken", true, true, false, true, 0, 1, 0},
      {"not taken, empty buffer", true, true, false, false, 0, 1, 42},
      {"not taken, full buffer", true, true, false, false, 7, 1, 7},
      {"read fails, focus window", true, true, true, true, 0, 0, 0},
      {"read fails, empty buffer", true, true, true, false, 0, 0, 0},
  };
  static bool keyWaiting;
  static bool readFails;
  for (const PollCase& c : cases) {
    GUI_Init();
    events.clear();
    keyWaiting = c.keyWaiting;
    readFails = c.readFails;
    // The capture-less lambdas read the case through the statics above.
    const GUIALAPIList pair{[] { return static_cast<int>(keyWaiting); },
                            [](std::uint8_t* code) {
                              // A failed read leaves keyWaiting set, so the poll still reports a
                              // key.
                              if (readFails) return -1;
                              *code = 42;
                              keyWaiting = false;
                              return 1;
                            }};
    GUI_SetGUIALAPIs(c.installed ? &pair : &kNone);
    // A window made by make uses recorder, which consumes keys.
    if (c.focus) WM_SetFocus(make(0, 0, 5, 5, 0, 0));
    if (c.bufferedBefore) GUI_StoreKey(c.bufferedBefore);
    EXPECT_EQ(GUI_PollKeyMsg(), c.answer) << c.name;
    // A WM_KEY is recorded only when a key was read and a focus window exists.
    EXPECT_EQ(take(WM_KEY).size(), static_cast<std::size_t>(c.answer && c.focus ? 1 : 0)) << c.name;
    EXPECT_EQ(GUI_GetKey(), c.bufferAfter) << c.name;
    int pressed = 0;
    // The key state shows 42 only when the read succeeded, and 0 otherwise.
    EXPECT_EQ(GUI_GetKeyState(&pressed), c.answer ? 42 : 0) << c.name;
    EXPECT_EQ(pressed, c.answer) << c.name;
  }
  GUI_SetGUIALAPIs(&kNone);
  // With both functions null, polling reports no key and reading returns -1.
  EXPECT_EQ(kbd_poll(), 0);
  std::uint8_t code = 0;
  EXPECT_EQ(kbd_read(&code), -1);
  EXPECT_EQ(GUI_SetGUIALAPIs(nullptr), nullptr);
}

// A callback put in place of a window's own gets its messages and can pass them on to the
// one it replaced.
TEST_F(WindowManager, ACallbackPutInPlaceGetsTheMessagesFirst) {
  const WM_HWIN w = make(0, 0, 10, 10, 0, 0);
  settle();
  // These are static so that the capture-less replacement can call the callback it displaced.
  static WM_CALLBACK replaced;
  static int seen;
  seen = 0;
  // WM_SetCallback returns the callback it replaces, here recorder.
  replaced = WM_SetCallback(w, [](WM_MESSAGE* msg) {
    if (msg->id == WM_KEY) ++seen;
    // Forwarding keeps recorder's recording and its consumption of keys.
    replaced(msg);
  });
  EXPECT_EQ(replaced, &recorder);
  WM_SetFocus(w);
  events.clear();
  EXPECT_EQ(WM_OnKey(13, 1), 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(take(WM_KEY), (std::vector<Event>{{w, WM_KEY, 13}}));
  // For handle 0 nothing is replaced, and the result is null.
  EXPECT_EQ(WM_SetCallback(0, &recorder), nullptr);
}

// A key source that keeps reporting a key it cannot read: the step delivers nothing and
// ends.
TEST_F(WindowManager, TheExecEndsWhenTheKeyReadKeepsFailing) {
  const WM_HWIN w = make(0, 0, 10, 10, 0, 0);
  settle();
  WM_SetFocus(w);
  static int reads;
  reads = 0;
  // The poll always reports a key, and the read always fails.
  const GUIALAPIList failing{[] { return 1; },
                             [](std::uint8_t*) {
                               ++reads;
                               return -1;
                             }};
  GUI_SetGUIALAPIs(&failing);
  events.clear();
  EXPECT_EQ(GUI_Exec(), 0);
  // The step tries the read once, delivers nothing and returns 0, rather than looping on the
  // reported key.
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(take(WM_KEY).empty());
  EXPECT_EQ(GUI_GetKey(), 0);
}

TEST_F(WindowManager, StoredKeyMessagesReplaceEachOtherAndGoFirst) {
  const WM_HWIN w = make(0, 0, 10, 10, 0, 0);
  settle();
  WM_SetFocus(w);
  events.clear();
  GUI_StoreKeyMsg(77, 1);
  GUI_StoreKeyMsg(77, 1);
  GUI_StoreKeyMsg(16, 1);
  // Each stored key message overwrote the previous one, so only 16 arrives. It is delivered in the
  // first step, and the second step has nothing left to do.
  EXPECT_EQ(GUI_Exec(), 1);
  EXPECT_EQ(take(WM_KEY), (std::vector<Event>{{w, WM_KEY, 16}}));
  EXPECT_EQ(GUI_Exec(), 0);
}

TEST_F(WindowManager, DeletingGivesTheDeleteMessageDeepestFirstAndKillsTheHandles) {
  // parent and child each get 8 extra bytes, and grandchild gets none.
  const WM_HWIN parent = make(0, 0, 100, 100, 0, 0, WM_CF_SHOW, 8);
  const WM_HWIN child = make(0, 0, 50, 50, parent, 0, WM_CF_SHOW, 8);
  const WM_HWIN grandchild = make(0, 0, 10, 10, child, 0);
  settle();
  WM_SetFocus(child);
  events.clear();
  const int live = guikit::liveAllocations();
  WM_DeleteWindow(parent);
  EXPECT_EQ(take(WM_DELETE), (std::vector<Event>{{grandchild, WM_DELETE, 0}, {child, WM_DELETE, 0}, {parent, WM_DELETE, 0}}));
  // The focus was on child, which is now gone, so no window has the focus.
  EXPECT_EQ(WM_GetFocus(), 0);
  // Deleting the windows released two allocations, matching the two blocks of extra bytes.
  EXPECT_EQ(guikit::liveAllocations(), live - 2);
  for (const WM_HWIN h : {parent, child, grandchild}) EXPECT_EQ(WM_IsWindow(h), 0);

  // Stale handles do nothing.
  WM_MESSAGE msg{200, 0, 0, {0}};
  msg.data.v = 5;
  WM__SendMessage(child, &msg);
  EXPECT_EQ(msg.target, 0);
  EXPECT_EQ(msg.data.v, 5);
  WM_InvalidateWindow(child);
  EXPECT_EQ(WM_SetFocus(child), 0);
  EXPECT_EQ(WM_GetFocus(), 0);
  EXPECT_EQ(WM_GetExtraData(child), nullptr);
  EXPECT_TRUE(events.empty());
  // A new window gets a handle different from each deleted one, so a stale handle cannot reach it.
  const WM_HWIN next = make(0, 0, 5, 5, 0, 0);
  EXPECT_NE(next, parent);
  EXPECT_NE(next, child);
  EXPECT_NE(next, grandchild);
}

TEST_F(WindowManager, DeleteExInvalidatesTheAreaBelowOnlyWhenAsked) {
  const WM_HWIN below = make(0, 0, 100, 100, 0, 0x0000FF);
  const WM_HWIN box = make(10, 10, 20, 20, 0, 0x00FF00);
  const WM_HWIN other = make(50, 50, 20, 20, 0, 0x00FF00);
  settle();
  // Flag 0 deletes the window without invalidating anything, so box's green stays on the screen.
  WM_DeleteWindowEx(box, 0);
  GUI_Exec();
  EXPECT_TRUE(take(WM_PAINT).empty());
  EXPECT_EQ(lcd.at(15, 15), 30);  // left on the screen
  // Flag 1 invalidates the area below, so below repaints over where other was.
  WM_DeleteWindowEx(other, 1);
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{below, WM_PAINT, 0}}));
  EXPECT_EQ(lcd.at(55, 55), 5);
}

TEST_F(WindowManager, FocusMovesWithMessages) {
  const WM_HWIN a = make(0, 0, 10, 10, 0, 0);
  const WM_HWIN b = make(0, 0, 10, 10, 0, 0);
  // No window had the focus, so the first call returns 0.
  EXPECT_EQ(WM_SetFocus(a), 0);
  events.clear();
  EXPECT_EQ(WM_SetFocus(b), a);
  // The old focus is told first, with 0, and the new focus then with 1.
  EXPECT_EQ(take(WM_SET_FOCUS), (std::vector<Event>{{a, WM_SET_FOCUS, 0}, {b, WM_SET_FOCUS, 1}}));
  EXPECT_EQ(WM_GetFocus(), b);
}

// A message box whose key handler asks its parent to delete it; the parent does so on
// the box's message, and the box then touches its own record.
WM_HWIN parentOfBox = 0;
WM_HWIN theBox = 0;
void boxParent(WM_MESSAGE* msg) {
  // Message 122 comes from the box, so its source is the window to delete.
  if (msg->id == 122) WM_DeleteWindow(msg->source);
  if (msg->id == 151) WM_DeleteWindow(msg->target);  // a screen that deletes itself
}
void box(WM_MESSAGE* msg) {
  if (msg->id != WM_KEY) return;
  // The 16 extra bytes serve as the box's int record.
  auto* record = static_cast<int*>(WM_GetExtraData(msg->target));
  WM_MESSAGE answer{122, 0, 0, {0}};
  // The parent deletes the box during this call, while the box's handler is still running.
  WM_SendToParent(msg->target, &answer);
  *record += 1;  // still allocated until the outermost dispatch returns
  // The handle is already dead, so the query gives null even though the memory is still held.
  EXPECT_EQ(WM_GetExtraData(msg->target), nullptr);
}

TEST_F(WindowManager, WindowsDeletedInsideTheirOwnHandlersStayUntilTheDispatchEnds) {
  // These windows are created directly, without make, so their callbacks are box and boxParent
  // rather than recorder.
  parentOfBox = WM_CreateWindowAsChild(0, 0, 100, 100, 0, WM_CF_SHOW, boxParent);
  theBox = WM_CreateWindowAsChild(10, 10, 50, 30, parentOfBox, WM_CF_SHOW, box, 16);
  WM_SetFocus(theBox);
  EXPECT_EQ(WM_OnKey(13, 1), 1);
  // Once the outermost dispatch has returned, the box is gone and the focus is cleared.
  EXPECT_EQ(WM_IsWindow(theBox), 0);
  EXPECT_EQ(WM_GetFocus(), 0);

  WM_MESSAGE close{151, 0, 0, {0}};
  // Message 151 makes the parent delete itself inside its own handler.
  WM__SendMessage(parentOfBox, &close);
  EXPECT_EQ(WM_IsWindow(parentOfBox), 0);
  // Every extra-bytes block is released once that dispatch ends.
  EXPECT_EQ(guikit::liveAllocations(), 0);
}

// A paint that creates and deletes a window.
void createsAndDeletes(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  // A child with 4 extra bytes is created and deleted at once, inside the paint.
  const WM_HWIN temp = WM_CreateWindowAsChild(0, 0, 10, 10, msg->target, WM_CF_SHOW, recorder, 4);
  WM_DeleteWindow(temp);
}

TEST_F(WindowManager, WindowsCreatedAndDeletedDuringAPaintPass) {
  const WM_HWIN w = make(0, 0, 50, 50, 0, 0x0000FF);
  make(60, 0, 50, 50, 0, 0x00FF00);
  extras[w] = createsAndDeletes;
  // The temporary window leaves nothing invalid, so the second step has no work, and the other
  // window was still painted.
  EXPECT_EQ(GUI_Exec(), 1);
  EXPECT_EQ(GUI_Exec(), 0);
  EXPECT_EQ(lcd.at(65, 5), 30);
}

TEST_F(WindowManager, ExtraBytesThatCannotBeAllocatedLeaveNoWindow) {
  const std::string before = guikit::dumpWindowTree();
  // The next allocation, that of the 20 extra bytes, fails.
  guikit::failNextAllocations(1);
  // Creation then returns 0, leaves the tree unchanged and sends no WM_CREATE.
  EXPECT_EQ(WM_CreateWindowAsChild(0, 0, 10, 10, 0, WM_CF_SHOW, recorder, 20), 0);
  EXPECT_EQ(guikit::dumpWindowTree(), before);
  EXPECT_TRUE(events.empty());
  // Only one allocation was made to fail, so the next creation succeeds.
  EXPECT_NE(WM_CreateWindowAsChild(0, 0, 10, 10, 0, WM_CF_SHOW, recorder, 20), 0);
}

TEST_F(WindowManager, GeometryAndTheTree) {
  const WM_HWIN frame = make(0, 187, 320, 53, 0, 0);
  // A zero size makes the child take its parent's client area.
  const WM_HWIN client = make(0, 0, 0, 0, frame, 0, WM_CF_SHOW | 8);
  // This label is what the dump prints for the frame.
  guikit::setWindowType(frame, "FRAMEWIN");
  GUI_RECT r;
  // The window rectangle is in screen coordinates: (0,187)-(319,239).
  WM_GetWindowRect(client, &r);
  EXPECT_EQ(r.y0, 187);
  EXPECT_EQ(r.x1, 319);
  EXPECT_EQ(r.y1, 239);
  // The client rectangle is relative to the window: 0..319 by 0..52, since the frame is 53 pixels
  // high.
  WM_GetClientRect(client, &r);
  EXPECT_EQ(r.x1, 319);
  EXPECT_EQ(r.y1, 52);
  EXPECT_EQ(WM_GetParent(client), frame);
  EXPECT_EQ(WM_GetParent(frame), WM_GetDesktopWindow());
  WM_SetFocus(client);
  const std::string d = std::to_string(WM_GetDesktopWindow());
  const std::string f = std::to_string(frame);
  const std::string c = std::to_string(client);
  // Each dump line shows the handle, its parent, the screen rectangle, the visibility, and then
  // the type or "focus window", indented two spaces per depth. The desktop's parent is 0.
  EXPECT_EQ(guikit::dumpWindowTree(), d + " parent 0 (0,0)-(319,239) visible desktop\n" +
                                          "  " + f + " parent " + d + " (0,187)-(319,239) visible FRAMEWIN\n" +
                                          "    " + c + " parent " + f + " (0,187)-(319,239) visible focus window\n");
  // Drawing is relative to the selected window and clipped to it.
  WM_SelectWindow(client);
  GUI_SetColor(0x0000FF);
  // The rectangle (-5,-5)-(2,2) is relative to the client at (0,187) and is clipped to it. Only
  // screen (0,187)-(2,189) is filled, so (2,189) gets 5 and (2,186) above stays 0.
  GUI_FillRect(-5, -5, 2, 2);
  WM_SelectWindow(0);
  EXPECT_EQ(lcd.at(2, 189), 5);
  EXPECT_EQ(lcd.at(2, 186), 0);
}

TEST_F(WindowManager, ARestartLeavesAnEmptyTree) {
  const WM_HWIN a = make(0, 0, 50, 50, 0, 0x0000FF, WM_CF_SHOW, 32);
  const WM_HWIN b = make(0, 0, 10, 10, a, 0x00FF00, WM_CF_SHOW, 32);
  settle();
  WM_SetFocus(b);
  GUI_StoreKeyMsg(13, 1);
  GUI_StoreKey(5);
  events.clear();
  // The restart drops the windows without WM_DELETE, frees their extra data, and clears the focus,
  // the key buffer and the stored key message.
  GUI_Init();
  EXPECT_TRUE(events.empty());  // no delete messages
  EXPECT_EQ(guikit::liveAllocations(), 0);
  EXPECT_EQ(WM_IsWindow(a), 0);
  EXPECT_EQ(WM_IsWindow(b), 0);
  EXPECT_EQ(WM_GetFocus(), 0);
  EXPECT_EQ(GUI_GetKey(), 0);
  const std::string tree = guikit::dumpWindowTree();
  // Only the desktop's line is left.
  EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 1);
  EXPECT_EQ(GUI_Exec(), 0);  // the stored key message is gone
  EXPECT_TRUE(events.empty());
  WM_Init();  // changes nothing after GUI_Init
  lcd.clear(9);
  const WM_HWIN c = make(0, 0, 20, 20, 0, 0x00FF00);
  // Handles after the restart differ from those before it.
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  GUI_Exec();
  EXPECT_EQ(take(WM_PAINT), (std::vector<Event>{{c, WM_PAINT, 0}}));
  EXPECT_EQ(lcd.at(5, 5), 30);
}

TEST_F(WindowManager, TheDelayGoesThroughTheClockSeam) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  // The delay advances the virtual clock by its argument in milliseconds.
  GUI_X_Delay(2000);
  EXPECT_EQ(clock.nowMs(), 2000u);
  EXPECT_EQ(GUI_X_GetTime(), 0);
}

}  // namespace

namespace {

void invalidatesItself(WM_MESSAGE* msg) {
  // Invalidating itself on each paint keeps the window invalid forever.
  if (msg->id == WM_PAINT) WM_InvalidateWindow(msg->target);
}

TEST_F(WindowManager, TheExecGivesUpAfterThirtyTwoPassesWithOneWarning) {
  const WM_HWIN w = make(0, 0, 10, 10, 0, 0);
  extras[w] = invalidatesItself;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GUI_Exec(), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The step stops after 32 paint passes and still returns 1. It writes exactly one line to
  // stderr, and that line names the limit.
  EXPECT_EQ(take(WM_PAINT).size(), 32u);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_NE(err.find("32 repaint passes"), std::string::npos);
}

}  // namespace

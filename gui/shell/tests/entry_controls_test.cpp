// The two-field entry and the address entry under a parent window that records what
// reaches it. Keys come through the kit's focus (WM_OnKey); the editing state (cursor
// field, edit flag, typed digits) is read from the window tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/TextPattern.h"
#include "gui/shell/EditCombCtrl.h"
#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/TextLog.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

// The parent: records what reaches it; of message 146 the value it points to.
void entryParent(WM_MESSAGE* msg) {
  // Storing the dereferenced value inside the handler lets a commit be compared as a plain number
  // in the tables, with C as the id. Every other message keeps the shared recorder's format.
  if (msg->id == msgs::kEditDone)
    received.push_back({msg->id, msg->source, *static_cast<const std::uint32_t*>(msg->data.p)});
  else
    guikit::testing::recordingParent(msg);
}

// The defaults (-1, -1, "") are what editState returns when the window's line is missing or does
// not match. Such a failed read then compares unequal to the states the tests expect.
struct EditState {
  int cursor = -1;
  int edit = -1;
  std::string typed;
  // The defaulted comparison checks all three members; EXPECT_EQ needs it.
  bool operator==(const EditState&) const = default;
};

// Lets gtest print both sides of a failed EditState comparison, for example `cursor 1, edit 0,
// typed "3"`.
std::ostream& operator<<(std::ostream& os, const EditState& s) {
  return os << "cursor " << s.cursor << ", edit " << s.edit << ", typed \"" << s.typed << "\"";
}

// The line of window `h` in the kit's window tree.
std::string treeLine(WM_HWIN h) {
  // The whole tree is dumped on each call, so the line always reflects the state after the last
  // key.
  std::istringstream lines(guikit::dumpWindowTree());
  // The trailing " parent " keeps handle 1 from matching the line of handle 12, because "1 parent
  // " is not a prefix of "12 parent ".
  const std::string prefix = std::to_string(h) + " parent ";
  for (std::string line; std::getline(lines, line);)
    if (line.compare(line.find_first_not_of(' '), prefix.size(), prefix) == 0) return line;
  // An empty line results when no window has this handle, for example after it was deleted.
  return {};
}

EditState editState(WM_HWIN h) {
  // The pattern is built once. It captures the cursor (which may be negative), the edit flag and
  // the typed digits, which may be none.
  static const TextPattern pattern("cursor=(-?[0-9]+) edit=([0-9]+) typed=\"([0-9]*)\"");
  const std::string line = treeLine(h);
  std::vector<std::string> m;
  // A line without the three fields yields the default state.
  if (!pattern.search(line, m)) return {};
  // m[0] is the whole match; groups 1 to 3 are the cursor, the edit flag and the typed text.
  return {std::stoi(m[1]), std::stoi(m[2]), m[3]};
}

constexpr int F = WM_KEY;            // a key that went on to the parent
constexpr int N = WM_NOTIFY_PARENT;  // a notification (code 5)
// With C, the third member of an expected Received is the committed number stored by entryParent.
constexpr int C = msgs::kEditDone;   // the value committed

// The base fixture is built with entryParent as the procedure of `parent`. So everything the
// controls send to their parent lands in `received`.
class EntryControls : public guikit::testing::WidgetTest {
 protected:
  EntryControls() : WidgetTest(entryParent) {}

  // pressed 0 is a release; the released-key cases use it.
  static void press(int key, int pressed = 1) { WM_OnKey(key, pressed); }
  // Each key is sent in order, all as presses, to whichever window has the focus.
  static void press(const std::vector<int>& keys) {
    for (const int k : keys) press(k);
  }
  // What reached the parent since the last call.
  static std::vector<Received> messages() { return guikit::testing::takeReceived(); }
};

// One key on a focused control: its mask, whether it is open (the edit flag), keys
// pressed before (moves, steps, digits), and whether it is disabled when the key comes.
struct KeyCase {
  // Printed with each failed expectation so the failing row can be found.
  const char* name;
  unsigned short mask;
  // The edit flag wanted before `before` is pressed. runKeyTable reaches it from the control's
  // flag at creation.
  bool open;
  // These keys are pressed after the case's mask is set and while the control is still enabled, so
  // they take effect.
  std::vector<int> before;
  bool disabled;
  int key;
  // Expected afterwards, in order: the value, then the editing state (cursor, edit, typed).
  std::uint32_t value;  // then: the value and the editing state
  int cursor;
  int edit;
  const char* typed;
  // The tables write 0 as the source; runKeyTable puts the control's handle there before
  // comparing.
  std::vector<Received> want;  // what reached the parent (the source is the control)
  // A trailing 0 in a row makes the key under test a release.
  int pressed = 1;
};

// Lets one table runner drive both controls through the same steps. createdOpen is the edit flag a
// new control has: 1 for the two-field entry and 0 for the address entry, as
// CreatedWithTheirDefaults checks.
struct Control {
  WM_HWIN (*create)(int, int, int, int, short, int, int);
  void (*setMask)(short, unsigned short);
  std::uint32_t (*get)(short);
  void (*set)(short, std::uint32_t);
  bool createdOpen;
};

const Control kEditComb{EDITCOMBCTRL_CreateAsChild, EDITCOMBCTRL_SetMask, EDITCOMBCTRL_GetValue,
                        EDITCOMBCTRL_SetValue, true};
const Control kIpAddr{IPADDRCTRL_CreateAsChild, IPADDRCTRL_SetMask, IPADDRCTRL_GetAddress,
                      IPADDRCTRL_SetAddress, false};

// Each row gets a newly created control, so no state leaks between rows. setUp runs before the
// start value is set.
void runKeyTable(WM_HWIN parent, const Control& control, std::uint32_t start, void (*setUp)(WM_HWIN),
                 const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // Only one such control exists at a time, because each is deleted at the end of its row.
    const WM_HWIN h = control.create(10, 10, 100, 17, parent, 600, 0);
    if (setUp != nullptr) setUp(h);
    control.set(h, start);
    // Keys from WM_OnKey reach the focused window, so the control must hold the focus.
    WM_SetFocus(h);
    // Enter with Enter-to-edit flips the edit flag either way. It opens a closed address entry,
    // and it commits and closes an open two-field entry. The commit message this may send is
    // cleared below.
    if (c.open != control.createdOpen) {
      control.setMask(h, field_entry::kMaskEnterToEdit);
      WM_OnKey(keys::kEnter, 1);
    }
    // The row's mask replaces the temporary one only after the flag is set. This lets a row
    // combine mask 0 with an open control.
    control.setMask(h, c.mask);
    for (const int k : c.before) WM_OnKey(k, 1);
    // Disabling comes after `before`, so those keys were handled normally.
    if (c.disabled) WIDGET_Disable(h);
    // Only what the key under test causes is compared; messages from the Enter above and from
    // `before` are dropped.
    received.clear();
    WM_OnKey(c.key, c.pressed);
    std::vector<Received> want = c.want;
    for (Received& w : want) w.source = h;
    EXPECT_EQ(received, want) << c.name;
    // On failure the actual value is printed in hex, matching how the tables write values.
    EXPECT_EQ(control.get(h), c.value) << c.name << std::hex << ": 0x" << control.get(h);
    EXPECT_EQ(editState(h), (EditState{c.cursor, c.edit, c.typed})) << c.name;
    // Deleting the control leaves the tree with no window of this kind for the next row.
    WM_DeleteWindow(h);
  }
}

// Field 1 is the high 16 bits and field 0 the low 16; Right moves from 1 to 0. Typing 3 on field 1
// and committing turns S into 0x00030007, and the cursor moves to 0. setUp sets the maximum to
// 32000 (0x7D00) with five digits. So 32000 gives 0x7D000007 and 32001 is dropped, leaving S. Up
// and the knob's kKnobDown add one, and Down and kKnobUp take one.
TEST_F(EntryControls, EditCombKeyTable) {
  using namespace keys;
  // Both halves lie well inside 1..32000, so a single step in either direction is taken.
  constexpr std::uint32_t S = 0x00050007;  // 5 | 7; the cursor starts on field 1
  // clang-format off
  const std::vector<KeyCase> cases = {
      {"a digit starts typing", 0, true, {}, false, '3', S, 1, 1, "3", {}},
      {"digits wait for Enter on a closed control", 1, false, {}, false, '3', S, 1, 0, "", {}},
      {"a digit on an open control", 1, true, {}, false, '3', S, 1, 1, "3", {}},
      {"no more digits than allowed", 0, true, {'1', '2', '3', '4', '5'}, false, '6', S, 1, 1, "12345", {}},
      {"enter commits the typed number and moves right", 0, true, {'3'}, false, kEnter, 0x00030007, 0, 1, "", {}},
      {"X commits the typed number", 0, true, {'3'}, false, kUnitNone, 0x00030007, 0, 1, "", {}},
      {"committing field 0 wraps to the leftmost", 0, true, {kRight, '9'}, false, kEnter, 0x00050009, 1, 1, "", {}},
      {"typing 0 stores 0", 0, true, {kRight, '0'}, false, kEnter, 0x00050000, 1, 1, "", {}},
      {"a number above the maximum is dropped", 0, true, {'3', '2', '0', '0', '1'}, false, kEnter, S, 1, 1, "", {}},
      {"the maximum itself is taken", 0, true, {'3', '2', '0', '0', '0'}, false, kEnter, 0x7D000007, 0, 1, "", {}},
      {"X alone is swallowed", 0, true, {}, false, kUnitNone, S, 1, 1, "", {}},
      {"enter goes up without Enter-to-edit", 0, true, {kRight, kUp}, false, kEnter, 0x00050008, 1, 0, "", {{F, 0, kEnter}}},
      {"enter opens a closed control", 1, false, {}, false, kEnter, S, 1, 1, "", {}},
      {"enter on an open control commits", 1, true, {kRight, kUp}, false, kEnter, 0x00050008, 1, 0, "", {{C, 0, 0x00050008}}},
      {"cancel drops the typed digits", 1, true, {'3'}, false, kCancel, S, 1, 1, "", {}},
      {"cancel on a closed control is swallowed", 1, false, {}, false, kCancel, S, 1, 0, "", {}},
      {"cancel after a change restores and closes", 1, true, {kRight, kUp}, false, kCancel, S, 1, 0, "", {}},
      {"cancel without a change closes", 1, true, {kRight}, false, kCancel, S, 1, 0, "", {}},
      {"cancel without Enter-to-edit restores and goes up", 0, true, {kRight, kUp}, false, kCancel, S, 1, 0, "", {{F, 0, kCancel}}},
      {"back while typing is swallowed", 0, true, {'3'}, false, kBack, S, 1, 1, "3", {}},
      {"back closes and goes up", 1, true, {}, false, kBack, S, 1, 0, "", {{F, 0, kBack}}},
      {"up on a closed control goes up", 1, false, {}, false, kUp, S, 1, 0, "", {{F, 0, kUp}}},
      {"the knob on a closed control goes up", 1, false, {}, false, kKnobUp, S, 1, 0, "", {{F, 0, kKnobUp}}},
      {"up adds one", 0, true, {}, false, kUp, 0x00060007, 1, 1, "", {{N, 0, 5}}},
      {"knob 22 adds one", 0, true, {}, false, kKnobDown, 0x00060007, 1, 1, "", {{N, 0, 5}}},
      {"down takes one", 0, true, {}, false, kDown, 0x00040007, 1, 1, "", {{N, 0, 5}}},
      {"knob 23 takes one", 0, true, {}, false, kKnobUp, 0x00040007, 1, 1, "", {{N, 0, 5}}},
      {"up on an open control", 1, true, {kRight}, false, kUp, 0x00050008, 0, 1, "", {{N, 0, 5}}},
      {"up stops at the maximum", 0, true, {'3', '2', '0', '0', '0', kEnter, kLeft}, false, kUp, 0x7D000007, 1, 1, "", {}},
      {"down stops at 1", 0, true, {kRight, '1', kEnter, kRight}, false, kDown, 0x00050001, 0, 1, "", {}},
      {"down from 0 stays", 0, true, {kRight, '0', kEnter, kRight}, false, kDown, 0x00050000, 0, 1, "", {}},
      {"left stops at the leftmost field", 0, true, {}, false, kLeft, S, 1, 1, "", {}},
      {"right moves to field 0", 0, true, {}, false, kRight, S, 0, 1, "", {{N, 0, 5}}},
      {"right stops at field 0", 0, true, {kRight}, false, kRight, S, 0, 1, "", {}},
      {"left moves back", 0, true, {kRight}, false, kLeft, S, 1, 1, "", {{N, 0, 5}}},
      {"no stepping while typing", 0, true, {'3'}, false, kUp, S, 1, 1, "3", {}},
      {"no moving while typing", 0, true, {'3'}, false, kRight, S, 1, 1, "3", {}},
      {"a soft key on an open control is swallowed", 1, true, {}, false, kSoft1, S, 1, 1, "", {}},
      {"a mode key on an open control is swallowed", 1, true, {}, false, kStd, S, 1, 1, "", {}},
      {"the pattern key on an open control is swallowed", 1, true, {}, false, kPattern, S, 1, 1, "", {}},
      {"a soft key on a closed control goes up", 1, false, {}, false, kSoft4, S, 1, 0, "", {{F, 0, kSoft4}}},
      {"the pattern key on a closed control goes up", 1, false, {}, false, kPattern, S, 1, 0, "", {{F, 0, kPattern}}},
      {"a setup key goes up without Enter-to-edit", 0, true, {}, false, kOutputs, S, 1, 1, "", {{F, 0, kOutputs}}},
      {"a soft key while typing goes up", 0, true, {'3'}, false, kSoft2, S, 1, 1, "3", {{F, 0, kSoft2}}},
      {"the decimal point is swallowed", 0, true, {}, false, kPoint, S, 1, 1, "", {}},
      {"the sign key is swallowed", 0, true, {}, false, kSign, S, 1, 1, "", {}},
      {"a unit key is swallowed", 0, true, {}, false, kUnitMega, S, 1, 1, "", {}},
      {"the manual trigger is swallowed", 1, false, {}, false, kManualTrigger, S, 1, 0, "", {}},
      {"disabled: a digit", 0, true, {}, true, '3', S, 1, 1, "", {}},
      {"disabled: enter", 0, true, {'3'}, true, kEnter, S, 1, 1, "3", {}},
      {"disabled: cancel", 0, true, {}, true, kCancel, S, 1, 1, "", {}},
      {"disabled: up", 0, true, {}, true, kUp, S, 1, 1, "", {}},
      {"disabled: back", 1, true, {}, true, kBack, S, 1, 1, "", {}},
      {"disabled: a soft key", 0, true, {}, true, kSoft1, S, 1, 1, "", {}},
      {"released up changes nothing", 0, true, {}, false, kUp, S, 1, 1, "", {}, 0},
      {"released enter sends nothing", 1, true, {}, false, kEnter, S, 1, 1, "", {}, 0},
  };
  // clang-format on
  runKeyTable(
      parent, kEditComb, S, [](WM_HWIN h) { EDITCOMBCTRL_SetMaxValue(h, 32000, 5); }, cases);
}

// Octet 3 is the high byte and shown leftmost; Right moves toward octet 0. Typing 10 on octet 3
// gives 0x0AA80001, and 255 gives 0xFFA80001. Unlike the two-field entry, Up and kKnobDown take
// one here. Cancel on a closed control goes up instead of being swallowed. Cancel after a change
// restores and stays open instead of closing.
TEST_F(EntryControls, IpAddrKeyTable) {
  using namespace keys;
  // Stepping from 192 gives 191 (0xBF) or 193 (0xC1) in the high byte.
  constexpr std::uint32_t A = 0xC0A80001;  // 192.168.0.1; the cursor starts on octet 3
  // clang-format off
  const std::vector<KeyCase> cases = {
      {"a digit starts typing", 0, false, {}, false, '2', A, 3, 0, "2", {}},
      {"digits wait for Enter on a closed control", 1, false, {}, false, '2', A, 3, 0, "", {}},
      {"a digit on an open control", 1, true, {}, false, '2', A, 3, 1, "2", {}},
      {"no more than three digits", 0, false, {'1', '2', '3'}, false, '4', A, 3, 0, "123", {}},
      {"enter commits the typed octet and moves right", 0, false, {'1', '0'}, false, kEnter, 0x0AA80001, 2, 0, "", {}},
      {"X commits the typed octet", 0, false, {'1', '0'}, false, kUnitNone, 0x0AA80001, 2, 0, "", {}},
      {"committing octet 0 wraps to octet 3", 0, false, {kRight, kRight, kRight, '9'}, false, kEnter, 0xC0A80009, 3, 0, "", {}},
      {"256 is dropped", 0, false, {'2', '5', '6'}, false, kEnter, A, 3, 0, "", {}},
      {"255 is taken", 0, false, {'2', '5', '5'}, false, kEnter, 0xFFA80001, 2, 0, "", {}},
      {"X alone is swallowed", 0, false, {}, false, kUnitNone, A, 3, 0, "", {}},
      {"enter goes up without Enter-to-edit", 0, true, {kRight, kDown}, false, kEnter, 0xC0A90001, 3, 0, "", {{F, 0, kEnter}}},
      {"enter opens a closed control", 1, false, {}, false, kEnter, A, 3, 1, "", {}},
      {"enter on an open control commits", 1, true, {kDown}, false, kEnter, 0xC1A80001, 3, 0, "", {{C, 0, 0xC1A80001}}},
      {"cancel drops the typed digits", 1, true, {'3'}, false, kCancel, A, 3, 1, "", {}},
      {"cancel on a closed control goes up", 1, false, {}, false, kCancel, A, 3, 0, "", {{F, 0, kCancel}}},
      {"cancel after a change restores and stays open", 1, true, {kRight, kDown}, false, kCancel, A, 2, 1, "", {}},
      {"cancel without a change closes", 1, true, {kRight}, false, kCancel, A, 3, 0, "", {}},
      {"cancel without Enter-to-edit restores and goes up", 0, true, {kRight, kDown}, false, kCancel, A, 3, 0, "", {{F, 0, kCancel}}},
      {"back while typing is swallowed", 0, false, {'3'}, false, kBack, A, 3, 0, "3", {}},
      {"back closes and goes up", 1, true, {}, false, kBack, A, 3, 0, "", {{F, 0, kBack}}},
      {"up on a closed control goes up", 1, false, {}, false, kUp, A, 3, 0, "", {{F, 0, kUp}}},
      {"the knob on a closed control goes up", 1, false, {}, false, kKnobDown, A, 3, 0, "", {{F, 0, kKnobDown}}},
      {"up takes one", 0, false, {}, false, kUp, 0xBFA80001, 3, 0, "", {{N, 0, 5}}},
      {"knob 22 takes one", 0, false, {}, false, kKnobDown, 0xBFA80001, 3, 0, "", {{N, 0, 5}}},
      {"down adds one", 0, false, {}, false, kDown, 0xC1A80001, 3, 0, "", {{N, 0, 5}}},
      {"knob 23 adds one", 0, false, {}, false, kKnobUp, 0xC1A80001, 3, 0, "", {{N, 0, 5}}},
      {"down on an open control", 1, true, {kRight}, false, kDown, 0xC0A90001, 2, 1, "", {{N, 0, 5}}},
      {"up stops at 0", 0, false, {kRight, kRight}, false, kUp, A, 1, 0, "", {}},
      {"down stops at 255", 0, false, {'2', '5', '5', kEnter, kLeft}, false, kDown, 0xFFA80001, 3, 0, "", {}},
      {"left stops at octet 3", 0, false, {}, false, kLeft, A, 3, 0, "", {}},
      {"right moves to octet 2", 0, false, {}, false, kRight, A, 2, 0, "", {{N, 0, 5}}},
      {"right stops at octet 0", 0, false, {kRight, kRight, kRight}, false, kRight, A, 0, 0, "", {}},
      {"no stepping while typing", 0, false, {'3'}, false, kDown, A, 3, 0, "3", {}},
      {"a soft key on an open control is swallowed", 1, true, {}, false, kSoft3, A, 3, 1, "", {}},
      {"a mode key on an open control is swallowed", 1, true, {}, false, kArb, A, 3, 1, "", {}},
      {"the pattern key on an open control is swallowed", 1, true, {}, false, kPattern, A, 3, 1, "", {}},
      {"a soft key on a closed control goes up", 1, false, {}, false, kSoft1, A, 3, 0, "", {{F, 0, kSoft1}}},
      {"the pattern key on a closed control goes up", 1, false, {}, false, kPattern, A, 3, 0, "", {{F, 0, kPattern}}},
      {"a mode key goes up without Enter-to-edit", 0, true, {}, false, kUtility, A, 3, 1, "", {{F, 0, kUtility}}},
      {"the decimal point is swallowed", 0, false, {}, false, kPoint, A, 3, 0, "", {}},
      {"the sign key is swallowed", 0, false, {}, false, kSign, A, 3, 0, "", {}},
      {"SYNC is swallowed", 0, false, {}, false, kSync, A, 3, 0, "", {}},
      {"disabled: a digit", 0, false, {}, true, '3', A, 3, 0, "", {}},
      {"disabled: enter", 1, false, {}, true, kEnter, A, 3, 0, "", {}},
      {"disabled: cancel", 1, false, {}, true, kCancel, A, 3, 0, "", {}},
      {"disabled: down", 0, false, {}, true, kDown, A, 3, 0, "", {}},
      {"disabled: a mode key", 0, false, {}, true, kStd, A, 3, 0, "", {}},
      {"released down changes nothing", 0, false, {}, false, kDown, A, 3, 0, "", {}, 0},
  };
  // clang-format on
  runKeyTable(parent, kIpAddr, A, nullptr, cases);
}

// Both controls start with every bit set, shown as 65535|65535 and 255.255.255.255. The two-field
// entry starts editing on field 1, and the address entry starts closed on octet 3.
TEST_F(EntryControls, CreatedWithTheirDefaults) {
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, parent, 601, 0);
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 40, 110, 17, parent, 602, 0);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0xFFFFFFFFu);
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xFFFFFFFFu);
  EXPECT_NE(treeLine(pair).find("visible EDITCOMBCTRL id=601 value=65535|65535 cursor=1 edit=1 typed=\"\""),
            std::string::npos)
      << treeLine(pair);
  EXPECT_NE(
      treeLine(address).find("visible IPADDRCTRL id=602 address=255.255.255.255 cursor=3 edit=0 typed=\"\""),
      std::string::npos)
      << treeLine(address);
  EXPECT_EQ(WIDGET__GetHeader(pair)->State, 20);
  EXPECT_EQ(WIDGET__GetHeader(address)->State, 20);
  EXPECT_TRUE(received.empty());  // creating notifies nothing

  // The maximum 1007 with four digits.
  WM_SetFocus(pair);
  // Four digits are allowed, so the fifth key is ignored. The commit below drops 1008 because it
  // is above 1007.
  press({'1', '0', '0', '8', '9'});
  EXPECT_EQ(editState(pair).typed, "1008");
  press(keys::kEnter);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0xFFFFFFFFu);
  press({'1', '0', '0', '7', keys::kEnter});
  // 1007 is 0x03EF and goes into field 1, the high half; field 0 keeps 0xFFFF.
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x03EFFFFFu);

  // With logging on, the next paint records every drawn text. The pair draws three texts and the
  // address seven, all in the default font.
  guikit::setTextLog(true);
  GUI_Exec();
  std::vector<std::string> texts;
  for (const auto& e : guikit::takeTextLog()) {
    texts.push_back(e.text);
    EXPECT_EQ(e.font, "GUI_Font13B_ASCII");
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"1007", "|", "65535", "255", ".", "255", ".", "255", ".", "255"}));
}

// With handle 0, the getters give 0 and the setters leave no trace. A window of another kind gives
// the two-field getter 0 and is left unchanged by its setters: the address stays all ones and the
// label keeps its text.
TEST_F(EntryControls, HandleZeroAndOtherWindows) {
  EXPECT_EQ(EDITCOMBCTRL_GetValue(0), 0u);
  EXPECT_EQ(IPADDRCTRL_GetAddress(0), 0u);
  EDITCOMBCTRL_SetValue(0, 1);
  EDITCOMBCTRL_SetMaxValue(0, 5, 5);
  EDITCOMBCTRL_SetMask(0, 1);
  EDITCOMBCTRL_SetFont(0, &GUI_Font6x9);
  EDITCOMBCTRL_SetTextColor(0, 0, 0);
  IPADDRCTRL_SetAddress(0, 1);
  IPADDRCTRL_SetBkColor(0, 0, 0);
  const WM_HWIN label = STATIC_CreateAsChild("x", 0, 0, 0, 10, 10, parent, 1, WM_CF_SHOW);
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 40, 110, 17, parent, 602, 0);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(label), 0u);
  // The two-field calls check the window's kind, so they neither read nor write the address entry.
  EXPECT_EQ(EDITCOMBCTRL_GetValue(address), 0u);  // an address entry is no two-field entry
  EDITCOMBCTRL_SetValue(address, 7);
  EDITCOMBCTRL_SetMaxValue(address, 5, 200);
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xFFFFFFFFu);
  EXPECT_STREQ(STATIC_GetText(label), "x");
  EXPECT_TRUE(received.empty());
}

// A value equal to the current one neither notifies nor ends typing. A different value does both
// and becomes the value Cancel restores to.
TEST_F(EntryControls, SetValueNotifiesOnlyAChangeAndEndsTyping) {
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, parent, 601, 0);
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 40, 110, 17, parent, 602, 0);
  // Paints the new controls first, so the later GUI_Exec counts only work caused by the setters.
  GUI_Exec();
  EDITCOMBCTRL_SetValue(pair, 0xFFFFFFFF);
  IPADDRCTRL_SetAddress(address, 0xFFFFFFFF);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(GUI_Exec(), 0);  // nothing to repaint

  WM_SetFocus(address);
  // Starts typing on octet 3; the new address below discards the typed digits.
  press({'1', '2'});
  IPADDRCTRL_SetAddress(address, 0x0A000001);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, address, 5}}));
  EXPECT_EQ(editState(address), (EditState{3, 0, ""}));
  // The new address is the saved one: Cancel has nothing to restore.
  press(keys::kDown);
  // Down changed octet 3, and Cancel without Enter-to-edit restores the address given to
  // SetAddress, not the one from creation.
  press(keys::kCancel);
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0x0A000001u);

  WM_SetFocus(pair);
  press('4');
  // A different value clears the typed '4'.
  EDITCOMBCTRL_SetValue(pair, 0x00020003);
  EXPECT_EQ(editState(pair).typed, "");
  // Drops the notification of that change so the later check sees only what the same-value call
  // sends.
  messages();
  press('4');
  EDITCOMBCTRL_SetValue(pair, 0x00020003);  // the same value: the typed digit stays
  EXPECT_EQ(editState(pair).typed, "4");
  EXPECT_TRUE(messages().empty());
}

// The maximum is read as a signed number and kept at 1 or more; the digit count is clamped to
// 1..9.
TEST_F(EntryControls, MaximumAndDigitCountStayWithinTheirRanges) {
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, parent, 601, 0);
  EDITCOMBCTRL_SetValue(pair, 0x00050007);
  WM_SetFocus(pair);
  // At most nine digits, however many are asked for; the buffer never overflows.
  EDITCOMBCTRL_SetMaxValue(pair, 32767, 200);
  press({'1', '2', '3', '4', '5', '6', '7', '8', '9', '1', '2', '3'});
  EXPECT_EQ(editState(pair).typed, "123456789");
  press(keys::kEnter);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x00050007u);
  // At least one digit.
  EDITCOMBCTRL_SetMaxValue(pair, 32767, 0);
  press({'4', '2'});
  EXPECT_EQ(editState(pair).typed, "4");
  press(keys::kEnter);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x00040007u);
  // A maximum below 1 (0, or above 32767 read as a signed number) is 1.
  for (const unsigned short maximum : {0, 0x8000, 0xFFFF}) {
    EDITCOMBCTRL_SetMaxValue(pair, maximum, 4);
    EDITCOMBCTRL_SetValue(pair, 0);
    press({'2', keys::kEnter});
    EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0u) << maximum;
    press({'1', keys::kEnter, keys::kUp, keys::kUp});  // 1 typed into one field, the other stepped to 1
    EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x00010001u) << maximum;
  }
}

TEST_F(EntryControls, CreationVariants) {
  // An extra client window at (20, 30) inside parent shows that indirect creation places controls
  // relative to the window it is given.
  const WM_HWIN client = WM_CreateWindowAsChild(20, 30, 200, 100, parent, WM_CF_SHOW, entryParent);
  // The expectations below read this as x 5, y 6, size 90 by 17 and id 321.
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 90, 17, 321, 0, 0};
  const WM_HWIN pair = EDITCOMBCTRL_CreateIndirect(&info, client, 10, 10, nullptr);
  const WM_HWIN address = IPADDRCTRL_CreateIndirect(&info, client, 10, 40, nullptr);
  GUI_RECT rect;
  WM_GetWindowRect(pair, &rect);
  // 35 = client x 20 + info x 5 + offset 10, and 46 = 30 + 6 + 10.
  EXPECT_EQ(rect.x0, 35);
  EXPECT_EQ(rect.y0, 46);
  EXPECT_EQ(rect.x1 - rect.x0 + 1, 90);
  EXPECT_EQ(rect.y1 - rect.y0 + 1, 17);
  WM_GetWindowRect(address, &rect);
  // The address entry's offset is 40, so its y is 30 + 6 + 40 = 76.
  EXPECT_EQ(rect.y0, 76);
  EXPECT_EQ(WIDGET_GetObjID(pair), 321);
  EXPECT_EQ(WIDGET_GetObjID(address), 321);
  EXPECT_EQ(WM_IsVisible(pair), 1);  // always shown
  EXPECT_EQ(WM_IsVisible(address), 1);
  // Without create info no window is made, and 0 comes back.
  EXPECT_EQ(EDITCOMBCTRL_CreateIndirect(nullptr, client, 0, 0, nullptr), 0);
  EXPECT_EQ(IPADDRCTRL_CreateIndirect(nullptr, client, 0, 0, nullptr), 0);

  // The plain create functions take no parent and attach the control to the desktop.
  const WM_HWIN top = IPADDRCTRL_Create(0, 200, 110, 17, 9, 0);
  EXPECT_EQ(WM_GetParent(top), WM_GetDesktopWindow());
  EXPECT_EQ(WM_IsVisible(top), 1);
  EXPECT_EQ(WM_GetParent(EDITCOMBCTRL_Create(0, 220, 80, 17, 10, 0)), WM_GetDesktopWindow());
  // The next single allocation fails, so creation returns 0 instead of a handle.
  guikit::failNextAllocations(1);
  EXPECT_EQ(EDITCOMBCTRL_CreateAsChild(0, 0, 80, 17, parent, 1, 0), 0);
  guikit::failNextAllocations(1);
  EXPECT_EQ(IPADDRCTRL_CreateAsChild(0, 0, 80, 17, parent, 1, 0), 0);
}

// Each address entry keeps the default font that was current when it was created. Later changes to
// the default touch only controls created afterwards, and the pair is unaffected by the address
// default.
TEST_F(EntryControls, DefaultFontsAreCopiedAtCreation) {
  guikit::setTextLog(true);
  EXPECT_EQ(IPADDRCTRL_GetDefaultFont(), &GUI_Font13B_ASCII);
  const WM_HWIN before = IPADDRCTRL_CreateAsChild(0, 0, 120, 17, parent, 1, 0);
  EXPECT_EQ(IPADDRCTRL_SetDefaultFont(&GUI_Font6x9), &GUI_Font6x9);
  const WM_HWIN after = IPADDRCTRL_CreateAsChild(0, 20, 120, 17, parent, 2, 0);
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(0, 40, 80, 17, parent, 3, 0);
  // Puts the shared default back so other tests see the font they start with.
  IPADDRCTRL_SetDefaultFont(&GUI_Font13B_ASCII);
  EDITCOMBCTRL_SetFont(pair, &GUI_FontFixedsys19B_ASCII);
  // A null font leaves the pair's font as it was, Fixedsys.
  EDITCOMBCTRL_SetFont(pair, nullptr);  // no font: kept
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  // Texts are logged in creation order: entries 0..6 are `before`, 7..13 are `after` and 14..16
  // are the pair.
  ASSERT_EQ(log.size(), 17u);  // seven texts of each address, three of the pair
  EXPECT_EQ(log[0].font, "GUI_Font13B_ASCII");
  EXPECT_EQ(log[7].font, "GUI_Font6x9");
  EXPECT_EQ(log[14].font, "GUI_FontFixedsys19B_ASCII");
  (void)before;
  (void)after;
}

// Slots 0..4 exist. Any other slot is ignored, with no stored colour and no repaint.
TEST_F(EntryControls, ColourSlotsOutsideTheTableChangeNothing) {
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, parent, 601, 0);
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 40, 110, 17, parent, 602, 0);
  GUI_Exec();
  const auto frame = lcd.frame;
  // A negative slot, the first past the end and a far one.
  for (const int slot : {-1, 5, 100}) {
    EDITCOMBCTRL_SetTextColor(pair, slot, 0x0000FF);
    EDITCOMBCTRL_SetBkColor(pair, slot, 0x0000FF);
    IPADDRCTRL_SetTextColor(address, slot, 0x0000FF);
    IPADDRCTRL_SetBkColor(address, slot, 0x0000FF);
  }
  EXPECT_EQ(GUI_Exec(), 0);
  // A full repaint would show a colour stored without invalidating, so comparing the frame catches
  // that as well.
  WM_InvalidateWindow(parent);
  GUI_Exec();
  EXPECT_EQ(lcd.frame, frame);
  EDITCOMBCTRL_SetBkColor(pair, 4, 0x0000FF);  // slot 4 is the last one
  // A valid slot changes the colour and queues a repaint.
  EXPECT_EQ(GUI_Exec(), 1);
}

// Where the fields go: from border + 2, centred when short, the separator at the
// field's right end. The digit 5 of GUI_Font13B_ASCII is 6 pixels wide: a field of the
// two-field entry is 31 pixels, an octet 19.
TEST_F(EntryControls, FieldsAreLaidOutFromTheLeftAndShortOnesCentred) {
  struct Layout {
    const char* name;
    bool address;
    std::uint32_t value;
    int digits;
    std::vector<std::pair<std::string, int>> texts;  // text and x within the control
  };
  // Field 1 starts at x 3 (31 px) and field 0 at x 41; octets are 19 px and start at 3, 29, 55 and
  // 81. For example "1007" is 24 px wide, giving x 3 + (31 - 24) / 2 = 6. "16" is 12 px, giving x
  // 41 + (31 - 12) / 2 = 50.
  const Layout layouts[] = {
      {"short fields centred", false, 0x00050007, 4, {{"5", 15}, {"|", 34}, {"7", 53}}},
      {"four digits centred", false, 0x03EF0010, 4, {{"1007", 6}, {"|", 34}, {"16", 50}}},
      {"five digits of four: from the left", false, 0xFFFF0001, 4, {{"65535", 3}, {"|", 34}, {"1", 53}}},
      {"five digits of five: centred", false, 0x7D000001, 5, {{"32000", 3}, {"|", 34}, {"1", 53}}},
      {"octets",
       true,
       0xC0A80001,
       3,
       {{"192", 3}, {".", 22}, {"168", 29}, {".", 48}, {"0", 61}, {".", 74}, {"1", 87}}},
      {"two-digit octets centred",
       true,
       0x0A0B0CFF,
       3,
       {{"10", 6}, {".", 22}, {"11", 32}, {".", 48}, {"12", 58}, {".", 74}, {"255", 81}}},
  };
  // Each layout gets its own control at (20, 30), so subtracting 20 gives x within the control.
  for (const Layout& l : layouts) {
    const WM_HWIN h = l.address ? IPADDRCTRL_CreateAsChild(20, 30, 110, 17, parent, 1, 0)
                                : EDITCOMBCTRL_CreateAsChild(20, 30, 80, 17, parent, 1, 0);
    if (l.address) {
      IPADDRCTRL_SetAddress(h, l.value);
    } else {
      // The digit count decides whether a five-digit value is laid out for four or five digits.
      EDITCOMBCTRL_SetMaxValue(h, 32000, static_cast<unsigned char>(l.digits));
      EDITCOMBCTRL_SetValue(h, l.value);
    }
    guikit::setTextLog(true);
    GUI_Exec();
    std::vector<std::pair<std::string, int>> got;
    for (const auto& e : guikit::takeTextLog()) {
      got.emplace_back(e.text, e.x - 20);
      EXPECT_EQ(e.y, 30 + 2) << l.name;  // (17 - 13) / 2
    }
    EXPECT_EQ(got, l.texts) << l.name;
    WM_DeleteWindow(h);
  }
  // Typed digits take the cursor field's place, centred as a value is.
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(20, 30, 80, 17, parent, 1, 0);
  EDITCOMBCTRL_SetValue(pair, 0x00050007);
  WM_SetFocus(pair);
  press({'4', '2'});
  GUI_Exec();
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "42");
  // "42" is 12 px wide: 20 + field start 3 + (31 - 12) / 2 = 32.
  EXPECT_EQ(log[0].x, 20 + 3 + 9);
}

// The colours of each state: the border (slot 0, or 2 while open), the inside (slot 1,
// 2 while focused and closed, 3 when disabled) and the cursor field (slot 4, or slot 1
// with text in slot 2's colour while typing).
TEST_F(EntryControls, ColoursFollowFocusEnterToEditTypingAndTheEnabledBit) {
  // Pixels are read as colour indices, so the expected colours are converted the same way. Text
  // colours are compared as plain colour values.
  const int gray = LCD_Color2Index_8666(0x959595);
  const int white = LCD_Color2Index_8666(0xFFFFFF);
  const int blue = LCD_Color2Index_8666(0xFF0000);
  const int light = LCD_Color2Index_8666(0xD3D3D3);
  const WM_HWIN h = IPADDRCTRL_CreateAsChild(20, 30, 110, 17, parent, 1, 0);
  IPADDRCTRL_SetAddress(h, 0xC0A80001);
  // A second control to take the focus away while the first one stays open.
  const WM_HWIN other = IPADDRCTRL_CreateAsChild(20, 60, 110, 17, parent, 2, 0);
  guikit::setTextLog(true);
  struct Look {
    int border, inside, cursorField;
    GUI_COLOR text, cursorText;
  };
  // Samples a border pixel, an inside pixel and a pixel of the cursor field. It also takes the
  // colours of octet 2's text and the cursor field's text. A short log yields 1, which none of the
  // expected colours equals.
  auto look = [&]() {
    GUI_Exec();
    const auto log = guikit::takeTextLog();
    // The cursor field is octet 3 (x 3..21 in the control); octet 2 shows the text colour.
    return Look{lcd.at(20, 30), lcd.at(21, 31), lcd.at(20 + 3, 30 + 2), log.size() > 2 ? log[2].colour : 1,
                log.empty() ? 1 : log[0].colour};
  };
  auto expect = [&](const char* name, Look want) {
    const Look got = look();
    EXPECT_EQ(got.border, want.border) << name;
    EXPECT_EQ(got.inside, want.inside) << name;
    EXPECT_EQ(got.cursorField, want.cursorField) << name;
    EXPECT_EQ(got.text, want.text) << name;
    EXPECT_EQ(got.cursorText, want.cursorText) << name;
  };
  // Without the focus there is no cursor highlight, and all text is black.
  expect("no focus", {gray, white, white, 0x000000, 0x000000});
  WM_SetFocus(h);
  // Without Enter-to-edit, a focused address entry edits at once, so the cursor field is
  // highlighted.
  expect("focused, editing at once", {gray, white, blue, 0x000000, 0xFFFFFF});
  press('1');
  expect("typing", {gray, white, white, 0x000000, 0xFF0000});
  // Cancel drops the typed '1' before the mask changes, so the next state shows no typed digits.
  press(keys::kCancel);
  IPADDRCTRL_SetMask(h, IPADDRCTRL_MASK_ENTER_TO_EDIT);
  // Focused and closed, the whole inside takes slot 2, with white text.
  expect("focused, closed", {gray, blue, blue, 0xFFFFFF, 0xFFFFFF});
  press(keys::kEnter);
  expect("open", {blue, white, blue, 0x000000, 0xFFFFFF});
  // The first control stays open while the other takes the focus, and it then looks as if it had
  // no focus.
  WM_SetFocus(other);
  expect("open without focus", {gray, white, white, 0x000000, 0x000000});
  WM_SetFocus(h);
  WIDGET_Disable(h);
  // Still open with Enter-to-edit, so the border keeps the open colour while the inside loses its
  // highlight.
  expect("disabled", {blue, white, white, 0x000000, 0x000000});
  IPADDRCTRL_SetMask(h, 0);
  // Disabled and without Enter-to-edit, the inside and the text take slot 3's default colours.
  expect("disabled, without Enter-to-edit", {gray, light, light, 0x959595, 0x959595});
  IPADDRCTRL_SetBkColor(h, 3, 0x00FF00);
  IPADDRCTRL_SetTextColor(h, 3, 0x0000FF);
  // Slot 3 sets both the inside and the text colour of a disabled control.
  expect("disabled colours are slot 3", {gray, 30, 30, 0x0000FF, 0x0000FF});
}

// The scenarios of the segment pair and the LAN address, key by key.
TEST_F(EntryControls, SegmentPairAtTheEndsOfItsRange) {
  // Field 1 holds 32000, the maximum, and field 0 holds 1. Steps that would pass either end change
  // nothing and notify nothing. Typing 0 still gets below 1.
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, parent, 601, 0);
  EDITCOMBCTRL_SetMaxValue(pair, 32000, 5);
  EDITCOMBCTRL_SetValue(pair, 0x7D000001);
  WM_SetFocus(pair);
  messages();
  press(keys::kUp);  // field 1 at the maximum
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000001u);
  EXPECT_TRUE(messages().empty());
  press(keys::kRight);  // a move of the cursor field notifies too
  EXPECT_EQ(messages(), (std::vector<Received>{{N, pair, 5}}));
  press(keys::kDown);  // field 0 at 1
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000001u);
  // Typing can store 0 even though stepping down stops at 1.
  press('0');
  press(keys::kEnter);
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000000u);
  EXPECT_TRUE(messages().empty());  // typed numbers are committed without a notification

  // Enter-to-edit on a new control: it starts open, so the first Enter commits.
  const WM_HWIN fresh = EDITCOMBCTRL_CreateAsChild(10, 40, 80, 17, parent, 602, 0);
  EDITCOMBCTRL_SetMask(fresh, EDITCOMBCTRL_MASK_ENTER_TO_EDIT);
  WM_SetFocus(fresh);
  press(keys::kEnter);
  EXPECT_EQ(messages(), (std::vector<Received>{{C, fresh, static_cast<long>(0xFFFFFFFF)}}));
}

TEST_F(EntryControls, LanAddressOpenedStepCancelledTypedAndCommitted) {
  // Enter-to-edit is set before the address, and the change from the default notifies before
  // `messages()` clears it.
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 10, 110, 17, parent, 602, 0);
  IPADDRCTRL_SetMask(address, IPADDRCTRL_MASK_ENTER_TO_EDIT);
  IPADDRCTRL_SetAddress(address, 0xC0A80001);
  WM_SetFocus(address);
  messages();
  press(keys::kEnter);  // opens
  EXPECT_TRUE(messages().empty());
  press(keys::kDown);
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC1A80001u);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, address, 5}}));
  // The first Cancel after a change only restores the saved address, and the control stays open.
  press(keys::kCancel);  // restores, stays open
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80001u);
  EXPECT_EQ(editState(address).edit, 1);
  press(keys::kCancel);  // closes
  EXPECT_EQ(editState(address).edit, 0);
  // Reopens the control. 256 is dropped and the cursor stays on octet 3.
  press(keys::kEnter);
  press({'2', '5', '6', keys::kEnter});
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80001u);
  EXPECT_EQ(editState(address).cursor, 3);
  // Three moves reach octet 0, and each one notifies.
  press({keys::kRight, keys::kRight, keys::kRight});
  EXPECT_EQ(messages(), (std::vector<Received>(3, {N, address, 5})));
  // 100 (0x64) goes into octet 0. The commit wraps the cursor back to octet 3 without a
  // notification.
  press({'1', '0', '0', keys::kEnter});
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80064u);
  EXPECT_EQ(editState(address).cursor, 3);
  EXPECT_TRUE(messages().empty());
  // The edit is open, so this Enter commits and sends the whole address.
  press(keys::kEnter);
  EXPECT_EQ(messages(), (std::vector<Received>{{C, address, static_cast<long>(0xC0A80064)}}));
}

// A parent that deletes the control on 146 and on notifications: nothing of the
// control is touched afterwards.
WM_HWIN doomed = 0;
// Deletes whatever `doomed` holds on either message, so the control disappears in the middle of
// its own handling.
void deletesTheControl(WM_MESSAGE* msg) {
  if (msg->id == msgs::kEditDone || msg->id == WM_NOTIFY_PARENT) WM_DeleteWindow(doomed);
}

// The address is deleted by the notification its new value causes. The pair is deleted by the
// commit of Enter with Enter-to-edit, or by the notification expected from Down with mask 0.
TEST_F(EntryControls, AParentMayDeleteTheControlWhileItIsTold) {
  const WM_HWIN screen = WM_CreateWindowAsChild(0, 0, 320, 240, parent, WM_CF_SHOW, deletesTheControl);
  for (const int key : {keys::kEnter, keys::kDown}) {
    doomed = IPADDRCTRL_CreateAsChild(10, 10, 110, 17, screen, 602, 0);
    IPADDRCTRL_SetAddress(doomed, 0xC0A80001);  // the notification deletes it
    EXPECT_EQ(WM_IsWindow(doomed), 0);
    doomed = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, screen, 601, 0);
    EDITCOMBCTRL_SetMask(doomed, key == keys::kEnter ? EDITCOMBCTRL_MASK_ENTER_TO_EDIT : 0);
    WM_SetFocus(doomed);
    press(key);
    EXPECT_EQ(WM_IsWindow(doomed), 0) << key;
    // Runs the pending paints with the deleted controls gone.
    GUI_Exec();
  }
}

}  // namespace

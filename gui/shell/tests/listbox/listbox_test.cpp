// The list box under a parent window that records what reaches it, bound to an attribute
// kept in the test. Keys come through the kit's focus (WM_OnKey); selection, saved
// selection, open flag and scroll state are read from the window tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/TextPattern.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/LCD.h"
#include "platform/guikit/TextLog.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

// The nullptr ends the list, so the widget sees four items with indexes 0 to 3; most tests start
// from this list.
const char* const kCoupling[] = {"DC", "HV", "LDC", "LHV", nullptr};

// The attribute the widgets are bound to: its value, the tag the getter leaves, and
// every record the setter was given.
struct Attribute {
  std::int32_t value = 0;
  std::uint8_t tag = kGenAttU16;
  std::uint32_t garbage = 0;  // written above the tag's width by the getter
  // A whole copy of each record the setter got, so tests can compare the tag and the raw value
  // bytes of each write.
  std::vector<S_GenAtt> writes;
  // The attribute id passed with each write, in the same order as writes.
  std::vector<unsigned short> ids;
};
// One global, because the setter and getter are plain function pointers with no context argument;
// SetUp resets it for each test.
Attribute attribute;

// Records the id and the whole record, then stores the value read at the width the record's tag
// names; any other tag is read as 32 bits signed. Always returns 0.
int setAttribute(unsigned short id, S_GenAtt* v) {
  attribute.ids.push_back(id);
  attribute.writes.push_back(*v);
  switch (v->Tag()) {
    case kGenAttU8: attribute.value = v->Value<std::uint8_t>(); break;
    case kGenAttS16: attribute.value = v->Value<std::int16_t>(); break;
    case kGenAttU16: attribute.value = v->Value<std::uint16_t>(); break;
    default: attribute.value = v->Value<std::int32_t>(); break;
  }
  return 0;
}

// Ignores the id, sets the tag first, then writes the value at that tag's width.
int getAttribute(unsigned short, S_GenAtt* v) {
  v->SetTag(attribute.tag);
  switch (attribute.tag) {
    case kGenAttU8:
      // Puts garbage above the low byte, so only a widget that keeps just 8 bits reads the plain
      // index; garbage 0xABCDEF with value 2 gives 0xABCDEF02.
      v->SetValue(static_cast<std::uint32_t>((attribute.garbage << 8) | static_cast<std::uint8_t>(attribute.value)));
      break;
    case kGenAttS16:
    case kGenAttU16:
      // Both 16-bit tags get the value narrowed to int16_t, so -1 stays -1 for the signed case at
      // the end of the width test.
      v->SetValue(static_cast<std::int16_t>(attribute.value));
      break;
    default:
      v->SetValue(attribute.value);
  }
  return 0;
}

// Five numbers taken from the window-tree dump; -1 marks a field that was not found or not
// compared.
struct ListState {
  int sel = -1;
  int saved = -1;
  int open = -1;
  int first = -1;
  int visible = -1;
  bool operator==(const ListState&) const = default;
};

// Lets gtest print both sides when an EXPECT_EQ on ListState fails.
std::ostream& operator<<(std::ostream& os, const ListState& s) {
  return os << "sel " << s.sel << ", saved " << s.saved << ", open " << s.open << ", first " << s.first
            << ", visible " << s.visible;
}

// Scans the dump line by line for the first line that, after its leading spaces, starts with this
// handle and " parent ", and reads the five numbers from it with the pattern.
ListState listState(WM_HWIN h) {
  // Static, so it is built once; the groups give sel, saved, open, first and visible in that
  // order, and open takes no minus sign.
  static const TextPattern pattern("sel=(-?[0-9]+) saved=(-?[0-9]+) open=([0-9]+) first=(-?[0-9]+) visible=(-?[0-9]+)");
  std::istringstream lines(guikit::dumpWindowTree());
  // The trailing space keeps handle 7 from matching a line for handle 70.
  const std::string prefix = std::to_string(h) + " parent ";
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> m;
    if (line.compare(line.find_first_not_of(' '), prefix.size(), prefix) == 0 && pattern.search(line, m))
      return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
  }
  // No matching line leaves every field at -1.
  return {};
}

constexpr int F = WM_KEY;            // a key that went on to the parent
constexpr int N = WM_NOTIFY_PARENT;  // a notification (code 4)
// Sent when Enter opens a closed field, carrying the selection.
constexpr int O = msgs::kEditBegin;
// Sent when Enter commits an open field, carrying the committed index.
constexpr int C = msgs::kEditDone;
// Follows the N notification of a step and carries the new index.
constexpr int S = msgs::kListSelChange;

// Turns a colour into the index the memory display holds, narrowed to a byte, so pixel reads
// compare directly.
std::uint8_t index(GUI_COLOR colour) { return static_cast<std::uint8_t>(LCD_Color2Index_8666(colour)); }

class ListBoxTest : public guikit::testing::WidgetTest {
 protected:
  // The attribute is reset after the base setup, so no value, tag or write carries over from the
  // test before.
  void SetUp() override {
    WidgetTest::SetUp();
    attribute = Attribute{};
  }
  // Swaps the record out, returning what arrived so far and leaving it empty; also used just to
  // discard.
  static std::vector<Received> messages() {
    std::vector<Received> out;
    out.swap(received);
    return out;
  }
  // A coupling field bound to the test's attribute, focused.
  WM_HWIN boundField(unsigned short mask, int value = 1) {
    // Set before binding, because binding reads the attribute through the getter as the first
    // selection.
    attribute.value = value;
    const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
    LISTBOXEX_SetMask(h, mask);
    // Binds attribute id 1047; the getter is read here, as the width test shows with GetSel right
    // after this call.
    LISTBOXEX_SetExternCtrl(h, 1047, setAttribute, getAttribute);
    // The field needs the focus for WM_OnKey to reach it.
    WM_SetFocus(h);
    // Writes and messages from binding and focusing are dropped, so each case sees only its own.
    attribute.writes.clear();
    messages();
    return h;
  }
};

// One key on a focused field over "DC", "HV", "LDC", "LHV" bound at index 1.
struct KeyCase {
  const char* name;
  unsigned short mask;
  bool open;  // opened with Enter before the keys
  // Keys pressed after the optional Enter and before the measured key; their messages are
  // discarded.
  std::vector<int> before;
  int key;
  ListState after;  // sel, saved, open (first and visible not compared)
  int attr;         // the attribute's value afterwards
  std::vector<Received> want;
  // 1 for a press, 0 for a release.
  int pressed = 1;
};

TEST_F(ListBoxTest, KeyTable) {
  using namespace keys;
  constexpr unsigned short kOpen = LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN;  // 48
  constexpr unsigned short kChoice = LISTBOXEX_MASK_CHOICE;                              // 16
  // A plain list without the choice bit; the table shows its up and down step the other way round
  // from a choice field.
  constexpr unsigned short kList = LISTBOXEX_MASK_INSIDE_BORDER;
  // clang-format off
  const std::vector<KeyCase> cases = {
      {"enter opens a closed field", kOpen, false, {}, kEnter, {1, 1, 1}, 1, {{O, 0, 1}}},
      {"enter commits an open field", kOpen, true, {kKnobUp}, kEnter, {2, 2, 0}, 2, {{C, 0, 2}}},
      {"enter without bit 5 saves and goes up", kChoice, false, {kKnobUp}, kEnter, {2, 2, 0}, 2, {{F, 0, kEnter}}},
      {"back closes an open field and goes up", kOpen, true, {}, kBack, {1, 1, 0}, 1, {{F, 0, kBack}}},
      {"left on an open field is swallowed", kOpen, true, {}, kLeft, {1, 1, 1}, 1, {}},
      {"right on an open field is swallowed", kOpen, true, {}, kRight, {1, 1, 1}, 1, {}},
      {"right on a closed field goes up", kOpen, false, {}, kRight, {1, 1, 0}, 1, {{F, 0, kRight}}},
      {"left without bit 5 saves the stepped choice and goes up", kChoice, false, {kKnobUp}, kLeft, {2, 2, 0}, 2, {{F, 0, kLeft}}},
      {"up on a closed field goes up", kOpen, false, {}, kUp, {1, 1, 0}, 1, {{F, 0, kUp}}},
      {"the knob on a closed field goes up", kOpen, false, {}, kKnobDown, {1, 1, 0}, 1, {{F, 0, kKnobDown}}},
      {"up in a choice field is the next item", kOpen, true, {}, kUp, {2, 1, 1}, 2, {{N, 0, 4}, {S, 0, 2}}},
      {"down in a choice field is the previous item", kOpen, true, {}, kDown, {0, 1, 1}, 0, {{N, 0, 4}, {S, 0, 0}}},
      {"up in a plain list is the previous item", kList, false, {}, kUp, {0, 1, 0}, 0, {{N, 0, 4}, {S, 0, 0}}},
      {"down in a plain list is the next item", kList, false, {}, kDown, {2, 1, 0}, 2, {{N, 0, 4}, {S, 0, 2}}},
      {"knob 23 is the next item", kChoice, false, {}, kKnobUp, {2, 1, 0}, 2, {{N, 0, 4}, {S, 0, 2}}},
      {"knob 22 is the previous item", kChoice, false, {}, kKnobDown, {0, 1, 0}, 0, {{N, 0, 4}, {S, 0, 0}}},
      {"stepping past the last item keeps it", kChoice, false, {kKnobUp, kKnobUp}, kKnobUp, {3, 1, 0}, 3, {}},
      {"stepping before the first item keeps it", kChoice, false, {kKnobDown}, kKnobDown, {0, 1, 0}, 0, {}},
      {"the sign key is consumed", kChoice, false, {}, kSign, {1, 1, 0}, 1, {}},
      {"cancel restores, writes and stays open", kOpen, true, {kKnobUp, kKnobUp}, kCancel, {1, 1, 1}, 1, {{N, 0, 4}, {S, 0, 1}}},
      {"cancel without a change closes", kOpen, true, {}, kCancel, {1, 1, 0}, 1, {}},
      {"cancel on a closed field stays", kOpen, false, {}, kCancel, {1, 1, 0}, 1, {}},
      {"cancel without bit 5 restores", kChoice, false, {kKnobUp}, kCancel, {1, 1, 0}, 1, {{N, 0, 4}, {S, 0, 1}}},
      {"cancel without bit 5 and a change goes up", kChoice, false, {}, kCancel, {1, 1, 0}, 1, {{F, 0, kCancel}}},
      {"a soft key on an open field is swallowed", kOpen, true, {}, kSoft1, {1, 1, 1}, 1, {}},
      {"a soft key on a closed field goes up", kOpen, false, {}, kSoft4, {1, 1, 0}, 1, {{F, 0, kSoft4}}},
      {"a soft key without bit 5 goes up unsaved", kChoice, false, {kKnobUp}, kSoft2, {2, 1, 0}, 2, {{F, 0, kSoft2}}},
      {"a digit goes up from an open field", kOpen, true, {}, '5', {1, 1, 1}, 1, {{F, 0, '5'}}},
      {"a mode key goes up", kChoice, false, {}, kStd, {1, 1, 0}, 1, {{F, 0, kStd}}},
      {"released knob changes nothing", kChoice, false, {}, kKnobUp, {1, 1, 0}, 1, {}, 0},
      {"released enter sends nothing", kOpen, false, {}, kEnter, {1, 1, 0}, 1, {}, 0},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    // A new field at index 1 for each case, deleted at the end, so no case sees another's state.
    const WM_HWIN h = boundField(c.mask);
    // Opening needs the Enter-to-open bit; every case with open set uses kOpen.
    if (c.open) WM_OnKey(keys::kEnter, 1);
    for (const int k : c.before) WM_OnKey(k, 1);
    // Drops what opening and the before keys sent, so only the measured key's messages are
    // compared.
    received.clear();
    WM_OnKey(c.key, c.pressed);
    std::vector<Received> want = c.want;
    // The table cannot know the handle, so the source is filled in here.
    for (Received& w : want) w.source = h;
    EXPECT_EQ(received, want) << c.name;
    ListState got = listState(h);
    // The table leaves first and visible at -1, so they are blanked here to compare equal.
    got.first = got.visible = -1;
    EXPECT_EQ(got, c.after) << c.name;
    EXPECT_EQ(attribute.value, c.attr) << c.name;
    WM_DeleteWindow(h);
  }
}

TEST_F(ListBoxTest, CancelAfterTwoStepsRestoresTheChoiceFromBeforeThem) {
  // Starts at index 0 with an open field: two knob steps write 1 and 2, and Cancel must bring back
  // 0.
  const WM_HWIN h = boundField(LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN, 0);
  WM_OnKey(keys::kEnter, 1);
  WM_OnKey(keys::kKnobUp, 1);
  WM_OnKey(keys::kKnobUp, 1);
  EXPECT_EQ(attribute.value, 2);
  messages();
  WM_OnKey(keys::kCancel, 1);
  EXPECT_EQ(attribute.value, 0);
  ASSERT_EQ(attribute.writes.size(), 3u);  // two steps, then the restored index
  // The restore notifies like a step: N, then S with index 0.
  EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}, {S, h, 0}}));
  EXPECT_EQ(listState(h).open, 1);
  EXPECT_EQ(LISTBOXEX_IsOpen(h), 1);
  // A second Cancel with nothing to restore closes the field without writing or notifying.
  WM_OnKey(keys::kCancel, 1);
  EXPECT_EQ(listState(h).open, 0);
  EXPECT_EQ(LISTBOXEX_IsOpen(h), 0);
  // Handle 0 reads as closed.
  EXPECT_EQ(LISTBOXEX_IsOpen(0), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(attribute.writes.size(), 3u);
}

TEST_F(ListBoxTest, LosingTheFocusShowsTheSavedChoiceWithoutWritingIt) {
  // Without the Enter-to-open bit each knob step writes at once, so the attribute reaches 2.
  const WM_HWIN h = boundField(LISTBOXEX_MASK_CHOICE, 0);
  WM_OnKey(keys::kKnobUp, 1);
  WM_OnKey(keys::kKnobUp, 1);
  EXPECT_EQ(attribute.value, 2);
  const std::size_t writes = attribute.writes.size();
  const WM_HWIN other = LISTBOXEX_CreateAsChild(kCoupling, 10, 40, 80, 17, parent, 701, WM_CF_SHOW);
  WM_SetFocus(other);
  // After the focus moves, the shown selection is the saved 0, yet the attribute keeps 2 and no
  // write follows.
  EXPECT_EQ(LISTBOXEX_GetSel(h), 0);
  EXPECT_EQ(attribute.value, 2);
  EXPECT_EQ(attribute.writes.size(), writes);
  // Attribute-changed for id 1047 makes the field read the attribute again: selection and saved
  // both become 2; a one-line field shows 1 item with 2 first.
  WM_MESSAGE changed{msgs::kAttrChanged, h, 0, {1047}};
  WM__SendMessage(h, &changed);
  EXPECT_EQ(listState(h), (ListState{2, 2, 0, 2, 1}));

}

TEST_F(ListBoxTest, AttributeChangedReadsTheIndexAgainWithinTheList) {
  const WM_HWIN h = boundField(LISTBOXEX_MASK_CHOICE, 1);
  struct Case {
    std::int32_t value;
    int sel;
  };
  // Traced from 1: -1 and 5 leave 1, 4 gives 3, then 0 and 2 are taken as they are, and the second
  // 2 changes nothing.
  const Case cases[] = {{-1, 1}, {5, 1}, {4, 3}, {0, 0}, {2, 2}, {2, 2}};
  for (const Case& c : cases) {
    attribute.value = c.value;
    WM_MESSAGE changed{msgs::kAttrChanged, h, 0, {1047}};
    WM__SendMessage(h, &changed);
    EXPECT_EQ(LISTBOXEX_GetSel(h), c.sel) << c.value;
    EXPECT_EQ(listState(h).saved, c.sel) << c.value;
  }
  // Reading again never writes back.
  EXPECT_TRUE(attribute.writes.empty());
  // Only changes notify; none is reported as a key step.
  EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}, {N, h, 4}, {N, h, 4}}));
}

TEST_F(ListBoxTest, TheIndexIsReadAndWrittenInTheWidthOfTheGettersTag) {
  struct Case {
    const char* name;
    std::uint8_t tag;
    std::uint32_t garbage;
    std::int32_t value;
    int sel;  // read
    std::uint8_t written[8];  // the value field written after a step to sel + 1
  };
  // Each case reads the index at its tag's width, then one knob step writes sel + 1 in the same
  // tag; the eight value bytes show only the low bytes set, so the U8 garbage is not carried into
  // the write.
  const Case cases[] = {
      {"8 bits unsigned", kGenAttU8, 0xABCDEF, 2, 2, {3, 0, 0, 0, 0, 0, 0, 0}},
      {"16 bits signed", kGenAttS16, 0, 1, 1, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"tag 4 as 32 bits", kGenAttU16, 0, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"32 bits", kGenAttU32, 0, 1, 1, {2, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Reset by hand, since these fields are not made through boundField.
    attribute = Attribute{};
    attribute.tag = c.tag;
    attribute.garbage = c.garbage;
    attribute.value = c.value;
    const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
    LISTBOXEX_SetMask(h, LISTBOXEX_MASK_CHOICE);
    LISTBOXEX_SetExternCtrl(h, 1047, setAttribute, getAttribute);
    // The selection is already read at binding, before focus or any key.
    EXPECT_EQ(LISTBOXEX_GetSel(h), c.sel) << c.name;
    WM_SetFocus(h);
    WM_OnKey(keys::kKnobUp, 1);
    ASSERT_EQ(attribute.writes.size(), 1u) << c.name;
    const S_GenAtt& w = attribute.writes[0];
    EXPECT_EQ(w.Tag(), c.tag) << c.name;
    EXPECT_EQ(0, std::memcmp(w.bytes + S_GenAtt::kValueOffset, c.written, 8)) << c.name;
    // One write, to attribute id 1047.
    EXPECT_EQ(attribute.ids, std::vector<unsigned short>{1047}) << c.name;
    WM_DeleteWindow(h);
  }
  // A negative 16-bit value is read as it is and ignored by message 144.
  attribute = Attribute{};
  attribute.tag = kGenAttS16;
  attribute.value = 2;
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
  LISTBOXEX_SetExternCtrl(h, 1047, setAttribute, getAttribute);
  // Changed after binding, so only the attribute-changed message below could pick up -1.
  attribute.value = -1;
  WM_MESSAGE changed{msgs::kAttrChanged, h, 0, {1047}};
  WM__SendMessage(h, &changed);
  // The selection stays at the 2 read at binding.
  EXPECT_EQ(LISTBOXEX_GetSel(h), 2);
}

TEST_F(ListBoxTest, WithoutAGetterTheSelectionIsWrittenAsSixteenBits) {
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
  LISTBOXEX_SetSel(h, 2);
  // Without a getter, binding keeps the selection set before it.
  LISTBOXEX_SetExternCtrl(h, 1047, setAttribute, nullptr);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 2);  // read without a getter: the selection
  WM_SetFocus(h);
  // With no mask, Down in the plain list is the next item, so 3 is written in the 16-bit tag.
  WM_OnKey(keys::kDown, 1);
  ASSERT_EQ(attribute.writes.size(), 1u);
  EXPECT_EQ(attribute.writes[0].Tag(), kGenAttU16);
  const std::uint8_t want[8] = {3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(attribute.writes[0].bytes + S_GenAtt::kValueOffset, want, 8));
}

TEST_F(ListBoxTest, AnUnboundFieldChangesOnlyItsDisplay) {
  struct Case {
    const char* name;
    int id;
    WidgetSetter setter;
  };
  // A null setter or attribute id 0 both leave the field unbound for writing.
  const Case cases[] = {{"no setter", 1047, nullptr}, {"attribute id 0", 0, setAttribute}};
  for (const Case& c : cases) {
    attribute = Attribute{};
    attribute.value = 1;
    const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
    LISTBOXEX_SetMask(h, LISTBOXEX_MASK_CHOICE);
    LISTBOXEX_SetExternCtrl(h, c.id, c.setter, getAttribute);
    WM_SetFocus(h);
    messages();
    WM_OnKey(keys::kKnobUp, 1);
    EXPECT_EQ(LISTBOXEX_GetSel(h), 2) << c.name;
    EXPECT_TRUE(attribute.writes.empty()) << c.name;
    // The step still notifies and changes the shown selection from 1 to 2.
    EXPECT_EQ(messages(), (std::vector<Received>{{N, h, 4}, {S, h, 2}})) << c.name;
    WM_DeleteWindow(h);
  }
}

TEST_F(ListBoxTest, EmptyAndShortenedLists) {
  const char* const empty[] = {nullptr};
  const WM_HWIN h = LISTBOXEX_CreateAsChild(empty, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_CHOICE);
  // With no items the selection reads back 0, and the knob cannot move it.
  LISTBOXEX_SetSel(h, 2);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 0);
  WM_SetFocus(h);
  WM_OnKey(keys::kKnobUp, 1);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 0);
  // Starts recording drawn texts; takeTextLog returns and clears them.
  guikit::setTextLog(true);
  GUI_Exec();
  EXPECT_TRUE(guikit::takeTextLog().empty());

  LISTBOXEX_SetItems(h, kCoupling);
  LISTBOXEX_SetSel(h, 3);
  const char* const shorter[] = {"ON", "OFF", nullptr};
  // Shortening the list keeps selection 3, past the two new items, so the next paint draws no
  // text.
  LISTBOXEX_SetItems(h, shorter);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 3);
  GUI_Exec();  // the selection lies beyond the list: no text
  EXPECT_TRUE(guikit::takeTextLog().empty());
  messages();
  // One step down from 3 lands on 1, which then paints "OFF".
  WM_OnKey(keys::kKnobDown, 1);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 1);
  GUI_Exec();
  const auto texts = guikit::takeTextLog();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "OFF");
}

TEST_F(ListBoxTest, SettersAndHandleZero) {
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
  // A new field starts at index 0, closed, first item 0, one line visible.
  EXPECT_EQ(listState(h), (ListState{0, 0, 0, 0, 1}));
  // Out-of-range indexes are clamped: -3 to 0 and 9 to the last index 3.
  LISTBOXEX_SetSel(h, -3);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 0);
  LISTBOXEX_SetSel(h, 9);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 3);
  // Stepping past either end keeps the selection; a step down also moves saved and first to 2.
  LISTBOXEX_IncSel(h);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 3);
  LISTBOXEX_DecSel(h);
  EXPECT_EQ(listState(h), (ListState{2, 2, 0, 2, 1}));
  LISTBOXEX_SetSel(h, 0);
  LISTBOXEX_DecSel(h);
  EXPECT_EQ(LISTBOXEX_GetSel(h), 0);

  // Indirect creation: no items, the whole state word cleared.
  const GUI_WIDGET_CREATE_INFO_struct info{5, 6, 80, 30, 702, WM_CF_SHOW, 0};
  // The offsets 10, 20 add to the info position 5, 6, giving a rectangle from 15, 26 to 94, 55 for
  // 80 x 30.
  const WM_HWIN indirect = LISTBOXEX_CreateIndirect(&info, parent, 10, 20, nullptr);
  ASSERT_NE(indirect, 0);
  EXPECT_EQ(WIDGET__GetHeader(indirect)->State, 0);
  EXPECT_EQ(WIDGET_GetObjID(indirect), 702);
  GUI_RECT rect;
  WM_GetWindowRect(indirect, &rect);
  EXPECT_EQ((std::vector<int>{rect.x0, rect.y0, rect.x1, rect.y1}), (std::vector<int>{15, 26, 94, 55}));
  // A 30-pixel-high list shows 2 lines.
  EXPECT_EQ(listState(indirect), (ListState{0, 0, 0, 0, 2}));

  // Handle 0 and a window that is no list box.
  for (const WM_HWIN none : {WM_HWIN{0}, parent}) {
    LISTBOXEX_SetSel(none, 1);
    LISTBOXEX_SetMask(none, 16);
    LISTBOXEX_SetItems(none, kCoupling);
    LISTBOXEX_SetExternCtrl(none, 1047, setAttribute, getAttribute);
    EXPECT_EQ(LISTBOXEX_GetSel(none), 0);
  }
  EXPECT_TRUE(attribute.writes.empty());
}

// The widest text in the current font + 4, never smaller than before; bit 8 always on.
TEST_F(ListBoxTest, MaskKeepsForwardingAndMeasuresTheItems) {
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 0, 0, 300, 17, parent, 700, WM_CF_SHOW);
  // A strip mask still forwards a digit key to the parent.
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_STRIP);
  WM_SetFocus(h);
  received.clear();
  WM_OnKey('7', 1);
  EXPECT_EQ(received, (std::vector<Received>{{F, h, '7'}}));

  // Measured in the wide font first; a narrower font later leaves the width as it was.
  LISTBOXEX_SetFont(h, &GUI_FontFixedsys19B_ASCII);
  // Setting the mask measures the items in the font set now.
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_STRIP);
  GUI_SetFont(&GUI_FontFixedsys19B_ASCII);
  int wide = 0;
  // The expected cell width, worked out with the same rule in the wide font.
  for (int i = 0; i < 4; ++i) wide = std::max(wide, GUI_GetStringWidth(kCoupling[i]) + 4);
  LISTBOXEX_SetFont(h, &GUI_Font13B_ASCII);
  // Measuring again in the narrower font leaves the wider cell width.
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_STRIP);
  guikit::setTextLog(true);
  GUI_Exec();
  const auto cells = guikit::takeTextLog();
  ASSERT_EQ(cells.size(), 4u);
  // Each text centred in a cell of the widest width, from the border on.
  GUI_SetFont(&GUI_Font13B_ASCII);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(cells[static_cast<std::size_t>(i)].x, 1 + i * wide + (wide - GUI_GetStringWidth(kCoupling[i])) / 2) << i;
  // Shows the width really comes from the wide font and not from the one in use now.
  EXPECT_GT(wide, GUI_GetStringWidth("LHV") + 4);
}

TEST_F(ListBoxTest, PlainListScrollsToTheSelectionAndDrivesItsScrollBar) {
  static const char* const kItems[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", nullptr};
  // 56 pixels high: (56 - 4) / 13 = 4 lines.
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kItems, 10, 10, 100, 56, parent, 700, WM_CF_SHOW);
  // A 56-pixel-high list gives (56 - 4) / 13 = 4 whole lines.
  EXPECT_EQ(listState(h).visible, 4);
  const WM_HWIN bar = SCROLLBAR_CreateAttached(h, 0);
  WM_SCROLL_STATE state;
  SCROLLBAR_GetState(bar, &state);
  // The attached bar takes 10 items, position 0 and a page of the 4 visible lines.
  EXPECT_EQ((std::vector<int>{state.NumItems, state.v, state.PageSize}), (std::vector<int>{10, 0, 4}));

  LISTBOXEX_SetSel(h, 6);
  EXPECT_EQ(listState(h).first, 3);  // selection - visible + 1
  SCROLLBAR_GetState(bar, &state);
  EXPECT_EQ(state.v, 3);
  LISTBOXEX_SetSel(h, 4);
  EXPECT_EQ(listState(h).first, 3);  // still visible
  LISTBOXEX_SetSel(h, 1);
  EXPECT_EQ(listState(h).first, 1);  // above the first: it becomes the first

  // The scroll bar moved by its value: the first visible item follows, the selection stays.
  SCROLLBAR_SetValue(bar, 5);
  // Moving the bar to 5 makes item 5 the first visible, while selection and saved stay at 1.
  EXPECT_EQ(listState(h), (ListState{1, 1, 0, 5, 4}));
  guikit::setTextLog(true);
  GUI_Exec();
  const auto texts = guikit::takeTextLog();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "A5");
  // The first line draws 2 below the top and 3 right of the left edge.
  EXPECT_EQ(texts[0].y, 10 + 2);
  EXPECT_EQ(texts[0].x, 10 + 3);

  // Selecting the same item again scrolls back to it and repaints.
  LISTBOXEX_SetSel(h, 1);
  EXPECT_EQ(listState(h).first, 1);
  GUI_Exec();
  const auto again = guikit::takeTextLog();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].text, "A1");
}

TEST_F(ListBoxTest, SeparatorLinesUnderTheMarkedItems) {
  static const char* const kItems[] = {"A0", "A1", "A2", "A3", "A4", nullptr};
  const WM_HWIN h = LISTBOXEX_CreateAsChild(kItems, 10, 10, 100, 100, parent, 700, WM_CF_SHOW);
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_INSIDE_BORDER | LISTBOXEX_MASK_SEPARATORS);  // 65
  const unsigned short marks[] = {0, 2, 3, 4};
  LISTBOXEX_SetSeparatorMarkers(h, marks, 4);  // the fourth is dropped
  guikit::setTextLog(true);
  GUI_Exec();
  const auto texts = guikit::takeTextLog();
  ASSERT_EQ(texts.size(), 5u);
  const int top = 10 + 2;
  // Lines are 13 apart, and each marked item adds a 3-pixel gap below it: marks 0, 2 and 3 push
  // items 1 to 4 down by 3, 3, 6 and 9.
  const int ys[] = {top, top + 13 + 3, top + 26 + 3, top + 39 + 6, top + 52 + 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(texts[static_cast<std::size_t>(i)].y, ys[i]) << i;
  const std::uint8_t line = index(0x959595), white = index(0xFFFFFF);
  // The line under item 0: from margin + 1 to the right edge - 1.
  EXPECT_EQ(lcd.at(10 + 2, top + 14), white);
  EXPECT_EQ(lcd.at(10 + 3, top + 14), line);
  EXPECT_EQ(lcd.at(10 + 96, top + 14), line);
  EXPECT_EQ(lcd.at(10 + 97, top + 14), white);
  // The line is one pixel high, at top + 14 under item 0.
  EXPECT_EQ(lcd.at(10 + 50, top + 13), white);
  EXPECT_EQ(lcd.at(10 + 50, top + 15), white);
  // No line under item 1, none under item 4 (the dropped mark).
  EXPECT_EQ(lcd.at(10 + 50, ys[1] + 14), white);
  EXPECT_EQ(lcd.at(10 + 50, ys[4] + 14), white);

  // Without mask bit 6 the gaps stay, without lines.
  LISTBOXEX_SetMask(h, LISTBOXEX_MASK_INSIDE_BORDER);
  GUI_Exec();
  // Bit 6 off removes the line; the gaps stay.
  EXPECT_EQ(lcd.at(10 + 50, top + 14), white);
}

// The colours of the choice field's parts in its states (border 1, 80 x 17 at (10, 10)).
TEST_F(ListBoxTest, ChoiceFieldColoursByState) {
  struct Case {
    const char* name;
    bool focus;
    bool open;
    bool disabled;
    GUI_COLOR border, value, arrowBox, arrowInside, text;
  };
  // Per state: border, value area, arrow box frame, arrow box inside and text colour, as read from
  // the pixels below.
  const Case cases[] = {
      {"not focused", false, false, false, 0x959595, 0xFFFFFF, 0xD3D3D3, 0xD3D3D3, 0x000000},
      {"focused and closed", true, false, false, 0x959595, 0xFF0000, 0xD3D3D3, 0xD3D3D3, 0xFFFFFF},
      {"open", true, true, false, 0xFF0000, 0xFFFFFF, 0xD3D3D3, 0xFF0000, 0x000000},
      {"disabled", false, false, true, 0x959595, 0xD3D3D3, 0xD3D3D3, 0xD3D3D3, 0x959595},
  };
  for (const Case& c : cases) {
    const WM_HWIN h = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, parent, 700, WM_CF_SHOW);
    LISTBOXEX_SetMask(h, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN);
    LISTBOXEX_SetSel(h, 2);
    if (c.focus) WM_SetFocus(h);
    if (c.open) WM_OnKey(keys::kEnter, 1);
    if (c.disabled) WIDGET_Disable(h);
    guikit::setTextLog(true);
    GUI_Exec();
    const auto texts = guikit::takeTextLog();
    // The border at the corner, the value area from 11 to 77, and the arrow box from x 78.
    EXPECT_EQ(lcd.at(10, 10), index(c.border)) << c.name;
    EXPECT_EQ(lcd.at(11, 11), index(c.value)) << c.name;
    EXPECT_EQ(lcd.at(10 + 67, 20), index(c.value)) << c.name;  // the value area ends at box left - 1
    EXPECT_EQ(lcd.at(10 + 68, 11), index(c.arrowBox)) << c.name;
    EXPECT_EQ(lcd.at(10 + 79 - 2, 11 + 1), index(c.arrowInside)) << c.name;
    // The up arrow's tip: box left + 1 + 4, at (15 - 11) / 2 + 1.
    EXPECT_EQ(lcd.at(10 + 68 + 1 + 4, 10 + 3), index(c.disabled ? 0x959595 : 0x000000)) << c.name;
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].text, "LDC");
    EXPECT_EQ(texts[0].colour, c.text) << c.name;
    GUI_SetFont(&GUI_Font13B_ASCII);
    EXPECT_EQ(texts[0].x, 11 + (67 - GUI_GetStringWidth("LDC")) / 2) << c.name;  // centred in 11..77
    WM_DeleteWindow(h);
    // Paints once more after the delete, so the next case starts from a repainted display.
    GUI_Exec();
  }
}

}  // namespace

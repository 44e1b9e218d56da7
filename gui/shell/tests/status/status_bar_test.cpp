// The status bar against a scripted instrument on the test display in memory: the
// refresh masks, the trigger group's layouts, values past the end of the text tables,
// the last-mask query, the focus message and the painted strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gui/shell/Static.h"
#include "gui/shell/StatusBar.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/bridge/BridgeFixture.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/WindowTree.h"

namespace status_bar_test {

using bridge_test::genAtt;

// What the bar shows, read back from the kit's text log after repainting all of it.
struct Shown {
  std::string coupling, runMode, syncPosition, syncState, syncSource;
  std::string triggerTitle;                // the text in the trigger group's title strip
  std::vector<std::string> triggerLabels;  // black labels right of x 190
  std::vector<std::string> triggerValues;  // orange values right of x 190
};

// Each test runs against the bridge fixture's scripted instrument: fw.answers maps an attribute id
// to the record a read returns, and fw.queries records every read in order. An id missing from
// fw.answers is a failed read.
class StatusBarTest : public bridge_test::BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // A triggered instrument with trigger source EXT, sync on channels 1/2.
    fw.answers = {
        {1047, genAtt<std::uint16_t>(kGenAttU16, 0)},   {2000, genAtt<std::uint16_t>(kGenAttU16, 1)},
        {1051, genAtt<std::uint32_t>(kGenAttU32, 128)}, {1052, genAtt<std::uint16_t>(kGenAttU16, 1)},
        {1053, genAtt<std::uint8_t>(kGenAttU8, 1)},     {1060, genAtt<std::uint16_t>(kGenAttU16, 0)},
        {1039, genAtt<std::uint16_t>(kGenAttU16, 0)},   {1036, genAtt<float>(kGenAttFloat, 1.6f)},
        {1038, genAtt<std::uint16_t>(kGenAttU16, 0)},   {1018, genAtt<float>(kGenAttFloat, -0.25f)},
        {1019, genAtt<std::uint16_t>(kGenAttU16, 1)},   {1006, genAtt<std::uint8_t>(kGenAttU8, 0)},
        {1004, genAtt<std::int32_t>(kGenAttS32, -64)},  {1005, genAtt<double>(kGenAttDouble, 2.5e-9)},
    };
    // The text log stays on for the whole test so that shown() can read back what each repaint
    // drew.
    guikit::setTextLog(true);
  }
  void TearDown() override {
    // Turning the log off and taking what is left keeps this test's entries out of the next test.
    guikit::setTextLog(false);
    guikit::takeTextLog();
    BridgeTest::TearDown();
  }

  // The mask travels in data.v of an attribute-changed message sent straight to the bar's client
  // window. Which groups each mask bit re-reads is pinned down by the cases of RefreshMasks.
  void refresh(long mask) {
    WM_MESSAGE m{msgs::kAttrChanged, client, client, {0}};
    m.data.v = mask;
    WM__SendMessage(client, &m);
  }
  // The bar answers by writing into the same message's data.v, which is read back once the send
  // returns.
  long lastMask() {
    WM_MESSAGE m{SB_MSG_GET_LAST_MASK, client, client, {0}};
    WM__SendMessage(client, &m);
    return m.data.v;
  }
  // Repaints the whole bar and reads it back.
  Shown shown() {
    // Emptying the log first means only the entries of this one repaint are parsed below.
    guikit::takeTextLog();
    WM_InvalidateWindow(client);
    GUI_Exec();
    Shown s;
    for (const guikit::TextLogEntry& e : guikit::takeTextLog()) {
      // Positions are taken relative to the bar's top at screen row 187. A single field is matched
      // by its colour and exact place. The trigger group is matched by x from 185 or 190 and by
      // whether y is above or below row 17 of the bar.
      const int x = e.x, y = e.y - 187;
      if (e.colour == 0xCE6500 && x == 54 && y == 23) s.coupling = e.text;
      if (e.colour == 0xCE6500 && x == 37 && y == 36) s.runMode = e.text;
      if (e.colour == 0xCE6500 && x == 112 && y == 23) s.syncPosition = e.text;
      if (e.colour == 0xCE6500 && x == 122 && y == 36) s.syncState = e.text;
      if (e.colour == 0xFFFFFF && x == 120 && y == 7) s.syncSource = e.text;
      if (e.colour == 0xFFFFFF && x >= 185 && y < 17) s.triggerTitle = e.text;
      if (e.colour == 0x000000 && x >= 190 && y > 17) s.triggerLabels.push_back(e.text);
      if (e.colour == 0xCE6500 && x >= 190 && y > 17) s.triggerValues.push_back(e.text);
    }
    return s;
  }
  // The ids appear in the order they were read since fw.queries was last cleared.
  std::vector<std::uint16_t> queried() const {
    std::vector<std::uint16_t> ids;
    for (const auto& q : fw.queries) ids.push_back(q.id);
    return ids;
  }

  // Stays 0 until a test creates the bar, and SB_InitDialog returns 0 when it fails.
  WM_HWIN client = 0;
};

TEST_F(StatusBarTest, TheFirstRefreshShowsBaseModeSyncAndTheTriggerGroup) {
  client = SB_InitDialog(0);
  ASSERT_NE(client, 0);
  const Shown s = shown();
  EXPECT_EQ(s.coupling, "DC");
  EXPECT_EQ(s.runMode, "TRIG");
  EXPECT_EQ(s.syncPosition, "128Pts");
  EXPECT_EQ(s.syncState, "ON");
  EXPECT_EQ(s.syncSource, "[CH1->CH2]");
  EXPECT_EQ(s.triggerTitle, "TRIGGERED [EXT]");
  EXPECT_EQ(s.triggerLabels, (std::vector<std::string>{"LEVEL:", "SLOPE:"}));
  EXPECT_EQ(s.triggerValues, (std::vector<std::string>{"+1.60V", "POSITIVE"}));
  // Creation ends with mask 16 as the last mask, and all nine attributes are read in the order
  // listed.
  EXPECT_EQ(lastMask(), 16);
  EXPECT_EQ(queried(), (std::vector<std::uint16_t>{1047, 2000, 1051, 1053, 1052, 1060, 1039, 1036, 1038}));
}

// One case: the instrument's values at creation, values changed afterwards, the masks
// sent then, and what the bar shows after the last of them.
struct MaskCase {
  const char* name;
  // Applied before SB_InitDialog, so creation already sees these values. `later` is applied after
  // creation and before the masks.
  std::map<std::uint16_t, S_GenAtt> atCreation;
  std::map<std::uint16_t, S_GenAtt> later;
  // Each mask is sent in turn. With no masks, the reads compared are those of creation.
  std::vector<long> masks;
  std::string title;
  std::vector<std::string> labels;
  std::vector<std::string> values;
  long lastMask;
  std::vector<std::uint16_t> lastQueries;  // what the last mask read
  std::string runMode = "TRIG";
};

TEST_F(StatusBarTest, RefreshMasks) {
  const auto u16 = [](std::uint16_t v) { return genAtt<std::uint16_t>(kGenAttU16, v); };
  const auto u8 = [](std::uint8_t v) { return genAtt<std::uint8_t>(kGenAttU8, v); };
  // Worked case "20 leaves the trigger group and the last mask": mask 4 reads level 0.5 as
  // "+500mV". Source 1 is never read by mask 4, so the title stays EXT. Mask 20 then reads nothing
  // and leaves the last mask at 4.
  const std::vector<MaskCase> cases = {
      {"3 on triggered, source EXT",
       {},
       {},
       {3},
       "TRIGGERED [EXT]",
       {"LEVEL:", "SLOPE:"},
       {"+1.60V", "POSITIVE"},
       16,
       {1047, 2000, 1051, 1053, 1052, 1060, 1039, 1036, 1038}},
      {"20 leaves the trigger group and the last mask",
       {},
       {{1039, u16(1)}, {1036, genAtt<float>(kGenAttFloat, 0.5f)}},
       {4, 20},
       "TRIGGERED [EXT]",
       {"LEVEL:", "SLOPE:"},
       {"+500mV", "POSITIVE"},
       4,
       {}},
      {"1 while hidden reads only the base mode", {}, {{1047, u16(1)}}, {8, 1}, "", {}, {}, 8, {1047, 2000}},
      {"8 then 16 rebuilds",
       {},
       {{1039, u16(1)}},
       {8, 16},
       "TRIGGERED [BUS]",
       {"LEVEL:", "SLOPE:"},
       {"+1.60V", "POSITIVE"},
       16,
       {1060, 1039, 1036, 1038}},
      {"4 reads the fields again",
       {},
       {{1039, u16(3)}, {1038, u16(2)}},
       {4},
       "TRIGGERED [EXT]",
       {"LEVEL:", "SLOPE:"},
       {"+1.60V", "EITHER"},
       4,
       {1036, 1038}},
      {"a source index of 4",
       {{1039, u16(4)}},
       {},
       {},
       "TRIGGERED [ERR]",
       {"LEVEL:", "SLOPE:"},
       {"+1.60V", "POSITIVE"},
       16,
       {1047, 2000, 1051, 1053, 1052, 1060, 1039, 1036, 1038}},
      {"gated",
       {{2000, u16(2)}, {1039, u16(2)}},
       {},
       {},
       "GATED [INT]",
       {"LEVEL:", "SLOPE:"},
       {"+1.60V", "POSITIVE"},
       16,
       {1047, 2000, 1051, 1053, 1052, 1060, 1039, 1036, 1038},
       "GATE"},
      {"continuous with inter-channel coupling",
       {{2000, u16(0)}, {1006, u8(1)}},
       {},
       {},
       "INTER-CHANNELS",
       {"OFFSET:", "SKEW:"},
       {"-64Pts", "+2.50ns"},
       16,
       {1047, 2000, 1051, 1053, 1052, 1060, 1039, 1006, 1004, 1005},
       "CONT"},
      {"continuous without coupling",
       {{2000, u16(0)}},
       {},
       {},
       "EVENT INPUT",
       {"LEVEL:", "SLOPE:"},
       {"-250mV", "NEGATIVE"},
       16,
       {1047, 2000, 1051, 1053, 1052, 1060, 1039, 1006, 1018, 1019},
       "CONT"},
      {"the run mode changes to continuous",
       {},
       {{2000, u16(0)}},
       {1},
       "EVENT INPUT",
       {"LEVEL:", "SLOPE:"},
       {"-250mV", "NEGATIVE"},
       16,
       {1047, 2000, 1060, 1039, 1006, 1018, 1019},
       "CONT"},
  };
  // Each case starts from the instrument set up in SetUp, with its own changes laid over it.
  const auto instrument = fw.answers;
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    GUI_Init();
    fw.answers = instrument;
    for (const auto& [id, v] : c.atCreation) fw.answers[id] = v;
    // Cleared before creation so a case without masks compares the reads creation made.
    fw.queries.clear();
    client = SB_InitDialog(0);
    for (const auto& [id, v] : c.later) fw.answers[id] = v;
    for (long mask : c.masks) {
      // Cleared before every mask, so lastQueries holds the reads of the last mask only.
      fw.queries.clear();
      refresh(mask);
    }
    const Shown s = shown();
    EXPECT_EQ(s.triggerTitle, c.title);
    EXPECT_EQ(s.triggerLabels, c.labels);
    EXPECT_EQ(s.triggerValues, c.values);
    EXPECT_EQ(s.runMode, c.runMode);
    EXPECT_EQ(lastMask(), c.lastMask);
    EXPECT_EQ(queried(), c.lastQueries);
  }
}

TEST_F(StatusBarTest, HidingTheTriggerGroupDeletesItsFieldsAndClearsItsArea) {
  client = SB_InitDialog(0);
  GUI_Exec();
  // Before hiding, the trigger group's fields (id 532) exist as windows.
  EXPECT_NE(guikit::dumpWindowTree().find("id=532"), std::string::npos);
  refresh(8);
  GUI_Exec();
  const std::string tree = guikit::dumpWindowTree();
  EXPECT_EQ(tree.find("id=532"), std::string::npos) << tree;
  // The first "id=533" must also be the last "id=53" in the dump, so no other id starting with 53
  // follows it.
  EXPECT_EQ(tree.find("id=533"), tree.rfind("id=53")) << "only the sync source is left of 53x";
  // The trigger group's area is the bar's colour, the other groups stay.
  for (int x : {185, 250, 316}) {
    // Column 1 of the bar serves as the sample of the bar's own colour, taken at rows 10 and 30 of
    // the bar.
    EXPECT_EQ(at(x, 187 + 10), at(1, 187 + 10)) << x;
    EXPECT_EQ(at(x, 187 + 30), at(1, 187 + 30)) << x;
  }
  // x 100 lies in the middle group's body, which hiding must leave painted.
  EXPECT_NE(at(100, 187 + 30), at(1, 187 + 30));
}

// Values past the end of a text table show "ERR".
TEST_F(StatusBarTest, ValuesOutsideTheTextTablesShowErr) {
  const auto u16 = [](std::uint16_t v) { return genAtt<std::uint16_t>(kGenAttU16, v); };
  // Coupling 7 and run mode 5 lie past the end of their text tables.
  fw.answers[1047] = u16(7);
  fw.answers[2000] = u16(5);
  client = SB_InitDialog(0);
  Shown s = shown();
  EXPECT_EQ(s.coupling, "ERR");
  EXPECT_EQ(s.runMode, "ERR");
  EXPECT_EQ(s.triggerTitle, "") << "no trigger group for an unknown run mode";

  fw.answers[2000] = u16(1);
  // A slope of 9 is past its table while the level still formats.
  fw.answers[1038] = u16(9);
  refresh(1);
  s = shown();
  EXPECT_EQ(s.triggerValues, (std::vector<std::string>{"+1.60V", "ERR"}));

  fw.answers[2000] = u16(0);
  // If only the low 16 bits were used, 0x10000 would read as 0 and show "NEGATIVE". Showing "ERR"
  // proves all 32 bits are taken.
  fw.answers[1019] = genAtt<std::uint32_t>(kGenAttU32, 0x10000);  // 32 bits read for tag 7
  refresh(1);
  EXPECT_EQ(shown().triggerValues, (std::vector<std::string>{"-250mV", "ERR"}));

  // The reference source, which no field of the bar shows, formats any label.
  const WM_HWIN label = STATIC_CreateAsChild(" ", 0, 0, 0, 40, 9, client, 1, WM_CF_SHOW);
  for (const auto& [index, text] :
       std::vector<std::pair<std::uint16_t, std::string>>{{0, "INT"}, {1, "EXT"}, {3, "ERR"}}) {
    // Indices 0 and 1 have names, while index 3 is past the reference-source table.
    fw.answers[1064] = u16(index);
    SB_SetFieldFromAttribute(label, 1064);
    EXPECT_EQ(STATIC_GetText(label), text) << index;
  }
}

TEST_F(StatusBarTest, NoBarWhenTheKitCannotMakeIt) {
  // The first allocation fails, so no bar is made, no fields are created and nothing is read.
  guikit::failNextAllocations(1);
  EXPECT_EQ(SB_InitDialog(0), 0);
  const std::string tree = guikit::dumpWindowTree();
  EXPECT_EQ(tree.find("STATIC"), std::string::npos) << tree;
  EXPECT_TRUE(fw.queries.empty());
}

TEST_F(StatusBarTest, TriggerSourceNames) {
  EXPECT_STREQ(GetTriggerSource(0), "EXT");
  EXPECT_STREQ(GetTriggerSource(3), "EVENT");
  // Both 4 and the largest unsigned value give ERR; a huge index does not wrap into the table.
  EXPECT_STREQ(GetTriggerSource(4), "ERR");
  EXPECT_STREQ(GetTriggerSource(0xFFFFFFFF), "ERR");
}

TEST_F(StatusBarTest, AFailedReadKeepsTheFieldsText) {
  client = SB_InitDialog(0);
  // Reads of coupling (1047) and level (1036) now fail.
  fw.answers.erase(1047);
  fw.answers.erase(1036);
  fw.answers[2000] = genAtt<std::uint16_t>(kGenAttU16, 2);
  refresh(1);
  const Shown s = shown();
  // The coupling field keeps the text it got at creation.
  EXPECT_EQ(s.coupling, "DC");
  // Run mode 2 makes mask 1 rebuild the trigger group for a gated layout. The level field is
  // created anew, and its failed read leaves the initial blank.
  EXPECT_EQ(s.runMode, "GATE");
  EXPECT_EQ(s.triggerTitle, "GATED [EXT]");
  EXPECT_EQ(s.triggerValues, (std::vector<std::string>{" ", "POSITIVE"}))
      << "the new level field keeps its blank";
}

TEST_F(StatusBarTest, SyncFields) {
  fw.answers[1052] = genAtt<std::uint16_t>(kGenAttU16, 3);
  fw.answers[1053] = genAtt<std::uint8_t>(kGenAttU8, 0);
  client = SB_InitDialog(0);
  Shown s = shown();
  EXPECT_EQ(s.syncSource, "[CH3->CH4]");
  EXPECT_EQ(s.syncState, "OFF");
  fw.answers[1052] = genAtt<std::uint16_t>(kGenAttU16, 2);
  // The largest 32-bit position is printed in full with no sign.
  fw.answers[1051] = genAtt<std::uint32_t>(kGenAttU32, 4294967295u);
  refresh(2);
  s = shown();
  EXPECT_EQ(s.syncSource, "[CH1->CH2]");
  EXPECT_EQ(s.syncPosition, "4294967295Pts");
}

TEST_F(StatusBarTest, TheFocusMessageFocusesTheRunModeField) {
  client = SB_InitDialog(0);
  // Clearing the focus first shows that the message, and not creation, puts the focus on the
  // run-mode field.
  WM_SetFocus(0);
  WM_MESSAGE m{SB_MSG_TAKE_FOCUS, client, client, {0}};
  WM__SendMessage(client, &m);
  EXPECT_EQ(WIDGET_GetObjID(WM_GetFocus()), SB_ID_RUN_MODE);
}

TEST_F(StatusBarTest, ThePaintedStrips) {
  client = SB_InitDialog(0);
  GUI_Exec();
  // Sample points in the bar, a title strip and a body give the three colour indices the checks
  // below compare against.
  const int bar = at(1, 200), title = at(10, 195), body = at(40, 220);
  EXPECT_EQ(bar, 239);
  EXPECT_EQ(title, 196);
  EXPECT_EQ(body, 132);
  // Three title strips with their rounded corners, bodies down to row 47 of the bar.
  for (const auto& [x0, w] : std::vector<std::pair<int, int>>{{3, 72}, {78, 104}, {185, 132}}) {
    const int x1 = x0 + w - 1;
    // Rows 191 to 193 cut the top corners: two bar-coloured pixels on row 191, one on row 192 and
    // none on row 193, mirrored at x1.
    EXPECT_EQ(at(x0, 191), bar) << x0;
    EXPECT_EQ(at(x0 + 1, 191), bar) << x0;
    EXPECT_EQ(at(x0 + 2, 191), title) << x0;
    EXPECT_EQ(at(x0, 192), bar) << x0;
    EXPECT_EQ(at(x0 + 1, 192), title) << x0;
    EXPECT_EQ(at(x0, 193), title) << x0;
    EXPECT_EQ(at(x1, 191), bar) << x1;
    EXPECT_EQ(at(x1 - 2, 191), title) << x1;
    EXPECT_EQ(at(x1, 193), title) << x1;
    // The body reaches row 47 of the bar, and row 48 is already the bar's colour.
    EXPECT_EQ(at(x0, 187 + 47), body) << x0;
    EXPECT_EQ(at(x0, 187 + 48), bar) << x0;
    // One pixel outside each side of a group is the bar's colour, leaving a gap between groups.
    EXPECT_EQ(at(x0 - 1, 187 + 30), bar) << x0;
    EXPECT_EQ(at(x1 + 1, 187 + 30), bar) << x1;
  }
}

}  // namespace status_bar_test

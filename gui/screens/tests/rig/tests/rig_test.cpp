// The screen rig itself: the fake table's store, scripts and log through the attribute
// bridge, the recorder over the instrument, keys into a focused widget, the window tree
// read back and texts found by position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WIDGET.h"
#include "platform/guikit/WM.h"

namespace {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;

// kChannel is the user-channel attribute that the fake keys its per-channel values by.
constexpr std::uint16_t kChannel = 1002;
constexpr std::uint16_t kShape = 1061;
constexpr std::uint16_t kFrequency = 1054;

// The list's choices, ended by nullptr. Index 2 is "Square", which two knob steps from the start
// reach.
const char* const kShapes[] = {"Sine", "Triangle", "Square", "Ramp", "Sinc", "Gaussian", "Exponential", "DC", "Noise",
                               nullptr};

class Rig : public ::testing::TestWithParam<Backend> {
 protected:
  // root is declared before rig, so its folder exists when the rig is built over it. Each case and
  // backend gets a fresh root, store, log and GUI.
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};

// Every TEST_P of Rig runs once per backend.
INSTANTIATE_TEST_SUITE_P(Both, Rig, screen_rig::kBothBackends, screen_rig::backendName);

// The fake starts as the fresh instrument answers; both backends log the same calls.
TEST_P(Rig, BridgeCallsAreLoggedWithTagValueAndChannel) {
  rig.start();
  // Clearing after start leaves only the three calls below in the log.
  rig.clearCalls();
  S_GenAtt shape = screen_rig::u16(3);
  EXPECT_EQ(HW_SetValue(kShape, &shape), 0);
  S_GenAtt frequency = screen_rig::f64(250000.0);
  EXPECT_EQ(HW_SetValue(kFrequency, &frequency), 0);
  S_GenAtt answer;
  answer.Clear();
  EXPECT_EQ(HW_GetValue(kFrequency, &answer), 0);

  ASSERT_EQ(rig.calls().size(), 3u);
  const AttCall& s = rig.calls()[0];
  EXPECT_EQ(s.kind, AttCall::kSet);
  EXPECT_EQ(s.id, kShape);
  EXPECT_EQ(s.tag(), kGenAttU16);
  EXPECT_EQ(s.number(), 3);
  // A fresh rig logs user channel 1.
  EXPECT_EQ(s.channel, 1);
  EXPECT_EQ(s.row, 0);
  EXPECT_EQ(rig.calls()[1].tag(), kGenAttDouble);
  EXPECT_EQ(rig.calls()[1].number(), 250000.0);
  const AttCall& g = rig.calls()[2];
  EXPECT_EQ(g.kind, AttCall::kGet);
  EXPECT_EQ(g.tag(), kGenAttDouble);
  EXPECT_EQ(g.number(), 250000.0);
  EXPECT_EQ(answer.Tag(), kGenAttDouble);
  EXPECT_EQ(answer.Value<double>(), 250000.0);
  ASSERT_TRUE(rig.fw().lastSet(kShape));
  EXPECT_EQ(rig.fw().sets(kFrequency).size(), 1u);
  EXPECT_EQ(rig.fw().gets(kFrequency).size(), 1u);
  // On the fake, writes stay in the store, so the instrument still reports its fresh shape. On the
  // recorder they reach the instrument, and index 3 of kShapes reads back as RAMP.
  if (rig.fake()) {
    EXPECT_EQ(rig.fw().number(kShape), 3);
    EXPECT_EQ(rig.scpi(":FUNC:SHAP?"), "SIN") << "the fake never reaches the instrument";
  } else {
    EXPECT_EQ(rig.scpi(":FUNC:SHAP?"), "RAMP");
    EXPECT_EQ(std::stod(rig.scpi(":FREQ?")), 250000.0);
  }
}

// The served attributes answer as the fresh instrument does (the fake's copy of them).
TEST(RigFake, StartsWithTheFreshInstrumentsAnswers) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  // Each id is read straight from the instrument's table, not through the rig, and compared by tag
  // and number with the fake's answer on the current channel.
  for (const std::uint16_t id : {kChannel, kShape, kFrequency, std::uint16_t{1060}, std::uint16_t{1047},
                                 std::uint16_t{2003}, std::uint16_t{2001}, std::uint16_t{2010}, std::uint16_t{4003}}) {
    S_GenAtt real;
    real.Clear();
    S_GetAttArgs args;
    args.cmdId = id;
    args.atts = &real;
    args.nAtts = 1;
    ASSERT_EQ(dev_GetFwApi()->GetAttribute(&args), 0) << id;
    const auto fake = rig.fw().value(id);
    ASSERT_TRUE(fake) << id;
    EXPECT_EQ(fake->Tag(), real.Tag()) << id;
    EXPECT_EQ(screen_rig::numberOf(*fake), screen_rig::numberOf(real)) << id;
  }
  // tagOf gives the tag that writes of the id are logged with, taken from the seeded value.
  EXPECT_EQ(rig.fw().tagOf(kShape), kGenAttU16);
  EXPECT_EQ(rig.fw().tagOf(2003), kGenAttU8);
}

// Values per user channel, the channel taken from the store's 1002; instrument-wide ids
// keep one value.
TEST(RigFake, ValuesBelongToTheChannelThatIsSelected) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  S_GenAtt three = screen_rig::u16(3);
  // Writing 1002 switches the fake's current channel, so the shape write below lands on channel 3.
  ASSERT_EQ(HW_SetValue(kChannel, &three), 0);
  EXPECT_EQ(rig.fw().channel(), 3);
  S_GenAtt square = screen_rig::u16(2);
  ASSERT_EQ(HW_SetValue(kShape, &square), 0);
  S_GenAtt hunit = screen_rig::u8(2);
  ASSERT_EQ(HW_SetValue(2003, &hunit), 0);
  EXPECT_EQ(rig.fw().lastSet(kShape)->channel, 3);
  EXPECT_EQ(rig.fw().number(kShape, 3), 2);
  // Channels 1 and 4 have no shape of their own, so they fall back to the channel-0 value seeded
  // from the instrument.
  EXPECT_EQ(rig.fw().number(kShape, 1), 0);
  EXPECT_EQ(rig.fw().number(kShape, 4), 0);

  S_GenAtt one = screen_rig::u16(1);
  // Back on channel 1, the shape reads its fallback again, while 2003, a shared id, keeps the 2
  // written on channel 3.
  ASSERT_EQ(HW_SetValue(kChannel, &one), 0);
  S_GenAtt read;
  read.Clear();
  ASSERT_EQ(HW_GetValue(kShape, &read), 0);
  EXPECT_EQ(read.Value<std::uint16_t>(), 0);
  ASSERT_EQ(HW_GetValue(2003, &read), 0);
  EXPECT_EQ(read.Tag(), kGenAttU8);
  EXPECT_EQ(read.Value<std::uint8_t>(), 2) << "the horizontal unit is one for all channels";

  // A value of one channel set by the test.
  rig.fw().set(1060, 4, screen_rig::u16(1));
  EXPECT_EQ(rig.fw().number(1060, 4), 1);
  // Channel 2 has no value of its own for 1060, so it reads the channel-0 value.
  EXPECT_EQ(rig.fw().number(1060, 2), 0);
}

// Scripted rows: a refused write keeps the store and shows its row; hooks follow a
// write; a read of an unknown id fails.
TEST(RigFake, ScriptedRowsAndHooks) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  // Only one refusal is scripted: the first write answers 17 and the second is accepted.
  rig.fw().refuseSet(kShape, 17, 1);
  // Hooks run only after accepted writes, with the write's channel. The refused write leaves 2001
  // unchanged; the accepted shape 2 sets it to 1024.
  rig.fw().onSet(kShape, [](screen_rig::FakeFirmware& f, const AttCall& c) {
    f.set(2001, c.channel, screen_rig::u32(c.number() == 2 ? 1024u : 256u));
  });
  S_GenAtt square = screen_rig::u16(2);
  EXPECT_EQ(HW_SetValue(kShape, &square), 17);
  EXPECT_EQ(rig.fw().number(kShape), 0);
  EXPECT_EQ(rig.fw().lastSet(kShape)->row, 17);
  // After the refused write, HW_GetError reports its row.
  EXPECT_EQ(HW_GetError(), 17);
  EXPECT_EQ(HW_SetValue(kShape, &square), 0);
  EXPECT_EQ(rig.fw().number(kShape), 2);
  EXPECT_EQ(rig.fw().number(2001), 1024);

  rig.fw().failGet(kFrequency, 121, 1);
  S_GenAtt read;
  read.Clear();
  EXPECT_EQ(HW_GetValue(kFrequency, &read), 121);
  EXPECT_EQ(HW_GetValue(kFrequency, &read), 0);
  // 4242 is neither served nor set, so the read answers kRowUnknown.
  EXPECT_EQ(HW_GetValue(4242, &read), screen_rig::FakeFirmware::kRowUnknown);

  // Several answers of one query.
  rig.fw().setMany(1228, {screen_rig::u32(5), screen_rig::u32(7)});
  S_GenAtt two[2];
  EXPECT_EQ(HW_GetValueEx(1228, two, 2), 0);
  EXPECT_EQ(two[1].Value<std::uint32_t>(), 7u);
}

// Tables as bytes, flash fields, LAN state and the remote interface as data.
TEST(RigFake, TablesFlashAndLanAreData) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  screen_rig::FakeFirmware& fw = rig.fw();
  const std::uint8_t rows[] = {1, 0, 1, 1};
  S_TblWrArgs w;
  // Writes four one-byte items to table type 19. The write is logged with its bytes and kept, so
  // the length and a read-back return the same four items.
  w.type = 19;
  w.data = rows;
  w.count = 4;
  w.itemSize = 1;
  EXPECT_EQ(fw.table()->WriteTable(&w), 0);
  ASSERT_EQ(fw.tableWrites.size(), 1u);
  EXPECT_EQ(fw.tableWrites[0].bytes, (std::vector<std::uint8_t>{1, 0, 1, 1}));
  EXPECT_EQ(HW_getTableLen(19), 4);
  std::uint8_t back[8] = {};
  S_TblRdArgs r;
  r.type = 19;
  r.buffer = back;
  // The buffer is larger than the table; r.count reports the 4 items actually copied.
  r.bufferSize = sizeof back;
  EXPECT_EQ(fw.table()->ReadTable(&r), 0);
  EXPECT_EQ(r.count, 4u);
  EXPECT_EQ(std::memcmp(back, rows, 4), 0);

  fw.flash['N'] = "rv5730d";
  char text[32];
  HW_getFlashParamStr('N', text, sizeof text);
  EXPECT_STREQ(text, "rv5730d");
  // 'Q' has no entry in flash, so the read answers -1.
  EXPECT_EQ(fw.table()->ReadFlashParam('Q', text, sizeof text), -1);

  fw.lan = {1, 0x0A000002, 0xFFFFFF00, 0x0A000001};
  std::uint32_t state = 0, ip = 0, mask = 0, gw = 0;
  // The first read after fw.lan is assigned answers 1; a second read of the unchanged state
  // answers 0.
  EXPECT_EQ(fw.table()->GetLanState(&state, &ip, &mask, &gw), 1u);
  EXPECT_EQ(ip, 0x0A000002u);
  EXPECT_EQ(fw.table()->GetLanState(&state, &ip, &mask, &gw), 0u) << "unchanged";
  fw.table()->LockRemoteIntf(true);
  EXPECT_EQ(fw.table()->IsRemoteIntfLocked(), 1);
}

// The window recording the keys it gets.
std::vector<int> g_keys;
// Records each WM_KEY and hands every other message to the default handler.
void keyWindow(WM_MESSAGE* msg) {
  if (msg->id == WM_KEY) {
    g_keys.push_back(static_cast<const WM_KEY_INFO*>(msg->data.p)->key);
    return;
  }
  WM_DefaultProc(msg);
}

TEST(RigKeys, EachKeyReachesTheFocusedWindowInItsOwnStep) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  g_keys.clear();
  const WM_HWIN w = WM_CreateWindowAsChild(0, 0, 50, 50, WM_GetDesktopWindow(), WM_CF_SHOW, &keyWindow);
  WM_SetFocus(w);
  // keys() and type() both deliver to the focused window: the two key codes first, then the three
  // character codes, in order.
  rig.keys({8, 33});
  rig.type("250");
  EXPECT_EQ(g_keys, (std::vector<int>{8, 33, '2', '5', '0'}));
  // Each key was consumed in its own step, so a further run finds nothing to do after its first
  // step.
  EXPECT_EQ(rig.runUntilIdle(), 1) << "nothing left to do";
  WM_DeleteWindow(w);
}

// A list bound to the shape: knob steps write the attribute at once, the tree shows the
// widget's state, the texts are found by position. Against both backends.
TEST_P(Rig, KnobStepsInABoundListAreReadBackFromTreeLogAndScreen) {
  rig.start();
  rig.clearCalls();
  // The list is created under the desktop with widget id 272, so rig.widget(272) finds it without
  // a frame.
  const WM_HWIN list = LISTBOXEX_CreateAsChild(kShapes, 167, 33, 76, 122, WM_GetDesktopWindow(), 272, WM_CF_SHOW);
  // Binding the list to kShape makes each change of selection write the shape through HW_SetValue.
  LISTBOXEX_SetExternCtrl(list, kShape, &HW_SetValue, &HW_GetValue);
  WM_SetFocus(list);
  const WM_HWIN label = STATIC_CreateAsChild("FREQ:", 0, 87, 152, 30, 8, WM_GetDesktopWindow(), 528, WM_CF_SHOW);
  rig.runUntilIdle();
  // Running and then clearing drops the list's creation-time calls, so only the knob writes remain
  // in the log.
  rig.clearCalls();
  // Starting from selection 0, each press of 23 moves the selection by one and writes it: 1, then
  // 2.
  rig.keys({23, 23});

  const auto sets = rig.fw().sets(kShape);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].number(), 1);
  EXPECT_EQ(sets[1].number(), 2);
  EXPECT_EQ(sets[1].tag(), kGenAttU16);
  const auto w = rig.widget(272);
  ASSERT_TRUE(w) << rig.tree();
  EXPECT_EQ(w->type, "LISTBOXEX");
  EXPECT_EQ(w->field("sel"), 2);
  EXPECT_TRUE(w->focus);
  EXPECT_TRUE(w->visible);
  EXPECT_EQ(w->x0, 167);
  // Rectangles are inclusive: top 33 plus height 122 gives a bottom row of 154.
  EXPECT_EQ(w->y1, 33 + 122 - 1);
  // The list's quoted text begins with its choices joined by '|'.
  EXPECT_EQ(w->text.rfind("Sine|Triangle|Square", 0), 0u) << w->line;
  ASSERT_TRUE(rig.focused());
  EXPECT_EQ(rig.focused()->handle, list);
  const auto s = rig.widget(528);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "FREQ:");
  if (!rig.fake()) {
    // On the instrument, the written index 2 reached the shape, which reads back as SQU.
    EXPECT_EQ(rig.scpi(":FUNC:SHAP?"), "SQU");
  }

  // shownTexts repaints first, so the lookups below see the current screen.
  const auto texts = rig.shownTexts();
  const auto freq = rig.textAt(87, 152);
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->text, "FREQ:");
  // textAt defaults to slack 0, so a point one pixel off on both axes misses; textNear allows 4.
  EXPECT_FALSE(rig.textAt(86, 151));
  EXPECT_TRUE(rig.textNear(86, 151));
  EXPECT_TRUE(rig.findText("Squ", true));
  // Without prefix, "Squ" must equal the whole drawn text, which is longer.
  EXPECT_FALSE(rig.findText("Squ"));
  WM_DeleteWindow(list);
  WM_DeleteWindow(label);
}

// The main window and the screen of a fresh instrument read only what the fake serves,
// and draw the same picture over the fake as over the instrument.
TEST(RigFake, ServesEverythingTheStartReadsAndLooksLikeTheInstrument) {
  std::vector<int> pictures[2];
  // The two rigs are built one after the other, each on a fresh root, so both pictures come from
  // equal fresh starts.
  for (const Backend b : {Backend::kFake, Backend::kInstrument}) {
    found3::TempTree root;
    ScreenRig rig(root.dir(), b);
    rig.start();
    EXPECT_FALSE(rig.calls().empty());
    for (const AttCall& c : rig.calls()) {
      // No start-up read may hit an id the fake lacks, and no start-up write may be refused.
      EXPECT_NE(c.row, screen_rig::FakeFirmware::kRowUnknown) << "id " << c.id << " is not served";
      if (c.kind == AttCall::kSet) {
        EXPECT_EQ(c.row, 0) << c.id;
      }
    }
    std::vector<int>& p = pictures[b == Backend::kFake ? 0 : 1];
    // Every pixel of the 320 by 240 LCD is taken row by row, so the vectors compare whole
    // pictures.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) p.push_back(rig.pixel(x, y));
  }
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the fake's screen differs from the instrument's";
}

// Widgets by id inside one frame window: the status bar's STATICs and the screen's share ids.
TEST(RigTree, AWidgetIsFoundInsideItsFrame) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  const WM_HWIN frame = FRAMEWIN_Create("Test window", nullptr, WM_CF_SHOW, 0, 0, 100, 100);
  const WM_HWIN client = WM_CreateWindowAsChild(0, 0, 100, 100, frame, WM_CF_SHOW, nullptr);
  // The inner STATIC sits under the frame's client, not the frame itself, so the search has to
  // climb more than one parent.
  const WM_HWIN inner = STATIC_CreateAsChild("inner", 0, 5, 5, 40, 8, client, 4711, WM_CF_SHOW);
  const WM_HWIN outer = STATIC_CreateAsChild("outer", 0, 5, 50, 40, 8, WM_GetDesktopWindow(), 4711, WM_CF_SHOW);
  // Without a frame, the higher handle wins, which is the outer STATIC created later.
  EXPECT_EQ(rig.widget(4711)->text, "outer");
  ASSERT_TRUE(rig.widget(4711, "Test window"));
  EXPECT_EQ(rig.widget(4711, "Test window")->text, "inner");
  EXPECT_FALSE(rig.widget(4711, "No such window"));
  WM_DeleteWindow(outer);
  WM_DeleteWindow(inner);
  WM_DeleteWindow(frame);
}

TEST(RigTree, LinesParseIntoWindowsWithTheirFields) {
  // The parser skips the indentation of child lines, and the quoted text keeps its inner blanks.
  const auto ws = screen_rig::parseTree(
      "1 parent 0 (0,0)-(319,239) visible window\n"
      "  12 parent 1 (0,19)-(79,186) visible focus MENU id=370 mask=14 sel=-1 start=0 count=5\n"
      "  13 parent 1 (119,152)-(226,159) hidden STATIC id=529 \"250.000 00 kHz\"\n");
  ASSERT_EQ(ws.size(), 3u);
  // The root line carries no id= word, so its id is -1.
  EXPECT_EQ(ws[0].id, -1);
  EXPECT_EQ(ws[1].type, "MENU");
  EXPECT_TRUE(ws[1].focus);
  EXPECT_EQ(ws[1].field("sel"), -1);
  EXPECT_EQ(ws[1].field("count"), 5);
  EXPECT_EQ(ws[1].field("missing", 7), 7);
  EXPECT_EQ(ws[2].text, "250.000 00 kHz");
  EXPECT_FALSE(ws[2].visible);
  EXPECT_EQ(ws[2].x0, 119);
  EXPECT_EQ(ws[2].y1, 159);
  EXPECT_EQ(ws[2].parent, 1);
}

}  // namespace

// The pattern editor: the chunk of 64 digital words it reads (each point the low half of
// one 32-bit row), its setter's limits, the x of an index and the view bar, the cursor
// drawn into the LCD and the column it puts back, the keys that step, widen the view and
// read the next or previous chunk, the way in from the marker screen and out again, and
// its picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/PatternGen.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "platform/guikit/WM.h"

namespace {

using namespace patedit;
using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "PatternGen window";
constexpr int kLeft = 16, kRight = 18, kEnter = 13, kCancel = 8;
constexpr int kSoftStart = 32, kSoftRange = 33, kSoftGoTo = 34;

// Word i of the chunk: a low half that differs from point to point, and a high half that
// differs from it (a screen reading 16-bit halves would show those).
std::uint16_t lowHalf(int i) { return static_cast<std::uint16_t>(0x1234 + i * 0x9E37); }
std::uint16_t highHalf(int i) { return static_cast<std::uint16_t>(~lowHalf(i) ^ 0x0F0F); }

std::vector<std::uint8_t> chunkBytes() {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t word = lowHalf(i) | (static_cast<std::uint32_t>(highHalf(i)) << 16);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

std::string hexWord(std::uint16_t w) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(w));
  return text;
}

// A digital instrument whose type-7 read gives 64 known words; writing 1212 moves the
// read offset as the instrument does.
class PatternFake : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.fw().seedFrom(*dev_GetFwApi(), {1076, 1077, 1078, 1079, 1080, 1082, 1278}, {});
    rig.fw().set(1278, screen_rig::u8(1));
    rig.fw().set(kAttStart, screen_rig::u32(0));
    rig.fw().tables[DDT_DIG_OUT_DATA] = screen_rig::FakeFirmware::Table{4, chunkBytes()};
    rig.fw().onSet(kAttStart, [](screen_rig::FakeFirmware& fw, const AttCall& c) {
      fw.dpodOffset = static_cast<std::uint32_t>(c.number());
    });
  }
  // Through the marker screen's "Pattern\nData".
  void open() {
    rig.start();
    rig.keys({136});
    rig.runUntilIdle();
    rig.keys({35});
    rig.runUntilIdle();
  }
  // A menu item's editor with a typed value, committed and then ended with Enter.
  void enter(int softKey, const std::string& value) {
    rig.keys({softKey});
    rig.runUntilIdle();
    rig.type(value);
    rig.keys({kEnter, kEnter});
    rig.runUntilIdle();
  }
  void press(int key, int times = 1) {
    for (int i = 0; i < times; ++i) rig.keys({key});
    rig.runUntilIdle();
  }
  // A label of the screen by its place.
  std::string labelAt(int x, int y) const {
    std::string text = "<none>";
    for (const Widget& w : rig.widgets())
      if (w.type == "STATIC" && w.x0 == x && w.y0 == y) text = w.text;
    return text;
  }
  std::string bits() const {
    std::string out;
    for (int i = 15; i >= 0; --i) out += labelAt(108, 173 - 9 * i);
    return out;
  }
  static std::string bitsOf(std::uint16_t w) {
    std::string out;
    for (int i = 15; i >= 0; --i) out += (w >> i) & 1 ? '1' : '0';
    return out;
  }
  std::string point() const { return labelAt(164, 3); }
  std::string firstText() { return rig.textAt(120, 26) ? rig.textAt(120, 26)->text : "<none>"; }
  std::string lastText() {
    rig.shownTexts();
    for (auto it = rig.texts().rbegin(); it != rig.texts().rend(); ++it)
      if (it->y == 26 && it->x >= 264 && it->x < 318) return it->text;
    return "<none>";
  }
  bool isOpen(const char* frame) const {
    for (const Widget& w : rig.widgets())
      if (w.type == "FRAMEWIN" && w.text == frame) return true;
    return false;
  }
  std::array<int, 146> column(int x) const {  // head rows 36-37, then the column 38-181
    std::array<int, 146> c{};
    for (int y = 36; y < 182; ++y) c[static_cast<std::size_t>(y - 36)] = rig.pixel(x, y);
    return c;
  }
  std::int32_t valueOf(std::uint16_t id) const {
    S_GenAtt v;
    v.Clear();
    PatternGen_Valtostr(id, &v, 0, nullptr);
    return v.Value<std::int32_t>();
  }

  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

// ---- the arithmetic of the view --------------------------------------------------------------

TEST(PatternView, XOfAnIndexIsTheMiddleOfItsColumns) {
  struct Case {
    int last, index, x;
  };
  for (const Case c : {Case{15, 0, 121}, Case{15, 7, 208}, Case{15, 15, 307}, Case{31, 0, 118}, Case{31, 16, 217},
                       Case{31, 31, 310}, Case{63, 0, 116}, Case{63, 32, 215}, Case{63, 63, 312}}) {
    EXPECT_EQ(indexX(c.index, 0, c.last), c.x) << c.last << " " << c.index;
  }
  // Every column of the view shows an index of the view, the last column the last index.
  for (const int last : {15, 31, 63}) {
    EXPECT_EQ(viewSourceIndex(0, 0, last), 0);
    EXPECT_EQ(viewSourceIndex(kViewColumns - 1, 0, last), last);
  }
}

TEST(PatternView, ViewBar) {
  struct Case {
    std::int32_t first, last, count;
    int width, offset;
  };
  for (const Case c : {Case{0, 15, 64, 19, 0}, Case{0, 31, 64, 39, 0}, Case{0, 63, 64, 80, 0}, Case{16, 31, 64, 19, 20},
                       Case{0, 0, 0, 0, 0}, Case{0, 2, 0, 162, 0}}) {
    const ViewBar bar = viewBar(c.first, c.last, c.count);
    EXPECT_EQ(bar.width, c.width) << c.first << "-" << c.last << " of " << c.count;
    EXPECT_EQ(bar.offset, c.offset) << c.first << "-" << c.last << " of " << c.count;
  }
}

// ---- the setter and formatter -----------------------------------------------------------------

TEST_F(PatternFake, SetValLimits) {
  open();
  struct Case {
    std::uint16_t id;
    std::int64_t value;
    int result;
  };
  for (const Case c : {Case{kIdViewRange, 0, 1}, Case{kIdViewRange, 1, 0}, Case{kIdViewRange, 64, 0},
                       Case{kIdViewRange, 65, 1}, Case{kIdGoTo, -1, 1}, Case{kIdGoTo, 0, 0},
                       Case{kIdGoTo, 15999999, 0}, Case{kIdGoTo, 16000000, 1}, Case{kAttStart, 5, 0},
                       Case{9094, 5, 0}}) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.value));
    const std::int32_t range = valueOf(kIdViewRange);
    const std::int32_t cursor = valueOf(kIdGoTo);
    S_GenAtt v;
    v.Clear();
    v.SetTag(kGenAttS32);
    v.SetValue(static_cast<std::int32_t>(c.value));
    EXPECT_EQ(PatternGen_SetVal(c.id, &v), c.result);
    const bool own = c.id == kIdViewRange || c.id == kIdGoTo;
    if (own && c.result == 0) {
      EXPECT_EQ(valueOf(c.id), c.value);
    } else {
      EXPECT_EQ(valueOf(kIdViewRange), range);
      EXPECT_EQ(valueOf(kIdGoTo), cursor);
    }
  }
  // The formatter: signed 32-bit values as plain integers.
  S_GenAtt v;
  char text[32] = "";
  EXPECT_EQ(PatternGen_Valtostr(kIdGoTo, &v, 0, text), 0);
  EXPECT_EQ(v.Tag(), kGenAttS32);
  EXPECT_STREQ(text, "15999999");
}

// ---- the chunk --------------------------------------------------------------------------------

TEST_F(PatternFake, OpeningShowsTheFirst16PointsOfTheChunk) {
  open();
  ASSERT_TRUE(isOpen(kFrame));
  EXPECT_FALSE(isOpen("Marker Config Dialog"));
  EXPECT_EQ(rig.fw().dpodOffset, 0u);
  EXPECT_EQ(point(), "Pt: 0");
  EXPECT_EQ(labelAt(105, 3), "64");
  EXPECT_EQ(firstText(), "0");
  EXPECT_EQ(lastText(), "15");
  EXPECT_EQ(bits(), bitsOf(lowHalf(0)));
  EXPECT_EQ(labelAt(85, 26), hexWord(lowHalf(0)));
  const auto menu = rig.widget(370, kFrame);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->field("count"), 3);
  EXPECT_EQ(menu->field("sel"), -1);
  EXPECT_TRUE(menu->focus);
}

// Points 0, 1 and 63 show the low halves of rows 0, 1 and 63, and the traces follow them.
TEST_F(PatternFake, EachPointIsTheLowHalfOfItsRow) {
  open();
  press(kRight);
  EXPECT_EQ(point(), "Pt: 1");
  EXPECT_EQ(bits(), bitsOf(lowHalf(1)));
  EXPECT_EQ(labelAt(85, 26), hexWord(lowHalf(1)));
  enter(kSoftRange, "64");
  enter(kSoftGoTo, "63");
  EXPECT_EQ(rig.fw().dpodOffset, 0u) << "point 63 lies in the chunk";
  EXPECT_EQ(point(), "Pt: 63");
  EXPECT_EQ(bits(), bitsOf(lowHalf(63)));
  EXPECT_EQ(labelAt(85, 26), hexWord(lowHalf(63)));
  // The traces of the whole chunk: bit b of point i high at row 174 - 9b, else low at 180 - 9b.
  for (const int i : {0, 1, 63}) {
    const int x = indexX(i, 0, 63) + (i == 63 ? -1 : 1);  // beside the cursor
    for (int b = 0; b < 16; ++b) {
      const bool high = ((lowHalf(i) >> b) & 1) != 0;
      const int colour = b % 2 == 0 ? 61 : 91;
      EXPECT_EQ(rig.pixel(x, (high ? 174 : 180) - 9 * b), colour) << "point " << i << " bit " << b;
      EXPECT_NE(rig.pixel(x, (high ? 180 : 174) - 9 * b), colour) << "point " << i << " bit " << b;
    }
  }
}

TEST_F(PatternFake, GoToNearTheEndShowsTheLastChunk) {
  open();
  enter(kSoftGoTo, "15999990");
  EXPECT_EQ(rig.fw().dpodOffset, 15999936u);
  ASSERT_TRUE(rig.fw().lastSet(kAttStart));
  EXPECT_EQ(rig.fw().lastSet(kAttStart)->number(), 15999936);
  EXPECT_EQ(rig.fw().lastSet(kAttStart)->tag(), kGenAttU32);
  EXPECT_EQ(point(), "Pt: 15999990");
  EXPECT_EQ(firstText(), "15999936");
  EXPECT_EQ(lastText(), "15999999");
  EXPECT_EQ(bits(), bitsOf(lowHalf(54)));
  // Right on the last point of the memory steps back.
  enter(kSoftGoTo, "15999999");
  const std::size_t writes = rig.fw().sets(kAttStart).size();
  press(kRight);
  EXPECT_EQ(point(), "Pt: 15999999");
  EXPECT_EQ(bits(), bitsOf(lowHalf(63)));
  EXPECT_EQ(rig.fw().sets(kAttStart).size(), writes);
}

TEST_F(PatternFake, ViewRangeTakesOneToTheChunksPoints) {
  open();
  enter(kSoftRange, "64");
  EXPECT_EQ(lastText(), "63");
  for (const char* refused : {"0", "65"}) {
    enter(kSoftRange, refused);
    EXPECT_EQ(lastText(), "63") << refused;
  }
  enter(kSoftRange, "8");
  EXPECT_EQ(lastText(), "7");
}

// Another item chosen while an editor is open: the open editor's action runs first.
TEST_F(PatternFake, AnotherItemEndsTheOpenEditorWithItsAction) {
  open();
  rig.keys({kSoftRange});
  rig.runUntilIdle();
  rig.type("32");
  press(kEnter);  // the value taken, the editor still open
  EXPECT_EQ(lastText(), "15");
  press(kSoftGoTo);
  EXPECT_EQ(lastText(), "31");
  const auto editor = rig.widgetOfType("EDITEX");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x0, 158);
  EXPECT_EQ(editor->y0, 91);
  EXPECT_EQ(editor->x1 - editor->x0 + 1, 84);
  EXPECT_TRUE(editor->visible);
  EXPECT_EQ(rig.widget(370, kFrame)->field("sel"), 2);
}

// Right past the view widens it, 16, 32, then 64 points; past the chunk it reads the next.
TEST_F(PatternFake, RightWidensTheViewThenReadsTheNextChunk) {
  open();
  press(kRight, 16);
  EXPECT_EQ(point(), "Pt: 16");
  EXPECT_EQ(lastText(), "31");
  press(kRight, 16);
  EXPECT_EQ(lastText(), "63");
  press(kRight, 31);
  EXPECT_EQ(point(), "Pt: 63");
  EXPECT_EQ(rig.fw().dpodOffset, 0u);
  press(kRight);
  EXPECT_EQ(rig.fw().dpodOffset, 64u);
  EXPECT_EQ(rig.fw().lastSet(kAttStart)->number(), 64);
  EXPECT_EQ(point(), "Pt: 64");
  EXPECT_EQ(firstText(), "64");
  EXPECT_EQ(lastText(), "127");
  EXPECT_EQ(bits(), bitsOf(lowHalf(0)));
}

TEST_F(PatternFake, LeftStopsAtPointZeroAndReadsThePreviousPoints) {
  open();
  press(kLeft);
  EXPECT_EQ(point(), "Pt: 0");
  EXPECT_TRUE(rig.fw().sets(kAttStart).empty());
  press(kRight);
  press(kLeft);
  EXPECT_EQ(point(), "Pt: 0");
  EXPECT_EQ(bits(), bitsOf(lowHalf(0)));
  // Below the first index the chunk starts one point earlier.
  enter(kSoftGoTo, "100");
  EXPECT_EQ(rig.fw().dpodOffset, 100u);
  press(kLeft);
  EXPECT_EQ(rig.fw().dpodOffset, 99u);
  EXPECT_EQ(point(), "Pt: 99");
  EXPECT_EQ(firstText(), "99");
}

TEST_F(PatternFake, StartReadsTheChunkAtTheOffsetWritten) {
  open();
  enter(kSoftStart, "200");
  EXPECT_EQ(rig.fw().lastSet(kAttStart)->number(), 200);
  EXPECT_EQ(rig.fw().dpodOffset, 200u);
  EXPECT_EQ(point(), "Pt: 200");
  EXPECT_EQ(firstText(), "200");
  EXPECT_EQ(lastText(), "215");
}

// ---- without data -----------------------------------------------------------------------------

TEST_F(PatternFake, WithoutDataTheViewAndTheBitsStay) {
  open();
  press(kRight, 2);
  const std::string before = bits();
  const auto trace = column(indexX(5, 0, 15));
  rig.fw().tableRow = 121;
  enter(kSoftGoTo, "5000");
  EXPECT_EQ(rig.fw().dpodOffset, 5000u);
  EXPECT_EQ(rig.fw().shownRows.back(), 121);
  EXPECT_EQ(point(), "Pt: 5000");
  EXPECT_EQ(labelAt(105, 3), "0");
  EXPECT_EQ(firstText(), "5000");
  EXPECT_EQ(bits(), before);
  EXPECT_EQ(column(indexX(5, 0, 15)), trace) << "the traces are not rebuilt";
  // The cursor still steps over the view, and Go To still moves the read offset.
  press(kRight);
  EXPECT_EQ(point(), "Pt: 5001");
  enter(kSoftGoTo, "7000");
  EXPECT_EQ(rig.fw().dpodOffset, 7000u);
  EXPECT_EQ(point(), "Pt: 7000");
}

// No defined segment: the instrument refuses the chunk; nothing reads it, steps still go.
TEST_F(PatternFake, OpensWithoutData) {
  rig.fw().tableRow = 121;
  open();
  ASSERT_TRUE(isOpen(kFrame));
  EXPECT_EQ(rig.fw().shownRows.back(), 121);
  EXPECT_EQ(labelAt(105, 3), "0");
  EXPECT_EQ(bits(), std::string(16, '0'));
  EXPECT_EQ(labelAt(85, 26), "0000h");
  EXPECT_EQ(point(), "Pt: 0");
  // Flat traces in the work area, nothing of them over the soft keys.
  for (int b = 0; b < 16; ++b) EXPECT_EQ(rig.pixel(250, 180 - 9 * b), b % 2 == 0 ? 61 : 91) << "bit " << b;
  for (int y = 38; y < 182; ++y) EXPECT_EQ(rig.pixel(1, y), rig.pixel(1, 30)) << "y " << y;
  press(kRight, 2);
  EXPECT_EQ(point(), "Pt: 2");
  EXPECT_EQ(rig.fw().dpodOffset, 2u);
  press(kLeft);
  EXPECT_EQ(point(), "Pt: 1");
}

// ---- the cursor -------------------------------------------------------------------------------

TEST_F(PatternFake, CursorPutsBackTheColumnItCovered) {
  open();
  const int x0 = indexX(0, 0, 15), x1 = indexX(1, 0, 15);
  EXPECT_EQ(rig.pixel(x0, 38), kCursorColour);
  EXPECT_EQ(rig.pixel(x0, 181), kCursorColour);
  EXPECT_EQ(rig.pixel(x0 - 2, 36), kCursorColour);
  EXPECT_EQ(rig.pixel(x0 + 1, 37), kCursorColour);
  const auto under = column(x1);
  press(kRight);
  EXPECT_EQ(rig.pixel(x1, 100), kCursorColour);
  EXPECT_EQ(rig.pixel(x0, 36), 0) << "the old head cleared";
  const auto left = column(x0);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  EXPECT_EQ(left, column(x0)) << "the column put back as a fresh paint draws it";
  press(kLeft);
  EXPECT_EQ(column(x1), under) << "the column under the cursor exactly as it was";
}

// Widening the view repaints the work area: the column saved before that is never put back.
TEST_F(PatternFake, NoColumnSavedBeforeARepaintIsPutBack) {
  open();
  press(kRight, 16);  // the view widens to 32 points
  const int x = indexX(16, 0, 31);
  press(kLeft);
  const auto afterStep = column(x);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  EXPECT_EQ(column(x), afterStep);
}

// ---- the ways out ----------------------------------------------------------------------------

TEST_F(PatternFake, CancelClosesTheEditorThenReturnsToTheMarkers) {
  open();
  rig.keys({kSoftGoTo});
  rig.runUntilIdle();
  ASSERT_TRUE(rig.widgetOfType("EDITEX"));
  press(kCancel);
  EXPECT_FALSE(rig.widgetOfType("EDITEX"));
  EXPECT_TRUE(isOpen(kFrame));
  press(kCancel);
  EXPECT_FALSE(isOpen(kFrame));
  EXPECT_TRUE(isOpen("Marker Config Dialog"));
}

TEST_F(PatternFake, ModeAndSetupKeysLeaveWithoutQuestions) {
  // The channel keys, Up, Down and the knob do nothing here.
  open();
  press('2');
  press(17);
  press(23);
  EXPECT_TRUE(isOpen(kFrame));
  EXPECT_EQ(point(), "Pt: 0");
  EXPECT_TRUE(rig.fw().sets(1002).empty());
  press(kCancel);
  struct Case {
    int key;
    const char* frame;
  };
  for (const Case c : {Case{128, "FuncGen window"}, Case{133, "Output Config Dialog"}, Case{131, nullptr}}) {
    SCOPED_TRACE(c.key);
    press(136);
    press(35);
    ASSERT_TRUE(isOpen(kFrame));
    press(c.key);
    EXPECT_FALSE(isOpen(kFrame));
    EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
    if (c.frame != nullptr) {
      EXPECT_TRUE(isOpen(c.frame));
    }
  }
}

// ---- the picture ------------------------------------------------------------------------------

TEST_F(PatternFake, PictureWithTheCursorOnPoint5) {
  rig.start();
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({136});
  rig.runUntilIdle();
  rig.keys({35});
  rig.runUntilIdle();
  press(kRight, 5);
  EXPECT_EQ(point(), "Pt: 5");
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/patedit_point5.png"));
}

}  // namespace

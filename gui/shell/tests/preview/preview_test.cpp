// The waveform preview against a scripted firmware table and a hardware table that
// records what the preview draws through it (the kit's text goes to the test display in
// memory and its text log): mapping, labels, length options, SYNC marker, grid, drawing
// and the pattern traces.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "gui/shell/GuiState.h"
#include "gui/shell/PreviewGrid.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/tests/bridge/BridgeFixture.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace {

using bridge_test::FakeFirmware;
using bridge_test::genAtt;

// What the preview drew through the hardware table, in order.
struct Drawn {
  // Each record comes from one of the three hardware slots: kBlock from draw_block, kWfm from
  // draw_wfm, kFill from fill_rect; fields that slot does not pass stay zero, null or empty.
  enum Kind { kBlock, kWfm, kFill } kind;
  int x, y;
  int width, height;  // block and fill
  // The block's bitmap pointer is stored, not its bytes, so the grid tests compare it by address
  // against bmgraph.data or bmgraph_pulse.data.
  const std::uint8_t* data;
  // Copied from the n points at the moment of the call, so later checks do not read the preview's
  // own buffer.
  std::vector<std::uint16_t> ys;  // trace
  // A trace record fills both fields; a fill record uses only colour; a block record leaves both
  // at 0.
  int mode, colour;
};

// The table's slots are captureless lambdas, so they can convert to the table's function pointers;
// they find the recorder through the static slot instead of a capture.
struct RecordingHw {
  std::vector<Drawn> calls;
  HwCB table{};
  // A single function-local static slot, so only the most recently built recorder receives calls.
  static RecordingHw*& current() {
    static RecordingHw* r = nullptr;
    return r;
  }
  // The fixture builds this member before SetUp, so the table is ready when SetUp hands it to
  // GUI_SetCallbackTables.
  RecordingHw() {
    current() = this;
    table.draw_block = [](std::uint16_t x, std::uint16_t y, const std::uint8_t* d, std::uint16_t w,
                          std::uint16_t h) { current()->calls.push_back({Drawn::kBlock, x, y, w, h, d, {}, 0, 0}); };
    table.draw_wfm = [](std::uint16_t x, const std::uint16_t* ys, std::uint16_t n, std::uint8_t mode,
                        std::uint8_t colour) {
      current()->calls.push_back({Drawn::kWfm, x, 0, 0, 0, nullptr, std::vector<std::uint16_t>(ys, ys + n), mode, colour});
    };
    table.fill_rect = [](std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::uint8_t c) {
      current()->calls.push_back({Drawn::kFill, x, y, w, h, nullptr, {}, 0, c});
    };
  }
  // Clears the slot when this recorder goes, so the slot never names a destroyed object.
  ~RecordingHw() { current() = nullptr; }
  // A copy would carry a table that still records into the original through the slot.
  RecordingHw(const RecordingHw&) = delete;
  RecordingHw& operator=(const RecordingHw&) = delete;

  // Keeps call order, so index 0 of the result is the first call of that kind.
  std::vector<Drawn> of(Drawn::Kind kind) const {
    std::vector<Drawn> out;
    for (const Drawn& d : calls)
      if (d.kind == kind) out.push_back(d);
    return out;
  }
};

class Preview : public ::testing::Test {
 protected:
  // The kit is set up before the tables are attached, and the log is drained once so each test
  // sees only its own texts.
  void SetUp() override {
    GUI_Init();
    GUI_SetCallbackTables(&fw.table, &hw.table);
    guikit::setTextLog(true);
    guikit::takeTextLog();
    // A picture in the preview and out of the pattern editor.
    const std::vector<std::uint16_t> flat(4, 0);
    // Four zero points, no options, corner at (115, 27), the placement most tests draw at.
    WFM_LoadWave(flat.data(), 4, 0, 115, 27);
  }
  // The tables are detached here, before the members are destroyed, so no slot is left pointing
  // into a dead fixture.
  void TearDown() override {
    guikit::setTextLog(false);
    GUI_SetCallbackTables(nullptr, nullptr);
  }
  // The fake returns these values for later reads of the id: a 32-bit unsigned value for lengths
  // and positions, a 16-bit choice for the kind at 1049.
  void answer(std::uint16_t id, std::uint32_t value) { fw.answers[id] = genAtt(kGenAttU32, value); }
  void answerChoice(std::uint16_t id, std::uint16_t value) { fw.answers[id] = genAtt(kGenAttU16, value); }
  static std::vector<std::uint16_t> picture(std::size_t n, std::uint16_t v) { return std::vector<std::uint16_t>(n, v); }
  static std::vector<std::string> labelTexts() {
    const WFMSTATE& s = WFM_GetState();
    std::vector<std::string> out;
    for (int i = 0; i < s.labelCount; ++i) out.emplace_back(s.labels[i].text);
    return out;
  }
  // The columns of trace 1 at the SYNC marker's high level, as (first, last); (-1, -1)
  // when none is high.
  static std::pair<int, int> highColumns() {
    // With the usual y0 of 27 the high level is row 113 and the low level row 132; every column
    // that is not high must be low.
    const WFMSTATE& s = WFM_GetState();
    const WFMPT& t = s.traces[kWfmTraceSync];
    int first = -1, last = -1;
    for (int c = 0; c < t.count; ++c) {
      if (t.y[c] == s.y0 + 86) {
        if (first < 0) first = c;
        last = c;
      } else {
        EXPECT_EQ(t.y[c], s.y0 + 105) << "column " << c;
      }
    }
    return {first, last};
  }

  // Members are built in this order and destroyed in reverse, after TearDown has run.
  guikit::testing::MemoryLcd lcd;
  FakeFirmware fw;
  RecordingHw hw;
};

// The indexes match truncate(c * 256 / 199): column 4 gives 1024 / 199 = 5.14, so 5, and column
// 198 gives 254.7, so 254.
TEST_F(Preview, SampleIndexesOfA256PointPictureOn199Columns) {
  // Rows 16383 - v: each row names the sample index the column took.
  std::vector<std::uint16_t> ramp(256);
  std::iota(ramp.begin(), ramp.end(), 0);
  WFMPT trace{};
  WFM_WfmToScr(ramp.data(), 256, &trace, 0, 0, 199, 16383);
  ASSERT_EQ(trace.count, 199);
  EXPECT_EQ(trace.x, 0);
  const std::vector<int> first = {0, 1, 2, 3, 5, 6, 7, 9};
  for (std::size_t c = 0; c < first.size(); ++c) EXPECT_EQ(16383 - trace.y[c], first[c]) << "column " << c;
  EXPECT_EQ(16383 - trace.y[198], 254);
}

// Checked with truncate(c * 40000 / 199): column 163 reads sample 32763, still 0 and so row 111;
// column 164 reads 32964, which is 16383 and so row 27.
TEST_F(Preview, PicturesLongerThan32767PointsMapInFullWidth) {
  // Samples from 32768 on at the top: columns from truncate(32768 * 199 / 40000) + 1 on.
  std::vector<std::uint16_t> tall(40000, 0);
  std::fill(tall.begin() + 32768, tall.end(), 16383);
  WFMPT trace{};
  WFM_WfmToScr(tall.data(), 40000, &trace, 115, 27, 314, 111);
  ASSERT_EQ(trace.count, 199);
  EXPECT_EQ(trace.y[163], 111);
  EXPECT_EQ(trace.y[164], 27);
  EXPECT_EQ(trace.y[198], 27);
}

TEST_F(Preview, APictureWithoutPointsIsAFlatTraceOnTheBottomRow) {
  const std::vector<std::uint16_t> one = picture(1, 16383);
  for (const std::uint16_t* pic : std::vector<const std::uint16_t*>{nullptr, one.data()}) {
    WFMPT trace{};
    // A planted value that must be overwritten, which shows every column is written.
    trace.y[5] = 7;
    WFM_WfmToScr(pic, 0, &trace, 115, 27, 314, 111);  // a real picture of 0 points is never read
    ASSERT_EQ(trace.count, 199);
    for (int c = 0; c < 199; ++c) ASSERT_EQ(trace.y[c], 111) << c;
  }
  const std::vector<std::uint16_t> top = picture(8, 16383);
  // A null picture and a negative point count both end in the same bottom-row trace as a picture
  // of no points.
  WFM_LoadWave(nullptr, 8, 0, 115, 27);
  EXPECT_EQ(WFM_GetState().traces[0].y[100], 111);
  WFM_LoadWave(top.data(), -3, 0, 115, 27);
  EXPECT_EQ(WFM_GetState().traces[0].y[100], 111);
}

// Without kWfmThick the trace spans 199 columns from row 27 to row 111; with it, 198 columns in
// mode 1, and the top value lands on row 28.
TEST_F(Preview, TopAndBottomRowsWithAndWithoutTheThickLine) {
  struct Case {
    std::uint16_t value, options;
    int row, count, mode;
  };
  for (const Case& c : {Case{16383, 0, 27, 199, 0}, Case{0, 0, 111, 199, 0}, Case{16383, kWfmThick, 28, 198, 1},
                        Case{0, kWfmThick, 111, 198, 1}, Case{0x7FFF, 0, 27, 199, 0} /* 14 bits only */}) {
    const std::vector<std::uint16_t> pic = picture(256, c.value);
    WFM_LoadWave(pic.data(), 256, c.options, 115, 27);
    const WFMPT& t = WFM_GetState().traces[0];
    EXPECT_EQ(t.x, 115);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(t.mode, c.mode);
    for (int i = 0; i < t.count; ++i) ASSERT_EQ(t.y[i], c.row) << "value " << c.value << " column " << i;
  }
}

// x1 is x0 + 198 and y1 is y0 + 84; options 0x0200 put the trace into slot 2 rather than slot 0.
TEST_F(Preview, PlacementAndTraceSlot) {
  const std::vector<std::uint16_t> pic = picture(32, 16383);
  WFM_LoadWave(pic.data(), 32, 0x0200, 10, 40);
  const WFMSTATE& s = WFM_GetState();
  EXPECT_EQ(std::vector<int>({s.x0, s.y0, s.x1, s.y1}), std::vector<int>({10, 40, 208, 124}));
  EXPECT_EQ(s.traces[2].y[0], 40);
  EXPECT_EQ(s.traces[2].x, 10);
  WFM_LoadWave(pic.data(), 32, kWfmPulse, 115, 27);
  // kWfmPulse narrows the area to 100 columns: x1 = 115 + 99.
  EXPECT_EQ(s.x1, 214);
  EXPECT_EQ(s.traces[0].count, 100);  // columns x0 .. x1
  EXPECT_EQ(s.options, kWfmPulse);
}

// Inner labels are truncate(i * L / 3) - 1, the last is L - 1: for 1000, 333 - 1 = 332 and 666 - 1
// = 665. Four labels from a length of 9 through 100000, two from 1 through 8, three above 100000,
// and one when the length is 0.
TEST_F(Preview, LabelsByLength) {
  struct Case {
    int length;
    std::vector<std::string> texts;
  };
  for (const Case& c : {Case{8, {"0", "7"}}, Case{1000, {"0", "332", "665", "999"}},
                        Case{200000, {"0", "99999", "199999"}}, Case{1, {"0", "0"}}, Case{0, {"0"}},
                        Case{256, {"0", "84", "169", "255"}}, Case{9, {"0", "2", "5", "8"}},
                        Case{100000, {"0", "33332", "66665", "99999"}}, Case{100001, {"0", "49999", "100000"}}}) {
    // The length comes from id 2020 because kWfmSegLength is set; the point count of 16 is not
    // used.
    answer(2020, static_cast<std::uint32_t>(c.length));
    const std::vector<std::uint16_t> pic = picture(16, 0);
    WFM_LoadWave(pic.data(), 16, kWfmLabels | kWfmSegLength, 115, 27);
    EXPECT_EQ(labelTexts(), c.texts) << "length " << c.length;
  }
}

// Every label rectangle spans rows 135 to 145; the first is left-aligned from 113, the last
// right-aligned to 319, and the inner ones are 66 columns wide and centred.
TEST_F(Preview, LabelRectanglesFollowTheGrid) {
  struct Rect {
    int x0, x1, align;
  };
  const auto rects = [] {
    std::vector<std::vector<int>> out;
    const WFMSTATE& s = WFM_GetState();
    for (int i = 0; i < s.labelCount; ++i) {
      const WFMLABEL& l = s.labels[i];
      EXPECT_EQ(l.y0, 135);
      EXPECT_EQ(l.y1, 145);
      out.push_back({l.x0, l.x1, l.align});
    }
    return out;
  };
  const std::vector<std::uint16_t> pic = picture(16, 0);
  answer(2020, 1000);
  WFM_LoadWave(pic.data(), 16, kWfmLabels | kWfmSegLength, 115, 27);
  EXPECT_EQ(rects(), (std::vector<std::vector<int>>{{113, 148, GUI_TA_LEFT},
                                                   {148, 214, GUI_TA_HCENTER},
                                                   {214, 280, GUI_TA_HCENTER},
                                                   {280, 319, GUI_TA_RIGHT}}));
  answer(2020, 200000);
  WFM_LoadWave(pic.data(), 16, kWfmLabels | kWfmSegLength, 115, 27);
  EXPECT_EQ(rects(), (std::vector<std::vector<int>>{
                         {113, 148, GUI_TA_LEFT}, {181, 247, GUI_TA_HCENTER}, {247, 319, GUI_TA_RIGHT}}));
  answer(2020, 5);
  WFM_LoadWave(pic.data(), 16, kWfmLabels | kWfmSegLength, 115, 27);
  EXPECT_EQ(rects(), (std::vector<std::vector<int>>{{113, 148, GUI_TA_LEFT}, {148, 319, GUI_TA_RIGHT}}));
}

// Only the winning option's id is read: 2001 for the standard length before 2020 for the segment
// length; kWfmPulse alone reads nothing and gives 0; no option uses the point count.
TEST_F(Preview, TheLengthOptionsInTheirOrder) {
  answer(2001, 1000);
  answer(2020, 5000);
  const std::vector<std::uint16_t> pic = picture(256, 0);
  struct Case {
    std::uint16_t options;
    int length;
    std::vector<std::uint16_t> asked;
  };
  for (const Case& c : {Case{kWfmStdLength | kWfmSegLength | kWfmPulse, 1000, {2001}},
                        Case{kWfmSegLength | kWfmPulse, 5000, {2020}}, Case{kWfmPulse, 0, {}},
                        Case{0, 256, {}}}) {
    fw.queries.clear();
    WFM_LoadWave(pic.data(), 256, c.options, 115, 27);
    EXPECT_EQ(WFM_GetState().length, c.length) << "options " << c.options;
    std::vector<std::uint16_t> asked;
    for (const auto& q : fw.queries) asked.push_back(q.id);
    EXPECT_EQ(asked, c.asked);
  }
}

// A failed read gives a length of 0, the same as a length of 0 from the table.
TEST_F(Preview, AFailedLengthReadShowsOneLabelAndAFlatMarker) {
  // No answers: every read fails (row 9).
  for (std::uint16_t option : {kWfmStdLength, kWfmSegLength}) {
    const std::vector<std::uint16_t> pic = picture(256, 0);
    WFM_LoadWave(pic.data(), 256, option | kWfmLabels | kWfmSync, 115, 27);
    EXPECT_EQ(WFM_GetState().length, 0);
    EXPECT_EQ(labelTexts(), std::vector<std::string>{"0"});
    EXPECT_EQ(highColumns(), std::make_pair(-1, -1));
  }
}

// Position comes from 1051 and kind from 1049 (read only with kWfmSyncKind); a standard length
// from 2001 replaces both the point count and the kind.
TEST_F(Preview, SyncMarkerByKindPositionAndWidth) {
  struct Case {
    const char* name;
    std::int32_t points;  // the length without a length option
    std::uint16_t options;
    std::uint32_t stdLength, position;
    std::uint16_t kind;
    std::pair<int, int> high;
  };
  const Case cases[] = {
      {"2 % of a standard waveform of 1000", 256, kWfmStdLength, 1000, 0, 0, {0, 2}},
      {"2 % of 10 points: width 1", 256, kWfmStdLength, 10, 0, 0, {0, 18}},
      {"width 4 above a length of 3", 3, 0, 0, 0, 0, {0, 98}},
      {"width 4 of 256 at 128", 256, 0, 0, 128, 0, {99, 101}},
      {"kind 0 pushed back from the end", 100, 0, 0, 99, 0, {192, 198}},
      {"kind 2 past column 197", 1000, kWfmSyncKind, 0, 995, 2, {197, 197}},
      {"kind 2 from the middle", 1000, kWfmSyncKind, 0, 500, 2, {99, 197}},
      {"kind 1 moves to 0", 1000, kWfmSyncKind, 0, 500, 1, {0, 192}},
      {"kind 3 is never high", 1000, kWfmSyncKind, 0, 500, 3, {-1, -1}},
      {"kind read only with its option", 1000, 0, 0, 500, 2, {99, 99}},
      {"the standard length wins over the kind", 256, kWfmStdLength | kWfmSyncKind, 1000, 0, 2, {0, 2}},
      {"a length of 1 is flat", 1, 0, 0, 0, 0, {-1, -1}},
  };
  // All three ids are answered in every case, so only the options decide which reads take effect.
  for (const Case& c : cases) {
    answer(2001, c.stdLength);
    answer(1051, c.position);
    answerChoice(1049, c.kind);
    const std::vector<std::uint16_t> pic = picture(static_cast<std::size_t>(c.points), 0);
    WFM_LoadWave(pic.data(), c.points, c.options | kWfmSync, 115, 27);
    const WFMPT& t = WFM_GetState().traces[kWfmTraceSync];
    EXPECT_EQ(t.x, 115) << c.name;
    EXPECT_EQ(t.count, 199) << c.name;
    EXPECT_EQ(t.mode, 1) << c.name;
    EXPECT_EQ(highColumns(), c.high) << c.name;
  }
}

// Kind 1 passed straight to _CalSyncSignal leaves the marker flat unless the loaded picture had
// kWfmSyncKind.
TEST_F(Preview, SyncKindOneOnlyWithItsOption) {
  const std::vector<std::uint16_t> pic = picture(1000, 0);
  WFM_LoadWave(pic.data(), 1000, 0, 115, 27);
  _CalSyncSignal(1, 0, 4);
  EXPECT_EQ(highColumns(), std::make_pair(-1, -1));
  WFM_LoadWave(pic.data(), 1000, kWfmSyncKind, 115, 27);
  _CalSyncSignal(1, 0, 4);
  EXPECT_EQ(highColumns(), std::make_pair(0, 192));
  // Kind 1 at a position of its own stops at the last column.
  _CalSyncSignal(1, 900, 4);
  EXPECT_EQ(highColumns(), std::make_pair(179, 198));
}

// Bands are 22 rows high at 21-row steps from y0, so each overlaps the next by one row.
TEST_F(Preview, GridBandsByLayout) {
  struct Case {
    std::uint16_t options;
    const std::uint8_t* data;
    int width;
    std::vector<int> rows;
  };
  // The second trace or kWfmGridShort drops the last band; kWfmPulse switches to the 100-column
  // bitmap, and with kWfmGridShort as well, three bands remain.
  for (const Case& c : {Case{0, bmgraph.data, 199, {27, 48, 69, 90, 111}},
                        Case{kWfmSecondTrace, bmgraph.data, 199, {27, 48, 69, 90}},
                        Case{kWfmGridShort, bmgraph.data, 199, {27, 48, 69, 90}},
                        Case{kWfmPulse, bmgraph_pulse.data, 100, {27, 48, 69, 90}},
                        Case{kWfmPulse | kWfmGridShort, bmgraph_pulse.data, 100, {27, 48, 69}}}) {
    const std::vector<std::uint16_t> pic = picture(32, 0);
    WFM_LoadWave(pic.data(), 32, c.options, 115, 27);
    hw.calls.clear();
    _DrawGrid(115, 27);
    std::vector<int> rows;
    for (const Drawn& d : hw.calls) {
      EXPECT_EQ(d.kind, Drawn::kBlock);
      EXPECT_EQ(d.x, 115);
      EXPECT_EQ(d.data, c.data);
      EXPECT_EQ(d.width, c.width);
      EXPECT_EQ(d.height, 22);
      rows.push_back(d.y);
    }
    EXPECT_EQ(rows, c.rows) << "options " << c.options;
  }
}

TEST_F(Preview, DrawingTracesLabelsAndSyncThroughTheirOwnPaths) {
  answer(1051, 0);
  const std::vector<std::uint16_t> pic = picture(256, 16383);
  WFM_LoadWave(pic.data(), 256, kWfmLabels | kWfmSync | kWfmSecondTrace, 115, 27);
  GUI_SetColor(0x123456);
  GUI_SetBkColor(0x000000);
  GUI_SetFont(&GUI_Font13B_ASCII);
  hw.calls.clear();
  WFM_Draw();

  const std::vector<Drawn> traces = hw.of(Drawn::kWfm);
  ASSERT_EQ(traces.size(), 3u);  // main, second, SYNC
  // The main trace is drawn in colour 255; the second trace and the SYNC marker both use 225.
  EXPECT_EQ(traces[0].colour, 255);
  EXPECT_EQ(traces[0].x, 115);
  EXPECT_EQ(traces[0].ys, std::vector<std::uint16_t>(199, 27));
  EXPECT_EQ(traces[1].colour, 225);
  EXPECT_EQ(traces[2].colour, 225);
  EXPECT_EQ(traces[2].mode, 1);
  // Labels do not pass through the hardware table, so the only block records are the four grid
  // bands.
  EXPECT_EQ(hw.of(Drawn::kBlock).size(), 4u);  // one band fewer with the second trace
  EXPECT_EQ(hw.calls.front().kind, Drawn::kBlock);  // the grid first

  const std::vector<guikit::TextLogEntry> texts = guikit::takeTextLog();
  ASSERT_EQ(texts.size(), 5u);
  const std::vector<std::string> labels = {"0", "84", "169", "255"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(texts[i].text, labels[i]);
    EXPECT_EQ(texts[i].y, 135);
    EXPECT_EQ(texts[i].font, "GUI_Font6x9");
    EXPECT_EQ(texts[i].colour, 0x999999u);
  }
  EXPECT_EQ(texts[0].x, 113);
  // "255" is three 6-pixel glyphs, so right-aligned to 319 it starts at 319 - 18 + 1 = 302.
  EXPECT_EQ(texts[3].x, 319 - 3 * 6 + 1);  // right-aligned to the screen's edge
  EXPECT_EQ(texts[4].text, "SYNC");
  EXPECT_EQ(texts[4].x, 87);
  EXPECT_EQ(texts[4].y, 118);
  EXPECT_EQ(texts[4].colour, 0xFF00FFu);
  // The screen's colours and font are back.
  EXPECT_EQ(GUI_GetColor(), 0x123456u);
  EXPECT_EQ(GUI_GetBkColor(), 0x000000u);
  EXPECT_EQ(GUI_GetFont(), &GUI_Font13B_ASCII);

  hw.calls.clear();
  // Draws the marker trace alone, with no grid or text, and leaves the current colour unchanged.
  WFM_DrawSYNC();
  ASSERT_EQ(hw.calls.size(), 1u);
  EXPECT_EQ(hw.calls[0].colour, 225);
  EXPECT_EQ(GUI_GetColor(), 0x123456u);
}

// With no option there are no labels or SYNC text, so the text log stays empty.
TEST_F(Preview, WithoutOptionsOnlyGridAndMainTrace) {
  const std::vector<std::uint16_t> pic = picture(64, 8000);
  WFM_LoadWave(pic.data(), 64, 0, 115, 27);
  hw.calls.clear();
  WFM_Draw();
  EXPECT_EQ(hw.of(Drawn::kBlock).size(), 5u);
  ASSERT_EQ(hw.of(Drawn::kWfm).size(), 1u);
  EXPECT_TRUE(guikit::takeTextLog().empty());
}

// Without a hardware table neither drawing call reaches the recorder, but the four label texts of
// a 64-point picture still go through the kit.
TEST_F(Preview, WithoutAHardwareTableOnlyTheKitDraws) {
  GUI_SetCallbackTables(&fw.table, nullptr);
  const std::vector<std::uint16_t> pic = picture(64, 8000);
  WFM_LoadWave(pic.data(), 64, kWfmLabels, 115, 27);
  WFM_Draw();
  WFM_DrawPattern(0xFFFF);
  EXPECT_TRUE(hw.calls.empty());
  EXPECT_EQ(guikit::takeTextLog().size(), 4u);
}

// Even columns set bit 0 and odd columns bit 15; mask 0x8001 builds traces for those two bits
// only.
TEST_F(Preview, PatternTracesFromTheItemBits) {
  std::vector<std::uint16_t> items(199);
  for (std::size_t j = 0; j < items.size(); ++j) items[j] = static_cast<std::uint16_t>(j % 2 == 0 ? 0x0001 : 0x8000);
  WFM_CalPaternSignals(items.data(), 199, 0x8001, 115, 27);
  const WFMSTATE& s = WFM_GetState();
  const WFMPT& bit0 = s.traces[kWfmTracePattern];
  const WFMPT& bit15 = s.traces[kWfmTracePattern + 15];
  EXPECT_EQ(bit0.count, 199);
  EXPECT_EQ(bit0.mode, 0);
  EXPECT_EQ(bit0.x, 115);
  // Bit 0 is high at row 174 and low at 180; each higher bit sits 9 rows further up, so bit 15 is
  // 135 rows higher.
  EXPECT_EQ(std::vector<int>({bit0.y[0], bit0.y[1], bit15.y[0], bit15.y[1]}),
            std::vector<int>({174, 180, 180 - 135, 174 - 135}));

  hw.calls.clear();
  // Each bit in the mask gets a 10-row grid block and then its trace, in ascending bit order,
  // followed by a one-row block and a one-row fill.
  WFM_DrawPattern(0x8003);  // bit 1 was never built: an empty trace
  const std::vector<Drawn>& c = hw.calls;
  ASSERT_EQ(c.size(), 8u);
  // Strips go 9 rows up per bit: 173 for bit 0, 164 for bit 1, 173 - 135 = 38 for bit 15.
  const std::vector<int> strips = {173, 164, 38};
  const std::vector<int> colours = {61, 91, 61};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c[2 * i].kind, Drawn::kBlock);
    EXPECT_EQ(c[2 * i].y, strips[i]);
    EXPECT_EQ(c[2 * i].width, 199);
    EXPECT_EQ(c[2 * i].height, 10);
    EXPECT_EQ(c[2 * i].data, bmgraph.data);
    EXPECT_EQ(c[2 * i + 1].kind, Drawn::kWfm);
    EXPECT_EQ(c[2 * i + 1].colour, colours[i]);
  }
  EXPECT_EQ(c[3].ys.size(), static_cast<std::size_t>(s.traces[kWfmTracePattern + 1].count));
  EXPECT_EQ(c[6].kind, Drawn::kBlock);
  // A one-row grid line under the strips at 181, then the row below it cleared to colour 0.
  EXPECT_EQ(std::vector<int>({c[6].x, c[6].y, c[6].width, c[6].height}), std::vector<int>({115, 181, 199, 1}));
  EXPECT_EQ(c[7].kind, Drawn::kFill);
  EXPECT_EQ(std::vector<int>({c[7].x, c[7].y, c[7].width, c[7].height, c[7].colour}),
            std::vector<int>({115, 182, 199, 1, 0}));
}

// The pattern call keeps the placement it replaces; a restore brings it back once, and a new
// picture clears the kept one.
TEST_F(Preview, ThePlacementIsKeptOnceAndRestoredOnce) {
  const std::vector<std::uint16_t> pic = picture(32, 0);
  const std::vector<std::uint16_t> items(199, 0);
  WFM_LoadWave(pic.data(), 32, 0, 20, 30);
  const WFMSTATE& s = WFM_GetState();
  const auto placement = [&s] { return std::vector<int>({s.x0, s.y0, s.x1, s.y1}); };
  WFM_CalPaternSignals(items.data(), 199, 1, 115, 27);
  EXPECT_EQ(placement(), std::vector<int>({115, 27, 313, 111}));
  WFM_CalPaternSignals(items.data(), 199, 1, 100, 40);  // the first kept placement stays
  EXPECT_EQ(placement(), std::vector<int>({100, 40, 298, 124}));
  WFM_RestorePreviousScreenParam();
  // The kept placement is the one from before the first pattern call, not from before the second.
  EXPECT_EQ(placement(), std::vector<int>({20, 30, 218, 114}));
  WFM_LoadWave(pic.data(), 32, 0, 50, 30);
  WFM_RestorePreviousScreenParam();  // nothing kept any more
  EXPECT_EQ(placement(), std::vector<int>({50, 30, 248, 114}));
  // A new picture forgets a kept placement.
  WFM_CalPaternSignals(items.data(), 199, 1, 115, 27);
  // Loading a picture here drops the placement kept by the pattern call just before it.
  WFM_LoadWave(pic.data(), 32, 0, 60, 30);
  WFM_RestorePreviousScreenParam();
  EXPECT_EQ(placement(), std::vector<int>({60, 30, 258, 114}));
}

}  // namespace

// The waveform preview on the simulated LCD, with the real executor behind the callback
// tables: a screen-sized window paints it, the picture is read back as pixels and as the
// kit's text log; golden pictures of a preview with labels and SYNC marker, of one with
// a second trace, and of eight pattern traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"

namespace {

const std::string kPreviewPictures = ARB_GUI_GOLDEN_DIR;

// What the screen paints; set by the test before the window is invalidated.
void (*previewPaint)() = nullptr;

void previewScreen(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) {
    WM_DefaultProc(msg);
    return;
  }
  GUI_SetBkColor(0x000000);
  GUI_ClearRect(0, 0, 319, 239);
  if (previewPaint != nullptr) previewPaint();
}

// A picture of n samples of f(phase 0..1) between 0 and 16383.
template <typename F>
std::vector<std::uint16_t> previewShape(std::size_t n, F f) {
  std::vector<std::uint16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = f(static_cast<double>(i) / static_cast<double>(n));
    out[i] = static_cast<std::uint16_t>(std::lround(8191.5 + 8191.5 * v));
  }
  return out;
}
constexpr double kPreviewPi = 3.14159265358979323846;

class PreviewOnTheInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.useTables();
    window = WM_CreateWindowAsChild(0, 0, 320, 240, WM_GetDesktopWindow(), WM_CF_SHOW, previewScreen);
  }
  void TearDown() override {
    previewPaint = nullptr;
    WFM_RestorePreviousScreenParam();
  }
  void paint(void (*what)()) {
    previewPaint = what;
    WM_InvalidateWindow(window);
    gui.clearTexts();
    gui.step();
  }
  // The rows of column x that hold the index, top down.
  std::vector<int> rowsOf(int x, int index, int y0 = 0, int y1 = 239) const {
    std::vector<int> out;
    for (int y = y0; y <= y1; ++y)
      if (gui.pixel(x, y) == index) out.push_back(y);
    return out;
  }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
  WM_HWIN window = 0;
};

TEST_F(PreviewOnTheInstrument, TopTraceLabelsAndSyncMarker) {
  static const std::vector<std::uint16_t> top(256, 16383);
  WFM_LoadWave(top.data(), 256, kWfmLabels | kWfmSync, 115, 27);
  paint(WFM_Draw);

  for (int x = 115; x <= 313; ++x) ASSERT_EQ(gui.pixel(x, 27), 255) << "column " << x;
  EXPECT_EQ(gui.pixel(114, 27), 0);
  EXPECT_EQ(gui.pixel(314, 27), 0);

  std::vector<std::string> labels;
  bool sync = false;
  for (const GuiText& t : gui.texts()) {
    if (t.text == "SYNC") {
      sync = true;
      EXPECT_EQ(t.x, 87);
      EXPECT_EQ(t.y, 118);
      EXPECT_EQ(t.colour, 0xFF00FFu);
      continue;
    }
    labels.push_back(t.text);
    EXPECT_EQ(t.y, 135) << t.text;
    EXPECT_EQ(t.font, "GUI_Font6x9") << t.text;
    EXPECT_EQ(t.colour, 0x999999u) << t.text;
  }
  EXPECT_TRUE(sync);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "84", "169", "255"}));

  // The marker at the instrument's sync position 0, 4 points wide: 3 of 199 columns high
  // (the thick line's edge in column 118 on both rows).
  for (int x = 115; x <= 313; ++x) {
    if (x == 118) continue;
    const bool high = x < 118;
    EXPECT_EQ(gui.pixel(x, 113) == 225, high) << "column " << x;
    EXPECT_EQ(gui.pixel(x, 132) == 225, !high) << "column " << x;
  }
}

TEST_F(PreviewOnTheInstrument, ThickTracesAtTheBottomAndTheTop) {
  static const std::vector<std::uint16_t> bottom(256, 0);
  static const std::vector<std::uint16_t> top(256, 16383);
  WFM_LoadWave(bottom.data(), 256, kWfmLabels | kWfmSync | kWfmThick, 115, 27);
  paint(WFM_Draw);
  EXPECT_EQ(rowsOf(200, 255), (std::vector<int>{110, 111}));
  WFM_LoadWave(top.data(), 256, kWfmLabels | kWfmSync | kWfmThick, 115, 27);
  paint(WFM_Draw);
  EXPECT_EQ(rowsOf(200, 255), (std::vector<int>{27, 28}));
  EXPECT_EQ(rowsOf(312, 255), (std::vector<int>{27, 28}));  // 198 points: one column narrower
  EXPECT_TRUE(rowsOf(313, 255).empty());
}

TEST_F(PreviewOnTheInstrument, TheActiveSegmentsLengthLabelsTheUserPreview) {
  gui.scpi(":TRAC:DEF 1,1024;:TRAC:SEL 1");
  static const std::vector<std::uint16_t> ramp = previewShape(512, [](double p) { return 2 * p - 1; });
  WFM_LoadWave(ramp.data(), 512, kWfmSegLength | kWfmLabels, 115, 27);
  paint(WFM_Draw);
  std::vector<std::string> labels;
  for (const GuiText& t : gui.texts()) labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "340", "681", "1023"}));
}

TEST_F(PreviewOnTheInstrument, TheStandardWaveformsLengthLabelsItsPreview) {
  // The instrument's standard wave of 10 MHz, built at start-up: 224 points (2001).
  static const std::vector<std::uint16_t> ramp = previewShape(256, [](double p) { return 2 * p - 1; });
  WFM_LoadWave(ramp.data(), 256, kWfmStdLength | kWfmLabels | kWfmSync, 115, 27);
  paint(WFM_Draw);
  std::vector<std::string> texts;
  for (const GuiText& t : gui.texts()) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "73", "147", "223", "SYNC"}));
  // The marker at sync position 0 stands high at the start.
  EXPECT_EQ(gui.pixel(115, 113), 225);
}

TEST_F(PreviewOnTheInstrument, PatternTracesAndTheRestoredPlacement) {
  static std::vector<std::uint16_t> items(199);
  for (std::size_t j = 0; j < items.size(); ++j) items[j] = j % 2 == 0 ? 1 : 0;
  static const std::vector<std::uint16_t> flat(256, 8192);
  WFM_LoadWave(flat.data(), 256, 0, 20, 30);
  WFM_CalPaternSignals(items.data(), 199, 0x0001, 115, 27);
  paint([] { WFM_DrawPattern(1); });
  EXPECT_EQ(gui.pixel(115, 174), 61);
  EXPECT_EQ(gui.pixel(116, 180), 61);
  for (int x = 115; x <= 313; ++x) ASSERT_EQ(gui.pixel(x, 182), 0) << "column " << x;

  WFM_RestorePreviousScreenParam();
  paint(WFM_Draw);
  EXPECT_EQ(rowsOf(20, 255), (std::vector<int>{72}));  // mid-scale of the preview at (20, 30)
  EXPECT_EQ(rowsOf(218, 255), (std::vector<int>{72}));
  EXPECT_TRUE(rowsOf(219, 255).empty());
}

TEST_F(PreviewOnTheInstrument, PreviewWithLabelsAndSyncMatchesItsGoldenPicture) {
  gui.scpi(":OUTP:SYNC:POS:POIN 96");
  static const std::vector<std::uint16_t> sine = previewShape(256, [](double p) { return std::sin(2 * kPreviewPi * p); });
  WFM_LoadWave(sine.data(), 256, kWfmLabels | kWfmSync, 115, 27);
  paint(WFM_Draw);
  EXPECT_TRUE(gui.matchesGolden(kPreviewPictures + "/preview_labels_sync.png"));
}

TEST_F(PreviewOnTheInstrument, PreviewWithASecondTraceMatchesItsGoldenPicture) {
  // A modulation screen: the carrier under its envelope, both thick.
  static const std::vector<std::uint16_t> carrier =
      previewShape(512, [](double p) { return (0.6 + 0.4 * std::sin(2 * kPreviewPi * p)) * std::sin(2 * kPreviewPi * 12 * p); });
  static const std::vector<std::uint16_t> envelope =
      previewShape(512, [](double p) { return 0.6 + 0.4 * std::sin(2 * kPreviewPi * p); });
  WFM_LoadWave(envelope.data(), 512, 0x0100 | kWfmThick, 115, 27);
  WFM_LoadWave(carrier.data(), 512, kWfmSecondTrace | kWfmLabels, 115, 27);
  paint(WFM_Draw);
  EXPECT_TRUE(gui.matchesGolden(kPreviewPictures + "/preview_second_trace.png"));
}

TEST_F(PreviewOnTheInstrument, EightPatternTracesMatchTheirGoldenPicture) {
  // A binary counter in bits 0-5 (bit 0 toggling every 4 items), bit 6 high and bit 7
  // low until item 120, then the other way round.
  static std::vector<std::uint16_t> items(199);
  for (std::size_t j = 0; j < items.size(); ++j)
    items[j] = static_cast<std::uint16_t>((j / 4) | (j < 120 ? 0x40 : 0x80));
  WFM_CalPaternSignals(items.data(), 199, 0x00FF, 115, 27);
  paint([] { WFM_DrawPattern(0x00FF); });
  EXPECT_TRUE(gui.matchesGolden(kPreviewPictures + "/pattern_eight.png"));
}

}  // namespace

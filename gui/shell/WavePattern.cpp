// The pattern editor's use of the preview: up to 16 digital traces, one per bit of the
// pattern items, each on its own grid strip, 9 rows apart from the bottom up.

#include "gui/shell/GuiState.h"
#include "gui/shell/PreviewGrid.h"
#include "gui/shell/PreviewState.h"
#include "gui/shell/WavePreview.h"

namespace {

constexpr int kBits = 16;
constexpr int kPitch = 9;         // rows from one bit's trace to the next
constexpr int kHighRow = 174;     // bit 0 set
constexpr int kLowRow = 180;      // bit 0 clear
constexpr int kStripRow = 173;    // top of bit 0's grid strip
constexpr int kStripHeight = 10;
constexpr int kBottomLine = 181;  // one grid row under the traces
constexpr int kBottomClear = 182;
constexpr std::uint8_t kTraceIndexes[2] = {61, 91};  // alternating, from the first drawn trace

}  // namespace

void WFM_CalPaternSignals(const std::uint16_t* items, int /*count*/, std::uint16_t mask, int x0, int y0) {
  WFMSTATE& s = preview_state::state();
  if (s.placementSaved == 0) {
    s.savedX0 = s.x0;
    s.savedY0 = s.y0;
    s.savedX1 = s.x1;
    s.savedY1 = s.y1;
    s.placementSaved = 1;
  }
  preview_state::place(x0, y0, x0 + 198, y0 + 84);
  for (int b = 0; b < kBits; ++b) {
    if ((mask & (1u << b)) == 0) continue;
    WFMPT& trace = s.traces[kWfmTracePattern + b];
    trace.mode = 0;
    trace.x = static_cast<std::uint16_t>(x0);
    trace.count = WFMPT::kMaxPoints;
    for (int j = 0; j < WFMPT::kMaxPoints; ++j) {
      const bool high = items != nullptr && (items[j] & (1u << b)) != 0;
      trace.y[j] = static_cast<std::uint16_t>((high ? kHighRow : kLowRow) - kPitch * b);
    }
  }
}

void WFM_RestorePreviousScreenParam() {
  WFMSTATE& s = preview_state::state();
  if (s.placementSaved == 0) return;
  preview_state::place(s.savedX0, s.savedY0, s.savedX1, s.savedY1);
  s.placementSaved = 0;
}

void WFM_DrawPattern(std::uint16_t mask) {
  const HwCB* hw = GUI_GetHwCB();
  if (hw == nullptr) return;
  const WFMSTATE& s = preview_state::state();
  int drawn = 0;
  for (int b = 0; b < kBits; ++b) {
    if ((mask & (1u << b)) == 0) continue;
    const WFMPT& trace = s.traces[kWfmTracePattern + b];
    if (hw->draw_block != nullptr) {
      hw->draw_block(trace.x, static_cast<std::uint16_t>(kStripRow - kPitch * b), bmgraph.data, bmgraph.xSize,
                     kStripHeight);
    }
    if (hw->draw_wfm != nullptr) {
      hw->draw_wfm(trace.x, trace.y, static_cast<std::uint16_t>(trace.count), trace.mode, kTraceIndexes[drawn % 2]);
    }
    ++drawn;
  }
  const auto x0 = static_cast<std::uint16_t>(s.x0);
  if (hw->draw_block != nullptr) hw->draw_block(x0, kBottomLine, bmgraph.data, bmgraph.xSize, 1);
  if (hw->fill_rect != nullptr) hw->fill_rect(x0, kBottomClear, bmgraph.xSize, 1, 0);
}

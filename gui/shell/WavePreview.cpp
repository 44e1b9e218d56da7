// The waveform preview of the mode screens: picture to trace, sample-index labels,
// the SYNC marker, and drawing.
#include "gui/shell/WavePreview.h"

#include <algorithm>
#include <cstdio>

#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/PreviewGrid.h"
#include "gui/shell/PreviewState.h"
#include "platform/guikit/GUI.h"

namespace {

// Attribute ids read through HW_GetWholeValue.
constexpr std::uint16_t kIdSyncFunction = 1049;  // :OUTPut:SYNC:FUNCtion:CONTinuous
constexpr std::uint16_t kIdSyncPosition = 1051;  // :OUTPut:SYNC:POSition:POINt
constexpr std::uint16_t kIdStdWavePoints = 2001;
constexpr std::uint16_t kIdSegmentLength = 2020;

// Geometry below the placement's top left corner.
constexpr int kWidth = 198;       // x1 - x0
// The pulse layout is half the width of the normal one.
constexpr int kPulseWidth = 99;   // x1 - x0 of the pulse layout
constexpr int kHeight = 84;       // y1 - y0
constexpr int kLabelTop = 108;
constexpr int kLabelBottom = 118;
// Offsets below y0: the marker's low row and its high row, which lies higher on screen.
constexpr int kSyncLow = 105;
constexpr int kSyncHigh = 86;
constexpr int kSyncCaptionX = -28;
constexpr int kSyncCaptionY = 91;
// Grid bands are 21 rows apart.
constexpr int kBand = 21;
constexpr int kGridEnd = 105;
constexpr int kPulseGridEnd = 84;

constexpr GUI_COLOR kLabelColour = 0x999999;
constexpr GUI_COLOR kSyncColour = 0xFF00FF;
// Index arguments passed to draw_wfm.
constexpr std::uint8_t kMainIndex = 255;
constexpr std::uint8_t kSecondIndex = 225;

int _Length(const std::uint16_t options, std::int32_t points) {
  // The first set flag wins: standard length, then segment, then pulse, else the picture's own
  // points.
  if ((options & kWfmStdLength) != 0) return static_cast<int>(HW_GetWholeValue(kIdStdWavePoints));
  if ((options & kWfmSegLength) != 0) return static_cast<int>(HW_GetWholeValue(kIdSegmentLength));
  if ((options & kWfmPulse) != 0) return HW_GetWaveLength(0);
  return points;
}

void _SetLabel(WFMLABEL& label, unsigned long value, int x0, int x1, int y0, int align) {
  std::snprintf(label.text, sizeof label.text, "%lu", value);
  label.x0 = static_cast<std::int16_t>(x0);
  label.x1 = static_cast<std::int16_t>(x1);
  label.y0 = static_cast<std::int16_t>(y0 + kLabelTop);
  label.y1 = static_cast<std::int16_t>(y0 + kLabelBottom);
  label.align = align;
}

// First label 0 at the left, the last one (length - 1) ending at the screen's right
// edge, the middle ones centred on the grid's thirds (or its middle).
void _BuildLabels(WFMSTATE& s) {
  // length 1000 gives count 4 and step 333, so labels 0, 332, 665, 999. Length 5 gives 0 and 4.
  // Length 200000 gives 0, 99999, 199999. A length of 0 or less gives the single label 0.
  const int length = s.length;
  int count = 1;
  int step = 0;
  if (length >= 1 && length <= 8) {
    count = 2;
    step = length - 1;
  } else if (length > 8) {
    count = length <= 100000 ? 4 : 3;
    step = length / (count - 1);
  }
  s.labelCount = static_cast<std::uint8_t>(count);
  _SetLabel(s.labels[0], 0, s.x0 - 2, s.x0 + 33, s.y0, GUI_TA_LEFT);
  for (int i = 1; i < count - 1; ++i) {
    // Four labels sit edge to edge; three leave 33 columns before the middle one. With x0 10 and
    // four labels: 8 to 43, 43 to 109, 109 to 175, 175 to 319.
    const int left = s.labels[i - 1].x1 + (count != 4 ? 33 : 0);
    _SetLabel(s.labels[i], static_cast<unsigned long>(step * i - 1), left, left + 66, s.y0, GUI_TA_HCENTER);
  }
  if (count > 1) {
    _SetLabel(s.labels[count - 1], static_cast<unsigned long>(length - 1), s.labels[count - 2].x1, 319, s.y0,
              GUI_TA_RIGHT);
  }
}

void _DrawTrace(const WFMPT& trace, std::uint8_t index) {
  const HwCB* hw = GUI_GetHwCB();
  // Without the hardware table or its draw_wfm, nothing is drawn.
  if (hw == nullptr || hw->draw_wfm == nullptr) return;
  hw->draw_wfm(trace.x, trace.y, static_cast<std::uint16_t>(trace.count), trace.mode, index);
}

// The kit's colours and font of the calling screen, put back when the preview is drawn.
class SavedKitState {
 public:
  // Captures colour, background and font on construction and restores them when the scope ends, so
  // drawing leaves the caller's kit state as it found it.
  SavedKitState() : colour_(GUI_GetColor()), background_(GUI_GetBkColor()), font_(GUI_GetFont()) {}
  ~SavedKitState() {
    GUI_SetColor(colour_);
    GUI_SetBkColor(background_);
    GUI_SetFont(font_);
  }
  // Not copyable, so the restore runs once per capture.
  SavedKitState(const SavedKitState&) = delete;
  SavedKitState& operator=(const SavedKitState&) = delete;

 private:
  GUI_COLOR colour_;
  GUI_COLOR background_;
  const GUI_FONT* font_;
};

}  // namespace

namespace preview_state {

WFMSTATE& state() {
  // Zero-initialised on first use; the record outlives each screen.
  static WFMSTATE s{};
  return s;
}

void place(int x0, int y0, int x1, int y1) {
  WFMSTATE& s = state();
  s.x0 = static_cast<std::int16_t>(x0);
  s.y0 = static_cast<std::int16_t>(y0);
  s.x1 = static_cast<std::int16_t>(x1);
  s.y1 = static_cast<std::int16_t>(y1);
}

}  // namespace preview_state

const WFMSTATE& WFM_GetState() { return preview_state::state(); }

void WFM_WfmToScr(const std::uint16_t* picture, std::int32_t points, WFMPT* trace, int x0, int y0, int x1,
                  int y1) {
  if (trace == nullptr) return;
  // Columns are capped at a trace's 199 points; a negative width gives none.
  const int columns = std::clamp(x1 - x0, 0, WFMPT::kMaxPoints);
  // Samples per column: 1000 points over 198 columns give about 5.05, so column 197 reads sample
  // 994.
  const float xs = x1 != x0 ? static_cast<float>(points) / static_cast<float>(x1 - x0) : 0.0f;
  // Negative when y0 lies above y1, so a larger sample moves up and 16383 lands on row y0.
  const float ys = static_cast<float>(y0 - y1) / 16383.0f;
  trace->x = static_cast<std::uint16_t>(x0);
  trace->count = 0;
  for (int c = 0; c < columns; ++c) {
    std::uint16_t v = 0;
    if (picture != nullptr && points >= 1) {
      // The index in full width; it stays below `points` (at most (columns - 1) / columns
      // of it), the clamp only guards the last float rounding.
      const long i = std::min(static_cast<long>(static_cast<float>(c) * xs), static_cast<long>(points) - 1);
      // Only the low 14 bits are a sample.
      v = picture[i] & 0x3FFF;
    }
    // Example: with y0 100 and y1 184, sample 8192 gives 184 - 42.003 + 0.5, so row 142.
    trace->y[trace->count++] = static_cast<std::uint16_t>(static_cast<int>(static_cast<float>(y1) + v * ys + 0.5f));
  }
}

void WFM_LoadWave(const std::uint16_t* picture, std::int32_t points, std::uint16_t options, int x0, int y0) {
  WFMSTATE& s = preview_state::state();
  s.options = options;
  // A new picture drops the kept pattern placement, so a later WFM_RestorePreviousScreenParam does
  // nothing.
  s.placementSaved = 0;
  // Set before _BuildLabels, which reads it.
  s.length = _Length(options, points);
  preview_state::place(x0, y0, x0 + ((options & kWfmPulse) != 0 ? kPulseWidth : kWidth), y0 + kHeight);
  if ((options & kWfmLabels) != 0) _BuildLabels(s);

  // Bits 8 and 9 of the options choose trace 0 to 3.
  WFMPT& trace = s.traces[(options >> 8) & 3];
  const bool thick = (options & kWfmThick) != 0;
  trace.mode = thick ? 1 : 0;
  // A thick line is drawn one row above its points too: it starts one row lower and
  // one column narrower so it stays inside the preview.
  WFM_WfmToScr(picture, points, &trace, s.x0, s.y0 + (thick ? 1 : 0), s.x1 + (thick ? 0 : 1), s.y1);

  // Runs after placement and length are set, because the marker uses both.
  if ((options & kWfmSync) != 0) WFM_EstablishSYNCSignalParam();
}

void WFM_EstablishSYNCSignalParam() {
  const WFMSTATE& s = preview_state::state();
  int position = static_cast<int>(HW_GetWholeValue(kIdSyncPosition));
  // Default marker width is 4 points.
  int width = 4;
  int kind = 0;
  if ((s.options & kWfmStdLength) != 0) {
    // For example, length 1000 gives a width of 20.
    width = std::max(static_cast<int>(s.length * 0.02), 1);
  } else if ((s.options & kWfmSyncKind) != 0) {
    kind = static_cast<int>(HW_GetWholeValue(kIdSyncFunction));
    // Sync function 1 always starts the marker at position 0.
    if (kind == 1) position = 0;
  }
  _CalSyncSignal(kind, position, width);
}

void _CalSyncSignal(int kind, int position, int width) {
  WFMSTATE& s = preview_state::state();
  WFMPT& trace = s.traces[kWfmTraceSync];
  constexpr int kPoints = WFMPT::kMaxPoints;
  trace.mode = 1;
  trace.x = static_cast<std::uint16_t>(s.x0);
  trace.count = kPoints;
  // Every column starts low, so a length of 1 or less shows a flat low marker.
  std::fill_n(trace.y, kPoints, static_cast<std::uint16_t>(s.y0 + kSyncLow));
  const int length = s.length;
  if (length <= 1) return;

  // Position scaled to columns: position 500 of length 1000 starts at column 99.
  int start = position > 0 ? static_cast<int>(static_cast<double>(position) / length * kPoints) : 0;
  int n = 0;
  switch (kind) {
    case 0: {
      const double r = static_cast<double>(width) / length;
      if (r > 1.0) {
        n = 99;
        start = 0;
      } else {
        // At least one column, shifted left to stay within 199. Width 20 of 1000 gives 0.02 × 199
        // = 3.98, so 3 columns.
        n = std::max(static_cast<int>(r * kPoints), 1);
        if (start + n > kPoints) start = kPoints - n;
      }
      break;
    }
    case 1:
      // 193 high columns only with kWfmSyncKind; otherwise none.
      n = (s.options & kWfmSyncKind) != 0 ? 193 : 0;
      break;
    case 2:
      // High from start up to column 197; a start past 197 becomes a single column at 197.
      if (start > 197) {
        n = 1;
        start = 197;
      } else {
        n = 198 - start;
      }
      break;
    default:
      break;
  }
  // A marker is never set outside the trace's columns.
  const int first = std::clamp(start, 0, kPoints);
  // last never falls below first, so an empty marker fills nothing.
  const int last = std::clamp(start + n, first, kPoints);
  std::fill(trace.y + first, trace.y + last, static_cast<std::uint16_t>(s.y0 + kSyncHigh));
}

void _DrawGrid(int x0, int y0) {
  const HwCB* hw = GUI_GetHwCB();
  if (hw == nullptr || hw->draw_block == nullptr) return;
  const std::uint16_t options = preview_state::state().options;
  const bool pulse = (options & kWfmPulse) != 0;
  const GUI_BITMAP& grid = pulse ? bmgraph_pulse : bmgraph;
  int end = y0 + (pulse ? kPulseGridEnd : kGridEnd);
  if ((options & (kWfmSecondTrace | kWfmGridShort)) != 0) end -= kBand;
  // The normal grid has bands at 0, 21, 42, 63 and 84, and four with a second trace or a short
  // grid. The pulse grid has four bands, three when shortened.
  for (int y = y0; y < end; y += kBand) {
    hw->draw_block(static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y), grid.data, grid.xSize, grid.ySize);
  }
}

void WFM_Draw() {
  const WFMSTATE& s = preview_state::state();
  // The grid goes through the hardware table before the kit state is saved, so it does not depend
  // on that state.
  _DrawGrid(s.x0, s.y0);
  const SavedKitState saved;
  GUI_SetFont(&GUI_Font6x9);
  _DrawTrace(s.traces[kWfmTraceMain], kMainIndex);
  if ((s.options & kWfmSecondTrace) != 0) _DrawTrace(s.traces[kWfmTraceSync], kSecondIndex);
  if ((s.options & kWfmLabels) != 0) {
    GUI_SetColor(kLabelColour);
    // Capped at 4, the size of the labels array.
    for (int i = 0; i < s.labelCount && i < 4; ++i) {
      const WFMLABEL& l = s.labels[i];
      const GUI_RECT rect{l.x0, l.y0, l.x1, l.y1};
      GUI_DispStringInRect(l.text, &rect, l.align);
    }
  }
  if ((s.options & kWfmSync) != 0) {
    GUI_SetColor(kSyncColour);
    // Caption 28 columns left of the preview.
    GUI_DispStringAt("SYNC", s.x0 + kSyncCaptionX, s.y0 + kSyncCaptionY);
    // WFM_DrawSYNC saves and restores the kit state again in its own scope.
    WFM_DrawSYNC();
  }
}

void WFM_DrawSYNC() {
  const SavedKitState saved;
  GUI_SetColor(kSyncColour);
  _DrawTrace(preview_state::state().traces[kWfmTraceSync], kSecondIndex);
}

#pragma once
// The waveform preview of the mode screens: a small picture of the output under their
// menus, 199 columns by 84 rows. A screen hands over a fixed picture table of its shape
// (14-bit samples); the preview maps it onto the columns and adds a grid, up to four
// sample-index labels for the length of the real waveform and a SYNC marker trace at the
// instrument's sync position and width. The pattern editor uses the same area for up to
// 16 digital traces.
//
// Traces and grid go to the screen through the hardware table (GUI_GetHwCB), in screen
// coordinates; labels and the "SYNC" caption go through the kit, in the window that is
// selected when WFM_Draw runs (the calling screen's). Attributes are read through the
// attribute bridge. GUI thread only; the state lives from screen to screen.
#include <cstdint>

// One trace: the screen row of each column from `x` on.
struct WFMPT {
  static constexpr int kMaxPoints = 199;
  std::uint16_t x;
  std::uint16_t y[kMaxPoints];
  int count;          // valid points
  std::uint8_t mode;  // line mode of the trace (1: thick)
};

// One sample-index label: its text, rectangle (screen) and alignment (kit's GUI_TA_).
struct WFMLABEL {
  char text[12];
  std::int16_t x0, y0, x1, y1;
  int align;
};

// Traces of the preview.
inline constexpr int kWfmTraceMain = 0;
inline constexpr int kWfmTraceSync = 1;  // or the second waveform of a modulation screen
inline constexpr int kWfmTracePattern = 3;  // 16 pattern traces from here
inline constexpr int kWfmTraces = 19;

// The preview, one record for the whole front panel.
struct WFMSTATE {
  std::int16_t x0, y0, x1, y1;  // placement
  WFMLABEL labels[4];
  std::uint8_t labelCount;
  WFMPT traces[kWfmTraces];
  std::uint16_t options;  // of the last WFM_LoadWave
  int length;             // waveform length of the labels and the SYNC marker
  std::int16_t savedX0, savedY0, savedX1, savedY1;
  std::uint8_t placementSaved;
};

// Option word of WFM_LoadWave.
inline constexpr std::uint16_t kWfmStdLength = 0x0001;     // length: points of the standard waveform
inline constexpr std::uint16_t kWfmSegLength = 0x0002;     // length: the active user segment
inline constexpr std::uint16_t kWfmSyncKind = 0x0004;      // SYNC kind from the sync function
inline constexpr std::uint16_t kWfmSecondTrace = 0x0008;   // trace 1 is a second waveform
inline constexpr std::uint16_t kWfmGridShort = 0x0010;     // grid one band shorter
inline constexpr std::uint16_t kWfmPulse = 0x0020;         // pulse layout: 100 columns, narrow grid
inline constexpr std::uint16_t kWfmLabels = 0x0040;        // sample-index labels
inline constexpr std::uint16_t kWfmSync = 0x0080;          // SYNC marker
inline constexpr std::uint16_t kWfmSlotMask = 0x0300;      // trace that receives the picture
inline constexpr std::uint16_t kWfmThick = 0x1000;         // thick line

// The preview as it is now (for tests and the screens' own checks).
const WFMSTATE& WFM_GetState();

// Takes a picture of `points` samples into the preview at (x0, y0): options, length,
// placement, labels, the trace of the slot and, with kWfmSync, the SYNC marker.
void WFM_LoadWave(const std::uint16_t* picture, std::int32_t points, std::uint16_t options, int x0, int y0);
// Maps a picture onto the columns x0 .. x1 - 1, sample 0 on row y1 and 16383 on row y0.
// A picture without points maps to a flat trace on row y1.
void WFM_WfmToScr(const std::uint16_t* picture, std::int32_t points, WFMPT* trace, int x0, int y0, int x1,
                  int y1);
// Reads the sync settings and builds the SYNC marker into trace 1.
void WFM_EstablishSYNCSignalParam();
// The SYNC marker trace of a sync kind, position (points) and width (points).
void _CalSyncSignal(int kind, int position, int width);
// Grid, main trace, second trace, labels and SYNC marker, as the options say.
void WFM_Draw();
// Trace 1 alone in the SYNC colour.
void WFM_DrawSYNC();
// The grid bands from (x0, y0) down.
void _DrawGrid(int x0, int y0);

// The pattern editor: keeps the placement (once, until it is restored), moves the
// preview to (x0, y0) and builds one trace per set bit of the mask from the 199 items
// (bit b of items[j] high or low); `count` is not used.
void WFM_CalPaternSignals(const std::uint16_t* items, int count, std::uint16_t mask, int x0, int y0);
// Puts the kept placement back, once.
void WFM_RestorePreviousScreenParam();
// The pattern traces of the mask on their grid strips, and the bottom line.
void WFM_DrawPattern(std::uint16_t mask);

// The pattern editor screen (screen 8): the digital pattern data as 16 logic traces over a
// view of one chunk of 64 points, a cursor that steps point by point with Left and Right,
// the cursor's word as bits and in hexadecimal, and the point numbers at both ends of the
// view. "Start" moves the read offset, "View\nRange" sets how many points of the chunk the
// view shows and "Go To\nPattern" puts the cursor on a point, reading the chunk around it.
//
// The cursor is drawn straight into the LCD through the hardware table: the column under
// it is saved first and put back when the cursor moves on. A repaint draws the whole work
// area anew, so the column saved before it is never put back afterwards.
#include "gui/screens/PatternGen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "gui/screens/DigitalShared.h"
#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

void _cbPatternGen(WM_MESSAGE* msg);

namespace patedit {

int indexX(std::int32_t index, std::int32_t first, std::int32_t last) {
  const double span = static_cast<double>(kViewColumns) / static_cast<double>(last - first + 1);
  const double base = kTraceX - first * span;
  const int a = static_cast<int>(index * span + base);
  const int c = static_cast<int>((index + 1) * span + base);
  return (a + c) / 2;
}

std::int32_t viewSourceIndex(int column, std::int32_t first, std::int32_t last) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(column) * (last - first + 1) / kViewColumns) + first;
}

ViewBar viewBar(std::int32_t first, std::int32_t last, std::int32_t count) {
  const double n = count > 0 ? static_cast<double>(count) : 1.0;
  const double width = static_cast<double>(last - first) * 100.0 / n * 81.0 / 100.0 + 0.5;
  const double offset = static_cast<double>(first) * 100.0 / n * 81.0 / 100.0 + 0.5;
  return {static_cast<int>(width), static_cast<int>(offset)};
}

}  // namespace patedit

namespace {

using namespace screens;
using namespace patedit;

constexpr int kMenuItems = 3;
constexpr std::array<MENU_SOURCE, kMenuItems> m_aPatternMenu = {{
    {"Start", kAttStart},
    {"View\nRange", kIdViewRange},
    {"Go To\nPattern", kIdGoTo},
}};
constexpr std::uint16_t kMenuAll = 0x7;

constexpr int kBitLabelId = 528;  // bit i: 528 + i
constexpr int kWordLabelId = 544;
constexpr int kHeaderLabelId = 528;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr int kFirstViewLast = 15;  // a fresh view shows 16 points
constexpr int kRowBytes = 4;        // a chunk row: one 32-bit digital word, D0-D15 in its low half
constexpr std::size_t kTextSize = 16;

constexpr GUI_COLOR kYellow = 0x00FFFF;
constexpr GUI_COLOR kHeaderBlue = 0xFF8020;

constexpr int kCaptionX = 85;
constexpr int kBitLabelX = 108;
constexpr int kBitTopY = 173;  // bit 0; bit i 9 rows higher each
constexpr int kBitPitch = 9;
constexpr int kFirstTextX = 120;
constexpr int kPointTextY = 26;
constexpr GUI_RECT kLastTextRect = {264, 26, 318, 33};
constexpr GUI_RECT kWorkArea = {80, 19, 320, 186};

struct PatternState {
  ScreenCore core;
  WM_HWIN pointLabel = 0;
  WM_HWIN countLabel = 0;
  std::array<WM_HWIN, kBits + 1> labels{};  // bits 0-15, then the word
  std::array<MENU, kMenuItems> menu{};
  int menuCount = 0;
  const std::uint8_t* chunk = nullptr;  // the draft's rows; null without data
  std::int32_t cursorPoint = 0;
  std::int32_t count = 0;
  std::int32_t start = 0;
  std::int32_t cursorIndex = 0;
  char firstText[kTextSize] = {};
  std::int32_t first = 0;
  char lastText[kTextSize] = {};
  std::int32_t last = 0;
  GUI_RECT lastRect{};
  std::int16_t previousX = 0;
  std::array<std::uint8_t, kCursorHeight> saved{};  // the column under the drawn cursor
  std::uint8_t cursorDrawn = 0;
  std::int16_t cursorX = 0;
};

PatternState m_Pattern;
// What the view shows, one word per trace column (kept over the screen's openings).
std::array<std::uint16_t, kViewColumns> m_aViewWords{};

bool _AfterEdit(std::uint16_t attr);

const ScreenDesc kDesc = {screen_id::kPattern, _cbPatternGen, kWorkArea, _AfterEdit, nullptr, nullptr, nullptr};

// The 16-bit pattern word of a chunk index: the low half of that row's digital word.
std::uint16_t _Word(std::int32_t index) {
  const PatternState& s = m_Pattern;
  if (s.chunk == nullptr || index < 0 || index >= s.count) return 0;
  std::uint32_t row = 0;
  std::memcpy(&row, s.chunk + static_cast<std::size_t>(index) * kRowBytes, sizeof row);
  return static_cast<std::uint16_t>(row & 0xFFFFu);
}

void _SetNumber(WM_HWIN label, const char* format, long value) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, format, value);
  STATIC_SetText(label, text);
}

// The bit labels and the word label of the cursor's word.
void _ShowBits() {
  PatternState& s = m_Pattern;
  if (s.chunk == nullptr) return;
  const std::uint16_t word = _Word(s.cursorIndex);
  for (int i = 0; i < kBits; ++i) STATIC_SetText(s.labels[static_cast<std::size_t>(i)], (word >> i) & 1u ? "1" : "0");
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(word));
  STATIC_SetText(s.labels[kBits], text);
}

void _RebuildView() {
  PatternState& s = m_Pattern;
  std::snprintf(s.firstText, sizeof s.firstText, "%ld", static_cast<long>(s.start) + s.first);
  std::snprintf(s.lastText, sizeof s.lastText, "%ld", static_cast<long>(s.start) + s.last);
  s.lastRect = kLastTextRect;
  if (s.chunk == nullptr) return;
  for (int j = 0; j < kViewColumns; ++j)
    m_aViewWords[static_cast<std::size_t>(j)] = _Word(viewSourceIndex(j, s.first, s.last));
  WFM_CalPaternSignals(m_aViewWords.data(), kViewColumns, 0xFFFF, kTraceX, kTraceY);
}

void _FollowIndex() {
  PatternState& s = m_Pattern;
  s.cursorX = static_cast<std::int16_t>(indexX(s.cursorIndex, s.first, s.last));
  _ShowBits();
}

// The chunk that starts at the start point: read offset, draft of 64 points, the view.
void _ReadChunk() {
  PatternState& s = m_Pattern;
  HW_setDPodGuiRdOffset(static_cast<std::uint32_t>(s.start));
  std::uint32_t rows = 0;
  s.chunk = static_cast<const std::uint8_t*>(HW_getDraftTable(kChunkType, &rows, nullptr, nullptr));
  s.count = s.chunk != nullptr ? static_cast<std::int32_t>(rows) : 0;
  s.cursorIndex = 0;
  s.first = 0;
  if (s.last == 0) s.last = std::max(std::min(s.count, kFirstViewLast + 1) - 1, 0);
  s.cursorX = static_cast<std::int16_t>(indexX(0, s.first, s.last));
  _SetNumber(s.countLabel, "%ld", s.count);
  _RebuildView();
  _ShowBits();
}

void _DrawCursor(int x) {
  PatternState& s = m_Pattern;
  const HwCB* hw = GUI_GetHwCB();
  if (hw != nullptr && hw->draw_block != nullptr && hw->fill_rect != nullptr && hw->get_pixel != nullptr) {
    if (s.cursorDrawn != 0) {
      hw->draw_block(static_cast<std::uint16_t>(s.previousX), kCursorTop, s.saved.data(), 1, kCursorHeight);
      hw->fill_rect(static_cast<std::uint16_t>(s.previousX - 2), kCursorHeadY, 5, 2, 0);
    }
    s.previousX = static_cast<std::int16_t>(x);
    s.cursorDrawn = 1;
    for (int k = 0; k < kCursorHeight; ++k)
      s.saved[static_cast<std::size_t>(k)] =
          hw->get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(kCursorTop + k));
    hw->fill_rect(static_cast<std::uint16_t>(x), kCursorTop, 1, kCursorHeight, kCursorColour);
    hw->fill_rect(static_cast<std::uint16_t>(x - 2), kCursorHeadY, 5, 1, kCursorColour);
    hw->fill_rect(static_cast<std::uint16_t>(x - 1), kCursorHeadY + 1, 3, 1, kCursorColour);
  }
  _SetNumber(s.pointLabel, "Pt: %ld", s.cursorPoint);
}

// After a jump the work area is painted anew: no column saved before it is put back.
void _DrawCursorAfterJump() {
  PatternState& s = m_Pattern;
  s.cursorDrawn = 0;
  _DrawCursor(s.cursorX);
  s.cursorDrawn = 0;
}

void _WriteStart(std::int32_t point) {
  S_GenAtt value;
  value.Clear();
  value.SetTag(kGenAttU32);
  value.SetValue(static_cast<std::uint32_t>(point));
  HW_SetValue(kAttStart, &value);
}

void _CommonTail() {
  PatternState& s = m_Pattern;
  _RebuildView();
  if (s.last < s.cursorIndex) {
    s.cursorIndex = 0;
    s.cursorPoint = s.start;
  }
  _FollowIndex();
  _DrawCursorAfterJump();
}

// "Start": the read offset as the instrument now holds it.
void _StartAction() {
  PatternState& s = m_Pattern;
  s.start = static_cast<std::int32_t>(HW_getDPodGuiRdOffset());
  _ReadChunk();
  s.cursorPoint = s.start;
  _DrawCursorAfterJump();
}

// "Go To\nPattern": the cursor onto its point, within the chunk or with the chunk read
// around it; near the end of the memory the chunk ends at the last point.
void _GoToAction() {
  PatternState& s = m_Pattern;
  if (s.start < s.cursorPoint && s.cursorPoint <= s.start + s.last) {
    s.cursorIndex = s.cursorPoint - s.start;
  } else if (s.cursorPoint <= kPointLimit - s.count) {
    _WriteStart(s.cursorPoint);
    s.start = s.cursorPoint;
    _ReadChunk();
  } else {
    const std::int32_t start = kPointLimit - s.count;
    _WriteStart(start);
    s.start = start;
    _ReadChunk();  // the chunk that the new start names, not the one shown before
    s.cursorIndex = s.cursorPoint - s.start;
    s.last = std::max(s.count - 1, 0);
  }
  _CommonTail();
}

bool _AfterEdit(std::uint16_t attr) {
  switch (attr) {
    case kAttStart:
      _StartAction();
      break;
    case kIdGoTo:
      _GoToAction();
      break;
    case kIdViewRange:
      _CommonTail();
      break;
    default:
      break;
  }
  return false;
}

void _InvalidateWorkArea() { WM_InvalidateRect(m_Pattern.core.client, &kWorkArea); }

void _OnLeft() {
  PatternState& s = m_Pattern;
  --s.cursorIndex;
  if (s.cursorIndex >= s.first) {
    --s.cursorPoint;
    _FollowIndex();
    _DrawCursor(s.cursorX);
    return;
  }
  --s.cursorPoint;
  if (s.cursorPoint < 0) {
    s.cursorPoint = 0;
    s.cursorIndex = 0;
    return;
  }
  s.cursorIndex = 0;
  _GoToAction();
  _DrawCursor(s.cursorX);
  _InvalidateWorkArea();
}

void _OnRight() {
  PatternState& s = m_Pattern;
  ++s.cursorIndex;
  if (s.cursorIndex <= s.last) {
    ++s.cursorPoint;
    _FollowIndex();
    _DrawCursor(s.cursorX);
    return;
  }
  const std::int32_t width = s.last - s.first + 1;
  ++s.cursorPoint;
  if (s.last + width < s.count) {
    s.last += width;
  } else if (s.cursorPoint >= kPointLimit) {
    --s.cursorPoint;
    --s.cursorIndex;
    return;
  } else {
    _GoToAction();
  }
  const std::int32_t point = s.cursorPoint;
  _CommonTail();
  _InvalidateWorkArea();
  s.cursorPoint = point;
  _FollowIndex();
}

// Leaving by cancel or home: the preview's placement back, then the marker screen.
void _Close() {
  WFM_RestorePreviousScreenParam();
  digital::returnToMarkers(m_Pattern.core, false);
}

void _OnKey(WM_MESSAGE* msg) {
  PatternState& s = m_Pattern;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  switch (key) {
    case keys::kLeft:
      _OnLeft();
      return;
    case keys::kRight:
      _OnRight();
      return;
    case keys::kCancel:
    case keys::kBack:
      if (s.core.editor != 0)
        closeEditor(s.core, kDesc, true);
      else
        _Close();
      return;
    case keys::kSync:
    case keys::kManualTrigger:
    case keys::kUnitMega:
    case keys::kEnter:
      handleKey(s.core, kDesc, msg);
      return;
    default:
      // A mode or setup key leaves without the slave check or a question.
      if (digital::leaveForPanelKey(s.core, key, false)) return;
      if (keys::isSoftKey(key)) handleKey(s.core, kDesc, msg);
      return;  // the channel keys, MARKERS, PATTERN, Up, Down and the knob do nothing here
  }
}

void _OpenEditor(std::uint16_t id, int flags) {
  PatternState& s = m_Pattern;
  const WM_HWIN editor =
      id == kAttStart
          ? createNumericEditor(s.core, 144, 91, 140, 23, kEditorId, flags, kEditorTextLength, 0, id, 0)
          : createNumericEditor(s.core, 158, 91, 84, 23, kEditorId, flags, kEditorTextLength, 0, id, 0,
                                PatternGen_SetVal, PatternGen_Valtostr);
  editorOpened(s.core, editor, kEditorNumeric, id);
}

void _OnMenuChoice(std::uint16_t id) {
  PatternState& s = m_Pattern;
  int flags = kCreateShown;
  if (!beginMenuChoice(s.core, kDesc, id, &flags)) return;
  _OpenEditor(id, flags);
}

void _DrawViewBar() {
  const PatternState& s = m_Pattern;
  GUI_SetColor(kGreyed);
  GUI_DrawHLine(kBarTop, kBarX, kBarRight);
  GUI_DrawHLine(kBarBottom, kBarX, kBarRight);
  GUI_DrawVLine(kBarX, kBarTop + 1, kBarBottom - 1);
  GUI_DrawVLine(kBarRight, kBarTop + 1, kBarBottom - 1);
  const ViewBar bar = viewBar(s.first, s.last, s.count);
  if (bar.width <= 0) return;
  GUI_SetColor(kHeaderBlue);
  GUI_FillRect(kBarFillX + bar.offset, kBarFillTop, kBarFillX + bar.offset + bar.width - 1, kBarFillBottom);
}

void _OnPaint() {
  PatternState& s = m_Pattern;
  if (s.core.messageBox != 0) return;
  GUI_SetBkColor(kBlack);
  GUI_ClearRect(kWorkArea.x0, kWorkArea.y0 + 2, kWorkArea.x1, kWorkArea.y1);
  DT_Draw(2);
  WFM_DrawPattern(0xFFFF);
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetBkColor(kBlack);
  GUI_SetColor(kGreyed);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  char caption[4];
  for (int i = 0; i < kBits; ++i) {
    std::snprintf(caption, sizeof caption, "D%d", i);
    GUI_DispStringAt(caption, kCaptionX, kBitTopY - kBitPitch * i);
  }
  _DrawViewBar();
  GUI_SetColor(kGreyed);
  GUI_DispStringAt(s.firstText, kFirstTextX, kPointTextY);
  GUI_DispStringInRect(s.lastText, &s.lastRect, GUI_TA_RIGHT | GUI_TA_VCENTER);
  // The work area was just drawn anew: the column saved before is gone.
  s.cursorDrawn = 0;
  _DrawCursor(s.cursorX);
  paintEnd(s.core);
}

void _OnReload() {
  PatternState& s = m_Pattern;
  if (s.core.editor != 0) closeEditor(s.core, kDesc, false);
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  WM_InvalidateWindow(s.core.menu);
  WM_InvalidateWindow(s.core.client);
  _StartAction();
}

void _OnDelete() {
  PatternState& s = m_Pattern;
  for (WM_HWIN* h : {&s.core.menu, &s.pointLabel, &s.countLabel, &s.core.messageBox}) {
    if (*h != 0) WM_DeleteWindowEx(*h, 0);
    *h = 0;
  }
  for (WM_HWIN& h : s.labels) {
    if (h != 0) WM_DeleteWindowEx(h, 0);
    h = 0;
  }
  s.chunk = nullptr;
}

WM_HWIN _CreateLabel(int x, int y, int w, int h, int id, const char* text) {
  const WM_HWIN label = STATIC_CreateAsChild(text, GUI_TA_LEFT, x, y, w, h, m_Pattern.core.client, id, kCreateShown);
  STATIC_SetFont(label, &GUI_Font6x9);
  STATIC_SetTextColor(label, 0, kYellow);
  STATIC_SetTextColor(label, 1, kYellow);
  STATIC_SetBkColor(label, 0, kBlack);
  return label;
}

WM_HWIN _CreateHeaderLabel(int x, int w) {
  const WM_HWIN label = STATIC_CreateAsChild("", GUI_TA_LEFT, x, 3, w, 13, m_Pattern.core.client, kHeaderLabelId,
                                             kCreateShown);
  STATIC_SetFont(label, &GUI_Font13B_ASCII);
  STATIC_SetTextColor(label, 0, kBlack);
  STATIC_SetTextColor(label, 1, kBlack);
  STATIC_SetBkColor(label, 0, kHeaderBlue);
  return label;
}

}  // namespace

int PatternGen_SetVal(unsigned short id, S_GenAtt* value) {
  PatternState& s = m_Pattern;
  if (id != kIdViewRange && id != kIdGoTo) return 0;
  if (value == nullptr) return 1;
  const long double v = numedit::number(*value);
  if (id == kIdViewRange) {
    if (v <= s.first || v > s.count) return 1;
    s.last = static_cast<std::int32_t>(v) - 1;
    return 0;
  }
  if (v < 0 || v >= kPointLimit) return 1;
  s.cursorPoint = static_cast<std::int32_t>(v);
  return 0;
}

int PatternGen_Valtostr(unsigned short id, S_GenAtt* value, int cursor, char* text) {
  const PatternState& s = m_Pattern;
  std::int32_t v = 0;
  if (id == kIdViewRange)
    v = s.last + 1;
  else if (id == kIdGoTo)
    v = s.cursorPoint;
  else
    return 0;
  if (text != nullptr) digital::integerText(v, cursor, text);
  if (value != nullptr) {
    value->Clear();
    value->SetTag(kGenAttS32);
    value->SetValue(v);
  }
  return 0;
}

WM_HWIN PatternGen_InitDialog(WM_HWIN parent) {
  PatternState& s = m_Pattern;
  s = PatternState{};
  s.core.parent = parent;
  s.menuCount = buildMenu(m_aPatternMenu, kMenuAll, s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, -1);
  for (int i = 0; i < kBits; ++i)
    s.labels[static_cast<std::size_t>(i)] =
        _CreateLabel(kBitLabelX, kBitTopY - kBitPitch * i, 6, 8, kBitLabelId + i, "0");
  s.labels[kBits] = _CreateLabel(kCaptionX, kPointTextY, 30, 8, kWordLabelId, "0000h");
  s.pointLabel = _CreateHeaderLabel(164, 76);
  s.countLabel = _CreateHeaderLabel(105, 51);
  s.cursorPoint = 0;
  s.start = 0;
  // The traces placed over the work area, flat until a chunk is read: a screen opened
  // without data draws no trace of an earlier opening and none outside its area.
  WFM_CalPaternSignals(nullptr, kViewColumns, 0xFFFF, kTraceX, kTraceY);
  _ReadChunk();
  WM_SetFocus(s.core.menu);
  return s.core.client;
}

void _cbPatternGen(WM_MESSAGE* msg) {
  PatternState& s = m_Pattern;
  switch (msg->id) {
    case WM_PAINT:
      _OnPaint();
      return;
    case WM_DELETE:
      _OnDelete();
      return;
    case WM_KEY:
      _OnKey(msg);
      return;
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) _OnMenuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kReactivate:
      _OnReload();
      return;
    default:
      WM_DefaultProc(msg);
  }
}

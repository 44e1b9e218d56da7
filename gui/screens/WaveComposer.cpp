// The wave composer inside the arbitrary-waveform screen: the composer settings of the
// selected channel as seven fields in a focus ring, the resulting frequency, period or
// sample clock, and the composition of the wave into the active segment with a progress
// text. The soft keys act here and are handed on to the arbitrary-waveform screen, which
// marks the command in its soft-key column.
#include "gui/screens/WaveComposer.h"

#include <array>
#include <cstdio>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WIDGET.h"

namespace {

using namespace screens;

enum : std::uint16_t {
  kAttShape = 1179,
  kAttPoints = 1180,
  kAttLow = 1181,
  kAttHigh = 1182,
  kAttSinePhase = 1184,
  kAttSincCrossing = 1190,
  kAttGaussExponent = 1192,
  kAttExpExponent = 1194,
  kAttUpdate = 1195,
  kAttDownloadMethod = 1218,
  kAttDeleteAll = 1222,
  kAttSegment = 1224,
  kAttSampleClock = 1055,
};

enum Shape : std::uint16_t { kSine, kSquare, kTriangle, kSinc, kGaussian, kExponential, kNoise, kShapes };

// The list row is the value of 1179.
const char* const m_plbWaveShape[] = {"Sine",     "Square",      "Triangle",     "Sinc",
                                      "Gaussian", "Exponential", "Random Noise", nullptr};
enum DisplayMode : std::uint16_t { kShowSampleClock, kShowFrequency, kShowPeriod };
const char* const m_plbDispParam[] = {"Sample Clock", "Frequency", "Period", nullptr};
const char* const m_plbDownOpt[] = {"Single", "Duplicate", "Zero", "Combined", nullptr};
constexpr std::uint16_t kLastMethod = 3;
constexpr std::uint16_t kMethodCorrected = 1;  // Duplicate

// The fields of the focus ring, in ring order; the three places after them stay empty.
enum Ring : int { kRingShape, kRingPoints, kRingDisplay, kRingParam1, kRingParam2, kRingLow, kRingHigh, kRingSize };
constexpr int kWidgetSlots = 10;

constexpr int kShapeListId = 272;
constexpr int kDisplayListId = 273;
constexpr int kPointsId = 256;
constexpr int kLowId = 257;
constexpr int kHighId = 258;
constexpr int kFirstParamId = 259;
constexpr int kDisplayId = 528;
constexpr int kProgressId = 529;
constexpr int kSegmentEditorId = 256;
constexpr int kMethodListId = 272;

constexpr int kTextLength = 20;
constexpr int kPointsStep = 16;
constexpr std::uint16_t kNumberMask = 0x50;  // Enter opens and commits; a unit key completes
constexpr std::uint16_t kLevelMask = 0x58;   // the same with a sign

constexpr GUI_COLOR kPanelGrey = 0xD3D3D3;
constexpr GUI_COLOR kBorderGrey = 0x808080;

// The shape parameters: a label drawn left of its field, and the field.
struct ParamRecord {
  const char* label;
  std::uint16_t id;
  std::int16_t x, y;
  std::int16_t labelX;  // where the label begins (moved left when it would reach the field)
  std::int16_t width;
};
constexpr std::array<ParamRecord, 6> m_aWcParams = {{
    {"Cycles:", kWcCycles, 62, 76, 18, 78},
    {"Start Phase:", kAttSinePhase, 92, 94, 18, 30},
    {"Duty Cycle:", kWcDutyCycle, 86, 94, 18, 34},
    {"'0' Crossing:", kAttSincCrossing, 90, 94, 18, 28},
    {"Exponent:", kAttGaussExponent, 79, 94, 18, 36},
    {"Exponent:", kAttExpExponent, 79, 94, 18, 56},
}};
constexpr int kLabelGap = 2;  // between a label's end and its field
// Bit i shows parameter record i.
constexpr std::array<std::uint8_t, kShapes> m_aParamMasks = {0x3, 0x5, 0x5, 0x9, 0x11, 0x21, 0x0};
constexpr std::array<std::uint16_t, kShapes> m_aDisplayOfShape = {
    kShowFrequency, kShowFrequency, kShowFrequency, kShowSampleClock, kShowSampleClock, kShowSampleClock, kShowPeriod};

struct ParamLabel {
  std::int16_t x;
  std::int16_t y;
  char text[28];
};

struct WaveComposerState {
  ScreenCore core;  // frame, parent, client, box and the editor a soft key opened
  WM_HWIN progress;
  WM_HWIN display;
  std::array<WM_HWIN, kWidgetSlots> widgets;
  std::array<ParamLabel, 2> labels;
  std::uint16_t displayMode;
  std::uint16_t shape;
  std::uint16_t method;
  bool paramsHidden;
  char text[64];
};

WaveComposerState m_WC;

// The composer's own editors close without the screens' shared refreshes.
const ScreenDesc kDesc = {0, _cbWaveComposer, {0, 0, 230, 161}, nullptr, nullptr, nullptr, nullptr};

WM_HWIN _Widget(int ring) { return m_WC.widgets[static_cast<std::size_t>(ring)]; }
std::span<const WM_HWIN> _Ring() { return std::span<const WM_HWIN>(m_WC.widgets.data(), kRingSize); }
bool _Noise() { return m_WC.shape == kNoise; }

// ---- reading --------------------------------------------------------------------------------

// The value of an id as a number (0 when the read fails or answers none).
long double _ReadNumber(std::uint16_t id) {
  S_GenAtt v;
  v.Clear();
  if (_WC_GetVal(id, &v) != 0) return 0;
  return numedit::number(v);
}

std::uint32_t _ReadCount(std::uint16_t id) { return numedit::saturate<std::uint32_t>(_ReadNumber(id)); }

// ---- the display value ----------------------------------------------------------------------

void _RecomputeDisplay() {
  WaveComposerState& s = m_WC;
  const double cycles = _Noise() ? 1.0 : static_cast<double>(_ReadNumber(kWcCycles));
  const double points = static_cast<double>(_ReadCount(kAttPoints));
  const double clock = static_cast<double>(_ReadNumber(kAttSampleClock));
  char number[kNumTextSize] = "";
  switch (s.displayMode) {
    case kShowFrequency:
      HW_dtostr(points > 0 ? clock / (points / cycles) : 0.0, "Hz", 0x309, 0, number);
      break;
    case kShowPeriod:
      // The float formatter rounds 0 up to its last digit: no points shows a plain 0.
      if (points > 0)
        HW_ftostr(static_cast<float>(1.0 / (clock / (points / cycles))), "s", 0x104, 0, number);
      else
        HW_dtostr(0.0, "s", 0x309, 0, number);
      break;
    default:
      HW_dtostr(clock, "S/s", 0x309, 0, number);
      break;
  }
  std::snprintf(s.text, sizeof s.text, " %s", number);
  STATIC_SetText(s.display, s.text);
  enableField(_Widget(kRingDisplay), !_Noise());
}

// ---- the shape parameters -------------------------------------------------------------------

void _BuildParams() {
  WaveComposerState& s = m_WC;
  for (const int ring : {kRingParam1, kRingParam2}) {
    WM_HWIN& field = s.widgets[static_cast<std::size_t>(ring)];
    if (field != 0) WM_DeleteWindowEx(field, 1);
    field = 0;
  }
  const GUI_RECT area{0, 44, 220, 110};
  WM_InvalidateRect(s.core.client, &area);
  s.labels = {};
  const std::size_t shape = s.shape < kShapes ? s.shape : 0u;
  const std::uint8_t mask = m_aParamMasks[shape];
  const GUI_FONT* font = GUI_SetFont(&GUI_Font13B_ASCII);
  int made = 0;
  for (std::size_t i = 0; i < m_aWcParams.size() && made < 2; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    const ParamRecord& p = m_aWcParams[i];
    s.widgets[static_cast<std::size_t>(kRingParam1 + made)] =
        createSetupNumber(s.core, p.x, p.y, p.width, kFirstParamId + made, kTextLength, p.id,
                          p.id == kAttExpExponent ? kLevelMask : kNumberMask, 0, _WC_SetVal, _WC_Valtostr);
    ParamLabel& label = s.labels[static_cast<std::size_t>(made)];
    std::snprintf(label.text, sizeof label.text, "%s", p.label);
    const int room = p.x - kLabelGap - GUI_GetStringWidth(p.label);
    label.x = static_cast<std::int16_t>(room < p.labelX ? room : p.labelX);
    label.y = p.y;
    ++made;
  }
  GUI_SetFont(font);
  s.displayMode = m_aDisplayOfShape[shape];
  LISTBOXEX_SetSel(_Widget(kRingDisplay), s.displayMode);
  _RecomputeDisplay();
}

// ---- talking to the arbitrary-waveform screen -------------------------------------------------

void _PassKey(WM_HWIN parent, WM_HWIN source, int key, int pressed = 1) {
  if (parent == 0) return;
  WM_KEY_INFO info{key, pressed};
  WM_MESSAGE msg{WM_KEY, parent, source, {0}};
  msg.data.p = &info;
  WM__SendMessage(parent, &msg);
}

void _PassKey(int key) { _PassKey(m_WC.core.parent, m_WC.core.client, key); }

void _SendAttrChanged(WM_HWIN target, std::uint16_t attr) {
  if (target == 0) return;
  WM_MESSAGE msg{msgs::kAttrChanged, target, m_WC.core.client, {0}};
  msg.data.v = attr;
  WM__SendMessage(target, &msg);
}

// Every field reads its attribute again.
void _RefreshWidgets() {
  for (const WM_HWIN w : m_WC.widgets) _SendAttrChanged(w, 0);
}

void _InvalidateAll() {
  for (const WM_HWIN w : m_WC.widgets)
    if (w != 0) WM_InvalidateWindow(w);
  WM_InvalidateWindow(m_WC.core.client);
}

// Deletes the composer; the client's delete message clears the state.
void _DeleteSelf() {
  WaveComposerState& s = m_WC;
  WM_SetFocus(s.core.parent);
  const WM_HWIN client = s.core.client;
  const WM_HWIN frame = s.core.frame;
  WM_DeleteWindowEx(client, 1);
  WM_DeleteWindowEx(frame, 1);
}

// Home, or cancel without an editor: the composer goes and the screen leaves its mode.
void _Close(int key) {
  const WM_HWIN parent = m_WC.core.parent;
  const WM_HWIN self = m_WC.core.client;
  _DeleteSelf();
  _PassKey(parent, self, key);
}

// A mode or setup key: the composer goes, the LEDs go out and the screen handles the key.
void _LeaveFor(int key, int pressed) {
  const WM_HWIN parent = m_WC.core.parent;
  const WM_HWIN self = m_WC.core.client;
  if (key == keys::kPattern) writeWhole(att::kPatternMode, kGenAttU8, 1);
  _DeleteSelf();
  setLeds(0);
  _PassKey(parent, self, key, pressed);
}

// ---- the editors of the soft keys -----------------------------------------------------------

bool _SegmentEditorOpen() { return m_WC.core.editor != 0 && m_WC.core.editorAttr == kAttSegment; }
bool _MethodListOpen() { return m_WC.core.editor != 0 && m_WC.core.editorAttr == kAttDownloadMethod; }

void _CloseEditor() {
  closeEditor(m_WC.core, kDesc, false);
  _InvalidateAll();
}

void _WriteMethod() {
  WaveComposerState& s = m_WC;
  s.method = static_cast<std::uint16_t>(LISTBOXEX_GetSel(s.core.editor));
  writeWhole(kAttDownloadMethod, kGenAttU16, s.method);
}

// A new active segment: the points are read again and the screen renews its title.
void _SegmentRefresh() {
  WaveComposerState& s = m_WC;
  _SendAttrChanged(_Widget(kRingPoints), kAttPoints);
  _SendAttrChanged(s.core.parent, kAttSegment);
  _SendAttrChanged(_Widget(kRingPoints), kAttPoints);
}

void _OpenSegmentEditor() {
  WaveComposerState& s = m_WC;
  const WM_HWIN editor = createNumericEditor(s.core, 63, 61, 100, 23, kSegmentEditorId, kCreateShown, kTextLength, 0,
                                             kAttSegment, 0, _WC_SetVal, _WC_Valtostr);
  editorOpened(s.core, editor, kEditorNumeric, kAttSegment);
}

void _OpenMethodList() {
  WaveComposerState& s = m_WC;
  std::uint32_t method = _ReadCount(kAttDownloadMethod);
  if (method > kLastMethod) {
    method = kMethodCorrected;
    writeWhole(kAttDownloadMethod, kGenAttU16, static_cast<long>(method));
  }
  s.method = static_cast<std::uint16_t>(method);
  const WM_HWIN list = createChoiceList(s.core, m_plbDownOpt, 72, 61, 82, 58, kMethodListId, kCreateShown, s.method);
  editorOpened(s.core, list, kEditorChoice, kAttDownloadMethod);
}

// ---- the update -----------------------------------------------------------------------------

void _ShowProgress(unsigned long percent) {
  WaveComposerState& s = m_WC;
  std::snprintf(s.text, sizeof s.text, "Updating: %lu%c...", percent, '%');
  STATIC_SetText(s.progress, s.text);
  WM_Paint(s.progress);
}

// Composes the wave chunk by chunk: each write of the count read back makes the
// instrument compose the next chunk. Ends at a refused write, when the count stops
// growing, reaches the points or reads as "no composition".
void _Compose(std::uint32_t points) {
  constexpr std::uint32_t kNoComposition = 0xFFFFFFFFu;
  unsigned long shown = 5;
  _ShowProgress(shown);
  std::uint32_t last = 0;
  for (;;) {
    S_GenAtt count;
    count.Clear();
    count.SetTag(kGenAttU32);
    count.SetValue<std::uint32_t>(last);
    if (_WC_SetVal(kAttUpdate, &count) != 0) break;
    const std::uint32_t done = _ReadCount(kAttUpdate);
    if (points <= done || done <= last || done == kNoComposition) break;
    last = done;
    const auto percent = static_cast<unsigned long>(static_cast<float>(done) / static_cast<float>(points) * 90.0f);
    if (percent != shown) {
      shown = percent;
      _ShowProgress(shown);
    }
  }
  _ShowProgress(95);
}

void _Update() {
  WaveComposerState& s = m_WC;
  const std::uint32_t points = _ReadCount(kAttPoints);
  for (int ring = kRingParam1; ring < kRingSize; ++ring)
    if (_Widget(ring) != 0) WM_HideWindow(_Widget(ring));
  s.paramsHidden = true;
  // Nothing else paints until the update ends: the client and the fields still shown now.
  WM_Paint(s.core.client);
  for (int ring = kRingShape; ring < kRingParam1; ++ring) WM_Paint(_Widget(ring));
  WM_Paint(s.display);
  s.progress = STATIC_CreateAsChild("", GUI_TA_LEFT | GUI_TA_VCENTER, 8, 105, 160, 13, s.core.client, kProgressId,
                                    WM_CF_SHOW);
  STATIC_SetFont(s.progress, &GUI_Font13B_ASCII);
  STATIC_SetTextColor(s.progress, 0, kBlack);
  STATIC_SetBkColor(s.progress, 0, kPanelGrey);
  _PassKey(33);
  _Compose(points);
  WM_DeleteWindowEx(s.progress, 1);
  s.progress = 0;
  for (int ring = kRingParam1; ring < kRingSize; ++ring)
    if (_Widget(ring) != 0) WM_ShowWindow(_Widget(ring));
  s.paramsHidden = false;
  // The whole client, captions included: hiding the fields marked the windows under the
  // composer too, and their repaint covers more than the parameters' area.
  WM_InvalidateWindow(s.core.client);
  _PassKey(keys::kSoft4);
}

// ---- keys -----------------------------------------------------------------------------------

void _AskDeleteAll() {
  WaveComposerState& s = m_WC;
  if (s.core.messageBox != 0) return;
  s.core.messageBox = MESSAGEBOX_CreateAsChild(&MBDeleteSegments, 17, 57, 166, 66, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  WM_SetFocus(s.core.messageBox);
}

void _AskModeQuestion(int key) {
  WaveComposerState& s = m_WC;
  if (s.core.messageBox != 0) return;
  const MBDATA* question = key == keys::kMod ? &MBModulationGenWarn : &MBPulseGenWarn;
  s.core.messageBox = MESSAGEBOX_CreateAsChild(question, 112, 57, 180, 64, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  WM_SetFocus(s.core.messageBox);
}

void _SoftKey(int key) {
  WaveComposerState& s = m_WC;
  switch (key) {
    case keys::kSoft1:  // the active segment
      if (s.core.editor != 0 && !_MethodListOpen()) return;
      if (_MethodListOpen()) {
        _WriteMethod();
        _CloseEditor();
      }
      _PassKey(key);
      _OpenSegmentEditor();
      return;
    case keys::kSoft2:  // update the segment
      if (s.core.editor == 0) _Update();
      return;
    case keys::kSoft3: {  // delete all segments
      if (s.core.editor != 0) return;
      WM_MESSAGE msg{msgs::kMenuCommand, s.core.client, s.core.client, {0}};
      msg.data.v = kAttDeleteAll;
      WM__SendMessage(s.core.client, &msg);
      return;
    }
    default:  // the download method
      if (s.core.editor != 0 && !_SegmentEditorOpen()) return;
      if (_SegmentEditorOpen()) {
        _SegmentRefresh();
        _CloseEditor();
      }
      _PassKey(key);
      _OpenMethodList();
      return;
  }
}

// Enter from the open editor.
void _FinishEditor() {
  WM_SetFocus(_Widget(kRingShape));
  if (_MethodListOpen()) {
    _WriteMethod();
  } else {
    _SegmentRefresh();
    _RefreshWidgets();
  }
  _CloseEditor();
  _PassKey(keys::kSoft4);
}

void _CancelEditor() {
  WM_SetFocus(_Widget(kRingShape));
  _CloseEditor();
  _PassKey(keys::kSoft4);
}

void _ChannelKey(int channel) {
  WaveComposerState& s = m_WC;
  if (channel == s.core.channel) return;
  s.core.channel = static_cast<std::uint16_t>(channel);
  _PassKey(channel + '0');
  // The screen may have left for another mode and taken the composer with it.
  if (m_WC.core.client == 0) return;
  if (HW_GetWholeValue(att::kCoupleState) != 0 || HW_GetWholeValue(att::kFunctionMode) != 1) return;
  readChoice(kAttShape, s.shape);
  _BuildParams();
  LISTBOXEX_SetSel(_Widget(kRingShape), s.shape);
  _RefreshWidgets();
  const GUI_RECT area{0, 54, 220, 114};
  WM_InvalidateRect(s.core.client, &area);
  WM_InvalidateWindow(s.core.client);
  WM_SetFocus(_Widget(kRingShape));
}

// The composer's two lists. A list keeps Cancel for itself (an open list goes back to
// its saved choice, a closed one does nothing), but in the composer Cancel without an
// editor leaves the composer: on a closed list it goes to the composer as from any other
// field.
void _cbRingList(WM_MESSAGE* msg) {
  const auto* info = msg->id == WM_KEY ? static_cast<const WM_KEY_INFO*>(msg->data.p) : nullptr;
  if (info != nullptr && info->key == keys::kCancel && info->pressedCount > 0 && LISTBOXEX_IsOpen(msg->target) == 0) {
    WM_SendToParent(msg->target, msg);
    return;
  }
  LISTBOXEX__Callback(msg);
}

void _MoveFocus(WM_HWIN from, int key) {
  const std::span<const WM_HWIN> ring = _Ring();
  int at = fieldIndexOf(ring, from);
  if (at < 0) at = fieldIndexOf(ring, WM_GetFocus());
  if (at < 0) return;
  const bool forward = key == keys::kRight || key == keys::kDown || key == keys::kKnobUp;
  // With Random Noise the display list is disabled and no parameter field exists, so a
  // step from the points goes on past them (and back) by the ring's own skipping.
  WM_SetFocus(fieldAt(ring, knobTarget(ring, at, forward)));
}

void _OnKey(WM_MESSAGE* msg) {
  WaveComposerState& s = m_WC;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  const bool resentQuestion = (key == keys::kMod || key == keys::kPulse) && info->pressedCount < 0;
  if (info->pressedCount < 1 && !resentQuestion) return;
  if (isFocusKey(key)) {
    _MoveFocus(msg->source, key);
    return;
  }
  if (keys::isSoftKey(key)) {
    _SoftKey(key);
    return;
  }
  if (const int channel = channelOfKey(key); channel != 0) {
    _ChannelKey(channel);
    return;
  }
  switch (key) {
    case keys::kEnter:
      if (s.core.editor != 0 && msg->source == s.core.editor) _FinishEditor();
      return;
    case keys::kCancel:
      if (s.core.editor != 0)
        _CancelEditor();
      else
        _Close(key);
      return;
    case keys::kBack:
      _Close(key);
      return;
    case keys::kSync:
    case keys::kUnitMega:
      _PassKey(key);
      return;
    case keys::kArb:
    case keys::kManualTrigger:
      return;
    case keys::kMod:
    case keys::kPulse:
      if (resentQuestion)
        _LeaveFor(key, info->pressedCount);
      else
        _AskModeQuestion(key);
      return;
    default:
      if (keys::isModeKey(key)) _LeaveFor(key, info->pressedCount);
      return;
  }
}

// 146: a field committed its value.
void _OnCommit(WM_HWIN source) {
  WaveComposerState& s = m_WC;
  if (source == 0) return;
  if (source == _Widget(kRingShape)) {
    const int row = LISTBOXEX_GetSel(source);
    if (writeWhole(kAttShape, kGenAttU16, row) != 0) {
      // Refused: the list goes back to the shape the instrument keeps.
      LISTBOXEX_SetSel(source, s.shape);
      return;
    }
    s.shape = static_cast<std::uint16_t>(row);
    _BuildParams();
    return;
  }
  if (source == _Widget(kRingDisplay)) {
    s.displayMode = static_cast<std::uint16_t>(LISTBOXEX_GetSel(source));
    _RecomputeDisplay();
    return;
  }
  if (source == _Widget(kRingPoints) || source == _Widget(kRingParam1)) _RecomputeDisplay();
}

void _OnBoxAnswer(WM_MESSAGE* msg) {
  WaveComposerState& s = m_WC;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  WM_SetFocus(_Widget(kRingShape));
  if (answer == nullptr) return;
  if (answer->id == kAttDeleteAll) {
    if (answer->answer == MB_ANSWER_YES) writeWhole(kAttDeleteAll, kGenAttU8, 0);
    _InvalidateAll();
    return;
  }
  WM_InvalidateWindow(s.core.client);
  if ((answer->id == kModulationQuestion || answer->id == kPulseQuestion) && answer->answer == MB_ANSWER_OK) {
    // Goes on as the mode key, re-sent with press count -1.
    WM_KEY_INFO info{answer->id == kModulationQuestion ? keys::kMod : keys::kPulse, -1};
    WM_MESSAGE key{WM_KEY, s.core.client, s.core.client, {0}};
    key.data.p = &info;
    _cbWaveComposer(&key);
  }
}

void _OnPaint() {
  const WaveComposerState& s = m_WC;
  const GUI_COLOR colour = GUI_GetColor();
  const GUI_COLOR background = GUI_GetBkColor();
  const GUI_FONT* font = GUI_SetFont(&GUI_Font13B_ASCII);
  GUI_RECT r;
  WM_GetClientRect(s.core.client, &r);
  GUI_DrawDialogBorder4px(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, kBorderGrey, kPanelGrey);
  GUI_SetBkColor(kPanelGrey);
  drawSetupText("Wave Shape:", 8, 8);
  drawSetupText("Number of Points:", 8, 26);
  drawSetupText("Low:", 18, 132);
  drawSetupText("High:", 123, 132);
  if (!_Noise() && !s.paramsHidden) {
    for (const ParamLabel& label : s.labels)
      if (label.text[0] != '\0') drawSetupText(label.text, label.x, label.y);
    drawSetupFrame("Wave Properties", 8, 61, 209, 46);
  }
  GUI_DrawFrameEx(nullptr, 8, 117, 209, 28, kBlue, kPanelGrey, 0);
  GUI_SetFont(font);
  GUI_SetBkColor(background);
  GUI_SetColor(colour);
}

void _OnDelete() {
  WaveComposerState& s = m_WC;
  for (WM_HWIN& w : s.widgets) {
    if (w != 0) WM_DeleteWindowEx(w, 0);
    w = 0;
  }
  if (s.display != 0) WM_DeleteWindowEx(s.display, 0);
  s = WaveComposerState{};
}

}  // namespace

std::uint16_t _WC_MapAttrId(std::uint16_t id) { return wcMapAttrId(id, m_WC.shape); }

int _WC_SetVal(unsigned short id, S_GenAtt* value) { return HW_SetValue(_WC_MapAttrId(id), value); }

int _WC_Valtostr(unsigned short id, S_GenAtt* value, int size, char* text) {
  return HW_SCPItostr(_WC_MapAttrId(id), value, size, text);
}

int _WC_GetVal(unsigned short id, S_GenAtt* value) { return HW_GetValue(_WC_MapAttrId(id), value); }

WM_HWIN WC_InitDialog(WM_HWIN parent) {
  WaveComposerState& s = m_WC;
  s = WaveComposerState{};
  s.core.parent = parent;
  readChoice(kAttShape, s.shape);
  readChoice(att::kChannel, s.core.channel);
  s.core.frame = FRAMEWIN_CreateAsChild(85, 23, 230, 161, parent, "Wave Composer window", nullptr, WM_CF_SHOW);
  s.core.client = WM_CreateWindowAsChild(0, 0, 0, 0, s.core.frame, WM_CF_SHOW, _cbWaveComposer);
  s.widgets[kRingShape] = createSetupChoice(s.core, m_plbWaveShape, 114, 8, 104, kShapeListId, kCreateShown, s.shape);
  s.widgets[kRingPoints] = createSetupNumber(s.core, 114, 26, 64, kPointsId, kTextLength, kAttPoints, kNumberMask,
                                             kPointsStep, _WC_SetVal, _WC_Valtostr);
  _SendAttrChanged(_Widget(kRingPoints), kAttPoints);
  s.widgets[kRingDisplay] =
      createSetupChoice(s.core, m_plbDispParam, 9, 44, 104, kDisplayListId, kCreateShown, s.displayMode);
  s.widgets[kRingLow] = createSetupNumber(s.core, 51, 132, 50, kLowId, kTextLength, kAttLow, kLevelMask, 0, _WC_SetVal,
                                          _WC_Valtostr);
  s.widgets[kRingHigh] = createSetupNumber(s.core, 159, 132, 50, kHighId, kTextLength, kAttHigh, kLevelMask, 0,
                                           _WC_SetVal, _WC_Valtostr);
  for (const int ring : {kRingShape, kRingDisplay}) WM_SetCallback(_Widget(ring), _cbRingList);
  s.display = STATIC_CreateAsChild("", GUI_TA_LEFT | GUI_TA_VCENTER, 114, 44, 104, 15, s.core.client, kDisplayId,
                                   kCreateShown);
  STATIC_SetFont(s.display, &GUI_Font13B_ASCII);
  STATIC_SetTextColor(s.display, 0, kWhite);
  STATIC_SetBkColor(s.display, 0, kBorderGrey);
  _BuildParams();
  WM_SetFocus(_Widget(kRingShape));
  return s.core.client;
}

void _cbWaveComposer(WM_MESSAGE* msg) {
  WaveComposerState& s = m_WC;
  switch (msg->id) {
    case WM_PAINT:
      _OnPaint();
      return;
    case WM_KEY:
      _OnKey(msg);
      return;
    case msgs::kEditDone:
      if (msg->source != s.core.editor) _OnCommit(msg->source);
      return;
    case msgs::kMenuCommand:
      if (msg->data.v == kAttDeleteAll) _AskDeleteAll();
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kClose:
      _DeleteSelf();
      return;
    case msgs::kReactivate:
      _InvalidateAll();
      WM_SetFocus(_Widget(kRingShape));
      return;
    case WM_DELETE:
      _OnDelete();
      return;
    default:
      WM_DefaultProc(msg);
  }
}

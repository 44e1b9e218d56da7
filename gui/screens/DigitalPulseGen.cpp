// The digital pulse screen (function mode 5): period, width, delay, levels and edges of
// the pulse on the selected channel, as the pulse configuration offers them, with a
// sketch of the pulse and a configuration view. Its two pattern views (the predefined
// pattern and the composer table) run the pattern function (mode 6); screen 85 opens the
// screen on the pattern view that the instrument's pattern mode names.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/PatternPredef.h"
#include "gui/screens/PulsComposer.h"
#include "gui/screens/PulsePictures.h"
#include "gui/screens/PulseState.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenFields.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/WidgetMessages.h"

// Declared ahead because _OpenEditor binds the pulse-mode list to these two.
int DigitalPulseGen_GetVal(unsigned short id, S_GenAtt* value);
int DigitalPulseGen_SetVal(unsigned short id, S_GenAtt* value);

// Zero-terminated list of the attribute ids whose value labels are shown, filled by _BuildIds and
// walked by createLabels, which never reads past 21 entries.
std::uint16_t plsg_tblIDs[21];

namespace pulsegen {

PulseState m_Pulse;

namespace {

using namespace screens;

// Most time values come in pairs, an absolute id and a percent id; kAttConfigure chooses which of
// each pair the menu and labels use.
enum : std::uint16_t {
  kAttConfigure = 1229,  // 0 time, 1 percent
  kAttDelay = 1230,
  kAttDelayPercent = 1231,
  kAttDoubleDelay = 1232,
  kAttDoubleDelayPercent = 1233,
  kAttLevelControl = 1234,
  kAttHigh = 1235,
  kAttLow = 1236,
  kAttAmplitude = 1237,
  kAttOffset = 1238,
  kAttMode = 1239,
  kAttPolarity = 1240,
  kAttPeriod = 1241,
  kAttLeading = 1242,
  kAttLeadingPercent = 1243,
  kAttTrailing = 1244,
  kAttTrailingPercent = 1245,
  kAttTransition = 1246,
  kAttWidth = 1247,
  kAttWidthPercent = 1248,
  kCmdConfig = 4100,
  kCmdPattern = 4101,
  kCmdComposer = 9001,
};

// Layout of PulseState::flags: bits 0-2 the pulse mode, 5-6 the level control, 7-8 the transition;
// for example mode 2, level control 1 and transition 2 pack to 2 | 32 | 256 = 290.
constexpr int kModeBits = 0x7;
constexpr int kLevelShift = 5;
constexpr int kTransitionShift = 7;

// Entry i is bit i of the pulse masks: 0 Period, 1-2 Width, 3-4 Delay, 5 High, 6 Low, 7 Amplitude,
// 8 Offset, 9-10 Leading, 11-12 Trailing, 13 Config, 14 Composer, 15 Pattern; _BuildIds depends on
// this order too.
constexpr std::array<MENU_SOURCE, 16> m_aPulseMenu = {{
    {"Period", kAttPeriod},
    {"Width", kAttWidth},
    {"Width", kAttWidthPercent},
    {"Delay", kAttDelay},
    {"Delay", kAttDelayPercent},
    {"High\nLevel", kAttHigh},
    {"Low\nLevel", kAttLow},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    {"Leading\nEdge", kAttLeading},
    {"Leading\nEdge", kAttLeadingPercent},
    {"Trailing\nEdge", kAttTrailing},
    {"Trailing\nEdge", kAttTrailingPercent},
    {"Config", kCmdConfig},
    {"Pulse\nComposer", kCmdComposer},
    {"Pattern", kCmdPattern},
}};
constexpr std::array<MENU_SOURCE, 5> m_aConfigMenu = {{
    {"Pulse\nParameters", kAttConfigure},
    {"Pulse\nMode", kAttMode},
    {"Polarity", kAttPolarity},
    {"Transition\nType", kAttTransition},
    {"Level\nControl", kAttLevelControl},
}};
// kConfigAll offers all five configuration entries; kConfigSlave only bits 2 and 4.
constexpr std::uint16_t kConfigAll = 0x1F;
constexpr std::uint16_t kConfigSlave = 0x14;  // polarity and level control

// The long mode names serve channel 1 in _OpenEditor; the short ones serve the other channels.
const char* const m_plbPulseMode[] = {"Single", "Delayed", "Double", nullptr};
const char* const m_plbPulseModeShort[] = {"Single", "Delayed", "Double", nullptr};
const char* const gb_plbPULType[] = {"Time", "Percent", nullptr};
const char* const m_plbPolarityMode[] = {"Normal", "Complement", "Inverted", nullptr};
const char* const m_plbEdgeMode[] = {"Fast", "Linear", "Symmetrical", nullptr};
// Indexed by the transition from the flags, clamped to 2 where it is drawn.
const char* const m_plbEdgeModeShort[] = {"FAST", "LIN", "SYMM", nullptr};
const char* const m_plbLevelMode[] = {"High/Low", "Ampl/Offset", "Positive", "Negative", nullptr};

const char* const m_plbTranCompMode[] = {"Fast", "Linear", nullptr};
const char* const m_plbResMode[] = {"AUTO", "USER", nullptr};

// A label's window id is this base plus its position in plsg_tblIDs.
constexpr int kLabelIdBase = 528;
constexpr int kListId = 272;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr int kPreviewX = 214;
constexpr int kPreviewY = 27;
constexpr int kCaptionX = 87;
constexpr int kEdgeCaptionX = 95;
constexpr int kLevelCaptionX = 222;
constexpr int kLeadY = 154;
constexpr int kTrailY = 166;
constexpr std::uint16_t kTimeMask = 258;
constexpr std::uint16_t kLevelMask = 1290;

// Where each attribute's value label sits; paired ids such as the delay variants share a place,
// since only one of each pair is in plsg_tblIDs at a time.
constexpr std::array<LabelPlace, 17> m_aLabelPlaces = {{
    {kAttPeriod, 115, 32, 84},         {kAttWidth, 115, 45, 96},           {kAttWidthPercent, 115, 45, 96},
    {kAttDelay, 115, 58, 96},          {kAttDoubleDelay, 115, 58, 96},     {kAttDelayPercent, 115, 58, 66},
    {kAttDoubleDelayPercent, 115, 58, 66}, {kAttPolarity, 146, 71, 60},    {kAttMode, 246, 123, 72},
    {kAttLeading, 127, 154, 66},       {kAttLeadingPercent, 127, 154, 66}, {kAttTrailing, 127, 166, 66},
    {kAttTrailingPercent, 127, 166, 66}, {kAttHigh, 254, 154, 56},         {kAttAmplitude, 254, 154, 56},
    {kAttLow, 254, 166, 56},           {kAttOffset, 254, 166, 56},
}};

// Declared ahead because both screen descriptors below name them.
bool _AfterEdit(std::uint16_t attr);
void _OnChannelChanged();
void _OnLeaving();

// A channel of another function: the mode key, then the status bar.
const ScreenDesc kDescPulse = {screen_id::kPulse, _cbDigitalPulseGen, {80, 19, 320, 152}, _AfterEdit, nullptr,
                               _OnChannelChanged, _OnLeaving, false, false, true};
// Same callback and hooks as kDescPulse under the pattern screen id; pulseDesc chooses between the
// two by variant.
const ScreenDesc kDescPattern = {screen_id::kPatternGen, _cbDigitalPulseGen, {80, 19, 320, 152}, _AfterEdit, nullptr,
                                 _OnChannelChanged, _OnLeaving, false, false, true};



// Decoders of the packed flags; for example flags 290 give mode 2, level control 1, transition 2.
int _Mode() { return m_Pulse.flags & kModeBits; }
int _LevelControl() { return (m_Pulse.flags >> kLevelShift) & 0x3; }
int _Transition() { return (m_Pulse.flags >> kTransitionShift) & 0x3; }

void _ReadFlags() {
  PulseState& s = m_Pulse;
  // Each attribute is masked into its field, so a mode of 5 is kept as 5; _Mode() then exceeds 2,
  // the mode label reads UNKNOWN and no width or delay is offered.
  s.flags = static_cast<std::uint16_t>(HW_GetWholeValue(kAttMode) & kModeBits);
  s.flags |= static_cast<std::uint16_t>((HW_GetWholeValue(kAttLevelControl) & 0x3) << kLevelShift);
  s.flags |= static_cast<std::uint16_t>((HW_GetWholeValue(kAttTransition) & 0x3) << kTransitionShift);
}

// Menu bits for the level entries: 0 gives High and Low (0x0060), 1 Amplitude and Offset (0x0180),
// 2 High alone, and any other value Low alone, matching the greyed captions in _PaintPulseView.
std::uint16_t _LevelBits() {
  switch (_LevelControl()) {
    case 0:
      return 0x0060;
    case 1:
      return 0x0180;
    case 2:
      return 0x0020;
    default:
      return 0x0040;
  }
}

// In double mode (2) the delay ids become their double-delay counterparts, for example 1230
// becomes 1232, so the menu and the labels edit the second delay attribute.
std::uint16_t _DoubleId(std::uint16_t id) {
  if (_Mode() != 2) return id;
  if (id == kAttDelay) return kAttDoubleDelay;
  if (id == kAttDelayPercent) return kAttDoubleDelayPercent;
  return id;
}

std::uint16_t _PulseMenuMask() {
  const bool percent = m_Pulse.percent != 0;
  // 0xE001 always offers Period, Config, Composer and Pattern. Example: mode 1, time units,
  // transition 0, level control 0 gives 0xE001 | 0x2 | 0x8 | 0x60 = 0xE06B, eight entries.
  std::uint16_t mask = 0xE001;
  if (_Mode() <= 2) {
    mask |= percent ? 0x0004 : 0x0002;
    if (_Mode() != 0) mask |= percent ? 0x0010 : 0x0008;
  }
  // Any non-fast transition offers both edges: bits 9 and 11 in time units, 10 and 12 in percent.
  if (_Transition() != 0) mask |= percent ? 0x1400 : 0x0A00;
  return static_cast<std::uint16_t>(mask | _LevelBits());
}

// The menu of the view shown.
void _BuildMenu() {
  PulseState& s = m_Pulse;
  const std::span<MENU> items(s.menu.data(), kMenuItems);
  if (s.table != 0) {
    setMenu(composerMenu());
    return;
  }
  if (s.view == kViewPredefined) {
    setMenu(predefinedMenu());
    return;
  }
  if (s.view == kViewConfig) {
    // The reduced configuration menu is chosen when Main_SlaveMessage(0, nullptr) returns 0.
    const std::uint16_t mask = Main_SlaveMessage(0, nullptr) == 0 ? kConfigSlave : kConfigAll;
    setMenu(buildMenu(m_aConfigMenu, mask, items, nullptr));
    return;
  }
  const int count = buildMenu(m_aPulseMenu, _PulseMenuMask(), items, nullptr);
  // The id mapping runs after buildMenu, so the delay entries command the double-delay attributes
  // in double mode.
  for (int i = 0; i < count; ++i) s.menu[static_cast<std::size_t>(i)].Id = _DoubleId(s.menu[i].Id);
  setMenu(count);
}

void _BuildIds() {
  if (m_Pulse.view == kViewPredefined) {
    predefinedIds();
    return;
  }
  const bool percent = m_Pulse.percent != 0;
  std::uint16_t mask = 0x0001;
  // Unlike the menu, a symmetrical transition (2) labels only the leading edge; the trailing place
  // shows "=LEAD" instead. A linear transition labels both edges, a fast one neither.
  if (_Transition() == 2) mask |= percent ? 0x0400 : 0x0200;
  if (_Transition() == 1) mask |= percent ? 0x1400 : 0x0A00;
  if (_Mode() <= 2) {
    mask |= percent ? 0x0004 : 0x0002;
    if (_Mode() != 0) mask |= percent ? 0x0010 : 0x0008;
  }
  mask |= _LevelBits();
  std::size_t n = 0;
  for (std::size_t bit = 0; bit < m_aPulseMenu.size(); ++bit)
    if ((mask & (1U << bit)) != 0) plsg_tblIDs[n++] = m_aPulseMenu[bit].id;
  // All five configuration ids are appended whatever the slave state; createLabels skips those
  // without a label place.
  for (const MENU_SOURCE& c : m_aConfigMenu) plsg_tblIDs[n++] = c.id;
  plsg_tblIDs[n] = 0;
}

void _UpperName(const char* name, char* text) {
  std::size_t i = 0;
  // Copies at most kNumTextSize - 1 characters and always terminates the text.
  for (; name[i] != '\0' && i + 1 < kNumTextSize; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  text[i] = '\0';
}

// The label's text: a name for the mode, the polarity and the pattern type, otherwise the
// formatted value.
void _LabelText(std::uint16_t attr, char* text) {
  if (attr == kAttMode) {
    // A mode outside 0-2 is shown as UNKNOWN rather than indexing past the three names.
    _UpperName(_Mode() <= 2 ? m_plbPulseMode[_Mode()] : "UNKNOWN", text);
  } else if (attr == kAttPolarity) {
    const long polarity = HW_GetWholeValue(kAttPolarity);
    _UpperName(polarity >= 0 && polarity <= 2 ? m_plbPolarityMode[polarity] : "UNKNOWN", text);
  } else if (attr == kAttPrbsType) {
    patternTypeName(text, kNumTextSize);
  } else {
    formatField(attr, text);
  }
}

void _RefreshLabel(const FieldRecord& f) {
  if (f.handle == 0) return;
  char text[kNumTextSize];
  _LabelText(f.attr, text);
  STATIC_SetText(f.handle, text);
}

void _RefreshLabels() {
  for (const FieldRecord& f : m_Pulse.labels) _RefreshLabel(f);
}

void _LoadPreview() {
  if (m_Pulse.view == kViewPredefined) {
    loadLevelPicture();
    return;
  }
  const long polarity = HW_GetWholeValue(kAttPolarity);
  // Complement (1) and inverted (2) both use the inverted sketch; the double mode chooses the
  // two-pulse pictures.
  const bool inverted = polarity == 1 || polarity == 2;
  const bool twin = _Mode() == 2;
  const std::uint16_t* picture = twin ? (inverted ? wfmPulseGDI.data() : wfmPulseGDN.data())
                                      : (inverted ? wfmPulseGSI.data() : wfmPulseGSN.data());
  const std::uint16_t options = _Mode() == 1 || _Mode() == 2 ? 0x3020 : 0x1020;
  WFM_LoadWave(picture, pulse_pictures::kPoints, options, kPreviewX, kPreviewY);
}

// The times of the pulse: period, width, delays and edges (not the width in percent).
bool _IsTimeId(std::uint16_t id) {
  // Covers 1230-1233 (every delay), 1241-1245 (period and edges) and width 1247, but not width
  // percent 1248.
  return (id >= kAttDelay && id <= kAttDoubleDelayPercent) || (id >= kAttPeriod && id <= kAttTrailingPercent) ||
         id == kAttWidth;
}

// Refresh with flags: 2 every label, 1 the client, 4 the status bar; the sketch always.
void _Refresh(int flags) {
  PulseState& s = m_Pulse;
  _LoadPreview();
  if ((flags & 2) != 0) _RefreshLabels();
  if ((flags & 1) != 0) WM_InvalidateWindow(s.core.client);
  if ((flags & 4) != 0) refreshStatusBar(s.core, kStatusEditEnded);
}

// Ids list, labels, client and the MENU's focus after a configuration change.
void _CommonTail() {
  PulseState& s = m_Pulse;
  // Ids come first because createLabels reads plsg_tblIDs.
  _BuildIds();
  deleteLabels();
  createLabels();
  WM_InvalidateWindow(s.core.client);
  WM_SetFocus(s.core.menu);
}

// What an editor of the attribute changed, refreshed before it closes. True when the menu
// was rebuilt.
bool _AfterEdit(std::uint16_t attr) {
  switch (attr) {
    case kAttMode:
      // No _ReadFlags is needed here, because DigitalPulseGen_SetVal already stored the new mode
      // in the flags.
      _LoadPreview();
      _BuildMenu();
      _CommonTail();
      return false;
    case kAttTransition:
    case kAttLevelControl:
      // These lists write through HW_SetValue, so the flags must be read back before the ids
      // follow them.
      _ReadFlags();
      _CommonTail();
      return false;
    case kAttConfigure:
      // s.percent was already set by _OnListStep, so only the ids and labels need to follow.
      _CommonTail();
      return false;
    case kAttTransitionType:
      return transitionTypeEdited();
    case kAttResolutionType:
      _BuildMenu();
      return true;
    case kIdInsertStep:
    case kIdEditStep:
      // The table's step editor and position list act on Enter only.
      return false;
    case kAttPolarity:
    case kAttPatternLevels:
      _LoadPreview();
      break;
    default:
      if (_IsTimeId(attr)) {
        _LoadPreview();
        // A time change also re-establishes the SYNC signal parameters.
        WFM_EstablishSYNCSignalParam();
      }
      break;
  }
  // Only the edited attribute's label is refreshed, if it has one.
  if (FieldRecord* f = labelOf(attr)) _RefreshLabel(*f);
  return false;
}

// Pulse flags, ids, menu and labels again for the channel now selected.
void _Rebuild() {
  PulseState& s = m_Pulse;
  // Flags and percent come first because the ids and the menu are derived from them; the ids come
  // before the labels that read them.
  _ReadFlags();
  s.percent = static_cast<std::uint8_t>(HW_GetWholeValue(kAttConfigure) != 0);
  _BuildIds();
  _BuildMenu();
  deleteLabels();
  createLabels();
}

// The pattern view the instrument's pattern mode names (1249: 0 composed, else
// predefined); an open editor is closed first.
void _EnterPatternView() {
  PulseState& s = m_Pulse;
  if (s.core.editor != 0) closeEditor(s.core, pulseDesc(), false);
  if (HW_GetWholeValue(att::kPatternMode) == 0)
    openComposer(false);
  else
    openPredefined();
}

void _OnChannelChanged() {
  PulseState& s = m_Pulse;
  // In the pattern function a channel change re-enters the pattern view that the new channel's
  // pattern mode names.
  if (s.variant != 0) {
    _EnterPatternView();
    return;
  }
  _Rebuild();
  // 7 refreshes labels, client and status bar; the status bar is then set once more with
  // kStatusOtherMode.
  _Refresh(7);
  WM_SetFocus(s.core.menu);
  refreshStatusBar(s.core, kStatusOtherMode);
}

void _OnLeaving() { DT_DeleteLastMenuLevel(); }

// The row a choice list opens on.
int _ChoiceRow(std::uint16_t id) {
  // The packed attributes come from the cached flags and percent; any other attribute is read from
  // the instrument.
  switch (id) {
    case kAttConfigure:
      return m_Pulse.percent;
    case kAttLevelControl:
      return _LevelControl();
    case kAttMode:
      return _Mode();
    case kAttTransition:
      return _Transition();
    default:
      return static_cast<int>(HW_GetWholeValue(id));
  }
}

// Position and size of the choice list opened for one attribute.
struct ChoicePlace {
  std::uint16_t attr;
  const char* const* texts;
  int x, y, w, h;
};
const std::array<ChoicePlace, 7> m_aChoicePlaces = {{
    {kAttConfigure, gb_plbPULType, 175, 61, 66, 32},
    {kAttLevelControl, m_plbLevelMode, 160, 57, 80, 58},
    {kAttMode, m_plbPulseModeShort, 160, 53, 80, 44},
    {kAttPolarity, m_plbPolarityMode, 160, 57, 80, 45},
    {kAttTransition, m_plbEdgeMode, 173, 63, 80, 45},
    {kAttTransitionType, m_plbTranCompMode, 173, 63, 80, 31},
    {kAttResolutionType, m_plbResMode, 173, 63, 80, 31},
}};

std::uint16_t _EditMask(std::uint16_t id) {
  // Time attributes and the resolution use kTimeMask; high, low and offset use kLevelMask; every
  // other id gets 0.
  if (_IsTimeId(id) || id == kAttResolution) return kTimeMask;
  switch (id) {
    case kAttHigh:
    case kAttLow:
    case kAttOffset:
      return kLevelMask;
    default:
      return 0;
  }
}

void _OpenEditor(std::uint16_t id, int flags) {
  PulseState& s = m_Pulse;
  const auto choice = std::find_if(m_aChoicePlaces.begin(), m_aChoicePlaces.end(),
                                   [id](const ChoicePlace& c) { return c.attr == id; });
  if (choice != m_aChoicePlaces.end()) {
    const char* const* texts = choice->texts;
    if (id == kAttMode && s.core.channel == 1) texts = m_plbPulseMode;
    const WM_HWIN list =
        createChoiceList(s.core, texts, choice->x, choice->y, choice->w, choice->h, kListId, flags, _ChoiceRow(id));
    // The mode list writes through DigitalPulseGen_SetVal to keep the flags in step, the
    // time/percent list is not bound (_OnListStep writes it), and every other list is bound to its
    // attribute.
    if (id == kAttMode && list != 0)
      LISTBOXEX_SetExternCtrl(list, kAttMode, DigitalPulseGen_SetVal, DigitalPulseGen_GetVal);
    else if (id != kAttConfigure && list != 0)
      LISTBOXEX_SetExternCtrl(list, id, HW_SetValue, HW_GetValue);
    editorOpened(s.core, list, kEditorChoice, id);
    return;
  }
  // Width and double delay get the wider editor: x 140, width 148 instead of 144 and 140.
  const bool wide = id == kAttWidth || id == kAttDoubleDelay;
  // Every editor except those for the double delays, the levels and the offset is handed the
  // handle of its own label.
  const bool linked = id != kAttDoubleDelay && id != kAttDoubleDelayPercent && id != kAttHigh && id != kAttLow &&
                      id != kAttOffset;
  const FieldRecord* f = linked ? labelOf(id) : nullptr;
  const WM_HWIN editor =
      createNumericEditor(s.core, wide ? 140 : 144, 69, wide ? 148 : 140, 23, kEditorId, flags, kEditorTextLength,
                          _EditMask(id), id, f != nullptr ? f->handle : 0);
  editorOpened(s.core, editor, kEditorNumeric, id);
}

int _MenuIndexOf(std::uint16_t id) {
  for (int i = 0; i < m_Pulse.menuCount; ++i)
    if (m_Pulse.menu[static_cast<std::size_t>(i)].Id == id) return i;
  return -1;
}

void _OnMenuChoice(std::uint16_t id) {
  PulseState& s = m_Pulse;
  // Remembers which editor was open, since beginMenuChoice may close it and rebuild the menu.
  const std::uint16_t closing = s.core.editor != 0 ? s.core.editorAttr : 0;
  int flags = kCreateShown;
  if (!beginMenuChoice(s.core, pulseDesc(), id, &flags)) return;
  if (closing == kAttMode || closing == kAttTransition || closing == kAttLevelControl) {
    // The menu was rebuilt under the choice: open only what is still offered.
    const int index = _MenuIndexOf(id);
    // The chosen entry vanished with the rebuild, so no editor opens and the menu takes the focus
    // back.
    if (index < 0) {
      refocusMenu(s.core, pulseDesc());
      return;
    }
    MENU_SetSel(s.core.menu, index);
  }
  switch (id) {
    case kCmdConfig:
      s.view = kViewConfig;
      _BuildMenu();
      setTitle(s.titleConfig, "Config");
      WM_InvalidateWindow(s.core.client);
      return;
    case kCmdComposer:
      openComposer(false);
      return;
    case kCmdPattern:
      openPredefined();
      return;
    case kIdApply:
    case kIdEditStep:
    case kIdInsertStep:
    case kIdAppendLine:
    case kIdDeleteLine:
    case kIdDeleteTable:
      composerCommand(id, flags);
      return;
    default:
      // The predefined view gets the first chance to open an editor; otherwise this screen's
      // numeric editor or choice list opens.
      if (!openPredefinedEditor(id, flags)) _OpenEditor(id, flags);
  }
}

// A step of the time/percent list and of the transition-type list writes it at once; the
// other lists write through their bound writers.
void _OnListStep(int row) {
  PulseState& s = m_Pulse;
  // Negative rows are ignored.
  if (row < 0) return;
  if (s.core.editorAttr == kAttTransitionType) {
    writeChoice(kAttTransitionType, kGenAttU16, row);
    return;
  }
  if (s.core.editorAttr != kAttConfigure) return;
  // s.percent changes at once, so the ids and menu built after the edit use the new units.
  s.percent = static_cast<std::uint8_t>(row != 0);
  writeChoice(kAttConfigure, kGenAttU8, row);
}

// Cancel and home with no editor: the table hands the focus to the MENU; the
// configuration and pattern views go back to the pulse view (a pattern view to the pulse
// function).
void _LeaveView() {
  PulseState& s = m_Pulse;
  // With the table focused, Cancel only hands the focus to the menu and the view stays open.
  if (s.table != 0 && WM_GetFocus() == s.table) {
    MENU_SetSel(s.core.menu, -1);
    WM_SetFocus(s.core.menu);
    return;
  }
  if (s.view == kViewConfig) {
    DT_DeleteLastMenuLevel();
  } else if (s.table != 0 || s.view == kViewPredefined) {
    setTitle(s.titlePulse, "Pulse");
    // Leaving a pattern view switches the instrument back to function mode 5, and variant 0 makes
    // pulseDesc answer kDescPulse from now on.
    writeWhole(att::kFunctionMode, kGenAttU16, 5);
    closeComposer();
    s.variant = 0;
    s.view = kViewPulse;
    _ReadFlags();
    _LoadPreview();
  } else {
    // On the plain pulse view there is nothing to leave.
    return;
  }
  s.view = kViewPulse;
  _BuildMenu();
  _BuildIds();
  deleteLabels();
  createLabels();
  WM_InvalidateWindow(s.core.client);
  WM_SetFocus(s.core.menu);
}

// A channel key: an open editor closes and the composer table goes with its title level
// before the channel changes. A channel running another function (coupling off) hands
// over to that function's screen: the mode key first, then the status bar.
void _ChannelKey(int channel) {
  PulseState& s = m_Pulse;
  // Pressing the current channel's key again does nothing.
  if (channel == s.core.channel) return;
  if (s.core.editor != 0) closeEditor(s.core, pulseDesc(), false);
  if (s.table != 0) {
    closeComposer();
    DT_DeleteLastMenuLevel();
  }
  s.core.channel = static_cast<std::uint16_t>(channel);
  writeWhole(att::kChannel, kGenAttU16, channel);
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  // Only with coupling off and a function mode different from this screen's does the screen leave;
  // kStd is used when that mode has no key.
  if (HW_GetWholeValue(att::kCoupleState) == 0 && mode != rowOf(pulseDesc()).functionMode) {
    DT_DeleteLastMenuLevel();
    leaveForChannelMode(s.core, pulseDesc(), modeKeyOfMode(static_cast<int>(mode)).value_or(keys::kStd));
    return;
  }
  _OnChannelChanged();
}

void _OnKey(WM_MESSAGE* msg) {
  PulseState& s = m_Pulse;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  const bool fromEditor = s.core.editor != 0 && msg->source == s.core.editor;
  // Cancel and Back close an open editor first; with none open they leave the current view.
  if (key == keys::kCancel || key == keys::kBack) {
    if (s.core.editor != 0)
      closeEditor(s.core, pulseDesc(), true);  // without its after-edit action
    else
      _LeaveView();
    return;
  }
  if (key == keys::kEnter && fromEditor &&
      (s.core.editorAttr == kIdEditStep || s.core.editorAttr == kIdInsertStep)) {
    // The table's step editor and position list end in the table.
    const std::uint16_t id = s.core.editorAttr;
    // Only the position list (kIdInsertStep) hands its selected row on; the step editor passes -1.
    const int selection = id == kIdInsertStep ? LISTBOXEX_GetSel(s.core.editor) : -1;
    closeEditor(s.core, pulseDesc(), false);
    completeComposerEditor(id, selection);
    return;
  }
  if (keys::isSoftKey(key) && s.table != 0 && msg->source == s.table) {
    softKeyToMenu(s.core, msg);
    return;
  }
  // Digit keys '1' to '4' select channels 1 to 4.
  if (key >= '1' && key <= '4') {
    _ChannelKey(key - '0');
    return;
  }
  // This screen asks no question before another mode; DIG does nothing on the pulse view.
  // The setup keys open their screens over this one, as on every mode screen.
  if (keys::isModeKey(key) && !keys::isSetupKey(key)) {
    // The pulse key is ignored on the pulse screen itself, but leaves the pattern variant for the
    // pulse screen.
    if (key != keys::kPulse || s.variant != 0) leaveForModeKey(s.core, pulseDesc(), key);
    return;
  }
  if (!handleKey(s.core, pulseDesc(), msg)) WM_DefaultProc(msg);
}

// The value labels: drawn here while inactive (their windows are hidden), else repainted.
void _PaintLabels() {
  const PulseState& s = m_Pulse;
  if (!s.core.active) {
    drawFieldValues(s.labels);
    return;
  }
  for (const FieldRecord& f : s.labels)
    if (f.handle != 0) WM_InvalidateWindow(f.handle);
}

void _PaintPulseView() {
  PulseState& s = m_Pulse;
  drawSmallText("PER:", kCaptionX, 32, kLabelGreen);
  if (_Mode() <= 2) drawSmallText("WID:", kCaptionX, 45, kLabelGreen);
  if (_Mode() == 1 || _Mode() == 2) drawSmallText("DLY:", kCaptionX, 58, kLabelGreen);
  drawSmallText("POLARITY:", kCaptionX, 71, kLabelGreen);
  // A fast transition greys both edge captions and shows MIN in place of their values.
  const bool fast = _Transition() == 0;
  drawSmallText("LEAD:", kEdgeCaptionX, kLeadY, fast ? kGreyed : kLabelGreen);
  drawSmallText("TRAI:", kEdgeCaptionX, kTrailY, fast ? kGreyed : kLabelGreen);
  if (fast) {
    drawSmallText("MIN", 127, kLeadY, kGreyed);
    drawSmallText("MIN", 127, kTrailY, kGreyed);
  } else if (_Transition() == 2) {
    drawSmallText("=LEAD", 129, kTrailY, kWhite);
  }
  drawSmallText("MODE:", 214, 123, kLabelGreen);
  // Level control 2 greys the low level and 3 greys the high level, each shown as +0.000V.
  switch (_LevelControl()) {
    case 0:
      drawSmallText("HIGH:", kLevelCaptionX, kLeadY, kLabelGreen);
      drawSmallText("LOW:", kLevelCaptionX, kTrailY, kLabelGreen);
      break;
    case 1:
      drawSmallText("AMPL:", kLevelCaptionX, kLeadY, kLabelGreen);
      drawSmallText("OFFS:", kLevelCaptionX, kTrailY, kLabelGreen);
      break;
    case 2:
      drawSmallText("HIGH:", kLevelCaptionX, kLeadY, kLabelGreen);
      drawSmallText("LOW:", kLevelCaptionX, kTrailY, kGreyed);
      drawSmallText("+0.000V", 254, kTrailY, kGreyed);
      break;
    default:
      drawSmallText("HIGH:", kLevelCaptionX, kLeadY, kGreyed);
      drawSmallText("+0.000V", 254, kLeadY, kGreyed);
      drawSmallText("LOW:", kLevelCaptionX, kTrailY, kLabelGreen);
      break;
  }
  // The 2-bit transition field can hold 3, so it is clamped to the last of the three names.
  std::snprintf(s.text, sizeof s.text, "TRANSITION [%s]", m_plbEdgeModeShort[std::min(_Transition(), 2)]);
  GUI_SetFont(&GUI_Font6x9);
  GUI_DrawFrame(s.text, 87, 144, 114, 29, kGreyed, kBlack);
  GUI_DrawFrame("LEVEL", 214, 144, 99, 29, kGreyed, kBlack);
}

void _OnPaint() {
  PulseState& s = m_Pulse;
  // The second argument tells paintBegin whether the pulse sketch area is in use, which is only
  // when no composer table is open.
  paintBegin(s.core, s.table == 0);
  if (s.table != 0) {
    paintComposer();
  } else {
    if (s.view == kViewPredefined)
      paintPredefined();
    else
      _PaintPulseView();
    _PaintLabels();
  }
  paintEnd(s.core);
}

void _OnActivate() {
  PulseState& s = m_Pulse;
  WM_ShowWindow(s.core.frame);
  WM_ShowWindow(s.core.client);
  WM_ShowWindow(s.core.menu);
  const std::uint16_t channel = s.core.channel;
  // The channel is read again, since another screen may have changed it; the flags and labels are
  // reread only when it differs.
  readChoice(att::kChannel, s.core.channel);
  if (channel != s.core.channel) {
    _ReadFlags();
    _Refresh(2);
  }
  _BuildMenu();
  _LoadPreview();
  for (const FieldRecord& f : s.labels)
    if (f.handle != 0) {
      WM_ShowWindow(f.handle);
      _RefreshLabel(f);
    }
  WM_SetFocus(s.core.menu);
  s.core.active = 1;
  // painted is set before the pattern view opens, so the pattern function always comes back on its
  // pattern view.
  if (s.variant != 0) {
    s.core.painted = 1;
    _EnterPatternView();
  }
}

void _OnReload() {
  PulseState& s = m_Pulse;
  // Rebuilds between reloadBegin and reloadEnd: the pattern view, or the pulse flags, ids, menu
  // and labels for the current channel.
  reloadBegin(s.core, pulseDesc());
  readChoice(att::kChannel, s.core.channel);
  if (s.variant != 0) {
    _EnterPatternView();
  } else {
    _Rebuild();
    WM_InvalidateWindow(s.core.menu);
    _Refresh(1);
  }
  reloadEnd(s.core);
}

void _OnDelete() {
  PulseState& s = m_Pulse;
  for (FieldRecord& f : s.labels) {
    if (f.handle != 0) WM_DeleteWindowEx(f.handle, 0);
    // Records are cleared after their windows go, so labelOf finds no stale handle.
    f = FieldRecord{};
  }
  closeComposer();
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 0);
  s.core.messageBox = 0;
}

}  // namespace

const ScreenDesc& pulseDesc() { return m_Pulse.variant != 0 ? kDescPattern : kDescPulse; }

void setMenu(int count) {
  PulseState& s = m_Pulse;
  s.menuCount = count;
  // The entry after the last is zeroed as a terminator, so count must stay below the array's size.
  // Before the MENU window exists (during InitDialog) the items are only stored.
  s.menu[static_cast<std::size_t>(count)] = MENU{};
  if (s.core.menu != 0) {
    MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
    MENU_SetStartPos(s.core.menu, 0);
  }
}

void setTitle(MENU& level, const char* text) {
  // The three top-level titles clear every title level first; any other title is stacked on top.
  if (std::strcmp(text, "Pulse") == 0 || std::strcmp(text, "Pattern") == 0 || std::strcmp(text, "Pulse\nComposer") == 0)
    DT_RemoveAll();
  level = MENU{};
  // MENU{} zeroes the text, so the strncpy of at most size - 1 characters always leaves it
  // terminated.
  std::strncpy(level.Text, text, sizeof level.Text - 1);
  DT_AddMenuLevel(&level);
}

FieldRecord* labelOf(std::uint16_t attr) {
  for (FieldRecord& f : m_Pulse.labels)
    if (f.handle != 0 && f.attr == attr) return &f;
  return nullptr;
}

void deleteLabels() {
  PulseState& s = m_Pulse;
  // Cleared records let createLabels fill the array from index 0 again.
  deleteFields(s.labels, !s.core.active);
  for (FieldRecord& f : s.labels) f = FieldRecord{};
}

void createLabels() {
  PulseState& s = m_Pulse;
  const std::span<const LabelPlace> places =
      s.view == kViewPredefined ? predefinedLabelPlaces() : std::span<const LabelPlace>(m_aLabelPlaces);
  std::size_t n = 0;
  // Stops at the terminator, at 21 ids, or when every label record is used; ids without a place,
  // such as most configuration ids, get no label.
  for (int i = 0; i < 21 && plsg_tblIDs[i] != 0 && n < s.labels.size(); ++i) {
    const std::uint16_t id = _DoubleId(plsg_tblIDs[i]);
    const auto place = std::find_if(places.begin(), places.end(), [id](const LabelPlace& p) { return p.attr == id; });
    if (place == places.end()) continue;
    FieldRecord& f = s.labels[n++];
    setupField(f, "", place->x, place->y, place->width, id);
    f.valueX = static_cast<std::int16_t>(place->x);
    // The window id uses the id's index i, not the label count n, so skipped ids leave gaps in the
    // window ids.
    f.handle = createValueStatic(s.core, place->x, place->y, place->width, kLabelIdBase + i);
    _RefreshLabel(f);
  }
}

}  // namespace pulsegen

using pulsegen::m_Pulse;

int DigitalPulseGen_GetVal(unsigned short id, S_GenAtt* value) {
  using namespace pulsegen;
  // Only the pulse mode is served, from the cached flags as a byte; any other id is left untouched
  // and still answers 0.
  if (id != kAttMode || value == nullptr) return 0;
  value->SetTag(kGenAttU8);
  value->SetValue(static_cast<std::uint8_t>(_Mode()));
  return 0;
}

int DigitalPulseGen_SetVal(unsigned short id, S_GenAtt* value) {
  using namespace pulsegen;
  if (id != kAttMode || value == nullptr) return 0;
  long mode = -1;
  switch (value->Tag()) {
    case kGenAttU8:
      mode = value->Value<std::uint8_t>();
      break;
    case kGenAttU16:
      mode = value->Value<std::uint16_t>();
      break;
    case kGenAttU32:
      mode = value->Value<std::uint32_t>();
      break;
    case kGenAttS32:
      mode = value->Value<std::int32_t>();
      break;
    default:
      break;
  }
  // Unknown tags leave the mode at -1, so they and any mode outside 0-2 are refused with 1, and
  // neither the flags nor the instrument change.
  if (mode < 0 || mode > 2) return 1;
  // The flags change before the write, so _AfterEdit(kAttMode) already sees the new mode; for
  // example a U8 value of 2 selects double mode and is written as U16 2.
  m_Pulse.flags = static_cast<std::uint16_t>((m_Pulse.flags & ~kModeBits) | mode);
  S_GenAtt write{};
  write.SetTag(kGenAttU16);
  write.SetValue(static_cast<std::uint16_t>(mode));
  HW_SetValue(kAttMode, &write);
  return 0;
}

WM_HWIN DigitalPulseGen_InitDialog(WM_HWIN parent, int openFlags, int variant) {
  using namespace pulsegen;
  PulseState& s = m_Pulse;
  s = PulseState{};
  s.view = kViewPulse;
  readChoice(att::kChannel, s.core.channel);
  s.variant = static_cast<std::uint8_t>(variant != 0 ? 1 : 0);
  // Flags and percent come before _BuildMenu, which is built before createWindows because
  // createWindows receives the menu items.
  _ReadFlags();
  s.percent = static_cast<std::uint8_t>(HW_GetWholeValue(kAttConfigure) != 0);
  _BuildMenu();
  createWindows(s.core, pulseDesc(), parent, openFlags, s.menu.data(), s.menuCount);
  _BuildIds();
  createLabels();
  _LoadPreview();
  std::strcpy(s.titlePulse.Text, "Pulse");
  enterTitle(s.core, &s.titlePulse, nullptr, openFlags);
  announceMode(pulseDesc());
  // The pattern function opens on the view of the instrument's pattern mode.
  if (s.variant != 0) _EnterPatternView();
  setScreenLeds(pulseDesc());
  return s.core.client;
}

void _cbDigitalPulseGen(WM_MESSAGE* msg) {
  using namespace pulsegen;
  PulseState& s = m_Pulse;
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
    case msgs::kMsgBoxAnswer:
      // The composer gets the first chance at a box answer; the shared handler gets the rest.
      if (!answerComposerBox(msg)) answerBox(s.core, pulseDesc(), msg);
      return;
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) _OnMenuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kListSelChange:
      // Only list steps from an open choice editor count.
      if (msg->source == s.core.editor && s.core.editorKind == kEditorChoice) _OnListStep(static_cast<int>(msg->data.v));
      return;
    case msgs::kEditDone:
      if (s.table != 0 && msg->source == s.table)
        composerCellEdited();
      else
        WM_DefaultProc(msg);
      return;
    case msgs::kRepaint:
      paintInactive(s.core);
      return;
    case msgs::kClose:
      closeScreen(s.core);
      return;
    case msgs::kTakeFocus:
      _OnActivate();
      return;
    case msgs::kAskReactivate:
      answerActive(s.core, msg);
      return;
    case msgs::kReactivate:
      _OnReload();
      return;
    default:
      WM_DefaultProc(msg);
  }
}

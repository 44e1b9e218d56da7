// The arbitrary-waveform screen (function mode 1): the sample clock, amplitude and offset
// of the selected channel, the active segment and the common segment of coupled
// channels, the segment-jump source and timing, the arbitrary-memory format, deleting all
// segments, and the frequency at which the active segment plays. Its "Wave Composer" item
// opens the wave composer over the work area, and the soft-key column then shows the
// composer's commands.
#include <array>
#include <cctype>
#include <cstring>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/PairEditor.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenFields.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/StdWavePictures.h"
#include "gui/screens/WaveComposer.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/EditCombCtrl.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"

void _cbArbGen(WM_MESSAGE* msg);

const MBDATA MBDeleteSegments = {"Do you really want\nto delete the entire\narbitrary memory?",
                                 (1222u << 16) | MB_ICON_QUESTION | MB_BUTTONS_NO_YES};

namespace {

using namespace screens;

// Attributes of the screen.
enum : std::uint16_t {
  kAttTarget = 1000,       // memory format: arbitrary, arbitrary + digital
  kAttResolution = 1001,   // one or two points per address
  kAttSampleClock = 1055,
  kAttOffset = 1074,
  kAttDeleteAll = 1222,
  kAttSegment = 1224,
  kAttJumpSource = 1225,
  kAttJumpTiming = 1226,
  kAttCommonSegment = 1227,  // two values: the segments of channels 1+2 and 3+4
  kAttDigitalOption = 1278,
  kAttSegmentLength = 2020,
  kCmdComposer = 9001,
};

// The menu's source: placeholder 1 is the amplitude of the output coupling.
constexpr std::array<MENU_SOURCE, 11> m_aArbGenMenu = {{
    {"Sample\nClock", kAttSampleClock},
    {"Amplitude", 1},
    {"Offset", kAttOffset},
    {"Active\nSegment", kAttSegment},
    {"Common\nSegment", kAttCommonSegment},
    {"Jump\nEvent", kAttJumpSource},
    {"Jump\nTiming", kAttJumpTiming},
    {"Wave\nComposer ", kCmdComposer},
    {"Wave\nResolution", kAttResolution},
    {"Waveform\nTarget", kAttTarget},
    {"Delete\nSegments", kAttDeleteAll},
}};
constexpr std::uint16_t kAllItems = 0x7FF;

// The soft-key column while the composer is open; "Update\nSegment" is the composer's own.
constexpr std::array<MENU_SOURCE, 4> m_aComposerMenu = {{
    {"Active\nSegment", kAttSegment},
    {"Update\nSegment", 0},
    {"Delete\nSegments", kAttDeleteAll},
    {"Download\nMethod", 1218},
}};
constexpr std::uint16_t kAllComposerItems = 0xF;
constexpr int kMarkedComposerItems = 2;  // the column while a segment is chosen or updated
constexpr std::uint16_t kCommonSegmentBit = 1u << 4;
constexpr std::uint16_t kDigitalBits = (1u << 8) | (1u << 9);
constexpr std::uint16_t kSlaveBits = (1u << 5) | kDigitalBits;
constexpr int kSkippedIndex = 3;  // the active segment is shown in the title

// The choice lists: the row is the attribute's value.
const char* const m_plbJumpSource[] = {"Bus", "External", nullptr};
const char* const m_plbJumpTiming[] = {"Coherent", "Immediate", nullptr};
const char* const m_plbResolution[] = {"1 Point", "2 Points", nullptr};
const char* const m_plbTarget[] = {"Arbitrary", "Arb+Digital", nullptr};

struct ChoiceItem {
  std::uint16_t attr;
  const char* const* texts;
  std::uint8_t tag;  // how the value is read and written
};
constexpr std::array<ChoiceItem, 4> m_aChoices = {{
    {kAttTarget, m_plbTarget, kGenAttU16},
    {kAttResolution, m_plbResolution, kGenAttU8},
    {kAttJumpSource, m_plbJumpSource, kGenAttU16},
    {kAttJumpTiming, m_plbJumpTiming, kGenAttU8},
}};

// The six display fields, by place: the first five show an attribute of the menu, the
// sixth the frequency computed from the sample clock and the segment's length.
enum FieldSlot { kSlotClock, kSlotAmplitude, kSlotOffset, kSlotSource, kSlotTiming, kSlotFrequency, kSlots };
struct FieldPlace {
  const char* label;
  int labelX, valueX, y, width;
};
constexpr std::array<FieldPlace, kSlots> m_aFieldPlaces = {{
    {"SCLK:", 87, 119, 152, 110},
    {"AMPL:", 230, 262, 152, 60},
    {"OFFS:", 230, 262, 168, 60},
    {"SELECT SOURCE:", 119, 203, 76, 20},
    {"SELECT TIMING:", 119, 203, 97, 20},
    {"FREQ:", 87, 119, 168, 110},
}};
constexpr int kFieldIdBase = 528;
constexpr int kStaticHeight = 13;

constexpr int kListId = 272;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr std::uint16_t kLevelMask = 0x40A;
constexpr std::uint16_t kPairMaximum = 32000;
constexpr std::uint8_t kPairDigits = 5;
constexpr GUI_COLOR kCaptionColour = kWhite;
constexpr std::uint16_t kPeriodUnitBit = 2;  // GUI_HUNIT: period display
constexpr int kPreviewX = 115;
constexpr int kPreviewY = 27;
constexpr std::uint16_t kPreviewOptions = 0x10C2;

struct ArbGenState {
  ScreenCore core;
  WM_HWIN composer;  // the wave composer's client, 0 when closed
  WM_HWIN pairCaption;
  std::array<MENU, m_aArbGenMenu.size()> menu;
  int menuCount;
  std::array<FieldRecord, kSlots> fields;
  std::array<MENU, 2> title;  // "Arbitrary" and "Seg #n"
  char text[100];
  char freqText[kNumTextSize];
  std::uint32_t segmentLength;  // 2020: points of the active segment
  std::uint16_t segment;        // 1224
  std::uint16_t hunit;          // 2003
};

ArbGenState m_ArbGen;

bool _RefreshEditedItem(std::uint16_t attr);
void _OnEditorClosing(std::uint16_t attr);
void _OnChannelChanged();

const ScreenDesc kDesc = {
    screen_id::kArbitrary, _cbArbGen, {80, 19, 320, 152}, _RefreshEditedItem, _OnEditorClosing,
    _OnChannelChanged,     nullptr,  // the title levels stay when the screen is left
    false,                 false,
    true,  // a channel of another mode: the mode key, then the status bar
};

bool _IsAmplitude(std::uint16_t attr) {
  return attr == att::kAmplitudeDc || attr == att::kAmplitudeHv || attr == att::kAmplitudeLdc ||
         attr == att::kAmplitudeLhv;
}

std::uint16_t _ResolvePlaceholder(std::uint16_t) { return setAmplCmd(m_ArbGen.core.coupling); }

// The items this instrument offers: the common segment only with coupled channels, the
// memory format only with the digital option, and a coupled slave leaves the jump event
// and the memory format to its master.
std::uint16_t _MenuMask() {
  std::uint16_t mask = kAllItems;
  if (HW_GetWholeValue(att::kCoupleState) == 0) mask &= static_cast<std::uint16_t>(~kCommonSegmentBit);
  if (HW_GetWholeValue(kAttDigitalOption) == 0) mask &= static_cast<std::uint16_t>(~kDigitalBits);
  if (Main_SlaveMessage(0, nullptr) == 0) mask &= static_cast<std::uint16_t>(~kSlaveBits);
  return mask;
}

void _BuildMenu() {
  ArbGenState& s = m_ArbGen;
  if (s.composer != 0) {
    s.menuCount = buildMenu(m_aComposerMenu, kAllComposerItems, s.menu, nullptr);
    return;
  }
  s.menuCount = buildMenu(m_aArbGenMenu, _MenuMask(), s.menu, _ResolvePlaceholder);
  for (int i = 0; i < s.menuCount; ++i) {
    MENU& item = s.menu[static_cast<std::size_t>(i)];
    // The composer's item is marked as leading somewhere (the composer brings its own).
    if (item.Id == kCmdComposer) item.pSubMenu = s.menu.data();
  }
}

FieldRecord& _Slot(FieldSlot slot) { return m_ArbGen.fields[static_cast<std::size_t>(slot)]; }

FieldRecord* _FieldOf(std::uint16_t attr) {
  if (attr == 0) return nullptr;
  for (FieldRecord& f : m_ArbGen.fields)
    if (f.attr == attr && f.handle != 0) return &f;
  return nullptr;
}

// The place of an item's own field; -1 for an item without one.
int _PlaceOf(std::uint16_t id) {
  if (id == kAttSampleClock) return kSlotClock;
  if (_IsAmplitude(id)) return kSlotAmplitude;
  if (id == kAttOffset) return kSlotOffset;
  if (id == kAttJumpSource) return kSlotSource;
  if (id == kAttJumpTiming) return kSlotTiming;
  return -1;
}

// Whether an item of the menu has its own field at this place.
bool _PlaceTaken(const ArbGenState& s, int slot) {
  for (int i = 0; i < s.menuCount; ++i)
    if (_PlaceOf(s.menu[static_cast<std::size_t>(i)].Id) == slot) return true;
  return false;
}

// ---- texts of the fields ------------------------------------------------------------------

// The value of a failed read as the attribute bridge shows it.
void _FailedText(std::uint16_t attr, S_GenAtt& value, char* text) {
  text[0] = '\0';
  HW_AttValToStr(attr, &value, 0, text);
}

// Reads a real number; false (and the bridge's text of the failed read) when the
// instrument does not answer one.
bool _ReadReal(std::uint16_t attr, double* out, char* text) {
  S_GenAtt v;
  v.Clear();
  if (HW_GetValue(attr, &v) == 0) {
    switch (v.Tag()) {
      case kGenAttDouble:
        *out = v.Value<double>();
        return true;
      case kGenAttFloat:
        *out = v.Value<float>();
        return true;
      default:
        break;
    }
  }
  _FailedText(attr, v, text);
  return false;
}

void _FormatSampleClock(char* text) {
  double clock = 0;
  if (!_ReadReal(kAttSampleClock, &clock, text)) return;
  HW_dtostr(clock, "Sa/s", 0xB0C, 0, text);
  HW_ReductionSpanOfNumber(text, 2);
}

// The frequency at which the active segment plays (or its period): 0 without points.
void _FormatFrequency(char* text) {
  const ArbGenState& s = m_ArbGen;
  if (s.segmentLength == 0) {
    std::strcpy(text, "0");
    return;
  }
  double clock = 0;
  if (!_ReadReal(kAttSampleClock, &clock, text)) return;
  const double frequency = clock / static_cast<double>(s.segmentLength);
  if ((s.hunit & kPeriodUnitBit) != 0)
    HW_dtostr(1.0 / frequency, "s", 0x8309, 0, text);
  else
    HW_dtostr(frequency, "Hz", 0x30A, 0, text);
}

// A jump setting as the first three letters of its choice in capitals.
void _FormatChoiceAbbrev(std::uint16_t attr, const char* const* names, char* text) {
  S_GenAtt v;
  v.Clear();
  if (HW_GetValue(attr, &v) != 0 || (v.Tag() != kGenAttU8 && v.Tag() != kGenAttU16)) {
    _FailedText(attr, v, text);
    return;
  }
  const unsigned row = v.Tag() == kGenAttU8 ? v.Value<std::uint8_t>() : v.Value<std::uint16_t>();
  if (row >= 2) {
    _FailedText(attr, v, text);
    return;
  }
  int n = 0;
  for (const char* c = names[row]; *c != '\0' && n < 3; ++c)
    text[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  text[n] = '\0';
}

void _ReadSegmentLength() {
  ArbGenState& s = m_ArbGen;
  S_GenAtt v;
  v.Clear();
  s.segmentLength = HW_GetValue(kAttSegmentLength, &v) == 0 && v.Tag() == kGenAttU32 ? v.Value<std::uint32_t>() : 0;
}

// Reads one field's value into its STATIC.
void _RefreshSlot(FieldSlot slot) {
  ArbGenState& s = m_ArbGen;
  FieldRecord& f = _Slot(slot);
  if (f.handle == 0) return;
  char text[kNumTextSize] = "";
  switch (slot) {
    case kSlotClock:
      _FormatSampleClock(text);
      break;
    case kSlotFrequency:
      _FormatFrequency(text);
      std::strcpy(s.freqText, text);
      break;
    case kSlotSource:
    case kSlotTiming:
      if (f.attr == 0) return;
      _FormatChoiceAbbrev(f.attr, slot == kSlotSource ? m_plbJumpSource : m_plbJumpTiming, text);
      break;
    default:
      refreshField(f);
      return;
  }
  STATIC_SetText(f.handle, text);
}

// ---- fields -------------------------------------------------------------------------------

// Fields are made from the menu in order until six exist (the sixth shows the
// frequency). Each item with a field of its own takes that place; an item without one
// (the composer's, on a coupled slave) takes the first place still free and shows
// nothing there, so the jump timing stays in its own row.
void _CreateFields() {
  ArbGenState& s = m_ArbGen;
  std::array<int, kSlots> ids{};  // 0: no field at that place
  std::array<std::uint16_t, kSlots> attrs{};
  int made = 0;
  for (int i = 0; i < s.menuCount && made < kSlots; ++i) {
    const MENU& item = s.menu[static_cast<std::size_t>(i)];
    if (i == kSkippedIndex || item.Id == kAttCommonSegment) continue;
    ++made;
    int slot = made == kSlots ? static_cast<int>(kSlotFrequency) : _PlaceOf(item.Id);
    if (slot < 0) {
      slot = 0;
      while (slot < kSlotFrequency && (ids[static_cast<std::size_t>(slot)] != 0 || _PlaceTaken(s, slot))) ++slot;
      if (slot == kSlotFrequency) continue;
    } else if (slot != kSlotFrequency) {
      attrs[static_cast<std::size_t>(slot)] = item.Id;
    }
    ids[static_cast<std::size_t>(slot)] = kFieldIdBase + i;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    FieldRecord& f = s.fields[static_cast<std::size_t>(slot)];
    const FieldPlace& p = m_aFieldPlaces[static_cast<std::size_t>(slot)];
    setupField(f, p.label, p.labelX, p.y, p.width, attrs[static_cast<std::size_t>(slot)]);
    f.valueX = static_cast<std::int16_t>(p.valueX);
    if (ids[static_cast<std::size_t>(slot)] == 0) continue;
    f.handle = createValueStatic(s.core, p.valueX, p.y, p.width, ids[static_cast<std::size_t>(slot)],
                                 slot == kSlotFrequency ? kGreyed : kWhite, kStaticHeight);
    _RefreshSlot(static_cast<FieldSlot>(slot));
  }
}

void _DeleteFields() {
  ArbGenState& s = m_ArbGen;
  deleteFields(s.fields, !s.core.active);
  for (FieldRecord& f : s.fields) f = FieldRecord{};
}

// ---- refreshes ----------------------------------------------------------------------------

void _SetSegmentTitle() {
  ArbGenState& s = m_ArbGen;
  char number[kNumTextSize] = "";
  S_GenAtt v;
  v.Clear();
  HW_SCPItostr(kAttSegment, &v, 0, number);
  if (v.Tag() == kGenAttU16) s.segment = v.Value<std::uint16_t>();
  MENU& level = s.title[1];
  std::memset(level.Text, 0, sizeof level.Text);
  std::snprintf(level.Text, sizeof level.Text, s.composer != 0 ? "Edit Seg#%.24s" : "Seg #%.24s", number);
}

void _LoadPreview() {
  if (m_ArbGen.segmentLength != 0)
    WFM_LoadWave(wfmArb.data(), kStdPicturePoints, kPreviewOptions, kPreviewX, kPreviewY);
  else
    WFM_LoadWave(wfmDC.data(), kDcPicturePoints, kPreviewOptions, kPreviewX, kPreviewY);
}

enum : int { kInvalidate = 1, kEveryField = 2, kTellStatusBar = 4 };

void _Refresh(int flags) {
  ArbGenState& s = m_ArbGen;
  _ReadSegmentLength();
  _RefreshSlot(kSlotClock);
  _RefreshSlot(kSlotFrequency);
  _LoadPreview();
  _SetSegmentTitle();
  if ((flags & kEveryField) != 0)
    for (const FieldSlot slot : {kSlotAmplitude, kSlotOffset, kSlotSource, kSlotTiming}) _RefreshSlot(slot);
  if ((flags & kInvalidate) != 0) WM_InvalidateWindow(s.core.client);
  if ((flags & kTellStatusBar) != 0) refreshStatusBar(s.core, kStatusEditEnded);
}

void _RefreshByAttr(std::uint16_t attr) {
  const ArbGenState& s = m_ArbGen;
  switch (attr) {
    case att::kChannel:
      _Refresh(s.core.active ? kInvalidate | kEveryField | kTellStatusBar : kTellStatusBar);
      return;
    case kAttSegment:
    case kAttCommonSegment:
      _Refresh(s.core.active ? kInvalidate | kTellStatusBar : kTellStatusBar);
      return;
    case kAttSampleClock:
      _RefreshSlot(kSlotClock);
      _RefreshSlot(kSlotFrequency);
      return;
    case kAttJumpSource:
      _RefreshSlot(kSlotSource);
      return;
    case kAttJumpTiming:
      _RefreshSlot(kSlotTiming);
      return;
    default:
      if (FieldRecord* f = _FieldOf(attr)) refreshField(*f);
      return;
  }
}

bool _RefreshEditedItem(std::uint16_t attr) {
  _RefreshByAttr(attr);
  return false;
}

// While an editor closes: the levels are refreshed after either (an amplitude may limit
// the offset and the other way round), and the pair editor's caption goes with it.
void _OnEditorClosing(std::uint16_t attr) {
  ArbGenState& s = m_ArbGen;
  if (_IsAmplitude(attr) || attr == kAttOffset) {
    _RefreshSlot(kSlotAmplitude);
    _RefreshSlot(kSlotOffset);
  }
  if (s.pairCaption != 0) WM_DeleteWindowEx(s.pairCaption, 1);
  s.pairCaption = 0;
}

// Menu and fields again after a change of channel, coupling or instrument state.
void _Rebuild() {
  ArbGenState& s = m_ArbGen;
  _BuildMenu();
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
  _DeleteFields();
  _CreateFields();
}

void _OnChannelChanged() {
  ArbGenState& s = m_ArbGen;
  if (s.composer != 0) {
    // The composer follows the channel itself.
    WM_InvalidateWindow(s.core.client);
    return;
  }
  readChoice(att::kOutputCoupling, s.core.coupling);
  _Rebuild();
  _Refresh(kInvalidate | kTellStatusBar);
  _RefreshSlot(kSlotSource);
  _RefreshSlot(kSlotTiming);
  refreshStatusBar(s.core, kStatusOtherMode);
}

// ---- editors ------------------------------------------------------------------------------

const ChoiceItem* _ChoiceOf(std::uint16_t attr) {
  for (const ChoiceItem& c : m_aChoices)
    if (c.attr == attr) return &c;
  return nullptr;
}

void _AskDeleteAll() {
  ArbGenState& s = m_ArbGen;
  if (s.core.messageBox != 0) return;
  s.core.messageBox = MESSAGEBOX_CreateAsChild(&MBDeleteSegments, 117, 53, 166, 66, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  WM_SetFocus(s.core.messageBox);
}

// The common segment: the segments of channels 1+2 and 3+4 side by side.
void _OpenPairEditor(int flags) {
  ArbGenState& s = m_ArbGen;
  if (flags == kCreateHidden) WM_Paint(s.core.client);
  s.pairCaption = STATIC_CreateAsChild("CH(1+2) CH(3+4)", GUI_TA_LEFT, 166, 73, 91, 17, s.core.client, 0, flags);
  // The small font of the sequence screen's same caption: it fits above the editor.
  STATIC_SetFont(s.pairCaption, &GUI_Font6x9);
  STATIC_SetTextColor(s.pairCaption, 0, kCaptionColour);
  STATIC_SetTextColor(s.pairCaption, 1, kCaptionColour);
  STATIC_SetBkColor(s.pairCaption, 0, kBlack);
  STATIC_SetMask(s.pairCaption, 0x10);
  const WM_HWIN editor = EDITCOMBCTRL_CreateAsChild(166, 84, 91, 15, s.core.client, kPairEditorId, flags);
  EDITCOMBCTRL_SetTextColor(editor, 2, kWhite);
  EDITCOMBCTRL_SetBkColor(editor, 2, kOrange);
  EDITCOMBCTRL_SetBkColor(editor, 4, kBlack);
  EDITCOMBCTRL_SetMask(editor, EDITCOMBCTRL_MASK_ENTER_TO_EDIT);
  EDITCOMBCTRL_SetMaxValue(editor, kPairMaximum, kPairDigits);
  EDITCOMBCTRL_SetValue(editor, readPair(kAttCommonSegment));
  editorOpened(s.core, editor, kEditorNumeric, kAttCommonSegment);
}

// The pair editor committed: both halves written, the upper (channels 1+2) first.
void _CommitPair(const std::uint32_t* pair) {
  ArbGenState& s = m_ArbGen;
  if (pair == nullptr) return;
  writePair(kAttCommonSegment, *pair);
  _RefreshByAttr(kAttSegment);
  closeEditor(s.core, kDesc, true);
}

// ---- the wave composer --------------------------------------------------------------------

// The field STATICs that reach past the composer's right edge go with the work area.
void _ShowFields(bool shown) {
  for (const FieldRecord& f : m_ArbGen.fields)
    if (f.handle != 0) shown ? WM_ShowWindow(f.handle) : WM_HideWindow(f.handle);
}

void _SetColumn(int count) {
  ArbGenState& s = m_ArbGen;
  MENU_SetMenu(s.core.menu, s.menu.data(), count);
  MENU_SetStartPos(s.core.menu, 0);
}

void _OpenComposer() {
  ArbGenState& s = m_ArbGen;
  _ShowFields(false);
  s.composer = WC_InitDialog(s.core.client);
  _BuildMenu();
  _SetColumn(s.menuCount);
  _SetSegmentTitle();
  WM_InvalidateWindow(s.core.client);
}

// The composer has gone (or is told to go): the normal column and fields again.
void _ForgetComposer() {
  ArbGenState& s = m_ArbGen;
  s.composer = 0;
  _BuildMenu();
  _SetColumn(s.menuCount);
  _ShowFields(true);
}

// A key the composer handed over; false for a key the shared protocol handles.
bool _OnComposerKey(WM_MESSAGE* msg) {
  ArbGenState& s = m_ArbGen;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (s.composer == 0 || msg->source != s.composer || info == nullptr) return false;
  switch (info->key) {
    case keys::kCancel:
    case keys::kBack:
      _ForgetComposer();
      _RefreshByAttr(kAttSegment);
      WM_SetFocus(s.core.menu);
      _SetSegmentTitle();
      if (s.core.editor != 0) closeEditor(s.core, kDesc, true);
      return true;
    case keys::kSoft1:
    case keys::kSoft2:
      MENU_SetMenu(s.core.menu, s.menu.data(), kMarkedComposerItems);
      MENU_SetSel(s.core.menu, info->key - keys::kSoft1);
      WM_Paint(s.core.menu);
      return true;
    case keys::kSoft3:
      return true;
    case keys::kSoft4:
      MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
      MENU_SetSel(s.core.menu, -1);
      WM_Paint(s.core.menu);
      return true;
    default:
      // A mode or setup key: the composer has deleted itself.
      if (keys::isModeKey(info->key)) _ForgetComposer();
      return false;
  }
}

void _OpenEditor(std::uint16_t id, int flags) {
  ArbGenState& s = m_ArbGen;
  if (id == kAttDeleteAll) {
    _AskDeleteAll();
    return;
  }
  if (id == kCmdComposer) {
    _OpenComposer();
    return;
  }
  if (id == kAttCommonSegment) {
    _OpenPairEditor(flags);
    return;
  }
  if (const ChoiceItem* choice = _ChoiceOf(id)) {
    const long row = HW_GetWholeValue(id);
    const WM_HWIN list = createChoiceList(s.core, choice->texts, 176, 68, 76, 32, kListId, flags,
                                          choice->tag == kGenAttU8 ? static_cast<std::uint8_t>(row)
                                                                   : static_cast<std::uint16_t>(row));
    editorOpened(s.core, list, kEditorChoice, id);
    return;
  }
  WM_HWIN editor = 0;
  if (id == kAttSampleClock) {
    editor = createNumericEditor(s.core, 119, 69, 176, 23, kEditorId, flags, kEditorTextLength, 0, id, 0);
  } else if (id == kAttSegment) {
    editor = createNumericEditor(s.core, 160, 69, 80, 23, kEditorId, flags, kEditorTextLength, 0, id, 0);
  } else {
    const FieldRecord* f = _FieldOf(id);
    editor = createNumericEditor(s.core, 144, 69, 140, 23, kEditorId, flags, kEditorTextLength,
                                 id == kAttOffset ? kLevelMask : 0, id, f != nullptr ? f->handle : 0);
  }
  editorOpened(s.core, editor, kEditorNumeric, id);
}

void _OnMenuChoice(std::uint16_t id) {
  int flags = kCreateShown;
  if (beginMenuChoice(m_ArbGen.core, kDesc, id, &flags)) _OpenEditor(id, flags);
}

void _OnChoiceRow(int row) {
  const ArbGenState& s = m_ArbGen;
  const ChoiceItem* choice = _ChoiceOf(s.core.editorAttr);
  if (choice == nullptr || row < 0) return;
  writeChoice(choice->attr, choice->tag, row);
}

// ---- messages -----------------------------------------------------------------------------

void _OnBoxAnswer(WM_MESSAGE* msg) {
  ArbGenState& s = m_ArbGen;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (answer == nullptr || answer->id != kAttDeleteAll) {
    answerBox(s.core, kDesc, msg);
    return;
  }
  const bool yes = answer->answer == MB_ANSWER_YES;
  // The shared answer closes the box; the screen's own Yes writes the deletion.
  MESSAGEBOX_ANSWER shared = *answer;
  shared.answer = MB_ANSWER_NO;
  WM_MESSAGE copy = *msg;
  copy.data.p = &shared;
  answerBox(s.core, kDesc, &copy);
  if (!yes) return;
  S_GenAtt none;
  none.Clear();
  none.SetTag(kGenAttU8);
  HW_SetValue(kAttDeleteAll, &none);
  _RefreshByAttr(kAttSegment);
}

bool _PanelLocked() {
  const FwCB* fw = GUI_GetFwCB();
  return fw != nullptr && fw->IsRemoteIntfLocked != nullptr && fw->IsRemoteIntfLocked() != 0;
}

// 144: an attribute changed elsewhere.
void _OnAttrChanged(std::uint16_t attr) {
  ArbGenState& s = m_ArbGen;
  if (_PanelLocked()) return;
  if (s.core.editor != 0) {
    _RefreshByAttr(s.core.editorAttr);
    closeEditor(s.core, kDesc, s.core.active != 0);
    if (!s.core.active) MENU_SetSel(s.core.menu, -1);
  }
  if (attr == att::kChannel) readChoice(att::kChannel, s.core.channel);
  if (attr == kAttSegment) _RefreshByAttr(kAttSegment);
}

void _OnKey(WM_MESSAGE* msg) {
  ArbGenState& s = m_ArbGen;
  if (_OnComposerKey(msg)) return;
  if (!handleKey(s.core, kDesc, msg)) WM_DefaultProc(msg);
}

void _OnPaint() {
  ArbGenState& s = m_ArbGen;
  if (s.composer != 0) {
    // The work area belongs to the composer.
    paintBegin(s.core, false);
    return;
  }
  paintBegin(s.core);
  drawFieldLabels(std::span<const FieldRecord>(s.fields.data(), kSlotFrequency), kLabelGreen);
  const FieldRecord& freq = _Slot(kSlotFrequency);
  drawSmallText(freq.label, freq.labelX, freq.y, kGreyed);
  if (!s.core.active) {
    drawFieldValues(std::span<const FieldRecord>(s.fields.data(), kSlotSource));
    drawSmallText(s.freqText, freq.valueX, freq.y, kGreyed);
  } else {
    for (const FieldSlot slot : {kSlotSource, kSlotTiming})
      if (_Slot(slot).handle != 0) WM_InvalidateWindow(_Slot(slot).handle);
  }
  paintEnd(s.core);
}

void _OnActivate() {
  ArbGenState& s = m_ArbGen;
  _SetSegmentTitle();
  DT_AddMenuLevel(&s.title[1]);
  WM_ShowWindow(s.core.frame);
  WM_ShowWindow(s.core.client);
  WM_ShowWindow(s.core.menu);
  readChoice(att::kChannel, s.core.channel);
  _Refresh(kEveryField);
  readByteChoice(att::kHorizontalUnit, s.hunit);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (s.fields[static_cast<std::size_t>(slot)].handle == 0) continue;
    WM_ShowWindow(s.fields[static_cast<std::size_t>(slot)].handle);
    _RefreshSlot(static_cast<FieldSlot>(slot));
  }
  WM_SetFocus(s.core.menu);
  s.core.active = 1;
}

void _OnReload() {
  ArbGenState& s = m_ArbGen;
  reloadBegin(s.core, kDesc);
  if (s.composer != 0) {
    WM_MESSAGE close{msgs::kClose, s.composer, s.core.client, {0}};
    WM__SendMessage(s.composer, &close);
    _ForgetComposer();
    WM_SetFocus(s.core.menu);
  }
  readChoice(att::kChannel, s.core.channel);
  readChoice(att::kOutputCoupling, s.core.coupling);
  _Rebuild();
  WM_InvalidateWindow(s.core.menu);
  _Refresh(kInvalidate);
  _RefreshSlot(kSlotFrequency);
  reloadEnd(s.core);
}

void _OnDelete() {
  ArbGenState& s = m_ArbGen;
  s.composer = 0;  // deleted with the client
  deleteFields(s.fields, false);
  if (s.pairCaption != 0) WM_DeleteWindowEx(s.pairCaption, 0);
  s.pairCaption = 0;
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
}

}  // namespace

WM_HWIN ArbGen_InitDialog(WM_HWIN parent, int openFlags) {
  ArbGenState& s = m_ArbGen;
  s = ArbGenState{};
  readByteChoice(att::kHorizontalUnit, s.hunit);
  readChoice(att::kChannel, s.core.channel);
  readChoice(att::kOutputCoupling, s.core.coupling);
  _BuildMenu();
  createWindows(s.core, kDesc, parent, openFlags, s.menu.data(), s.menuCount);
  _CreateFields();
  _Refresh(0);
  std::strcpy(s.title[0].Text, "Arbitrary");
  enterTitle(s.core, &s.title[0], &s.title[1], openFlags);
  announceMode(kDesc);
  refreshStatusBar(s.core, kStatusOpened);
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbArbGen(WM_MESSAGE* msg) {
  ArbGenState& s = m_ArbGen;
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
      _OnBoxAnswer(msg);
      return;
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) _OnMenuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kListSelChange:
      if (msg->source == s.core.editor && s.core.editorKind == kEditorChoice) _OnChoiceRow(static_cast<int>(msg->data.v));
      return;
    case msgs::kEditDone:
      if (msg->source == s.core.editor && s.core.editorAttr == kAttCommonSegment)
        _CommitPair(static_cast<const std::uint32_t*>(msg->data.p));
      return;
    case msgs::kAttrChanged:
      _OnAttrChanged(static_cast<std::uint16_t>(msg->data.v));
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

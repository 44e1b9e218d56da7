// The standard-waveform screen (function mode 0): one of nine shapes with its frequency,
// amplitude, offset and the shape's own parameters on the selected channel, and a
// preview of the shape.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenFields.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/StdWavePictures.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"

// Declared ahead because kDesc names it as the screen's callback before it is defined at the end
// of the file.
void _cbFuncGen(WM_MESSAGE* msg);

namespace {

using namespace screens;

// Attributes of the screen.
enum : std::uint16_t {
  kAttFrequency = 1054,
  kAttClockSource = 1056,
  kAttShape = 1061,
  kAttOffset = 1074,
  kAttSinePhase = 1085,
  kAttTriPhase = 1086,
  kAttDutyCycle = 1087,
  kAttRampDelay = 1088,
  kAttRampRise = 1089,
  kAttRampFall = 1090,
  kAttSincCycles = 1091,
  kAttGaussExponent = 1092,
  kAttExpExponent = 1093,
  kAttDcLevel = 1094,
  kAttStdClock = 2010,
  kAttPeriod = 4003,
};

// Shapes (the values of 1061).
constexpr std::uint16_t kSine = 0;
constexpr std::uint16_t kSquare = 2;
constexpr std::uint16_t kRamp = 3;
constexpr std::uint16_t kSinc = 4;
constexpr std::uint16_t kGaussian = 5;
constexpr std::uint16_t kNoise = 7;
constexpr std::uint16_t kDc = 8;
// kShapes counts the shapes and sizes every table indexed by shape value; a value from kShapes up
// falls back to Noise's mask in _BuildMenu and to Sine's picture in _LoadPreview.
constexpr std::uint16_t kShapes = 9;

// The list's rows in shape values: DC is row 7 and Noise row 8.
constexpr std::array<std::uint16_t, kShapes> gb_aWFMI = {0, 1, 2, 3, 4, 5, 6, 8, 7};
// The list rows' texts, ending in nullptr; _SetShapeTitle also takes the shape's name from here
// through _RowOfShape.
const char* const m_plbStdShapes[kShapes + 1] = {"Sine",     "Triangle",    "Square", "Ramp",  "Sinc",
                                                 "Gaussian", "Exponential", "DC",     "Noise", nullptr};

// The menu's source: placeholders 1 phase, 2 delay, 3 and 4 the ramp's edges, 5 the
// exponent, 6 the amplitude.
constexpr std::array<MENU_SOURCE, 12> m_aFuncGenMenu = {{
    {"Wave\nShape", kAttShape},
    {"Frequency", kAttFrequency},
    {"Amplitude", 6},
    {"Offset", kAttOffset},
    {"Phase", 1},
    {"DCycle", kAttDutyCycle},
    {"Rise Time", 3},
    {"Fall Time", 4},
    {"Delay", 2},
    {"Exponent", 5},
    {"DC Level", kAttDcLevel},
    {"#Cycles", kAttSincCycles},
}};

// The records each shape shows, by shape value.
constexpr std::array<std::uint16_t, kShapes> m_aShapeMasks = {0x1F,  0x1F,  0x2F,  0x1CF, 0x80F,
                                                              0x20F, 0x20F, 0x0F, 0x401};

// Indexed by shape value, so Noise (7) and DC (8) stand in the opposite order to the list rows.
const std::array<const std::uint16_t*, kShapes> m_aPictures = {
    wfmSine.data(), wfmTri.data(),  wfmSquare.data(), wfmRamp.data(), wfmSinc.data(),
    wfmGaus.data(), wfmExpU.data(), wfmNoise.data(),  wfmDC.data()};

constexpr int kMenuItems = 12;
constexpr int kFields = 9;
constexpr int kFieldIdBase = 528;
// Field windows take kFieldIdBase plus their menu index (528 to 539 for twelve items), so the
// clock's id 540 follows all of them.
constexpr int kClockId = kFieldIdBase + kMenuItems;
constexpr std::uint16_t kPeriodUnitBit = 2;  // GUI_HUNIT: period display

// Positions.
constexpr int kMainLabelX = 87;
constexpr int kLevelLabelX = 231;
constexpr int kFirstRowY = 152;
constexpr int kSecondRowY = 168;
constexpr int kWideValue = 108;
constexpr int kParamTop = 35;
constexpr int kParamStep = 13;
// Added to the y of every parameter row under LDC coupling.
constexpr int kLdcShift = 12;
constexpr int kClockX = 119;
constexpr int kPreviewX = 115;
constexpr int kPreviewY = 27;
constexpr std::uint16_t kPreviewOptions = 0x10C1;
constexpr int kListId = 272;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
// Offset, the exponential exponent and DC level take the level mask; rise and fall time take the
// edge mask.
constexpr std::uint16_t kLevelMask = 0x40A;
constexpr std::uint16_t kEdgeMask = 0x80;

// Fields at a place of their own; the shape's other parameters stand in rows.
struct FieldPlace {
  std::uint16_t attr;
  const char* label;
  int x, y, width;
};
// The amplitude attributes share one place, as do Frequency and Period, of which _BuildMenu never
// shows both.
constexpr std::array<FieldPlace, 10> m_aFieldPlaces = {{
    {kAttFrequency, "FREQ:", kMainLabelX, kFirstRowY, kWideValue},
    {kAttPeriod, "PER:", kMainLabelX, kFirstRowY, kWideValue},
    {att::kAmplitudeDc, "AMPL:", kLevelLabelX, kFirstRowY, kWideValue},
    {att::kAmplitudeHv, "AMPL:", kLevelLabelX, kFirstRowY, kWideValue},
    {att::kAmplitudeLdc, "AMPL:", kLevelLabelX, kFirstRowY, kWideValue},
    {att::kAmplitudeLhv, "AMPL:", kLevelLabelX, kFirstRowY, kWideValue},
    {kAttOffset, "OFFS:", kLevelLabelX, kSecondRowY, kWideValue},
    {kAttDcLevel, "DC LEVEL:", kMainLabelX, kFirstRowY, kWideValue},
    {kAttGaussExponent, "EXP:", 261, kParamTop, 20},
    {kAttExpExponent, "EXP:", 220, kParamTop, 30},
}};

// One instance holds the screen; only the first menuCount items and fieldCount fields are live,
// and fields follow the menu's order with the shape item left out.
struct FuncGenState {
  ScreenCore core;
  WM_HWIN clock;  // the sample-clock STATIC; none with shape DC
  std::array<MENU, kMenuItems> menu;
  int menuCount;
  std::array<FieldRecord, kFields> fields;
  int fieldCount;
  std::array<MENU, 2> title;  // "Standard" and the shape's name
  std::uint16_t shape;
  // The unit byte as last read; _OnActivate compares a fresh read with it to choose a rebuild.
  std::uint16_t hunit;
  std::uint8_t softKey;  // a soft key from the open editor is on its way to the MENU
  // Scratch buffer for the clock and frequency texts.
  char text[kNumTextSize];
};

FuncGenState m_FuncGen;

bool _RefreshEditedItem(std::uint16_t attr);
void _RefreshDependents(std::uint16_t attr);
void _OnChannelChanged();
void _OnLeaving();

const ScreenDesc kDesc = {
    screen_id::kStandard, _cbFuncGen, {80, 19, 320, 178}, _RefreshEditedItem, _RefreshDependents,
    _OnChannelChanged,    _OnLeaving,
};

// Limits every loop to the live records.
std::span<FieldRecord> _Fields() { return {m_FuncGen.fields.data(), static_cast<std::size_t>(m_FuncGen.fieldCount)}; }

bool _PeriodShown() { return (m_FuncGen.hunit & kPeriodUnitBit) != 0; }

int _RowOfShape(std::uint16_t shape) {
  for (std::size_t row = 0; row < gb_aWFMI.size(); ++row)
    if (gb_aWFMI[row] == shape) return static_cast<int>(row);
  // An unknown shape gives row 0, the Sine row.
  return 0;
}

std::uint16_t _ResolvePlaceholder(std::uint16_t placeholder) {
  const FuncGenState& s = m_FuncGen;
  // Placeholder 1 gives Triangle's phase for every shape but Sine, 5 the exponential exponent for
  // every shape but Gaussian; 6 and any other value give the amplitude attribute of the current
  // coupling.
  switch (placeholder) {
    case 1:
      return s.shape == kSine ? kAttSinePhase : kAttTriPhase;
    case 2:
      return kAttRampDelay;
    case 3:
      return kAttRampRise;
    case 4:
      return kAttRampFall;
    case 5:
      return s.shape == kGaussian ? kAttGaussExponent : kAttExpExponent;
    default:
      return setAmplCmd(s.core.coupling);
  }
}

void _BuildMenu() {
  FuncGenState& s = m_FuncGen;
  // Bit i shows record i: Sine's 0x1F gives Wave Shape, Frequency, Amplitude, Offset and Phase;
  // DC's 0x401 gives only Wave Shape and DC Level.
  const std::uint16_t mask = s.shape < kShapes ? m_aShapeMasks[s.shape] : m_aShapeMasks[kNoise];
  s.menuCount = buildMenu(m_aFuncGenMenu, mask, s.menu, _ResolvePlaceholder);
  // With the period unit the Frequency item is turned into Period in place, its text zeroed whole
  // before the new label is copied.
  if (!_PeriodShown()) return;
  for (int i = 0; i < s.menuCount; ++i) {
    MENU& item = s.menu[static_cast<std::size_t>(i)];
    if (item.Id != kAttFrequency) continue;
    std::memset(item.Text, 0, sizeof item.Text);
    std::strcpy(item.Text, "Period");
    item.Id = kAttPeriod;
  }
}

// nullptr when the attribute has no field in the current menu, e.g. Frequency under DC or with the
// period unit.
FieldRecord* _FieldOf(std::uint16_t attr) {
  for (FieldRecord& f : _Fields())
    if (f.attr == attr) return &f;
  return nullptr;
}

bool _IsAmplitude(std::uint16_t attr) {
  return attr == att::kAmplitudeDc || attr == att::kAmplitudeHv || attr == att::kAmplitudeLdc ||
         attr == att::kAmplitudeLhv;
}

// The label of a shape parameter: the item's text in capitals and a colon.
void _ParamLabel(const MENU& item, char* label, std::size_t size) {
  std::size_t n = 0;
  // The loop leaves room for the colon and terminator: "DCycle" gives "DCYCLE:", and a longer text
  // is cut to size minus two characters.
  for (const char* c = item.Text; *c != '\0' && n + 2 < size; ++c)
    label[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  label[n++] = ':';
  label[n] = '\0';
}

int _ParamLabelX(std::uint16_t shape) {
  switch (shape) {
    case kSquare:
      return 227;
    case kRamp:
      return 115;
    case kSinc:
      return 237;
    default:
      return 239;
  }
}

void _SetClockText() {
  FuncGenState& s = m_FuncGen;
  // No clock STATIC exists while the shape is DC.
  if (s.clock == 0) return;
  if (HW_GetWholeValue(kAttClockSource) != 0)
    std::strcpy(s.text, "EXTERNAL");
  else
    formatField(kAttStdClock, s.text);
  STATIC_SetText(s.clock, s.text);
}

// The frequency field's text: the formatted value with two digits fewer, so that the
// unit fits the field whole.
void _SetFrequencyText() {
  FuncGenState& s = m_FuncGen;
  // Skipped when there is no frequency field or the period is shown.
  if (FieldRecord* f = _FieldOf(kAttFrequency); f != nullptr && !_PeriodShown()) {
    formatField(kAttFrequency, s.text);
    HW_ReductionSpanOfNumber(s.text, 2);
    STATIC_SetText(f->handle, s.text);
  }
}

void _CreateFields() {
  FuncGenState& s = m_FuncGen;
  s.fieldCount = 0;
  int param = 0;
  // The shape item gets no field; its name shows in the title instead.
  for (int i = 0; i < s.menuCount && s.fieldCount < kFields; ++i) {
    const MENU& item = s.menu[static_cast<std::size_t>(i)];
    if (item.Id == kAttShape) continue;
    FieldRecord& f = s.fields[static_cast<std::size_t>(s.fieldCount++)];
    const auto place = std::find_if(m_aFieldPlaces.begin(), m_aFieldPlaces.end(),
                                    [&item](const FieldPlace& p) { return p.attr == item.Id; });
    if (place != m_aFieldPlaces.end()) {
      setupField(f, place->label, place->x, place->y, place->width, item.Id);
    } else {
      // A parameter of the shape: the rows from the top of the preview down.
      char label[kFieldLabelSize];
      _ParamLabel(item, label, sizeof label);
      // Parameters stack down in menu order: Ramp's Rise Time, Fall Time and Delay land at y 35,
      // 48 and 61, or 47, 60 and 73 under LDC coupling.
      const int y = kParamTop + kParamStep * param++ + (s.core.coupling == kCouplingLdc ? kLdcShift : 0);
      setupField(f, label, _ParamLabelX(s.shape), y, s.shape == kSinc ? 20 : 36, item.Id);
    }
    // The id uses the menu index, not the field index, so it stays tied to its item although the
    // shape item is skipped.
    createField(s.core, f, kFieldIdBase + i);
  }
  // _DeleteFields, _SetClockText and _RefreshFrequencyField all rely on the clock handle being 0
  // under DC.
  if (s.shape != kDc) {
    s.clock = createValueStatic(s.core, kClockX, kSecondRowY, kWideValue, kClockId, kGreyed);
    _SetClockText();
  }
  // A field made again (a rebuild after remote use, a new shape or unit) shows the text a
  // refresh shows, not the full value that is wider than the field.
  _SetFrequencyText();
}

void _DeleteFields(bool repaint) {
  FuncGenState& s = m_FuncGen;
  if (s.clock != 0) WM_DeleteWindowEx(s.clock, repaint ? 1 : 0);
  // Handle and count are zeroed so that the next _CreateFields starts from empty.
  s.clock = 0;
  deleteFields(_Fields(), repaint);
  s.fieldCount = 0;
}

void _LoadPreview() {
  const FuncGenState& s = m_FuncGen;
  // DC uses its own point count.
  const std::uint16_t shape = s.shape < kShapes ? s.shape : kSine;
  WFM_LoadWave(m_aPictures[shape], shape == kDc ? kDcPicturePoints : kStdPicturePoints, kPreviewOptions, kPreviewX,
               kPreviewY);
}

void _SetShapeTitle() {
  MENU& level = m_FuncGen.title[1];
  // Zeroed whole and copied with one byte to spare, so the name always ends in a terminator.
  std::memset(level.Text, 0, sizeof level.Text);
  std::strncpy(level.Text, m_plbStdShapes[_RowOfShape(m_FuncGen.shape)], sizeof level.Text - 1);
}

// Menu, fields, preview and title after a change of shape, unit, channel or coupling.
void _Rebuild() {
  FuncGenState& s = m_FuncGen;
  // The menu comes first because the fields are built from its items; windows are deleted with
  // repaint only while the screen is inactive, an active screen instead invalidates the client
  // once at the end.
  _BuildMenu();
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
  _DeleteFields(!s.core.active);
  _CreateFields();
  _LoadPreview();
  _SetShapeTitle();
  if (s.core.active) WM_InvalidateWindow(s.core.client);
}

// The frequency and sample-clock texts and the preview after a change of frequency.
void _RefreshFrequencyField() {
  FuncGenState& s = m_FuncGen;
  // The preview is reloaded even when there is no clock.
  if (s.clock != 0) {
    _SetClockText();
    _SetFrequencyText();
  }
  _LoadPreview();
}

// After the frequency: fields, preview and the status bar (unless a soft key is on its
// way, which refreshes the status bar itself).
void _RefreshFrequency() {
  FuncGenState& s = m_FuncGen;
  _RefreshFrequencyField();
  // An inactive screen only updates its texts and preview.
  if (!s.core.active) return;
  WM_InvalidateWindow(s.core.client);
  // Clearing the flag tells _OnKey that this refresh ran during its forward, so _OnKey reports the
  // edit's end to the status bar itself.
  if (s.softKey != 0)
    s.softKey = 0;
  else
    refreshStatusBar(s.core, kStatusFrequency);
}

void _RefreshFieldValue(const FieldRecord& f) {
  // Frequency needs the shortened text, so it bypasses refreshField.
  if (f.attr == kAttFrequency) {
    _RefreshFrequencyField();
    return;
  }
  refreshField(f);
}

// After the shape: true when it changed and everything was rebuilt. The fields are read
// again when they were hidden (`wasHidden`: with the screen).
bool _RefreshShape(bool wasHidden = false) {
  FuncGenState& s = m_FuncGen;
  // The read starts from the current shape, so with no answer from the instrument the shape counts
  // as unchanged.
  std::uint16_t shape = s.shape;
  readChoice(kAttShape, shape);
  if (shape == s.shape) {
    if (!s.core.active) return false;
    // Hidden fields are shown and read again; visible ones are only repainted.
    const bool hidden = wasHidden || (s.fieldCount > 0 && WM_IsVisible(s.fields[0].handle) == 0);
    for (const FieldRecord& f : _Fields()) {
      if (hidden) {
        WM_ShowWindow(f.handle);
        _RefreshFieldValue(f);
      } else {
        WM_InvalidateWindow(f.handle);
      }
    }
    if (s.clock != 0) {
      if (hidden) WM_ShowWindow(s.clock);
      WM_InvalidateWindow(s.clock);
    }
    WM_InvalidateWindow(s.core.client);
    return false;
  }
  if (shape == kDc && s.clock != 0) STATIC_SetText(s.clock, "");
  // The shape is stored before _Rebuild, which takes mask, placeholders, label x and picture from
  // it.
  s.shape = shape;
  _Rebuild();
  return true;
}

// True only when a shape change rebuilt the menu.
bool _RefreshEditedItem(std::uint16_t attr) {
  switch (attr) {
    case kAttFrequency:
    case kAttPeriod:
      _RefreshFrequency();
      return false;
    case kAttShape:
      return _RefreshShape();
    default:
      return false;
  }
}

void _RefreshDependents(std::uint16_t attr) {
  // A change of any amplitude or of the offset refreshes all of these fields.
  if (_IsAmplitude(attr) || attr == kAttOffset) {
    for (const FieldRecord& f : _Fields())
      if (_IsAmplitude(f.attr) || f.attr == kAttOffset) refreshField(f);
  } else if (attr == kAttShape) {
    _RefreshFrequency();
  }
}

void _OnChannelChanged() {
  FuncGenState& s = m_FuncGen;
  // Shape and coupling are read for the new channel before the rebuild, which depends on both.
  readChoice(kAttShape, s.shape);
  readChoice(att::kOutputCoupling, s.core.coupling);
  _Rebuild();
  if (_FieldOf(kAttFrequency) != nullptr) _RefreshFrequencyField();
  refreshStatusBar(s.core, kStatusOtherMode);
}

// Removes the title level that _OnActivate adds.
void _OnLeaving() { DT_DeleteLastMenuLevel(); }

void _OpenEditor(std::uint16_t id, int flags) {
  FuncGenState& s = m_FuncGen;
  // The shape opens a list on its current row; _OnShapeRow writes each step.
  if (id == kAttShape) {
    const WM_HWIN list =
        createChoiceList(s.core, m_plbStdShapes, 167, 33, 76, 122, kListId, flags, _RowOfShape(s.shape));
    editorOpened(s.core, list, kEditorChoice, id);
    return;
  }
  std::uint16_t mask = 0;
  if (id == kAttOffset || id == kAttExpExponent || id == kAttDcLevel) mask = kLevelMask;
  if (id == kAttRampRise || id == kAttRampFall) mask = kEdgeMask;
  WM_HWIN editor = 0;
  // The frequency editor is wider and mirrors into no field, so the field keeps the shortened text
  // of _SetFrequencyText; other editors mirror into their field when one exists.
  if (id == kAttFrequency) {
    editor = createNumericEditor(s.core, 119, 69, 176, 23, kEditorId, flags, kEditorTextLength, mask, id, 0);
  } else {
    const FieldRecord* f = _FieldOf(id);
    editor = createNumericEditor(s.core, 144, 69, 140, 23, kEditorId, flags, kEditorTextLength, mask, id,
                                 f != nullptr ? f->handle : 0);
  }
  editorOpened(s.core, editor, kEditorNumeric, id);
}

void _OnMenuChoice(std::uint16_t id) {
  // beginMenuChoice may switch the flags to hidden when the choice replaces an open editor.
  int flags = kCreateShown;
  if (beginMenuChoice(m_FuncGen.core, kDesc, id, &flags)) _OpenEditor(id, flags);
}

// A step of the shape list: the instrument's shape follows at once.
void _OnShapeRow(int row) {
  FuncGenState& s = m_FuncGen;
  if (row < 0 || row >= kShapes) return;
  // A failed write (0) leaves the list as it was; s.shape is taken up only when the shape item is
  // refreshed.
  if (writeChoice(kAttShape, kGenAttU16, gb_aWFMI[static_cast<std::size_t>(row)]) == 0) return;
  // Read back so the selection shows the shape the instrument took, or the screen's shape when
  // there is no answer.
  std::uint16_t shape = s.shape;
  readChoice(kAttShape, shape);
  LISTBOXEX_SetSel(s.core.editor, _RowOfShape(shape));
  WM_InvalidateWindow(s.core.editor);
}

void _OnKey(WM_MESSAGE* msg) {
  FuncGenState& s = m_FuncGen;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  // softKey is raised around the forward to the MENU; at 0 afterwards _RefreshFrequency ran
  // meanwhile and skipped its status refresh, so the edit's end is reported here.
  if (info != nullptr && keys::isSoftKey(info->key) && s.core.editor != 0 && msg->source == s.core.editor) {
    s.softKey = 1;
    softKeyToMenu(s.core, msg);
    if (s.softKey == 0)
      refreshStatusBar(s.core, kStatusEditEnded);
    else
      s.softKey = 0;
    return;
  }
  if (!handleKey(s.core, kDesc, msg)) WM_DefaultProc(msg);
}

void _OnPaint() {
  FuncGenState& s = m_FuncGen;
  paintBegin(s.core);
  // Labels and the SCLK caption are drawn in every state; values and clock text are drawn from the
  // records only while the screen is inactive.
  drawFieldLabels(_Fields(), kLabelGreen);
  if (s.shape != kDc) drawSmallText("SCLK:", kMainLabelX, kSecondRowY, kGreyed);
  if (!s.core.active) {
    drawFieldValues(_Fields());
    if (s.clock != 0)
      if (const char* text = STATIC_GetText(s.clock); text != nullptr)
        drawSmallText(text, kClockX, kSecondRowY, kGreyed);
  } else if (s.menuCount > 3) {
    // While active, fields after the first three are repainted.
    for (std::size_t i = 3; i < static_cast<std::size_t>(s.fieldCount); ++i) WM_InvalidateWindow(s.fields[i].handle);
  }
  paintEnd(s.core);
}

void _OnActivate() {
  FuncGenState& s = m_FuncGen;
  // Read before the frame is shown, since showing it would hide that the fields need showing and
  // reading again.
  const bool wasHidden = WM_IsVisible(s.core.frame) == 0;
  s.core.active = 1;
  DT_AddMenuLevel(&s.title[1]);
  WM_ShowWindow(s.core.frame);
  WM_ShowWindow(s.core.client);
  WM_ShowWindow(s.core.menu);
  readChoice(att::kChannel, s.core.channel);
  std::uint16_t hunit = s.hunit;
  readByteChoice(att::kHorizontalUnit, hunit);
  // An unchanged unit leaves the shape check to choose between rebuild and re-show; a changed unit
  // rebuilds at once so Frequency and Period swap.
  if (hunit == s.hunit) {
    _RefreshShape(wasHidden);
  } else {
    s.hunit = hunit;
    _Rebuild();
  }
  WM_SetFocus(s.core.menu);
}

void _OnReload() {
  FuncGenState& s = m_FuncGen;
  reloadBegin(s.core, kDesc);
  readChoice(att::kChannel, s.core.channel);
  readChoice(kAttShape, s.shape);
  readChoice(att::kOutputCoupling, s.core.coupling);
  WM_InvalidateWindow(s.core.menu);
  _Rebuild();
  WM_InvalidateWindow(s.core.client);
  reloadEnd(s.core);
}

void _OnDelete() {
  FuncGenState& s = m_FuncGen;
  // The menu handle is zeroed after deletion.
  _DeleteFields(false);
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
}

}  // namespace

WM_HWIN FuncGen_InitDialog(WM_HWIN parent, int openFlags) {
  FuncGenState& s = m_FuncGen;
  // Reset, then filled from the instrument before anything is built: the mask depends on the
  // shape, the Period swap on the unit, placeholders on the coupling.
  s = FuncGenState{};
  readChoice(kAttShape, s.shape);
  readByteChoice(att::kHorizontalUnit, s.hunit);
  readChoice(att::kChannel, s.core.channel);
  readChoice(att::kOutputCoupling, s.core.coupling);
  _BuildMenu();
  // createWindows fills the core that _CreateFields then hands to createField.
  createWindows(s.core, kDesc, parent, openFlags, s.menu.data(), s.menuCount);
  _CreateFields();
  std::strcpy(s.title[0].Text, "Standard");
  _SetShapeTitle();
  enterTitle(s.core, &s.title[0], &s.title[1], openFlags);
  announceMode(kDesc);
  // The first frequency refresh writes the clock and frequency texts and loads the preview.
  _RefreshFrequency();
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbFuncGen(WM_MESSAGE* msg) {
  FuncGenState& s = m_FuncGen;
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
      answerBox(s.core, kDesc, msg);
      return;
    case msgs::kMenuCommand:
      // Menu commands count only from this screen's MENU, list changes only from the open choice
      // editor.
      if (msg->source == s.core.menu) _OnMenuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kListSelChange:
      if (msg->source == s.core.editor && s.core.editorKind == kEditorChoice) _OnShapeRow(static_cast<int>(msg->data.v));
      return;
    case msgs::kTakeFocus:
      _OnActivate();
      return;
    case msgs::kReactivate:
      _OnReload();
      return;
    default:
      // Any other message goes to the shared life-cycle handling, then to the default procedure.
      if (!handleLifeCycle(s.core, msg)) WM_DefaultProc(msg);
  }
}

// The sequence screen (function modes 2, normal sequences, and 3, advanced sequences):
// the active and the common sequence, sample clock, amplitude, offset, the sequencer's
// reset and, one level down ("Config"), how the sequencer advances and selects; a fixed
// picture of a sequenced waveform as its preview.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/PairEditor.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SeqCnfState.h"
#include "gui/screens/SeqTable.h"
#include "gui/screens/SeqWavePicture.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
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
#include "platform/guikit/GUI.h"

// Caption window of the common-sequence pair editor: set when that editor opens, deleted and
// zeroed when a dependent refresh runs, and zeroed on init and delete so a stale handle is never
// deleted twice.
WM_HWIN stComSeq = 0;

namespace seqcnf {

using namespace screens;

namespace {

// Each choice list ends with nullptr, and a row's index is the value written back. For example,
// Sequence Type row 1 becomes function mode 1 + kModeNormal = 3.
const char* const gb_plbSEQType[] = {"Normal", "Advanced", nullptr};
// Indexed by the advance-mode value: 1 is "Once", matching kAdvanceOnce. _SetFieldText shows these
// names upper-cased only for values 0 to 2.
const char* const m_plbAdvMode[] = {"Auto", "Once", "Step", nullptr};
const char* const gb_plbSelSource[] = {"Bus", "External", nullptr};
const char* const gb_plbSelTiming[] = {"Coherent", "Immediate", nullptr};
const char* const gb_plbJumpEvent[] = {"Bus", "Event", nullptr};

// Placeholders: 1 the amplitude of the output coupling, 2 the reset of the sequence type.
constexpr std::uint16_t kPhAmplitude = 1;
// Placeholders stand in menu and field records for attributes that depend on state; _Resolve turns
// them into real ids.
constexpr std::uint16_t kPhReset = 2;

// Main menu records. Bit i of the mask keeps record i, as _CreateFields does for the fields, so
// bit 1 is "Common Sequence".
constexpr std::array<MENU_SOURCE, 8> m_aSeqMainMenu = {{
    {"Active\nSequence", kAttSeqSelect},
    {"Common\nSequence", kAttCommonSeq},
    {"View\nTable", kIdViewTable},
    {"Sample\nClock", kAttSampleClock},
    {"Amplitude", kPhAmplitude},
    {"Offset", kAttOffset},
    {"Reset\nSequence", kPhReset},
    {"Config", kIdConfig},
}};
// Nine bits for eight records: every main entry is allowed unless cleared below.
constexpr std::uint16_t kMainMask = 0x1FF;
// Cleared in buildMenu when the coupling-state byte reads 0, which includes a failed read.
constexpr std::uint16_t kCommonSeqBit = 0x002;

// Records come in normal/advanced pairs (Advance Mode, Once Count, Sync Lock), so the masks, not
// the labels, decide which of each pair shows.
constexpr std::array<MENU_SOURCE, 10> m_aSeqConfigMenu = {{
    {"Sequence\n Type", att::kFunctionMode},
    {"Advance\nMode", kAttSeqAdvance},
    {"Advance\nMode", kAttAdvAdvance},
    {"Once\n Count", kAttOnceCount},
    {"Once\n Count", kAttAdvOnceCount},
    {"Select\n Source", kAttSelectSource},
    {"Select\n Timing", kAttSelectTiming},
    {"Jump\n Event", kAttJumpEvent},
    {"Sync\nLock", kAttSyncLock},
    {"Sync\nLock", kAttAdvSyncLock},
}};
constexpr std::uint16_t kConfigMask = 0x3FF;

// The Config menu's records by sequence type (normal, advanced) and advance mode (once or
// the others), then for a coupled slave, and for a coupled master.
struct ConfigMasks {
  // Bit masks over m_aSeqConfigMenu. For example, normal "once" 0x16B keeps records 0, 1, 3, 5, 6
  // and 8; slave "once" 0x109 narrows that to 0, 3 and 8; master 0x3FD removes only record 1, the
  // normal Advance Mode.
  std::uint16_t once, other, slaveOnce, slaveOther, master;
};
// Row 0 is normal sequences and row 1 advanced, chosen by seqType in _ConfigMask.
constexpr std::array<ConfigMasks, 2> kConfigMasks = {{
    {0x16B, 0x1E3, 0x109, 0x101, 0x3FD},
    {0x215, 0x285, 0x211, 0x201, 0x3FB},
}};
// The advance-mode value that picks the "once" masks, so Once Count shows only in that mode.
constexpr long kAdvanceOnce = 1;

// The bottom fields' records; normal sequences show 0-3, advanced ones 0-2 and 4.
constexpr std::array<MENU_SOURCE, kFields> m_aSeqFields = {{
    {"Sample\nClock", kAttSampleClock},
    {"Amplitude", kPhAmplitude},
    {"Offset", kAttOffset},
    {"Advance\nMode", kAttSeqAdvance},
    {"Advance\nMode", kAttAdvAdvance},
}};
// Field masks: 0x0F keeps records 0-3 (normal advance mode), 0x17 keeps 0-2 and 4 (advanced
// advance mode).
constexpr std::array<std::uint16_t, 2> kFieldMasks = {0x0F, 0x17};

// Field k gets window id 528 + k, so ids follow display slots rather than records.
constexpr int kFieldIdBase = 528;
constexpr int kFieldHeight13 = 13;
constexpr int kLabelX = 87;
constexpr int kFirstRowY = 152;
constexpr int kSecondRowY = 168;
constexpr int kPreviewX = 115;
constexpr int kPreviewY = 27;
// Passed unchanged to WFM_LoadWave together with the fixed picture.
constexpr std::uint16_t kPreviewOptions = 0x1084;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr int kListId = 272;
// Given only to the offset editor; every other numeric editor gets 0.
constexpr std::uint16_t kOffsetMask = 0x40A;
// The title strip, invalidated after a new active sequence changes the title text.
constexpr GUI_RECT kHeaderArea = {0, 0, 320, 20};

bool _RefreshEditedItem(std::uint16_t attr);
void _RefreshDependents(std::uint16_t attr);
// Drops the title level this screen pushed when the screen is left.
void _OnLeaving() { DT_DeleteLastMenuLevel(); }

}  // namespace

// The screen's single state instance; every handler below works on it.
SeqCnfState m_SeqCnf;
// Ties the screen id, callback, client rectangle and the edit, dependent and leave hooks together
// for the shared screen code.
const ScreenDesc kSeqDesc = {
    screen_id::kSequence, _cbSeqCnf, {80, 19, 320, 152}, _RefreshEditedItem, _RefreshDependents, nullptr,
    _OnLeaving,
};

namespace {

// All five slots, including unused ones whose zero handle callers skip.
std::span<FieldRecord> _Fields() { return m_SeqCnf.fields; }

// The first byte of an answer (0 when the read fails).
std::uint8_t _FirstByte(std::uint16_t id) {
  S_GenAtt v{};
  // A failed read yields 0, so the coupling state counts as off in buildMenu and as "not 1" in
  // _CoupledMaster.
  if (HW_GetValue(id, &v) != 0) return 0;
  return v.Value<std::uint8_t>();
}

// A choice as the instrument answers it (one byte or 16 bits); false when the read fails.
bool _ReadChoiceValue(std::uint16_t id, std::uint16_t& out) {
  S_GenAtt v{};
  if (HW_GetValue(id, &v) != 0) return false;
  // The instrument may answer a choice in one byte or 16 bits; the tag picks which one to read.
  out = v.Tag() == kGenAttU8 ? v.Value<std::uint8_t>() : v.Value<std::uint16_t>();
  return true;
}

void _ReadRunMode() {
  S_GenAtt v{};
  // On a failed read, the previous run mode stays.
  if (HW_GetValue(kAttRunMode, &v) == 0) m_SeqCnf.runMode = v.Value<std::uint8_t>();
}

// Amplitude follows the cached output coupling (for example, LDC gives 1070). Any other
// placeholder becomes the reset of the current sequence type.
std::uint16_t _Resolve(std::uint16_t placeholder) {
  if (placeholder == kPhAmplitude) return setAmplCmd(m_SeqCnf.core.coupling);
  return m_SeqCnf.seqType != 0 ? kAttAdvReset : kAttSeqReset;
}

bool _CoupledMaster() {
  // True only in run mode 0 with coupling not 1 and the two X attributes reading 1 and 0. A failed
  // byte read counts as 0.
  return m_SeqCnf.runMode == 0 && _FirstByte(att::kCoupleState) != 1 && _FirstByte(kAttXInstrumentState) == 1 &&
         HW_GetWholeValue(kAttXInstrumentMode) == 0;
}

std::uint16_t _ConfigMask() {
  const SeqCnfState& s = m_SeqCnf;
  const ConfigMasks& m = kConfigMasks[s.seqType != 0 ? 1 : 0];
  // The advance attribute is read fresh for the current type, so the mask follows a mode the user
  // just changed.
  const bool once = HW_GetWholeValue(s.seqType != 0 ? kAttAdvAdvance : kAttSeqAdvance) == kAdvanceOnce;
  std::uint16_t mask = kConfigMask & (once ? m.once : m.other);
  // A zero answer from Main_SlaveMessage selects the slave masks; otherwise the master mask
  // applies only when _CoupledMaster holds. Example: normal, Once, slave gives 0x3FF & 0x16B &
  // 0x109 = 0x109.
  if (Main_SlaveMessage(0, nullptr) == 0)
    mask &= once ? m.slaveOnce : m.slaveOther;
  else if (_CoupledMaster())
    mask &= m.master;
  return mask;
}

bool _IsAdvanceMode(std::uint32_t attr) { return attr == kAttSeqAdvance || attr == kAttAdvAdvance; }

bool _IsAmplitude(std::uint32_t attr) {
  return attr == att::kAmplitudeDc || attr == att::kAmplitudeHv || attr == att::kAmplitudeLdc ||
         attr == att::kAmplitudeLhv;
}

// The field's value as the screen shows it.
void _SetFieldText(const FieldRecord& f) {
  SeqCnfState& s = m_SeqCnf;
  // Unused slots have no window to write into.
  if (f.handle == 0) return;
  // Cleared first so a shorter value leaves no tail of the previous text.
  std::memset(s.text, 0, sizeof s.text);
  const auto attr = static_cast<std::uint16_t>(f.attr);
  std::uint16_t mode = 0;
  // Advance modes show their list name; a failed read or a value of 3 or more falls back to the
  // bridge's text.
  if (_IsAdvanceMode(attr) && _ReadChoiceValue(attr, mode) && mode < 3) {
    // Copies at most sizeof text - 1 characters, so the memset leaves the string terminated.
    for (std::size_t i = 0; m_plbAdvMode[mode][i] != '\0' && i + 1 < sizeof s.text; ++i)
      s.text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_plbAdvMode[mode][i])));
  } else {
    // A failed read shows what the bridge makes of it.
    HW_SCPItostr(attr, nullptr, 0, s.text);
    if (attr == kAttSampleClock) HW_ReductionSpanOfNumber(s.text, 2);
  }
  STATIC_SetText(f.handle, s.text);
}

void _CreateFields() {
  SeqCnfState& s = m_SeqCnf;
  // Fields are compacted: the k-th shown field goes into slot k whatever its record index.
  const std::uint16_t mask = kFieldMasks[s.seqType != 0 ? 1 : 0];
  int k = 0;
  for (std::size_t i = 0; i < m_aSeqFields.size(); ++i) {
    if ((mask & (1u << i)) == 0) continue;
    std::uint16_t attr = m_aSeqFields[i].id;
    if (attr == kPhAmplitude) attr = _Resolve(attr);
    // Normal trace: clock k0 at (119,152,108), amplitude k1 at (262,152,108), offset k2 at
    // (262,168,60); advance mode k3 is then moved to (139,168,80).
    int x = k == 0 ? 119 : 262;
    int y = k < 2 ? kFirstRowY : kSecondRowY;
    int w = k < 2 ? 108 : 60;
    if (_IsAdvanceMode(attr)) {
      x = 139;
      y = kSecondRowY;
      w = 80;
    }
    FieldRecord& f = s.fields[static_cast<std::size_t>(k)];
    f = FieldRecord{};
    f.labelX = f.valueX = static_cast<std::int16_t>(x);
    f.y = static_cast<std::int16_t>(y);
    f.width = w;
    f.attr = attr;
    f.handle = createValueStatic(s.core, x, y, w, kFieldIdBase + k, kWhite, kFieldHeight13);
    _SetFieldText(f);
    ++k;
  }
}

void _RebuildFields() {
  // Old windows go before new ones are made in the same slots.
  deleteFields(_Fields(), m_SeqCnf.core.active == 0);
  _CreateFields();
}

FieldRecord* _FieldOf(std::uint32_t attr) {
  // First live field showing attr, or null when none shows it, such as a hidden advance mode.
  for (FieldRecord& f : _Fields())
    if (f.handle != 0 && f.attr == attr) return &f;
  return nullptr;
}

void _LoadPreview() { WFM_LoadWave(dacwfmSeq.data(), kSeqPicturePoints, kPreviewOptions, kPreviewX, kPreviewY); }

// The screen's title into the first title entry, and into the title path: a second
// level "Config" goes first; the deepest level left is replaced, its id and sub-menu
// kept.
void _SetTitle() {
  // Title[0] doubles as the first title-path entry, so its text must be rebuilt before it is
  // re-added below.
  SeqCnfState& s = m_SeqCnf;
  MENU& t = s.title[0];
  std::memset(t.Text, 0, sizeof t.Text);
  if (s.seqType != 0) {
    std::strcpy(t.Text, "ASequenced ");
  } else {
    S_GenAtt v{};
    // Normal titles carry the active sequence number; advanced ones carry none.
    if (HW_GetValue(kAttSeqSelect, &v) == 0)
      std::snprintf(t.Text, sizeof t.Text, "Sequenced #%hu", v.Value<std::uint16_t>());
    else
      std::strcpy(t.Text, "Sequenced #");
  }
  // A "Config" second level is removed first so the deepest level below is the screen's own.
  if (DT_GetLevel() == 2)
    if (const MENU* second = DT_GetMenuLevelInfo(2); second != nullptr && std::strcmp(second->Text, "Config") == 0)
      DT_DeleteLastMenuLevel();
  if (const int n = DT_GetLevel(); n > 0) {
    const MENU* deepest = DT_GetMenuLevelInfo(n);
    // The replaced level's id and sub-menu move into title[0]; when title[0] is already that
    // level, nothing is copied.
    if (deepest != nullptr && deepest != &t) {
      t.Id = deepest->Id;
      t.pSubMenu = deepest->pSubMenu;
      t.NumSubItems = deepest->NumSubItems;
    }
    DT_DeleteLastMenuLevel();
  }
  DT_AddMenuLevel(&t);
}

WM_HWIN _CreateList(const char* const* texts, int x, int y, int w, int h, int flags, int row) {
  return createChoiceList(m_SeqCnf.core, texts, x, y, w, h, kListId, flags, row);
}

void _OpenEditor(std::uint16_t id, int flags) {
  SeqCnfState& s = m_SeqCnf;
  WM_HWIN editor = 0;
  std::uint8_t kind = kEditorChoice;
  std::uint16_t now = 0;
  switch (id) {
    case att::kFunctionMode:
      // Row 0 is Normal and row 1 is Advanced, preselected from seqType.
      editor = _CreateList(gb_plbSEQType, 175, 61, 66, 32, flags, s.seqType != 0 ? 1 : 0);
      break;
    case kAttSeqAdvance:
    case kAttAdvAdvance:
      // A failed read leaves now at 0, so the list opens on its first row.
      _ReadChoiceValue(id, now);
      editor = _CreateList(m_plbAdvMode, 167, 59, 66, 45, flags, now);
      break;
    case kAttSelectSource:
      _ReadChoiceValue(id, now);
      editor = _CreateList(gb_plbSelSource, 167, 59, 66, 32, flags, now);
      break;
    case kAttSelectTiming:
      _ReadChoiceValue(id, now);
      editor = _CreateList(gb_plbSelTiming, 167, 59, 82, 32, flags, now);
      break;
    case kAttJumpEvent:
      _ReadChoiceValue(id, now);
      editor = _CreateList(gb_plbJumpEvent, 167, 59, 58, 32, flags, now);
      break;
    case kAttCommonSeq: {
      // The pair editor's caption is kept so _RefreshDependents can delete it.
      const PairEditor pair = openPairEditor(s.core, id, flags);
      stComSeq = pair.caption;
      editor = pair.editor;
      kind = kEditorNumeric;
      break;
    }
    case kAttSeqSelect:
    case kAttSyncLock:
    case kAttAdvSyncLock:
      editor = createNumericEditor(s.core, 160, 69, 80, 23, kEditorId, flags, kEditorTextLength, 0, id, 0);
      kind = kEditorNumeric;
      break;
    case kAttSampleClock:
      editor = createNumericEditor(s.core, 119, 69, 176, 23, kEditorId, flags, kEditorTextLength, 0, id, 0);
      kind = kEditorNumeric;
      break;
    default: {
      // Ids no case handles open nothing and skip editorOpened.
      if (!_IsAmplitude(id) && id != kAttOffset && id != kAttOnceCount && id != kAttAdvOnceCount) return;
      const FieldRecord* f = _FieldOf(id);
      editor = createNumericEditor(s.core, 144, 69, 140, 23, kEditorId, flags, kEditorTextLength,
                                   id == kAttOffset ? kOffsetMask : 0, id, f != nullptr ? f->handle : 0);
      kind = kEditorNumeric;
      break;
    }
  }
  // Records the editor, its kind and attribute in the core; later messages are matched against
  // these.
  editorOpened(s.core, editor, kind, id);
}

// What Enter (or another menu choice) does before the open editor closes: 1 when the
// editor is then closed with the MENU refocused, 0 when not.
int _Complete(std::uint16_t id) {
  SeqCnfState& s = m_SeqCnf;
  switch (id) {
    case kAttSampleClock:
      // A sample-clock change only refreshes its own field text.
      if (const FieldRecord* f = _FieldOf(id)) _SetFieldText(*f);
      return 1;
    case kAttSeqSelect:
      // A new active sequence changes the title number, so the header and status bar are redrawn.
      _SetTitle();
      WM_InvalidateRect(s.core.client, &kHeaderArea);
      refreshStatusBar(s.core, kStatusOpened);
      return 1;
    case att::kFunctionMode:
      _LoadPreview();
      rebuildMenu();
      // The editor is closed before the fields are rebuilt. _SetTitle then drops "Config", so it
      // is pushed again.
      closeEditor(s.core, kSeqDesc, true);
      _RebuildFields();
      _SetTitle();
      pushSecondLevel("Config");
      refresh(3);
      return 0;
    case kAttSeqAdvance:
    case kAttAdvAdvance:
      if (const FieldRecord* f = _FieldOf(id)) _SetFieldText(*f);
      // The Config menu mask depends on Once, so the menu is rebuilt too.
      rebuildMenu();
      closeEditor(s.core, kSeqDesc, true);
      _RebuildFields();
      refresh(3);
      return 1;
    case kIdGoToStep:
    case kIdInsertStep:
      completeTableEditor(id);
      return 0;
    case kIdSelStep:
      return 0;
    default:
      return 1;
  }
}

bool _RefreshEditedItem(std::uint16_t attr) {
  // The close decision is ignored; this hook always reports false.
  _Complete(attr);
  return false;
}

void _RefreshDependents(std::uint16_t attr) {
  // Any dependent refresh removes an open common-sequence caption.
  if (stComSeq != 0) WM_DeleteWindowEx(stComSeq, 1);
  stComSeq = 0;
  if (const FieldRecord* f = _FieldOf(attr)) _SetFieldText(*f);
}

void _OnMenuChoice(std::uint16_t id) {
  SeqCnfState& s = m_SeqCnf;
  // With the table view's step editor open, choosing another item closes that editor and discards
  // the choice.
  if (s.core.painted && s.core.editor != 0 && s.core.editorAttr != id &&
      (s.core.editorAttr == kIdGoToStep || s.core.editorAttr == kIdInsertStep)) {
    // The table view's step editor and position list end without their action.
    closeEditor(s.core, kSeqDesc, true);
    return;
  }
  int flags = kCreateShown;
  // beginMenuChoice may cancel the choice or change how the editor is created.
  if (!beginMenuChoice(s.core, kSeqDesc, id, &flags)) return;
  if (flags == kCreateHidden && id == kAttCommonSeq) WM_Paint(s.core.client);
  switch (id) {
    case kAttSeqReset:
    case kAttAdvReset:
      // A reset id arrives through the placeholder and is written with no value.
      HW_SetValue(id, nullptr);
      return;
    case kIdConfig:
      // Level 2 makes buildMenu use the Config records and _ConfigMask.
      s.menuLevel = 2;
      rebuildMenu();
      pushSecondLevel("Config");
      WM_InvalidateWindow(s.core.client);
      return;
    case kIdViewTable:
      openTableView(true);
      return;
    case kIdApply:
    case kIdLoadTable:
    case kIdGoToStep:
    case kIdInsertStep:
    case kIdDeleteStep:
    case kIdDeleteTable:
      tableCommand(id, flags);
      return;
    default:
      _OpenEditor(id, flags);
  }
}

void _OnListRow(int row) {
  SeqCnfState& s = m_SeqCnf;
  switch (s.core.editorAttr) {
    case att::kFunctionMode: {
      // Each selection change is written at once; row 1 gives 3 and seqType 1.
      const int mode = row + kModeNormal;
      writeChoice(att::kFunctionMode, kGenAttU16, mode);
      s.seqType = mode != kModeNormal ? 1 : 0;
      return;
    }
    case kAttSeqAdvance:
    case kAttAdvAdvance:
    case kAttJumpEvent:
    case kAttSelectSource:
    case kAttSelectTiming:
      // For these lists the row itself is the value, as in the arrays above.
      writeChoice(s.core.editorAttr, kGenAttU16, row);
      return;
    default:
      return;
  }
}

void _OnPairCommit(const WM_MESSAGE* msg) {
  SeqCnfState& s = m_SeqCnf;
  const auto* value = static_cast<const std::uint32_t*>(msg->data.p);
  // A message without data writes nothing, but the title still updates and the editor still
  // closes.
  if (value != nullptr) writePair(kAttCommonSeq, *value);
  _Complete(kAttSeqSelect);
  closeEditor(s.core, kSeqDesc, true);
}

// Leaves for the screen of a mode key (the mode LEDs stay as they are).
void _LeaveForMode(int key) {
  SeqCnfState& s = m_SeqCnf;
  // When Main_SlaveMessage returns 0 the screen stays open.
  if (Main_SlaveMessage(s.core.client, &s.core.messageBox) == 0) return;
  DT_DeleteLastMenuLevel();
  WM_SetFocus(s.core.parent);
  WM_HideWindow(s.core.frame);
  s.core.active = 0;
  // Leaves only after the title level is dropped and the frame is hidden, so the main window opens
  // the next screen.
  sendToMain(s.core, msgs::kModeKey, key);
}

void _OnChannelKey(int channel) {
  SeqCnfState& s = m_SeqCnf;
  // Pressing the current channel again does nothing.
  if (channel == s.core.channel) return;
  // The table view is closed before the channel changes, since its draft belongs to the old
  // channel.
  closeTableView();
  writeWhole(att::kChannel, kGenAttU16, channel);
  s.core.channel = static_cast<std::uint16_t>(channel);
  const long coupled = HW_GetWholeValue(att::kCoupleState);
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  // An uncoupled channel in a non-sequence mode sends its mode key; for example mode 1 sends 129,
  // and an unknown mode sends kStd.
  if (coupled == 0 && mode != kModeNormal && mode != kModeAdvanced) {
    WM_SetFocus(s.core.parent);
    WM_HideWindow(s.core.frame);
    s.core.active = 0;
    refreshStatusBar(s.core, kStatusOtherMode);
    sendToMain(s.core, msgs::kModeKey, modeKeyOfMode(static_cast<int>(mode)).value_or(keys::kStd));
    return;
  }
  // The fields an open editor mirrors are about to be rebuilt.
  if (s.core.editor != 0) closeEditor(s.core, kSeqDesc, true);
  s.seqType = mode != kModeNormal ? 1 : 0;
  readChoice(att::kOutputCoupling, s.core.coupling);
  rebuildMenu();
  _RebuildFields();
  _SetTitle();
  if (s.menuLevel == 2) pushSecondLevel("Config");
  refresh(3);
  refreshStatusBar(s.core, kStatusOpened);
  // Both status entries are redrawn for the new channel.
  refreshStatusBar(s.core, kStatusOtherMode);
}

void _OnCancel() {
  SeqCnfState& s = m_SeqCnf;
  // Cancel unwinds one layer at a time: the editor first, then the table view, then the Config
  // level.
  if (s.core.editor != 0) {
    closeEditor(s.core, kSeqDesc, true);
  } else if (s.table != 0) {
    closeTableView();
  } else if (s.menuLevel == 2) {
    s.menuLevel = 1;
    rebuildMenu();
    _RebuildFields();
    DT_DeleteLastMenuLevel();
    WM_InvalidateWindow(s.core.client);
  }
}

void _OnSoftKey(WM_MESSAGE* msg) {
  SeqCnfState& s = m_SeqCnf;
  // A nonzero flag means this call is nested inside the forwarding below: it clears the flag and
  // only forwards.
  if (s.softKey != 0) {
    // A soft key handled while the first one is on its way.
    s.softKey = 0;
    softKeyToMenu(s.core, msg);
    WM_InvalidateWindow(s.core.menu);
    return;
  }
  s.softKey = 1;
  softKeyToMenu(s.core, msg);
  WM_InvalidateWindow(s.core.menu);
  // A cleared flag shows that a nested soft key arrived during forwarding, which updates the
  // status bar.
  if (s.softKey == 0)
    refreshStatusBar(s.core, kStatusSetupLeft);
  else
    s.softKey = 0;
}

void _OnKey(WM_MESSAGE* msg) {
  SeqCnfState& s = m_SeqCnf;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  // Enter and soft keys act only when the message comes from the open editor, or from the table
  // for soft keys.
  const bool fromEditor = s.core.editor != 0 && msg->source == s.core.editor;
  const bool fromTable = s.table != 0 && msg->source == s.table;
  switch (key) {
    case keys::kCancel:
    case keys::kBack:
      _OnCancel();
      return;
    case keys::kEnter:
      if (fromEditor && _Complete(s.core.editorAttr) != 0)
        closeEditor(s.core, kSeqDesc, true);
      else if (fromEditor)
        closeEditor(s.core, kSeqDesc, false);
      return;
    // Sequence and pattern keys are swallowed here.
    case keys::kSeq:
    case keys::kPattern:
      return;
    case keys::kStd:
    case keys::kArb:
      _LeaveForMode(key);
      return;
    case keys::kMod:
    case keys::kPulse:
      // Mod and Pulse leave only for a negative press count; otherwise they fall through to the
      // generic handling.
      if (info->pressedCount < 0) {
        _LeaveForMode(key);
        return;
      }
      break;
    default:
      break;
  }
  if (keys::isSoftKey(key)) {
    if (fromEditor || fromTable) _OnSoftKey(msg);
    return;
  }
  // Digit keys 1 to 4 select user channels 1 to 4.
  if (key >= '1' && key <= '4') {
    _OnChannelKey(key - '0');
    return;
  }
  if (!handleKey(s.core, kSeqDesc, msg)) WM_DefaultProc(msg);
}

void _OnPaint() {
  SeqCnfState& s = m_SeqCnf;
  // Nothing is painted while a message box is open.
  if (s.core.messageBox != 0) return;
  paintBegin(s.core, s.table == 0);
  drawSmallText("SCLK:", kLabelX, kFirstRowY, kLabelGreen);
  drawSmallText("ADV MOD:", kLabelX, kSecondRowY, kLabelGreen);
  // LDC coupling labels the first value POWER and has no OFFS label.
  if (s.core.coupling == kCouplingLdc) {
    drawSmallText("POWER:", 226, kFirstRowY, kLabelGreen);
  } else {
    drawSmallText("AMPL:", 230, kFirstRowY, kLabelGreen);
    drawSmallText("OFFS:", 230, kSecondRowY, kLabelGreen);
  }
  // Field values are drawn here only while core.active is 0.
  if (!s.core.active) {
    drawFieldValues(_Fields());
    if (s.table != 0) WM_Paint(s.table);
  }
  paintEnd(s.core);
}

void _OnActivate() {
  SeqCnfState& s = m_SeqCnf;
  // The title path is rebuilt before the frame shows, then the table's or Config's second level is
  // pushed.
  _SetTitle();
  if (s.table != 0)
    pushSecondLevel("Table");
  else if (s.menuLevel == 2)
    pushSecondLevel("Config");
  WM_ShowWindow(s.core.frame);
  WM_ShowWindow(s.core.client);
  WM_ShowWindow(s.core.menu);
  std::uint16_t channel = s.core.channel;
  // A failed read keeps the current channel.
  readChoice(att::kChannel, channel);
  if (channel != s.core.channel) {
    s.core.channel = channel;
    refresh(3);
  }
  if (s.table != 0) {
    WM_ShowWindow(s.table);
    WM_SetFocus(s.table);
  }
  for (const FieldRecord& f : _Fields()) {
    if (f.handle == 0) continue;
    WM_ShowWindow(f.handle);
    _SetFieldText(f);
  }
  const std::uint16_t runMode = s.runMode;
  _ReadRunMode();
  // The run mode feeds _CoupledMaster, so a change rebuilds the menu.
  if (runMode != s.runMode) rebuildMenu();
  // Clears the menu selection before the menu takes focus.
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  s.core.active = 1;
}

void _OnReload() {
  SeqCnfState& s = m_SeqCnf;
  reloadBegin(s.core, kSeqDesc);
  _ReadRunMode();
  WM_InvalidateWindow(s.core.menu);
  if (s.table != 0) {
    // The draft is read anew; the title keeps its one level "Table".
    dropTableView();
    // The table is dropped and reopened so its draft is read anew.
    openTableView(false);
  }
  readChoice(att::kChannel, s.core.channel);
  readChoice(att::kOutputCoupling, s.core.coupling);
  // Here only mode 3 counts as advanced.
  s.seqType = HW_GetWholeValue(att::kFunctionMode) == kModeAdvanced ? 1 : 0;
  rebuildMenu();
  _RebuildFields();
  // With the table open, its "Table" title stays as it is.
  if (s.table == 0) _SetTitle();
  if (s.menuLevel == 2) pushSecondLevel("Config");
  refresh(3);
  reloadEnd(s.core);
}

void _OnDelete() {
  SeqCnfState& s = m_SeqCnf;
  // All field windows and the table view go before the menu window.
  deleteFields(_Fields(), false);
  dropTableView();
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
  stComSeq = 0;
}

}  // namespace

void buildMenu() {
  SeqCnfState& s = m_SeqCnf;
  // The table view replaces both menu levels with its own menu.
  if (s.table != 0) {
    s.menuCount = buildTableMenu();
    return;
  }
  if (s.menuLevel == 2) {
    s.menuCount = screens::buildMenu(m_aSeqConfigMenu, _ConfigMask(), s.menu, _Resolve);
    return;
  }
  std::uint16_t mask = kMainMask;
  if (_FirstByte(att::kCoupleState) == 0) mask &= static_cast<std::uint16_t>(~kCommonSeqBit);
  s.menuCount = screens::buildMenu(m_aSeqMainMenu, mask, s.menu, _Resolve);
  for (int i = 0; i < s.menuCount; ++i)
    if (MENU& item = s.menu[static_cast<std::size_t>(i)]; item.Id == kIdViewTable) item.pSubMenu = s.menu.data();
}

void rebuildMenu() {
  SeqCnfState& s = m_SeqCnf;
  buildMenu();
  // Installs the new records and scrolls the menu back to its first item.
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
}

void pushSecondLevel(const char* name) {
  MENU& level = m_SeqCnf.title[1];
  // Zeroing before strncpy with size - 1 keeps the name terminated.
  level = MENU{};
  std::strncpy(level.Text, name, sizeof level.Text - 1);
  DT_AddMenuLevel(&level);
}

// Bit 2 rewrites field texts and bit 1 invalidates the client, so 3 does both and 0 does neither;
// the status bar is always refreshed.
void refresh(int flags) {
  SeqCnfState& s = m_SeqCnf;
  if (s.table != 0) {
    // The list's row count follows the draft.
    LISTCTRL_SetItemCount(s.table, static_cast<int>(s.draft.count));
    if (s.core.active) {
      MENU_SetSel(s.core.menu, -1);
      WM_SetFocus(s.core.menu);
    }
  }
  if ((flags & 2) != 0)
    for (const FieldRecord& f : _Fields()) _SetFieldText(f);
  if ((flags & 1) != 0) WM_InvalidateWindow(s.core.client);
  refreshStatusBar(s.core, 4);
}

}  // namespace seqcnf

WM_HWIN SeqCnf_InitDialog(WM_HWIN parent, int openFlags) {
  using namespace seqcnf;
  SeqCnfState& s = m_SeqCnf;
  // The state is reset first, so nothing from a previous opening survives.
  s = SeqCnfState{};
  stComSeq = 0;
  readChoice(att::kChannel, s.core.channel);
  readChoice(att::kOutputCoupling, s.core.coupling);
  _ReadRunMode();
  s.core.parent = parent;
  // Any mode other than 3 starts as Normal.
  s.seqType = HW_GetWholeValue(att::kFunctionMode) == kModeAdvanced ? 1 : 0;
  s.menuLevel = 1;
  // The menu is built before the windows because createWindows takes the records.
  buildMenu();
  createWindows(s.core, kSeqDesc, parent, openFlags, s.menu.data(), s.menuCount);
  _CreateFields();
  _LoadPreview();
  refresh(0);
  // The title path is emptied so _SetTitle starts from nothing.
  DT_RemoveAll();
  _SetTitle();
  if ((openFlags & WM_CF_SHOW) != 0) {
    s.core.active = 1;
    WM_SetFocus(s.core.menu);
  } else {
    s.core.active = 0;
  }
  // Forces function mode 2 or 3; for example, opening while mode 0 is set writes 2.
  writeWhole(att::kFunctionMode, kGenAttU16, s.seqType != 0 ? kModeAdvanced : kModeNormal);
  refreshStatusBar(s.core, kStatusOpened);
  setScreenLeds(kSeqDesc);
  return s.core.client;
}

void _cbSeqCnf(WM_MESSAGE* msg) {
  using namespace seqcnf;
  SeqCnfState& s = m_SeqCnf;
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
      if (!answerTableBox(msg)) answerBox(s.core, kSeqDesc, msg);
      return;
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) _OnMenuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kEditDone:
      // Only the common-sequence pair editor commits through this message.
      if (s.core.editor != 0 && msg->source == s.core.editor && s.core.editorAttr == kAttCommonSeq) _OnPairCommit(msg);
      return;
    case msgs::kListSelChange:
      // Selection changes count only from a choice list that is the open editor.
      if (msg->source == s.core.editor && s.core.editorKind == kEditorChoice) _OnListRow(static_cast<int>(msg->data.v));
      return;
    case msgs::kTakeFocus:
      _OnActivate();
      return;
    case msgs::kReactivate:
      _OnReload();
      return;
    default:
      if (!handleLifeCycle(s.core, msg)) WM_DefaultProc(msg);
  }
}

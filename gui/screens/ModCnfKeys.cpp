// The modulation screen's menu choices, field editors, after-edit actions and keys.
#include <algorithm>
#include <array>
#include <optional>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/screens/ModTables.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/ShellMessages.h"

using namespace modcnf;

namespace {

constexpr int kModListId = 272;
constexpr int kModEditorId = 256;
constexpr int kModEditorTextLength = 20;
constexpr std::uint16_t kModTypeListMask = 0x41;
constexpr std::uint16_t kModOffsetMask = 0x40A;
constexpr std::uint16_t kModTimeMask = 0x102;
// The result row _ShowSetResult gets when a PSK or QAM type is out of range.
constexpr int kModRowIllegalArgument = 123;

// A choice attribute's list and place.
struct ModChoice {
  std::uint16_t attr;
  const char* const* list;
  int x, y, w, h;
};
// An attribute listed here opens a list in the given rectangle; every other menu id opens a
// numeric editor.
const std::array<ModChoice, 17> m_aModChoices = {{
    {kAttType, m_plbModTypeFull, 169, 26, 62, 149},
    {kAttCarrierShape, m_plbSWPModWfms, 165, 40, 70, 44},
    {kAttAmShape, m_plbAMModWfms, 165, 40, 70, 58},
    {kAttFmShape, m_plbFMModWfmsFull, 165, 33, 70, 58},
    {kAttSweepDirection, m_plbSWPDir, 170, 53, 60, 32},
    {kAttChirpDirection, m_plbSWPDir, 170, 53, 60, 32},
    {kAttChirpAmDirection, m_plbSWPDir, 170, 53, 60, 32},
    {kAttSweepSpacing, m_plbSWPType, 162, 53, 75, 32},
    {kAttChirpSpacing, m_plbSWPType, 162, 53, 75, 32},
    {kAttChirpAmShape, m_plbSWPType, 162, 53, 75, 32},
    {kAttFhopDwellMode, m_plbHOPType, 170, 53, 60, 32},
    {kAttAhopDwellMode, m_plbHOPType, 170, 53, 60, 32},
    {kAttPskType, m_plbNPSK, 166, 26, 68, 110},
    {kAttPskCarrier, m_plbCWCtrl, 166, 65, 68, 32},
    {kAttQamCarrier, m_plbCWCtrl, 166, 65, 68, 32},
    {kAttQamType, m_plbNQAM, 165, 52, 70, 58},
    {kIdInsertLine, gb_plbInsStepMode, 170, 48, 50, 45},
}};

const ModChoice* _ModCnf_ChoiceOf(std::uint16_t attr) {
  if (attr == 0) return nullptr;
  const auto it = std::find_if(m_aModChoices.begin(), m_aModChoices.end(),
                               [attr](const ModChoice& c) { return c.attr == attr; });
  return it != m_aModChoices.end() ? &*it : nullptr;
}

bool _ModCnf_IsMarker(std::uint16_t attr) {
  return attr == kAttFskMarker || attr == kAttAskMarker || attr == kAttFhopMarker || attr == kAttAhopMarker ||
         attr == kAttPskMarker || attr == kIdEditLine || attr == kIdSymbolSize;
}

// The id of the selected MENU entry; 0 when none.
std::uint16_t _ModCnf_SelectedId() {
  const ModCnfState& s = m_ModCnf;
  const MENU* item = MENU_GetItem(s.core.menu, MENU_GetSel(s.core.menu));
  return item != nullptr ? item->Id : 0;
}

long _ModCnf_ListSelection(std::uint16_t attr) {
  // The type row comes from the screen's state, Insert Line always starts on row 1, any other list
  // on the instrument's value.
  switch (attr) {
    case kAttType:
      return m_ModCnf.type;
    case kIdInsertLine:
      return 1;  // " Below"
    default:
      return readWhole(attr);
  }
}

// A choice of the instrument's own is preset and written by the screen; the others by
// their binding.
bool _ModCnf_IsUnboundList(std::uint16_t attr) {
  // These lists are not bound to the editor: the type is applied at after-edit, the shapes per
  // step in _ModCnf_OnListChange.
  return attr == kAttType || attr == kAttCarrierShape || attr == kAttAmShape || attr == kAttFmShape ||
         attr == kIdInsertLine;
}

void _ModCnf_RefreshAttr(std::uint16_t attr) { _ModCnf_RefreshLabel(_ModCnf_FindLabel(attr)); }

// After the carrier state: the menu again, and the label under "CW:" shows the frequency
// when the carrier is on.
void _ModCnf_CarrierChanged(std::uint16_t attr) {
  ModCnfState& s = m_ModCnf;
  _ModCnf_BuildMenu();
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
  const int cw = _ModCnf_FindLabel(kAttCarrierFreq);
  // With the carrier on and no label showing kAttCarrierFreq, the carrier-state label is
  // retargeted to it; the label refreshed is then the frequency one if any, else the carrier-state
  // one.
  if (readWhole(attr) != 0 && cw < 0) {
    const int own = _ModCnf_FindLabel(attr);
    if (own >= 0) s.labels[static_cast<std::size_t>(own)].attr = kAttCarrierFreq;
  }
  const int shown = _ModCnf_FindLabel(kAttCarrierFreq);
  _ModCnf_RefreshLabel(shown >= 0 ? shown : _ModCnf_FindLabel(attr));
  WM_InvalidateWindow(s.core.client);
}

void _ModCnf_OnChannelKey(int channel) {
  ModCnfState& s = m_ModCnf;
  // A key for the current channel does nothing; otherwise an editor closes with refocus, and a
  // table closes only while it holds the focus.
  if (channel == s.core.channel) return;
  if (s.core.editor != 0) _ModCnf_CloseFieldEditor(1);
  if (s.table != 0 && WM_GetFocus() == s.table) _ModCnf_CloseTable();
  screens::writeWhole(att::kChannel, kGenAttU16, channel);
  s.core.channel = static_cast<std::uint16_t>(channel);
  // Without channel coupling, a mode other than 4 hides this screen, clears the LEDs and sends the
  // main window that mode's key, kStd when it has none; in mode 4 the type is read for the new
  // channel.
  if (HW_GetWholeValue(att::kCoupleState) == 0) {
    const long mode = HW_GetWholeValue(att::kFunctionMode);
    if (mode != 4) {
      WM_SetFocus(s.core.parent);
      WM_HideWindow(s.core.frame);
      s.core.active = 0;
      screens::setLeds(0);
      screens::refreshStatusBar(s.core, screens::kStatusOtherMode);
      screens::sendToMain(s.core, msgs::kModeKey,
                          screens::modeKeyOfMode(static_cast<int>(mode)).value_or(keys::kStd));
      return;
    }
    std::uint16_t type = s.type;
    screens::readChoice(kAttType, type);
    if (type < kModTypes) s.type = static_cast<std::uint8_t>(type);
  }
  screens::readChoice(att::kOutputCoupling, s.core.coupling);
  _ModCnf_RebuildScreen();
  WM_InvalidateWindow(s.core.client);
  screens::refreshStatusBar(s.core, screens::kStatusOtherMode);
}

}  // namespace

int ModCnf_SetVal(unsigned short id, S_GenAtt* value) {
  // The value is widened by its tag; a null value or any v outside 0 to limit-1 is refused, e.g. v
  // equal to kPskTypes.
  if (id == kAttPskType || id == kAttQamType) {
    const long limit = id == kAttPskType ? kPskTypes : kQamTypes;
    long v = -1;
    if (value != nullptr) {
      switch (value->Tag()) {
        case kGenAttU8:
          v = value->Value<std::uint8_t>();
          break;
        case kGenAttU16:
          v = value->Value<std::uint16_t>();
          break;
        case kGenAttS16:
          v = value->Value<std::int16_t>();
          break;
        default:
          v = value->Value<std::int32_t>();
          break;
      }
    }
    if (v < 0 || v >= limit) return _ShowSetResult(kModRowIllegalArgument);
    return HW_SetValue(id, value);
  }
  // Every other id goes to the table's setter.
  return _ModCnf_TableSetVal(id, value);
}

int ModCnf_GetVal(unsigned short id, S_GenAtt* value) {
  if (id == kAttPskType || id == kAttQamType) return HW_GetValue(id, value);
  return _ModCnf_TableGetVal(id, value);
}

void _ModCnf_OpenFieldEditor(std::uint8_t kind, int windowId, std::uint16_t attr, const char* const* list,
                             int flags) {
  ModCnfState& s = m_ModCnf;
  WM_HWIN editor = 0;
  if (kind == screens::kEditorChoice) {
    // An attribute without a table entry opens nothing and no editor is recorded.
    const ModChoice* choice = _ModCnf_ChoiceOf(attr);
    if (choice == nullptr) return;
    const int row = static_cast<int>(_ModCnf_ListSelection(attr));
    editor = screens::createChoiceList(s.core, list != nullptr ? list : choice->list, choice->x, choice->y,
                                       choice->w, choice->h, windowId, flags, row);
    if (editor != 0 && attr == kAttType) LISTBOXEX_SetMask(editor, kModTypeListMask);
    // Bound lists write through a setter: PSK and QAM types via ModCnf_SetVal for its range check,
    // the rest straight to the instrument.
    if (editor != 0 && !_ModCnf_IsUnboundList(attr)) {
      if (attr == kAttPskType || attr == kAttQamType)
        LISTBOXEX_SetExternCtrl(editor, attr, ModCnf_SetVal, ModCnf_GetVal);
      else
        LISTBOXEX_SetExternCtrl(editor, attr, _ModCnf_SetAttValue, HW_GetValue);
    }
  } else {
    const bool narrow = _ModCnf_IsMarker(attr);
    std::uint16_t mask = 0;
    if (attr == kAttOffset) mask = kModOffsetMask;
    if (attr == kAttSweepTime || attr == kAttFhopDwellTime || attr == kAttAhopDwellTime) mask = kModTimeMask;
    const int x = narrow ? 160 : 144;
    const int w = narrow ? 80 : 140;
    // Line and symbol size use the screen's setter and formatter and mirror into no label; other
    // attributes mirror into their label when one exists.
    if (attr == kIdEditLine || attr == kIdSymbolSize) {
      editor = screens::createNumericEditor(s.core, x, 57, w, 23, windowId, flags, kModEditorTextLength, mask,
                                            attr, 0, ModCnf_SetVal, ModCnf_Valtostr);
    } else {
      const int label = _ModCnf_FindLabel(attr);
      const WM_HWIN linked = label >= 0 ? s.labels[static_cast<std::size_t>(label)].handle : 0;
      editor = screens::createNumericEditor(s.core, x, 57, w, 23, windowId, flags, kModEditorTextLength, mask,
                                            attr, linked, _ModCnf_SetAttValue, HW_SCPItostr);
    }
  }
  screens::editorOpened(s.core, editor, kind, attr);
}

void _ModCnf_CloseFieldEditor(int restoreFocus) {
  ModCnfState& s = m_ModCnf;
  // The state is cleared before the window is deleted; without restoreFocus nothing more happens
  // and the caller sets the focus.
  const WM_HWIN editor = s.core.editor;
  s.core.editor = 0;
  s.core.editorKind = screens::kEditorNone;
  s.core.editorAttr = 0;
  if (editor != 0) WM_DeleteWindowEx(editor, 1);
  if (restoreFocus == 0) return;
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  _ModCnf_InvalidateWorkArea();
}

int _ModCnf_AfterEdit(std::uint16_t attr) {
  ModCnfState& s = m_ModCnf;
  switch (attr) {
    case kAttType: {
      long type = -1;
      // Taken from the open type list when there is one, else from the instrument; only a valid
      // new type is applied, and while painted is 0 menu choices are refused.
      if (s.core.editor != 0 && s.core.editorAttr == kAttType)
        type = LISTBOXEX_GetSel(s.core.editor);
      else
        type = readWhole(kAttType);
      if (type >= 0 && type < kModTypes && type != s.type) {
        s.type = static_cast<std::uint8_t>(type);
        _ModCnf_ApplyType();
        s.core.painted = 0;
        _ModCnf_RebuildScreen();
      }
      break;
    }
    case kAttCarrierShape:
    case kAttAmShape:
      _ModCnf_LoadPreview(3, -1);
      break;
    case kAttFmShape:
      _ModCnf_BuildMenu();
      MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
      _ModCnf_DeleteLabels();
      _ModCnf_BuildLabels(s.labelMask);
      _ModCnf_LoadPreview(2, -1);
      break;
    case kAttSweepStart:
    case kAttSweepStop: {
      const std::uint8_t before = s.sweepDown;
      // The preview reloads only when _ModCnf_IsSweepDown's answer differs from the stored
      // sweepDown.
      if (_ModCnf_IsSweepDown() != before) _ModCnf_LoadPreview(3, -1);
      break;
    }
    case kAttSweepDirection:
    case kAttChirpDirection:
    case kAttChirpAmDirection:
      _ModCnf_LoadPreview(1, -1);
      break;
    case kAttSweepSpacing:
      _ModCnf_LoadPreview(2, -1);
      break;
    case kAttFhopDwellMode:
    case kAttAhopDwellMode:
      _ModCnf_ShowTableLength(-1);
      break;
    case kAttPskType:
      _ModCnf_RebuildScreen();
      break;
    case kAttPskCarrier:
    case kAttQamCarrier:
      _ModCnf_CarrierChanged(attr);
      // Returns at once: _ModCnf_CarrierChanged already refreshed the right label.
      return 1;
    case kAttQamType:
      _ModCnf_BuildMenu();
      MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
      _ModCnf_ShowTableLength(-1);
      _ModCnf_SetTypeText();
      WM_InvalidateWindow(s.core.client);
      break;
    case kIdInsertLine:
    case kIdEditLine:
    case kIdSymbolSize:
    case kIdCloseTable:
      return _ModCnf_TableAfterEdit(attr);
    default:
      return 1;
  }
  // Every case that breaks out of the switch ends with its attribute's label refreshed.
  _ModCnf_RefreshAttr(attr);
  return 1;
}

void _ModCnf_OnMenuCommand(std::uint16_t id) {
  ModCnfState& s = m_ModCnf;
  if (!s.core.painted) {
    MENU_SetSel(s.core.menu, -1);
    return;
  }
  int createFlags = screens::kCreateShown;
  if (s.core.editor != 0) {
    if (s.core.editorAttr == id) return;
    const std::uint16_t open = s.core.editorAttr;
    // Judged before _ModCnf_AfterEdit, which would set s.type to the list's row and hide the
    // difference.
    const bool typeChange = open == kAttType && LISTBOXEX_GetSel(s.core.editor) != s.type;
    const bool tableEditor = open == kIdInsertLine || open == kIdEditLine;
    // The FM-shape after-edit resets the MENU, so the selection is noted first and put back after
    // closing.
    const int noted = open == kAttFmShape ? MENU_GetSel(s.core.menu) : -1;
    if (!tableEditor) _ModCnf_AfterEdit(open);
    _ModCnf_CloseFieldEditor(0);
    if (tableEditor)
      MENU_SetSel(s.core.menu, -1);
    else if (open == kAttFmShape)
      MENU_SetSel(s.core.menu, noted);
    WM_InvalidateWindow(s.core.menu);
    _ModCnf_InvalidateWorkArea();
    // After a type change or a table editor nothing new opens and the MENU just takes the focus.
    if (typeChange || tableEditor) {
      WM_SetFocus(s.core.menu);
      return;
    }
    createFlags = screens::kCreateHidden;  // the new editor waits for the next paint
  }
  const MENU* item = MENU_GetItem(s.core.menu, MENU_GetSel(s.core.menu));
  // The table may take the choice with the selected item; then no field editor opens.
  if (_ModCnf_TableMenuCommand(id, item, createFlags)) return;
  if (_ModCnf_ChoiceOf(id) != nullptr)
    _ModCnf_OpenFieldEditor(screens::kEditorChoice, kModListId, id, nullptr, createFlags);
  else
    _ModCnf_OpenFieldEditor(screens::kEditorNumeric, kModEditorId, id, nullptr, createFlags);
}

void _ModCnf_OnListChange(int index) {
  ModCnfState& s = m_ModCnf;
  const std::uint16_t selected = _ModCnf_SelectedId();
  // A step is written at once for the carrier shape, and for the AM or FM shape only while the
  // type matches; the id comes from the MENU's selection.
  if (selected == kAttCarrierShape || (selected == kAttAmShape && s.type == kAm) ||
      (selected == kAttFmShape && s.type == kFm)) {
    S_GenAtt value{};
    value.SetTag(kGenAttU16);
    value.SetValue(static_cast<std::uint16_t>(index));
    _ModCnf_SetAttValue(selected, &value);
  }
}

void _ModCnf_OnKey(WM_MESSAGE* msg) {
  ModCnfState& s = m_ModCnf;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  const bool fromEditor = s.core.editor != 0 && msg->source == s.core.editor;
  switch (key) {
    case keys::kCancel:
      // An open editor closes first; an open table closes with it.
      if (s.core.editor != 0) _ModCnf_CloseFieldEditor(1);
      if (s.table != 0) _ModCnf_TableAfterEdit(kIdCloseTable);
      return;
    case keys::kBack:
      if (s.core.editor != 0) _ModCnf_CloseFieldEditor(1);
      return;
    case keys::kEnter:
      if (fromEditor) {
        // Runs the after-edit of the selected MENU item; its result decides whether closing
        // refocuses the MENU.
        _ModCnf_CloseFieldEditor(_ModCnf_AfterEdit(_ModCnf_SelectedId()));
        return;
      }
      screens::sendToMain(s.core, msgs::kMainKey, key);
      return;
    // The modulation key is swallowed here.
    case keys::kMod:
      return;
    default:
      break;
  }
  // Soft keys are forwarded only from the open editor or from the table, after which the MENU is
  // repainted; others are dropped.
  if (keys::isSoftKey(key)) {
    if (fromEditor) {
      screens::softKeyToMenu(s.core, msg);
    } else if (s.table != 0 && msg->source == s.table) {
      screens::softKeyToMenu(s.core, msg);
      WM_InvalidateWindow(s.core.menu);
    }
    return;
  }
  // Digit keys pick a channel: '3' gives channel 3.
  if (key >= '1' && key <= '4') {
    _ModCnf_OnChannelKey(key - '0');
    return;
  }
  if (!screens::handleKey(s.core, kModDesc, msg)) WM_DefaultProc(msg);
}

// The output configuration screen (OUTPUTS key): five pages chosen with the soft keys,
// each with all its fields on screen: the output state and coupling of the four channels,
// the SYNC output, the offset and skews between and within the channel pairs, the I&Q
// imbalance corrections and the coupling of two instruments.
#include <array>
#include <cstdint>
#include <span>

#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

// Declared ahead so that kDesc, inside the anonymous namespace, can name the callback defined at
// the end with external linkage.
void _cbOutCnf(WM_MESSAGE* msg);

namespace {

using namespace screens;

// These attribute ids are used with the HW_ bridge next to the att:: ones. kAttRunMode is only
// read through its first byte, and that byte decides which fields are greyed.
enum : std::uint16_t {
  kAttSkew = 1003,
  kAttPairOffset = 1004,
  kAttPairSkew = 1005,
  kAttRole = 1007,
  kAttXOffset = 1008,
  kAttXState = 1009,
  kAttXSkew = 1015,
  kAttRunContinuous = 1024,
  kAttOutputState = 1045,
  kAttSyncTypeCont = 1049,
  kAttSyncTypeTrig = 1050,
  kAttSyncPosition = 1051,
  kAttSyncSource = 1052,
  kAttSyncState = 1053,
  kAttShape = 1061,
  kAttOffset = 1074,
  kAttRunMode = 2000,
};

constexpr int kPages = 5;
constexpr int kFields = 8;
constexpr GUI_COLOR kBackground = 0xD3D3D3;
constexpr GUI_COLOR kLabelGrey = 0x808080;
// refreshPage compares kPulseMode and kDcShape with a channel's function mode and shape to decide
// whether its coupling list is greyed. _OnDelete compares kModulationMode with the function mode.
constexpr int kPulseMode = 5;
constexpr int kModulationMode = 4;
constexpr long kDcShape = 8;
constexpr int kRoleSlave = 1;

const char* const gb_plbState[] = {"OFF", "ON", nullptr};
const char* const m_plbCouple[] = {"DC", "HV", "LDC", "LHV", nullptr};
// _OnSelChange writes row 0 as source 1 and row 1 as source 3. refreshPage shows row 1 for any
// source read above 2.
const char* const m_plbSYNCSource[] = {"CH1+CH2", "CH3+CH4", nullptr};
const char* const gb_plbType[] = {"PULSE", "WCOM", nullptr};
// One row per value of 1007: MASTer, SLAVE, MSLave.
const char* const gb_plbRoleN[] = {"Master", "Slave", "Mslave", nullptr};

// The second member of each entry, 0 to 4, is the page number that choosePage receives from a menu
// command.
constexpr std::array<MENU_SOURCE, kPages> m_aOutMenu = {{
    {"Main\nOutput", 0},
    {"Sync\nOutput", 1},
    {"X-Channel", 2},
    {"I&Q\nImbalance", 3},
    {"X-Instr.", 4},
}};

// One field of a page: a list over its texts, or a numeric field with its mask and knob step.
struct OutField {
  FieldKind kind;
  // These are client coordinates. A number field's width also sets its text length in buildPage:
  // 66 gives 8 characters and any other width gives 13.
  std::int16_t x, y, w;
  const char* const* choices;
  std::uint16_t bound;  // a list that reads and writes this attribute itself (0: the screen writes)
  std::uint16_t mask;
  std::int16_t step;
};
struct Page {
  std::array<OutField, kFields> fields;
  int count;
  int split;  // column split for Left/Right (0: one column)
};

constexpr OutField list(int x, int y, int w, const char* const* texts, std::uint16_t bound = 0) {
  return {FieldKind::kChoice, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), texts, bound, 0, 0};
}
// Number fields carry no texts and no bound attribute. bindNumber connects them after creation,
// and a step of 0 leaves EDITEX_SetStep uncalled.
constexpr OutField number(int x, int y, int w, std::uint16_t mask, int step = 0) {
  return {FieldKind::kNumber, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), nullptr, 0, mask, static_cast<std::int16_t>(step)};
}

// On page 0, fields 0 to 3 form the right column (CH1/CH2 state, then coupling) and fields 4 to 7
// the left (CH3/CH4). On page 4 the role, offset and skew fields sit right of split 3, and state
// sits alone on the left.
const std::array<Page, kPages> kPagesTable = {{
    {{{list(239, 37, 50, gb_plbState), list(239, 67, 50, gb_plbState), list(239, 119, 50, m_plbCouple),
       list(239, 149, 50, m_plbCouple), list(138, 37, 50, gb_plbState), list(138, 67, 50, gb_plbState),
       list(138, 119, 50, m_plbCouple), list(138, 149, 50, m_plbCouple)}},
     8,
     4},
    {{{list(196, 50, 50, gb_plbState, kAttSyncState), list(196, 75, 71, m_plbSYNCSource),
       list(196, 100, 60, gb_plbType), number(196, 125, 85, 0x10, 16)}},
     4,
     0},
    {{{number(191, 54, 85, 0x41A, 4), number(210, 75, 66, 0x718), number(210, 113, 66, 0x718),
       number(210, 134, 66, 0x718)}},
     4,
     0},
    {{{number(210, 47, 75, 0x41A), number(210, 67, 75, 0x41A), number(223, 107, 60, 0x718),
       number(223, 154, 60, 0x718)}},
     4,
     0},
    {{{list(236, 43, 64, gb_plbRoleN, kAttRole), number(209, 63, 85, 0x41A, 4), number(228, 83, 66, 0x718),
       list(138, 43, 50, gb_plbState, kAttXState)}},
     4,
     3},
}};

// The attributes of the numeric fields of each page (the EDITEX of id 256 + k edits entry k).
constexpr std::array<std::uint16_t, 2> m_tblTrIDs = {kAttSyncPosition, 0};
// Page 2's last two fields both edit kAttSkew. skewChannel picks the channel each one is read and
// written through, 2 or 4.
constexpr std::array<std::uint16_t, 4> m_tblXcIDs = {kAttPairOffset, kAttPairSkew, kAttSkew, kAttSkew};
// This table is not const because buildPage rewrites entry 0 before binding page 3, choosing the
// DC or HV amplitude from the current coupling.
std::array<std::uint16_t, 4> m_tblIqImp = {att::kAmplitudeDc, kAttOffset, kAttSkew, kAttPairSkew};
constexpr std::array<std::uint16_t, 3> m_tblXiIDs = {kAttXOffset, kAttXSkew, 0};
// Indexed by page. Page 0 has no number fields, hence nullptr.
const std::array<const std::uint16_t*, kPages> m_tblIDs = {nullptr, m_tblTrIDs.data(), m_tblXcIDs.data(),
                                                           m_tblIqImp.data(), m_tblXiIDs.data()};

// Page 0: the channel of each list; states are fields 0, 1, 4, 5.
constexpr std::array<int, kFields> kPage0Channel = {1, 2, 1, 2, 3, 4, 3, 4};
// These are the indices that refreshPage fills with the output state of channels 1, 2, 3 and 4;
// the others hold coupling.
constexpr bool isStateField(int i) { return i == 0 || i == 1 || i == 4 || i == 5; }

struct OutState {
  ScreenCore core;
  // Only the first fieldCount handles belong to the current page.
  std::array<WM_HWIN, kFields> fields{};
  std::array<MENU, kPages> menu{};
  int menuCount = 0;
  MENU title{"Output", 0, nullptr, 0};
  int page = 0;
  int split = 0;
  int fieldCount = 0;
  // This sets label colour in _OnPaint. It is 0 for none and 1 for page 2's offset/skew labels or
  // page 3's cross skew label. On page 4, 2 greys offset, skew and the description, and 3 also
  // greys state.
  std::uint8_t grey = 0;
  WM_HWIN skewField = 0;  // the skew field being edited: 1002 points at its channel meanwhile
};

// There is one screen instance; OutCnf_InitDialog resets it entirely.
OutState m_OutCnf;

const ScreenDesc kDesc = {screen_id::kOutputs, _cbOutCnf, {80, 21, 320, 186}, nullptr, nullptr, nullptr, nullptr};

// The span covers only fieldCount entries. Once _OnDelete sets the count to 0, field() and
// fieldIndex() find nothing.
std::span<WM_HWIN> fieldSpan() {
  OutState& s = m_OutCnf;
  return std::span(s.fields.data(), static_cast<std::size_t>(s.fieldCount));
}
WM_HWIN field(int i) { return fieldAt(fieldSpan(), i); }
int fieldIndex(WM_HWIN h) { return fieldIndexOf(fieldSpan(), h); }

// Channel-dependent reads and writes act on the channel selected last. That is why every temporary
// selection below ends by selecting s.core.channel again.
void selectChannel(int channel) { writeWhole(att::kChannel, kGenAttU16, channel); }

// Ends a skew edit's channel selection: back to the cached channel.
void endSkewEdit() {
  // This does nothing when no skew edit is active, so keys, rebuilds and deletion can call it
  // unconditionally.
  OutState& s = m_OutCnf;
  if (s.skewField == 0) return;
  s.skewField = 0;
  selectChannel(s.core.channel);
}

// The skew fields' callback. Enter commits an edit with a message to the screen, but
// Cancel (or a refresh) closes it without one: after every message the field has handled,
// the channel goes back as soon as the edited field is no longer editing.
void _cbSkewField(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  // The default handling runs first, so the editing state read next already reflects this message.
  EDITEX__Callback(msg);
  // Only the field registered by _OnEditBegin ends the selection.
  if (h == 0 || h != m_OutCnf.skewField) return;
  EDITEX_STATE state{};
  if (!EDITEX__GetState(h, &state) || state.editing == 0) endSkewEdit();
}

// The user channel a skew field of the current page stands for (0: none).
int skewChannel(int i) {
  // On page 2, field 2 (CH1 -> CH2) uses channel 2 and field 3 (CH3 -> CH4) uses channel 4. On
  // page 3, field 2 follows the shown pair: channel 1 or 2 gives 2, and 3 or 4 gives 4. A negative
  // index gives 0.
  const OutState& s = m_OutCnf;
  if (s.page == 2) return i == 2 ? 2 : i == 3 ? 4 : 0;
  if (s.page == 3 && i == 2) return s.core.channel <= 2 ? 2 : 4;
  return 0;
}

// Entry k of the page's table belongs to the k-th number field. For example, page 4 with i = 2
// skips list field 0, counts number field 1, so k = 1, giving kAttXSkew.
std::uint16_t numberAttr(int i) {
  const OutState& s = m_OutCnf;
  const std::uint16_t* table = m_tblIDs[static_cast<std::size_t>(s.page)];
  if (table == nullptr) return 0;
  int k = 0;
  for (int j = 0; j < i; ++j)
    if (kPagesTable[static_cast<std::size_t>(s.page)].fields[static_cast<std::size_t>(j)].kind == FieldKind::kNumber)
      ++k;
  return table[k];
}

// ---- refreshing ----------------------------------------------------------------------------

void applyRoleRule(int role) {
  // Fields 1, 2 and 3 of page 4 are offset, skew and state. A slave greys all three. Otherwise
  // state is usable, and offset and skew are greyed when the run mode's first byte is 1.
  OutState& s = m_OutCnf;
  s.grey = 0;
  if (role == kRoleSlave) {
    for (int i : {3, 1, 2}) enableField(field(i), false);
    s.grey = 3;
    return;
  }
  enableField(field(3), true);
  if (readFirstByte(kAttRunMode) == 1) {
    enableField(field(1), false);
    enableField(field(2), false);
    s.grey = 2;
  } else {
    enableField(field(1), true);
    enableField(field(2), true);
  }
}

void refreshPage() {
  OutState& s = m_OutCnf;
  switch (s.page) {
    case 0: {
      // Each channel is selected in turn because state, coupling, mode and shape are read through
      // the selected channel.
      for (int ch = 1; ch <= 4; ++ch) {
        selectChannel(ch);
        // Channels 1 to 4 map to state fields 0, 1, 4 and 5. Their coupling lists sit two further
        // on, at 2, 3, 6 and 7.
        const int state = ch <= 2 ? ch - 1 : ch + 1;  // 0, 1, 4, 5
        LISTBOXEX_SetSel(field(state), readFirstByte(kAttOutputState));
        LISTBOXEX_SetSel(field(state + 2), static_cast<int>(HW_GetWholeValue(att::kOutputCoupling)));
        const long mode = HW_GetWholeValue(att::kFunctionMode);
        // Coupling cannot be changed in pulse mode, or in mode 0 with the DC shape.
        const bool fixedCoupling = mode == kPulseMode || (mode == 0 && HW_GetWholeValue(kAttShape) == kDcShape);
        enableField(field(state + 2), !fixedCoupling);
      }
      selectChannel(s.core.channel);
      refreshStatusBar(s.core, 1);
      break;
    }
    case 1:
      LISTBOXEX_SetSel(field(1), HW_GetWholeValue(kAttSyncSource) > 2 ? 1 : 0);
      // The sync type is read from one of two attributes, chosen by whether the run is continuous;
      // _OnSelChange writes to the same choice.
      LISTBOXEX_SetSel(field(2), static_cast<int>(HW_GetWholeValue(HW_GetWholeValue(kAttRunContinuous) == 1
                                                                       ? kAttSyncTypeCont
                                                                       : kAttSyncTypeTrig)));
      break;
    case 2:
      s.grey = 0;
      // The cross-pair offset and skew are greyed while coupling is off or the run mode's first
      // byte is nonzero.
      if (HW_GetWholeValue(att::kCoupleState) == 0 || readFirstByte(kAttRunMode) != 0) {
        enableField(field(0), false);
        enableField(field(1), false);
        s.grey = 1;
      }
      break;
    case 3:
      s.grey = 0;
      // With coupling off, field 3, the CH3+CH4->CH1+CH2 skew, is greyed.
      if (HW_GetWholeValue(att::kCoupleState) == 0) {
        enableField(field(3), false);
        s.grey = 1;
      }
      break;
    default:
      applyRoleRule(static_cast<int>(HW_GetWholeValue(kAttRole)));
      break;
  }
}

// ---- building ------------------------------------------------------------------------------

void bindNumber(int i, WM_HWIN h) {
  OutState& s = m_OutCnf;
  const std::uint16_t attr = numberAttr(i);
  const int channel = skewChannel(i);
  // The skew attribute is per channel, so the binding is made while the field's own channel is
  // selected.
  if (attr == kAttSkew && channel != 0) selectChannel(channel);
  EDITEX_SetExternCtrl(h, attr, HW_SetValue, HW_SCPItostr);
  // Every skew-type binding ends with the cached channel selected again, whether or not it was
  // changed above.
  if (attr == kAttSkew || attr == kAttPairSkew || attr == kAttXSkew) selectChannel(s.core.channel);
}

void buildPage(int p) {
  OutState& s = m_OutCnf;
  // An open skew edit is closed before its field is deleted, so the channel selection is restored
  // first.
  endSkewEdit();
  // Focus moves to the parent before the fields that could hold it are deleted.
  WM_SetFocus(s.core.parent);
  deleteSetupFields(fieldSpan());
  s.page = p;
  // The channel cache is re-read, so the page shows and restores the instrument's current channel.
  readChoice(att::kChannel, s.core.channel);
  const Page& page = kPagesTable[static_cast<std::size_t>(p)];
  // This must run before bindNumber, which takes page 3's amplitude attribute from m_tblIqImp[0].
  // The coupling starts as kCouplingDc.
  if (p == 3) {
    std::uint16_t coupling = kCouplingDc;
    readChoice(att::kOutputCoupling, coupling);
    m_tblIqImp[0] = coupling == kCouplingDc ? att::kAmplitudeDc : att::kAmplitudeHv;
  }
  s.split = page.split;
  s.fieldCount = page.count;
  int numbers = 0, lists = 0;
  for (int i = 0; i < page.count; ++i) {
    const OutField& f = page.fields[static_cast<std::size_t>(i)];
    WM_HWIN h = 0;
    if (f.kind == FieldKind::kChoice) {
      // Lists and numbers are numbered separately from kFirstChoiceId and kFirstNumberId. Only the
      // role list uses kCreateShown.
      const int flags = f.bound == kAttRole ? kCreateShown : kSetupChoiceFlags;
      h = createSetupChoice(s.core, f.choices, f.x, f.y, f.w, kFirstChoiceId + lists++, flags, 0);
      if (f.bound != 0) LISTBOXEX_SetExternCtrl(h, f.bound, HW_SetValue, HW_GetValue);
    } else {
      const int length = f.w == 66 ? 8 : 13;
      h = EDITEX_CreateAsChild(f.x, f.y, f.w, kSetupFieldHeight, s.core.client, kFirstNumberId + numbers++,
                               kCreateShown, length);
      EDITEX_SetBkColor(h, 2, kOrange);
      EDITEX_SetFont(h, &GUI_Font13B_ASCII);
      EDITEX_SetTextAlign(h, 13);
      EDITEX_SetBorderSize(h, 1);
      EDITEX_SetMask(h, f.mask);
      if (f.step != 0) EDITEX_SetStep(h, f.step);
      // Only fields with a skew channel get the callback that restores the channel when an edit
      // closes.
      if (skewChannel(i) != 0) WM_SetCallback(h, _cbSkewField);
    }
    s.fields[static_cast<std::size_t>(i)] = h;
  }
  // Binding runs only after every field of the page exists and s.page is set, because numberAttr
  // and skewChannel both read s.page.
  for (int i = 0; i < page.count; ++i)
    if (page.fields[static_cast<std::size_t>(i)].kind == FieldKind::kNumber) bindNumber(i, field(i));
  DT_RemoveAll();
  DT_AddMenuLevel(&s.title);
  // Refreshing after binding lets the greying and list selections take effect on the bound fields.
  refreshPage();
  // When page 2's offset field is greyed, focus starts on field 2, the first in-pair skew.
  WM_SetFocus(field(p == 2 && !fieldUsable(field(0)) ? 2 : 0));
  const GUI_RECT area{0, 21, 320, 186};
  WM_InvalidateRect(s.core.client, &area);
  MENU_SetSel(s.core.menu, p);
}

// ---- focus ---------------------------------------------------------------------------------

int columnOf(int i, int* first, int* last) {
  const OutState& s = m_OutCnf;
  *first = 0;
  *last = s.fieldCount - 1;
  if (s.page == 0) {
    *first = i < 4 ? 0 : 4;
    *last = *first + 3;
  } else if (s.page == 4) {
    *first = i < 3 ? 0 : 3;
    *last = i < 3 ? 2 : 3;
  }
  return i;
}

void moveFocus(int key) {
  OutState& s = m_OutCnf;
  const int from = fieldIndex(WM_GetFocus());
  // Nothing happens while the menu or any non-field window has focus.
  if (from < 0) return;
  int target = -1;
  switch (key) {
    case keys::kKnobUp:
    case keys::kKnobDown:
      target = knobTarget(fieldSpan(), from, key == keys::kKnobUp);
      break;
    case keys::kLeft:
      // Left works only from the right column. On page 0, from field 2 (CH1 coupling) it goes to 6
      // if usable, else to 4. On page 4 only role goes left, to state.
      if (from >= s.split || s.split == 0) return;
      if (s.page == 0) target = fieldUsable(field(from + 4)) ? from + 4 : 4;
      if (s.page == 4 && from == 0) target = 3;
      break;
    case keys::kRight:
      // Right mirrors Left. On page 0, a greyed counterpart falls back to field 0.
      if (s.split == 0 || from < s.split) return;
      if (s.page == 0) target = fieldUsable(field(from - 4)) ? from - 4 : 0;
      if (s.page == 4 && from == 3) target = 0;
      break;
    case keys::kDown:
    case keys::kUp: {
      int first = 0, last = 0;
      columnOf(from, &first, &last);
      const int step = key == keys::kDown ? 1 : -1;
      // Greyed fields are skipped, and the search stops at the column's end without wrapping.
      for (int i = from + step; i >= first && i <= last; i += step)
        if (fieldUsable(field(i))) {
          target = i;
          break;
        }
      break;
    }
    default:
      return;
  }
  if (target >= 0 && fieldUsable(field(target))) WM_SetFocus(field(target));
}

// ---- keys and messages ---------------------------------------------------------------------

bool fieldHasFocus() { return fieldIndex(WM_GetFocus()) >= 0; }

void choosePage(int p) {
  OutState& s = m_OutCnf;
  // An index outside the built menu is ignored.
  if (p < 0 || p >= s.menuCount) return;
  // Choosing the current page from a field does nothing. From the menu it rebuilds the page and
  // re-reads its values.
  if (p == s.page && fieldHasFocus()) return;
  buildPage(p);
}

void channelKey(int channel) {
  OutState& s = m_OutCnf;
  if (channel == s.core.channel) return;
  s.core.channel = static_cast<std::uint16_t>(channel);
  selectChannel(channel);
  refreshStatusBar(s.core, 3);
  // Pages 1 and 3 are rebuilt so their values are re-read with the new channel. Page 3's amplitude
  // attribute, skew channel and label depend on it.
  if (s.page == 1 || s.page == 3) buildPage(s.page);
  WM_InvalidateWindow(s.core.client);
}

void _OnKey(WM_MESSAGE* msg) {
  OutState& s = m_OutCnf;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  // Any key first ends an active skew edit, so the selected channel is the cached one again.
  endSkewEdit();
  const int key = info->key;
  switch (key) {
    case keys::kUnitMega:
      sendToMain(s.core, msgs::kMainKey, key);
      if (s.page == 0) refreshPage();
      return;
    // The first Back moves focus to the menu with nothing selected. A second Back, from the menu,
    // rebuilds the page.
    case keys::kBack:
      if (WM_GetFocus() != s.core.menu) {
        MENU_SetSel(s.core.menu, -1);
        WM_SetFocus(s.core.menu);
      } else {
        buildPage(s.page);
      }
      return;
    case keys::kSoft1:
    case keys::kSoft2:
    case keys::kSoft3:
    case keys::kSoft4:
      // When the menu is scrolled (start position nonzero), the soft keys shift by one. Soft1 then
      // chooses page 1.
      choosePage(key - keys::kSoft1 + (MENU_GetStartPos(s.core.menu) != 0 ? 1 : 0));
      return;
    // These keys are consumed without effect here.
    case keys::kOutputs:
    case keys::kCancel:
    case keys::kEnter:
      return;
    default:
      break;
  }
  // All other keys go to the shared handler, which calls back moveFocus and channelKey.
  setupScreenKey(s.core, kDesc, msg, moveFocus, channelKey);
}

void _OnSelChange(WM_HWIN source, int row) {
  OutState& s = m_OutCnf;
  const int i = fieldIndex(source);
  if (i < 0) return;
  if (s.page == 0) {
    // The channel read here is the one restored after the write.
    std::uint16_t before = s.core.channel;
    readChoice(att::kChannel, before);
    // A page 0 list always writes through its own channel, whichever channel the screen shows.
    const int channel = kPage0Channel[static_cast<std::size_t>(i)];
    selectChannel(channel);
    if (isStateField(i)) {
      writeWhole(kAttOutputState, kGenAttU8, row);
    } else {
      writeWhole(att::kOutputCoupling, kGenAttU16, row);
      // Only a coupling change on the shown channel updates the status bar.
      if (channel == before) refreshStatusBar(s.core, 1);
    }
    // Back to the channel the panel shows, whatever the write answered.
    selectChannel(before);
    return;
  }
  // The source row is translated to 1 or 3.
  if (s.page == 1 && i == 1) writeWhole(kAttSyncSource, kGenAttU16, row == 0 ? 1 : 3);
  if (s.page == 1 && i == 2)
    writeWhole(HW_GetWholeValue(kAttRunContinuous) == 1 ? kAttSyncTypeCont : kAttSyncTypeTrig, kGenAttU16, row);
  if (s.page == 4 && i == 0) {
    // The chosen row is applied to the greying straight away, before the bound role attribute is
    // read back. Invalidating the area then repaints the label colours.
    applyRoleRule(row);
    const GUI_RECT area{80, 21, 320, 186};
    WM_InvalidateRect(s.core.client, &area);
  }
}

void _OnEditBegin(WM_HWIN source) {
  // For a field that is not a skew field, or a window outside this page, skewChannel gives 0 and
  // nothing happens.
  const int channel = skewChannel(fieldIndex(source));
  if (channel == 0) return;
  selectChannel(channel);
  // Registering the field lets _cbSkewField and endSkewEdit restore the channel later.
  m_OutCnf.skewField = source;
}

void _OnEditDone(WM_HWIN source) {
  OutState& s = m_OutCnf;
  const int i = fieldIndex(source);
  switch (s.page) {
    case 0:
      if (i == 2 || i == 3) refreshStatusBar(s.core, 1);
      break;
    case 1:
      if (i == 3 || i == 0 || i == 1) refreshStatusBar(s.core, 2);
      // A source change reloads the position field from its attribute.
      if (i == 1) EDITEX_SetValue(field(3), HW_GetWholeValue(kAttSyncPosition));
      break;
    case 2:
      if (i == 0 || i == 1) refreshStatusBar(s.core, 16);
      // Committing a skew field restores the cached channel immediately.
      if (i == 2 || i == 3) endSkewEdit();
      break;
    case 3:
      if (i == 2) endSkewEdit();
      break;
    default:
      // When field 3 of page 4 reports done, the X skew field is bound again.
      if (i == 3) bindNumber(2, field(2));
      break;
  }
}

void _OnBoxAnswer(const WM_MESSAGE* msg) {
  OutState& s = m_OutCnf;
  // Focus returns to field 0 when it is usable, and otherwise to the menu.
  answerSetupBox(s.core, kDesc, msg, fieldUsable(field(0)) ? field(0) : s.core.menu);
}

// ---- paint ---------------------------------------------------------------------------------

void text(const char* t, int x, int y, GUI_COLOR colour = kBlack) { drawSetupText(t, x, y, colour); }
void frame(const char* title, int x, int y, int w, int h) { GUI_DrawFrame(title, x, y, w, h, kBlue, kBackground); }

void _OnPaint() {
  OutState& s = m_OutCnf;
  GUI_SetBkColor(kBackground);
  GUI_ClearRect(80, 21, 320, 186);
  DT_Draw(3);
  GUI_SetBkColor(kBackground);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetFont(&GUI_Font13B_ASCII);
  switch (s.page) {
    case 0:
      frame("Output", 88, 21, 222, 70);
      frame("Output Couple", 88, 101, 222, 70);
      GUI_SetFont(&GUI_Font13B_ASCII);
      for (int y : {37, 119}) {
        text("CH1:", 209, y);
        text("CH3:", 107, y);
      }
      for (int y : {67, 149}) {
        text("CH2:", 209, y);
        text("CH4:", 107, y);
      }
      break;
    case 1:
      frame("Sync Output", 90, 21, 218, 144);
      GUI_SetFont(&GUI_Font13B_ASCII);
      text("State:", 141, 50);
      text("Source:", 141, 75);
      text("Type:", 141, 100);
      text("Position:", 141, 125);
      break;
    case 2: {
      frame("X-Channel Propagation", 86, 21, 227, 150);
      frame("(CH3+CH4 -> CH1+CH2)", 92, 35, 216, 56);
      frame("Skew", 92, 98, 216, 56);
      GUI_SetFont(&GUI_Font13B_ASCII);
      // The page 2 pair labels follow the greying set by refreshPage.
      const GUI_COLOR c = s.grey != 0 ? kLabelGrey : kBlack;
      text("Offset:", 107, 54, c);
      text("Skew:", 107, 75, c);
      text("CH1 -> CH2:", 107, 113);
      text("CH3 -> CH4:", 107, 134);
      GUI_SetFont(&GUI_Font6x9);
      text("Activate from Utility->Clocks->SCLK", 94, 165);
      break;
    }
    case 3:
      frame("I&Q Imbalance ", 86, 24, 227, 152);
      GUI_DrawFrameEx(nullptr, 94, 35, 213, 46, kBlue, kBackground, 0);
      frame("Skew", 94, 90, 213, 34);
      frame("Skew", 94, 137, 213, 34);
      GUI_SetFont(&GUI_Font13B_ASCII);
      text("Amplitude:", 140, 47);
      text("Offset:", 140, 67);
      // The label follows the same channel pair that skewChannel uses for this field.
      text(s.core.channel <= 2 ? "CH1->CH2:" : "CH3->CH4:", 140, 107);
      text("CH3+CH4->CH1+CH2:", 98, 154, s.grey != 0 ? kLabelGrey : kBlack);
      break;
    default: {
      frame("X-Instrument Couple", 86, 21, 227, 78);
      frame("Description", 86, 109, 227, 64);
      GUI_SetFont(&GUI_Font13B_ASCII);
      const GUI_COLOR skew = s.grey >= 2 ? kLabelGrey : kBlack;
      text("Role:", 204, 43);
      text("State:", 100, 43, s.grey == 3 ? kLabelGrey : kBlack);
      text("Offset:", 141, 63, skew);
      text("Skew:", 141, 83, skew);
      GUI_SetFont(&GUI_Font6x9);
      text(" Connect the rear-panel synchroniza-", 88, 129, skew);
      text(" tion cable and only then turn on  ", 88, 141, skew);
      text(" the couple mode to activate the two-", 88, 153, skew);
      text(" instrument synchronization function.", 88, 165, skew);
      break;
    }
  }
  // The message box is shown again after the area under it has been cleared and redrawn.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  s.core.painted = 1;
}

void _OnDelete() {
  OutState& s = m_OutCnf;
  // The skew channel is restored before the fields go. Setting fieldCount to 0 leaves later
  // lookups empty.
  endSkewEdit();
  deleteSetupFields(fieldSpan());
  s.fieldCount = 0;
  refreshStatusBar(s.core, kStatusOpened);
  // SYNC parameters are re-established on leaving, except in kModulationMode.
  if (HW_GetWholeValue(att::kFunctionMode) != kModulationMode) WFM_EstablishSYNCSignalParam();
}

}  // namespace

WM_HWIN OutCnf_InitDialog(WM_HWIN parent) {
  OutState& s = m_OutCnf;
  // All state, including the grey level and skew registration, starts fresh.
  s = OutState{};
  // Mask 0x1F enables all five page entries.
  s.menuCount = buildMenu(m_aOutMenu, 0x1F, s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, 0);
  // Channel 1 is only a start value; buildPage reads the instrument's channel into the cache.
  s.core.channel = 1;
  buildPage(0);
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbOutCnf(WM_MESSAGE* msg) {
  OutState& s = m_OutCnf;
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
      // Only commands from this screen's own menu choose a page.
      if (msg->source == s.core.menu) choosePage(static_cast<int>(msg->data.v));
      return;
    case msgs::kListSelChange:
      _OnSelChange(msg->source, static_cast<int>(msg->data.v));
      return;
    case msgs::kEditBegin:
      _OnEditBegin(msg->source);
      return;
    case msgs::kEditDone:
      _OnEditDone(msg->source);
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kReactivate:
      reloadSetupScreen(s.core);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

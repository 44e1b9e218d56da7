// The store/recall screen: three pages (Store, Recall, List) of the same client, each
// built anew with its own soft-key menu when its soft key is pressed.
//
// The cell list of the List page asks for its rows through the recall cell (1320): it
// writes each row's number there before it asks for the row's texts. The recall cell is
// also the cell the next recall takes, so every filling of the list reads it first and
// writes it back afterwards, whatever failed between.
#include "gui/screens/SaveRecall.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "firmware/foundation/ErrorTable.h"
#include "gui/screens/FieldEditor.h"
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
#include "gui/shell/NumFormat.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

// Declared ahead so that kDesc can name the window callback, which is defined after every handler
// it dispatches to.
void _cbSaveRecall(WM_MESSAGE* msg);

// Choices of the Target and Source fields; choiceText also indexes it with the target read back
// after an update to name the memory in the result box.
const char* const gb_plbTarget[] = {"Internal", "USB", nullptr};
const char* const gb_plbStoreTarget[] = {"Setup", "Waveform", "ALL", nullptr};
// Index 4, "N/A", is kImageUnknown, shown when the recall cell's contents can't be read or fall
// outside the first four entries.
const char* const gb_plbImageType[] = {"Setup", "Waveform", "ALL", "Empty", "N/A", nullptr};

namespace {

using namespace screens;

// Store and recall each have their own cell, target, config and update attributes; only the store
// side has a clear.
enum : std::uint16_t {
  kAttStoreCell = 1314,
  kAttStoreClear = 1315,
  kAttStoreConfig = 1316,
  kAttStoreTarget = 1317,
  kAttStoreUpdate = 1318,
  kAttRecallCell = 1320,
  kAttRecallTarget = 1321,
  kAttRecallUpdate = 1322,
  kAttRecallConfig = 1323,
};

// A page value is also its soft key's menu id, its index into kPages, kPaint and kMenuMasks, and
// the menu selection restored by MENU_SetSel.
enum Page : int { kPageStore = 0, kPageRecall = 1, kPageList = 2 };
constexpr int kPageCount = 3;
constexpr int kFieldCount = 3;
constexpr int kCellCount = 9;
constexpr std::uint32_t kImageUnknown = 4;  // "N/A": the instrument did not answer
// Function-mode value for which _OnDelete skips re-establishing the preview's sync parameters.
constexpr int kModulationMode = 4;

// The cell field edits the store cell on the Store page and the recall cell on the others.
constexpr std::array<std::uint16_t, 2> m_tblIDs_sr = {kAttStoreCell, kAttRecallCell};

// Soft keys: the three pages, then Update (Store and Recall) or Clear Cell (List).
constexpr std::uint16_t kItemUpdate = 3;
constexpr std::uint16_t kItemClearCell = 5;
// The page items carry their page numbers as ids, so softKey can hand the id straight to
// buildPage.
constexpr std::array<MENU_SOURCE, 5> m_aSrMenu = {{
    {"Store", kPageStore},
    {"Recall", kPageRecall},
    {"List", kPageList},
    {"Update", kItemUpdate},
    {"Clear Cell", kItemClearCell},
}};
// Read as bits over m_aSrMenu, 0x0F keeps the three pages and Update, and 0x17 keeps the three
// pages and Clear Cell (entry 4) for the List page.
constexpr std::array<std::uint16_t, kPageCount> kMenuMasks = {0x0F, 0x0F, 0x17};
// Update's position in the built Store and Recall menus; update() highlights it while the write
// runs.
constexpr int kUpdateItemIndex = 3;

// ---- layouts -------------------------------------------------------------------------------

constexpr int kFieldWidth = 95;
// Text length given to createSetupNumber for the Memory Cell field.
constexpr int kCellLength = 13;
constexpr std::uint16_t kCellMask = 0x10;  // Enter opens and closes editing

// Only the first count entries of fields are created; pageFields uses count to span the live
// handles.
struct PageLayout {
  std::array<FieldSpec, kFieldCount> fields;
  int count;
};
// Choice fields take ids kFirstChoiceId, +1, ... in table order. The target tags (U16 for store,
// U8 for recall) match the types _OnSelChange writes and refreshFields reads.
constexpr std::array<PageLayout, kPageCount> kPages = {{
    {{{{FieldKind::kChoice, 190, 44, kFieldWidth, kAttStoreTarget, kGenAttU16, gb_plbTarget},
       {FieldKind::kNumber, 190, 69, kFieldWidth, 0, 0, nullptr},
       {FieldKind::kChoice, 190, 94, kFieldWidth, kAttStoreConfig, kGenAttU16, gb_plbStoreTarget}}},
     3},
    {{{{FieldKind::kChoice, 190, 44, kFieldWidth, kAttRecallTarget, kGenAttU8, gb_plbTarget},
       {FieldKind::kNumber, 190, 69, kFieldWidth, 0, 0, nullptr},
       {FieldKind::kChoice, 190, 94, kFieldWidth, kAttRecallConfig, 0, gb_plbImageType}}},
     3},
    {{{{FieldKind::kChoice, 185, 44, kFieldWidth, kAttRecallTarget, kGenAttU8, gb_plbTarget}}}, 1},
}};

// Greys the Recall label, whose field refreshFields disables and keeps as a display.
constexpr GUI_COLOR kGreyLabel = 0x808080;

struct PageFrame {
  const char* title;  // null: a frame without a title
  std::int16_t x, y, w, h;
};
struct PageLabel {
  const char* text;
  std::int16_t x, y;
  GUI_COLOR colour;
};
struct PagePaint {
  std::array<PageFrame, 2> frames;
  std::array<PageLabel, 3> labels;              // null texts end the list
  std::array<const char*, 3> description;       // in the small font, null: none
};
// Rows of the three description lines in the small font, 13 pixels apart.
constexpr std::array<std::int16_t, 3> kDescriptionY = {139, 152, 165};
constexpr std::int16_t kDescriptionX = 101;

// The List page's second frame has no title and is drawn by GUI_DrawFrameEx instead of
// drawSetupFrame.
constexpr std::array<PagePaint, kPageCount> kPaint = {{
    {{{{"Store ", 88, 21, 224, 152}, {"Description", 96, 119, 209, 50}}},
     {{{"Target:", 110, 44, kBlack}, {"Memory Cell:", 110, 69, kBlack}, {"Store:", 110, 94, kBlack}}},
     {{"Stores current setting,waveform or", "both to the selected memory cell.", "Press Update to execute"}}},
    {{{{"Recall ", 88, 21, 224, 152}, {"Description", 96, 119, 209, 50}}},
     {{{"Source:", 110, 44, kBlack}, {"Memory Cell:", 110, 69, kBlack}, {"Recall:", 110, 94, kGreyLabel}}},
     {{"Recalls setting,waveform or both", "from the selected memory cell.", "Press Update to execute"}}},
    {{{{"LIST", 90, 21, 220, 152}, {nullptr, 96, 29, 209, 30}}},
     {{{"Source:", 132, 44, kBlack}, {nullptr, 0, 0, kBlack}, {nullptr, 0, 0, kBlack}}},
     {{nullptr, nullptr, nullptr}}},
}};

// ---- the cell list -------------------------------------------------------------------------

constexpr std::array<LCCOLUMN, 2> kCellColumns = {{
    {"CELL", 44, 6, kAttRecallCell, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"STORED", 69, 10, kAttRecallConfig, LCCOLUMN_FLAG_CHOICE, gb_plbImageType},
}};
// Rows numbered from 1; the list never opens an editor (mask 1).
constexpr LCHEADER kCellHeader = {kCellColumns.data(), 2,         22,          12,          2,
                                  kAttRecallCell,      kCellCount, 0x13,       SaveRecall_InsertItem,
                                  SaveRecall_GetItemData, nullptr, HW_SetValue, HW_GetValue, HW_SCPItostr};
constexpr int kListId = 576;
constexpr std::uint16_t kListMask = LISTCTRL_MASK_NO_EDIT;

// The cell editor of Clear Cell.
constexpr int kCellEditorLength = 20;

// The result box.
constexpr std::size_t kTextSize = 256;
// The done and failed layouts are each combined with MB_BUTTONS_OK.
constexpr std::uint32_t kDoneLayout = 0x30;
constexpr std::uint32_t kFailedLayout = 0x10;
// An error of this class after a recall is reported as a recall that happened with errors, not as
// a failure text alone.
constexpr int kCommandErrorClass = 1;
constexpr int kRowNotFound = 43;  // a recall: the cell holds no archive

// All screen state lives here and SaveRecall_InitDialog resets it whole. text and box sit here
// rather than on a stack, so the box made from &s.box points at storage that outlasts
// _showMessageBox.
struct SrState {
  ScreenCore core;
  std::array<WM_HWIN, kFieldCount> fields{};
  WM_HWIN list = 0;        // the cell list of the List page
  WM_HWIN cellEditor = 0;  // the editor of Clear Cell
  std::array<MENU, 5> menu{};
  int menuCount = 0;
  int page = kPageStore;
  MENU title{"Store/Recall", 0, nullptr, 0};
  char text[kTextSize] = {};
  MBDATA box{nullptr, 0};
};

SrState m_Sr;

const ScreenDesc kDesc = {screen_id::kStoreRecall, _cbSaveRecall, {80, 21, 320, 186}, nullptr, nullptr, nullptr,
                          nullptr};

// Invalidates rows 21 to 186 of the client up to x 320, so the next WM_PAINT runs _OnPaint.
void invalidateWork() {
  const GUI_RECT area{0, 21, 320, 186};
  WM_InvalidateRect(m_Sr.core.client, &area);
}

// The text of a choice, "N/A" for an index beyond the list.
const char* choiceText(const char* const* texts, std::uint32_t index) {
  // Walks up to the null terminator; with gb_plbTarget and index 2, the loop stops at the null and
  // the result is "N/A".
  for (std::uint32_t i = 0; texts[i] != nullptr; ++i)
    if (i == index) return texts[i];
  return gb_plbImageType[kImageUnknown];
}

// What the recall cell holds on the recall source, as an index of gb_plbImageType.
std::uint32_t readImageType() {
  S_GenAtt v;
  v.Clear();
  // A failed read gives "N/A" rather than a stale index.
  if (HW_GetValue(kAttRecallConfig, &v) != 0) return kImageUnknown;
  const std::uint32_t index = HW_ChoiceIndexOf(v);
  // Indices 0 to 3 pass; 4 and above all become 4.
  return index < kImageUnknown ? index : kImageUnknown;
}

// Reads the recall cell when made and writes that value back when left, on every path.
class RecallCellKept {
 public:
  // read_ stays false on a failed read, so the destructor then writes nothing.
  RecallCellKept() {
    value_.Clear();
    read_ = HW_GetValue(kAttRecallCell, &value_) == 0;
  }
  ~RecallCellKept() {
    if (read_) writeWhole(kAttRecallCell, kGenAttU16, HW_WholeOf(value_));
  }
  // Not copyable, so exactly one object restores the cell.
  RecallCellKept(const RecallCellKept&) = delete;
  RecallCellKept& operator=(const RecallCellKept&) = delete;

 private:
  S_GenAtt value_;
  bool read_ = false;
};

// Creates the cell list, or loads its nine rows again.
void fillCellList() {
  SrState& s = m_Sr;
  // Declared first so its destructor restores the recall cell after the row callbacks have written
  // row numbers into it, on both the early return and the creation path.
  const RecallCellKept kept;
  if (s.list != 0) {
    // Setting the count again makes the existing list fetch its nine rows anew.
    LISTCTRL_SetItemCount(s.list, kCellCount);
    return;
  }
  s.list = LISTCTRL_CreateAsChild(&kCellHeader, 137, 71, 134, 103, s.core.client, kListId, kCreateShown);
  // On failure list stays 0, so the next call tries creation again.
  if (s.list == 0) return;
  LISTCTRL_SetMask(s.list, kListMask);
  styleTable(s.list);
}

// ---- result box ----------------------------------------------------------------------------

void _showMessageBox(std::uint16_t attribute, int result) {
  SrState& s = m_Sr;
  // Any earlier box is deleted first, so at most one box exists.
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  if (result == 0) {
    // Success names the memory from the target attribute, e.g. store target 1 gives "Stored
    // setting to USB \nmemory".
    const auto target = static_cast<std::uint32_t>(HW_GetWholeValue(attribute));
    std::snprintf(s.text, sizeof s.text, "%s %s \nmemory",
                  attribute == kAttStoreTarget ? "Stored setting to" : "Recalled setting from",
                  choiceText(gb_plbTarget, target));
    s.box = {s.text, kDoneLayout | MB_BUTTONS_OK};
  } else {
    // The failure's row in the error table picks the text.
    const int row = HW_GetError();
    // Recall error 43 names the cell, e.g. "Memory cell 3 is empty,".
    if (attribute == kAttRecallTarget && row == kRowNotFound)
      std::snprintf(s.text, sizeof s.text, "Memory cell %ld is empty,\nnothing recalled",
                    HW_GetWholeValue(kAttRecallCell));
    else if (attribute == kAttRecallTarget && ClassifyError(static_cast<std::uint32_t>(row)) == kCommandErrorClass)
      std::snprintf(s.text, sizeof s.text, "Recalled but with error(s):\n%s",
                    GetErrMsgStr(static_cast<std::uint32_t>(row)));
    else
      std::snprintf(s.text, sizeof s.text, "%s", GetErrMsgStr(static_cast<std::uint32_t>(row)));
    s.box = {s.text, kFailedLayout | MB_BUTTONS_OK};
  }
  s.core.messageBox = MESSAGEBOX_CreateAsChild(&s.box, 90, 114, 221, 50, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  // Focus goes to the box so its buttons take the keys.
  WM_SetFocus(s.core.messageBox);
}

// ---- pages ---------------------------------------------------------------------------------

std::span<WM_HWIN> pageFields() {
  // On the List page the span holds one handle; on the other pages, three.
  return std::span(m_Sr.fields.data(), static_cast<std::size_t>(kPages[static_cast<std::size_t>(m_Sr.page)].count));
}

// Deletes the cell editor; with `refocus` the work area is repainted and field 0 focused.
void closeCellEditor(bool refocus) {
  SrState& s = m_Sr;
  if (s.cellEditor == 0) return;
  WM_DeleteWindowEx(s.cellEditor, 1);
  s.cellEditor = 0;
  // buildPage and _OnDelete pass false, as they delete or rebuild the fields themselves.
  if (!refocus) return;
  invalidateWork();
  WM_SetFocus(s.fields[0]);
}

void createFields() {
  SrState& s = m_Sr;
  const PageLayout& l = kPages[static_cast<std::size_t>(s.page)];
  // Counts choice fields only, so number fields don't consume choice ids.
  int lists = 0;
  for (int i = 0; i < l.count; ++i) {
    const FieldSpec& f = l.fields[static_cast<std::size_t>(i)];
    WM_HWIN& field = s.fields[static_cast<std::size_t>(i)];
    if (f.kind == FieldKind::kChoice)
      field = createSetupChoice(s.core, f.choices, f.x, f.y, f.w, kFirstChoiceId + lists++, kSetupChoiceFlags, 0);
    else
      field = createSetupNumber(s.core, f.x, f.y, f.w, kFirstNumberId, kCellLength,
                                m_tblIDs_sr[s.page == kPageStore ? 0 : 1], kCellMask, 0);
  }
  // The List page's table is created after its single choice field.
  if (s.page == kPageList) fillCellList();
}

// The choices of the page from the instrument.
void refreshFields() {
  SrState& s = m_Sr;
  switch (s.page) {
    case kPageStore:
      LISTBOXEX_SetSel(s.fields[0], static_cast<int>(HW_GetWholeValue(kAttStoreTarget)));
      LISTBOXEX_SetSel(s.fields[2], static_cast<int>(HW_GetWholeValue(kAttStoreConfig)));
      return;
    case kPageRecall:
      // The recall target is a U8 attribute, so only its first byte is read.
      LISTBOXEX_SetSel(s.fields[0], readFirstByte(kAttRecallTarget));
      LISTBOXEX_SetSel(s.fields[2], static_cast<int>(readImageType()));
      // The Recall field only shows what the recall cell holds; it is never written.
      enableField(s.fields[2], false);
      return;
    default:
      LISTBOXEX_SetSel(s.fields[0], readFirstByte(kAttRecallTarget));
      return;
  }
}

void buildPage(int page) {
  SrState& s = m_Sr;
  // Focus leaves the children before they are deleted.
  WM_SetFocus(s.core.parent);
  // An open Clear Cell editor belongs to the List page only.
  closeCellEditor(false);
  if (s.list != 0) WM_DeleteWindowEx(s.list, 1);
  s.list = 0;
  deleteSetupFields(s.fields);
  s.page = page;
  s.menuCount = buildMenu(m_aSrMenu, kMenuMasks[static_cast<std::size_t>(page)], s.menu, nullptr);
  // The old menu is deleted before createMenu builds the one for this page's mask.
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 1);
  createMenu(s.core, kDesc, s.menu.data(), s.menuCount);
  createFields();
  DT_RemoveAll();
  DT_AddMenuLevel(&s.title);
  refreshFields();
  WM_SetFocus(s.fields[0]);
  invalidateWork();
  // Selects the page's own soft key, since page equals its menu index.
  MENU_SetSel(s.core.menu, page);
}

// ---- operations ----------------------------------------------------------------------------

void update() {
  SrState& s = m_Sr;
  // Fields are disabled while the update write runs.
  for (WM_HWIN f : pageFields()) {
    enableField(f, false);
    WM_Paint(f);
  }
  WM_SetFocus(s.core.menu);
  MENU_SetSel(s.core.menu, kUpdateItemIndex);
  const bool store = s.page == kPageStore;
  // Writing 1 to the update attribute starts the store or recall; the result box is keyed by the
  // target attribute.
  const int result = writeWhole(store ? kAttStoreUpdate : kAttRecallUpdate, kGenAttU8, 1);
  _showMessageBox(store ? kAttStoreTarget : kAttRecallTarget, result);
  // What a recalled cell holds stays a display.
  const std::size_t enabled = store ? 3 : 2;
  // On Recall only fields 0 and 1 come back, so the Recall field stays disabled.
  for (std::size_t i = 0; i < enabled; ++i) {
    enableField(s.fields[i], true);
    WM_Paint(s.fields[i]);
  }
  invalidateWork();
  WM_InvalidateWindow(s.core.client);
  // The highlight moves back from Update to the page's key.
  MENU_SetSel(s.core.menu, s.page);
}

void openCellEditor() {
  SrState& s = m_Sr;
  // At most one editor; a second Clear Cell press does nothing.
  if (s.cellEditor != 0) return;
  // The editor edits the store cell, unlike the List page's target field.
  s.cellEditor = createNumericEditor(s.core, 160, 69, 80, 23, kFirstNumberId, kCreateShown, kCellEditorLength, 0,
                                     kAttStoreCell, 0);
  if (s.cellEditor != 0) WM_SetFocus(s.cellEditor);
}

// Enter from the cell editor with no typed number pending: the store cell is cleared.
void clearCell() {
  SrState& s = m_Sr;
  // Writing 0 to the clear attribute clears the cell the store cell names.
  const int result = writeWhole(kAttStoreClear, kGenAttU8, 0);
  if (result != 0) {
    _showMessageBox(kAttStoreClear, result);
    closeCellEditor(true);
    // closeCellEditor just focused field 0, so focus is moved back to the box.
    WM_SetFocus(s.core.messageBox);
    return;
  }
  closeCellEditor(true);
  // Reloads the rows so the cleared cell's STORED column is read again.
  if (s.list != 0) fillCellList();
}

// ---- keys ----------------------------------------------------------------------------------

void softKey(int index) {
  SrState& s = m_Sr;
  // Soft keys beyond the built menu are ignored.
  if (index >= s.menuCount) return;
  const std::uint16_t id = s.menu[static_cast<std::size_t>(index)].Id;
  switch (id) {
    case kItemUpdate:
      update();
      return;
    case kItemClearCell:
      openCellEditor();
      return;
    default:
      // The current page's key does nothing, except on List, where it rebuilds the page and its
      // list.
      if (id == s.page && id != kPageList) return;
      buildPage(id);
      return;
  }
}

void moveFocus(int key) {
  SrState& s = m_Sr;
  const WM_HWIN focus = WM_GetFocus();
  // On List any handled key moves field 0 to the table; only Up or knob-down moves back from the
  // table.
  if (s.page == kPageList) {
    if (focus == s.fields[0] && s.list != 0)
      WM_SetFocus(s.list);
    else if (focus == s.list && (key == keys::kUp || key == keys::kKnobDown))
      WM_SetFocus(s.fields[0]);
    return;
  }
  const std::span<WM_HWIN> fields = pageFields();
  const int from = fieldIndexOf(fields, focus);
  if (from < 0) return;
  // Recall stops at field 1, since field 2 is a display.
  const int last = s.page == kPageRecall ? 1 : 2;
  switch (key) {
    case keys::kDown:
      for (int i = from + 1; i <= last; ++i)
        if (fieldUsable(fields[static_cast<std::size_t>(i)])) {
          WM_SetFocus(fields[static_cast<std::size_t>(i)]);
          return;
        }
      return;
    case keys::kUp:
      for (int i = from - 1; i >= 0; --i)
        if (fieldUsable(fields[static_cast<std::size_t>(i)])) {
          WM_SetFocus(fields[static_cast<std::size_t>(i)]);
          return;
        }
      return;
    case keys::kKnobUp:
    case keys::kKnobDown:
      WM_SetFocus(fields[static_cast<std::size_t>(knobTarget(fields, from, key == keys::kKnobUp))]);
      return;
    default:
      return;
  }
}

void _OnKey(WM_MESSAGE* msg) {
  SrState& s = m_Sr;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  // Keys with no press count are dropped, except kMod and kPulse.
  if (info->pressedCount < 1 && key != keys::kMod && key != keys::kPulse) return;
  if (keys::isSoftKey(key)) {
    softKey(key - keys::kSoft1);
    return;
  }
  switch (key) {
    case keys::kStoreRecall:
      return;
    case keys::kEnter:
      // Enter clears a cell only when it comes from the open Clear Cell editor.
      if (s.cellEditor != 0 && msg->source == s.cellEditor) clearCell();
      return;
    case keys::kCancel:
    case keys::kBack:
      // With no editor open this returns at once, so Cancel and Back do nothing more here.
      closeCellEditor(true);
      return;
    case keys::kUp:
    case keys::kDown:
    case keys::kKnobUp:
    case keys::kKnobDown:
      moveFocus(key);
      return;
    case keys::kLeft:
    case keys::kRight:
      return;
    default:
      break;
  }
  // Other keys go to the shared screen handler, then to the default procedure if not handled.
  if (!handleKey(s.core, kDesc, msg)) WM_DefaultProc(msg);
}

// ---- notifications -------------------------------------------------------------------------

void _OnSelChange(WM_HWIN source, int row) {
  SrState& s = m_Sr;
  const int i = fieldIndexOf(pageFields(), source);
  // Field 0 writes the target with the type its page's table gives; a refusal opens the result
  // box.
  if (i == 0) {
    const std::uint16_t attr = s.page == kPageStore ? kAttStoreTarget : kAttRecallTarget;
    const int result = writeWhole(attr, s.page == kPageStore ? kGenAttU16 : kGenAttU8, row);
    if (result != 0) _showMessageBox(attr, result);
  } else if (i == 2 && s.page == kPageStore) {
    writeWhole(kAttStoreConfig, kGenAttU16, row);  // a refusal shows on the header only
  }
}

void _OnEditDone(WM_HWIN source) {
  SrState& s = m_Sr;
  const int i = fieldIndexOf(pageFields(), source);
  switch (s.page) {
    case kPageStore:
      // A target or cell edit on Store reads the store config again.
      if (i == 0 || i == 1) LISTBOXEX_SetSel(s.fields[2], static_cast<int>(HW_GetWholeValue(kAttStoreConfig)));
      break;
    case kPageRecall:
      // Any edit on Recall reads again what the recall cell holds.
      LISTBOXEX_SetSel(s.fields[2], static_cast<int>(readImageType()));
      break;
    default:
      // A new List source reloads the table's rows.
      if (i == 0 && s.list != 0) fillCellList();
      break;
  }
  DT_EraseErrorSymbol();
}

// ---- paint and delete ----------------------------------------------------------------------

void _OnPaint() {
  SrState& s = m_Sr;
  GUI_SetBkColor(kSetupBackground);
  GUI_ClearRect(80, 21, 320, 186);
  // The header is drawn before the page's texts and frames.
  DT_Draw(2);
  // An editor that is still hidden is shown again on each paint.
  if (s.cellEditor != 0 && !WM_IsVisible(s.cellEditor)) WM_ShowWindow(s.cellEditor);
  GUI_SetBkColor(kSetupBackground);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetFont(&GUI_Font13B_ASCII);
  const PagePaint& p = kPaint[static_cast<std::size_t>(s.page)];
  for (const PageLabel& l : p.labels)
    if (l.text != nullptr) drawSetupText(l.text, l.x, l.y, l.colour);
  for (const PageFrame& f : p.frames) {
    if (f.title != nullptr)
      drawSetupFrame(f.title, f.x, f.y, f.w, f.h);
    else
      GUI_DrawFrameEx(nullptr, f.x, f.y, f.w, f.h, kBlue, kSetupBackground, 0);
  }
  GUI_SetFont(&GUI_Font6x9);
  for (std::size_t i = 0; i < p.description.size(); ++i)
    if (p.description[i] != nullptr) drawSetupText(p.description[i], kDescriptionX, kDescriptionY[i], kBlack);
  // The box is shown again over the freshly painted work area.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  s.core.painted = 1;
}

void _OnDelete() {
  SrState& s = m_Sr;
  // No refocus, since the fields are deleted next.
  closeCellEditor(false);
  if (s.list != 0) WM_DeleteWindowEx(s.list, 1);
  s.list = 0;
  deleteSetupFields(s.fields);
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 1);
  s.core.menu = 0;
  refreshStatusBar(s.core, kStatusOpened);
  // A recall may have changed everything the preview shows.
  if (HW_GetWholeValue(att::kFunctionMode) != kModulationMode) WFM_EstablishSYNCSignalParam();
}

}  // namespace

void SaveRecall_GetItemData(const LCCOLUMN* columns, char* texts, int columnCount) {
  if (columns == nullptr || texts == nullptr) return;
  // Keeps the recall cell as it was on entry, whatever the reads below do.
  const RecallCellKept kept;
  // texts is a run of fixed-size cells, one per column, each TextSize bytes long.
  char* cell = texts;
  for (int c = 0; c < columnCount; ++c) {
    const LCCOLUMN& col = columns[c];
    // A zero or negative TextSize is taken as 1 byte, so memset and size - 1 stay valid.
    const auto size = static_cast<std::size_t>(col.TextSize > 0 ? col.TextSize : 1);
    const auto attr = static_cast<std::uint16_t>(col.AttrId);
    char text[kNumTextSize] = {};
    S_GenAtt v;
    v.Clear();
    if ((col.Flags & LCCOLUMN_FLAG_CHOICE) != 0 && col.ppChoices != nullptr) {
      // A failed read shows "N/A".
      const std::uint32_t index = HW_GetValue(attr, &v) == 0 ? HW_ChoiceIndexOf(v) : kImageUnknown;
      std::snprintf(text, sizeof text, "%s", choiceText(col.ppChoices, index));
    } else {
      HW_SCPItostr(attr, &v, 0, text);
    }
    std::memset(cell, 0, size);
    // Copies at most size - 1 characters into the zeroed cell, so each cell ends in a null and
    // longer texts are cut.
    std::strncpy(cell, text, size - 1);
    cell += size;
  }
}

void SaveRecall_InsertItem(int row, int, unsigned short flag) {
  // Row in the low bits, flag in bits 30 and 31, e.g. row 3 with flag 1 gives 0x40000003, written
  // to the store cell as U32.
  const std::uint32_t value = static_cast<std::uint32_t>(row) | (static_cast<std::uint32_t>(flag) << 30);
  writeWhole(kAttStoreCell, kGenAttU32, static_cast<long>(value));
}

WM_HWIN SaveRecall_InitDialog(WM_HWIN parent) {
  SrState& s = m_Sr;
  // Every handle and page is reset before windows are made.
  s = SrState{};
  // The Store menu exists before createWindows; buildPage then deletes and rebuilds it.
  s.menuCount = buildMenu(m_aSrMenu, kMenuMasks[kPageStore], s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  buildPage(kPageStore);
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbSaveRecall(WM_MESSAGE* msg) {
  SrState& s = m_Sr;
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
      return;  // the soft keys act themselves
    case msgs::kListSelChange:
      _OnSelChange(msg->source, static_cast<int>(msg->data.v));
      return;
    case msgs::kEditDone:
      _OnEditDone(msg->source);
      return;
    case msgs::kMsgBoxAnswer:
      // Field 0 is passed along with the answer.
      answerSetupBox(s.core, kDesc, msg, s.fields[0]);
      return;
    case msgs::kReactivate:
      reloadSetupScreen(s.core);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

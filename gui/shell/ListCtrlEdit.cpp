// The table's cell editors and keys. Enter opens an entry widget over the current cell,
// bound to the column's attribute; the editor is a child of the table, so the keys it
// does not consume arrive here as the table's own.
#include <algorithm>

#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/ListCtrlObj.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/WidgetMessages.h"

namespace listctrl {
namespace {

enum class Editor { None, Numeric, Choice, Address };

// A numeric or signed flag wins over every other flag. A choice column without choice texts falls
// through to the address check, so flags 0x006 with null ppChoices give the address editor.
Editor editorOf(const LCCOLUMN& c) {
  if (c.Flags & (LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_SIGNED)) return Editor::Numeric;
  if ((c.Flags & LCCOLUMN_FLAG_CHOICE) && c.ppChoices != nullptr) return Editor::Choice;
  if (c.Flags & LCCOLUMN_FLAG_ADDRESS) return Editor::Address;
  return Editor::None;
}

// Null when the column index is out of range. This includes a header without columns, since
// columns() then returns 0.
const LCCOLUMN* currentColumn(const ListCtrlObj& r) {
  return r.column >= 0 && r.column < columns(r) ? &r.header.pColumns[r.column] : nullptr;
}

// The numeric editor's masks, each replacing the one before, and its knob step.
void setUpNumeric(WM_HWIN editor, const LCCOLUMN& c) {
  // Each mask call replaces the previous one, so SIGNED with BINARY ends with the binary mask, and
  // BINARY wins over HEX. The step is the first character of the first choice less '0', so a first
  // choice "5..." gives step 5.
  if (c.Flags & LCCOLUMN_FLAG_SIGNED) EDITEX_SetMask(editor, EDITEX_MASK_CREATED | EDITEX_MASK_SIGN);
  if (c.Flags & LCCOLUMN_FLAG_SMALL_UNITS) EDITEX_SetMask(editor, EDITEX_MASK_SMALL_UNITS);
  if ((c.Flags & LCCOLUMN_FLAG_STEP) && c.ppChoices != nullptr && c.ppChoices[0] != nullptr)
    EDITEX_SetStep(editor, c.ppChoices[0][0] - '0');
  if (c.Flags & LCCOLUMN_FLAG_BINARY)
    EDITEX_SetMask(editor, EDITEX_MASK_BINARY);
  else if (c.Flags & LCCOLUMN_FLAG_HEX)
    EDITEX_SetMask(editor, EDITEX_MASK_HEX);
}

// Opens the editor of the current cell, which takes the focus; a column without an
// editor, a table without items or a current row outside the window opens nothing.
void openEditor(WM_HWIN h) {
  ListCtrlObj* r = obj(h);
  // Opens nothing while an editor is already open or the table has no items.
  if (r == nullptr || r->editor != 0 || count(*r) < 1) return;
  // Only rows in the window's slots, first to first+visible-1, have a cell on screen. For example,
  // first 10 with 5 visible allows rows 10 to 14.
  if (r->current < r->first || r->current >= r->first + r->visible) return;
  const LCCOLUMN* column = currentColumn(*r);
  if (column == nullptr) return;
  // cellX and cellY are -1 until the first paint, and the position below is built on them.
  fixFirstCell(h, *r);
  const int gap = r->header.CellGap;
  int x = r->cellX;
  // Adds the width and gap of each column to the left. With cellX 4, widths 40 and 60, gap 2 and
  // column 2, x is 4+42+62=108.
  for (int c = 0; c < r->column; ++c) x += r->header.pColumns[c].Width + gap;
  // Uses the same row pitch as paint(). With cellY 30, RowHeight 14, gap 2 and the third slot
  // below first, y is 30+3*17=81.
  const int y = r->cellY + (r->current - r->first) * (r->header.RowHeight + gap + 1);
  const int w = column->Width;
  const int height = r->header.RowHeight + 1;
  const auto attr = static_cast<unsigned short>(column->AttrId);
  // The header and highlight colour are copied so that the setup below reads no record fields once
  // its calls have reached the model.
  const LCHEADER model = r->header;
  const GUI_COLOR highlight = r->bk[2];
  WM_HWIN editor = 0;
  switch (editorOf(*column)) {
    case Editor::Numeric:
      editor = EDITEX_CreateAsChild(x, y, w, height, h, LISTCTRL_NUMERIC_EDITOR_ID, 10, 20);
      EDITEX_SetExternCtrl(editor, attr, model.pfSetVal, model.pfValtostr);
      EDITEX_SetBkColor(editor, 0, 0x000000);
      EDITEX_SetBkColor(editor, 2, 0xFFFFFF);
      EDITEX_SetFont(editor, &GUI_Font13B_ASCII);
      EDITEX_SetTextAlign(editor, GUI_TA_HCENTER | GUI_TA_VCENTER);
      EDITEX_SetBorderSize(editor, 1);
      setUpNumeric(editor, *column);
      break;
    case Editor::Choice:
      editor = LISTBOXEX_CreateAsChild(column->ppChoices, x, y, w, height, h, LISTCTRL_CHOICE_EDITOR_ID, 10);
      LISTBOXEX_SetExternCtrl(editor, attr, model.pfSetVal, model.pfGetVal);
      LISTBOXEX_SetTextColor(editor, 2, 0x000000);
      LISTBOXEX_SetBkColor(editor, 3, 0x000000);
      LISTBOXEX_SetBkColor(editor, 2, 0xFFFFFF);
      LISTBOXEX_SetBorderSize(editor, 1);
      LISTBOXEX_SetMask(editor, LISTBOXEX_MASK_CHOICE);
      break;
    case Editor::Address:
      editor = IPADDRCTRL_CreateAsChild(x, y, w, height, h, LISTCTRL_ADDRESS_EDITOR_ID, 10);
      IPADDRCTRL_SetTextColor(editor, 2, 0xFFFFFF);
      IPADDRCTRL_SetBkColor(editor, 2, highlight);
      IPADDRCTRL_SetBkColor(editor, 4, 0x000000);
      // The address editor gets its start value from the getter here; without a getter it keeps
      // its own default.
      if (model.pfGetVal != nullptr) {
        S_GenAtt value{};
        model.pfGetVal(attr, &value);
        IPADDRCTRL_SetAddress(editor, value.Value<std::uint32_t>());
      }
      break;
    case Editor::None:
      return;
  }
  // Setting the editor up reached the model: the table (and with it the editor) may be gone.
  if (editor == 0 || (r = obj(h)) == nullptr) return;
  // The editor takes the focus, and the keys it does not consume come back through the table as
  // its own keys.
  r->editor = editor;
  WM_SetFocus(editor);
}

void forward(WM_HWIN h, WM_MESSAGE* msg) { WM_SendToParent(h, msg); }

void onEnter(WM_HWIN h, WM_MESSAGE* msg) {
  const ListCtrlObj* r = obj(h);
  const LCCOLUMN* column = currentColumn(*r);
  // With no editing allowed or a read-only column, Enter is consumed and nothing goes to the
  // parent.
  if ((r->mask & LISTCTRL_MASK_NO_EDIT) || (column != nullptr && (column->Flags & LCCOLUMN_FLAG_READ_ONLY)))
    return;
  // In row mode with 3 columns: Enter opens column 0, the next two Enters advance to columns 1 and
  // 2, and the fourth ends editing and sends kEditDone with the key's data. With no editor open,
  // endEditing returns true, so the current cell opens.
  if (endEditing(h, EndMode::Advance)) {
    openEditor(h);
    // If openEditor opened nothing, endEditing left the focus alone, so the table takes it back.
    keepFocus(h);
  } else {
    widgets::sendPointerToParent(h, msgs::kEditDone, msg->data.p);
  }
}

void onLeftRight(WM_HWIN h, WM_MESSAGE* msg, int key) {
  // Closes any editor without advancing. In row mode the key then goes on to the parent.
  endEditing(h, EndMode::Stop);
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  if (!cellMode(*r)) {
    forward(h, msg);
    return;
  }
  if (key == keys::kLeft)
    r->column = std::max(r->column - 1, initialColumn(*r));
  else
    r->column = std::min(r->column + 1, std::max(columns(*r) - 1, 0));
  WM_InvalidateWindow(h);
}

// Up, Down and the knob move the current row; a row that did not change lets the key go
// on to the parent.
void onStep(WM_HWIN h, WM_MESSAGE* msg, int key) {
  const ListCtrlObj* r = obj(h);
  const int before = r->current;
  if (key == keys::kUp || key == keys::kKnobDown) {
    // With numbering from 1, row 1 or below never moves up. Otherwise the row stops at lowestRow.
    if (!(fromOne(*r) && before <= 1)) select(h, std::max(before - 1, lowestRow(*r)));
  } else {
    select(h, before + 1);
  }
  // select() reached the model, so the record is looked up again.
  if ((r = obj(h)) == nullptr) return;
  if (r->current == before) {
    forward(h, msg);
    return;
  }
  widgets::sendToParent(h, msgs::kTableRowMoved, r->current);
  WM_InvalidateWindow(h);
}

}  // namespace

// Returns true at once when no editor is open. The caller then opens the current cell.
bool endEditing(WM_HWIN h, EndMode mode) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return false;
  const WM_HWIN editor = r->editor;
  if (editor == 0) return true;
  const LCCOLUMN* column = currentColumn(*r);
  // The address editor got no setter at creation, so its value is written to the model only here,
  // and only while it is still the table's child.
  if (column != nullptr && editorOf(*column) == Editor::Address && r->column != 0 &&
      r->header.pfSetVal != nullptr && WM_GetParent(editor) == h) {
    S_GenAtt value{};
    value.SetTag(kGenAttU32);
    value.SetValue(IPADDRCTRL_GetAddress(editor));
    r->header.pfSetVal(static_cast<unsigned short>(column->AttrId), &value);
    if ((r = obj(h)) == nullptr) return false;
  }
  r->editor = 0;
  if (WM_GetParent(editor) == h) WM_DeleteWindow(editor);  // not when the screen deleted it already
  if ((r = obj(h)) == nullptr) return false;
  // Reloads the row so the cell shows the value just written.
  loadRow(h, r->current);
  if ((r = obj(h)) == nullptr) return false;
  WM_InvalidateWindow(h);
  // Only row mode advances: with 3 columns, column 1 becomes 2 and returns true. Cell mode always
  // ends editing here.
  if (!cellMode(*r) && mode == EndMode::Advance && ++r->column < columns(*r)) return true;
  // Row mode restarts at the initial column; cell mode keeps its column.
  if (!cellMode(*r)) r->column = initialColumn(*r);
  WM_SetFocus(h);
  return false;
}

void keepFocus(WM_HWIN h) {
  const ListCtrlObj* r = obj(h);
  if (r != nullptr && r->editor == 0 && WM_GetFocus() == 0) WM_SetFocus(h);
}

bool tableOrEditorFocused(WM_HWIN h, const ListCtrlObj& r) {
  const WM_HWIN focus = WM_GetFocus();
  // The editor's focus counts as the table's, so the current row keeps its highlight while a cell
  // is edited.
  return focus != 0 && (focus == h || focus == r.editor);
}

void onKey(WM_HWIN h, WM_MESSAGE* msg, int key) {
  switch (key) {
    case keys::kCancel: {
      // Cancel with an open editor only closes it; with none it goes to the parent.
      const bool open = obj(h)->editor != 0;
      endEditing(h, EndMode::Stop);
      if (!open && obj(h) != nullptr) forward(h, msg);
      return;
    }
    case keys::kEnter:
      onEnter(h, msg);
      return;
    case keys::kLeft:
    case keys::kRight:
      onLeftRight(h, msg, key);
      return;
    case keys::kUp:
    case keys::kDown:
    case keys::kKnobDown:
    case keys::kKnobUp:
      onStep(h, msg, key);
      return;
    default:
      // Any other key closes the editor first and is then passed to the parent.
      endEditing(h, EndMode::Stop);
      if (obj(h) != nullptr) forward(h, msg);
  }
}

}  // namespace listctrl

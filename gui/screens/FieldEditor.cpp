// One open field editor at a time.
#include "gui/screens/FieldEditor.h"

#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEntry.h"
#include "platform/guikit/GUI.h"

namespace screens {

namespace {

constexpr int kListBorder = 2;

}  // namespace

// The result tells the caller whether to create a choice editor. Before the first paint, the menu
// selection is cleared and the answer is false. With no editor open, the answer is true and the
// editor is shown. With an editor already open on another attribute, that editor is closed and the
// new one is created hidden.
bool beginMenuChoice(ScreenCore& s, const ScreenDesc& desc, std::uint16_t id, int* createFlags) {
  *createFlags = kCreateShown;
  if (!s.painted) {
    MENU_SetSel(s.menu, -1);
    return false;
  }
  if (s.editor == 0) return true;
  // Choosing the item whose editor is already open creates nothing new.
  if (s.editorAttr == id) return false;
  const bool rebuilt = desc.refreshEditedItem != nullptr && desc.refreshEditedItem(s.editorAttr);
  if (rebuilt) {
    // The menu under the choice has changed: the choice is dropped.
    closeEditor(s, desc, true);
    return false;
  }
  // Here refocus is false, since the caller creates the next editor and editorOpened gives that
  // editor the focus.
  closeEditor(s, desc, false);
  WM_InvalidateWindow(s.menu);
  WM_InvalidateRect(s.client, &desc.editorArea);
  *createFlags = kCreateHidden;
  return true;
}

// A zero editor resets both the kind and the attribute, so the screen never records a kind without
// a window. Focus moves only to a real editor.
void editorOpened(ScreenCore& s, WM_HWIN editor, std::uint8_t kind, std::uint16_t attr) {
  s.editor = editor;
  s.editorKind = editor != 0 ? kind : kEditorNone;
  s.editorAttr = editor != 0 ? attr : 0;
  if (editor != 0) WM_SetFocus(editor);
}

void closeEditor(ScreenCore& s, const ScreenDesc& desc, bool refocus) {
  // The fields are copied and cleared before the callback and the deletion, so the screen already
  // shows no open editor during them. Dependents are refreshed only if an editor existed.
  const std::uint16_t attr = s.editorAttr;
  const WM_HWIN editor = s.editor;
  s.editor = 0;
  s.editorKind = kEditorNone;
  s.editorAttr = 0;
  if (editor != 0 && desc.refreshDependents != nullptr) desc.refreshDependents(attr);
  if (editor != 0) WM_DeleteWindowEx(editor, 1);
  if (refocus) refocusMenu(s, desc);
}

void finishEditor(ScreenCore& s, const ScreenDesc& desc) {
  // With no editor open this does nothing. Otherwise the edited item is refreshed, its result
  // ignored unlike in beginMenuChoice, and then the editor closes with the menu refocused.
  if (s.editor == 0) return;
  if (desc.refreshEditedItem != nullptr) desc.refreshEditedItem(s.editorAttr);
  closeEditor(s, desc, true);
}

// This overload fills in HW_SetValue and HW_SCPItostr as the setter and the formatter.
WM_HWIN createNumericEditor(const ScreenCore& s, int x, int y, int w, int h, int id, int flags, int maxLen,
                            std::uint16_t mask, std::uint16_t attr, WM_HWIN field) {
  return createNumericEditor(s, x, y, w, h, id, flags, maxLen, mask, attr, field, HW_SetValue, HW_SCPItostr);
}

WM_HWIN createNumericEditor(const ScreenCore& s, int x, int y, int w, int h, int id, int flags, int maxLen,
                            std::uint16_t mask, std::uint16_t attr, WM_HWIN field, WidgetSetter setter,
                            WidgetFormatter formatter) {
  const WM_HWIN editor = EDITEX_CreateAsChild(x, y, w, h, s.client, id, flags, maxLen);
  // If creation fails, 0 is returned and no colours, mask or bindings are applied.
  if (editor == 0) return 0;
  EDITEX_SetTextColor(editor, 0, kWhite);
  EDITEX_SetTextColor(editor, 2, kWhite);
  EDITEX_SetBkColor(editor, 0, kOrange);
  EDITEX_SetBkColor(editor, 1, kBlack);
  EDITEX_SetBkColor(editor, 2, kBlack);
  // A zero mask or a zero field handle means that setting is left unset.
  if (mask != 0) EDITEX_SetMask(editor, mask);
  if (field != 0) EDITEX_SetStaticHandle(editor, field);
  // The editor is bound to the attribute id, and the setter and formatter carry out its writes and
  // its text.
  EDITEX_SetExternCtrl(editor, attr, setter, formatter);
  return editor;
}

WM_HWIN createChoiceList(const ScreenCore& s, const char* const* texts, int x, int y, int w, int h, int id, int flags,
                         int row) {
  const WM_HWIN list = LISTBOXEX_CreateAsChild(texts, x, y, w, h, s.client, id, flags);
  if (list == 0) return 0;
  LISTBOXEX_SetTextColor(list, 0, kWhite);
  LISTBOXEX_SetTextColor(list, 2, kBlack);
  LISTBOXEX_SetBkColor(list, 0, kBlack);
  LISTBOXEX_SetBkColor(list, 3, kOrange);
  LISTBOXEX_SetBkColor(list, 2, kWhite);
  LISTBOXEX_SetBorderSize(list, kListBorder);
  // The row passed in is selected when the list opens.
  LISTBOXEX_SetSel(list, row);
  return list;
}

// A choice is written as a whole value under its type tag.
int writeChoice(std::uint16_t attr, std::uint8_t tag, int value) { return writeWhole(attr, tag, value); }

}  // namespace screens

#pragma once
// The field editors of the screens: one open at a time, a numeric EDITEX or a choice
// LISTBOXEX, each editing one attribute. Choosing a menu item opens its editor;
// choosing the item of the open editor does nothing; choosing another item first
// refreshes what the old editor changed and closes it without moving the focus, and
// the new editor is created hidden for the next paint to show.
#include <cstdint>

#include "gui/screens/ScreenCore.h"
#include "gui/shell/WidgetFrame.h"

namespace screens {

// The common steps of a menu choice (141): before the first paint only the selection
// is cleared; the open editor's own item changes nothing; another open editor is
// refreshed and closed, the MENU and the editor area invalidated. True when the screen
// should now open the editor of `id`, created with `*createFlags` (hidden when it
// replaces another). False when nothing opens (a refresh that rebuilt the menu drops the
// choice and focuses the MENU).
bool beginMenuChoice(ScreenCore& s, const ScreenDesc& desc, std::uint16_t id, int* createFlags);
// Records the new editor and gives it the focus.
void editorOpened(ScreenCore& s, WM_HWIN editor, std::uint8_t kind, std::uint16_t attr);
// Closes the open editor: dependent fields refreshed, window deleted, state cleared;
// with `refocus` the MENU gets the focus without a selection and the editor area is
// invalidated.
void closeEditor(ScreenCore& s, const ScreenDesc& desc, bool refocus);
// Enter, cancel or home from the open editor: its item refreshed, then closed with refocus.
void finishEditor(ScreenCore& s, const ScreenDesc& desc);

// A numeric EDITEX in the shared colours with its option mask (0: the default), bound to
// the attribute through the attribute bridge and, when `field` is not 0, mirrored into
// that field's STATIC.
WM_HWIN createNumericEditor(const ScreenCore& s, int x, int y, int w, int h, int id, int flags, int maxLen,
                            std::uint16_t mask, std::uint16_t attr, WM_HWIN field);
// The same bound to the screen's own setter and formatter of a GUI-local id.
WM_HWIN createNumericEditor(const ScreenCore& s, int x, int y, int w, int h, int id, int flags, int maxLen,
                            std::uint16_t mask, std::uint16_t attr, WM_HWIN field, WidgetSetter setter,
                            WidgetFormatter formatter);
// A LISTBOXEX over the texts in the shared colours, the row selected.
WM_HWIN createChoiceList(const ScreenCore& s, const char* const* texts, int x, int y, int w, int h, int id, int flags,
                         int row);
// Writes a choice at once (160): type tag 2 for one-byte choices, 4 for 16-bit ones.
int writeChoice(std::uint16_t attr, std::uint8_t tag, int value);

}  // namespace screens

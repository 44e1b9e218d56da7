#pragma once
// Window messages the widgets, the screens and the main window exchange (the kit's
// own are in platform/guikit/WM.h). The data word is the message's data field.
namespace msgs {

inline constexpr int kMsgBoxAnswer = 122;   // MESSAGEBOX -> parent: pointer to the answer record
inline constexpr int kMenuCommand = 141;    // MENU -> owner: the chosen item's id
inline constexpr int kMenuSoftKey = 143;    // MENU -> owner: the key record (list layout)
inline constexpr int kAttrChanged = 144;    // -> screens and widgets: the attribute id
inline constexpr int kEditBegin = 145;      // Enter opened a widget for editing
inline constexpr int kEditDone = 146;       // Enter committed the value
inline constexpr int kListSelChange = 160;  // LISTBOXEX: a key stepped the selection
inline constexpr int kTableRowMoved = 161;  // LISTCTRL: a key moved the current row
inline constexpr int kRadioMoved = 163;     // RADIO: a key moved the selection, or Cancel restored it

}  // namespace msgs

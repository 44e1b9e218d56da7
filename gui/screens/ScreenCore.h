#pragma once
// The skeleton every screen of the front panel follows. A screen is a frame window
// (320 x 186 at the top left) with one client window whose callback does all the
// screen's work, a soft-key MENU down its left side, display fields, at most one open
// field editor and at most one message box of its own. Each screen keeps all of its
// state in one static record that holds a ScreenCore; the screen's constant
// ScreenDesc tells the shared code which screen it is and which of its own functions
// take part in the shared steps.
//
// Mode screens (the screen of a function mode) are hidden, not deleted, when a setup
// screen opens over them; setup screens are deleted when they are left. GUI thread only.
#include <cstdint>

#include "gui/screens/ScreenTables.h"
#include "gui/shell/MenuItem.h"
#include "platform/guikit/WM.h"

namespace screens {

// Editor kinds.
inline constexpr std::uint8_t kEditorNumeric = 0;  // EDITEX
inline constexpr std::uint8_t kEditorChoice = 1;   // LISTBOXEX
inline constexpr std::uint8_t kEditorNone = 255;

// Window creation flags of the screens' widgets: shown, and hidden until the next paint.
inline constexpr int kCreateShown = 10;
inline constexpr int kCreateHidden = 8;

// The soft-key MENU of every screen.
inline constexpr int kMenuId = 370;
inline constexpr std::uint16_t kMenuMask = 14;  // soft keys, drawn buttons, pinned first item

// Colours the screens share (0xBBGGRR).
inline constexpr GUI_COLOR kBlack = 0x000000;
inline constexpr GUI_COLOR kWhite = 0xFFFFFF;
inline constexpr GUI_COLOR kBlue = 0xCE6500;
inline constexpr GUI_COLOR kOrange = 0x007DFC;
inline constexpr GUI_COLOR kLabelGreen = 0x4AB539;
inline constexpr GUI_COLOR kGreyed = 0x999999;

// Status-bar refresh flags (data of the main window's message 201).
inline constexpr long kStatusOpened = 2;         // a mode screen has opened
inline constexpr long kStatusFrequency = 6;      // the standard waveform's frequency changed
inline constexpr long kStatusEditEnded = 18;     // a soft key ended an edit
inline constexpr long kStatusOtherMode = 17;     // a channel key or reload left for another mode
inline constexpr long kStatusSetupLeft = 16;     // a setup screen was left by a panel key

// What the shared code keeps of every screen.
struct ScreenCore {
  WM_HWIN frame = 0;
  WM_HWIN parent = 0;  // the main window's client
  WM_HWIN client = 0;
  WM_HWIN messageBox = 0;  // the screen's own box, 0 when none
  WM_HWIN menu = 0;
  WM_HWIN editor = 0;  // the open field editor, 0 when none
  std::uint8_t editorKind = kEditorNone;
  std::uint16_t editorAttr = 0;
  std::uint16_t channel = 0;   // 1002, cached by the choice rule
  std::uint16_t coupling = 0;  // 1047, cached by the choice rule
  std::uint8_t active = 0;     // shown and owning the focus (mode screens)
  std::uint8_t painted = 0;    // painted once: until then a menu choice only clears the selection
};

// A screen's constant description.
struct ScreenDesc {
  int screenId;          // its row of the screen table: frame title, function mode, LEDs
  WM_CALLBACK callback;  // the client callback
  GUI_RECT editorArea;   // invalidated when an editor is replaced or closed
  // The screen's own parts of the shared steps; null: nothing to do.
  // Before an editor of this attribute closes by Enter, cancel, home or another menu
  // choice: refresh what it changed. True when that rebuilt the menu (a pending choice
  // is then dropped).
  bool (*refreshEditedItem)(std::uint16_t attr);
  // While an editor of this attribute closes: refresh the fields that depend on it.
  void (*refreshDependents)(std::uint16_t attr);
  // A channel key selected another channel and the screen stays: re-read, rebuild and
  // tell the status bar.
  void (*channelChanged)();
  // The screen is about to be left for another screen by a panel key.
  void (*leaving)();
  // A setup screen that leaves the mode LEDs as they are when a panel key leaves it.
  bool keepLedsWhenLeft = false;
  // A screen whose MENU keeps the widget's own option mask (soft keys and images).
  bool defaultMenuMask = false;
  // A channel key that leaves for another mode's screen sends the mode key (207) before
  // the status-bar refresh (201 with 17); the other screens send the refresh first.
  bool modeKeyBeforeStatus = false;
};

// The row of the screen table of a description (never null for the screens built).
const ScreenRow& rowOf(const ScreenDesc& desc);
bool isSetupScreen(const ScreenDesc& desc);

// Opening. Frame (title of the screen table, 320 x 186 at 0,0, `openFlags`), client
// covering it, and the MENU at (0, 19), 80 x 168 with the screen's items, its mask
// (14), text alignment 14 and the shared colours.
void createWindows(ScreenCore& s, const ScreenDesc& desc, WM_HWIN parent, int openFlags, const MENU* items,
                   int count);
// The title path: cleared, then the screen's first level; with `openFlags` 2 also the
// second level (when given), the active flag set and the MENU focused.
void enterTitle(ScreenCore& s, const MENU* first, const MENU* second, int openFlags);
// The MENU alone, as createWindows makes it (a screen that builds its MENU anew for each
// of its pages deletes the old one first).
void createMenu(ScreenCore& s, const ScreenDesc& desc, const MENU* items, int count);
// Writes the screen's function mode to 1060 (type tag 4).
void announceMode(const ScreenDesc& desc);
// Sends the main window 201 with the flags.
void refreshStatusBar(const ScreenCore& s, long flags);
// The mode LEDs through the hardware table.
void setLeds(int mask);
// The LED mask of the screen table (a remote-setup screen adds 128 to the current mask).
void setScreenLeds(const ScreenDesc& desc);
// Sends the main window (the parent) a message with a data word.
void sendToMain(const ScreenCore& s, int id, long data);
// The MENU again: no selection, the focus, the editor area invalidated.
void refocusMenu(const ScreenCore& s, const ScreenDesc& desc);

// Life cycle of a mode screen.
// 150: painted once while inactive (shown, painted, hidden again; the parent selected).
void paintInactive(ScreenCore& s);
// 151: client and frame deleted (the client's delete message removes the screen's widgets).
void closeScreen(ScreenCore& s);
// 153: the active flag into the message's data word.
void answerActive(const ScreenCore& s, WM_MESSAGE* msg);
// 150, 151 and 153 as every mode screen answers them; false for any other message.
bool handleLifeCycle(ScreenCore& s, WM_MESSAGE* msg);
// 205, the steps before and after the screen's own re-read and rebuild: an open editor
// closed (refocused when active); then the preview's SYNC marker recomputed and an open
// box deleted without repaint, the MENU focused without selection.
void reloadBegin(ScreenCore& s, const ScreenDesc& desc);
void reloadEnd(ScreenCore& s);
// 205 to a setup screen: back to the screen of the current function mode.
void reloadSetupScreen(ScreenCore& s);

// The colours and the 6x9 font of a screen's LISTCTRL: black rows, the current cell
// orange, a disabled one light grey.
void styleTable(WM_HWIN table);

// Painting of a mode screen: the work area cleared, the header when active, the preview
// (unless the screen shows something else in its place).
void paintBegin(const ScreenCore& s, bool preview = true);
// The end of every paint: a hidden editor and the screen's box shown, painted once.
void paintEnd(ScreenCore& s);

}  // namespace screens

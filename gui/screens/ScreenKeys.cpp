// The keys and box answers every screen shares.
#include "gui/screens/ScreenKeys.h"

#include "gui/screens/FieldEditor.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/ShellMessages.h"

// The upper 16 bits carry the question id that resendAnsweredQuestion matches the answer against;
// the lower bits select the question icon and the Cancel and OK buttons.
const MBDATA MBModulationGenWarn = {"Create modulation shall\ndelete segments data",
                                    (static_cast<std::uint32_t>(screens::kModulationQuestion) << 16) |
                                        MB_ICON_QUESTION | MB_BUTTONS_CANCEL_OK};
const MBDATA MBPulseGenWarn = {"Creating Pulse shall\ndelete segments data",
                               (static_cast<std::uint32_t>(screens::kPulseQuestion) << 16) | MB_ICON_QUESTION |
                                   MB_BUTTONS_CANCEL_OK};

namespace screens {

namespace {

constexpr int kFirstChannelKey = '1';
constexpr int kLastChannelKey = '4';
constexpr int kQuestionX = 112;
constexpr int kQuestionY = 57;
constexpr int kQuestionW = 180;
constexpr int kQuestionH = 64;
constexpr GUI_COLOR kBoxSelected = kOrange;
// Box ids below this are attributes: a Yes to such a question writes it.
constexpr int kFirstAttribute = 1000;
// Ids from 9000 up are the screens' own boxes, so a Yes to them writes nothing; the question and
// slave-notice ids, 19027 to 19031, lie above it too.
constexpr int kFirstLocalId = 9000;

// A setup screen's mode of -1 gives -1 here, which matches no key.
int ownModeKey(const ScreenDesc& desc) { return modeKeyOfMode(rowOf(desc).functionMode).value_or(-1); }

// Hides the screen for the main window (a setup screen is deleted).
void leave(ScreenCore& s, const ScreenDesc& desc) {
  // The screen's own hook runs first, while its windows still exist.
  if (desc.leaving != nullptr) desc.leaving();
  WM_SetFocus(s.parent);
  if (isSetupScreen(desc)) {
    // A setup screen is deleted, and its LEDs go off unless its description keeps them.
    if (!desc.keepLedsWhenLeft) setLeds(0);
    refreshStatusBar(s, kStatusSetupLeft);
    const WM_HWIN parent = s.parent;
    closeScreen(s);
    // Kept so that the open request setupKey sends next still reaches the main window.
    s.parent = parent;
    return;
  }
  // A mode screen is only hidden, so it can be shown again without being rebuilt.
  WM_HideWindow(s.frame);
  s.active = 0;
}

void channelKey(ScreenCore& s, const ScreenDesc& desc, int channel) {
  // Pressing the current channel's key again changes nothing.
  if (channel == s.channel) return;
  writeWhole(att::kChannel, kGenAttU16, channel);
  s.channel = static_cast<std::uint16_t>(channel);
  const long coupled = HW_GetWholeValue(att::kCoupleState);
  const int modeKey = modeKeyOfMode(static_cast<int>(HW_GetWholeValue(att::kFunctionMode))).value_or(keys::kStd);
  // This needs coupling off and another function on the new channel. For example, channel 2 in
  // mode 1 while the standard screen is open gives the ARB key, which is not the screen's STD key,
  // so the screen leaves.
  if (coupled == 0 && modeKey != ownModeKey(desc)) {
    leaveForChannelMode(s, desc, modeKey);
    return;
  }
  // The fields the open editor mirrors are about to be rebuilt.
  if (s.editor != 0) closeEditor(s, desc, true);
  // With coupling on, or the same function, the screen stays and re-reads through its hook.
  if (desc.channelChanged != nullptr) desc.channelChanged();
}

void askQuestion(ScreenCore& s, int key) {
  // Only one box is open at a time; a MOD or DIG press while a box is open is dropped.
  if (s.messageBox != 0) return;
  openQuestionBox(s, key == keys::kMod ? &MBModulationGenWarn : &MBPulseGenWarn);
}


void setupKey(ScreenCore& s, const ScreenDesc& desc, int screen) {
  // The key of the setup screen already open does nothing.
  if (screen == desc.screenId) return;
  // The screen is left before the request, so the new setup screen opens over a screen that is
  // already hidden or deleted.
  leave(s, desc);
  sendToMain(s, msgs::kOpenScreen, screen);
}

}  // namespace

void leaveForChannelMode(ScreenCore& s, const ScreenDesc& desc, int modeKey) {
  WM_SetFocus(s.parent);
  WM_HideWindow(s.frame);
  s.active = 0;
  setLeds(0);
  // The two messages are the same either way; only their order is chosen per screen by its
  // description.
  if (desc.modeKeyBeforeStatus) {
    sendToMain(s, msgs::kModeKey, modeKey);
    refreshStatusBar(s, kStatusOtherMode);
  } else {
    refreshStatusBar(s, kStatusOtherMode);
    sendToMain(s, msgs::kModeKey, modeKey);
  }
}

void openQuestionBox(ScreenCore& s, const MBDATA* box) {
  s.messageBox = MESSAGEBOX_CreateAsChild(box, kQuestionX, kQuestionY, kQuestionW, kQuestionH, s.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.messageBox, 2, kBoxSelected);
  WM_SetFocus(s.messageBox);
}

void leaveForModeKey(ScreenCore& s, const ScreenDesc& desc, int key) {
  // The pattern mode is written before the slave check, so it is written even when the slave
  // notice refuses the change.
  if (key == keys::kPattern) writeWhole(att::kPatternMode, kGenAttU8, 1);
  if (Main_SlaveMessage(s.client, &s.messageBox) == 0) return;  // the slave notice has the focus
  leave(s, desc);
  // For a setup screen, leave already switched the LEDs off unless it keeps them; a mode screen
  // turns them off here.
  if (!isSetupScreen(desc)) setLeds(0);
  sendToMain(s, msgs::kModeKey, key);
}

void softKeyToMenu(const ScreenCore& s, WM_MESSAGE* msg) {
  // A copy is retargeted at the MENU, so the original message stays as it came.
  WM_MESSAGE copy = *msg;
  copy.target = s.menu;
  copy.source = s.client;
  WM__SendMessage(s.menu, &copy);
}

bool handleKey(ScreenCore& s, const ScreenDesc& desc, WM_MESSAGE* msg) {
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return true;
  const int key = info->key;
  // A key counts as coming from the editor only when an editor is open and the message's source is
  // that editor.
  const bool fromEditor = s.editor != 0 && msg->source == s.editor;
  switch (key) {
    case keys::kSync:
    case keys::kManualTrigger:
    case keys::kUnitMega:
      sendToMain(s, msgs::kMainKey, key);
      return true;
    case keys::kEnter:
      if (fromEditor)
        finishEditor(s, desc);
      else
        sendToMain(s, msgs::kMainKey, key);
      return true;
    case keys::kCancel:
    case keys::kBack:
      // Setup screens leave cancel and home to their own callback.
      if (isSetupScreen(desc)) return false;
      finishEditor(s, desc);
      return true;
    default:
      break;
  }
  if (keys::isSoftKey(key)) {
    // A soft key that does not come from the editor is taken here and dropped.
    if (fromEditor) softKeyToMenu(s, msg);
    return true;
  }
  if (key >= kFirstChannelKey && key <= kLastChannelKey) {
    if (isSetupScreen(desc)) return false;
    // The keys '1' to '4' give channels 1 to 4.
    channelKey(s, desc, key - '0');
    return true;
  }
  if (const std::optional<int> screen = setupScreenOfKey(key)) {
    setupKey(s, desc, *screen);
    return true;
  }
  if (keys::isModeKey(key)) {
    if (key == ownModeKey(desc)) return true;
    // A real MOD or DIG press (count above 0) asks first, and a count of 0 is ignored. The count
    // of -1 on the key re-sent after OK passes both tests, so that key leaves the screen.
    if ((key == keys::kMod || key == keys::kPulse) && info->pressedCount > 0) {
      askQuestion(s, key);
      return true;
    }
    if ((key == keys::kMod || key == keys::kPulse) && info->pressedCount == 0) return true;
    leaveForModeKey(s, desc, key);
    return true;
  }
  return false;
}

bool resendAnsweredQuestion(ScreenCore& s, const ScreenDesc& desc, const MESSAGEBOX_ANSWER* answer) {
  if (answer == nullptr || (answer->id != kModulationQuestion && answer->id != kPulseQuestion)) return false;
  // Any answer but OK ends the question with nothing done.
  if (answer->answer != MB_ANSWER_OK) return true;
  // Goes on as the mode key, handled before this send returns.
  WM_KEY_INFO info{answer->id == kModulationQuestion ? keys::kMod : keys::kPulse, -1};
  WM_MESSAGE key{WM_KEY, s.client, s.client, {0}};
  key.data.p = &info;
  desc.callback(&key);
  return true;
}

void answerBox(ScreenCore& s, const ScreenDesc& desc, const WM_MESSAGE* msg) {
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  // The box is deleted first, with repaint, and the MENU gets the focus back whatever the answer.
  if (s.messageBox != 0) WM_DeleteWindowEx(s.messageBox, 1);
  s.messageBox = 0;
  MENU_SetSel(s.menu, -1);
  WM_SetFocus(s.menu);
  // The slave notice needs nothing beyond closing.
  if (answer == nullptr || answer->id == kSlaveNotice) return;
  WM_InvalidateWindow(s.client);
  if (resendAnsweredQuestion(s, desc, answer)) return;
  // Only a Yes to a box with an id from 1000 to 8999 writes that attribute, as one byte with value
  // 1.
  if (answer->id >= kFirstAttribute && answer->id < kFirstLocalId && answer->answer == MB_ANSWER_YES)
    writeWhole(answer->id, kGenAttU8, 1);
}

}  // namespace screens

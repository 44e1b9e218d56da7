// The always-shown fields of the setup screens.
#include "gui/screens/SetupFields.h"

#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/NumEntry.h"
#include "platform/guikit/GUI.h"

namespace screens {

namespace {

constexpr int kNumberAlign = 13;  // right, vertically centred
constexpr int kNumberBorder = 1;

}  // namespace

WM_HWIN createSetupNumber(const ScreenCore& s, int x, int y, int w, int id, int maxLen, std::uint16_t attr,
                          std::uint16_t mask, int knobStep) {
  // Binds the field through the shared attribute bridge: HW_SetValue writes and HW_SCPItostr
  // formats.
  return createSetupNumber(s, x, y, w, id, maxLen, attr, mask, knobStep, HW_SetValue, HW_SCPItostr);
}

WM_HWIN createSetupNumber(const ScreenCore& s, int x, int y, int w, int id, int maxLen, std::uint16_t attr,
                          std::uint16_t mask, int knobStep, WidgetSetter setter, WidgetFormatter formatter) {
  const WM_HWIN field = EDITEX_CreateAsChild(x, y, w, kSetupFieldHeight, s.client, id, kCreateShown, maxLen);
  // On a failed creation 0 comes back before any setting is applied, so callers must check for 0.
  if (field == 0) return 0;
  EDITEX_SetBkColor(field, 2, kOrange);
  EDITEX_SetFont(field, &GUI_Font13B_ASCII);
  EDITEX_SetTextAlign(field, kNumberAlign);
  EDITEX_SetBorderSize(field, kNumberBorder);
  // A step of 0 leaves the widget's own knob step untouched.
  if (knobStep != 0) EDITEX_SetStep(field, knobStep);
  EDITEX_SetMask(field, mask);
  // From here on the field reads and writes its attribute through setter and formatter.
  EDITEX_SetExternCtrl(field, attr, setter, formatter);
  return field;
}

WM_HWIN createSetupChoice(const ScreenCore& s, const char* const* texts, int x, int y, int w, int id, int flags,
                          int row) {
  const WM_HWIN list = LISTBOXEX_CreateAsChild(texts, x, y, w, kSetupFieldHeight, s.client, id, flags);
  if (list == 0) return 0;
  LISTBOXEX_SetSel(list, row);
  LISTBOXEX_SetMask(list, kSetupChoiceMask);
  LISTBOXEX_SetBkColor(list, 2, kOrange);
  return list;
}

// A field must be non-null, visible and active at once to count.
bool fieldUsable(WM_HWIN field) { return field != 0 && WM_IsVisible(field) && WIDGET_IsObjActive(field) != 0; }

void enableField(WM_HWIN field, bool enabled) {
  if (enabled)
    WIDGET_Enable(field);
  else
    WIDGET_Disable(field);
}

int knobTarget(std::span<const WM_HWIN> fields, int from, bool forward) {
  const int n = static_cast<int>(fields.size());
  if (n == 0) return from;
  for (int step = 1; step < n; ++step) {
    // Adding n before the second modulo keeps the index non-negative. Example: n 4, from 0,
    // backward: (-1 % 4 + 4) % 4 = 3.
    const int i = ((from + (forward ? step : -step)) % n + n) % n;
    // The loop stops before step n, so from itself is never tested.
    if (fieldUsable(fields[static_cast<std::size_t>(i)])) return i;
  }
  return from;
}

int fieldIndexOf(std::span<const WM_HWIN> fields, WM_HWIN h) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (h != 0 && fields[i] == h) return static_cast<int>(i);
  return -1;
}

WM_HWIN fieldAt(std::span<const WM_HWIN> fields, int i) {
  return i >= 0 && i < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(i)] : 0;
}

bool isFocusKey(int key) {
  return key == keys::kLeft || key == keys::kRight || key == keys::kUp || key == keys::kDown ||
         key == keys::kKnobUp || key == keys::kKnobDown;
}

// Example: '3' gives channel 3.
int channelOfKey(int key) { return key >= '1' && key <= '4' ? key - '0' : 0; }

void setupScreenKey(ScreenCore& s, const ScreenDesc& desc, WM_MESSAGE* msg, void (*moveFocus)(int key),
                    void (*channelKey)(int channel)) {
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  const int key = info != nullptr ? info->key : -1;
  // Focus keys are checked first, then channel keys; the default procedure sees only a key that
  // handleKey did not take. A message without key info gives -1 and goes straight to handleKey.
  if (isFocusKey(key))
    moveFocus(key);
  else if (const int channel = channelOfKey(key); channel != 0)
    channelKey(channel);
  else if (!handleKey(s, desc, msg))
    WM_DefaultProc(msg);
}

const MESSAGEBOX_ANSWER* answerSetupBox(ScreenCore& s, const ScreenDesc& desc, const WM_MESSAGE* msg,
                                        WM_HWIN focus) {
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (s.messageBox != 0) WM_DeleteWindowEx(s.messageBox, 1);
  s.messageBox = 0;
  const GUI_RECT area{0, 21, 320, 186};
  WM_InvalidateRect(s.client, &area);
  WM_InvalidateWindow(s.client);
  WM_SetFocus(focus);
  // The answer is passed on as it came, null included.
  resendAnsweredQuestion(s, desc, answer);
  return answer;
}

void readFlashText(char letter, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr || fw->ReadFlashParam == nullptr ||
      fw->ReadFlashParam(letter, out, static_cast<std::uint32_t>(size)) < 0)
    out[0] = '\0';
  // The last byte is forced to 0, so the text stays terminated even when the callback fills the
  // whole buffer.
  out[size - 1] = '\0';
}

void drawSetupText(const char* text, int x, int y, GUI_COLOR colour) {
  GUI_SetColor(colour);
  GUI_DispStringAt(text, x, y);
}

void drawSetupFrame(const char* title, int x, int y, int w, int h) {
  GUI_DrawFrame(title, x, y, w, h, kBlue, kSetupBackground);
}

void deleteSetupFields(std::span<WM_HWIN> fields) {
  for (WM_HWIN& f : fields) {
    if (f != 0) WM_DeleteWindowEx(f, 1);
    // The handle is cleared even when it was already 0, so a second call deletes nothing.
    f = 0;
  }
}

}  // namespace screens

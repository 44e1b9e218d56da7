// The pair editor: caption and EDITCOMBCTRL over an attribute of two numbers.
#include "gui/screens/PairEditor.h"

#include <array>

#include "gui/screens/ScreenFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/EditCombCtrl.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"

namespace screens {

namespace {

// These are fixed client coordinates, with the caption drawn just above the editor.
constexpr int kX = 166;
constexpr int kCaptionY = 73;
constexpr int kEditorY = 84;
constexpr int kWidth = 91;
constexpr int kCaptionHeight = 17;
constexpr int kEditorHeight = 15;
// This caps each half at 32000 shown with 5 digits, within the 16-bit halves packed below.
constexpr unsigned short kLargest = 32000;
constexpr unsigned char kDigits = 5;

}  // namespace

std::uint32_t readPair(std::uint16_t attr) {
  std::array<S_GenAtt, 2> values{};
  // Any nonzero answer from the bridge yields 0.
  if (HW_GetValueEx(attr, values.data(), static_cast<std::uint8_t>(values.size())) != 0) return 0;
  const auto high = static_cast<std::uint32_t>(values[0].Value<std::uint16_t>());
  const auto low = static_cast<std::uint32_t>(values[1].Value<std::uint16_t>());
  // For example, answers 3 and 7 give 0x00030007.
  return (high << 16) | low;
}

int writePair(std::uint16_t attr, std::uint32_t value) {
  std::array<_ALL_TYPE_, 2> values{};
  values[0].usVal = static_cast<std::uint16_t>(value >> 16);
  // For example, 0x00030007 is written as 3, then 7.
  values[1].usVal = static_cast<std::uint16_t>(value & 0xFFFF);
  return HW_SetValueEx(attr, values.data(), static_cast<std::uint8_t>(values.size()));
}

PairEditor openPairEditor(const ScreenCore& s, std::uint16_t attr, int flags) {
  PairEditor pair;
  pair.caption = STATIC_CreateAsChild("CH(1+2) CH(3+4)", GUI_TA_LEFT, kX, kCaptionY, kWidth, kCaptionHeight,
                                      s.client, kPairCaptionId, flags);
  STATIC_SetFont(pair.caption, &GUI_Font6x9);
  STATIC_SetTextColor(pair.caption, 0, kWhite);
  STATIC_SetTextColor(pair.caption, 1, kWhite);
  STATIC_SetBkColor(pair.caption, 0, kBlack);
  pair.editor = EDITCOMBCTRL_CreateAsChild(kX, kEditorY, kWidth, kEditorHeight, s.client, kPairEditorId, flags);
  // When the editor cannot be created, the caption is still returned with the editor left at 0.
  if (pair.editor == 0) return pair;
  EDITCOMBCTRL_SetTextColor(pair.editor, 2, kWhite);
  EDITCOMBCTRL_SetBkColor(pair.editor, 2, kOrange);
  EDITCOMBCTRL_SetBkColor(pair.editor, 4, kBlack);
  // Editing starts only after Enter.
  EDITCOMBCTRL_SetMask(pair.editor, EDITCOMBCTRL_MASK_ENTER_TO_EDIT);
  EDITCOMBCTRL_SetMaxValue(pair.editor, kLargest, kDigits);
  // The editor opens showing the attribute's current pair, read as a single packed value.
  EDITCOMBCTRL_SetValue(pair.editor, readPair(attr));
  return pair;
}

}  // namespace screens

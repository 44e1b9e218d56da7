#pragma once
// The geometry of the PC control's panel picture: where each key, the two knob zones, the
// arrow cluster and the LCD lie, in pixels of the picture (x to the right, y down, both
// edges of a rectangle included), with the panel key code each key sends and the label
// drawn on it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "gui/shell/KeyCodes.h"

namespace pc {

struct KeyRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  constexpr bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
  friend constexpr bool operator==(const KeyRect&, const KeyRect&) = default;
};

// The panel picture and the size the control reports for its layout.
inline constexpr int kPanelPictureId = 239;
inline constexpr int kPictureWidth = 1234;
inline constexpr int kPictureHeight = 343;
inline constexpr int kLayoutWidth = 855;
inline constexpr int kLayoutHeight = 345;

// The 320 x 240 LCD area and the knob (both of its zones repaint the whole knob).
inline constexpr KeyRect kLcdRect{186, 57, 506, 297};
inline constexpr KeyRect kKnobRect{813, 22, 912, 121};

// One key: its code, its label on the picture (at most 6 characters of the 6x9 font, so
// that it stays inside the key's border; "k/u" is kilo/micro), its rectangle and
// the image shown while it is held (for the knob zones: while the knob is held; the
// other images are kKnobUpIdleImage and kKnobDownIdleImage).
struct PanelKey {
  std::uint8_t code;
  const char* label;
  KeyRect rect;
  int pressedImage;
};

inline constexpr std::size_t kPanelKeyCount = 41;
// Rectangles 0 to 36 are found by the hit test; 37 to 40 (the arrows) all cover the arrow
// cluster and serve for drawing and repainting, the arrow map finds them.
inline constexpr std::size_t kFirstArrowIndex = 37;
inline constexpr std::size_t kKnobLeftIndex = 35;
inline constexpr std::size_t kKnobRightIndex = 36;
// Keys 0 to 34 are drawn as labelled rectangles.
inline constexpr std::size_t kRectangleKeyCount = 35;

inline constexpr std::array<PanelKey, kPanelKeyCount> kPanelKeys{{
    {keys::kBack, "TOP", {60, 34, 103, 63}, 207},
    {keys::kSoft1, "Soft 1", {60, 74, 103, 103}, 208},
    {keys::kSoft2, "Soft 2", {60, 113, 103, 142}, 208},
    {keys::kSoft3, "Soft 3", {60, 154, 103, 183}, 208},
    {keys::kSoft4, "Soft 4", {60, 192, 103, 221}, 208},
    {keys::kDigit0 + 1, "1", {597, 32, 638, 61}, 213},
    {keys::kDigit0 + 4, "4", {597, 72, 638, 101}, 216},
    {keys::kDigit0 + 7, "7", {597, 112, 638, 141}, 219},
    {keys::kPoint, ".", {597, 151, 638, 180}, 230},
    {keys::kCancel, "MAN", {597, 191, 638, 220}, 237},
    {keys::kDigit0 + 2, "2", {646, 32, 687, 61}, 214},
    {keys::kDigit0 + 5, "5", {646, 72, 687, 101}, 217},
    {keys::kDigit0 + 8, "8", {646, 112, 687, 141}, 220},
    {keys::kDigit0, "0", {646, 151, 687, 180}, 212},
    {keys::kBackspace, "<-/ESC", {646, 191, 687, 220}, 238},
    {keys::kDigit0 + 3, "3", {695, 32, 736, 61}, 215},
    {keys::kDigit0 + 6, "6", {695, 72, 736, 101}, 218},
    {keys::kDigit0 + 9, "9", {695, 112, 736, 141}, 221},
    {keys::kSign, "+/-", {695, 151, 736, 180}, 231},
    {keys::kEnter, "ENTER", {695, 191, 786, 220}, 236},
    {keys::kUnitMega, "M/n", {744, 32, 785, 61}, 234},
    {keys::kUnitKilo, "k/u", {744, 72, 785, 101}, 235},
    {keys::kUnitNone, "x1/m", {744, 112, 785, 141}, 233},
    {keys::kUnitMilli, "m/s", {744, 151, 785, 180}, 232},
    {keys::kPower, "PWR", {78, 260, 102, 297}, 244},
    {keys::kStd, "Std", {980, 33, 1022, 62}, 211},
    {keys::kArb, "Arb", {980, 72, 1022, 101}, 211},
    {keys::kSeq, "Seq", {980, 112, 1022, 141}, 211},
    {keys::kMod, "Mod", {980, 151, 1022, 180}, 211},
    {keys::kPulse, "Pulse", {980, 190, 1022, 219}, 211},
    {keys::kRunMode, "Run", {1133, 32, 1175, 61}, 211},
    {keys::kStoreRecall, "Store", {1133, 72, 1175, 101}, 211},
    {keys::kUtility, "Util", {1133, 112, 1175, 141}, 211},
    {keys::kMarkers, "Marker", {1133, 151, 1175, 180}, 211},
    {keys::kOutputs, "Output", {1133, 190, 1175, 219}, 211},
    {keys::kKnobUp, "", {821, 61, 846, 86}, 226},
    {keys::kKnobDown, "", {880, 61, 905, 86}, 228},
    {keys::kUp, "", {818, 134, 909, 225}, 222},
    {keys::kRight, "", {818, 134, 909, 225}, 225},
    {keys::kDown, "", {818, 134, 909, 225}, 223},
    {keys::kLeft, "", {818, 134, 909, 225}, 224},
}};

// The images of the knob zones while the knob is not held.
inline constexpr int kKnobUpIdleImage = 229;
inline constexpr int kKnobDownIdleImage = 227;

// The key codes in table order, one byte each.
inline constexpr std::array<std::uint8_t, kPanelKeyCount> kKeyCodes = [] {
  std::array<std::uint8_t, kPanelKeyCount> codes{};
  for (std::size_t i = 0; i < kPanelKeyCount; ++i) codes[i] = kPanelKeys[i].code;
  return codes;
}();

}  // namespace pc

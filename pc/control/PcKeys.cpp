#include "pc/control/PcKeys.h"

#include <array>

#include "gui/shell/KeyCodes.h"

namespace pc {
namespace {

// When a row applies.
enum class When {
  kAny,
  kNoModifier,            // none of Alt, Shift, Ctrl
  kNumLockNoModifier,     // Num Lock on and no modifier
  kCtrlNotAlt,            // Ctrl held, Alt not (Shift does not count)
  kPadArrow,              // Num Lock off or Shift held; neither Ctrl nor Alt
  kShiftNotCtrlAlt,       // Shift held; neither Ctrl nor Alt
  kNotCtrlAlt,            // neither Ctrl nor Alt
  kNotAltShift,           // neither Alt nor Shift
  kCtrlOnly,              // Ctrl held; neither Alt nor Shift
};

// What a row gives.
enum class Gives {
  kCode,        // the row's code
  kCodeRange,   // the row's code plus the key's distance from the row's first key
  kMegaOrMilli,  // 'M': mega when exactly one of Shift and Caps Lock, else milli
  kMarkerOrKilo,  // 'K': markers with Ctrl, else kilo
};

struct PcKeyRow {
  std::uint32_t first;
  std::uint32_t last;
  When when;
  Gives gives;
  int code;
};

constexpr std::uint32_t Letter(char c) { return vk::kLetterA + static_cast<std::uint32_t>(c - 'A'); }
constexpr std::uint32_t Pad(int n) { return vk::kNumpad0 + static_cast<std::uint32_t>(n); }
constexpr std::uint32_t F(int n) { return vk::kF1 + static_cast<std::uint32_t>(n - 1); }

// The first row that matches decides.
constexpr std::array<PcKeyRow, 36> kPcKeyRows{{
    {vk::kDigit0, vk::kDigit0 + 9, When::kNoModifier, Gives::kCodeRange, keys::kDigit0},
    {Pad(0), Pad(9), When::kNumLockNoModifier, Gives::kCodeRange, keys::kDigit0},
    {F(1), F(10), When::kCtrlNotAlt, Gives::kCodeRange, keys::kStd},
    {F(1), F(5), When::kNoModifier, Gives::kCodeRange, keys::kSoft1},
    {F(1), F(10), When::kAny, Gives::kCode, 0},
    {vk::kReturn, vk::kReturn, When::kAny, Gives::kCode, keys::kEnter},
    {vk::kEscape, vk::kEscape, When::kAny, Gives::kCode, keys::kCancel},
    {vk::kHome, vk::kHome, When::kAny, Gives::kCode, keys::kBack},
    {vk::kLeftWindows, vk::kRightWindows, When::kAny, Gives::kCode, keys::kBack},
    {vk::kUp, vk::kUp, When::kAny, Gives::kCode, keys::kUp},
    {vk::kDown, vk::kDown, When::kAny, Gives::kCode, keys::kDown},
    {vk::kLeft, vk::kLeft, When::kAny, Gives::kCode, keys::kLeft},
    {vk::kRight, vk::kRight, When::kAny, Gives::kCode, keys::kRight},
    {Pad(2), Pad(2), When::kPadArrow, Gives::kCode, keys::kDown},
    {Pad(4), Pad(4), When::kPadArrow, Gives::kCode, keys::kLeft},
    {Pad(6), Pad(6), When::kPadArrow, Gives::kCode, keys::kRight},
    {Pad(8), Pad(8), When::kPadArrow, Gives::kCode, keys::kUp},
    {vk::kDecimal, vk::kDecimal, When::kNoModifier, Gives::kCode, keys::kPoint},
    {vk::kOemPeriod, vk::kOemPeriod, When::kNoModifier, Gives::kCode, keys::kPoint},
    {vk::kAdd, vk::kAdd, When::kAny, Gives::kCode, keys::kSign},
    {vk::kSubtract, vk::kSubtract, When::kAny, Gives::kCode, keys::kSign},
    {vk::kOemMinus, vk::kOemMinus, When::kNoModifier, Gives::kCode, keys::kSign},
    {vk::kOemPlus, vk::kOemPlus, When::kShiftNotCtrlAlt, Gives::kCode, keys::kSign},
    {Letter('M'), Letter('M'), When::kNotCtrlAlt, Gives::kMegaOrMilli, 0},
    {Letter('X'), Letter('X'), When::kNoModifier, Gives::kCode, keys::kUnitNone},
    {Letter('K'), Letter('K'), When::kNotAltShift, Gives::kMarkerOrKilo, 0},
    {Letter('O'), Letter('O'), When::kCtrlOnly, Gives::kCode, keys::kOutputs},
    {Letter('O'), Letter('O'), When::kNotCtrlAlt, Gives::kCode, keys::kUnitMega},
    {Letter('S'), Letter('S'), When::kCtrlOnly, Gives::kCode, keys::kStd},
    {Letter('A'), Letter('A'), When::kCtrlOnly, Gives::kCode, keys::kArb},
    {Letter('Q'), Letter('Q'), When::kCtrlOnly, Gives::kCode, keys::kArb},
    {Letter('D'), Letter('D'), When::kCtrlOnly, Gives::kCode, keys::kMod},
    {Letter('P'), Letter('P'), When::kCtrlOnly, Gives::kCode, keys::kPulse},
    {Letter('N'), Letter('N'), When::kCtrlOnly, Gives::kCode, keys::kRunMode},
    {Letter('T'), Letter('T'), When::kCtrlOnly, Gives::kCode, keys::kStoreRecall},
    {Letter('U'), Letter('U'), When::kCtrlOnly, Gives::kCode, keys::kUtility},
}};

bool Applies(When when, const PcKeyState& s) {
  const bool none = !s.alt && !s.shift && !s.ctrl;
  switch (when) {
    case When::kAny: return true;
    case When::kNoModifier: return none;
    case When::kNumLockNoModifier: return s.numLock && none;
    case When::kCtrlNotAlt: return s.ctrl && !s.alt;
    case When::kPadArrow: return (!s.numLock || s.shift) && !s.ctrl && !s.alt;
    case When::kShiftNotCtrlAlt: return s.shift && !s.ctrl && !s.alt;
    case When::kNotCtrlAlt: return !s.ctrl && !s.alt;
    case When::kNotAltShift: return !s.alt && !s.shift;
    case When::kCtrlOnly: return s.ctrl && !s.alt && !s.shift;
  }
  return false;
}

int Result(const PcKeyRow& row, std::uint32_t key, const PcKeyState& s) {
  switch (row.gives) {
    case Gives::kCode: return row.code;
    case Gives::kCodeRange: return row.code + static_cast<int>(key - row.first);
    case Gives::kMegaOrMilli: return s.shift != s.capsLock ? keys::kUnitMega : keys::kUnitMilli;
    case Gives::kMarkerOrKilo: return s.ctrl ? keys::kMarkers : keys::kUnitKilo;
  }
  return 0;
}

}  // namespace

int TranslatePcKey(std::uint32_t virtualKey, const PcKeyState& state) {
  for (const PcKeyRow& row : kPcKeyRows)
    if (row.first <= virtualKey && virtualKey <= row.last && Applies(row.when, state))
      return Result(row, virtualKey, state);
  return 0;
}

}  // namespace pc

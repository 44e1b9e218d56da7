#pragma once
// PC keystrokes as panel keys: a Windows virtual-key code and the state of the modifier
// keys become the panel key code the control queues, 0 for none.
#include <cstdint>

namespace pc {

// The Windows virtual-key codes the panel answers to.
namespace vk {
inline constexpr std::uint32_t kReturn = 0x0D;
inline constexpr std::uint32_t kEscape = 0x1B;
inline constexpr std::uint32_t kHome = 0x24;
inline constexpr std::uint32_t kLeft = 0x25;
inline constexpr std::uint32_t kUp = 0x26;
inline constexpr std::uint32_t kRight = 0x27;
inline constexpr std::uint32_t kDown = 0x28;
inline constexpr std::uint32_t kDigit0 = 0x30;  // '0' to '9': 0x30 to 0x39
inline constexpr std::uint32_t kLetterA = 0x41;  // 'A' to 'Z': 0x41 to 0x5A
inline constexpr std::uint32_t kLeftWindows = 0x5B;
inline constexpr std::uint32_t kRightWindows = 0x5C;
inline constexpr std::uint32_t kNumpad0 = 0x60;  // to 0x69
inline constexpr std::uint32_t kAdd = 0x6B;
inline constexpr std::uint32_t kSubtract = 0x6D;
inline constexpr std::uint32_t kDecimal = 0x6E;
inline constexpr std::uint32_t kF1 = 0x70;  // to F10, 0x79
inline constexpr std::uint32_t kOemPlus = 0xBB;
inline constexpr std::uint32_t kOemMinus = 0xBD;
inline constexpr std::uint32_t kOemPeriod = 0xBE;
}  // namespace vk

// Alt, Shift and Ctrl count while held; Caps Lock and Num Lock by their toggle state.
struct PcKeyState {
  bool alt = false;
  bool shift = false;
  bool ctrl = false;
  bool capsLock = false;
  bool numLock = false;
};

// The panel key code of the keystroke, 0 for none.
int TranslatePcKey(std::uint32_t virtualKey, const PcKeyState& state);

}  // namespace pc

// PC keystrokes as panel keys: every row of the key table with a state it takes and one
// it refuses, where the first matching row decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/control/PcKeys.h"

namespace {

using pc::PcKeyState;

// A state from letters: a Alt, s Shift, c Ctrl, L Caps Lock, N Num Lock.
PcKeyState State(const std::string& held) {
  PcKeyState s;
  for (const char c : held) {
    if (c == 'a') s.alt = true;
    if (c == 's') s.shift = true;
    if (c == 'c') s.ctrl = true;
    if (c == 'L') s.capsLock = true;
    if (c == 'N') s.numLock = true;
  }
  return s;
}

struct KeyCase {
  std::uint32_t key;
  std::string state;
  int code;
};

constexpr std::uint32_t Letter(char c) { return pc::vk::kLetterA + static_cast<std::uint32_t>(c - 'A'); }
constexpr std::uint32_t Pad(int n) { return pc::vk::kNumpad0 + static_cast<std::uint32_t>(n); }
constexpr std::uint32_t F(int n) { return pc::vk::kF1 + static_cast<std::uint32_t>(n - 1); }

TEST(PcKeysTest, EveryRowWithAMatchingAndARefusedState) {
  const std::vector<KeyCase> cases = {
      // Digits: no modifier; with Shift nothing else matches.
      {0x30, "", 48}, {0x39, "LN", 57}, {0x35, "s", 0}, {0x35, "c", 0},
      // The numeric pad's digits with Num Lock on and no modifier.
      {Pad(0), "N", 48}, {Pad(9), "N", 57}, {Pad(5), "", 0}, {Pad(5), "Ns", 0}, {Pad(0), "", 0},
      // F1 to F10 with Ctrl (Shift does not count), not with Alt.
      {F(1), "c", 128}, {F(3), "c", 130}, {F(10), "c", 137}, {F(1), "cs", 128}, {F(1), "ca", 0},
      // F1 to F5 plain; F6 plain and any other state give nothing.
      {F(1), "", 32}, {F(3), "", 34}, {F(5), "LN", 36}, {F(6), "", 0}, {F(8), "", 0}, {F(3), "s", 0},
      {F(3), "a", 0},
      // Keys that count in any state.
      {0x0D, "", 13}, {0x0D, "c", 13}, {0x0D, "casLN", 13}, {0x1B, "", 8}, {0x1B, "sa", 8},
      {0x24, "c", 15}, {0x5B, "", 15}, {0x5C, "s", 15},
      {0x26, "", 17}, {0x28, "c", 19}, {0x25, "a", 16}, {0x27, "s", 18},
      // The numeric pad's arrows: Num Lock off or Shift held, neither Ctrl nor Alt.
      {Pad(8), "", 17}, {Pad(2), "", 19}, {Pad(4), "", 16}, {Pad(6), "", 18},
      {Pad(8), "Ns", 17}, {Pad(8), "N", 56}, {Pad(8), "c", 0}, {Pad(8), "sa", 0}, {Pad(8), "Nc", 0},
      // The decimal point and the full stop: no modifier.
      {0x6E, "", 46}, {0xBE, "N", 46}, {0x6E, "s", 0}, {0xBE, "c", 0},
      // The pad's plus and minus in any state, the minus key plain, plus with Shift.
      {0x6B, "", 20}, {0x6D, "ca", 20}, {0xBD, "", 20}, {0xBD, "s", 0},
      {0xBB, "s", 20}, {0xBB, "", 0}, {0xBB, "sc", 0},
      // M: mega when exactly one of Shift and Caps Lock, else milli; not with Ctrl or Alt.
      {Letter('M'), "", 109}, {Letter('M'), "s", 77}, {Letter('M'), "L", 77}, {Letter('M'), "sL", 109},
      {Letter('M'), "c", 0}, {Letter('M'), "a", 0},
      // X plain.
      {Letter('X'), "", 88}, {Letter('X'), "s", 0},
      // K: markers with Ctrl, kilo plain; not with Alt or Shift.
      {Letter('K'), "", 107}, {Letter('K'), "c", 136}, {Letter('K'), "L", 107}, {Letter('K'), "s", 0},
      {Letter('K'), "ca", 0},
      // O: outputs with Ctrl alone, mega without Ctrl and Alt.
      {Letter('O'), "c", 137}, {Letter('O'), "", 77}, {Letter('O'), "s", 77}, {Letter('O'), "cs", 0},
      {Letter('O'), "a", 0},
      // The mode keys with Ctrl alone.
      {Letter('S'), "c", 128}, {Letter('S'), "cs", 0}, {Letter('S'), "", 0},
      {Letter('A'), "c", 129}, {Letter('Q'), "c", 129}, {Letter('A'), "ca", 0},
      {Letter('D'), "c", 131}, {Letter('P'), "c", 132}, {Letter('N'), "c", 133}, {Letter('T'), "c", 134},
      {Letter('U'), "c", 135}, {Letter('U'), "", 0}, {Letter('T'), "cs", 0},
      // Anything else.
      {Letter('B'), "", 0}, {Letter('B'), "c", 0}, {0x20, "", 0}, {0x7A, "c", 0}, {0xFF, "", 0}, {0, "", 0},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(pc::TranslatePcKey(c.key, State(c.state)), c.code)
        << "key 0x" << std::hex << c.key << " state \"" << c.state << "\"";
}

}  // namespace

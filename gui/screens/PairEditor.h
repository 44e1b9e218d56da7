#pragma once
// The pair editor of the screens: two 16-bit numbers of one attribute side by side (the
// segment or sequence numbers of the channel pairs 1+2 and 3+4), under the caption
// "CH(1+2) CH(3+4)". The attribute answers two values; its commit writes both halves
// back, the number of channels 1+2 first.
#include <cstdint>

#include "gui/screens/ScreenCore.h"

namespace screens {

inline constexpr int kPairEditorId = 592;
inline constexpr int kPairCaptionId = 528;

struct PairEditor {
  WM_HWIN caption = 0;
  WM_HWIN editor = 0;
};

// The attribute's two numbers as one value: channels 1+2 in the high half. The read
// always gives the instrument room for two answer values (the executor writes two
// whatever count it is asked for). A failed read answers 0 and shows nothing.
std::uint32_t readPair(std::uint16_t attr);
// Writes the value's halves as two values, the high half first; the bridge's row.
int writePair(std::uint16_t attr, std::uint32_t value);
// The caption STATIC at (166, 73), 91 x 17, and the EDITCOMBCTRL at (166, 84), 91 x 15,
// created with `flags`, holding the attribute's pair (numbers up to 32000, 5 digits).
PairEditor openPairEditor(const ScreenCore& s, std::uint16_t attr, int flags);

}  // namespace screens

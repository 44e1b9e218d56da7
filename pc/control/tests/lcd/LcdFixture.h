#pragma once
// A view kernel bound to a target that counts its notifications by code, and helpers
// that read the LCD's frame.
#include <cstdint>

#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/NotifyCounter.h"

namespace pc::testing {

struct BoundKernel {
  BoundKernel() { kernel.Init(&target, &params); }
  CRemCtrlKernel kernel;
  NotifyCounter target;
  PanelDispParams params;
};

inline constexpr RgbColour kBlackPixel{0, 0, 0};
inline constexpr RgbColour kWhitePixel{255, 255, 255};
inline constexpr RgbColour kRedPixel{255, 0, 0};
inline constexpr RgbColour kGreenPixel{0, 255, 0};

// The pixels of the frame that are not black.
inline int LitPixels(const LcdFrame& frame) {
  int n = 0;
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x) n += frame.At(x, y) == kBlackPixel ? 0 : 1;
  return n;
}

// True when every pixel of the frame inside [x0, x1] x [y0, y1] is `inside` and every
// other pixel `outside`.
inline bool OnlyRect(const LcdFrame& frame, int x0, int y0, int x1, int y1, RgbColour inside,
                     RgbColour outside = kBlackPixel) {
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x) {
      const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      if (frame.At(x, y) != (in ? inside : outside)) return false;
    }
  return true;
}

}  // namespace pc::testing

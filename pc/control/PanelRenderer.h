#pragma once
// The panel as the control paints it, composed into one RGB picture: the panel picture,
// the LCD copied into its rectangle, the pressed key, then the mode LED row and the
// channel LED row; written as an 8-bit RGB PNG.
#include <functional>
#include <string>

#include "pc/control/CLayout.h"
#include "pc/control/RgbCanvas.h"

namespace pc {

// What the LCD and the LED rows draw over the picture; an empty step draws nothing (the
// LCD area then stays as the picture has it).
struct PanelOverlays {
  std::function<void(RgbCanvas&, const KeyRect& lcd)> blitLcd;
  std::function<void(RgbCanvas&)> drawModeLeds;
  std::function<void(RgbCanvas&)> drawChannelLeds;
};

RgbCanvas RenderPanel(const RgbCanvas& picture, const CLayout& layout, const PanelOverlays& overlays = {});

// Replaces the file at hostPath whole; false (logged, the old file kept) on failure.
bool WritePanelPng(const std::string& hostPath, const RgbCanvas& panel);

}  // namespace pc

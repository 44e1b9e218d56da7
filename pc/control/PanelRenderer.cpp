/*
 * Composes one frame by copying the picture and painting over it in a fixed order: the LCD, the
 * pressed key, the mode LEDs, then the channel LEDs. WritePanelPng hands the canvas bytes to the
 * PNG writer and logs any failure.
 */
#include "pc/control/PanelRenderer.h"

#include <cstdint>

#include "pc/control/PressedKey.h"
#include "pc/control/Trace.h"
#include "platform/png_writer.h"

namespace pc {

RgbCanvas RenderPanel(const RgbCanvas& picture, const CLayout& layout, const PanelOverlays& overlays) {
  // Working on a copy leaves the picture unchanged for the next frame.
  RgbCanvas panel = picture;
  if (overlays.blitLcd) overlays.blitLcd(panel, layout.LcdRect());
  // The pressed key is drawn on every call, after the LCD and before the LEDs.
  DrawPressedKey(panel, layout);
  if (overlays.drawModeLeds) overlays.drawModeLeds(panel);
  if (overlays.drawChannelLeds) overlays.drawChannelLeds(panel);
  return panel;
}

bool WritePanelPng(const std::string& hostPath, const RgbCanvas& panel) {
  if (platform::writeRgbPng(hostPath, static_cast<std::uint32_t>(panel.Width()),
                            static_cast<std::uint32_t>(panel.Height()), panel.Bytes()))
    return true;
  // The trace gets the function name and line number as arguments.
  write_trace("ERR: %s() (line %d): The panel picture could not be written to %s.\n", "WritePanelPng", __LINE__,
              hostPath.c_str());
  return false;
}

}  // namespace pc

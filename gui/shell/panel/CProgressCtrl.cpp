/*
 * Connects the shared progress-bar logic to the frame buffer. setPos defers to the base and logs
 * the result for named bars. paint turns the base's strokes into pixel and rectangle calls on the
 * driver.
 */
#include "gui/shell/panel/CProgressCtrl.h"

#include <algorithm>

#include "firmware/foundation/Log.h"
#include "gui/shell/panel/DirectDraw.h"
#include "gui/shell/panel/fbdev.h"

namespace {

// For example, -3 becomes 0 and 70000 becomes 65535, instead of wrapping in the 16-bit cast.
std::uint16_t _Coord(long v) { return static_cast<std::uint16_t>(std::clamp(v, 0L, 65535L)); }

}  // namespace

int CProgressCtrl::setPos(int position, int colour) {
  // Logs and returns the base's result, not the position that was asked for.
  position = CProgressBarBase::setPos(position, colour);
  if (m_logName != nullptr) {
    LOG_INF("CProgressCtrl::%s() (line %d): %s at %d, colour %d.\n", __func__, __LINE__, m_logName, position, colour);
  }
  return position;
}

void CProgressCtrl::paint(std::span<const ProgressStroke> strokes) {
  DirectDraw draw;
  for (const ProgressStroke& s : strokes) {
    const auto index = static_cast<std::uint8_t>(s.colour);
    if (s.pixel)
      fbdev_set_pixel(_Coord(s.x), _Coord(s.y), index);
    else
      fbdev_fill_rect(_Coord(s.x), _Coord(s.y), _Coord(s.width), _Coord(s.height), index);
  }
}

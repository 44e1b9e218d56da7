#include "gui/shell/panel/CProgressCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "firmware/foundation/Log.h"
#include "gui/shell/panel/DirectDraw.h"
#include "gui/shell/panel/fbdev.h"

namespace {

bool _IsColour(long colour) { return colour >= 0 && colour <= 255; }

// Every rectangle reaches the driver with its coordinates in 0..65535 and its colour in
// 0..255.
std::uint16_t _Coord(long v) { return static_cast<std::uint16_t>(std::clamp(v, 0L, 65535L)); }
std::uint8_t _Index(long colour) { return static_cast<std::uint8_t>(std::clamp(colour, 0L, 255L)); }

void _Fill(long x, long y, long width, long height, long colour) {
  fbdev_fill_rect(_Coord(x), _Coord(y), _Coord(width), _Coord(height), _Index(colour));
}

void _Pixel(long x, long y, long colour) { fbdev_set_pixel(_Coord(x), _Coord(y), _Index(colour)); }

}  // namespace

void CProgressCtrl::Init(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, int lower,
                         int upper, int step, int background) {
  m_x0 = x;
  m_y0 = y;
  m_x1 = static_cast<std::int16_t>(x + std::abs(width));
  m_y1 = static_cast<std::int16_t>(y + std::abs(height));
  m_step = step;
  m_lower = lower;
  m_upper = upper;
  m_bkColour = background;
}

void CProgressCtrl::setRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
}

void CProgressCtrl::getRect(std::int16_t* x0, std::int16_t* y0, std::int16_t* x1, std::int16_t* y1) const {
  if (x0 != nullptr) *x0 = m_x0;
  if (y0 != nullptr) *y0 = m_y0;
  if (x1 != nullptr) *x1 = m_x1;
  if (y1 != nullptr) *y1 = m_y1;
}

int CProgressCtrl::setPos(int position, int colour) {
  const long inner = (long{m_x1} - m_x0) - 1;
  const long long range = static_cast<long long>(m_upper) - m_lower;
  long long percent = range == 0 ? 0 : static_cast<long long>(position) * 100 / range;
  if (percent >= 100) {
    percent = 100;
    position = m_upper;
  } else if (percent < 1) {
    percent = 0;
    position = m_lower;
  }
  const long filled = static_cast<long>(static_cast<double>(inner) * static_cast<double>(percent) / 100.0 + 0.5);
  const long height = (long{m_y1} - m_y0) - 3;
  {
    DirectDraw draw;
    if ((position == 0 || position < m_pos) && _IsColour(m_bkColour)) {
      _Fill(m_x0, m_y0 + 2, long{m_x1} - m_x0, height, m_bkColour);
    }
    if (_IsColour(colour)) _Fill(m_x0, m_y0 + 2, filled, height, colour);
  }
  m_pos = position;
  if (m_logName != nullptr) {
    LOG_INF("CProgressCtrl::%s() (line %d): %s at %d, colour %d.\n", __func__, __LINE__, m_logName, position, colour);
  }
  return position;
}

void CProgressCtrl::drawBorder(int colour) {
  const long h = long{m_y1} - m_y0;
  DirectDraw draw;
  if (_IsColour(m_bkColour)) _Fill(m_x0, m_y0, long{m_x1} - m_x0, h, m_bkColour);
  if (!_IsColour(colour)) return;
  _Fill(m_x0, m_y0, (long{m_x1} - m_x0) - 1, 1, colour);
  _Fill(m_x0, m_y1, (long{m_x1} - m_x0) - 1, 1, colour);
  _Fill(m_x0 - 2, m_y0 + 2, 1, h - 3, colour);
  _Pixel(m_x0 - 1, m_y0 + 1, colour);
  _Pixel(m_x0 - 1, m_y1 - 1, colour);
  _Fill(m_x1, m_y0 + 2, 1, h - 3, colour);
  _Pixel(m_x1 - 1, m_y0 + 1, colour);
  _Pixel(m_x1 - 1, m_y1 - 1, colour);
}

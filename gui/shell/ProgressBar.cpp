/*
 * Draws a progress bar as short lists of filled rectangles and single pixels handed to paint. Init
 * stores the box, the bounds, the step and the background colour. setPos turns a position into a
 * percentage of the range and then into a filled width of the inner span. drawBorder clears the
 * box and draws a frame whose corners are cut by single pixels. Strokes in a colour outside 0..255
 * are dropped, and one drawing holds at most nine.
 */
#include "gui/shell/ProgressBar.h"

#include <array>
#include <cstdlib>

namespace {

bool _IsColour(long colour) { return colour >= 0 && colour <= 255; }

// The strokes of one drawing, those in a colour outside 0..255 left out.
class Strokes {
 public:
  void fill(long x, long y, long width, long height, long colour) { add(false, x, y, width, height, colour); }
  void pixel(long x, long y, long colour) { add(true, x, y, 1, 1, colour); }
  std::span<const ProgressStroke> all() const { return {m_strokes.data(), m_count}; }

 private:
  void add(bool pixel, long x, long y, long width, long height, long colour) {
    // A stroke past the ninth, or one with an invalid colour, is silently dropped rather than
    // drawn.
    if (!_IsColour(colour) || m_count == m_strokes.size()) return;
    m_strokes[m_count++] = {pixel, x, y, width, height, static_cast<int>(colour)};
  }
  std::array<ProgressStroke, 9> m_strokes{};
  std::size_t m_count = 0;
};

}  // namespace

void CProgressBarBase::Init(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, int lower,
                            int upper, int step, int background) {
  m_x0 = x;
  m_y0 = y;
  // Negative sizes count by their magnitude, so the box runs right and down from x, y.
  m_x1 = static_cast<std::int16_t>(x + std::abs(width));
  m_y1 = static_cast<std::int16_t>(y + std::abs(height));
  m_step = step;
  m_lower = lower;
  m_upper = upper;
  m_bkColour = background;
}

void CProgressBarBase::setRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
}

void CProgressBarBase::getRect(std::int16_t* x0, std::int16_t* y0, std::int16_t* x1, std::int16_t* y1) const {
  if (x0 != nullptr) *x0 = m_x0;
  if (y0 != nullptr) *y0 = m_y0;
  if (x1 != nullptr) *x1 = m_x1;
  if (y1 != nullptr) *y1 = m_y1;
}

int CProgressBarBase::setPos(int position, int colour) {
  const long inner = (long{m_x1} - m_x0) - 1;
  const long long range = static_cast<long long>(m_upper) - m_lower;
  long long percent = 0;
  // The percentage is the position itself over the range, in integer steps: range 0..200 at
  // position 50 gives 25, and with an inner span of 99 the fill is 99 * 25 / 100 + 0.5, so 25
  // pixels. An empty range gives 100 only in FullAtUpper mode at or above upper, else 0.
  if (range != 0)
    percent = static_cast<long long>(position) * 100 / range;
  else if (m_emptyRange == EmptyRange::FullAtUpper && position >= m_upper)
    percent = 100;
  // The position is snapped to upper at 100 percent or more, and to lower below 1 percent.
  if (percent >= 100) {
    percent = 100;
    position = m_upper;
  } else if (percent < 1) {
    percent = 0;
    position = m_lower;
  }
  const long filled = static_cast<long>(static_cast<double>(inner) * static_cast<double>(percent) / 100.0 + 0.5);
  const long height = (long{m_y1} - m_y0) - 3;
  Strokes strokes;
  // The old fill is erased only at position 0 or when the bar shrinks; a growing bar paints over
  // its previous fill.
  if (position == 0 || position < m_pos) strokes.fill(m_x0, m_y0 + 2, long{m_x1} - m_x0, height, m_bkColour);
  strokes.fill(m_x0, m_y0 + 2, filled, height, colour);
  paint(strokes.all());
  m_pos = position;
  return position;
}

void CProgressBarBase::drawBorder(int colour) {
  const long h = long{m_y1} - m_y0;
  const long w = long{m_x1} - m_x0;
  Strokes strokes;
  strokes.fill(m_x0, m_y0, w, h, m_bkColour);
  strokes.fill(m_x0, m_y0, w - 1, 1, colour);
  strokes.fill(m_x0, m_y1, w - 1, 1, colour);
  // The sides stand two rows in from the top and bottom lines, and the pixels at x0 - 1 and x1 - 1
  // join them, giving cut corners.
  strokes.fill(m_x0 - 2, m_y0 + 2, 1, h - 3, colour);
  strokes.pixel(m_x0 - 1, m_y0 + 1, colour);
  strokes.pixel(m_x0 - 1, m_y1 - 1, colour);
  strokes.fill(m_x1, m_y0 + 2, 1, h - 3, colour);
  strokes.pixel(m_x1 - 1, m_y0 + 1, colour);
  strokes.pixel(m_x1 - 1, m_y1 - 1, colour);
  paint(strokes.all());
}

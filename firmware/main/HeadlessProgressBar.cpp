/*
 * Logs each drawing request under the bar's name instead of drawing it. setPos records every
 * position, which getPos and positions report. Init and setRange keep only the upper bound, which
 * is what getUpper returns.
 */
#include "firmware/main/HeadlessProgressBar.h"

#include "firmware/foundation/Log.h"

void HeadlessProgressBar::Init(int x, int y, int width, int height, int lower, int upper, int step, int background) {
  m_upper = upper;
  LOG_INF("CGUICtrl::%s() (line %d): %s bar at %d,%d size %dx%d, range %d..%d, step %d, background %d.\n", __func__,
          __LINE__, m_name, x, y, width, height, lower, upper, step, background);
}

void HeadlessProgressBar::setRange(int lower, int upper) {
  m_upper = upper;
  LOG_INF("CGUICtrl::%s() (line %d): %s range %d..%d.\n", __func__, __LINE__, m_name, lower, upper);
}

// Repeated positions are kept too, so setPos(5) then setPos(20) gives {5, 20}.
void HeadlessProgressBar::setPos(int position, int colour) {
  m_positions.push_back(position);
  m_pos = position;
  LOG_INF("CGUICtrl::%s() (line %d): %s %d, colour %d.\n", __func__, __LINE__, m_name, position, colour);
}

void HeadlessProgressBar::drawBorder(int colour) {
  LOG_INF("CGUICtrl::%s() (line %d): %s frame, colour %d.\n", __func__, __LINE__, m_name, colour);
}

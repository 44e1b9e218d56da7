#include "firmware/main/HeadlessGuiCtrl.h"

#include "firmware/foundation/Log.h"

void HeadlessGuiCtrl::startup() { LOG_INF("CGUICtrl::%s() (line %d): no front panel in this build.\n", __func__, __LINE__); }

void HeadlessGuiCtrl::drawErrorSymbol() {
  m_errorSymbol = true;
  LOG_INF("CGUICtrl::%s() (line %d): error symbol.\n", __func__, __LINE__);
}

void HeadlessGuiCtrl::drawLogo(std::uint16_t picture, std::uint8_t flags) {
  LOG_INF("CGUICtrl::%s() (line %d): start screen, picture %u, flags %u.\n", __func__, __LINE__,
          static_cast<unsigned>(picture), static_cast<unsigned>(flags));
}

void HeadlessGuiCtrl::setRange(int lower, int upper) {
  LOG_INF("CGUICtrl::%s() (line %d): progress range %d..%d.\n", __func__, __LINE__, lower, upper);
}

void HeadlessGuiCtrl::setPos(int position, int) {
  m_progress.push_back(position);
  LOG_INF("CGUICtrl::%s() (line %d): progress %d.\n", __func__, __LINE__, position);
}

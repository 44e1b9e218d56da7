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

void HeadlessGuiCtrl::drawShutdownMessage() {
  LOG_INF("CGUICtrl::%s() (line %d): shutdown message.\n", __func__, __LINE__);
}

int HeadlessGuiCtrl::sendGuiCmdMsg(std::uint16_t id, long param) {
  constexpr std::uint16_t kLock = 102, kUnlock = 103, kMode = 112;
  // Every remote message locks the panel and the end of a turn lets it go: only the
  // changes are logged. Attribute refreshes and the busy symbol are not logged.
  bool logged = id == kMode;
  if ((id == kLock && !m_remoteLocked) || (id == kUnlock && m_remoteLocked)) {
    m_remoteLocked = id == kLock;
    logged = true;
  }
  if (logged) {
    LOG_INF("CGUICtrl::%s() (line %d): GUI command %u, argument %ld: no front panel.\n", __func__, __LINE__,
            static_cast<unsigned>(id), param);
  }
  return -1;
}

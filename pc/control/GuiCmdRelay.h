#pragma once
// A GUI control without a screen that hands each GUI command message to a function: what
// the link's command-line tool and its tests use in place of the PC's GUI control.
#include <cstdint>
#include <functional>
#include <utility>

#include "firmware/instrument/NullGuiCtrl.h"

namespace pc {

class GuiCmdRelay : public NullGuiCtrl {
 public:
  using Handler = std::function<void(std::uint16_t id, long param)>;
  explicit GuiCmdRelay(Handler handler) : m_handler(std::move(handler)) {}

  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    if (m_handler) m_handler(id, param);
    return 0;
  }

 private:
  Handler m_handler;
};

}  // namespace pc

#pragma once
// A GUI control without a screen that hands each GUI command message to a function: what
// the link's command-line tool and its tests use in place of the PC's GUI control.
#include <cstdint>
#include <functional>
#include <utility>

#include "firmware/instrument/IGuiCtrl.h"

namespace pc {

class GuiCmdRelay : public IGuiCtrl {
 public:
  using Handler = std::function<void(std::uint16_t id, long param)>;
  explicit GuiCmdRelay(Handler handler) : m_handler(std::move(handler)) {}

  // Nothing to start or step, no bars and nothing to draw: there is no screen.
  int startup() override { return 0; }
  int poll() override { return 0; }
  IProgressCtrl* getProgressBarObject() override { return nullptr; }
  IProgressCtrl* getProgressBarObject() const override { return nullptr; }
  IProgressCtrl* getStoreProgressBarObject() override { return nullptr; }
  IProgressCtrl* getStoreProgressBarObject() const override { return nullptr; }
  void drawErrorSymbol() override {}
  void drawShutdownMessage() override {}
  void drawLogo(std::uint16_t, std::uint8_t) override {}
  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    if (m_handler) m_handler(id, param);
    return 0;
  }

 private:
  Handler m_handler;
};

}  // namespace pc

#pragma once
// A GUI controller for tests that only keeps the GUI command messages it is sent and
// answers them as the GUI does (0 for the ids 100 to 112, 6 for others).
#include <cstdint>
#include <vector>

#include "firmware/instrument/IGuiCtrl.h"

class GuiMessageLog final : public IGuiCtrl {
 public:
  struct Message {
    std::uint16_t id;
    long param;
  };
  void startup() override {}
  bool poll() override { return false; }
  IProgressBar* getProgressBarObject() override { return nullptr; }
  void drawErrorSymbol() override {}
  void drawLogo(std::uint16_t, std::uint8_t) override {}
  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    messages.push_back({id, param});
    return id >= 100 && id <= 112 ? 0 : 6;
  }
  std::vector<std::uint16_t> ids() const {
    std::vector<std::uint16_t> out;
    for (const Message& m : messages) out.push_back(m.id);
    return out;
  }
  std::uint16_t lastId() const { return messages.empty() ? 0 : messages.back().id; }
  long lastParam() const { return messages.empty() ? 0 : messages.back().param; }

  std::vector<Message> messages;
};

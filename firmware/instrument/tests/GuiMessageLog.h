#pragma once
// A GUI controller for tests that only keeps the GUI command messages it is sent and
// answers them as the GUI does (0 for the ids 100 to 112, 6 for others).
#include <cstdint>
#include <vector>

#include "firmware/instrument/GuiCmdIds.h"
#include "firmware/instrument/tests/GuiFakes.h"

class GuiMessageLog final : public GuiCtrlStub {
 public:
  struct Message {
    std::uint16_t id;
    long param;
  };
  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    messages.push_back({id, param});
    return GuiCmdAnswer(id);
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

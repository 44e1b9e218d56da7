#pragma once
// A manager that records what it is handed: the GUI command messages its GUI control
// receives and the channel-LED masks; the other slots belong to the live manager.
#include <cstdint>
#include <utility>
#include <vector>

#include "firmware/instrument/tests/GuiMessageLog.h"
#include "pc/control/IRemCtrlProc.h"

namespace pctest {
class RecordingManager : public pc::IRemCtrlProc {
 public:
  bool PostNotify(std::uint32_t, std::uint32_t) override { return false; }
  bool SendNotify(std::uint32_t, std::uint32_t) override { return false; }
  FwCB* GetFwCallbacks() override { return nullptr; }
  IGuiCtrl* GetGuiCtrl() override { return withGui ? &gui : nullptr; }
  bool Start() override { return false; }
  bool Stop() override { return false; }
  bool PostKey(std::uint32_t) override { return false; }
  std::uint32_t GetState() override { return pc::CMR_ON; }
  const char* GetStateName() override { return pc::CtrlMgrRunStateName(pc::CMR_ON); }
  bool IsOn() override { return true; }
  void WorkerThreadProc() override {}
  void StartupThreadProc() override {}
  void CloseNetwork() override {}
  void SetState(std::uint32_t) override {}
  void RequestLcdRedraw() override {}
  void SetModeLeds(std::uint16_t) override {}
  void SetChannelLeds(std::uint16_t mask) override { leds.push_back(mask); }

  void clear() {
    gui.messages.clear();
    leds.clear();
  }
  // The GUI command messages as (id, value).
  std::vector<std::pair<std::uint16_t, long>> commands() const {
    std::vector<std::pair<std::uint16_t, long>> out;
    for (const GuiMessageLog::Message& m : gui.messages) out.emplace_back(m.id, m.param);
    return out;
  }
  bool withGui = true;
  GuiMessageLog gui;
  std::vector<std::uint16_t> leds;
};

}  // namespace pctest

#pragma once
// The ground of the widget tests: a display in memory and, filling the screen, a parent
// window that records every message but paint and creation and consumes the keys that
// reach it.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/guikit/TextLog.h"
#include "platform/guikit/WM.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace guikit::testing {

struct Received {
  int id;
  WM_HWIN source;
  long data;  // the key code of a key message, else the data word
  bool operator==(const Received&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Received& r) {
  return os << "{" << r.id << ", " << r.source << ", 0x" << std::hex << r.data << std::dec << "}";
}

// What reached the recording parents, oldest first.
inline std::vector<Received> received;

inline void recordingParent(WM_MESSAGE* msg) {
  if (msg->id == WM_PAINT || msg->id == WM_CREATE) return;
  long data = msg->data.v;
  if (msg->id == WM_KEY) data = static_cast<const WM_KEY_INFO*>(msg->data.p)->key;
  received.push_back({msg->id, msg->source, data});
}

// What reached the recording parents since the last call.
inline std::vector<Received> takeReceived() {
  std::vector<Received> out;
  out.swap(received);
  return out;
}

// One key message straight to window `h` (not through the focus).
inline void sendKey(WM_HWIN h, int code, int pressed = 1) {
  WM_KEY_INFO info{code, pressed};
  WM_MESSAGE msg{WM_KEY, 0, 0, {0}};
  msg.data.p = &info;
  WM__SendMessage(h, &msg);
}

class WidgetTest : public ::testing::Test {
 protected:
  explicit WidgetTest(WM_CALLBACK parentCallback = recordingParent) : parentCallback_(parentCallback) {}
  void SetUp() override {
    GUI_Init();
    lcd.clear(9);
    parent = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, parentCallback_);
    received.clear();
  }
  void TearDown() override {
    setTextLog(false);
    takeTextLog();
  }

  MemoryLcd lcd;
  WM_HWIN parent = 0;

 private:
  WM_CALLBACK parentCallback_;
};

}  // namespace guikit::testing

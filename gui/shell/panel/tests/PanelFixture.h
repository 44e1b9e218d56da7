#pragma once
// The panel drivers against simulated devices of their own under a temporary instrument
// root, with the virtual clock; the drivers are closed again after each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/panel/fbdev.h"
#include "gui/shell/panel/keypad.h"
#include "platform/clock.h"
#include "platform/frame_buffer.h"
#include "platform/lcd_format.h"
#include "platform/panel_device.h"
#include "platform/sim_frame_buffer.h"
#include "platform/sim_panel.h"

// The panel controller with every call recorded, in front of a simulated one.
class RecordingPanel final : public platform::IPanelDevice {
 public:
  struct Call {
    unsigned long request;
    int value;
    friend bool operator==(const Call&, const Call&) = default;
  };
  int openDevice() override {
    ++opens;
    return sim.openDevice();
  }
  int request(int fd, unsigned long request, int* value) override {
    calls.push_back({request, value != nullptr ? *value : 0});
    return sim.request(fd, request, value);
  }
  int closeDevice(int fd) override {
    ++closes;
    return sim.closeDevice(fd);
  }
  std::vector<unsigned long> requests() const {
    std::vector<unsigned long> r;
    for (const Call& c : calls) r.push_back(c.request);
    return r;
  }

  platform::SimPanel sim;
  std::vector<Call> calls;
  int opens = 0;
  int closes = 0;
};

// One pixel of the frame: (x, y) and its index.
struct Pixel {
  int x, y, index;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};
inline void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ": " << p.index << ")"; }

class PanelFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    fbdev_close();
    keypad_close();
  }

  std::uint8_t at(int x, int y) const { return fb.frame()[static_cast<std::size_t>(y) * platform::lcd::kWidth + x]; }
  // The pixels of the frame that are not 0.
  std::vector<Pixel> drawn() const {
    std::vector<Pixel> out;
    const auto f = fb.frame();
    for (int i = 0; i < platform::lcd::kFrameBytes; ++i) {
      if (f[i] != 0) out.push_back({i % platform::lcd::kWidth, i / platform::lcd::kWidth, f[i]});
    }
    return out;
  }

  found3::ScopedRoot root;
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::SimFrameBuffer fb;
  platform::ScopedFrameBufferDevice fbScope{fb};
  RecordingPanel panel;
  platform::ScopedPanelDevice panelScope{panel};
};

#pragma once
// The front-panel controller of a PC build. Keys arrive through the FIFO "/sim/keys"
// under the instrument root, one byte per key press: the FIFO is made (mode 0600) when
// the device is first opened and kept open for reading, without blocking, until the
// last descriptor closes; the device holds a writing end of its own, so a writer that
// leaves never ends the stream. Request 1 moves at most one byte into a one-key slot
// and answers bit 0 when the slot is full; request 2 hands the slot's code over and
// empties it. The LED mask (20/21), backlight (22/23), knob direction (10/11) and
// shutdown timer (32/33) keep their values; 30 records a system state (1 or 2); 31 the
// process id. Every change rewrites "/sim/panel.txt" whole:
//     leds: 0x0000
//     backlight: 80
//     knob_direction: 0
//     shutdown_timer: 150
//     pid: 4242
//     system_state: 1 2
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/panel_device.h"

namespace platform {

// What the panel controller holds, as "/sim/panel.txt" shows it.
struct PanelRecord {
  std::int32_t leds = 0;
  std::int32_t backlight = 0;
  std::int32_t knobDirection = 0;
  std::int32_t shutdownTimer = 0;
  std::int32_t pid = 0;
  std::vector<int> systemStates;  // every state handed over, in order
  std::string text() const;
};

class SimPanel final : public IPanelDevice {
 public:
  static constexpr const char* kKeysPath = "/sim/keys";
  static constexpr const char* kRecordPath = "/sim/panel.txt";
  // The request number that stands for the open in failRequest.
  static constexpr int kOpen = 0;

  int openDevice() override;
  int request(int fd, unsigned long request, int* value) override;
  int closeDevice(int fd) override;

  // ---- tests ----
  // A key as if it came through the FIFO (it is taken before the FIFO's bytes).
  void injectKey(std::uint8_t code);
  // Makes a request (or the open, kOpen) fail with EIO until cleared.
  void failRequest(int request, bool fail = true);
  PanelRecord record() const;
  int openDescriptors() const;
  // Back to the state at start: values 0, no states, no key waiting, no failing request.
  // Only while no descriptor is open.
  void reset();

 private:
  void openFifo();   // mutex_ held
  void closeFifo();  // mutex_ held
  void saveRecord();  // mutex_ held
  int readKey(int* value);  // mutex_ held

  mutable std::mutex mutex_;
  std::set<int> fds_;
  int nextFd_ = 3000;
  std::set<int> failing_;
  PanelRecord record_;
  std::optional<std::uint8_t> slot_;
  std::deque<std::uint8_t> injected_;
  int fifoRead_ = -1;
  int fifoWrite_ = -1;
  std::string savedPath_;
  std::string savedText_;
  bool fifoFailureLogged_ = false;
  bool recordFailureLogged_ = false;
};

// The process's simulated panel controller.
SimPanel& defaultSimPanel();

}  // namespace platform

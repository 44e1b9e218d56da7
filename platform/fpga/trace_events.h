#pragma once
// What the firmware did to the simulated FPGA, one line per event, in the order it
// happened: register writes named relative to their bank ("bank0+0x08 = 0x0100"),
// serial trains folded from their chip-select, data-bit and strobe writes into one
// decoded line, table-port words folded into their records, runs of waveform-data words
// into one line, and the waits of the clock seam with their length. Unit tests compare
// such lines with golden files, and `hwsim trace --events` prints a recorded trace the
// same way, so both read alike.
//
// Left out: reads, the MicroWire EEPROM port (and the waits its driver makes), the
// temperature sensor's select (bit 2 of 0x1064 cleared and set again around a reading).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fpga/simulated_fpga.h"

namespace platform::fpga {

// A wait of the clock seam made after the access with running number `afterSeq` (0:
// before the first one).
struct TraceWait {
  std::uint64_t afterSeq = 0;
  std::uint32_t microseconds = 0;
};

// The event lines of the accesses (in their order) with the waits put in their places.
std::vector<std::string> formatEvents(const std::vector<Access>& accesses, const std::vector<TraceWait>& waits = {});

// The name of a register: "bank0+0x08" inside a bank, else "0x1064".
std::string registerName(std::uint16_t address);

// A clock whose waits pass at once (as a VirtualClock) and are noted with the running
// number of the last access of the given FPGA.
class WaitRecorder final : public IClock {
 public:
  explicit WaitRecorder(const SimulatedFpga& fpga) : fpga_(fpga) {}
  std::uint64_t nowMs() const override { return clock_.nowMs(); }
  void sleepMs(std::uint32_t ms) override {
    note(ms * 1000u);
    clock_.sleepMs(ms);
  }
  void sleepUs(std::uint32_t us) override {
    note(us);
    clock_.sleepUs(us);
  }
  const std::vector<TraceWait>& waits() const { return waits_; }
  void clear() { waits_.clear(); }

 private:
  void note(std::uint32_t us) { waits_.push_back({fpga_.accessCount(), us}); }

  const SimulatedFpga& fpga_;
  VirtualClock clock_;
  std::vector<TraceWait> waits_;
};

}  // namespace platform::fpga

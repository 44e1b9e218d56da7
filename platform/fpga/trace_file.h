#pragma once
// A trace of register-window accesses kept in a host file: a header "ARBFPGA1", then
// five bytes per access (kind 0 write / 1 read, address and value little-endian). The
// file holds every access as soon as it was made, except that a run of accesses to the
// configuration flashes' SPI controllers (and their read selects) is written at the next
// other access or when the program ends. The
// hwsim tool replays a trace into a fresh simulated FPGA to decode what it saw.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fpga/simulated_fpga.h"

namespace platform::fpga {

class TraceWriter {
 public:
  explicit TraceWriter(const std::string& hostPath);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  void append(const Access& a);
  bool ok() const { return file_ != nullptr; }
  // An access to an SPI controller of a configuration flash, or its read select.
  static bool isControllerAccess(const Access& a);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::uint64_t count_ = 0;
};

// The accesses of a trace file; nothing when the file is missing or not a trace.
std::optional<std::vector<Access>> readTrace(const std::string& hostPath);

// Feeds the accesses into a simulated FPGA in order (reads are made too, so the device
// models advance as they did).
void replay(SimulatedFpga& fpga, const std::vector<Access>& accesses);

}  // namespace platform::fpga

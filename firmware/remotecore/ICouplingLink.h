#pragma once
// The coupling link as the coupling state sees it: something that takes one 68-byte
// command record for the partner instrument. The serial coupling link implements it;
// tests give a recording one.
#include <cstddef>
#include <cstdint>

class ICouplingLink {
 public:
  static constexpr std::size_t kRecordSize = 68;
  virtual ~ICouplingLink() = default;
  // Sends one record; false when it could not be written.
  virtual bool writeRecord(const std::uint8_t (&record)[kRecordSize]) = 0;
};

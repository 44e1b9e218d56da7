#pragma once
// The coupling link as the coupling state sees it: something that takes one 68-byte
// command record for the partner instrument, through a port that is open or not. The serial coupling link implements it;
// tests give a recording one.
#include <cstddef>
#include <cstdint>

class ICouplingLink {
 public:
  static constexpr std::size_t kRecordSize = 68;
  virtual ~ICouplingLink() = default;
  // Sends one record; false when it could not be written.
  virtual bool writeRecord(const std::uint8_t (&record)[kRecordSize]) = 0;
  // Whether the link's port is open (false: nothing can reach the partner).
  virtual bool isOpen() const = 0;

  // The instrument's coupling link, registered by the link when it is created (null
  // while there is none). The coupling state takes it from here.
  static ICouplingLink* instance() { return s_instance; }
  static void registerInstance(ICouplingLink* link) { s_instance = link; }

 private:
  static inline ICouplingLink* s_instance = nullptr;
};

#pragma once
// The sync-output settings: state, source part (and the user channel it was chosen by),
// type and position per part.
#include <array>
#include <cstdint>

class CsyncOut {
 public:
  CsyncOut() = default;
  virtual ~CsyncOut() = default;
  CsyncOut(const CsyncOut&) = default;
  CsyncOut& operator=(const CsyncOut&) = default;

  void init();
  std::uint16_t setState(std::uint8_t s);
  // User channel 1..4; the result is 1 only when the source part changed.
  std::uint16_t setSource(std::uint16_t s);
  std::uint16_t setType(std::uint16_t v, std::uint16_t part);
  std::uint16_t setTypeTrig(std::uint16_t v, std::uint16_t part);
  std::uint16_t setPosition(std::uint32_t p, std::uint16_t part);

  std::uint8_t getState() const { return syncState; }
  std::uint16_t getSource() const { return syncSource; }
  std::uint16_t getUserSource() const { return userSource; }
  std::uint16_t getType(std::uint16_t part) const { return syncType[part & 1]; }
  std::uint16_t getTypeTrig(std::uint16_t part) const { return syncTypeTrig[part & 1]; }
  std::uint32_t getPosition(std::uint16_t part) const { return syncPosition[part & 1]; }

 private:
  std::uint8_t syncState = 0;
  std::uint16_t syncSource = 0;
  std::uint16_t userSource = 0;
  std::array<std::uint16_t, 2> syncType{};
  std::array<std::uint16_t, 2> syncTypeTrig{};
  std::array<std::uint32_t, 2> syncPosition{};
};

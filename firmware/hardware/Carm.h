#pragma once
// The event (arm) input of a part: level, slope, state and the applied and pending
// sources (0 bus, 1 event input).
#include <cstdint>

class Carm {
 public:
  Carm() = default;
  virtual ~Carm() = default;
  Carm(const Carm&) = default;
  Carm& operator=(const Carm&) = default;

  void init();
  std::uint16_t setLevel(float v);
  std::uint16_t setSlope(std::uint16_t v);
  std::uint16_t setState(std::uint16_t v);
  std::uint16_t setTempSource(std::uint16_t v);
  void setSource(std::uint16_t v) { source = v; }
  void setTempSourceDirect(std::uint16_t v) { tempSource = v; }
  float getLevel() const { return level; }
  std::uint16_t getSlope() const { return slope; }
  std::uint16_t getState() const { return armState; }
  std::uint16_t getSource() const { return source; }
  std::uint16_t getTempSource() const { return tempSource; }

 private:
  float level = 0.0f;
  std::uint16_t slope = 0;
  std::uint16_t armState = 0;
  std::uint16_t source = 0;
  std::uint16_t tempSource = 0;
};

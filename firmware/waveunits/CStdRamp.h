#pragma once
// Ramp: a pulse of delay, rising edge, high time and falling edge, each a percentage of
// the period. Settings go into a pending record per index; the hardware update accepts
// them together (checkParamValue), so the four parts always fit into one period.
#include <array>
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/SW_PULSE.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdRamp : public CArbWaveBase {
 public:
  static constexpr SW_PULSE kInitialPulse{0.0f, 20.0f, 0.0f, 60.0f};

  CStdRamp() { init(); }
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Applied and pending records of every index to delay 0, rise 20, high 0, fall 60 %.
  void init();

  // The pending record only, 0 .. 100 % (results as every shape setter).
  std::uint16_t setTempDelay(float percent, std::uint16_t chan);
  std::uint16_t setTempRise(float percent, std::uint16_t chan);
  std::uint16_t setTempFall(float percent, std::uint16_t chan);

  // The applied record.
  float getDelay(std::uint16_t chan) const { return applied(chan).delay; }
  float getRise(std::uint16_t chan) const { return applied(chan).rise; }
  float getFall(std::uint16_t chan) const { return applied(chan).fall; }
  float getHigh(std::uint16_t chan) const { return applied(chan).high; }
  // The pending record (what the next check decides on).
  const SW_PULSE& getPending(std::uint16_t chan) const;

  // 1 when the pending durations add up to at most 100 % (single-precision sum of
  // delay, fall, high and rise in that order): they become the applied record. -1
  // otherwise: the pending record returns to the applied one. -1 for an index outside
  // 0 .. 3.
  std::int16_t checkParamValue(std::uint16_t chan);

  // A plain copy of the four durations.
  static void setInf(SW_PULSE& dest, const SW_PULSE& src) { dest = src; }

 private:
  const SW_PULSE& applied(std::uint16_t chan) const {
    return chan < kShapeParamCount ? m_applied[chan] : kInitialPulse;
  }
  std::uint16_t setPending(float SW_PULSE::*field, float percent, std::uint16_t chan);

  std::array<SW_PULSE, kShapeParamCount> m_applied{};
  std::array<SW_PULSE, kShapeParamCount> m_pending{};
};

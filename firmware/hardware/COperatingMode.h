#pragma once
// The trigger and operating-mode settings of one generator part: function mode, run
// mode, trigger source, slope, level, delay, burst count, input impedance, the internal
// timer and the three smart-trigger widths, with the hardware numbers derived from them.
// Setters return 0 unchanged, 1 changed, 2 out of range (nothing stored).
#include <array>
#include <cstdint>

#include "firmware/hardware/CTrgSmart.h"
#include "firmware/hardware/CTrigTimer.h"
#include "firmware/hardware/DWORD_FIELDS.h"

class CImageInstr;

class COperatingMode {
 public:
  static constexpr std::uint32_t kMinDelay = 4;
  static constexpr std::uint32_t kMaxDelay = 4194304;
  static constexpr std::uint32_t kMaxTrgCount = 8000000;
  // The delay number keeps 16 bits of n / 16; larger n are held at the largest
  // number the register takes.
  static constexpr std::uint32_t kMaxDelayN = 0xFFFFF;
  enum SmartIndex { kLowPass = 0, kHighPass = 1, kHoldOff = 2 };

  COperatingMode() = default;
  virtual ~COperatingMode() = default;
  COperatingMode(const COperatingMode&) = default;
  COperatingMode& operator=(const COperatingMode&) = default;

  void init(std::uint16_t boardRev);

  std::uint16_t setLevel(float v);
  std::uint16_t setDelay(std::uint32_t count);
  std::uint16_t SetTempSource(std::uint16_t v);
  void setSource(std::uint16_t v) { source = v; }
  void setTempSourceDirect(std::uint16_t v) { tempSource = v; }
  std::uint16_t SetInitContState(std::uint8_t v);
  std::uint16_t SetGateState(std::uint8_t v);
  std::uint16_t setSlope(std::uint16_t v);
  std::uint16_t setMode(std::uint16_t v);
  std::uint16_t SetTrgCount(std::uint32_t v);
  std::uint16_t setInputImpedance(std::uint16_t v);
  // 0 unchanged, 2 out of range; a change gives 1 from modes 1, 2, 3 and 3 from modes
  // 0, 4, 5, 6.
  std::uint16_t setFuncMode(std::uint16_t v);
  void setFuncModeVal(std::uint16_t v) { funcMode = v; }
  // User run mode: 0 continuous, 1 triggered, 2 gated.
  std::uint16_t setRunMode(std::uint16_t choice);
  // Derives runMode from the states and the count; true when it changed.
  bool setRunMode();

  void setHwIntTimerNb(std::uint16_t v) { hwIntTimerNb = v; }
  void setHwTrigDelNb(DWORD_FIELDS v) { hwTrigDelNb = v; }
  void setHwRetriggerNb(DWORD_FIELDS v) { hwRetriggerNb = v; }
  void setHwSmartLPassNb(std::uint32_t v) { hwSmartLPassNb = v; }
  void setHwSmartHPassNb(std::uint32_t v) { hwSmartHPassNb = v; }
  void setHwHolddOffNb(std::uint32_t v) { hwHoldOffNb = v; }

  float getLevel() const { return level; }
  std::uint32_t getDelay() const { return delay; }
  std::uint16_t getSource() const { return source; }
  std::uint16_t getTempSource() const { return tempSource; }
  std::uint8_t getInitContState() const { return initContState; }
  std::uint8_t getGateState() const { return gateState; }
  std::uint16_t getSlope() const { return slope; }
  std::uint8_t getMode() const { return trigMode; }
  std::uint32_t getTrgCount() const { return trgCount; }
  std::uint16_t getFuncMode() const { return funcMode; }
  std::uint16_t getRunMode() const { return runMode; }
  std::uint16_t getGUIRunMode() const;
  std::uint16_t getInputImpedance() const { return inputImpedance; }
  std::uint16_t getHWIntTimerNb() const { return hwIntTimerNb; }
  std::uint32_t getHWSmartLpassNb() const { return hwSmartLPassNb; }
  std::uint32_t getHWSmartHpassNb() const { return hwSmartHPassNb; }
  std::uint32_t getHWHoldOffNb() const { return hwHoldOffNb; }
  DWORD_FIELDS getHWTrigDelNb() const { return hwTrigDelNb; }
  DWORD_FIELDS getHWRetriggerNb() const { return hwRetriggerNb; }
  std::uint32_t getHWtrigDelVal() const { return hwTrigDelNb.dw; }

  CTrigTimer& timer() { return trigTimer; }
  const CTrigTimer& timer() const { return trigTimer; }
  CTrgSmart& smart(int i) { return smartTrig[i]; }
  const CTrgSmart& smart(int i) const { return smartTrig[i]; }

  static DWORD_FIELDS computeTrigDelay(std::uint32_t count);
  DWORD_FIELDS computeTrigDelay() const { return computeTrigDelay(delay); }

  // Which software trigger a bus (remote) or manual trigger gives the part: -1 none,
  // 0 the trigger, 1 the event.
  std::int16_t isBusRelevant(std::uint16_t part, CImageInstr* image) const;
  std::int16_t isManualRelevant(std::uint16_t part, CImageInstr* image) const;

 private:
  CTrigTimer trigTimer;
  std::array<CTrgSmart, 3> smartTrig{};
  float level = 0.0f;
  std::uint32_t delay = 0;
  std::uint16_t source = 0;
  std::uint16_t tempSource = 0;
  std::uint8_t initContState = 0;
  std::uint8_t gateState = 0;
  std::uint16_t slope = 0;
  std::uint8_t trigMode = 0;
  std::uint32_t trgCount = 0;
  std::uint16_t funcMode = 0;
  std::uint16_t runMode = 0;
  DWORD_FIELDS hwTrigDelNb{};
  std::uint32_t hwSmartLPassNb = 0;
  std::uint32_t hwSmartHPassNb = 0;
  std::uint32_t hwHoldOffNb = 0;
  DWORD_FIELDS hwRetriggerNb{};
  std::uint16_t hwIntTimerNb = 0;
  std::uint16_t inputImpedance = 2;
};

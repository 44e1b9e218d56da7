#pragma once
// The settings of one marker output of a part: where the marker lies in a segment
// (source, position, width), its delay, state, delay calibration and output levels with
// their pending values, the placement of its bits in a segment's memory, and the words
// of the marker level DAC. The image holds two per part, indexed [part][marker].
#include <cstdint>

#include "firmware/wavemem/SHW_CONTROLS_BITS_PARAM.h"

class CImageInstr;

class CControlBits {
 public:
  static constexpr double kMaxDelay = 3e-9;
  static constexpr float kMaxLowLevel = 0.8f;
  static constexpr float kMinHighLevel = 0.5f;
  static constexpr float kMaxHighLevel = 1.2f;
  static constexpr float kMinSwing = 0.4f;
  static constexpr float kMaxSwing = 1.2f;
  // Level DAC select values: [2m] low level, [2m + 1] amplitude of marker m.
  static constexpr std::uint16_t marker_level_mask[4] = {0x0400, 0x0000, 0x0C00, 0x0800};
  static constexpr std::uint16_t kLevelStrobePart0 = 0x10A0;
  static constexpr std::uint16_t kLevelStrobePart1 = 0x10A4;
  static constexpr std::uint16_t kLevelWordBits = 14;
  // setLevels: the pair is out of range.
  static constexpr std::uint16_t kLevelsRefused = 5;

  // Changes nothing (init with kind 3): the image initialises its markers explicitly.
  CControlBits() { init(3, 0); }
  virtual ~CControlBits() = default;
  CControlBits(const CControlBits&) = default;
  CControlBits& operator=(const CControlBits&) = default;

  // Kind 3 changes nothing; any other kind gives the power-up settings (position 0,
  // width 4, source 0, off, no delay and calibration, levels 0 V and 0.5 V, or all 0 on
  // a board of revision 0, which has no level DAC).
  void init(std::uint16_t kind, std::uint16_t boardRevision);

  // Setters: 0 unchanged, 1 changed, 2 out of range (nothing stored).
  std::uint16_t setSource(std::uint16_t v);
  std::uint16_t setState(std::uint16_t v);
  std::uint16_t setDelay(double d);
  std::uint16_t setTempLowLevel(float v);
  std::uint16_t setTempHighLevel(float v);
  // Up to the arbitrary-memory capacity; the old value is kept as the previous one.
  std::uint16_t setPosition(std::uint32_t p);
  // 2 .. capacity, an odd width rounded up to even.
  std::uint16_t setWidth(std::uint32_t w);
  // Puts the pending levels in effect when high - low lies in 0.4 .. 1.2 V: 1 (also
  // when nothing changed); otherwise 5 and the levels in effect stay.
  std::uint16_t setLevels();
  // The two level DAC words of marker `marker` (0/1) of a part: amplitude, then low level.
  void sendLevelHW(std::uint16_t marker, std::uint16_t part, CImageInstr* image) const;
  // The placement of the marker in a segment of `length` points (nothing for length 0;
  // no marker on a user segment whose marker bits come with its data).
  void setControlParams(std::uint16_t segment, std::uint32_t length, _SHW_CONTROLS_BITS_PARAM_& record) const;

  // The two DAC words (amplitude, low level) of the levels in effect.
  std::uint16_t amplitudeWord(std::uint16_t marker) const;
  std::uint16_t lowLevelWord(std::uint16_t marker) const;

  std::uint16_t getSource() const { return m_source; }
  std::uint32_t getPosition() const { return m_position; }
  std::uint32_t getPrevPosition() const { return m_prevPosition; }
  std::uint32_t getwidth() const { return m_width; }
  std::uint32_t getPrevWidth() const { return m_prevWidth; }
  std::uint16_t getState() const { return m_state; }
  double getDelay() const { return m_delay; }
  std::int16_t getCalVal() const { return m_calVal; }
  void setCalVal(std::int16_t v) { m_calVal = v; }
  float getLowLevel() const { return m_lowLevel; }
  float getHighLevel() const { return m_highLevel; }
  float getTempLowLevel() const { return m_tempLowLevel; }
  float getTempHighLevel() const { return m_tempHighLevel; }

 private:
  std::uint16_t m_source = 0;
  std::uint32_t m_position = 0;
  std::uint32_t m_prevPosition = 0;
  std::uint32_t m_width = 4;
  std::uint32_t m_prevWidth = 4;
  double m_delay = 0.0;
  std::uint16_t m_state = 0;
  std::int16_t m_calVal = 0;
  float m_lowLevel = 0.0f;
  float m_tempLowLevel = 0.0f;
  float m_highLevel = 0.0f;
  float m_tempHighLevel = 0.0f;
};

#pragma once
// One digital output pod: 14 output lines that carry the digital data output, each with
// its output state, high and low levels and a fine delay, and for the whole pod a clock
// rate and whether delays and levels are common to all lines (COMMon, the common entry
// drives every line) or set per line (SEParate). Every setting is written to the pod's
// control trains at once, inside the setter.
//
// Lines are 0 (the common entry) .. 14. Setter results: 0 unchanged or not applied, 1
// changed and applied, 2 out of range.
#include <array>
#include <cstdint>

#include "firmware/waveunits/CAttenTrain.h"
#include "firmware/waveunits/CDelayLineTrain.h"
#include "firmware/waveunits/COffsetCntrlTrain.h"
#include "firmware/waveunits/S_DigPodDwellEntry.h"

class CImageInstr;

class CDigitalPod {
 public:
  static constexpr std::uint16_t kEntries = 15;
  static constexpr std::uint16_t kModeCommon = 0;
  static constexpr std::uint16_t kModeSeparate = 1;
  static constexpr std::uint16_t kClockSdr = 0;
  static constexpr std::uint16_t kClockDdr = 1;
  static constexpr std::uint16_t kAllLinesOff = 0xFFFF;
  static constexpr std::uint16_t kMaskRegister[2] = {0x1A8, 0x1AC};
  static constexpr float kMinLow = -2.0f, kMaxLow = 1.5f;
  static constexpr float kMinHigh = -1.5f, kMaxHigh = 2.0f;
  static constexpr float kMinAmplitude = 0.2f, kMaxAmplitude = 4.0f;
  static constexpr float kMaxAbsOffset = 1.3f, kMaxLevel = 2.0f;
  static constexpr double kMaxAbsDelay = 2e-9;
  static constexpr std::uint16_t kTableBytesMin = 238;  // 14 records of 17 bytes
  static constexpr std::uint16_t kTableBytesMax = 254;  // and up to 16 trailing bytes
  // Rows of the table loads.
  static constexpr std::uint16_t kRowIllegalValue = 18;
  static constexpr std::uint16_t kRowSettingsConflict = 109;
  static constexpr std::uint16_t kRowAssertion = 117;
  static constexpr std::uint16_t kRowInvalidSize = 122;

  CDigitalPod() = default;
  virtual ~CDigitalPod() = default;
  CDigitalPod(const CDigitalPod&) = delete;
  CDigitalPod& operator=(const CDigitalPod&) = delete;

  // --- output state: line 0 all lines, 1 .. 14 a line, 15 and 16 mask bits only ---
  std::uint16_t setBitOutputState(std::uint16_t line, std::uint16_t state, std::uint16_t pod);
  std::uint16_t setAllBitOutputState(std::uint16_t state, std::uint16_t pod) {
    return setBitOutputState(0, state, pod);
  }
  std::uint16_t getBitOutputState(std::uint16_t line, std::uint16_t pod) const;

  // --- levels: a value that makes the pair invalid is kept in the table but not applied ---
  std::uint16_t setHighLevel(float volts, std::uint16_t line);
  std::uint16_t setLowLevel(float volts, std::uint16_t line);
  float getHighLevel(std::uint16_t line) const { return m_table[entryIndex(line)].high; }
  float getLowLevel(std::uint16_t line) const { return m_table[entryIndex(line)].low; }

  // --- delays ---
  std::uint16_t setDelayLineVal(double seconds, std::uint16_t line, CImageInstr* image);
  double getDelayLineVal(std::uint16_t line) const { return m_table[entryIndex(line)].delay; }

  // --- pod-wide settings ---
  std::uint16_t setDelayMode(std::uint16_t mode, CImageInstr* image);
  std::uint16_t setLevelMode(std::uint16_t mode);
  std::uint16_t setClkRate(std::uint16_t rate);
  std::uint16_t getDelayMode() const { return m_delayMode; }
  std::uint16_t getLevelMode() const { return m_levelMode; }
  std::uint16_t getClkRate() const { return m_clkRate; }
  bool isPodExist() const { return m_podExist != 0; }
  std::uint16_t getLineOffMask() const { return m_lineOffMask; }
  float getAmplitude(std::uint16_t line) const { return m_ampl[entryIndex(line)]; }
  float getOffset(std::uint16_t line) const { return m_offs[entryIndex(line)]; }

  // --- parameter table ---
  // 14 records (238 .. 254 bytes) for lines 1 .. 14; source 1 the instrument's own
  // double order, 2 a remote computer's. All records are checked first (18 a bad field,
  // 109 a bad level pair); the first failure leaves the pod unchanged. 0, or 2 with the
  // row in `error`.
  std::uint16_t setParamTable(const std::uint8_t* data, std::uint32_t size, std::uint16_t source,
                              std::uint16_t pod, CImageInstr* image, std::uint16_t& error);
  // Entry 0 .. 14; entry 0 for any other index.
  const S_DigPodDwellEntry& getParamTable(std::uint16_t index) const { return m_table[entryIndex(index)]; }
  // Entries 1 .. 14 replaced by a checked table (no check here), then applied.
  std::uint16_t replaceLineEntries(const std::array<S_DigPodDwellEntry, kEntries>& entries, std::uint16_t pod,
                                   CImageInstr* image);
  // Mask bits 0 .. 13 from the states, amplitude and offset of every line, then all
  // delays, all levels and the mask written. 0, or 109 when a line's pair is invalid.
  std::uint16_t ApplyParmsTableChanges(std::uint16_t pod, CImageInstr* image);
  // Lines 1 .. 14 back to their defaults, all lines off, written; the common entry, the
  // modes and the clock stay. 1.
  std::uint16_t resetParamTable(std::uint16_t pod, CImageInstr* image);

  // --- power-up and reset ---
  // Sets the trains up on the first call, then resetInf.
  void setPwrUpInf(std::uint16_t pod, CImageInstr* image);
  // Every default, the pod present, then initHw.
  void resetInf(std::uint16_t pod, CImageInstr* image);
  // The trains reset (delays 0, clock DDR, levels 0.5 V, offsets 0.25 V), then the mask.
  void initHw(std::uint16_t pod, CImageInstr* image);
  void setPodExistFlags(std::uint16_t) { m_podExist = 1; }
  bool isPowerUpPending() const { return m_pwrUpPending != 0; }
  // Calibration: all lines on, COMMon levels (1.0 / -1.0 V; 0.5 / -0.5 V for line 1 in
  // mode 1), and in mode 1 the raw delay value x 2.3 ps on the line without trim.
  void setCalValue(std::uint16_t value, std::uint16_t line, std::uint16_t mode, std::uint16_t pod);

  // --- checks and hardware writers ---
  // 0 for a valid pair (amplitude and offset given back), 2 otherwise (nothing written).
  static std::uint16_t CalcAmplAndOffset(float low, float high, float* amplitude, float* offset);
  // Every field of a record and its level pair.
  static bool ValidateTblEntryFields(double delay, float low, float high, std::uint16_t state);
  // Line 1 .. 14, level and delay ranges, state: 0 or 18.
  static std::uint16_t _checkParamTableEntry(const S_DigPodDwellEntry& entry, std::uint16_t line,
                                             std::uint16_t source);
  void restoreOutputLevel(std::uint16_t line);
  void restoreDelayLineVal(std::uint16_t line, CImageInstr* image);
  // Mask bits 0 .. 13 rebuilt from the lines' states; written when `write` is not 0.
  void restoretBitOutputState(std::uint16_t write, std::uint16_t pod);
  void restoreOutputState(std::uint16_t, std::uint16_t) {}
  void wrDelayLineVal(double seconds, std::uint16_t line, std::uint16_t send, CImageInstr* image);
  // 0 and the entry's amplitude and offset updated for a valid pair, else 2.
  std::uint16_t setAmplAndOffset(std::uint16_t line);

  const CDelayLineTrain& delayTrain() const { return m_delayTrain; }

 private:
  static std::uint16_t entryIndex(std::uint16_t line) { return line < kEntries ? line : 0; }
  std::uint16_t setLevel(float S_DigPodDwellEntry::*field, float volts, std::uint16_t line, float min,
                         float max);
  bool levelInUse(std::uint16_t line) const;
  void writeLineLevel(std::uint16_t line, float amplitude, float offset);
  void writeMask(std::uint16_t pod) const;
  void setDefaults(std::uint16_t firstEntry);

  CDelayLineTrain m_delayTrain;
  std::array<CAttenTrain, 2> m_attenTrain;  // lines 1-4, 6-9 / lines 5, 10-14
  COffsetCntrlTrain m_offsetTrain;
  std::array<S_DigPodDwellEntry, kEntries> m_table{};
  std::array<float, kEntries> m_ampl{};
  std::array<float, kEntries> m_offs{};
  std::uint16_t m_lineOffMask = kAllLinesOff;
  std::uint16_t m_delayMode = kModeSeparate;
  std::uint16_t m_levelMode = kModeSeparate;
  std::uint16_t m_clkRate = kClockDdr;
  std::uint8_t m_podExist = 0;
  std::uint8_t m_pwrUpPending = 1;
};

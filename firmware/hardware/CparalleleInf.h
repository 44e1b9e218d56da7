#pragma once
// The software image of the FPGA's control registers: three common registers (output
// path 0x1010, output LEDs 0x1050, temperature-sensor select and DDS control 0x1064) and
// 30 rows of per-bank registers for bank 0 (part 0, base 0x1400), bank 1 (part 1,
// 0x1800) and bank 2 (digital data, 0x0100), each a CCntrlReg shadow. Run control, the
// output path and LEDs, the board temperature, fast offset steps and the DDS bits are
// here; the trigger, sequencer and table programming of the banks builds on the same
// shadows.
#include <array>
#include <atomic>
#include <cstdint>

#include "firmware/hardware/CCntrlReg.h"

class CparalleleInf {
 public:
  static constexpr int kBanks = 3;
  static constexpr int kRows = 30;
  static constexpr std::array<std::uint16_t, kBanks> kBankBase = {0x1400, 0x1800, 0x0100};
  static constexpr std::array<std::uint16_t, kRows> kRowOffset = {
      0x00, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C,
      0x40, 0x48, 0x50, 0x58, 0x5C, 0x60, 0x64, 0x68, 0x6C, 0x70, 0x78, 0x7C, 0x80, 0x84, 0x88};

  static constexpr std::uint16_t kOutputPathReg = 0x1010;
  static constexpr std::uint16_t kOutputLedReg = 0x1050;
  static constexpr std::uint16_t kTempDdsReg = 0x1064;
  static constexpr std::uint16_t kTempDataReg = 0x1068;
  static constexpr std::uint16_t kFastOffsetPart0 = 0x1444;
  static constexpr std::uint16_t kFastOffsetPart1 = 0x1844;

  static constexpr std::uint16_t kRunEnable = 0x0100;  // CS2D8
  static constexpr std::uint16_t kCS2D9 = 0x0200;
  static constexpr std::uint16_t kCS0D6 = 0x0040;
  static constexpr std::uint16_t kTempSelect = 0x0004;  // 0 = selected

  CparalleleInf() = default;
  virtual ~CparalleleInf() = default;

  // Addresses and power-up values; writes 0x1010 (unless the new output on/off
  // algorithm is set), 0x1050 and 0x1064. No bank register is written.
  void init();

  void setCS2D8(std::uint16_t bank);
  void resetCS2D8(std::uint16_t bank);
  std::uint16_t getCS2D8(std::uint16_t bank) const;
  void setCS2D9(std::uint16_t bank);
  void resetCS2D9(std::uint16_t bank);
  void setCS0D6(std::uint16_t bank);
  void resetCS0D6(std::uint16_t bank);

  // Clears CS2D9 of banks 0 and 1 (and 2 with the digital option), waits 1 ms, then
  // sets run enable of all three banks.
  void permitTrigger(std::uint16_t digitalInstalled);

  void setHWAmplType(std::uint16_t code, std::uint16_t write);
  void setHWAmplType(std::uint16_t channel, std::uint16_t amplifier, std::uint16_t write);
  void setOutputLeds(std::uint16_t channel, std::uint16_t state, std::uint16_t write);
  void setOutputLeds(std::uint16_t part, std::uint16_t stateA, std::uint16_t stateB, std::uint16_t write);
  std::uint16_t getOutputLedsState() const { return m_outputLeds.getValue(); }

  float readTemperature();

  void writeFastOffset(std::int16_t steps);
  void writeXsynchFastOffset(std::int16_t steps);

  void setDDSPowerDown(std::uint16_t part);
  void setDDSPowerUp(std::uint16_t part);
  void setCsDDS(std::uint16_t part);
  void resetCsDDS(std::uint16_t part);

  // The shadow of the bank register at the given offset (+0x00 .. +0x88); null for an
  // offset without a shadow.
  CCntrlReg* reg(std::uint16_t bank, std::uint16_t offset);
  const CCntrlReg* reg(std::uint16_t bank, std::uint16_t offset) const;
  CCntrlReg& row(int r, std::uint16_t bank) { return m_rows[r][bank]; }
  const CCntrlReg& outputPath() const { return m_outputPath; }
  const CCntrlReg& outputLeds() const { return m_outputLeds; }
  const CCntrlReg& tempDds() const { return m_tempDds; }

  // The sensor's warm-up runs once per process before the first reading; a new sensor
  // session (a re-opened register window) may ask for it again.
  static void rearmTemperatureWarmUp() { s_tempWarmedUp.store(false); }

 private:
  CCntrlReg& rc(std::uint16_t bank) { return m_rows[1][bank]; }  // +0x08
  const CCntrlReg& rc(std::uint16_t bank) const { return m_rows[1][bank]; }
  void writeTempSelect(bool select);

  CCntrlReg m_outputPath;
  CCntrlReg m_outputLeds;
  CCntrlReg m_tempDds;
  std::array<std::array<CCntrlReg, kBanks>, kRows> m_rows{};

  static inline std::atomic<bool> s_tempWarmedUp{false};
};

#pragma once
// The factory calibration of the instrument: the 148-byte calibration block of the 67
// calibration points, kept in the MicroWire EEPROM (bytes 10..157) and held here twice,
// the stored values (normal operation) and the working values (while calibrating). It
// reads the block at every initialisation of the image, returns the value of any point
// from the buffer in use, takes a new value of the current point and applies it to the
// hardware at once, writes values back to the EEPROM and derives the clock-compensation
// table of both parts.
//
// Channel arguments are firmware channels 0..3; for a per-part point channels 0 and 1
// select part 0 and every other value part 1.
#include <array>
#include <cstdint>
#include <vector>

#include "firmware/hardware/CCalib_buffer.h"
#include "firmware/hardware/CalibLayout.h"
#include "firmware/hardware/ICalibData.h"
#include "firmware/hardware/IDeviceProgrammer.h"
#include "firmware/hardware/IDigitalPodCalib.h"

class CImageInstr;
struct SUPDATE_FLAG;

class CCalib : public ICalibData {
 public:
  static constexpr std::uint16_t kEepromBase = 10;          // EEPROM byte of block byte 0
  static constexpr std::uint16_t kRowIllegalArgument = 123;  // "illegal argument"
  static constexpr std::uint16_t kStoreFailed = 1;           // the EEPROM did not take a write
  // Preamplifier (baseline) trimmer strobes by firmware channel.
  static constexpr std::array<std::uint16_t, 4> PreampTrimStrobeAddr = {0x1030, 0x1034, 0x1048, 0x104C};
  static constexpr const std::array<SCalibPointLayout, 67>& calibArrayinf = calib_layout::calibArrayinf;
  static constexpr const std::array<std::int16_t, 24>& clkxCompValBasis = calib_layout::clkxCompValBasis;
  static constexpr const std::array<double, 12>& calibFactor = calib_layout::calibFactor;

  // Both buffers zero-filled, point 2 current, stored buffer in use.
  CCalib();
  ~CCalib() override = default;
  CCalib(const CCalib&) = delete;
  CCalib& operator=(const CCalib&) = delete;

  // Point 2 current, stored buffer in use; the buffers are kept.
  void init();

  std::uint8_t getStatus() const override { return status; }
  void setStatus(std::uint8_t s) { status = s; }
  std::uint16_t getCalNb() const override { return calNb; }
  // n is the point 1..67: 2 for 0 or above 67 (nothing changes), 0 for the current
  // point, else 1.
  std::uint16_t setCalNb(std::uint16_t n);

  // Reads the block from the EEPROM. A blank chip (every byte 0xFF) gets the defaults,
  // which are written back; a chip that does not answer leaves the instrument on the
  // defaults without writing anything. Recomputes the clock compensation. 0.
  std::uint16_t readCalibValues();
  // Working values become the stored ones; the whole block is written to the EEPROM and
  // the clock compensation recomputed. 0, or kStoreFailed when the EEPROM did not take it.
  std::uint16_t writeCalibValues();
  // Writes the current point's value of channel c (buffer in use) to its EEPROM bytes.
  // 0, or kStoreFailed when the EEPROM did not take it. Points without a value write
  // nothing.
  std::uint16_t writeCurrentCalibValue(std::uint16_t c);

  // Value of point n + 1 for channel c from the buffer in use: 8-bit entries as 0..255,
  // 16-bit entries as stored; -1 (and an error line) for a point without a value.
  std::int16_t getCalibValues(std::uint16_t c, std::uint16_t n) const override;
  std::int16_t getCalibValues(std::uint16_t c) const { return getCalibValues(c, calNb); }
  std::uint8_t getBlockByte(std::uint16_t i) const override {
    return i < CCalib_buffer::kSize ? inUse()[i] : 0xFF;
  }

  // Checks v against the current point's range, stores it into the buffer in use for
  // the image's active channel or part and applies it to the hardware at once.
  // 0, or kRowIllegalArgument (nothing stored or sent).
  std::uint16_t setCalibValue(std::int16_t v, CImageInstr* image);

  void computeClkxCompensation(std::uint16_t p);
  int getClkxCompINT(std::uint16_t p, std::uint16_t band) const override;
  // Delay-line number of a clock-compensation value: R(setClkcComp(v, base, factor) / 1.1).
  static std::int16_t computeDelayNumbers(std::int16_t v, std::int16_t base, double factor);
  // base + R(v / factor), or base for v = 0 (R rounds half away from zero).
  static std::int16_t setClkcComp(std::int16_t v, std::int16_t base, double factor) {
    return calib_layout::setClkcComp(v, base, factor);
  }
  // Puts number on part p's clock-compensation line at once (no slewing) and records it
  // as the line's delay number. (The settings cache has a member of the same name that
  // slews the line to its computed number; this one serves calibration only.)
  void setDelayClkx(std::int16_t number, std::uint16_t p, CImageInstr* image) const;
  // Sends block byte 1 + 3c + sel (sel 1: point 3, sel 2: point 4) of the buffer in use
  // to channel c's preamplifier trimmer. Other channels or selectors send nothing.
  void writeAmplBaseLineTrimmerValue(std::uint16_t c, std::uint16_t sel, CImageInstr* image) const;

  // --- what the calibration reaches beyond the image's trains and delay lines ---
  // One step of the calibration procedure: the image re-initialised in calibration mode
  // and set up for the current point; 0, or 0x8003 / 0x8004 / 0x8006 for the executor to
  // raise the coupled or digital requests and run the update again.
  std::uint16_t doCalib(CImageInstr* image, SUPDATE_FLAG* flags);

  // The image connects its settings cache (the re-programming of the banks) here.
  void connectDeviceProgrammer(IDeviceProgrammer* p) { m_programmer = p; }
  void connectDigitalPods(IDigitalPodCalib* pods) { m_pods = pods; }

  // The buffers: 0 stored, 1 working.
  const CCalib_buffer& buffer(std::uint16_t i) const { return calBuffer[i & 1]; }
  // True when the last read found the EEPROM not answering (the defaults are in use).
  bool eepromFaulty() const { return m_eepromFaulty; }

 private:
  const CCalib_buffer& inUse() const { return calBuffer[status == 0 ? 0 : 1]; }
  CCalib_buffer& inUse() { return calBuffer[status == 0 ? 0 : 1]; }
  void applyPoint(std::uint16_t point, std::int16_t v, std::uint16_t p, std::uint16_t c, std::uint16_t chanPart,
                  CImageInstr* image);
  void setDevice(std::uint16_t bank, CImageInstr* image) const;
  void podCalValue(std::uint16_t value, std::uint8_t bit, std::uint8_t mode, std::uint16_t pod);

  std::array<CCalib_buffer, 2> calBuffer{};
  std::uint8_t status = 0;
  std::uint16_t calNb = 1;
  std::array<std::array<std::int16_t, 12>, 2> clkxComp{};

  IDeviceProgrammer* m_programmer = nullptr;
  IDigitalPodCalib* m_pods = nullptr;
  bool m_eepromFaulty = false;
};

#pragma once
// One programmable delay line: the user's delay in seconds, the conversion of delays
// and calibration numbers into line numbers (one step 11 ps), the 11-bit serial words
// of a number and the move of the line to a new number in steps of at most 10.
#include <cstdint>

class CImageInstr;

class CDelays {
 public:
  static constexpr double kStep = 11e-12;
  static constexpr double kCalibUnit = 1.1;
  static constexpr double kMinDelay = -1.01e-10;
  static constexpr double kMaxDelay = 1e-10;
  static constexpr std::int16_t kMaxMove = 10;
  static constexpr std::uint16_t kWordBits = 11;

  static constexpr std::uint16_t kConstructionStrobe = 0x1028;

  CDelays() { init(kConstructionStrobe); }
  explicit CDelays(std::uint16_t strobe) { init(strobe); }
  virtual ~CDelays() = default;
  CDelays(const CDelays&) = default;
  CDelays& operator=(const CDelays&) = default;

  void init(std::uint16_t strobe);
  std::uint16_t setDelayDouble(double s);
  double getDelayDouble() const { return delayDouble; }
  // The number the line holds; the integer number (getDelayInt) follows it.
  void setDelayNb(std::int16_t n) { delayNb = delayInt = n; }
  std::int16_t getDelayNb() const { return delayNb; }
  std::int16_t getDelayInt() const { return delayInt; }
  std::uint16_t getStrobe() const { return strobeAddr; }

  static std::int16_t computeDelayNumber(std::int16_t cal, double seconds);
  static std::int16_t computeDelayNumber(std::int16_t cal, std::int16_t correction);
  static std::int16_t computeDelayComp(std::int16_t calLow, std::int16_t calHigh, double fraction, std::uint8_t unused);

  // The 11-bit word: bit 0 half select, bit 1 zero, bits 2..10 the low 9 bits of the magnitude.
  static std::uint16_t lineWord(bool negativeHalf, unsigned magnitude) {
    return static_cast<std::uint16_t>((negativeHalf ? 1u : 0u) | ((magnitude & 0x1FFu) << 2));
  }
  // Two numbers, one to each half of the line (the first to the half with select 1).
  void sendHwValue(std::uint16_t first, std::uint16_t second, CImageInstr* image) const;
  // One signed number; delayNb is not changed.
  void sendHwValue(std::int16_t v, CImageInstr* image) const;
  // Moves the line to target in steps of at most 10, 1 ms after every write.
  void sendNewDelay(std::int16_t target, std::uint8_t force, CImageInstr* image);

 private:
  void sendWords(std::uint16_t w1, std::uint16_t w2, CImageInstr* image) const;

  double delayDouble = 0.0;
  std::int16_t delayNb = 0;
  std::int16_t delayInt = 0;
  std::uint16_t strobeAddr = 0;
};

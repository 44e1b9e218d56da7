#pragma once
// The settings of one analog output (firmware channel): amplitude per voltage-limit
// mode, offset, on/off state and voltage-limit mode, with pending and committed values,
// and the hardware numbers derived from them (attenuator step, amplitude and offset DAC
// numbers, offset range, write order). Setters return 0 unchanged, 1 changed, 2 out of
// range (nothing stored).
#include <array>
#include <cstdint>

class CImageInstr;

// Hardware numbers of one output.
struct _SHARD_AMPL_OFFS_DATA_ {
  std::uint16_t amplDacNb = 0;  // 14 bits left-justified
  std::uint16_t offsDacNb = 0;  // 14 bits left-justified
  std::uint8_t attnStep = 0;    // 0..31, 1 dB per step
  // Write order of the next write: 0 nothing pending, 1 step unchanged, 2 step
  // increased (attenuator first), 3 step decreased (DAC numbers first).
  std::uint8_t attnChange = 0;
  std::uint8_t prevAttnStep = 0;
  std::uint8_t offsRange = 0;  // 0..7
  float hardAmpl = 0.0f;
  float hardOffs = 0.0f;
};

class COutput {
 public:
  static constexpr std::uint16_t kRowOutputConflict = 110;  // "output settings conflict"
  static constexpr std::uint16_t kMaxDacCode = 16383;
  static constexpr double kAttnStepGain = 1.1220184;

  COutput() = default;
  virtual ~COutput() = default;
  COutput(const COutput&) = default;
  COutput& operator=(const COutput&) = default;

  void init(std::uint8_t channel);

  std::uint16_t setTempAmpl(float a, std::uint8_t mode);
  std::uint16_t setTempOffs(float o);
  std::uint16_t setOutputState(std::uint8_t state);
  std::uint16_t setVoltLimit(std::uint16_t mode);

  float getAmpl(std::uint8_t mode) const { return ampl[mode & 3]; }
  float getOffs() const { return offs; }
  float getTempAmpl(std::uint8_t mode) const { return tempAmpl[mode & 3]; }
  float getTempOffs() const { return tempOffs; }
  std::uint8_t getOutpState() const { return outpState; }
  std::uint8_t getVoltLimit() const { return voltLimit; }
  std::uint8_t getVoltLimitCal() const { return static_cast<std::uint8_t>(voltLimit & 1); }
  std::uint8_t getAmplDouble() const { return amplDouble; }
  float getEffAmpl() const { return effAmpl; }
  float getEffOffs() const { return effOffs; }
  std::uint8_t getFwChannel() const { return fwChannel; }
  _SHARD_AMPL_OFFS_DATA_& hardData() { return m_hardData; }
  const _SHARD_AMPL_OFFS_DATA_& hardData() const { return m_hardData; }

  // 0 when |o| + a / 2 <= 2.0, else row 110.
  static std::uint16_t checkAmpOffs(float a, float o, std::uint8_t unused);
  // Checks the pending values of the current mode: commits them, or restores them from
  // the committed ones (row 110).
  std::uint16_t checkAmpOffsValues();

  static std::uint8_t searchAttnRange(float a, std::uint8_t row);
  static std::uint8_t searchOffsRange(float o);
  std::uint16_t computeAmplDacNb(float a, std::uint8_t step, double scale, std::uint8_t cal) const;
  static std::uint16_t computeOffsDacNb(float o);
  static std::uint16_t computeOffsTrimmerVal(float o, std::uint8_t range, std::uint16_t calLow, std::uint16_t calHigh);
  void setHardAmpOffsData(float a, float o, std::uint8_t row, std::uint8_t cal);
  void computeAmplOffsNumbers(std::uint8_t cal) { setHardAmpOffsData(effAmpl, offs, getVoltLimitCal(), cal); }
  // Switches the output path of firmware channel c off (state 0) or on and writes the numbers.
  void setHardAmpOffsData(std::int16_t state, std::uint16_t c, CImageInstr* image);

 private:
  _SHARD_AMPL_OFFS_DATA_ m_hardData{};
  std::array<float, 4> tempAmpl{};
  float tempOffs = 0.0f;
  std::uint8_t voltLimit = 0;
  std::uint8_t amplDouble = 0;
  std::uint8_t outpState = 0;
  std::array<float, 4> ampl{};
  float offs = 0.0f;
  float effAmpl = 0.0f;
  float effOffs = 0.0f;
  std::uint8_t fwChannel = 0;
};

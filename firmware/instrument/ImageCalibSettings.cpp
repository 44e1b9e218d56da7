// The settings of one factory-calibration point: the instrument put into a known state
// (a standard wave, a user wave in segment 3, both parts coupled, or the digital output)
// in which the point's quantity is measured and adjusted.
#include "firmware/instrument/CImageInstr.h"

namespace {

// The user segment that every calibration user wave is defined in and made active. The first
// digital variant defines it at twice the requested length.
constexpr std::uint16_t kCalibSeg = 3;
constexpr std::uint16_t kCouplingBank = 1;  // bank 1's +0x00 bit 6 couples the parts
constexpr std::uint16_t kShapeSquare = 2;
constexpr float kHalfDuty = 50.0f;
// The source number passed to setSource for the digital compensation run, paired with the timer
// period below.
constexpr std::uint16_t kInternalTimerSource = 2;
constexpr double kDigitalTimerPeriod = 30e-6;

}  // namespace

// Gives the output its temporary amplitude and offset under the voltage limit, then the hardware
// amplitude type. The output is switched on only after its level and range are set.
void CImageInstr::applyCalibOutput(std::uint16_t c, float ampl, float offs, std::uint8_t voltLimit) {
  COutput& out = m_output[c];
  out.setTempAmpl(ampl, voltLimit);
  out.setTempOffs(offs);
  out.setVoltLimit(voltLimit);
  m_parallel.setHWAmplType(c, voltLimit, 1);
  out.setOutputState(1);
}

// Only the value 1 switches both markers of the part on. Any other value leaves them in their
// present state rather than turning them off.
void CImageInstr::applyCalibMarkers(std::uint16_t p, std::uint16_t markers) {
  if (markers != 1) return;
  for (CControlBits& m : m_markers[p]) m.setState(1);
}

// Defines segment 3 with `length` samples in the part's table and makes it active. Shape and
// cycles go to channel-in-part 1 first, then 0, and both channels then point at the shape object
// picked by `shape`.
void CImageInstr::applyCalibUserWave(std::uint16_t p, std::uint16_t shape, std::uint32_t length,
                                     std::uint16_t cycles) {
  m_segInf[p].defineEntry(kCalibSeg, length);
  m_segInf[p].setActiveUserSegment(kCalibSeg);
  CUserWaveManag& user = m_userWave[p];
  for (const std::uint16_t ch : {1, 0}) user.setActiveWaveShape(shape, ch);
  for (const std::uint16_t ch : {1, 0}) user.setCycle(cycles, ch);
  for (const std::uint16_t ch : {0, 1}) user.setWaveShapePtr(ch, setUserActiveWavePtr(shape));
}

// Puts the active firmware part into standard-wave mode with the parts uncoupled. Only the active
// firmware channel's output is programmed, yet both channels' amplitude and offset updates are
// raised. The reference and sample-clock marks make the next update rewrite them.
void CImageInstr::setCalibSettings(std::uint16_t shape, double freq, std::uint16_t run, float ampl, float offs,
                                   std::uint8_t voltLimit, std::uint16_t markers, SUPDATE_FLAG* flags) {
  const std::uint16_t p = m_firmwareActivePart;
  const std::uint16_t c = m_firmwareActiveChannel;
  m_parallel.resetCS0D6(kCouplingBank);
  COperatingMode& op = m_operatingMode[p];
  op.setFuncMode(0);
  // The run state is changed only when `run` is 1; otherwise the part keeps its trigger mode.
  if (run == 1) {
    op.SetInitContState(0);
    op.setRunMode();
  }
  CStdWaveManag& sw = m_stdWave[p];
  sw.setFreq(freq);
  for (const std::uint16_t ch : {1, 0}) sw.setActiveWaveShape(shape, ch);
  for (const std::uint16_t ch : {0, 1}) sw.setWaveShapePtr(ch, setActiveWavePtr(shape));
  applyCalibOutput(c, ampl, offs, voltLimit);
  applyCalibMarkers(p, markers);
  flags->raise(UPD_AMPL_OFFS_CH0);
  flags->raise(UPD_AMPL_OFFS_CH1);
  sw.setUpdateFlags(CStdWaveManag::kRebuildCh0 | CStdWaveManag::kRebuildCh1);
  flags->raise(UPD_STD_WAVE);
  m_settings.setMustUpRef(p, 1);
  m_settings.setMustUpSclk(p, 1);
}

// A user wave on the active firmware part, clocked at `sclk`. With `bothChannels` both outputs of
// the part are programmed, e.g. part 1 gives channels 3 then 2; otherwise only the active firmware
// channel.
void CImageInstr::setCalibUserSettings(bool bothChannels, std::uint16_t shape, std::uint32_t length,
                                       std::uint16_t cycles, double sclk, float ampl, float offs,
                                       std::uint8_t voltLimit, std::uint16_t markers, SUPDATE_FLAG* flags) {
  const std::uint16_t p = m_firmwareActivePart;
  const std::uint16_t c = m_firmwareActiveChannel;
  m_parallel.resetCS0D6(kCouplingBank);
  m_operatingMode[p].setFuncMode(1);
  m_sampleClock.setCalSclkVal(sclk, p);
  applyCalibUserWave(p, shape, length, cycles);
  if (bothChannels) {
    for (const std::uint16_t inPart : {1, 0}) {
      applyCalibOutput(static_cast<std::uint16_t>(2 * p + inPart), ampl, offs, voltLimit);
    }
  } else {
    applyCalibOutput(c, ampl, offs, voltLimit);
  }
  applyCalibMarkers(p, markers);
  flags->raise(UPD_AMPL_OFFS_CH0);
  flags->raise(UPD_AMPL_OFFS_CH1);
  flags->raise(UPD_USER_WAVE);
  m_settings.setMustUpRef(p, 1);
  m_settings.setMustUpSclk(p, 1);
}

void CImageInstr::setCalibSettings(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles, double sclk,
                                   float ampl, float offs, std::uint8_t voltLimit, std::uint16_t markers,
                                   SUPDATE_FLAG* flags) {
  setCalibUserSettings(false, shape, length, cycles, sclk, ampl, offs, voltLimit, markers, flags);
}

void CImageInstr::setCalibSettingsSclk(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles, double sclk,
                                       float ampl, float offs, std::uint8_t voltLimit, std::uint16_t markers,
                                       SUPDATE_FLAG* flags) {
  setCalibUserSettings(true, shape, length, cycles, sclk, ampl, offs, voltLimit, markers, flags);
}

// Both parts go to user mode and are coupled, with the sample clock set on part 0 only. Outputs 0
// and 2 are channel-in-part 0 of each part, by 2p + inPart. `flags` is left untouched; the
// returned code tells the caller which update to run.
std::uint16_t CImageInstr::setCalibSettingsCouple(std::uint16_t shape, std::uint32_t length, std::uint16_t cycles,
                                                  double sclk, std::uint16_t run, float ampl, float offs,
                                                  std::uint8_t voltLimit, SUPDATE_FLAG* /*flags*/) {
  m_operatingMode[0].setFuncMode(1);
  m_operatingMode[1].setFuncMode(1);
  m_sampleClock.setCalSclkVal(sclk, 0);
  if (run == 1) {
    COperatingMode& op = m_operatingMode[0];
    op.SetInitContState(0);
    op.setRunMode();
    op.setSource(0);
  }
  m_couple.setState(1);
  m_parallel.setCS0D6(kCouplingBank);
  for (const std::uint16_t p : {0, 1}) applyCalibUserWave(p, shape, length, cycles);
  for (const std::uint16_t c : {0, 2}) applyCalibOutput(c, ampl, offs, voltLimit);
  return UPD_RESULT_CALIB_COUPLED;
}

std::uint16_t CImageInstr::setCalibSettingsDigital(double sclk, std::uint32_t length, std::uint16_t duty,
                                                   std::uint8_t /*pod*/) {
  // Without the digital data option nothing is changed and 0 comes back.
  if (m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) return 0;
  m_parallel.resetCS0D6(kCouplingBank);
  m_operatingMode[0].setFuncMode(1);
  // The clock and the segment are both doubled: sclk 500e6 and length 1024 become 1e9 and 2048.
  // `pod` is not used.
  m_sampleClock.setCalSclkVal(2 * sclk, 0);
  m_segInf[0].defineEntry(kCalibSeg, 2 * length);
  m_segInf[0].setActiveUserSegment(kCalibSeg);
  m_digitalWave.setDutyCycle(duty);
  return UPD_RESULT_CALIB_DIGITAL;
}

// The compensation setup. It runs a single-cycle square at half duty on both outputs of part 0,
// triggered by the internal timer every 30 µs, with bit 0 of port 0 of the pods switched on.
std::uint16_t CImageInstr::setCalibSettingsDigital(double sclk, std::uint32_t length) {
  if (m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) return 0;
  m_parallel.resetCS0D6(kCouplingBank);
  COperatingMode& op = m_operatingMode[0];
  op.setFuncMode(1);
  m_sampleClock.setCalSclkVal(sclk, 0);
  applyCalibUserWave(0, kShapeSquare, length, 1);
  for (const std::uint16_t ch : {1, 0}) m_userSquare.setDutyCycle(kHalfDuty, ch);
  for (const std::uint16_t c : {1, 0}) m_output[c].setOutputState(1);
  op.SetInitContState(0);
  op.setRunMode();
  op.setSource(kInternalTimerSource);
  op.timer().setTimeVal(kDigitalTimerPeriod, getMainBoardRev());
  m_digitalWave.setDutyCycle(50);
  m_digitalPods.selectPort(0);
  m_digitalPods.setBitOutputState(0, 1);
  return UPD_RESULT_CALIB_DIGITAL_COMP;
}

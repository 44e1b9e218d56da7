// The initialisation of the instrument image: every setting of both parts and of the
// digital data output back to its power-up value and the hardware behind them
// programmed, in one fixed order (the order matters to the trains, the delay lines and
// the DDS). Mode 0 is the full initialisation, mode 1 one step of the calibration (it
// keeps the calibration buffers, the active channel and the calibrated delays), mode 5
// the configuration reset of store and recall (full, the store manager left alone).

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/ChannelMap.h"

namespace {

constexpr std::uint16_t kModeCalibrationStep = 1;
constexpr std::uint16_t kModeKeepStore = 5;
constexpr std::uint16_t kRefSelection = 3;  // reference words of the internal oscillator
constexpr double kPowerUpSclk = 1e9;

// Calibration points (1..67) and the firmware channel that reads a part's value.
constexpr std::uint16_t idx(std::uint16_t point) { return static_cast<std::uint16_t>(point - 1); }
constexpr std::uint16_t partChannel(std::uint16_t part) { return part == 0 ? 1 : 3; }

}  // namespace

void CImageInstr::init(std::uint16_t mode) {
  // The preamplifier trimmers near the end go out through a train of their own.
  CSerialSmallTrain preampTrain;
  const bool keepStore = mode == kModeKeepStore;
  if (keepStore) mode = 0;
  const bool full = mode != kModeCalibrationStep;
  const auto point = [this](std::uint16_t c, std::uint16_t p) { return calib().getCalibValues(c, idx(p)); };
  try {
    // --- common start ---
    m_devOpts.Init();  // 1
    if (full) {        // 2
      m_calib.init();
      m_calib.readCalibValues();
      const SChannelPlace& first = kUserChannelMap[0];
      m_userActiveChannel = 1;
      m_firmwareActivePart = first.part;
      m_firmwareActiveChanPart = first.chanInPart;
      m_firmwareActiveChannel = first.firmwareChannel;
    }
    m_activeMarker.fill(0);               // 3
    m_serialCsReg.initCntrlRegParam(0x20, 0);  // 4
    m_parallel.init();                     // 5

    // --- part 0 ---
    m_trainPartA.init(&m_serialCsReg, m_devOpts.GetMainBoardRev());  // 6
    m_sampleClock.init();                                             // 7
    m_trimmerTrain[0].init(&m_serialCsReg, 0x1008, 16, 0);            // 8
    m_trimmerTrain[0].writeSerInf();
    m_dds.init();  // 9
    m_dds.setDDSRef(0, kRefSelection, this);
    m_clkCompDelay[0].init(0x1028);  // 10
    m_markerDelay[0].init(0x1040);
    m_skewDelay[0].init(0x1044);
    m_xInstSkewDelay.init(0x101C);
    if (full) {  // 11
      m_clkCompDelay[0].setDelayDouble(0.0);
      m_skewDelay[0].setDelayDouble(0.0);
      slewFromZero(m_skewDelay[0], std::int16_t{0}, point(partChannel(0), 19));
      m_markerDelay[0].sendHwValue(CDelays::computeDelayNumber(std::int16_t{0}, point(partChannel(0), 31)), this);
      m_xInstSkewDelay.sendHwValue(CDelays::computeDelayNumber(std::int16_t{0}, m_xInstSkewDelay.getDelayDouble()),
                                   this);
    }
    m_arm[0].init();  // 12
    initPartMarkers(0, mode, full);  // 13, 14, 15
    m_operatingMode[0].init(m_devOpts.GetMainBoardRev());  // 16
    m_seqNodePool[0].Reset();  // 17
    m_advSeqNodePool[0].Reset();
    m_seqNodePool[1].Reset();
    m_advSeqNodePool[1].Reset();
    m_segInf[0].init(0);  // 18
    m_seqInf[0].init(0, &m_seqNodePool[0]);
    m_advSeqInf[0].init(0, &m_advSeqNodePool[0]);
    m_output[1].init(1);  // 19
    m_output[0].init(0);
    if (full) initOutputNumbers(0);  // 20
    m_dc.init();  // 21: the shapes with parameters of their own
    m_exponent.init();
    m_gauss.init();
    m_ramp.init();
    m_sinc.init();
    m_sine.init();
    m_square.init();
    m_triangle.init();
    m_userSine.init();
    m_userSquare.init();
    m_userTriangle.init();
    initUserWave(0);  // 22
    initStdWave(0);  // 23
    m_digitalWave.init();  // 24
    m_userExtWave.init(mode);
    m_syncOut.init();
    m_couple.init(mode);
    m_xInstCouple.init(mode);
    {  // 25
      _SSCLK_COMPUTE_2_ nb{};
      CSclk::computeDDSNb(kPowerUpSclk, &nb);
      m_dds.setSettingDDSNb(0, &nb);
    }
    m_settings.setHWOperatingMode(0, this);  // 26

    // --- part 1 ---
    m_trainPartB.init(&m_serialCsReg, m_devOpts.GetMainBoardRev());  // 27
    m_trimmerTrain[1].init(&m_serialCsReg, 0x100C, 16, 0);            // 28
    m_dds.setDDSRef(1, kRefSelection, this);                          // 29
    m_clkCompDelay[1].init(0x1070);                                   // 30
    m_markerDelay[1].init(0x1074);
    m_skewDelay[1].init(0x1078);
    m_coupleSkewDelay.init(0x106C);
    if (full) {  // 31
      m_clkCompDelay[1].setDelayDouble(0.0);
      m_skewDelay[1].setDelayDouble(0.0);
      slewFromZero(m_skewDelay[1], CDelays::computeDelayNumber(std::int16_t{0}, 0.0), point(partChannel(1), 19));
      m_markerDelay[1].sendHwValue(CDelays::computeDelayNumber(std::int16_t{0}, point(partChannel(1), 31)), this);
      slewFromZero(m_coupleSkewDelay, CDelays::computeDelayNumber(std::int16_t{0}, 0.0), point(partChannel(1), 34));
      m_couple.setSkewCalib(point(partChannel(1), 34));
    }
    {  // 32
      _SSCLK_COMPUTE_2_ nb{};
      CSclk::computeDDSNb(kPowerUpSclk, &nb);
      m_dds.setSettingDDSNb(1, &nb);
    }
    m_arm[1].init();  // 33
    initPartMarkers(1, mode, full);  // 33, 34, 35
    m_operatingMode[1].init(m_devOpts.GetMainBoardRev());  // 36
    m_segInf[1].init(0);  // 37
    m_seqInf[1].init(0, &m_seqNodePool[1]);
    m_advSeqInf[1].init(0, &m_advSeqNodePool[1]);
    m_output[3].init(3);  // 38
    m_output[2].init(2);
    if (full) initOutputNumbers(1);  // 39
    m_parallel.resetCS0D6(1);  // 40
    initStdWave(1);  // 41
    m_settings.setHWOperatingMode(1, this);  // 42
    initUserWave(1);  // 43

    // --- common end ---
    if (full) {  // 44: from the block just read, which is in use now
      const std::int16_t a = point(1, 35);
      const std::int16_t b = point(1, 36);
      if (a == 0 && b == 0) {
        m_clkComp.computeRanges(800e6, 900e6);
      } else {
        m_clkComp.computeRanges(a * 1e6 + 500e6, b * 1e6 + 500e6);
      }
      const auto d = static_cast<std::uint16_t>(point(1, 67));
      m_clkCompDig.computeRanges(d == 0 ? 1e9 : d * 1e6);
    }
    m_settings.init();         // 45
    m_dwlAdapter.Init(this);   // 46
    m_baseConsts.SetBaseConsts(75e6, 2.3e9, 12, 16, 16, 192, 3, 16000000, 4,  // 47
                               output_tables::MinAmpl.data(), output_tables::MaxAmpl.data(),
                               output_tables::MinOutpOffs.data(), output_tables::MaxOutpOffs.data(),
                               output_tables::MaxOutpWin().data());
    m_wavCmpsr.Init(nullptr);               // 48
    m_modulat.Init(m_baseConsts, nullptr);  // the generator managers
    m_dPuls.Init(m_baseConsts, nullptr);
    m_patt.Init(m_baseConsts, nullptr);
    if (!keepStore) m_storeManag.Init(this, nullptr);  // 49
    // 50: the trimmer trains from the buffer in use.
    m_trimmerTrain[0].setTrimmerInf(static_cast<std::uint8_t>(point(1, 1)), 0, 1);
    m_trimmerTrain[0].setTrimmerInf(static_cast<std::uint8_t>(point(partChannel(0), 18)), 1, 1);
    m_trimmerTrain[1].setTrimmerInf(static_cast<std::uint8_t>(point(partChannel(1), 18)), 0, 1);
    m_trimmerTrain[1].setTrimmerInf(static_cast<std::uint8_t>(point(1, 33)), 1, 1);
    for (std::uint16_t c = 0; c < 4; ++c) {  // 51
      m_outputHard.updateOffsetCalibTrimmer(static_cast<std::uint16_t>(point(c, 2)), c, 1, 1, this);
    }
    for (std::uint16_t c = 0; c < 4; ++c) {  // 52
      preampTrain.setSerData(static_cast<std::uint8_t>(point(c, 3)), &m_serialCsReg, CCalib::PreampTrimStrobeAddr[c],
                             8, 0, 1);
    }
    m_digitalPods.setPwrUpInf(this);  // 53
    // 54: both DDS at the power-up clock.
    m_dds.setDDSRef(0, kRefSelection, this);
    m_dds.updateDDSNb(0, m_dds.getSettingDDSNb(0), 0, 0, this);
    m_trainPartB.setSclkSource(0, 1);
    m_dds.setDDSRef(1, kRefSelection, this);
    m_dds.updateDDSNb(1, m_dds.getSettingDDSNb(1), 0, 0, this);
  } catch (...) {
    reportCaughtException("CImageInstr", "init", __LINE__, &m_failureMark);
  }
}

void CImageInstr::initPartMarkers(std::uint16_t part, std::uint16_t mode, bool full) {
  const std::uint16_t rev = m_devOpts.GetMainBoardRev();
  auto& markers = m_markers[part & 1];
  markers[0].init(mode, rev);
  markers[1].init(mode, rev);
  if (full) {
    // The part's marker delay calibration belongs to the second marker when positive,
    // its negation to the first otherwise; the other keeps 0.
    const std::int16_t v = calib().getCalibValues(partChannel(part), idx(31));
    if (v > 0) {
      markers[1].setCalVal(v);
    } else {
      markers[0].setCalVal(static_cast<std::int16_t>(-v));
    }
  }
  if (rev != 0) {  // boards after revision 0 have the marker level DACs
    markers[0].sendLevelHW(0, part, this);
    markers[1].sendLevelHW(1, part, this);
  }
}

void CImageInstr::slewFromZero(CDelays& line, std::int16_t zero, std::int16_t calibration) {
  line.sendHwValue(zero, this);
  line.sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, calibration), 1, this);
}

void CImageInstr::initStdWave(std::uint16_t part) {
  CStdWaveManag& std = m_stdWave[part & 1];
  std.init();
  for (std::uint16_t ch = 0; ch < 2; ++ch) std.setWaveShapePtr(ch, setActiveWavePtr(std.getActiveWaveShape(ch)));
}

void CImageInstr::initUserWave(std::uint16_t part) {
  CUserWaveManag& user = m_userWave[part & 1];
  user.init();
  for (std::uint16_t ch = 0; ch < 2; ++ch) user.setWaveShapePtr(ch, &m_userSine);
}

void CImageInstr::initOutputNumbers(std::uint16_t part) {
  const auto second = static_cast<std::uint16_t>(2 * part + 1);
  const auto first = static_cast<std::uint16_t>(2 * part);
  for (const std::uint16_t c : {second, first}) m_output[c].computeAmplOffsNumbers(amplCalByte(c));
  WriteAmplOffsNumbers(second);
  WriteAmplOffsNumbers(first);
}

std::uint8_t CImageInstr::amplCalByte(std::uint16_t c) const {
  // Point 5 serves voltage-limit calibration index 0, point 6 index 1.
  const auto p = static_cast<std::uint16_t>(5 + m_output[c & 3].getVoltLimitCal());
  return static_cast<std::uint8_t>(calib().getCalibValues(c, idx(p)));
}

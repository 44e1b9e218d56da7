/*
 * Builds and frees the image's sequence node pools and maps the user's active channel to its
 * firmware part and channel. It picks the shape object for a shape number and chooses the
 * calibration data source. It also finds a generator mode's unit, checking a test's substitute
 * before the image's own unit.
 */
#include "firmware/instrument/CImageInstr.h"

#include <stdexcept>
#include <string>

#include "firmware/instrument/ChannelMap.h"

namespace {
constexpr std::uint32_t kSeqPoolNodes = 0xC000;
constexpr std::uint16_t kFuncModeModulation = 4;
constexpr std::uint16_t kFuncModeDigitalPulse = 5;
constexpr std::uint16_t kFuncModePattern = 6;
}  // namespace

CImageInstr::CImageInstr() {
  m_calib.connectDigitalPods(&m_digitalPods);
  m_calib.connectDeviceProgrammer(&m_settings);
  for (std::size_t part = 0; part < 2; ++part) {
    // Each part's two pools get 0xC000 nodes when the image is built.
    m_seqNodePool[part].AllocNodes(kSeqPoolNodes, false);
    m_advSeqNodePool[part].AllocNodes(kSeqPoolNodes, false);
  }
}

CImageInstr::~CImageInstr() {
  for (std::size_t part = 0; part < 2; ++part) {
    m_seqNodePool[part].DeallocNodes();
    m_advSeqNodePool[part].DeallocNodes();
  }
}

std::uint16_t CImageInstr::setActiveChannel(std::uint16_t ch) {
  if (!isUserChannel(ch)) return 2;
  // An already active channel returns before the map is read, so the firmware fields stay as they
  // are.
  if (ch == m_userActiveChannel) return 0;
  // User channel ch uses table entry ch - 1, so channel 1 reads entry 0.
  const SChannelPlace& p = kUserChannelMap[ch - 1];
  m_userActiveChannel = ch;
  m_firmwareActivePart = p.part;
  m_firmwareActiveChanPart = p.chanInPart;
  m_firmwareActiveChannel = p.firmwareChannel;
  return 1;
}

CArbWaveBase* CImageInstr::setActiveWavePtr(std::uint16_t shape) {
  switch (shape) {
    case 1: return &m_triangle;
    case 2: return &m_square;
    case 3: return &m_ramp;
    case 4: return &m_sinc;
    case 5: return &m_gauss;
    case 6: return &m_exponent;
    case 7: return &m_noise;
    case 8: return &m_dc;
    default: return &m_sine;
  }
}

CArbWaveBase* CImageInstr::setUserActiveWavePtr(std::uint16_t shape) {
  switch (shape) {
    case CUserWaveManag::kShapeTriangle: return &m_userTriangle;
    case CUserWaveManag::kShapeSquare: return &m_userSquare;
    case CUserWaveManag::kShapeSine4: return &m_userSine4;
    case CUserWaveManag::kShapeSquare4: return &m_userSquare4;
    case CUserWaveManag::kShapeSquare16: return &m_userSquare16;
    case CUserWaveManag::kShapeSquare2: return &m_userSquare2;
    case CUserWaveManag::kShapeDc: return &m_userDc;
    default: return &m_userSine;
  }
}

const ICalibData& CImageInstr::calib() const {
  // A connected object takes the place of m_calib; connecting null brings m_calib back.
  if (m_calibData != nullptr) return *m_calibData;
  return m_calib;
}

bool CImageInstr::isXInstSlave() const {
  const std::uint16_t s = m_xInstCouple.getStatus();
  return s == 2 || s == 4;
}

CWavGenUnit& CImageInstr::generatorUnit(std::uint16_t mode, std::uint16_t part) {
  const std::uint16_t p = part & 1;
  switch (mode) {
    case kFuncModeModulation:
    case kFuncModeDigitalPulse:
    case kFuncModePattern:
      // Substitutes sit at row mode - 4, so mode 5 reads row 1; a non-null substitute wins over
      // the image's own unit.
      if (CWavGenUnit* substitute = m_substituteUnits[mode - kFuncModeModulation][p]) return *substitute;
      if (mode == kFuncModeModulation) return m_modulat[p];
      if (mode == kFuncModeDigitalPulse) return m_dPuls[p];
      return m_patt[p];
    default:
      // Example: mode 2 throws with the message "function mode 2 has no generator unit".
      throw std::invalid_argument("function mode " + std::to_string(mode) + " has no generator unit");
  }
}

const CWavGenUnit& CImageInstr::generatorUnit(std::uint16_t mode, std::uint16_t part) const {
  // The const overload reuses the non-const lookup, which only selects and returns a unit.
  return const_cast<CImageInstr*>(this)->generatorUnit(mode, part);
}

void CImageInstr::substituteGeneratorUnit(std::uint16_t mode, std::uint16_t part, CWavGenUnit* unit) {
  // A mode outside 4..6 is ignored without error; the part is masked to 0 or 1.
  if (mode < kFuncModeModulation || mode > kFuncModePattern) return;
  m_substituteUnits[mode - kFuncModeModulation][part & 1] = unit;
}

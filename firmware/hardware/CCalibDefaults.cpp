#include "firmware/hardware/CCalibDefaults.h"

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CalibLayout.h"

std::int16_t calibValueOfBlock(const ICalibData& data, std::uint16_t c, std::uint16_t n) {
  using namespace calib_layout;
  if (n >= calibArrayinf.size() || calibArrayinf[n].kind == kKindNone) {
    LOG_ERR("CCalib::%s() (line=%d): invalid cal_num = %u\n", "getCalibValues", __LINE__, unsigned{n});
    return -1;
  }
  const SCalibPointLayout& l = calibArrayinf[n];
  std::uint32_t at = l.offset;
  if (l.kind == kKindPerPart && c > 1) at += l.step;
  if (l.kind == kKindPerChannel) at += std::uint32_t{l.step} * c;
  const auto lo = data.getBlockByte(static_cast<std::uint16_t>(at));
  if (l.size == 1) return lo;
  const auto hi = data.getBlockByte(static_cast<std::uint16_t>(at + 1));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

CCalibDefaults::CCalibDefaults() : m_block(calib_layout::defaultBlock(kFill)) {
  using namespace calib_layout;
  for (std::uint16_t p = 0; p < 2; ++p) {
    m_clkxComp[p][0] = clkxCompValBasis[12u * p];
    for (std::uint16_t i = 1; i < 12; ++i) {
      const std::uint16_t at = static_cast<std::uint16_t>(57 + 24 * p + 2 * i);
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(m_block[at] | (m_block[at + 1] << 8)));
      m_clkxComp[p][i] = setClkcComp(v, clkxCompValBasis[12u * p + i], calibFactor[i]);
    }
  }
}

std::int16_t CCalibDefaults::getCalibValues(std::uint16_t c, std::uint16_t n) const {
  return calibValueOfBlock(*this, c, n);
}

int CCalibDefaults::getClkxCompINT(std::uint16_t p, std::uint16_t band) const {
  if (p >= 2 || band >= 12) return 0;
  return m_clkxComp[p][band];
}

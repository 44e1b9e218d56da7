/*
 * Supplies calibration values before any block is read. The constructor builds the default block
 * from kFill and derives both parts' clock-compensation tables from it once. calibValueOfBlock
 * reads any ICalibData only through getBlockByte, so CCalib and these defaults share one lookup.
 */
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
  const auto at = entryOfChannel(l, c);
  if (!at) {
    LOG_ERR("CCalib::%s() (line=%d): invalid channel %u for cal_num = %u\n", "getCalibValues", __LINE__, unsigned{c},
            unsigned{n});
    return -1;
  }
  const auto lo = data.getBlockByte(*at);
  // 8-bit entries come back as 0..255. 16-bit entries are low byte first and read as signed, so
  // bytes 0x00 then 0xFF give -256.
  if (l.size == 1) return lo;
  const auto hi = data.getBlockByte(static_cast<std::uint16_t>(*at + 1));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// m_block is declared before m_clkxComp, so it is built before the tables derived from it.
CCalibDefaults::CCalibDefaults()
    : m_block(calib_layout::defaultBlock(kFill)),
      m_clkxComp{calib_layout::clkxCompOfBlock(m_block, 0), calib_layout::clkxCompOfBlock(m_block, 1)} {}

std::int16_t CCalibDefaults::getCalibValues(std::uint16_t c, std::uint16_t n) const {
  return calibValueOfBlock(*this, c, n);
}

int CCalibDefaults::getClkxCompINT(std::uint16_t p, std::uint16_t band) const {
  if (p >= 2 || band >= 12) return 0;
  return m_clkxComp[p][band];
}

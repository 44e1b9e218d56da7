#include "firmware/instrument/CDevOpts.h"

#include <cstring>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/storage/CEpromData.h"

namespace {
constexpr std::uint32_t kTextSize = 32;
}

std::uint16_t CDevOpts::Init() {
  const std::uint16_t mem = RdArbMemOptFromEprom();
  const std::uint16_t dig = RdDigDatOptFromEprom();
  (void)RdmainBoardRev();
  return (mem != 0 || dig != 0) ? kRowFlashRead : 0;
}

std::uint16_t CDevOpts::RdArbMemOptFromEprom() {
  char text[kTextSize] = {};
  const int err = CEpromData::getArbMemSizeOption(text, sizeof text);
  if (err != 0) {
    m_arbMemOpt = ARBMEM_16M;
    LOG_ERR("CDevOpts::%s() (line %d): eepromErr=%d => Set default value: ARBMEM_16M.\n", "RdArbMemOptFromEprom",
            __LINE__, err);
    return kRowFlashRead;
  }
  switch (text[0]) {
    case '0': m_arbMemOpt = ARBMEM_16M; break;
    case '1': m_arbMemOpt = ARBMEM_32M; break;
    case '2': m_arbMemOpt = ARBMEM_64M; break;
    default:
      m_arbMemOpt = ARBMEM_16M;
      LOG_WRN("CDevOpts::%s() (line %d): illegal eepromDat='%s' => Set default value: ARBMEM_16M.\n",
              "RdArbMemOptFromEprom", __LINE__, text);
      break;
  }
  return 0;
}

std::uint16_t CDevOpts::RdDigDatOptFromEprom() {
  char text[kTextSize] = {};
  const int err = CEpromData::getDigitalBoardOption(text, sizeof text);
  if (err != 0) {
    m_digDatOpt = DIG_OPT_NO;
    LOG_ERR("CDevOpts::%s() (line %d): eepromErr=%d => Set default value: DIG_OPT_NO.\n", "RdDigDatOptFromEprom",
            __LINE__, err);
    return kRowFlashRead;
  }
  switch (text[0]) {
    case '0': m_digDatOpt = DIG_OPT_NO; break;
    case '1': m_digDatOpt = DIG_OPT_YES; break;
    default:
      m_digDatOpt = DIG_OPT_NO;
      LOG_WRN("CDevOpts::%s() (line %d): illegal eepromDat='%s' => Set default value: DIG_OPT_NO.\n",
              "RdDigDatOptFromEprom", __LINE__, text);
      break;
  }
  return 0;
}

std::uint16_t CDevOpts::GetMainBoardRev(std::uint16_t* rev) {
  std::uint16_t local = 0;
  std::uint16_t& out = rev != nullptr ? *rev : local;
  char text[kTextSize];
  std::memset(text, 0, sizeof text);
  const int err = CEpromData::getHwVer(text, sizeof text);
  if (err != 0) {
    out = MAIN_BOARD_B;
    LOG_ERR("CDevOpts::%s() (line %d): eepromErr=%d => Set default value: MAIN_BOARD_B.\n", "GetMainBoardRev",
            __LINE__, err);
    return kRowFlashRead;
  }
  switch (text[0]) {
    case 'C': out = MAIN_BOARD_C; break;
    case 'D': out = MAIN_BOARD_D; break;
    case 'B': out = text[1] != '\0' ? MAIN_BOARD_B1 : MAIN_BOARD_B; break;
    default:
      out = MAIN_BOARD_B;
      LOG_WRN("CDevOpts::%s() (line %d): illegal eepromDat='%s' => Set default value: MAIN_BOARD_B.\n",
              "GetMainBoardRev", __LINE__, text);
      break;
  }
  return 0;
}

std::uint16_t CDevOpts::SetArbMemOpt(std::uint16_t opt, bool write) {
  if (opt > 1) return 2;
  const std::int32_t before = m_arbMemOpt;
  const std::uint16_t result = before == opt ? 0 : 1;
  m_arbMemOpt = opt;
  if (write && WrArbMemOptToEprom() != 0) m_arbMemOpt = before;
  return result;
}

std::uint16_t CDevOpts::SetDigDatOpt(std::uint16_t opt, bool write) {
  if (opt > 1) return 2;
  const std::int32_t before = m_digDatOpt;
  const std::uint16_t result = before == opt ? 0 : 1;
  m_digDatOpt = opt;
  if (write && WrDigDatOptToEprom() != 0) m_digDatOpt = before;
  return result;
}

std::uint16_t CDevOpts::WrArbMemOptToEprom() {
  std::uint16_t row = 0;
  if (m_arbMemOpt < ARBMEM_16M || m_arbMemOpt > ARBMEM_64M) {
    row = kRowSettingsConflict;
  } else {
    const char text[2] = {static_cast<char>('0' + m_arbMemOpt), '\0'};
    if (CEpromData::setArbMemSizeOption(text) != 0) row = kRowFlashWrite;
  }
  if (row != 0) LOG_ERR("CDevOpts::%s() (line %d): %s.\n", "WrArbMemOptToEprom", __LINE__, GetErrMsgStr(row));
  return row;
}

std::uint16_t CDevOpts::WrDigDatOptToEprom() {
  std::uint16_t row = 0;
  if (m_digDatOpt < DIG_OPT_NO || m_digDatOpt > DIG_OPT_YES) {
    row = kRowSettingsConflict;
  } else {
    const char text[2] = {static_cast<char>('0' + m_digDatOpt), '\0'};
    if (CEpromData::setDigitalBoardOption(text) != 0) row = kRowFlashWrite;
  }
  if (row != 0) LOG_ERR("CDevOpts::%s() (line %d): %s.\n", "WrDigDatOptToEprom", __LINE__, GetErrMsgStr(row));
  return row;
}

std::uint32_t CDevOpts::GetArbMemCapacity() const {
  switch (m_arbMemOpt) {
    case ARBMEM_16M: return 16000000;
    case ARBMEM_32M: return 32000000;
    case ARBMEM_64M: return 64000000;
    default: return 512000;
  }
}

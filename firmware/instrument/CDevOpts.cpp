/*
 * Reads the installed options and the main-board revision from the EEPROM into the record, checks
 * option setters and writes options back as one-digit texts. Every reader goes through
 * readOptionText, which fetches the text and lets a per-option lambda map its first character. A
 * failed read or an unknown character leaves the default in the record. Setters change the record
 * first, then write through when asked, and put the previous value back if that write fails. The
 * memory capacity is derived from the memory option.
 */
#include "firmware/instrument/CDevOpts.h"

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/storage/CEpromData.h"

namespace {
constexpr std::uint32_t kTextSize = 32;

// Reads one option text from the EEPROM and hands it to `take`, which stores the value
// of the text's first character and answers false for a character it does not know
// (after storing the default). A failed read takes the default (the empty text) too.
template <typename Take>
std::uint16_t readOptionText(int (*get)(char*, std::uint32_t), const char* function, const char* defaultName,
                             Take take) {
  // Zero-filled, so a read that writes nothing leaves the empty text, which every lambda maps to
  // its default.
  char text[kTextSize] = {};
  const int err = get(text, sizeof text);
  if (err != 0) {
    // The empty text makes take store the default; its false answer is not logged here, only the
    // read error, and the caller gets row 104.
    take("");
    LOG_ERR("CDevOpts::%s() (line %d): eepromErr=%d => Set default value: %s.\n", function, __LINE__, err,
            defaultName);
    return CDevOpts::kRowFlashRead;
  }
  // An unknown character still returns 0: take has already stored the default, so only a warning
  // is logged and Init does not count it as a failure.
  if (!take(text)) {
    LOG_WRN("CDevOpts::%s() (line %d): illegal eepromDat='%s' => Set default value: %s.\n", function, __LINE__, text,
            defaultName);
  }
  return 0;
}
}  // namespace

std::uint16_t CDevOpts::Init() {
  // Both option reads run even when the first one fails, so each option gets either its EEPROM
  // value or its default.
  const std::uint16_t mem = RdArbMemOptFromEprom();
  const std::uint16_t dig = RdDigDatOptFromEprom();
  (void)RdmainBoardRev();
  return (mem != 0 || dig != 0) ? kRowFlashRead : 0;
}

std::uint16_t CDevOpts::RdArbMemOptFromEprom() {
  return readOptionText(&CEpromData::getArbMemSizeOption, "RdArbMemOptFromEprom", "ARBMEM_16M",
                        [this](const char* text) {
                          // Only the first character counts, so "1abc" gives ARBMEM_32M and the
                          // empty text gives the default.
                          switch (text[0]) {
                            case '0': m_arbMemOpt = ARBMEM_16M; return true;
                            case '1': m_arbMemOpt = ARBMEM_32M; return true;
                            case '2': m_arbMemOpt = ARBMEM_64M; return true;
                            default: m_arbMemOpt = ARBMEM_16M; return false;
                          }
                        });
}

std::uint16_t CDevOpts::RdDigDatOptFromEprom() {
  return readOptionText(&CEpromData::getDigitalBoardOption, "RdDigDatOptFromEprom", "DIG_OPT_NO",
                        [this](const char* text) {
                          switch (text[0]) {
                            case '0': m_digDatOpt = DIG_OPT_NO; return true;
                            case '1': m_digDatOpt = DIG_OPT_YES; return true;
                            default: m_digDatOpt = DIG_OPT_NO; return false;
                          }
                        });
}

std::uint16_t CDevOpts::GetMainBoardRev(std::uint16_t* rev) {
  std::uint16_t local = 0;
  // With a null rev the decoded revision goes to a local and is lost; only the read status comes
  // back.
  std::uint16_t& out = rev != nullptr ? *rev : local;
  return readOptionText(&CEpromData::getHwVer, "GetMainBoardRev", "MAIN_BOARD_B", [&out](const char* text) {
    switch (text[0]) {
      case 'C': out = MAIN_BOARD_C; return true;
      case 'D': out = MAIN_BOARD_D; return true;
      // "B" alone gives MAIN_BOARD_B; "B" followed by any character, as in "B1", gives
      // MAIN_BOARD_B1.
      case 'B': out = text[1] != '\0' ? MAIN_BOARD_B1 : MAIN_BOARD_B; return true;
      default: out = MAIN_BOARD_B; return false;
    }
  });
}

std::uint16_t CDevOpts::SetArbMemOpt(std::uint16_t opt, bool write) {
  // Cleared before the range check, so a rejected call never reports an old store failure.
  m_lastOptStoreFailed = false;
  if (opt > 1) return 2;
  const std::int32_t before = m_arbMemOpt;
  // The result is fixed before the write. Example: with the option at 0, SetArbMemOpt(1, true) and
  // a failed write returns 1, restores 0 and sets the failure flag.
  const std::uint16_t result = before == opt ? 0 : 1;
  m_arbMemOpt = opt;
  m_lastOptStoreFailed = write && WrArbMemOptToEprom() != 0;
  if (m_lastOptStoreFailed) m_arbMemOpt = before;
  return result;
}

std::uint16_t CDevOpts::SetDigDatOpt(std::uint16_t opt, bool write) {
  m_lastOptStoreFailed = false;
  if (opt > 1) return 2;
  const std::int32_t before = m_digDatOpt;
  const std::uint16_t result = before == opt ? 0 : 1;
  m_digDatOpt = opt;
  m_lastOptStoreFailed = write && WrDigDatOptToEprom() != 0;
  if (m_lastOptStoreFailed) m_digDatOpt = before;
  return result;
}

std::uint16_t CDevOpts::WrArbMemOptToEprom() {
  std::uint16_t row = 0;
  // The range check keeps the value a single digit, so 0..2 becomes the text "0".."2", the same
  // form the reader decodes.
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
    // A value outside the three options gives 512000 points.
    default: return 512000;
  }
}

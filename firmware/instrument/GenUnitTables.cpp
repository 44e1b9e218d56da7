/*
 * Maps a download type to the descriptor of the generator-unit table that takes it, hands table
 * data to the unit, and converts row data between word orders. genUnitTable gives the descriptor;
 * writeGenUnitTable turns the unit's result into a raised request or an error row;
 * copyRowsWordsSwapped uses the descriptor's double layout to swap word halves.
 */
#include "firmware/instrument/GenUnitTables.h"

#include <array>
#include <cstring>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

constexpr std::uint16_t kModeModulation = 4;
constexpr std::uint16_t kModePattern = 6;
constexpr std::uint16_t kRowParamNotAllowed = 6;
constexpr std::uint16_t kRowSettingsConflict = 16;

// Pattern item rows hold one double at byte 4. Symbol tables have no doubles and are copied
// unchanged.
constexpr SGenUnitTable kPatternItems{kModePattern, UPD_PATTERN_WAVE, kRowParamNotAllowed, 4, 1};
constexpr SGenUnitTable kPatternSymbols{kModePattern, UPD_PATTERN_WAVE, kRowParamNotAllowed, 0, 0};
constexpr SGenUnitTable kModSymbols{kModeModulation, UPD_MODULATION_WAVE, kRowSettingsConflict, 0, 0};
constexpr SGenUnitTable kModOneDouble{kModeModulation, UPD_MODULATION_WAVE, kRowSettingsConflict, 0, 1};
constexpr SGenUnitTable kModTwoDoubles{kModeModulation, UPD_MODULATION_WAVE, kRowSettingsConflict, 0, 2};

constexpr std::uint16_t kFirstTable = DDT_FAST_PATTERN_TBL;
// Indexed by type minus DDT_FAST_PATTERN_TBL, so the entries must keep the enum's order. Types
// inside the span that no unit owns are null.
constexpr std::array<const SGenUnitTable*, DDT_NQAM_USR_TBL - kFirstTable + 1> kTables{
    &kPatternItems,    // DDT_FAST_PATTERN_TBL
    &kPatternItems,    // DDT_LIN_PATTERN_TBL
    &kPatternSymbols,  // DDT_PATT_PREDEF_DATA
    nullptr,           // DDT_DIG_OUT_DATA
    nullptr,           // DDT_CH_PARAM_TBL
    nullptr,           // DDT_GUI_CH_PARAM_TBL
    nullptr,           // DDT_ARB_WAVE
    nullptr,           // DDT_UPDATE_FIRMWARE
    nullptr,           // DDT_UPDATE_FPGA
    &kModSymbols,      // DDT_ASK_TBL
    &kModSymbols,      // DDT_FSK_TBL
    &kModOneDouble,    // DDT_FHOP_FIXED_TBL
    &kModTwoDoubles,   // DDT_FHOP_VAR_TBL
    &kModOneDouble,    // DDT_AHOP_FIXED_TBL
    &kModTwoDoubles,   // DDT_AHOP_VAR_TBL
    &kModSymbols,      // DDT_PSK_TBL
    &kModOneDouble,    // DDT_PSK_USR_TBL
    &kModSymbols,      // DDT_NQAM_TBL
    &kModTwoDoubles,   // DDT_NQAM_USR_TBL
};

}  // namespace

const SGenUnitTable* genUnitTable(std::uint16_t type) {
  // The lower bound is checked first, so the subtraction never goes negative.
  if (type < kFirstTable || static_cast<std::size_t>(type - kFirstTable) >= kTables.size()) return nullptr;
  return kTables[type - kFirstTable];
}

std::uint16_t writeGenUnitTable(const SGenUnitTable& table, CWavGenUnit& unit, std::uint16_t channel,
                                std::uint16_t type, const void* data, std::uint32_t length, bool native,
                                SUPDATE_FLAG& flags) {
  std::uint16_t row = 0;
  const std::uint16_t result =
      unit.UpdateTable(channel, static_cast<DataDownloadType>(type), data, length, native, row);
  // Result 1 means the table changed; result 2 is a refusal that keeps the unit's row, or else
  // takes the table's own. Any other result returns the row as the unit left it.
  if (result == 1) flags.raise(table.request);
  if (result == 2 && row == 0) row = table.refusedRow;
  return row;
}

void copyRowsWordsSwapped(const SGenUnitTable& table, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t rows,
                   std::uint32_t rowSize) {
  // For kModTwoDoubles, end is 16, so doubles lie at bytes 0 and 8. For kPatternItems, end is 12,
  // with one double at 4.
  const std::size_t end = table.firstDouble + 8u * table.doubles;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = src + static_cast<std::size_t>(r) * rowSize;
    std::uint8_t* out = dst + static_cast<std::size_t>(r) * rowSize;
    // The whole row is copied first, and the doubles are then swapped in dst. A double running
    // past rowSize is left unswapped; for example, bytes 0-3 and 4-7 trade places only when the
    // row has at least 8 bytes.
    std::memmove(out, in, rowSize);
    for (std::size_t d = table.firstDouble; d + 8 <= end && d + 8 <= rowSize; d += 8) {
      std::array<std::uint8_t, 8> words{};
      std::memcpy(words.data(), out + d, 8);
      std::memcpy(out + d, words.data() + 4, 4);
      std::memcpy(out + d + 4, words.data(), 4);
    }
  }
}

// Whole tables of the generator units: the pattern generator's composed item tables and
// its user symbol list, the modulation generator's symbol lists and its hop, phase and
// constellation tables, written to the unit of the channel's part and read back in the
// requested data format.
#include <algorithm>
#include <cstring>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/waveunits/CWavGenUnit.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace {

using instrument_rows::kRowParamNotAllowed;
using instrument_rows::kRowSettingsConflict;
constexpr std::uint16_t kModulationMode = 4;
constexpr std::uint16_t kPatternMode = 6;
constexpr std::uint32_t kPattRowSize = KavorElectronics::WavGen::digpattdata_t::kSize;

// Rows of doubles (a hop frequency or amplitude with its dwell time, a phase, a point),
// each double between the generator's layout and a remote computer's.
template <std::size_t N>
void doublesToPc(const void* src, void* dst) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  auto* out = static_cast<std::uint8_t*>(dst);
  for (std::size_t i = 0; i < N; ++i) {
    const double v = xchg_win_arm(in + 8 * i);
    std::memcpy(out + 8 * i, &v, sizeof v);
  }
}

// A generator's table: the function mode whose unit owns it, the wave a change requests,
// the row of a refusal the unit gives no row for, and the converter of a row of
// `convRowSize` bytes between the instrument's form and DAT_SRC_PC (null: rows are copied).
struct GenTableKind {
  std::uint16_t type;
  std::uint16_t mode;
  SUpdateRequest wave;
  std::uint16_t refusedRow;
  void (*toPc)(const void* src, void* dst);
  std::uint32_t convRowSize;
};

constexpr GenTableKind kGenTables[] = {
    {DDT_FAST_PATTERN_TBL, kPatternMode, UPD_PATTERN_WAVE, kRowParamNotAllowed,
     KavorElectronics::WavGen::SwapDigPattDatFormat, kPattRowSize},
    {DDT_LIN_PATTERN_TBL, kPatternMode, UPD_PATTERN_WAVE, kRowParamNotAllowed,
     KavorElectronics::WavGen::SwapDigPattDatFormat, kPattRowSize},
    {DDT_PATT_PREDEF_DATA, kPatternMode, UPD_PATTERN_WAVE, kRowParamNotAllowed, nullptr, 1},
    {DDT_ASK_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, nullptr, 1},
    {DDT_FSK_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, nullptr, 1},
    {DDT_FHOP_FIXED_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<1>, 8},
    {DDT_FHOP_VAR_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<2>, 16},
    {DDT_AHOP_FIXED_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<1>, 8},
    {DDT_AHOP_VAR_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<2>, 16},
    {DDT_PSK_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, nullptr, 1},
    {DDT_PSK_USR_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<1>, 8},
    {DDT_NQAM_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, nullptr, 1},
    {DDT_NQAM_USR_TBL, kModulationMode, UPD_MODULATION_WAVE, kRowSettingsConflict, doublesToPc<2>, 16},
};

const GenTableKind* genTableKind(std::uint16_t type) {
  const auto* k = std::find_if(std::begin(kGenTables), std::end(kGenTables),
                               [type](const GenTableKind& g) { return g.type == type; });
  return k != std::end(kGenTables) ? k : nullptr;
}

// The part of a user channel 1..4.
std::uint16_t partOfChannel(std::uint16_t channel) { return channel >= 3 ? 1 : 0; }

}  // namespace

bool CInstrument::writeGenTable(std::uint16_t type, std::uint16_t channel, E_DatSrc source, const void* data,
                                std::uint32_t length, std::uint16_t& err) {
  const GenTableKind* kind = genTableKind(type);
  if (kind == nullptr) return false;
  if (data == nullptr) length = 0;
  const std::uint16_t part = partOfChannel(channel);
  CWavGenUnit& unit = m_image->generatorUnit(kind->mode, part);
  err = 0;
  std::uint16_t row = 0;
  const std::uint16_t r = unit.UpdateTable(channel, static_cast<DataDownloadType>(type), data, length,
                                            source != DAT_SRC_PC, row);
  if (r == 1) m_updFlag[part].raise(kind->wave);
  if (row != 0) {
    err = row;
  } else if (r == 2) {
    err = kind->refusedRow;
  }
  return true;
}

bool CInstrument::readGenTable(std::uint16_t type, std::uint16_t channel, E_DatSrc source, void* buffer,
                               std::uint32_t size, std::uint32_t& count, std::uint32_t& itemSize, std::uint16_t& row) {
  const GenTableKind* kind = genTableKind(type);
  if (kind == nullptr) return false;
  if (buffer == nullptr) size = 0;
  count = 0;
  itemSize = 1;
  row = 0;
  const CWavGenUnit& unit = m_image->generatorUnit(kind->mode, partOfChannel(channel));
  std::uint32_t n = 0;
  std::uint32_t rowSize = 1;
  const auto* table =
      static_cast<const std::uint8_t*>(unit.GetTable(channel, static_cast<DataDownloadType>(type), n, rowSize));
  if (table == nullptr || rowSize == 0) n = 0;
  count = n;
  itemSize = rowSize;
  if (size == 0 || n == 0) return true;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint32_t k = std::min(n, size / rowSize);
  if (source == DAT_SRC_PC && kind->toPc != nullptr && rowSize == kind->convRowSize) {
    for (std::uint32_t i = 0; i < k; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * rowSize;
      kind->toPc(table + at, out + at);
    }
  } else if (k != 0) {
    std::memcpy(out, table, static_cast<std::size_t>(k) * rowSize);
  }
  return true;
}

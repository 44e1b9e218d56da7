// The modulation screen's soft-key menus: one slice of the entry table per type, the PSK
// and QAM entries filtered by their type and carrier, the choice lists and the type text
// of the title.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "gui/screens/MenuSource.h"
#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/AttBridge.h"

namespace modcnf {

const char* const m_plbModTypeFull[] = {"OFF", "AM",       "FM",       "Sweep",  "Chirp",  "FSK",
                                        "ASK", "Freq Hop", "Ampl Hop", "(n)PSK", "(n)QAM", nullptr};
const char* const m_plbNPSK[] = {"PSK",  "BPSK",  "QPSK", "OQPSK", "pi/4DQPSK",
                                 "8PSK", "16PSK", "USER", nullptr};
const char* const m_plbNQAM[] = {"16QAM", "64QAM", "256QAM", "USER", nullptr};
const char* const m_plbSWPModWfms[] = {"Sine", "Triangle", "Square", nullptr};
const char* const m_plbAMModWfms[] = {"Sine", "Triangle", "Square", "Ramp", nullptr};
const char* const m_plbFMModWfmsFull[] = {"Sine", "Triangle", "Square", "Ramp", nullptr};
const char* const m_plbSWPDir[] = {"Up", "Down", nullptr};
const char* const m_plbSWPType[] = {"Linear", "Logarithmic", nullptr};
const char* const m_plbHOPType[] = {"Fixed", "Variable", nullptr};
const char* const m_plbCWCtrl[] = {"CW OFF", "CW ON", nullptr};

// Reads an attribute's whole value on every call with no caching, so each filter and label
// decision follows the current setting.
long readWhole(std::uint16_t id) { return HW_GetWholeValue(id); }

namespace {

// The entries of every type, type after type; id 1 is the amplitude of the output
// coupling.
constexpr std::array<MENU_SOURCE, 101> m_aModCnfMenu = {{
    // OFF (0)
    {"Modulation\nType", kAttType},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // AM (5)
    {"Modulation\nType", kAttType},
    {"Modulation\nShape", kAttAmShape},
    {"Modulation\nDepth", kAttAmDepth},
    {"Modulation\nFrequency", kAttAmFreq},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // FM (13)
    {"Modulation\nType", kAttType},
    {"Modulation\nShape", kAttFmShape},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Frequency\nDeviation", kAttFmDeviation},
    {"Modulation\nFrequency", kAttFmFreq},
    {"Marker", kAttFmMarker},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // SWEep (22)
    {"Modulation\nType", kAttType},
    {"Sweep\nType", kAttSweepSpacing},
    {"Direction", kAttSweepDirection},
    {"Start\nFrequency", kAttSweepStart},
    {"Stop\nFrequency", kAttSweepStop},
    {"Sweep\nTime", kAttSweepTime},
    {"Marker", kAttSweepMarker},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // CHIRp (32)
    {"Modulation\nType", kAttType},
    {"Sweep\nType", kAttChirpSpacing},
    {"Sweep\nDirection", kAttChirpDirection},
    {"AM\nShape", kAttChirpAmShape},
    {"AM\nDirection", kAttChirpAmDirection},
    {"Start\nFrequency", kAttChirpStart},
    {"Stop\nFrequency", kAttChirpStop},
    {"Pulse\nWidth", kAttChirpWidth},
    {"Pulse\nRepetition", kAttChirpRepetition},
    {"AM\nDepth", kAttChirpDepth},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // FSK (45)
    {"Modulation\nType", kAttType},
    {"FSK Data  ", kIdTable},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Shifted\nFrequency", kAttFskShifted},
    {"Baud", kAttFskBaud},
    {"Marker", kAttFskMarker},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // ASK (54)
    {"Modulation\nType", kAttType},
    {"ASK Data  ", kIdTable},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Start\nAmplitude", kAttAskStart},
    {"Shifted\nAmplitude", kAttAskShifted},
    {"Baud", kAttAskBaud},
    {"Carrier\nShape", kAttCarrierShape},
    {"Marker", kAttAskMarker},
    {"Offset", kAttOffset},
    // FHOPping (63)
    {"Modulation\nType", kAttType},
    {"Hop Data  ", kIdTable},
    {"Dwell Type", kAttFhopDwellMode},
    {"Dwell Time", kAttFhopDwellTime},
    {"Marker", kAttFhopMarker},
    {"Carrier\nShape", kAttCarrierShape},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // AHOPping (71)
    {"Modulation\nType", kAttType},
    {"Hop Data  ", kIdTable},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Dwell Type", kAttAhopDwellMode},
    {"Dwell Time", kAttAhopDwellTime},
    {"Carrier\nShape", kAttCarrierShape},
    {"Marker", kAttAhopMarker},
    {"Offset", kAttOffset},
    // PSK (79)
    {"Modulation\nType", kAttType},
    {"PSK Type", kAttPskType},
    {"PSK Data  ", kIdTable},
    {"User Data \nSymbols", kIdTable},
    {"CW\nControl", kAttPskCarrier},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Start\nPhase", kAttPskStartPhase},
    {"Shifted\nPhase", kAttPskShiftedPhase},
    {"Baud", kAttPskBaud},
    {"Marker", kAttPskMarker},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
    // QAM (91)
    {"Modulation\nType", kAttType},
    {"QAM Type", kAttQamType},
    {"nQAM\nData", kIdTable},
    {"User Data \nSymbols", kIdTable},
    {"CW\nControl", kAttQamCarrier},
    {"CW\nFrequency", kAttCarrierFreq},
    {"Baud", kAttQamBaud},
    {"Marker", kAttQamMarker},
    {"Amplitude", kAttAmplitude},
    {"Offset", kAttOffset},
}};

// The slice of a type and the label mask of its summary panel.
struct MenuSlice {
  // Index in m_aModCnfMenu of the type's "Modulation Type" entry, which the static_assert checks.
  std::uint8_t first;
  // Number of entries in the slice; it must fit kMenuItems and stay below 16 so that the mask in
  // _ModCnf_SliceMask can hold one bit per entry.
  std::uint8_t count;
  // Grid positions for _ModCnf_BuildLabels: bits 0 to 7 are rows of the left column and bits 8 to
  // 15 are rows of the right column.
  std::uint16_t labelMask;
};
// Indexed by type value, so the order must match the comments in m_aModCnfMenu; for example AM {5,
// 8} covers entries 5 to 12.
constexpr std::array<MenuSlice, kModTypes> m_aModCnfSlices = {{
    {0, 5, 0x0200},
    {5, 8, 0x1602},
    {13, 9, 0x1E02},
    {22, 10, 0x1E06},
    {32, 13, 0x1F1E},
    {45, 9, 0x1C00},
    {54, 9, 0x1A00},
    {63, 8, 0x1800},
    {71, 8, 0x1804},
    {79, 12, 0x1800},
    {91, 10, 0x1800},
}};
// Replaces the PSK slice's 0x1800 when the PSK type is kPskPlain; bits 8, 10, 11 and 12 are
// right-column rows 0, 2, 3 and 4. _ModCnf_PlaceCountLabel tells the two PSK cases apart by this
// difference.
constexpr std::uint16_t kPlainPskLabelMask = 0x1D00;

// Checked at compile time: each slice starts on a type entry, stays inside the table and has no
// more than kMenuItems entries.
static_assert(std::all_of(m_aModCnfSlices.begin(), m_aModCnfSlices.end(), [](const MenuSlice& s) {
  return s.count <= kMenuItems && s.first + s.count <= m_aModCnfMenu.size() &&
         m_aModCnfMenu[s.first].id == kAttType;
}));

// Entries of the PSK and QAM slices that the filters drop.
enum PskEntry : std::uint8_t {
  // These are offsets within the slice, not table indices: kPskUserData is entry 79 + 3 = 82,
  // "User Data Symbols".
  kPskUserData = 3,
  kPskCwControl = 4,
  kPskCwFreq = 5,
  kPskStart = 6,
  kPskShifted = 7
};
// Offsets within the QAM slice: 91 + 3 is "User Data Symbols" and 91 + 5 is "CW Frequency".
enum QamEntry : std::uint8_t { kQamUserData = 3, kQamCwFreq = 5 };

constexpr std::uint16_t bit(int entry) { return static_cast<std::uint16_t>(1u << entry); }

// Starts with one bit per entry and clears the bits of entries to hide; for example a count of 12
// gives 0x0FFF. Types other than PSK and QAM keep every entry.
std::uint16_t _ModCnf_SliceMask(std::uint8_t type, const MenuSlice& slice) {
  std::uint16_t mask = static_cast<std::uint16_t>((1u << slice.count) - 1);
  if (type == kPsk) {
    const long pskType = readWhole(kAttPskType);
    // Plain PSK keeps the start and shifted phase but drops the user symbols and the CW control.
    if (pskType == kPskPlain) {
      mask &= static_cast<std::uint16_t>(~(bit(kPskUserData) | bit(kPskCwControl)));
    } else {
      // Every other PSK type drops both phase entries. The user symbols stay only for kPskUser,
      // and the CW frequency is hidden while the carrier control reads 0.
      mask &= static_cast<std::uint16_t>(~(bit(kPskStart) | bit(kPskShifted)));
      if (pskType != kPskUser) mask &= static_cast<std::uint16_t>(~bit(kPskUserData));
      if (readWhole(kAttPskCarrier) == 0) mask &= static_cast<std::uint16_t>(~bit(kPskCwFreq));
    }
  } else if (type == kQam) {
    // QAM applies the same user-symbol and carrier rules as non-plain PSK.
    if (readWhole(kAttQamType) != kQamUser) mask &= static_cast<std::uint16_t>(~bit(kQamUserData));
    if (readWhole(kAttQamCarrier) == 0) mask &= static_cast<std::uint16_t>(~bit(kQamCwFreq));
  }
  return mask;
}

// The argument is ignored. It yields the amplitude attribute for the current coupling, the same
// one that _ModCnf_BuildLabels gives the amplitude label.
std::uint16_t _ModCnf_Amplitude(std::uint16_t) { return setAmplCmd(m_ModCnf.core.coupling); }

}  // namespace

}  // namespace modcnf

// While a table is open, the menu comes from _ModCnf_TableMenu instead and labelMask keeps its
// previous value.
void _ModCnf_BuildMenu() {
  using namespace modcnf;
  ModCnfState& s = m_ModCnf;
  if (s.table != 0) {
    s.menuCount = static_cast<std::uint16_t>(_ModCnf_TableMenu(s.menu));
    return;
  }
  // A type at or beyond kModTypes falls back to the OFF slice so the index stays in bounds.
  const MenuSlice& slice = m_aModCnfSlices[s.type < kModTypes ? s.type : std::uint8_t{kOff}];
  const std::span<const MENU_SOURCE> source(m_aModCnfMenu.data() + slice.first, slice.count);
  s.menuCount = static_cast<std::uint16_t>(
      screens::buildMenu(source, _ModCnf_SliceMask(s.type, slice), s.menu, _ModCnf_Amplitude));
  for (std::size_t i = 0; i < s.menuCount; ++i) {
    // The MENU marks an entry that leads to a table.
    if (s.menu[i].Id == kIdTable) s.menu[i].pSubMenu = s.menu.data();
  }
  // Must be set after the menu, because _ModCnf_BuildLabels pairs these bits with s.menu entries
  // in order.
  s.labelMask = slice.labelMask;
  if (s.type == kPsk && readWhole(kAttPskType) == kPskPlain) s.labelMask = kPlainPskLabelMask;
}

// Rewrites the text of the second title entry, first zeroing it so that no earlier, longer text
// survives.
void _ModCnf_SetTypeText() {
  using namespace modcnf;
  ModCnfState& s = m_ModCnf;
  MENU& level = s.title[1];
  std::memset(level.Text, 0, sizeof level.Text);
  // An index outside 0..count-1 falls back to the list's first name instead of reading past the
  // list.
  const auto nameOf = [](const char* const* list, long index, long count) {
    return list[index >= 0 && index < count ? index : 0];
  };
  if (s.type == kPsk || s.type == kQam) {
    const bool psk = s.type == kPsk;
    const long kind = readWhole(psk ? kAttPskType : kAttQamType);
    // User types show the symbol count, for example symbolSize 4 with a loaded user table gives 1
    // << 4 = 16 and "userPSK-16". The shift is capped at 30 so the result still fits in a long.
    if (kind == (psk ? kPskUser : kQamUser)) {
      long n = 0;
      if (s.userTable != 0)
        n = 1L << std::min<std::uint16_t>(s.symbolSize, 30);
      else
        n = HW_getTableLen(psk ? 20 : 22);
      // snprintf cuts the text to the size of Text and always ends it with a terminator.
      std::snprintf(level.Text, sizeof level.Text, psk ? "%sPSK-%ld" : "%sQAM-%ld", "user", n);
      return;
    }
    std::snprintf(level.Text, sizeof level.Text, "%s",
                  psk ? nameOf(m_plbNPSK, kind, kPskTypes) : nameOf(m_plbNQAM, kind, kQamTypes));
    return;
  }
  // An out-of-range type shows "OFF", matching the fallback in _ModCnf_BuildMenu.
  std::snprintf(level.Text, sizeof level.Text, "%s", nameOf(m_plbModTypeFull, s.type, kModTypes));
}

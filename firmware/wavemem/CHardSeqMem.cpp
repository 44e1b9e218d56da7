// Line counts and the names of the sequence enumerations.
#include "firmware/wavemem/CHardSeqMem.h"

#include <array>
#include <span>

namespace {

// Each table is indexed by the enum value, so its order must match the enumerators declared in
// CHardSeqMem.h.
constexpr std::array<const char*, 6> kSeqStatusNames = {
    "SEQ_NOT_DEFINED", "SEQ_DELETED", "SEQ_WRITTEN", "SEQ_NEVER_WRITE", "SEQ_MUST_WRITE", "SEQ_MUST_WRITE2",
};
constexpr std::array<const char*, 6> kWrMode1Names = {
    "WRITE_SYST_SEQUENCER", "WRITE_ACTIVE_SEQUENCER", "WRITE_ALL_SEQUENCERS",
    "WRITE_MODULATION_SEQ", "WRITE_PATTERN_SEQ",      "WRITE_DPULSE_SEQ",
};
constexpr std::array<const char*, 6> kWrMode2Names = {
    "N0_WRITE_SEQ",        "WRITE_SEQ_SAME_PLACE_1", "WRITE_SEQ_SAME_PLACE_2",
    "WRITE_SEQ_NEW_PLACE", "WRITE_ALL_SEQ",          "WRITE_ADV_SEQ",
};
constexpr std::array<const char*, 3> kWrResNames = {"NO_NEED_SET_DEVICE", "NEED_SET_DEVICE", "NEED_ACTIVATE_CS17"};

const char* nameOf(std::span<const char* const> names, std::uint16_t value) {
  return value < names.size() ? names[value] : "??";
}

}  // namespace

CHardSeqMem::LineCount CHardSeqMem::seqLineCount(std::uint32_t repeats) {
  // Repeats 2 and 3 are coded by a flag alone, with count 0. From 4 up the count is repeats + 1
  // with kSeqCounted: 5 gives (6, 0x08). A repeat of 0 also falls to the default and gives (1,
  // 0x08).
  switch (repeats) {
    case 1:
      return {1, 0};
    case 2:
      return {0, kSeqTwice};
    case 3:
      return {0, kSeqThrice};
    default:
      return {repeats + 1, kSeqCounted};
  }
}

CHardSeqMem::LineCount CHardSeqMem::advLineCount(std::uint32_t repeats) {
  // Here 1 gives count 0 with no flag, and 2 only a flag. A repeat of 0 falls to the default and
  // gives (1, 0x20).
  switch (repeats) {
    case 1:
      return {0, 0};
    case 2:
      return {0, kAdvTwice};
    default:
      return {repeats + 1, kAdvCounted};
  }
}

const char* CHardSeqMem::ESeqStatusToStr(std::uint16_t value) { return nameOf(kSeqStatusNames, value); }
const char* CHardSeqMem::ESeqWrMode1ToStr(std::uint16_t value) { return nameOf(kWrMode1Names, value); }
const char* CHardSeqMem::ESeqWrMode2ToStr(std::uint16_t value) { return nameOf(kWrMode2Names, value); }
const char* CHardSeqMem::ESeqWrResToStr(std::uint16_t value) { return nameOf(kWrResNames, value); }

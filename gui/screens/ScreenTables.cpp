// The tables every screen shares.
#include "gui/screens/ScreenTables.h"

#include <algorithm>
#include <array>

#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ShellMessages.h"

// Picks the amplitude attribute for a coupling; any coupling other than HV, LDC and LHV gets the
// DC attribute.
std::uint16_t setAmplCmd(std::uint16_t coupling) {
  switch (coupling) {
    case kCouplingHv:
      return att::kAmplitudeHv;
    case kCouplingLdc:
      return att::kAmplitudeLdc;
    case kCouplingLhv:
      return att::kAmplitudeLhv;
    default:
      return att::kAmplitudeDc;
  }
}

// The board revision; it stays 0 until readBoardRevision gets one.
std::uint16_t board_rev = 0;
std::uint8_t active_channel = 1;
std::uint8_t board_index = 0;

namespace screens {

void readBoardRevision() {
  // Without a firmware table or its version getter, board_rev keeps its current value.
  if (const FwCB* fw = GUI_GetFwCB(); fw != nullptr && fw->GetHwVers != nullptr) fw->GetHwVers(&board_rev);
}

namespace {

// The columns are the screen id, the frame title, the function mode (-1 for a setup screen) and
// the LED mask (-1 leaves the LEDs alone, -2 adds 128 to the current state). Pulse and pattern
// generator share one title and LED 16.
constexpr std::array<ScreenRow, 14> kScreens = {{
    {screen_id::kStandard, "FuncGen window", 0, 1},
    {screen_id::kArbitrary, "ArbGen window", 1, 2},
    {screen_id::kSequence, "SeqCnf window", 2, 4},
    {screen_id::kModulation, "ModCnf window", 4, 8},
    {screen_id::kPulse, "DigitalPulseGen window", 5, 16},
    {screen_id::kPatternGen, "DigitalPulseGen window", 6, 16},
    {screen_id::kRunMode, "Output Config Dialog", -1, 32},
    {screen_id::kOutputs, "Output Config Dialog", -1, 512},
    {screen_id::kMarkers, "Marker Config Dialog", -1, 256},
    {screen_id::kStoreRecall, "Save/Recall Dialog", -1, 64},
    {screen_id::kPattern, "PatternGen window", -1, -1},
    {screen_id::kDigitalOutputs, "DigOutputs Config Dialog", -1, 256},
    {screen_id::kSystem, "System Dialog", -1, 128},
    {screen_id::kRemoteIntf, "Remote Setup window", -1, -2},
}};

struct KeyScreen {
  int key;
  int screen;
};
// The panel keys that open setup screens; any other key gives no screen.
constexpr std::array<KeyScreen, 5> kSetupKeys = {{
    {keys::kRunMode, screen_id::kRunMode},
    {keys::kStoreRecall, screen_id::kStoreRecall},
    {keys::kUtility, screen_id::kSystem},
    {keys::kMarkers, screen_id::kMarkers},
    {keys::kOutputs, screen_id::kOutputs},
}};

// Mode key by function mode 0 to 6.
constexpr std::array<int, 7> kModeKeys = {keys::kStd, keys::kArb, keys::kSeq, keys::kSeq,
                                          keys::kMod, keys::kPulse, keys::kPattern};

}  // namespace

const ScreenRow* screenRow(int id) {
  // A linear search; returns null for an id that is not in the table.
  const auto it = std::find_if(kScreens.begin(), kScreens.end(), [id](const ScreenRow& r) { return r.id == id; });
  return it != kScreens.end() ? &*it : nullptr;
}

std::optional<int> modeKeyOfMode(int mode) {
  // Modes 2 and 3 both map to the SEQ key; a negative mode, or one above 6, gives no key.
  if (mode < 0 || mode >= static_cast<int>(kModeKeys.size())) return std::nullopt;
  return kModeKeys[static_cast<std::size_t>(mode)];
}

std::optional<int> setupScreenOfKey(int key) {
  const auto it = std::find_if(kSetupKeys.begin(), kSetupKeys.end(), [key](const KeyScreen& k) { return k.key == key; });
  if (it == kSetupKeys.end()) return std::nullopt;
  return it->screen;
}

void readChoice(std::uint16_t id, std::uint16_t& cache) {
  S_GenAtt value;
  value.Clear();
  HW_GetValue(id, &value);
  // Any other tag leaves the cache as it was.
  if (value.Tag() == kGenAttU16) cache = value.Value<std::uint16_t>();
}

void readByteChoice(std::uint16_t id, std::uint16_t& cache) {
  S_GenAtt value;
  value.Clear();
  HW_GetValue(id, &value);
  // A one-byte value is widened, so a choice reads the same whether it is stored in one byte or
  // two.
  if (value.Tag() == kGenAttU16)
    cache = value.Value<std::uint16_t>();
  else if (value.Tag() == kGenAttU8)
    cache = value.Value<std::uint8_t>();
}

int writeWhole(std::uint16_t id, std::uint8_t tag, long value) {
  S_GenAtt att;
  att.Clear();
  att.SetTag(tag);
  // Any tag other than U8 and U32 is written as 16 bits. The value is cut to the chosen width; for
  // example, 70000 written as U16 becomes 4464.
  if (tag == kGenAttU8)
    att.SetValue(static_cast<std::uint8_t>(value));
  else if (tag == kGenAttU32)
    att.SetValue(static_cast<std::uint32_t>(value));
  else
    att.SetValue(static_cast<std::uint16_t>(value));
  // Returns the instrument's status unchanged.
  return HW_SetValue(id, &att);
}

std::uint8_t readFirstByte(std::uint16_t id) {
  S_GenAtt value;
  value.Clear();
  // Returns 0 on a failed read, the same as a stored 0.
  if (HW_GetValue(id, &value) != 0) return 0;
  // Only the first value byte is returned, whatever the tag.
  return value.bytes[S_GenAtt::kValueOffset];
}

}  // namespace screens

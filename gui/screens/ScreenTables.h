#pragma once
// What every screen of the front panel decides by the same tables: the screens the main
// window opens (id, frame title, function mode, LED mask), the mode key of each function
// mode, the screen of each setup key, the amplitude attribute of each output coupling,
// and the rule by which a screen keeps a choice it read from the instrument.
#include <cstdint>
#include <optional>

// Attributes the screens share.
namespace att {
inline constexpr std::uint16_t kChannel = 1002;         // selected user channel, 1 to 4
inline constexpr std::uint16_t kCoupleState = 1006;     // inter-channel coupling on/off
inline constexpr std::uint16_t kOutputCoupling = 1047;  // DC, HV, LDC, LHV
inline constexpr std::uint16_t kFunctionMode = 1060;
inline constexpr std::uint16_t kAmplitudeDc = 1066;
inline constexpr std::uint16_t kAmplitudeHv = 1068;
inline constexpr std::uint16_t kAmplitudeLdc = 1070;
inline constexpr std::uint16_t kAmplitudeLhv = 1072;
inline constexpr std::uint16_t kPatternMode = 1249;
inline constexpr std::uint16_t kHorizontalUnit = 2003;  // 1 frequency, 2 period display
}  // namespace att

// Output couplings (1047).
inline constexpr std::uint16_t kCouplingDc = 0;
inline constexpr std::uint16_t kCouplingHv = 1;
inline constexpr std::uint16_t kCouplingLdc = 2;
inline constexpr std::uint16_t kCouplingLhv = 3;

// The amplitude attribute of an output coupling: DC 1066, HV 1068, LDC 1070, LHV 1072,
// anything else 1066.
std::uint16_t setAmplCmd(std::uint16_t coupling);

// The main board's revision as the instrument reports it (0 the first revision, anything
// else a later one), read by the setup screens whose fields depend on it when they open.
extern std::uint16_t board_rev;
// The user channel a setup screen works on (1..4), as it read 1002 when it opened.
extern std::uint8_t active_channel;
// The board kind of the screen shown last (each screen that uses it sets it by its own
// rule from board_rev when it opens).
extern std::uint8_t board_index;

namespace screens {

// Reads the board revision into board_rev (it stays as it was when the table has no entry).
void readBoardRevision();

// One screen the main window opens.
struct ScreenRow {
  int id;                  // the screen switch's number
  const char* frameTitle;  // title of the screen's frame window
  int functionMode;        // what the screen writes to 1060 when it opens; -1 none
  int ledMask;             // mode LEDs when it opens; -1 unchanged, -2 the current mask plus 128
};

// The row of a screen id; null for an id that names no screen.
const ScreenRow* screenRow(int id);

// The mode key of a function mode: 0 -> 128 FUNC, 1 -> 129 ARB, 2 and 3 -> 130 SEQ,
// 4 -> 131 MOD, 5 -> 132 DIG, 6 -> 138 pattern; nothing for another mode.
std::optional<int> modeKeyOfMode(int mode);
// The screen of a setup key: 133 -> 2 run mode, 134 -> 7 store/recall, 135 -> 62 system,
// 136 -> 6 markers, 137 -> 4 outputs; nothing for another key.
std::optional<int> setupScreenOfKey(int key);

// Reads a choice attribute into the cache: the value replaces the cache only when the
// instrument answered it as a 16-bit choice (type tag 4); otherwise the old value stays.
void readChoice(std::uint16_t id, std::uint16_t& cache);
// The same for a GUI setting the instrument answers in one byte (type tag 2) as well.
void readByteChoice(std::uint16_t id, std::uint16_t& cache);

// The first byte of an attribute's value, whatever its type tag; 0 when the read fails.
std::uint8_t readFirstByte(std::uint16_t id);

// Writes a whole value of the given type tag (2 one byte, 4 16 bits, 7 32 bits): the attribute
// bridge's result row.
int writeWhole(std::uint16_t id, std::uint8_t tag, long value);

}  // namespace screens

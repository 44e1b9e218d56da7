#pragma once
// The digital outputs screen's constant parts: the controls of its control view, the
// row of its bit table, the two table headers, the bit numbering of the pods and the
// rules that choose the table's header, its first column and where the focus goes.
// Constant data and pure rules, so the tests read what the screen builds from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gui/screens/SetupFields.h"
#include "gui/shell/ListCtrl.h"

// The globals of the screen: the pods are present, the selected port (1197: 0 port 1,
// 1 port 2, 2 both), the channel last chosen with a channel key.
extern std::uint8_t exist_pod;
extern std::uint8_t active_port;
extern std::uint8_t act_chan;

// The bit table's model (the LISTCTRL's callbacks and the bit-number editor's). The
// setter answers 0, or 115 for a refusal (the out-of-range notice shown, the draft
// unchanged).
int BitsCnf_GetVal(unsigned short id, S_GenAtt* value);
int BitsCnf_SetVal(unsigned short id, S_GenAtt* value);
int BitsCnf_Valtostr(unsigned short id, S_GenAtt* value, int c, char* text);
void BitsCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count);

namespace digout {

// Attributes and GUI-local ids.
enum : std::uint16_t {
  kAttSampleClock = 1055,
  kAttChannel = 1002,
  kAttState = 1199,
  kAttDelay = 1206,
  kAttDelayMode = 1207,
  kAttHigh = 1208,
  kAttLow = 1209,
  kAttLevelMode = 1210,
  kAttReset = 1213,
  kIdViewTable = 3,
  kIdMain = 9003,
  kIdCurrentRow = 9051,
  kIdApply = 9054,
  kIdEditBit = 9059,
  kIdLow = 9094,
  kIdHigh = 9095,
  kIdDelayPs = 9096,
  kIdEnable = 9097,
};

// Table type of the panel's pod parameters.
inline constexpr int kTableType = 9;

// The controls of the control view: lists 0-2 on the left, numbers 3-6 on the right.
inline constexpr int kControlCount = 7;
inline constexpr int kFirstNumber = 3;
struct Control {
  screens::FieldKind kind;
  std::int16_t x, y, w;
  std::int16_t id;
  std::uint8_t length;  // a number's text length
  std::uint16_t mask;   // a number's option mask
  std::uint16_t attr;
};
inline constexpr std::array<Control, kControlCount> kControls = {{
    {screens::FieldKind::kChoice, 100, 42, 42, 272, 0, 0x30, kAttState},
    {screens::FieldKind::kChoice, 127, 83, 70, 273, 0, 0x30, kAttLevelMode},
    {screens::FieldKind::kChoice, 127, 155, 70, 274, 0, 0x30, kAttDelayMode},
    {screens::FieldKind::kNumber, 170, 42, 139, 256, 20, 16, kAttSampleClock},
    {screens::FieldKind::kNumber, 245, 83, 64, 257, 13, 1050, kAttHigh},
    {screens::FieldKind::kNumber, 245, 110, 64, 258, 13, 1050, kAttLow},
    {screens::FieldKind::kNumber, 245, 155, 64, 259, 8, 1816, kAttDelay},
}};

// The modes of 1207 and 1210.
inline constexpr long kCommon = 0;
inline constexpr long kSeparate = 1;

// Which controls the modes disable: the common high and low level (4, 5) when the
// levels are separate, the common delay (6) when the delays are.
struct Modes {
  bool levelSeparate;
  bool delaySeparate;
  constexpr int separateCount() const { return (levelSeparate ? 1 : 0) + (delaySeparate ? 1 : 0); }
};
// The enabled controls of a mode pair; with no pod only the sample clock (3).
std::array<bool, kControlCount> enabledControls(Modes modes, bool podPresent);
// Where a focus key (arrows, knob) moves the focus from control `from`, by the enabled
// controls; `from` when it stays.
int focusTarget(int key, int from, const std::array<bool, kControlCount>& enabled);

// A row of the bit table: 17 bytes, unaligned, read and written byte-wise.
struct DigPodRow {
  static constexpr std::size_t kEnable = 0;  // u8, 0 off, 1 on
  static constexpr std::size_t kDelay = 1;   // double, picoseconds
  static constexpr std::size_t kLow = 9;     // float, volts
  static constexpr std::size_t kHigh = 13;   // float, volts
  static constexpr std::size_t kSize = 17;

  template <typename T>
  static T get(const std::uint8_t* row, std::size_t offset) {
    T v;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
  }
  template <typename T>
  static void put(std::uint8_t* row, std::size_t offset, T v) {
    std::memcpy(row + offset, &v, sizeof v);
  }
};
static_assert(DigPodRow::kDelay == DigPodRow::kEnable + 1 && DigPodRow::kLow == DigPodRow::kDelay + sizeof(double) &&
              DigPodRow::kHigh == DigPodRow::kLow + sizeof(float) && DigPodRow::kSize == DigPodRow::kHigh + sizeof(float));

// The draft of the bit table: the rows in the front panel's draft, the current row
// (1-based, 0 none) and the row count.
struct BitDraft {
  std::uint8_t* rows = nullptr;
  std::uint16_t current = 0;
  std::uint32_t count = 0;
};
BitDraft& bitDraft();

// Ports (1197).
inline constexpr int kPort1 = 0;
inline constexpr int kPort2 = 1;
inline constexpr int kBothPorts = 2;
inline constexpr int kBitsPerPod = 14;

// The bit number a row (1-based) shows: port 1's bits 1-14, port 2's 17-30.
constexpr int bitOfRow(int row, int port) {
  if (port == kPort2) return row + 16;
  return row > kBitsPerPod ? row + 2 : row;
}
// The row a typed bit number selects, 0 when it names none of the `rows` rows. With both
// ports 15 and 16 (the gap between the pods) select row 14.
constexpr int rowOfBit(long bit, int port, int rows) {
  int row = 0;
  if (bit >= 1 && bit <= kBitsPerPod) row = static_cast<int>(bit);
  if (port == kPort2 && bit >= 17 && bit <= 30) row = static_cast<int>(bit) - 16;
  if (port == kBothPorts && (bit == 15 || bit == 16)) row = kBitsPerPod;
  if (port == kBothPorts && bit >= 17 && bit <= 30) row = static_cast<int>(bit) - 2;
  return row <= rows ? row : 0;
}

// Limits of the cells.
inline constexpr double kLowMin = -2.0, kLowMax = 1.5;
inline constexpr double kHighMin = -1.5, kHighMax = 2.0;
inline constexpr double kDelayMinPs = -2000, kDelayMaxPs = 2000;

// The two table headers (the delay column read-only, or stepping by 5 ps).
inline constexpr int kColumnCount = 5;
inline constexpr const char* const m_dgBitStates[] = {"OFF", "ON", nullptr};
inline constexpr const char* const m_dgDelayStep[] = {"5", nullptr};
inline constexpr LCCOLUMN makeColumn(const char* title, int width, int text, int id, int flags,
                                     const char* const* choices) {
  LCCOLUMN c{};
  for (std::size_t i = 0; title[i] != '\0' && i + 1 < sizeof c.Title; ++i) c.Title[i] = title[i];
  c.Width = width;
  c.TextSize = text;
  c.AttrId = id;
  c.Flags = flags;
  c.ppChoices = choices;
  return c;
}
inline constexpr std::array<LCCOLUMN, kColumnCount> kColumnsFixedDelay = {{
    makeColumn("Bit", 28, 6, kIdEditBit, 0x01, nullptr),
    makeColumn("Low\n(V)", 40, 10, kIdLow, 0x10, nullptr),
    makeColumn("High\n(V)", 40, 10, kIdHigh, 0x10, nullptr),
    makeColumn("Delay\n(ps)", 54, 16, kIdDelayPs, 0x18, nullptr),
    makeColumn("Enable", 40, 10, kIdEnable, 0x02, m_dgBitStates),
}};
inline constexpr std::array<LCCOLUMN, kColumnCount> kColumnsDelayStep = {{
    makeColumn("Bit", 28, 6, kIdEditBit, 0x01, nullptr),
    makeColumn("Low\n(V)", 40, 10, kIdLow, 0x10, nullptr),
    makeColumn("High\n(V)", 40, 10, kIdHigh, 0x10, nullptr),
    makeColumn("Delay\n(ps)", 54, 16, kIdDelayPs, 0x110, m_dgDelayStep),
    makeColumn("Enable", 40, 10, kIdEnable, 0x02, m_dgBitStates),
}};
inline constexpr LCHEADER makeHeader(const LCCOLUMN* columns) {
  return LCHEADER{columns,       kColumnCount,         22,
                  12,            2,                    kIdCurrentRow,
                  0,             0x13,                 nullptr,
                  BitsCnf_GetItemData, nullptr,        BitsCnf_SetVal,
                  BitsCnf_GetVal, BitsCnf_Valtostr};
}
inline constexpr std::array<LCHEADER, 2> kHeaders = {makeHeader(kColumnsFixedDelay.data()),
                                                     makeHeader(kColumnsDelayStep.data())};

// The header of the modes: the fixed-delay one only when the levels alone are separate.
constexpr const LCHEADER& headerOf(Modes m) {
  return m.separateCount() == 1 && m.levelSeparate ? kHeaders[0] : kHeaders[1];
}
// The header flags with the first selected column: Enable with no separate mode, Delay
// with only the delays separate, Low otherwise.
constexpr std::int32_t headerFlagsOf(Modes m) {
  if (m.separateCount() == 0) return 0x19;
  if (m.separateCount() == 1 && m.delaySeparate) return 0x17;
  return 0x13;
}

// The control view's frames and labels.
struct Frame {
  const char* title;
  std::int16_t x, y, w, h;
};
struct Label {
  const char* text;
  std::int16_t x, y;
};
inline constexpr std::array<Frame, 4> kFrames = {{
    {"State", 85, 27, 70, 31},
    {"Sclk", 162, 27, 150, 31},
    {"Ampl", 85, 68, 227, 62},
    {"Delay", 85, 140, 227, 31},
}};
inline constexpr std::array<Label, 5> kLabels = {{
    {"Level:", 88, 83},
    {"High:", 205, 83},
    {"Low:", 205, 110},
    {"Mode:", 88, 155},
    {"Delay:", 205, 155},
}};

}  // namespace digout

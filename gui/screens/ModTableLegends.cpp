// The legend beside an open modulation table: what the symbols of the FSK and ASK tables
// select, and the phase of each PSK symbol (none for the hop, QAM and user tables).
#include <array>
#include <span>

#include "gui/screens/ModTableState.h"
#include "firmware/foundation/DataDownloadType.h"
#include "gui/screens/ModCnfTables.h"
#include "platform/guikit/GUI.h"

namespace modtbl {

namespace {

constexpr GUI_COLOR kLegendColour = 0xD3D3D3;

// Text at an absolute panel position; _ModCnf_DrawTableLegend sets the top-left alignment it is
// drawn with.
struct LegendLine {
  const char* text;
  int x, y;
};

constexpr std::array<LegendLine, 3> kFskLegend = {{
    {"Symbol - Frequency", 206, 60},
    {"'0' - Carrier", 224, 74},
    {"'1' - Shifted", 224, 88},
}};
constexpr std::array<LegendLine, 3> kAskLegend = {{
    {"Symbol - Amplitude", 206, 60},
    {"'0' - Start ", 224, 74},
    {"'1' - Shifted", 224, 88},
}};
// Drawn for every PSK table legend, above either the user notice or the phase lines.
constexpr LegendLine kPskTitle = {"Symbol - Phase", 222, 30};
constexpr std::array<LegendLine, 5> kPskUserLegend = {{
    {"The definition", 219, 66},
    {"of symbol can't", 219, 78},
    {"be displayed,", 219, 90},
    {"because set the", 219, 102},
    {"USER PSK type.", 219, 114},
}};

// The symbols of the PSK types 0 to 6 and their phases ("\xB0": the font's degree sign).
constexpr std::array<const char*, 2> kPsk2 = {"'0' - 0.0\xB0", "'1' - 180.0\xB0"};
constexpr std::array<const char*, 4> kPsk4 = {"'00' - 45.0\xB0", "'01' - 135.0\xB0", "'10' - 225.0\xB0",
                                              "'11' - 315.0\xB0"};
// The 8- and 16-symbol lists show five symbols, a ':' line and the last symbol: seven lines each.
constexpr std::array<const char*, 7> kPsk8 = {"'000' - 0.0\xB0",   "'001' - 45.0\xB0",  "'010' - 90.0\xB0",
                                              "'011' - 135.0\xB0", "'100' - 180.0\xB0", "      :",
                                              "'111' - 315.0\xB0"};
constexpr std::array<const char*, 7> kPsk16 = {"'0000' - 0\xB0",    "'0001' - 22.5\xB0", "'0010' - 45.0\xB0",
                                               "'0011' - 67.5\xB0", "'0100' - 90.0\xB0", "       :",
                                               "'1111' - 337.5\xB0"};

// PSK_NX: the lines of each PSK type with their x.
struct PskLines {
  std::span<const char* const> lines;
  int x;
};
// Indexed by PSK types 0 to 6: types 0 and 1 share the two-symbol list, 2 to 4 the four-symbol
// one; x moves left as the texts grow.
constexpr std::array<PskLines, 7> PSK_NX = {{
    {kPsk2, 240},
    {kPsk2, 240},
    {kPsk4, 234},
    {kPsk4, 234},
    {kPsk4, 234},
    {kPsk8, 228},
    {kPsk16, 222},
}};
// Seven lines run from y 46 to 46 + 6 * 14 = 130.
constexpr int kPskFirstY = 46;
constexpr int kPskStep = 14;

void _Draw(std::span<const LegendLine> lines) {
  for (const LegendLine& l : lines) GUI_DispStringAt(l.text, l.x, l.y);
}

}  // namespace

}  // namespace modtbl

// Nothing is drawn without an open table window; colour, font and alignment are set on each call
// before any line.
void _ModCnf_DrawTableLegend() {
  using namespace modtbl;
  const modcnf::ModCnfState& s = screenState();
  if (s.table == 0) return;
  const std::uint8_t modType = s.type;
  const std::uint8_t type = s.draft.type;
  GUI_SetColor(kLegendColour);
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  // FSK and ASK legends need both the screen type and the draft's table type to match.
  if (modType == modcnf::kFsk && type == DDT_FSK_TBL) {
    _Draw(kFskLegend);
  } else if (modType == modcnf::kAsk && type == DDT_ASK_TBL) {
    _Draw(kAskLegend);
  } else if (modType == modcnf::kPsk && s.userTable == 0) {
    _Draw(std::span(&kPskTitle, 1));
    const long pskType = modcnf::readWhole(modcnf::kAttPskType);
    if (pskType == modcnf::kPskUser) {
      _Draw(kPskUserLegend);
    } else if (pskType >= 0 && pskType < static_cast<long>(PSK_NX.size())) {
      const PskLines& p = PSK_NX[static_cast<std::size_t>(pskType)];
      int y = kPskFirstY;
      for (const char* line : p.lines) {
        GUI_DispStringAt(line, p.x, y);
        y += kPskStep;
      }
    }
  }
}

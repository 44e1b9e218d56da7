#pragma once
// The symbol and hop tables of the modulation screen: the FSK and ASK symbol streams, the
// frequency-hop and amplitude-hop tables (fixed or variable dwell), the PSK and QAM data
// symbols and the user PSK phase and QAM I/Q symbol tables. A table is read into the
// panel's draft, shown in a LISTCTRL over the preview, edited there row by row and
// written back in one piece by "Apply\nChanges"; closing the table discards the edits.
//
// The table's state lives in the modulation screen's record (ModCnfState.h); the screen
// reaches the tables through its hooks (ModCnfTables.h). GUI thread only.
#include <cstdint>
#include <span>

#include "gui/shell/ListCtrl.h"

// The table's model: the LISTCTRL's and the table editors' callbacks. Cell ids act on the
// current row. The setter answers 0 or the error row it showed (123 for a refused value);
// the getter answers the id. ModCnf_SetVal and ModCnf_GetVal hand them every id but the
// PSK and QAM types.
int _ModCnf_TableSetVal(unsigned short id, S_GenAtt* value);
int _ModCnf_TableGetVal(unsigned short id, S_GenAtt* value);
int ModCnf_Valtostr(unsigned short id, S_GenAtt* value, int width, char* text);
void ModCnf_InsertItem(int row, int count, unsigned short position);
void ModCnf_DeleteItem(int row);
void ModCnf_GetItemData(const LCCOLUMN* columns, char* texts, int columnCount);

namespace modtbl {

// Cell attributes (screen-local).
inline constexpr std::uint16_t kIdSymbolBit = 9070;
inline constexpr std::uint16_t kIdPskSymbol = 9071;
inline constexpr std::uint16_t kIdHopFrequency = 9072;
inline constexpr std::uint16_t kIdHopDwell = 9073;
inline constexpr std::uint16_t kIdHopAmplitude = 9076;
inline constexpr std::uint16_t kIdAmplDwell = 9077;
inline constexpr std::uint16_t kIdQamSymbol = 9078;
inline constexpr std::uint16_t kIdQamUserSymbol = 9079;
inline constexpr std::uint16_t kIdI = 9080;
inline constexpr std::uint16_t kIdQ = 9081;
inline constexpr std::uint16_t kIdPskUserSymbol = 9082;
inline constexpr std::uint16_t kIdPhase = 9083;

inline constexpr int kTableCtrlId = 576;

// Bits per data symbol of a user symbol table of n rows: log2(n) rounded, 1 below 2.
int _ModCnf_SymbolSize(std::uint32_t n);
// Bits per data symbol of the PSK (0..6) and QAM (0..2) types; 0 for another.
int pskSymbolSize(int pskType);
int qamSymbolSize(int qamType);

// The draft table type of a modulation type (reading the dwell modes and the PSK or QAM
// type it depends on); 0 for a type without a table.
std::uint8_t tableTypeOf(std::uint8_t modType, bool userMode);

// The table control's description of a table type (PSK type 0 makes it lower) and the
// control's width; null for another type.
const LCHEADER* tableHeader(std::uint8_t tableType);
int tableWidth(std::uint8_t tableType);
int tableHeight(std::uint8_t tableType, int pskType);

// Reads the table of the screen's type into the draft (with `loadDemo`, after writing
// 1122 so the instrument loads its demo table first): 0, or 115 with a cleared state for
// a type without a table.
int _ModCnf_FetchTable(bool loadDemo);
// Creates the control for the fetched table and sets the symbol size.
void _ModCnf_CreateTableCtrl();

}  // namespace modtbl

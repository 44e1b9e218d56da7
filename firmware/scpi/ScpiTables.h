#pragma once
// The three constant tables of the SCPI command set:
//  - the keyword tree (SCPI_FORMAT rows in pre-order), which turns header text into
//    command ids;
//  - the choice table (CHOISE_PARAM), the words a choice parameter accepts and the
//    decimal value each stands for;
//  - the command-information table (CMD_INF), the conversion type and unit family of
//    every parameter of every command that takes parameters.
// The rows themselves live in ScpiCmdTableData.h, ScpiChoiceTableData.h and
// ScpiCmdInfTableData.h; the program reads them only through the accessors below.
#include <cstdint>

// One keyword of the header hierarchy.
struct SCPI_FORMAT {
  uint16_t row;         // 1-based position; 65535 on the end row
  uint16_t level;       // depth, 1 for a root keyword
  uint32_t flags;       // kScpiFlag... and the parameter count in bits 3-6
  uint32_t paramKinds;  // 3 bits per parameter, parameter i in bits 3i..3i+2
  char keyword[15];     // ":FREQuency", "*OPC?", zero-padded
  char code[9];         // access character, 4-digit id, code character; empty on a node
};
static_assert(sizeof(SCPI_FORMAT) == 36, "keyword-tree row layout");

// Flags of a keyword-tree row.
inline constexpr uint32_t kScpiFlagOptional = 0x01;    // may be left out of a header
inline constexpr uint32_t kScpiFlagSuffix = 0x02;      // a numeric suffix follows the keyword
inline constexpr uint32_t kScpiFlagCommand = 0x04;     // the row carries a command
inline constexpr uint32_t kScpiFlagEmptyIsDef = 0x80;  // an empty parameter stands for DEF
inline constexpr uint32_t kScpiParamCountShift = 3;
inline constexpr uint32_t kScpiParamCountMask = 0x0f;

// Parameter kinds (3 bits each in paramKinds).
inline constexpr uint32_t kScpiKindRaw = 0;         // block mark or text passed on as written
inline constexpr uint32_t kScpiKindNumeric = 1;     // number; MIN, MAX, DEF accepted
inline constexpr uint32_t kScpiKindChoice = 2;      // a word of the row's choice list
inline constexpr uint32_t kScpiKindText = 3;        // text, spaces kept
inline constexpr uint32_t kScpiKindNumericDef = 4;  // number whose empty value is DEF

// Row number of the end row of the keyword tree and of the choice table, and the id
// of the end row of the command-information table.
inline constexpr uint16_t kScpiEndRow = 65535;

// Access characters of a command row's code.
inline constexpr char kScpiAccessSetQuery = '.';
inline constexpr char kScpiAccessSetOnly = '!';
inline constexpr char kScpiAccessQueryOnly = '?';
// Bit of the code character telling that a query form exists.
inline constexpr char kScpiCodeQueryBit = 0x40;

inline constexpr int kScpiMaxChoices = 17;

// One choice list: the words accepted by parameter `paramNo` of the command on
// keyword-tree row `row`.
struct CHOISE_PARAM {
  uint16_t row;      // keyword-tree row of the command; 65535 on the end row
  uint8_t paramNo;   // 1-based parameter number
  char name[kScpiMaxChoices][20];  // "SINusoid": upper case and digits form the short form
  char value[kScpiMaxChoices][3];  // decimal text that replaces the word
};

// Conversion types and unit families of a parameter descriptor.
inline constexpr uint32_t kScpiDescTypeMask = 0x1f;
inline constexpr uint32_t kScpiDescFamilyShift = 5;
inline constexpr uint32_t kScpiDescFamilyMask = 0x0f;

constexpr uint32_t ScpiDescriptor(uint32_t type, uint32_t family) {
  return (type & kScpiDescTypeMask) | ((family & kScpiDescFamilyMask) << kScpiDescFamilyShift);
}
constexpr uint32_t ScpiDescType(uint32_t descriptor) { return descriptor & kScpiDescTypeMask; }
constexpr uint32_t ScpiDescFamily(uint32_t descriptor) {
  return (descriptor >> kScpiDescFamilyShift) & kScpiDescFamilyMask;
}

// Parameter descriptors of one command.
struct CMD_INF {
  uint16_t id;             // command id; 65535 on the end row
  uint32_t descriptor[8];  // one per parameter, 0 beyond the command's count
};

// Command ids of the SCPI command set.
inline constexpr uint16_t kScpiFirstCmdId = 1000;
inline constexpr uint16_t kScpiLastCmdId = 1342;

// The first row of each table; `count`, when not null, receives the number of rows
// including the end row.
const SCPI_FORMAT* GetScpiCmdTable(unsigned int* count);
const CHOISE_PARAM* GetChoiseParamTbl(unsigned int* count);
const CMD_INF* GetScpiCmdInfTbl(unsigned int* count);

// Small readers of a keyword-tree row.
constexpr uint32_t ScpiParamCount(const SCPI_FORMAT& r) {
  return (r.flags >> kScpiParamCountShift) & kScpiParamCountMask;
}
constexpr uint32_t ScpiParamKind(const SCPI_FORMAT& r, unsigned i) { return (r.paramKinds >> (3 * i)) & 7u; }
constexpr bool ScpiHasCommand(const SCPI_FORMAT& r) { return (r.flags & kScpiFlagCommand) != 0; }
constexpr bool ScpiIsOptional(const SCPI_FORMAT& r) { return (r.flags & kScpiFlagOptional) != 0; }
constexpr bool ScpiHasSuffix(const SCPI_FORMAT& r) { return (r.flags & kScpiFlagSuffix) != 0; }
// The command id of a command row (the four digits of its code), 0 on a node.
constexpr uint16_t ScpiRowCmdId(const SCPI_FORMAT& r) {
  if (r.code[0] == 0) return 0;
  uint16_t id = 0;
  for (int i = 1; i <= 4; ++i) {
    if (r.code[i] < '0' || r.code[i] > '9') return 0;
    id = static_cast<uint16_t>(id * 10 + (r.code[i] - '0'));
  }
  return id;
}

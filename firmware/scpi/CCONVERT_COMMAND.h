#pragma once
// Converts the text parameters of a parsed command into the values of an executable
// command: numbers with their unit suffixes, choice values, block marks and texts, each
// in the width the command-information table gives for the parameter.
#include <cstdint>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/CASCII_CMD.h"
#include "firmware/scpi/ScpiTables.h"

// Conversion types of a parameter descriptor.
enum : uint8_t {
  kConvU8Digit = 1,     // one digit
  kConvU16Digits = 2,   // one or two digits
  kConvS16 = 3,         // decimal integer, low 16 bits
  kConvFloat = 4,       // number with unit suffix, float
  kConvHex32 = 5,       // hexadecimal
  kConvChar = 6,        // one character (block mark)
  kConvU16 = 8,         // decimal integer 0..65535
  kConvText = 11,       // text
  kConvDouble = 12,     // number with unit suffix, double
  kConvFloat13 = 13,
  kConvFloat14 = 14,
  kConvS32Mega = 15,    // decimal integer, optional trailing "M" (times 1000000)
  kConvU32Number = 16,  // number with unit suffix, truncated to unsigned 32 bits
  kConvS32Number = 17,  // number with unit suffix, truncated to signed 32 bits
  kConvU8Digit18 = 18,  // one digit
};

// Unit families of a parameter descriptor.
enum : uint8_t {
  kUnitNone = 1,
  kUnitFrequency = 2,
  kUnitVoltage = 3,
  kUnitTime = 4,
  kUnitDegree = 5,
  kUnitPercent = 6,
  kUnitSampleRate = 7,
};

class CCONVERT_COMMAND {
 public:
  CCONVERT_COMMAND();
  ~CCONVERT_COMMAND() = default;

  // `cmd` arrives with its id set, `parsed` with its parameters split. Converts
  // parameter after parameter until the first empty one; a qualifier goes to the flag
  // byte instead. The first failing parameter replaces the id by its error id. Returns
  // 0, or 65535 when the id has no command-information row (the id becomes 9999).
  uint16_t ConvertCommands(CEXE_CMD* cmd, CASCII_CMD* parsed) const;

  // Converts one parameter text; returns 0 or an error id (9990 empty, 9991 suffix,
  // 9992 out of range, 9993 data type). A text parameter (type 11) is returned in
  // `textOut` without its ';' characters (the value's pointer stays null: the command
  // record stores the text, see ConvertCommands).
  static uint16_t ConvertParam(const char* text, _ALL_TYPE_* value, uint8_t* unit, uint8_t type,
                               uint8_t subType, std::string* textOut = nullptr);

 private:
  const CMD_INF* m_inf = nullptr;
};

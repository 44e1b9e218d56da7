#pragma once
// The entry of the SCPI language: one message text into a queue of executable
// commands. Header and parameter errors travel as commands whose id is a parser error
// id, in the failed command's place; "*OPC?" is moved to the end of the queue, once.
#include <cstdint>
#include <string_view>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/TCQUEUEOF.h"
#include "firmware/scpi/CASCII_CMD.h"

inline constexpr uint16_t kScpiCmdOpcQuery = 1329;

class CTRANSLATE_COMMAND {
 public:
  // Parses and converts `text`, appending the commands to `out`. Returns 0, or the
  // last of 9990, 9994 and 9996 raised by the query and count checks (errors of the
  // parser and the converter travel only inside the queue).
  static uint16_t TranslateManager(const signed char* text, TCQUEUEOF<CEXE_CMD>* out);
  static uint16_t TranslateManager(std::string_view text, TCQUEUEOF<CEXE_CMD>* out);
  // Parses `text` and moves the parsed commands to `out` unconverted and unchecked.
  static uint16_t TranslateManager(const signed char* text, TCQUEUEOF<CASCII_CMD>* out);
  static uint16_t TranslateManager(std::string_view text, TCQUEUEOF<CASCII_CMD>* out);

  // Empties `parsed` into `out`: query and count checks, conversion, "*OPC?" last.
  static uint16_t BuildCmdQueryQueue(TCQUEUEOF<CASCII_CMD>* parsed, TCQUEUEOF<CEXE_CMD>* out);
};

// The name of a parser error id ("MISSING_PARAMETER", ...; "??" for other ids); `row`,
// when not null, receives its error row (115 for other ids).
const char* ParserErrToStr(long id, unsigned short* row);

// The error row of a parser error id; 1 for any other id above 9989, 0 below 9990.
unsigned short ValidateParserCode(unsigned int id);

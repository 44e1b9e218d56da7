/*
 * Turns SCPI message text into a queue of executable commands and maps parser error ids to names
 * and error rows. TranslateManager parses the text with a new CPARSER_SCPI, and BuildCmdQueryQueue
 * then drains the parsed queue. For each command it checks the query mark and parameter count
 * against the code character. Accepted commands are converted with CCONVERT_COMMAND; an error
 * command takes the place of each rejected one.
 */
#include "firmware/scpi/CTRANSLATE_COMMAND.h"

#include "firmware/scpi/CCONVERT_COMMAND.h"
#include "firmware/scpi/CPARSER_SCPI.h"

namespace {

struct ParserError {
  long id;
  const char* name;
  unsigned short row;
};

// The first entry whose id matches wins. The 0 entry lets ParserErrToStr name success with row 0,
// while ValidateParserCode returns 0 for such ids before it searches.
constexpr ParserError kParserErrors[] = {
    {0, "No Error", 0},
    {kParserErrMissingParameter, "MISSING_PARAMETER", 7},
    {kParserErrInvalidSuffix, "INVALID_SUFFIX", 12},
    {kParserErrDataOutOfRange, "DATA_OUT_OF_RANGE", 17},
    {kParserErrDataType, "DATA_TYPE_ERROR", 5},
    {kParserErrParameterNotAllowed, "PARAMETER_NOT_ALLOWED", 6},
    {kParserErrInvalidSeparator, "INVALID_SEPARATOR", 4},
    {kParserErrSyntax, "SYNTAX_ERROR", 3},
    {kParserErrCommand, "COMMAND_ERROR", 1},
};
constexpr unsigned short kRowUndefined = 115;

CEXE_CMD ErrorCommand(uint16_t id) {
  // Only the id is set; every other field keeps what CEXE_CMD's default construction gives.
  CEXE_CMD e;
  e.id = id;
  return e;
}

}  // namespace

const char* ParserErrToStr(long id, unsigned short* row) {
  for (const ParserError& e : kParserErrors) {
    if (e.id == id) {
      if (row != nullptr) *row = e.row;
      return e.name;
    }
  }
  if (row != nullptr) *row = kRowUndefined;
  return "??";
}

unsigned short ValidateParserCode(unsigned int id) {
  if (id < kParserErrMissingParameter) return 0;
  for (const ParserError& e : kParserErrors)
    if (e.id == static_cast<long>(id)) return e.row;
  return 1;
}

uint16_t CTRANSLATE_COMMAND::TranslateManager(const signed char* text, TCQUEUEOF<CEXE_CMD>* out) {
  // A null text appends nothing and returns 0. Otherwise the text must be terminated, because its
  // length is found from the terminator.
  if (text == nullptr) return 0;
  return TranslateManager(std::string_view(reinterpret_cast<const char*>(text)), out);
}

uint16_t CTRANSLATE_COMMAND::TranslateManager(std::string_view text, TCQUEUEOF<CEXE_CMD>* out) {
  CPARSER_SCPI parser;
  parser.ParserCommand(text);
  return BuildCmdQueryQueue(&parser.GetQueue(), out);
}

uint16_t CTRANSLATE_COMMAND::TranslateManager(const signed char* text, TCQUEUEOF<CASCII_CMD>* out) {
  if (text == nullptr) return 0;
  return TranslateManager(std::string_view(reinterpret_cast<const char*>(text)), out);
}

uint16_t CTRANSLATE_COMMAND::TranslateManager(std::string_view text, TCQUEUEOF<CASCII_CMD>* out) {
  CPARSER_SCPI parser;
  parser.ParserCommand(text);
  TCQUEUEOF<CASCII_CMD>& parsed = parser.GetQueue();
  while (parsed.GetSize() != 0) {
    out->AppendItem(parsed.ReadData());
    parsed.Delete();
  }
  return 0;
}

uint16_t CTRANSLATE_COMMAND::BuildCmdQueryQueue(TCQUEUEOF<CASCII_CMD>* parsed, TCQUEUEOF<CEXE_CMD>* out) {
  const CCONVERT_COMMAND converter;
  uint16_t result = 0;
  bool opcQueried = false;
  while (parsed->GetSize() != 0) {
    CASCII_CMD p = parsed->ReadData();
    parsed->Delete();
    CEXE_CMD cmd;
    cmd.id = p.Id();
    const char codeChar = p.CodeChar();
    // The low four bits of the code character give the parameter count n, and bit 0x40 marks a
    // command that has a query form; for example, 0x42 is a query-capable command with two
    // parameters.
    const unsigned n = static_cast<unsigned>(codeChar & 0x0f);
    const char* mark = p.FindQueryMark();

    if ((codeChar & 0x40) != 0 && mark != nullptr) {
      if (mark == p.paramText) {
        // A plain query.
        if (cmd.id == kScpiCmdOpcQuery) {
          // Any number of "*OPC?" in one message yield a single command, appended after all the
          // others.
          opcQueried = true;
        } else {
          cmd.SetQuery(true);
          out->AppendItem(cmd);
        }
      } else {
        // A query with parameters (":FREQ MIN?").
        p.paramText[mark - p.paramText] = 0;
        if (n == 0) {
          out->AppendItem(ErrorCommand(kParserErrParameterNotAllowed));
          result = kParserErrParameterNotAllowed;
        } else {
          p.extract_param();
          converter.ConvertCommands(&cmd, &p);
          // The converter reports a failed parameter by replacing the id with a parser error id;
          // this does not change `result`.
          if (cmd.id >= kParserErrMissingParameter) {
            // A parameter that did not convert: the error travels like every parser
            // error, without the query bit, so its row is reported and nothing is answered.
            out->AppendItem(ErrorCommand(cmd.id));
          } else {
            cmd.SetQuery(true);
            out->AppendItem(cmd);
          }
        }
      }
      continue;
    }
    if (mark != nullptr) {
      // A query mark on a command that has no query form.
      out->AppendItem(ErrorCommand(kParserErrInvalidSeparator));
      result = kParserErrInvalidSeparator;
      continue;
    }
    if (n == 0) {
      if (p.paramText[0] == 0) {
        out->AppendItem(cmd);
      } else {
        out->AppendItem(ErrorCommand(kParserErrParameterNotAllowed));
        result = kParserErrParameterNotAllowed;
      }
      continue;
    }
    const unsigned k = static_cast<unsigned>(p.extract_param());
    // With n of 2, one extracted parameter gives a missing-parameter error, and three give an
    // invalid separator.
    if (k < n) {
      out->AppendItem(ErrorCommand(kParserErrMissingParameter));
      result = kParserErrMissingParameter;
    } else if (k > n) {
      out->AppendItem(ErrorCommand(kParserErrInvalidSeparator));
      result = kParserErrInvalidSeparator;
    } else {
      converter.ConvertCommands(&cmd, &p);
      out->AppendItem(cmd);
    }
  }
  if (opcQueried) {
    CEXE_CMD opc;
    opc.id = kScpiCmdOpcQuery;
    opc.flag[0] = CEXE_CMD::kQueryFlag;
    out->AppendItem(opc);
  }
  // `result` keeps the last check error, even when later commands succeed.
  return result;
}

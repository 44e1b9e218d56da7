#pragma once
// The SCPI parser: turns one message into parsed commands in text form (CASCII_CMD),
// one per command of the message and in message order. A command whose header or
// parameters are wrong is replaced by an error command (code: error id and "0") in its
// place. The parser knows commands only through the keyword tree and the choice table;
// numbers are converted later (CCONVERT_COMMAND).
//
// Text in double quotes is one piece of text: a ';', '?', ':', ',' or '#' inside it is
// never syntax, and a doubled quote inside it ("") is one '"' of the text. Each quote
// that opens or closes a string becomes a space, and quoted characters keep their case.
// A message that ends inside quotes makes its last command a command error (9999);
// the commands before it stand.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/TCQUEUEOF.h"
#include "firmware/scpi/CASCII_CMD.h"
#include "firmware/scpi/ScpiKeywordTree.h"
#include "firmware/scpi/ScpiTables.h"

// Parser error ids (they travel as command ids).
inline constexpr uint16_t kParserErrMissingParameter = 9990;
inline constexpr uint16_t kParserErrInvalidSuffix = 9991;
inline constexpr uint16_t kParserErrDataOutOfRange = 9992;
inline constexpr uint16_t kParserErrDataType = 9993;
inline constexpr uint16_t kParserErrParameterNotAllowed = 9994;
inline constexpr uint16_t kParserErrInvalidSeparator = 9996;
inline constexpr uint16_t kParserErrSyntax = 9997;
inline constexpr uint16_t kParserErrCommand = 9999;

class CPARSER_COMMAND {
 public:
  CPARSER_COMMAND();
  virtual ~CPARSER_COMMAND() = default;
  CPARSER_COMMAND(const CPARSER_COMMAND&) = delete;
  CPARSER_COMMAND& operator=(const CPARSER_COMMAND&) = delete;

  // Parses a whole message (NUL-terminated) and appends its commands; returns 0.
  virtual int ParserCommand(const signed char* text) = 0;

  TCQUEUEOF<CASCII_CMD>& GetQueue() { return m_queue; }

 protected:
  const SCPI_FORMAT* m_tree = nullptr;
  const CHOISE_PARAM* m_choice = nullptr;
  TCQUEUEOF<CASCII_CMD> m_queue;
  uint16_t m_curRow = 0;     // 0-based row of the last matched command (context row)
  uint16_t m_curChoice = 0;  // 0-based choice row
};

class CPARSER_SCPI : public CPARSER_COMMAND {
 public:
  // Messages are cut to this many characters before they are parsed.
  static constexpr std::size_t kMaxMessage = 254;

  CPARSER_SCPI();
  ~CPARSER_SCPI() override = default;

  int ParserCommand(const signed char* text) override;
  // The same for text that need not be terminated (it ends at its size or a NUL).
  int ParserCommand(std::string_view text);

 private:
  // Working copy of the message: 254 characters, the ':' put in front of it and one
  // ':' put before each relative header (each needs a ';' before it).
  static constexpr std::size_t kBufSize = 2 * kMaxMessage + 8;
  // Stands in the syntax copy for every quoted character: a lower-case letter is never
  // part of a keyword or a separator there (everything outside quotes is upper case).
  static constexpr char kQuotedText = 'a';

  void initMembers();
  // Copies the message into the buffer, cleaned up and upper-cased outside quotes.
  void prepare_bufin(std::string_view text);
  bool insert_colon(std::size_t pos);
  void ParseOneCommand();
  // Scans the parameters of the command on tree row `row`; false when they are wrong
  // (the rest of the command has been skipped then).
  bool write_cmd_buf(unsigned row, const scpi::HeaderWalk& walk);
  static uint8_t checkQualParam(std::string_view word);

  // The syntax at p (quoted characters read as kQuotedText), '\0' at the end.
  char At(std::size_t p) const { return p < m_len ? m_syn[p] : '\0'; }
  void SkipSpaces() {
    while (At(m_pos) == ' ') ++m_pos;
  }
  void SkipRestOfCommand();
  // True when the command at the read position holds a quote that is never closed.
  bool CommandHoldsOpenQuote() const;
  // Appends to the parameter text; a quoted character is text, never syntax.
  bool Put(char c, bool quoted);
  bool Write(std::string_view s);
  bool WriteChar(char c) { return Put(c, false); }
  bool WriteWord();
  void EmitError(uint16_t id);
  void Emit(const CASCII_CMD& cmd);

  char m_buf[kBufSize];  // the text
  char m_syn[kBufSize];  // its syntax: the text with every quoted character as kQuotedText
  std::size_t m_len = 0;
  std::size_t m_openQuote = std::string_view::npos;  // a quote left open at the end
  bool m_cutSplitsCommand = false;  // the cut to kMaxMessage split the last command
  CASCII_CMD m_cmd;                 // the command being built
  CASCII_CMD m_pending;             // the last command, appended when the next one is built
  bool m_hasPending = false;
  std::size_t m_pos = 0;            // read position in m_buf
  std::size_t m_textLen = 0;        // write position in m_cmd.paramText
  std::size_t m_fieldLen = 0;       // length of the parameter field being written
  char m_word[256];
  bool m_wordQuoted[256];
  std::size_t m_wordLen = 0;
};

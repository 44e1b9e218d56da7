/*
 * Turns one SCPI message into a queue of text commands. prepare_bufin first builds two parallel
 * copies of the message: m_buf holds the text, and m_syn holds the same text with every quoted
 * character read as kQuotedText. All later scans therefore test syntax in m_syn and take values
 * from m_buf. ParserCommand calls ParseOneCommand until the read position reaches the end, and
 * each call walks one header through the keyword tree and has write_cmd_buf fill m_cmd's code and
 * parameter text. Emit holds each command back one step in m_pending, so the last one can still be
 * replaced when the message was cut.
 */
#include "firmware/scpi/CPARSER_SCPI.h"

#include <cstdio>
#include <cstring>

#include "firmware/scpi/ScpiChars.h"
#include "firmware/scpi/ScpiTableLookup.h"

namespace {

using scpi::chars::IsAlpha;
using scpi::chars::IsDigit;
using scpi::chars::ToUpper;

// Control characters are the C0 codes and DEL; prepare_bufin drops them from the end of the
// message and treats them like blanks when it decides whether a cut split a command.
bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

}  // namespace

// Both tables are fetched once per parser object; m_tree is indexed by the row numbers that the
// header walk returns.
CPARSER_COMMAND::CPARSER_COMMAND() {
  m_tree = GetScpiCmdTable(nullptr);
  m_choice = GetChoiseParamTbl(nullptr);
}

CPARSER_SCPI::CPARSER_SCPI() { initMembers(); }

// Leaves the parser as if no message had been read; an m_openQuote of npos means no quote is open.
void CPARSER_SCPI::initMembers() {
  std::memset(m_buf, 0, sizeof m_buf);
  std::memset(m_syn, 0, sizeof m_syn);
  std::memset(m_word, 0, sizeof m_word);
  std::memset(m_wordQuoted, 0, sizeof m_wordQuoted);
  m_len = 0;
  m_openQuote = std::string_view::npos;
  m_cutSplitsCommand = false;
  m_cmd.Reset();
  m_pending.Reset();
  m_hasPending = false;
  m_pos = 0;
  m_textLen = 0;
  m_fieldLen = 0;
  m_wordLen = 0;
  m_curRow = 0;
  m_curChoice = 0;
}

int CPARSER_SCPI::ParserCommand(const signed char* text) {
  // A null pointer is treated as an empty message, so nothing is queued.
  if (text == nullptr) return 0;
  return ParserCommand(std::string_view(reinterpret_cast<const char*>(text)));
}

int CPARSER_SCPI::ParserCommand(std::string_view text) {
  // Only the text before the first NUL counts, so both overloads see the same message; an empty
  // message queues nothing.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (text.empty()) return 0;
  prepare_bufin(text);
  m_pos = 0;
  // Each message starts from the tree root: m_curRow is the context for relative headers and must
  // not carry over from the previous message.
  m_curRow = 0;
  m_hasPending = false;
  while (m_pos < m_len) ParseOneCommand();
  if (m_hasPending) {
    // A command cut off by the length limit must not run with what is left of it.
    if (m_cutSplitsCommand) {
      // The held-back command is the last one of the message; it is replaced by an error command
      // whose code is "99900", the id followed by '0'.
      m_pending.Reset();
      std::snprintf(m_pending.code, sizeof m_pending.code, "%u0", static_cast<unsigned>(kParserErrMissingParameter));
    }
    m_queue.AppendItem(m_pending);
    m_hasPending = false;
  }
  return 0;
}

void CPARSER_SCPI::prepare_bufin(std::string_view text) {
  // Example: a 300-character message keeps 254 characters, and one of 10 characters keeps all 10.
  const std::size_t kept = text.size() < kMaxMessage ? text.size() : kMaxMessage;
  // Does the cut split a command? Not when what is cut off is only blanks, or when a
  // ';' (or a line end) stands at the cut.
  m_cutSplitsCommand = false;
  // Example: if the cut falls right after ':B' in ':A 1;:B 2', r skips the blank to '2', the rest
  // is not blank and the kept text ends in 'B', so the split flag is set; a cut right after the
  // ';' would not set it.
  if (text.size() > kMaxMessage) {
    std::size_t r = kMaxMessage;
    while (r < text.size() && text[r] == ' ') ++r;
    const bool restIsBlank = [&] {
      for (std::size_t i = r; i < text.size(); ++i)
        if (!IsControl(text[i]) && text[i] != ' ') return false;
      return true;
    }();
    std::size_t k = kept;
    while (k > 0 && (text[k - 1] == ' ' || IsControl(text[k - 1]))) --k;
    const bool keptEndsCommand = k > 0 && text[k - 1] == ';';
    m_cutSplitsCommand = !restIsBlank && !keptEndsCommand && text[r] != ';' && text[r] != '\n' && text[r] != '\r';
  }
  // Trailing control characters, such as a closing line end, are not copied.
  std::size_t n = kept;
  while (n > 0 && IsControl(text[n - 1])) --n;

  // Rebuild segment by segment (segments end at ':' and ';'): characters other than
  // letters, digits, ':', ';' and '*' are dropped at the start of a segment. A quoted
  // string is copied whole (no segment starts inside it); its quotes become spaces and a
  // doubled quote inside it one '"' of the text. Its characters are marked in m_syn.
  std::size_t out = 1;  // room for a leading ':'
  // segmentStart is true at the beginning and after each ':', ';' or line feed outside quotes.
  bool segmentStart = true;
  bool endedEarly = false;
  bool quoted = false;
  // Records where the last opening quote was written; it only matters if the message ends inside
  // that quote.
  std::size_t openQuote = std::string_view::npos;
  // Quoted characters keep their case; everything else is upper case.
  auto put = [&](char c, bool text) {
    m_buf[out] = text ? c : ToUpper(c);
    // Quoted characters read as kQuotedText in m_syn, so a quoted ';', ',' or '?' is never found
    // by any scan of m_syn.
    m_syn[out] = text ? kQuotedText : m_buf[out];
    ++out;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote yields one quote character marked as text; example: "a""b" gives the text
      // a"b between two spaces.
      if (c == '"' && i + 1 < n && text[i + 1] == '"') {
        put('"', true);
        ++i;
      } else if (c == '"') {
        quoted = false;
        // The closing quote becomes an unquoted space, which ends the quoted piece.
        put(' ', false);
      } else if (c != '\n') {  // a line feed inside quotes is dropped, the text goes on
        put(c, true);
      }
      continue;
    }
    if (segmentStart) {
      // A line feed where a segment would start ends the message, and the rest of the input is
      // ignored.
      if (c == '\n') {
        endedEarly = true;
        break;
      }
      // Leading characters that cannot start a keyword, number or separator are dropped, such as
      // blanks after a ';'.
      if (!(IsAlpha(c) || IsDigit(c) || c == ':' || c == ';' || c == '*')) continue;
      segmentStart = false;
    } else if (c == '\n') {
      segmentStart = true;
      continue;
    }
    if (c == '"') {
      quoted = true;
      // openQuote is the index of the space that stands for the opening quote.
      openQuote = out;
      put(' ', false);
      continue;
    }
    put(c, false);
    if (c == ':' || c == ';') segmentStart = true;
  }
  // Text after the line feed is never parsed, so a cut beyond it cannot split a parsed command.
  if (endedEarly) m_cutSplitsCommand = false;
  std::size_t start = 1;
  // Slot 0 was reserved so that a ':' can be put in front without a shift; if the text already
  // begins with ':', the reserved slot is dropped instead. Example: '*RST' becomes ':*RST', while
  // ':VOLT 5' stays ':VOLT 5'.
  if (out == 1 || m_syn[1] != ':') {
    m_buf[0] = ':';
    m_syn[0] = ':';
    start = 0;
  }
  m_len = out - start;
  if (start != 0) {
    std::memmove(m_buf, m_buf + start, m_len);
    std::memmove(m_syn, m_syn + start, m_len);
  }
  m_buf[m_len] = 0;
  m_syn[m_len] = 0;
  // The open-quote index is moved by the same shift as the text.
  m_openQuote = quoted ? openQuote - start : std::string_view::npos;

  // One trailing ';' is removed, so the parse loop does not start another command after the last
  // ';'.
  if (m_len > 0 && m_syn[m_len - 1] == ';') {
    --m_len;
    m_buf[m_len] = 0;
    m_syn[m_len] = 0;
  }
}

bool CPARSER_SCPI::insert_colon(std::size_t pos) {
  // There must be room for one more character plus the terminator; the moves include the
  // terminator at m_len.
  if (m_len + 2 > sizeof m_buf || pos > m_len) return false;
  std::memmove(m_buf + pos + 1, m_buf + pos, m_len - pos + 1);
  std::memmove(m_syn + pos + 1, m_syn + pos, m_len - pos + 1);
  m_buf[pos] = ':';
  m_syn[pos] = ':';
  ++m_len;
  // The open-quote index is kept pointing at the same character after the shift.
  if (m_openQuote != std::string_view::npos && m_openQuote >= pos) ++m_openQuote;
  return true;
}

void CPARSER_SCPI::SkipRestOfCommand() {
  while (m_pos < m_len && m_syn[m_pos] != ';') ++m_pos;
  if (m_pos < m_len) ++m_pos;
}

bool CPARSER_SCPI::CommandHoldsOpenQuote() const {
  // When there is no open quote, or the open quote belongs to an earlier command, the current
  // command may be parsed.
  if (m_openQuote == std::string_view::npos || m_openQuote < m_pos) return false;
  // Everything after the open quote is quoted text, so the command that holds it runs
  // to the end of the message.
  return std::memchr(m_syn + m_pos, ';', m_openQuote - m_pos) == nullptr;
}

void CPARSER_SCPI::Emit(const CASCII_CMD& cmd) {
  // The previous command is queued only when a new one arrives, so ParserCommand can still replace
  // the last command of a message.
  if (m_hasPending) m_queue.AppendItem(m_pending);
  m_pending = cmd;
  m_hasPending = true;
}

void CPARSER_SCPI::EmitError(uint16_t id) {
  CASCII_CMD err;
  // Error commands carry only a code, the id followed by '0'; example: "99990" for
  // kParserErrCommand.
  std::snprintf(err.code, sizeof err.code, "%u0", static_cast<unsigned>(id));
  Emit(err);
}

void CPARSER_SCPI::ParseOneCommand() {
  // A command that holds an unclosed quote ends the message: the error takes its place and no
  // later text is read.
  if (CommandHoldsOpenQuote()) {
    EmitError(kParserErrCommand);
    m_pos = m_len;
    return;
  }
  const char c = m_syn[m_pos];
  // A header that starts with neither ':' nor '*' is relative; a ':' is put before it, and the
  // walk is told it is relative and given the context row m_curRow.
  const bool relative = c != ':' && c != '*';
  if (relative && !insert_colon(m_pos)) {
    EmitError(kParserErrCommand);
    SkipRestOfCommand();
    return;
  }
  const scpi::HeaderWalk walk =
      scpi::WalkScpiHeader(std::string_view(m_syn, m_len), m_pos, relative, m_curRow);
  if (walk.outcome == scpi::HeaderOutcome::Error) {
    EmitError(walk.errorId);
    // The read position moves to where the walk stopped, never back, before the rest of the
    // command is skipped.
    if (walk.pos > m_pos) m_pos = walk.pos;
    SkipRestOfCommand();
    return;
  }
  const unsigned row = walk.commandRow;
  const SCPI_FORMAT& r = m_tree[row];
  const uint32_t n = ScpiParamCount(r);
  // Suffix numbers on the header fill parameters only when the command row is the row the header
  // matched.
  const bool belowNode = walk.commandRow != walk.matchedRow;
  m_pos = walk.pos;
  if (walk.outcome == scpi::HeaderOutcome::End) {
    // When the walk reports End, the command runs only if it takes no parameters, if empty means
    // default for its row, or if suffix numbers on the matched row itself fill its parameters.
    const bool mayRun = n == 0 || (r.flags & kScpiFlagEmptyIsDef) != 0 || (!belowNode && walk.suffixes.count > 0);
    if (!mayRun) {
      EmitError(kParserErrParameterNotAllowed);
      SkipRestOfCommand();
      return;
    }
  }
  // write_cmd_buf has already skipped the rest of the command when it fails, so only the error is
  // emitted here.
  if (!write_cmd_buf(row, walk)) {
    EmitError(kParserErrMissingParameter);
    return;
  }
  Emit(m_cmd);
  // The ';' that ends this command is consumed, so the next call starts at the next header.
  if (At(m_pos) == ';') ++m_pos;
}

bool CPARSER_SCPI::Put(char c, bool quoted) {
  // The last byte of paramText stays free for the terminator.
  if (m_textLen + 1 >= sizeof m_cmd.paramText) return false;
  // An unquoted ',' starts a new field; every other character except an unquoted ';' counts toward
  // the field, which must stay shorter than kParamSize.
  if (c == ',' && !quoted) {
    m_fieldLen = 0;
  } else if ((c != ';' || quoted) && ++m_fieldLen >= static_cast<std::size_t>(CASCII_CMD::kParamSize)) {
    return false;
  }
  m_cmd.quoted.set(m_textLen, quoted);
  m_cmd.paramText[m_textLen++] = c;
  m_cmd.paramText[m_textLen] = 0;
  return true;
}

bool CPARSER_SCPI::Write(std::string_view s) {
  for (char c : s) {
    if (!Put(c, false)) return false;
  }
  return true;
}

bool CPARSER_SCPI::WriteWord() {
  for (std::size_t i = 0; i < m_wordLen; ++i) {
    if (!Put(m_word[i], m_wordQuoted[i])) return false;
  }
  return true;
}

uint8_t CPARSER_SCPI::checkQualParam(std::string_view w) {
  // A qualifier is its short form followed by a non-letter or the end, or its long form. Example:
  // 'MAX' and 'MAXIMUM' give kQualMax, while 'MAXI' gives kQualNone.
  auto notLetterAt = [&](std::size_t i) { return i >= w.size() || !IsAlpha(w[i]); };
  if (w.starts_with("MIN") && (notLetterAt(3) || w.starts_with("MINIMUM"))) return kQualMin;
  if (w.starts_with("MAX") && (notLetterAt(3) || w.starts_with("MAXIMUM"))) return kQualMax;
  if (w.starts_with("DEF") && (notLetterAt(3) || w.starts_with("DEFAULT"))) return kQualDef;
  if (w.starts_with("RANG") && (notLetterAt(4) || w.starts_with("RANGE"))) return kQualRange;
  return kQualNone;
}

bool CPARSER_SCPI::write_cmd_buf(unsigned row, const scpi::HeaderWalk& walk) {
  const SCPI_FORMAT& r = m_tree[row];
  const uint32_t n = ScpiParamCount(r);
  m_cmd.Reset();
  m_textLen = 0;
  m_fieldLen = 0;
  // The command code is the five characters that follow the first one of the row's code.
  std::memcpy(m_cmd.code, r.code + 1, 5);
  auto fail = [&] {
    SkipRestOfCommand();
    return false;
  };

  uint32_t idx = 0;
  const scpi::HeaderSuffixes& sfx = walk.suffixes;
  // An overflow of suffix numbers, or more of them than the command has parameters, is an error.
  if (sfx.overflow || sfx.count > n) return fail();
  // Each suffix number fills the next parameter; example: one suffix '2' and two parameters start
  // the text with '2,'.
  for (unsigned s = 0; s < sfx.count; ++s) {
    if (sfx.digits[s][0] == 0) return fail();  // a suffix keyword written without its number
    if (!Write(sfx.digits[s])) return fail();
    ++idx;
    if (idx < n && !WriteChar(',')) return fail();
  }
  SkipSpaces();

  // When suffixes filled every parameter, only the end, or a '?' followed by nothing, may come
  // next.
  if (idx == n) {
    const char c = At(m_pos);
    if (c == ';' || c == '\0') return true;
    if (c != '?') return fail();
    ++m_pos;
    SkipSpaces();
    if (At(m_pos) != ';' && At(m_pos) != '\0') return fail();  // text after the query mark
    if (!WriteChar('?')) return fail();
    if (At(m_pos) == ';') ++m_pos;
    return true;
  }

  // "HDR? params" is read as "HDR params?".
  bool pendingQuery = false;
  const uint32_t firstParam = idx;
  while (idx < n) {
    // A '?' followed by the end makes a query with the parameters written so far, and its ';' is
    // copied into the parameter text as well.
    if (At(m_pos) == '?') {
      const std::size_t mark = m_pos;
      ++m_pos;
      SkipSpaces();
      const char next = At(m_pos);
      if (next == ';' || next == '\0') {
        if (!WriteChar('?')) return fail();
        if (next == ';') {
          if (!WriteChar(';')) return fail();
          ++m_pos;
        }
        return true;
      }
      // Any other '?' is accepted only once, before the first parameter and right after the
      // header, as in 'HDR? 5'; the mark is then added at the end.
      if (idx != firstParam || pendingQuery || mark != walk.pos) return fail();
      pendingQuery = true;
    }

    const uint32_t kind = ScpiParamKind(r, idx);
    m_wordLen = 0;
    bool tooLong = false;
    // The word runs to the next unquoted ',', ';' or '?'. Spaces are dropped except in text
    // parameters, and an over-long word is read to its end before the call fails.
    while (m_pos < m_len) {
      const char syntax = m_syn[m_pos];
      if (syntax == ',' || syntax == ';' || syntax == '?') break;
      const char c = m_buf[m_pos];
      ++m_pos;
      if (c == ' ' && kind != kScpiKindText) continue;
      if (m_wordLen + 1 >= sizeof m_word) {
        tooLong = true;
        continue;
      }
      m_wordQuoted[m_wordLen] = syntax == kQuotedText;
      m_word[m_wordLen++] = c;
    }
    m_word[m_wordLen] = 0;
    if (tooLong) return fail();
    const std::string_view word(m_word, m_wordLen);
    const bool emptyIsDef = (r.flags & kScpiFlagEmptyIsDef) != 0;

    switch (kind) {
      case kScpiKindRaw:
      case kScpiKindNumeric:
        // An empty numeric field is allowed only when the row says empty means default. A
        // qualifier writes the placeholder '1' and puts its code into qualifiers[idx].
        if (word.empty()) {
          if (!emptyIsDef) return fail();
          m_cmd.qualifiers[idx] = kQualDef;
          if (!WriteChar('1')) return fail();
        } else if (kind == kScpiKindNumeric && IsAlpha(word[0])) {
          const uint8_t q = checkQualParam(word);
          if (q == kQualNone) return fail();
          m_cmd.qualifiers[idx] = q;
          if (!WriteChar('1')) return fail();
        } else if (!WriteWord()) {
          return fail();
        }
        break;
      case kScpiKindChoice: {
        const uint8_t q = checkQualParam(word);
        // A choice takes DEF or RANGE, but not MIN or MAX.
        if (q == kQualMin || q == kQualMax) return fail();
        if (q != kQualNone) {
          m_cmd.qualifiers[idx] = q;
          if (!WriteChar('1')) return fail();
          break;
        }
        // The word is looked up in the row's choice list and replaced by the value text it maps
        // to.
        const char* value = scpi::MatchScpiChoice(static_cast<uint16_t>(r.row), word);
        if (value == nullptr || !Write(value)) return fail();
        const char after = At(m_pos);
        // The word loop stopped at ',' or '?', and that separator is copied and consumed here, so
        // the check below does not see it again.
        if (after != ';' && after != '\0') {
          if (!WriteChar(after)) return fail();
          ++m_pos;
        }
        break;
      }
      case kScpiKindText:
        if (!WriteWord()) return fail();
        break;
      case kScpiKindNumericDef:
        if (word.empty()) {
          m_cmd.qualifiers[idx] = kQualDef;
          if (!WriteChar('1')) return fail();
        } else if (!WriteWord()) {
          return fail();
        }
        break;
      default:
        return fail();
    }
    ++idx;

    const char c = At(m_pos);
    if (c == ',') {
      if (!WriteChar(',')) return fail();
      ++m_pos;
    } else if ((c == ';' || c == '\0') && idx < n) {
      if (!WriteChar(',')) return fail();
    }
  }

  // A '#' ends the parameters: the marker is kept, and everything up to the ';' is skipped.
  if (At(m_pos) == '#') {
    if (!WriteChar('#')) return fail();
    while (m_pos < m_len && m_syn[m_pos] != ';') ++m_pos;
  }
  if (At(m_pos) == '?') {
    // A query whose parameters stand before its mark (":FREQ MIN?").
    if (!WriteChar('?')) return fail();
    while (m_pos < m_len && m_syn[m_pos] != ';') ++m_pos;
    if (At(m_pos) == ';') {
      if (!WriteChar(';')) return fail();
      ++m_pos;
    }
    return true;
  }
  // The query mark from 'HDR? params' goes at the end unless one is already there.
  if (pendingQuery && (m_textLen == 0 || m_cmd.paramText[m_textLen - 1] != '?')) {
    if (!WriteChar('?')) return fail();
  }
  SkipSpaces();
  const char c = At(m_pos);
  if (c == ';') {
    ++m_pos;
    return true;
  }
  // Without a ';', the command may end at the message end or where a new header begins.
  if (c == '\0' || c == ':' || c == '*') return true;
  return fail();
}

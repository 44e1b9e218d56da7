/*
 * Precomputes a RowInfo for each keyword-table row at compile time: its short and long forms, the
 * end of its subtree, and the command that a header ending there selects. Static asserts check
 * these forms. WalkScpiHeader builds a Walker over one text and one result. Walk moves a row
 * cursor through the table in order and calls Compare on each row to choose between descending
 * into the children, finishing the header or moving on. Optional rows that do not match are
 * stepped into, and a skipped suffix row adds the suffix "1". The context row is rewritten at each
 * descent and at the final match, so the next relative header starts from it.
 */
#include "firmware/scpi/ScpiKeywordTree.h"

#include <array>
#include <iterator>

#include "firmware/scpi/ScpiChars.h"
#include "firmware/scpi/ScpiCmdTableData.h"

namespace scpi {
namespace {

using scpi_data::kScpiCmdTable;
constexpr unsigned kRows = std::size(kScpiCmdTable);
// The last table row is the end row: subtree scans stop at it, it is never matched, and the
// accessors below clamp out-of-range indexes to it.
constexpr unsigned kEndIndex = kRows - 1;

// Per-row facts derived from the keyword text. commandRow stays kNoRow for the end row and for
// rows with no command reachable through optional rows.
struct RowInfo {
  char shortForm[16] = {};
  char longForm[16] = {};
  uint8_t shortLen = 0;
  uint8_t longLen = 0;
  uint16_t subtreeEnd = 0;
  uint16_t commandRow = kNoRow;
};

using chars::IsDigit;
using chars::IsLower;
using chars::IsUpper;
using chars::ToUpper;

// The length is bounded by the array size, so a keyword that fills the whole field with no
// terminating zero still gives a proper view.
constexpr std::string_view Keyword(const SCPI_FORMAT& r) {
  unsigned n = 0;
  while (n < sizeof r.keyword && r.keyword[n] != 0) ++n;
  return {r.keyword, n};
}

// First command reached from `i` through optional children only, in table order.
constexpr uint16_t FindOptionalCommand(const std::array<RowInfo, kRows>& info, unsigned i) {
  // Stepping c to its own subtreeEnd visits only the direct children of i. Non-optional children
  // are passed over, and an optional child without a command is searched depth first before its
  // next sibling.
  for (unsigned c = i + 1; c < info[i].subtreeEnd; c = info[c].subtreeEnd) {
    if (!ScpiIsOptional(kScpiCmdTable[c])) continue;
    if (ScpiHasCommand(kScpiCmdTable[c])) return static_cast<uint16_t>(c);
    const uint16_t below = FindOptionalCommand(info, c);
    if (below != kNoRow) return below;
  }
  return kNoRow;
}

constexpr std::array<RowInfo, kRows> BuildRowInfo() {
  std::array<RowInfo, kRows> info{};
  for (unsigned i = 0; i < kRows; ++i) {
    const std::string_view kw = Keyword(kScpiCmdTable[i]);
    RowInfo& ri = info[i];
    for (char c : kw) {
      // The short form is the leading run of upper case, digits, ':' and '*', so ':FREQuency?'
      // gives ':FREQ'. The long form below stops at '?' and gives ':FREQUENCY'.
      if (!(IsUpper(c) || IsDigit(c) || c == ':' || c == '*')) break;
      ri.shortForm[ri.shortLen++] = c;
    }
    for (char c : kw) {
      if (c == '?') break;
      ri.longForm[ri.longLen++] = ToUpper(c);
    }
    // The subtree ends at the first later row whose level is not deeper than row i's, but never
    // beyond the end row. The end row itself gets kRows, so loops over its subtree run empty.
    unsigned e = i + 1;
    while (e < kEndIndex && kScpiCmdTable[e].level > kScpiCmdTable[i].level) ++e;
    ri.subtreeEnd = static_cast<uint16_t>(i == kEndIndex ? kRows : e);
  }
  // This is a separate pass because FindOptionalCommand needs every subtreeEnd already filled in;
  // the end row keeps kNoRow.
  for (unsigned i = 0; i < kEndIndex; ++i)
    info[i].commandRow = ScpiHasCommand(kScpiCmdTable[i]) ? static_cast<uint16_t>(i) : FindOptionalCommand(info, i);
  return info;
}

constexpr std::array<RowInfo, kRows> kInfo = BuildRowInfo();

// Two adjustments of the forms exist for keywords whose upper-case run is ":CLOCK" or
// ":MODE" and for ":MARK" keywords ending in a digit; no keyword of this table needs
// them, which the check below keeps true.
constexpr bool NoFormAdjustmentNeeded() {
  for (unsigned i = 0; i < kRows; ++i) {
    const std::string_view s(kInfo[i].shortForm, kInfo[i].shortLen);
    const std::string_view kw = Keyword(kScpiCmdTable[i]);
    if ((s == ":CLOCK" || s == ":MODE") && kw.size() > s.size()) return false;
    if (s == ":MARK" && IsDigit(kw.back())) return false;
  }
  return true;
}
static_assert(NoFormAdjustmentNeeded(), "keyword forms need no adjustment");

// Compare matches the short form first and then tests the rest of the long form from offset
// shortLen, which needs these facts for every row.
constexpr bool FormsAreSound() {
  for (unsigned i = 0; i < kRows; ++i) {
    const RowInfo& r = kInfo[i];
    if (r.shortLen < 2 || r.longLen < r.shortLen) return false;
    if (std::string_view(r.longForm, r.shortLen) != std::string_view(r.shortForm, r.shortLen)) return false;
  }
  return true;
}
static_assert(FormsAreSound(), "every long form begins with its short form");

// Descend means ':' follows and the walk goes into the row's children. End, Query and Parameter
// finish the header, and NoMatch moves the walk on.
enum class Cmp : uint8_t { NoMatch, Descend, End, Query, Parameter };

class Walker {
 public:
  Walker(std::string_view text, HeaderWalk& out) : m_text(text), m_out(out) {}

  // Reads past the text give '\0', so the end of the text and a zero byte inside it both end a
  // header.
  char At(std::size_t p) const { return p < m_text.size() ? m_text[p] : '\0'; }
  bool AtEnd(std::size_t p) const { return At(p) == '\0'; }
  bool Continues(std::size_t p, std::string_view s) const {
    return p <= m_text.size() && m_text.substr(p).starts_with(s);
  }
  std::size_t SkipSpaces(std::size_t p) const {
    while (At(p) == ' ') ++p;
    return p;
  }

  void AddSuffix(std::string_view digits) {
    HeaderSuffixes& s = m_out.suffixes;
    // A suffix that does not fit only sets overflow, and the walk goes on. A slot holds up to two
    // digits plus a terminator, and empty digits store an empty suffix.
    if (s.count >= HeaderSuffixes::kMax || digits.size() > 2) {
      s.overflow = true;
      return;
    }
    digits.copy(s.digits[s.count], digits.size());
    s.digits[s.count][digits.size()] = 0;
    ++s.count;
  }
  // Undoes the default "1" added for a skipped optional suffix row once the walk has left that
  // row's subtree.
  void DropLastSuffix() {
    HeaderSuffixes& s = m_out.suffixes;
    if (s.count > 0) {
      --s.count;
      s.digits[s.count][0] = 0;
    }
  }

  // Compares row i with the keyword at p. On a match p moves past the keyword (and a
  // suffix); a failed comparison leaves p where it was, except after a suffix that is
  // followed by something that cannot follow a header.
  Cmp Compare(unsigned i, std::size_t& p, bool openedByStar) {
    if (i == kEndIndex) return Cmp::NoMatch;  // the end row is never selected
    const RowInfo& r = kInfo[i];
    const std::string_view s(r.shortForm, r.shortLen);
    const std::string_view l(r.longForm, r.longLen);
    if (!Continues(p, s)) return Cmp::NoMatch;
    std::size_t q = p + s.size();
    // When the text goes on with the long form's next letter, the long form is taken whole if it
    // is written out. The listed pairs keep the short form alone instead: ':SHAPEX' against
    // ':SHAP' leaves q on 'E', and the checks below return Parameter.
    if (l.size() > s.size()) {
      const char next = At(q);
      if (next == l[s.size()]) {
        const bool glued = (s == ":SHAP" && Continues(q, "EX")) ||
                           (s == ":ADV" && next == 'A' && At(q + 1) != 'N') || (s == ":SOUR" && Continues(q, "CL")) ||
                           (s == ":FUNC" && Continues(q, "TR")) || (s == ":CONT" && Continues(q, "ID"));
        if (glued) {
          // the short form alone; the rest is a parameter written without a space
        } else if (Continues(q, l.substr(s.size()))) {
          q += l.size() - s.size();
        } else if (Continues(q, "OFF") || Continues(q, "ON")) {
          // the short form alone
        } else {
          // A partial long form is read as the short form plus a glued parameter: ':FREQU' against
          // ':FREQUENCY' stops p after ':FREQ', with no '?' or suffix check.
          p = q;
          return Cmp::Parameter;
        }
      } else if (s.size() == 4 && !openedByStar && s != ":ADV" && s != ":DIR" && s != ":SEL" && next != ':' &&
                 next != ' ' && next != '?' && next != '#' && next != '\0') {
        const bool glued = next == 'A' || next == 'E' || next == 'I' || next == 'O' || next == 'U' || IsDigit(next) ||
                           next == ';' || next == '+' || next == '-';
        if (!glued) return Cmp::NoMatch;
      }
    }
    // A '?' right after the keyword, before any space, makes a query, and p is left on the '?'.
    if (At(q) == '?') {
      p = q;
      return Cmp::Query;
    }
    q = SkipSpaces(q);
    // p moves past trailing spaces, so a parameter begins at its first non-space character.
    if (!ScpiHasSuffix(kScpiCmdTable[i])) {
      p = q;
      if (At(q) == ':') return Cmp::Descend;
      if (At(q) == ';' || AtEnd(q)) return Cmp::End;
      return Cmp::Parameter;
    }
    // A suffix row: the digits written after the keyword are the suffix.
    std::size_t d = q;
    while (IsDigit(At(d))) ++d;
    // Digits are read after the spaces, so 'BIT 5' also gives suffix 5. The suffix stays recorded
    // even when the comparison then fails.
    AddSuffix(m_text.substr(q, d - q));
    std::size_t e = SkipSpaces(d);
    const char c = At(e);
    if (c == ';' || c == '\0') {
      p = e;
      return Cmp::End;
    }
    if (c == ':') {
      p = e;
      return Cmp::Descend;
    }
    if (c == '?') {
      p = e;
      return Cmp::Query;
    }
    // A letter or digit after the suffix and its spaces starts a parameter.
    if (IsUpper(c) || IsLower(c) || IsDigit(c)) {
      p = e;
      return Cmp::Parameter;
    }
    // Nothing that may follow a header: compared again after the suffix, which fails.
    p = d;
    return Cmp::NoMatch;
  }

  // expLevel is the deepest level compared, and deeper subtrees are jumped over. lastLevel is the
  // level of the last row descended through. skip and savedLevel track the optional rows stepped
  // into, so the expected level can be restored when their subtree ends.
  void Walk(std::size_t pos, bool relative, uint16_t& context) {
    std::size_t p = pos;
    unsigned cur;
    unsigned expLevel;
    if (!relative) {
      cur = 0;
      context = 0;
      expLevel = 1;
    } else {
      // An out-of-range context falls back to row 0. A relative header is compared from the
      // context row itself, at that row's level.
      cur = context < kRows ? context : 0;
      expLevel = kScpiCmdTable[cur].level;
    }
    unsigned lastLevel = 0;
    unsigned savedLevel = 0;
    bool matched = false;
    bool skip = false;
    bool star = false;
    unsigned defaultSuffixLevel = 0;  // level of a default suffix added for a skipped row

    for (;;) {
      // For ':*' the ':' is stepped over so the '*' row's short form can match. star stays set
      // until the next descent.
      if (At(p) == ':' && At(p + 1) == '*') {
        ++p;
        star = true;
      }
      const SCPI_FORMAT& row = kScpiCmdTable[cur];
      const Cmp outcome = Compare(cur, p, star);
      switch (outcome) {
        case Cmp::Descend:
          matched = true;
          lastLevel = row.level;
          expLevel = row.level + 1u;
          skip = false;
          context = static_cast<uint16_t>(cur);
          ++cur;
          star = false;
          // The row after a descended row must be its child, so a childless row followed by ':' is
          // a syntax error.
          if (kScpiCmdTable[cur].level < expLevel) return Fail(kErrSyntax, p);
          continue;
        case Cmp::End:
        case Cmp::Query:
        case Cmp::Parameter: {
          context = static_cast<uint16_t>(cur);
          // matchedRow and pos are set before the check below, so a row that selects no command
          // still shows where the header ended.
          m_out.matchedRow = static_cast<uint16_t>(cur);
          m_out.commandRow = kInfo[cur].commandRow;
          m_out.pos = p;
          if (m_out.commandRow == kNoRow) return Fail(kErrInvalidSeparator, p);
          m_out.outcome = outcome == Cmp::End     ? HeaderOutcome::End
                          : outcome == Cmp::Query ? HeaderOutcome::Query
                                                  : HeaderOutcome::Parameter;
          return;
        }
        case Cmp::NoMatch:
          break;
      }
      // An optional row that did not match is stepped into rather than over, since the header may
      // have left its keyword out. A skipped suffix row contributes the suffix "1".
      if (ScpiIsOptional(row)) {
        if (ScpiHasSuffix(row)) {
          AddSuffix("1");
          defaultSuffixLevel = row.level;
        }
        // Before any match the walk moves to the next row and expects its level. After a match,
        // savedLevel records the level to restore when the optional subtree is left.
        if (!matched) {
          savedLevel = row.level;
          skip = true;
          ++cur;
          expLevel = kScpiCmdTable[cur].level;
        } else {
          if (skip) {
            savedLevel = expLevel = row.level;
          } else {
            skip = true;
            savedLevel = expLevel;
          }
          ++cur;
        }
        continue;
      }
      if (matched) {
        if (skip && row.level > expLevel) expLevel = row.level;
        // A non-optional row at the level of the last descended row means the walk has left that
        // row's children without a match.
        if (row.level == lastLevel) return Fail(kErrSyntax, p);
      }
      // Reaching the end row without a match means no row fits the header.
      if (cur == kEndIndex) return Fail(kErrCommand, p);
      // After the step, whole subtrees deeper than expLevel are jumped, so only rows at the
      // expected level or above are compared.
      ++cur;
      while (cur != kEndIndex && kScpiCmdTable[cur].level > expLevel) cur = kInfo[cur].subtreeEnd;
      // Getting back to the level of the skipped optional suffix row means its subtree is done, so
      // its default "1" no longer applies.
      if (defaultSuffixLevel != 0 && kScpiCmdTable[cur].level == defaultSuffixLevel) {
        DropLastSuffix();
        defaultSuffixLevel = 0;
      }
      // Leaving the subtree of the optional rows stepped into restores the level that held before
      // them.
      if (kScpiCmdTable[cur].level < expLevel && skip) {
        expLevel = savedLevel;
        skip = false;
      }
    }
  }

 private:
  // matchedRow and commandRow are left as they were, so they are kNoRow unless the error follows a
  // matched row.
  void Fail(uint16_t id, std::size_t p) {
    m_out.outcome = HeaderOutcome::Error;
    m_out.errorId = id;
    m_out.pos = p;
  }

  std::string_view m_text;
  HeaderWalk& m_out;
};

}  // namespace

// The result starts as outcome Error with errorId 0, and every return path of Walk sets outcome.
HeaderWalk WalkScpiHeader(std::string_view text, std::size_t pos, bool relative, uint16_t& contextRow) {
  HeaderWalk out;
  Walker(text, out).Walk(pos, relative, contextRow);
  return out;
}

// The count includes the end row. The accessors below clamp an out-of-range index to that row,
// except ScpiCommandRowOf, which answers kNoRow.
unsigned ScpiTreeRowCount() { return kRows; }
const SCPI_FORMAT& ScpiTreeRow(unsigned index) { return kScpiCmdTable[index < kRows ? index : kEndIndex]; }
std::string_view ScpiShortForm(unsigned index) {
  const RowInfo& r = kInfo[index < kRows ? index : kEndIndex];
  return {r.shortForm, r.shortLen};
}
std::string_view ScpiLongForm(unsigned index) {
  const RowInfo& r = kInfo[index < kRows ? index : kEndIndex];
  return {r.longForm, r.longLen};
}
unsigned ScpiSubtreeEnd(unsigned index) { return kInfo[index < kRows ? index : kEndIndex].subtreeEnd; }
uint16_t ScpiCommandRowOf(unsigned index) { return index < kRows ? kInfo[index].commandRow : kNoRow; }

}  // namespace scpi

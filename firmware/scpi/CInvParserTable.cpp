/*
 * Builds reverse lookups over the constant keyword tree, choice table and command-information
 * table, once per process through the static instance. Init derives each tree row's parent from
 * its level, attaches choice and command-information rows by row number, and sorts the command
 * rows by id into an index. GetTblRow binary-searches that index, and every lookup by command id
 * starts there. BuildScpiCmdStr then climbs the parent links to write a header, and the choice
 * functions translate between values and names.
 */
#include "firmware/scpi/CInvParserTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// The id of a command row: the four digits after its access character, else 0.
uint16_t CodeId(const SCPI_FORMAT& r) { return r.code[0] != 0 ? ScpiRowCmdId(r) : 0; }

// Entries of a choice list are read while the name is set and its value text begins
// with a digit.
bool ChoiceEntryValid(const CHOISE_PARAM& c, int i) {
  // The list ends at a value that does not begin with a digit, as it does at an empty name.
  return c.name[i][0] != 0 && c.value[i][0] >= '0' && c.value[i][0] <= '9';
}

long ChoiceValue(const CHOISE_PARAM& c, int i) {
  long v = 0;
  // At most three leading digits are read, so values run from 0 to 999; "12x" gives 12.
  for (int k = 0; k < 3 && c.value[i][k] >= '0' && c.value[i][k] <= '9'; ++k) v = v * 10 + (c.value[i][k] - '0');
  return v;
}

}  // namespace

bool CInvParserTable::CompInvTblRowsByCmdId::operator()(uint16_t a, uint16_t b) const {
  // Row numbers outside the table compare as id 0.
  const uint16_t ia = (a >= 1 && a <= count) ? rows[a - 1].cmdId : 0;
  const uint16_t ib = (b >= 1 && b <= count) ? rows[b - 1].cmdId : 0;
  return ia < ib;
}

CInvParserTable& CInvParserTable::GetInstance() {
  static CInvParserTable instance;
  return instance;
}

CInvParserTable::CInvParserTable() { Init(); }

void CInvParserTable::Init() {
  unsigned treeCount = 0;
  unsigned choiceCount = 0;
  m_tree = GetScpiCmdTable(&treeCount);
  m_choice = GetChoiseParamTbl(&choiceCount);
  m_inf = GetScpiCmdInfTbl(&m_infCount);
  m_choiceCount = choiceCount;
  m_rows.assign(treeCount, InvTblRow{});
  m_index.clear();

  std::vector<uint16_t> stack;
  std::vector<uint16_t> commandRows;
  unsigned rowCount = treeCount;
  for (unsigned i = 0; i < treeCount; ++i) {
    const SCPI_FORMAT& r = m_tree[i];
    if (r.row == kScpiEndRow) {
      // The end row is kept in m_rows; the resize below drops every row after it.
      rowCount = i + 1;
      break;
    }
    while (!stack.empty() && stack.size() >= r.level) stack.pop_back();
    InvTblRow& e = m_rows[i];
    e.cmdId = CodeId(r);
    e.row = r.row;
    // A row at level L takes as its parent the last row seen at level L - 1. After a level-1 row
    // 1, a level-2 row gets parent 1, and the next level-1 row empties the stack.
    e.parent = stack.empty() ? 0 : stack.back();
    stack.push_back(r.row);
    if (e.cmdId != 0) commandRows.push_back(r.row);
  }
  m_rows.resize(rowCount);

  for (unsigned c = 0; c < m_choiceCount; ++c) {
    const uint16_t row = m_choice[c].row;
    // A choice row that names no tree row is skipped. When two choice rows name the same tree row,
    // the later one wins.
    if (row != 0 && row <= m_rows.size()) m_rows[row - 1].choise = static_cast<uint16_t>(c + 1);
  }

  // stable_sort keeps rows with equal ids in tree order.
  std::stable_sort(commandRows.begin(), commandRows.end(),
                   CompInvTblRowsByCmdId{m_rows.data(), static_cast<unsigned>(m_rows.size())});
  m_index = std::move(commandRows);

  for (unsigned k = 0; k < m_infCount; ++k) {
    const unsigned row = GetTblRow(m_inf[k].id);
    // An entry whose id no command row carries is skipped; GetCmdInf checks the id again on
    // lookup.
    if (row != 0) m_rows[row - 1].cmdInf = static_cast<uint16_t>(k + 1);
  }
}

unsigned CInvParserTable::GetTblRow(unsigned short cmdId) const {
  if (m_index.empty()) return 0;
  auto idAt = [this](std::size_t k) { return m_rows[m_index[k] - 1].cmdId; };
  // Both ends are tested first, so the loop treats low and high as excluded bounds and returns 0
  // once they are adjacent. Searching ids 3, 7, 9, 12 for 9: the middle index 1 gives 7 and low
  // becomes 1, then the middle index 2 gives 9.
  if (idAt(0) == cmdId) return m_index.front();
  std::size_t high = m_index.size() - 1;
  if (idAt(high) == cmdId) return m_index.back();
  std::size_t low = 0;
  while (low + 1 < high) {
    const std::size_t middle = (low + high) / 2;
    const uint16_t id = idAt(middle);
    if (id == cmdId) return m_index[middle];
    if (id < cmdId) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return 0;
}

int CInvParserTable::BuildScpiCmdStr(unsigned int row, char* buf, unsigned int size, bool shortForm) const {
  if (buf == nullptr || size == 0) return -1;
  if (row == 0 || row > m_rows.size()) return -1;
  const InvTblRow& e = m_rows[row - 1];
  // Requiring the parent to have a smaller row number makes the recursion end. A row whose stored
  // number differs from its position is rejected.
  if (e.row != row || e.parent > m_rows.size() || e.parent >= row || e.choise > m_choiceCount) return -1;
  unsigned len = 0;
  if (e.parent != 0) {
    const int parentLen = BuildScpiCmdStr(e.parent, buf, size, shortForm);
    if (parentLen < 0 || static_cast<unsigned>(parentLen) >= size) return -1;
    len = static_cast<unsigned>(parentLen);
  } else {
    buf[0] = 0;
  }
  const char* kw = m_tree[row - 1].keyword;
  for (unsigned i = 0; i < sizeof m_tree[row - 1].keyword && kw[i] != 0; ++i) {
    // The short form drops every lower-case letter, so ":SOURce" followed by ":FREQuency" gives
    // ":SOUR:FREQ".
    if (shortForm && IsLower(kw[i])) continue;
    // A keyword that does not fit is cut, with room kept for the terminator, and the shortened
    // length is still returned as success.
    if (len + 1 >= size) break;
    buf[len++] = kw[i];
  }
  buf[len] = 0;
  return static_cast<int>(len);
}

bool CInvParserTable::GetScpiCmdStr(unsigned short cmdId, char* buf, unsigned int size, bool shortForm,
                                    unsigned short* meta, const CMD_INF** info) const {
  // A null buffer is treated as size 0, which makes BuildScpiCmdStr fail and this call return
  // false.
  if (buf == nullptr) size = 0;
  if (size != 0) {
    buf[0] = 0;
    buf[size - 1] = 0;
  }
  const unsigned row = GetTblRow(cmdId);
  // meta and info are filled before the row check, so an unknown id still sets them to 0 and null.
  if (meta != nullptr) *meta = GetScpiCmdMetaInfo(cmdId);
  if (info != nullptr) *info = GetCmdInf(cmdId);
  if (row == 0) return false;
  return BuildScpiCmdStr(row, buf, size, shortForm) >= 0;
}

unsigned short CInvParserTable::GetScpiCmdMetaInfo(unsigned short cmdId) const {
  const unsigned row = GetTblRow(cmdId);
  if (row == 0) return 0;
  const char* code = m_tree[row - 1].code;
  if (code[0] == 0) return 0;
  unsigned short meta = static_cast<unsigned short>(static_cast<unsigned char>(code[0]) << 8);
  // The code character is the sixth code byte. It is taken only when the five bytes before it are
  // all set; otherwise the low byte stays 0.
  if (code[1] != 0 && code[2] != 0 && code[3] != 0 && code[4] != 0 && code[5] != 0)
    meta = static_cast<unsigned short>(meta | static_cast<unsigned char>(code[5]));
  return meta;
}

const CHOISE_PARAM* CInvParserTable::GetScpiCmdParamChoice(unsigned short cmdId) const {
  const unsigned row = GetTblRow(cmdId);
  if (row == 0) return nullptr;
  const uint16_t c = m_rows[row - 1].choise;
  return (c != 0 && c <= m_choiceCount) ? &m_choice[c - 1] : nullptr;
}

const CMD_INF* CInvParserTable::GetCmdInf(unsigned short cmdId) const {
  const unsigned row = GetTblRow(cmdId);
  if (row == 0) return nullptr;
  const uint16_t k = m_rows[row - 1].cmdInf;
  if (k == 0 || k > m_infCount || m_inf[k - 1].id != cmdId) return nullptr;
  return &m_inf[k - 1];
}

int CInvParserTable::ChoiseToStr(unsigned short cmdId, unsigned short value, char* buf, unsigned int size,
                                 bool shortForm) const {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = 0;
  const CHOISE_PARAM* list = GetScpiCmdParamChoice(cmdId);
  if (list == nullptr) {
    errno = EINVAL;
    return -2;
  }
  int found = -1;
  for (int i = 0; i < kScpiMaxChoices && ChoiceEntryValid(*list, i); ++i) {
    if (ChoiceValue(*list, i) == value) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    errno = EINVAL;
    return -3;
  }
  const char* name = list->name[found];
  unsigned len = 0;
  int result = 0;
  for (unsigned i = 0; i < sizeof list->name[found] && name[i] != 0; ++i) {
    const char c = name[i];
    if (shortForm && IsLower(c)) break;
    if (!std::isprint(static_cast<unsigned char>(c))) {
      errno = 57;
      result = -4;
      break;
    }
    // With size 0 the first character already reports overflow. On any error the text written so
    // far is still terminated.
    if (len + 1 >= size) {
      errno = EOVERFLOW;
      result = -1;
      break;
    }
    buf[len++] = c;
  }
  if (size != 0) buf[len] = 0;
  return result < 0 ? result : static_cast<int>(len);
}

int CInvParserTable::StrToChoise(unsigned short cmdId, const char* text, unsigned short& value) const {
  value = 0;
  if (text == nullptr) return -3;
  const CHOISE_PARAM* list = GetScpiCmdParamChoice(cmdId);
  if (list == nullptr) return -2;
  const std::size_t n = std::char_traits<char>::length(text);
  for (int i = 0; i < kScpiMaxChoices && ChoiceEntryValid(*list, i); ++i) {
    const char* name = list->name[i];
    // The comparison counts case and runs over the text's length. A text longer than the name
    // field never matches.
    if (n > sizeof list->name[i] || std::char_traits<char>::compare(name, text, n) != 0) continue;
    const char after = n < sizeof list->name[i] ? name[n] : '\0';
    if (after != 0 && !IsLower(after)) continue;
    const long v = ChoiceValue(*list, i);
    if (v > 0xffff) return -1;
    value = static_cast<unsigned short>(v);
    return 0;
  }
  return -1;
}

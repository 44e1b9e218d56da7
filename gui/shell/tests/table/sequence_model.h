#pragma once
// A sequence table's model of the tests' own behind the table's six callbacks: rows of
// segment number, repeat count and jump flag; the current-row attribute 2056 held by the
// setter and getter (with the tag the test chooses, 7 by default); every call recorded.
// The header is the sequence table's: header 22, rows 12, gap 2, attribute 2056, count
// set later, items from 1, first selectable column 1, cell mode.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/foundation/TextPattern.h"
#include "gui/shell/ListCtrl.h"
#include "platform/guikit/WindowTree.h"

namespace table_test {

inline constexpr unsigned short kRowAttr = 2056;
inline constexpr unsigned short kSegmentAttr = 2057;
inline constexpr unsigned short kRepeatAttr = 2058;
inline constexpr unsigned short kJumpAttr = 2059;

struct SeqRow {
  std::uint32_t segment;
  std::uint32_t repeat;
  std::uint32_t jump;
};

struct Model {
  std::vector<SeqRow> rows;  // row n at index n - base
  int base = 1;
  std::uint32_t row = 0;  // the current-row attribute
  std::uint8_t rowTag = kGenAttU32;
  std::uint32_t address = 0;  // an address column's attribute (kept apart from the rows)
  std::vector<std::tuple<int, int, int>> inserts;
  std::vector<int> deletes;
  std::vector<std::uint32_t> rowWrites;                     // values written to the current-row attribute
  std::vector<std::pair<unsigned short, S_GenAtt>> writes;  // every other write
  std::vector<int> fetched;                                 // rows whose texts were asked for

  static Model*& current() {
    static Model* m = nullptr;
    return m;
  }
  Model() { current() = this; }
  ~Model() { current() = nullptr; }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // n rows: segment k, repeat 10 k, jump k % 2 for row k.
  void fill(int n) {
    rows.clear();
    for (int k = base; k < base + n; ++k)
      rows.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(10 * k),
                      static_cast<std::uint32_t>(k % 2)});
  }
  SeqRow* at(int n) {
    const int i = n - base;
    return i >= 0 && i < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(i)] : nullptr;
  }
  std::uint32_t* field(unsigned short id) {
    SeqRow* r = at(static_cast<int>(row));
    if (r == nullptr) return nullptr;
    switch (id) {
      case kSegmentAttr:
        return &r->segment;
      case kRepeatAttr:
        return &r->repeat;
      case kJumpAttr:
        return &r->jump;
      default:
        return nullptr;
    }
  }
  void clearRecords() {
    inserts.clear();
    deletes.clear();
    rowWrites.clear();
    writes.clear();
    fetched.clear();
  }
};

inline void insertItem(int row, int count, unsigned short position) {
  Model& m = *Model::current();
  m.inserts.emplace_back(row, count, position);
  const int at = position >= 2 ? static_cast<int>(m.rows.size()) : row - m.base + (position == 1 ? 1 : 0);
  if (at < 0 || at > static_cast<int>(m.rows.size())) return;
  m.rows.insert(m.rows.begin() + at, SeqRow{99, 1, 0});
}

inline void getItemData(const LCCOLUMN* columns, char* texts, int count) {
  Model& m = *Model::current();
  const int n = static_cast<int>(m.row);
  m.fetched.push_back(n);
  const SeqRow* r = m.at(n);
  if (r == nullptr) return;
  const std::uint32_t values[] = {static_cast<std::uint32_t>(n), r->segment, r->repeat, r->jump};
  for (int c = 0; c < count && c < 4; ++c) {
    std::snprintf(texts, static_cast<std::size_t>(columns[c].TextSize), "%u", values[c]);
    texts += columns[c].TextSize;
  }
}

inline void deleteItem(int row) {
  Model& m = *Model::current();
  m.deletes.push_back(row);
  if (row == -2)
    m.rows.clear();
  else if (m.at(row) != nullptr)
    m.rows.erase(m.rows.begin() + (row - m.base));
}

inline int setVal(unsigned short id, S_GenAtt* v) {
  Model& m = *Model::current();
  if (id == kRowAttr) {
    switch (v->Tag()) {
      case kGenAttS8:
      case kGenAttU8:
        m.row = v->Value<std::uint8_t>();
        break;
      case kGenAttS16:
      case kGenAttU16:
        m.row = v->Value<std::uint16_t>();
        break;
      default:
        m.row = v->Value<std::uint32_t>();
        break;
    }
    m.rowWrites.push_back(m.row);
    return 0;
  }
  m.writes.emplace_back(id, *v);
  if (std::uint32_t* f = m.field(id))
    *f = v->Value<std::uint32_t>();
  else if (id != kRowAttr)
    m.address = v->Value<std::uint32_t>();
  return 0;
}

inline int getVal(unsigned short id, S_GenAtt* v) {
  Model& m = *Model::current();
  v->Clear();
  if (id == kRowAttr) {
    v->SetTag(m.rowTag);
    v->SetValue(m.row);
    return 0;
  }
  v->SetTag(kGenAttU32);
  const std::uint32_t* f = m.field(id);
  v->SetValue(f != nullptr ? *f : m.address);
  return 0;
}

inline int valToStr(unsigned short id, S_GenAtt* v, int, char* text) {
  getVal(id, v);
  std::snprintf(text, 16, "%u", v->Value<std::uint32_t>());
  return static_cast<int>(std::strlen(text)) - 1;
}

inline const char* const kJumpChoices[] = {"0", "1", nullptr};

inline const LCCOLUMN kSequenceColumns[] = {
    {"Step", 37, 6, kRowAttr, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Segment\nNumber", 56, 10, kSegmentAttr, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Repeat\nCount", 64, 10, kRepeatAttr, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Jump\nFlag", 46, 10, kJumpAttr, LCCOLUMN_FLAG_CHOICE, kJumpChoices},
};

inline constexpr LCHEADER sequenceHeader(std::int32_t flags = 0x13) {
  return LCHEADER{kSequenceColumns, 4,           22,         12,     2,      kRowAttr, -1, flags,
                  insertItem,       getItemData, deleteItem, setVal, getVal, valToStr};
}

}  // namespace table_test

namespace table_test {

// A value of the table's line in the window tree ("current", "first", "column",
// "editor", ...); -1000 when it is not there.
inline int tableValue(WM_HWIN h, const std::string& key) {
  std::istringstream lines(guikit::dumpWindowTree());
  const std::string prefix = std::to_string(h) + " parent ";
  const TextPattern pattern(" " + key + "=(-?[0-9]+)");
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find_first_not_of(' ');
    std::vector<std::string> m;
    if (line.compare(at, prefix.size(), prefix) == 0 && line.find(" LISTCTRL ") != std::string::npos &&
        pattern.search(line, m))
      return std::stoi(m[1]);
  }
  return -1000;
}

// The type name of the window with the focus ("" without one).
inline std::string focusType() {
  const char* t = guikit::windowType(WM_GetFocus());
  return t == nullptr ? "" : t;
}

}  // namespace table_test

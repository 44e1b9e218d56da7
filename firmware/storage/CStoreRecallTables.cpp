// The pattern and modulation table files of a setup: one text file per non-empty table
// of a channel, "<name>_<kind><channel>.TXT", read back into the generator of the
// channel's part. Numbers are written with all the digits that read back to the same
// float or double.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/CTArray.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/StoreRecallGuard.h"
#include "firmware/waveunits/CWavGenUnit.h"
#include "wavgen/pattern/digpattdata_t.h"

using namespace instrument_rows;

using store_recall::Fail;
using store_recall::File;
using KavorElectronics::WavGen::digpattdata_t;

namespace {

// Stores each table of a channel to its own text file in the work directory and recalls it from
// there. Two static tables of tblFilesInf_t pair a file name and kind with a data type and a
// reader and writer member function. StoreTables and RecallTables walk one of them and call
// through those member pointers. The writers share WriteTableFile: a commented header, then one
// line per row printed by a per-table callback. The readers share ReadTableFile: parsed rows are
// gathered in a Gathered buffer, then the CFwTblBuff is sized once and they are copied in. Errors
// go through Fail, and the enclosing Guarded call answers with that row.
const char* const kLongRule = "#############################################################\n";
// Frames the symbols-list headers of the ML and SK tables; kLongRule frames all the others.
const char* const kShortRule = "##############################################\n";

// The channel is widened to unsigned to match the %u of the format, and snprintf cuts the result
// to 63 characters. For example, "%s_%s%u.TXT" with "FSK", "TBL" and 2 gives "FSK_TBL2.TXT".
std::string Format(const char* fmt, const char* name, const char* kind, unsigned short channel) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, name, kind, unsigned{channel});
  return text;
}

// Writes one table file: the header (rule, the title with the table name, the date line,
// `body` lines, rule, an empty line), one line per row by `printRow`, a final "\n".
template <typename PrintRow>
std::uint16_t WriteTableFile(const char* writer, const std::string& path, const char* title, const char* body,
                             const char* rule, const std::string& name, const std::string& date, const void* rows,
                             unsigned long count, PrintRow&& printRow) {
  // The writer's name and kRowStoreFailed go to Guarded, which answers with the failing row or
  // that fallback.
  return store_recall::Guarded(writer, kRowStoreFailed, [&]() -> std::uint16_t {
    // A table pointer may be null only when the table has no rows.
    if (rows == nullptr && count != 0) Fail(kRowStoreFailed, __LINE__, "assertion failed");
    std::uint16_t row = 0;
    // Mode "w" truncates a file left over from an earlier store.
    File file(std::fopen(path.c_str(), "w"));
    if (!file) {
      row = kRowOpen;
    } else {
      std::FILE* f = file.get();
      // `title` is itself a format string whose one %s takes the table name. A failed header write
      // skips the rows but still reaches the newline and the close below.
      if (std::fprintf(f, "%s", rule) < 0 || std::fprintf(f, title, name.c_str()) < 0 ||
          std::fprintf(f, "# Storing Date: %s\n%s%s\n", date.c_str(), body, rule) < 0) {
        row = kRowWrite;
      }
      // The callback works out each row's byte offset from its index, so one walker serves rows of
      // any size.
      const auto* bytes = static_cast<const unsigned char*>(rows);
      // Printing stops at the first row that fails, because `row` is then nonzero.
      for (unsigned long i = 0; row == 0 && i < count; ++i) {
        if (printRow(f, bytes, i) < 0) row = kRowWrite;
      }
      // The final newline is tried even after an earlier error, so the close below always happens.
      const bool newline = std::fputs("\n", f) >= 0;
      // release() hands the handle to fclose so it is closed once, here, with its result checked.
      // A failed close or newline counts as kRowSave only when no earlier error was recorded.
      if (std::fclose(file.release()) != 0 || !newline) {
        if (row == 0) row = kRowSave;
      }
    }
    if (row != 0) Fail(row, __LINE__, path.c_str());
    return 0;
  });
}

// Copies the double out with memcpy, so a double at any byte offset of the raw table can be read
// without an alignment or aliasing issue.
double DoubleAt(const unsigned char* bytes, std::size_t offset) {
  double v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// One row of the variable-dwell hop tables and the QAM user tables. PrintTwoDoubles reads `second`
// at byte 8 of each row.
struct Pair {
  double first;
  double second;
};

// The rows of a file, gathered before the table buffer is sized once: the store doubles
// its capacity; running out of memory fails the reader with 28.
template <typename Row>
class Gathered {
 public:
  // Capacity grows 16, 32, 64 and so on. If doubling wraps the 32-bit count (2^31 gives 0), `want
  // <= m_count` catches it. Checking Length() after Resize catches a failed allocation.
  void Add(const Row& row) {
    if (m_count == m_rows.Length()) {
      const std::uint32_t want = m_count == 0 ? 16 : m_count * 2;
      if (want <= m_count) Fail(kRowMemory, __LINE__);
      m_rows.Resize(want, true);
      if (m_rows.Length() != want) Fail(kRowMemory, __LINE__);
    }
    // CTArray is indexed with int, so the count is cast at this point.
    m_rows[static_cast<int>(m_count++)] = row;
  }
  std::uint32_t Count() const { return m_count; }
  // Null when empty; ReadTableFile copies only when the count is nonzero.
  const Row* Data() const { return m_count == 0 ? nullptr : m_rows.DatPtr(0); }

 private:
  CTArray<Row> m_rows;
  std::uint32_t m_count = 0;
};

// Reads one table file: each trimmed line that is no comment is handed to `parse`, which
// adds its rows and answers 0 or the line's parse row. The first parse row, else the
// buffer's row, is the result.
template <typename Row, typename Parse>
std::uint16_t ReadTableFile(const char* reader, const std::string& path, DataDownloadType type,
                            std::initializer_list<DataDownloadType> accepted, CFwTblBuff& buffer,
                            unsigned long& count, Parse&& parse) {
  // Cleared before the guard, so any failure before the end of the read leaves the caller with 0
  // rows.
  count = 0;
  return store_recall::Guarded(reader, kRowRestoreFailed, [&]() -> std::uint16_t {
    // Several types share one reader; a type outside its accepted list is rejected before the file
    // is touched.
    if (std::find(accepted.begin(), accepted.end(), type) == accepted.end()) {
      Fail(kRowRestoreFailed, __LINE__, "assertion failed");
    }
    File file(std::fopen(path.c_str(), "r"));
    if (!file || std::ferror(file.get()) != 0) Fail(kRowOpen, __LINE__, path.c_str());
    Gathered<Row> rows;
    std::uint16_t parseRow = 0;
    char* raw = nullptr;
    std::size_t capacity = 0;
    // getline may move `raw` as it grows the buffer, so the deleter holds the address of `raw` and
    // frees whatever buffer it points to last, on every exit including Fail.
    const std::unique_ptr<char*, void (*)(char**)> release(&raw, [](char** p) { std::free(*p); });
    for (;;) {
      // A negative result means either end of file or an error; ferror tells the two apart, and
      // only the error fails.
      if (::getline(&raw, &capacity, file.get()) < 0) {
        if (std::ferror(file.get()) != 0) Fail(kRowReadFile, __LINE__, path.c_str());
        break;
      }
      std::string line(raw);
      StringUtils::Trim(line);
      if (CStoreRecall::IsEmptyOrComment(line)) continue;
      // A bad line does not stop the read: later lines are still parsed and gathered. Only the
      // first error row is kept.
      if (const std::uint16_t r = parse(line, rows); r != 0 && parseRow == 0) parseRow = r;
    }
    // The file is closed before the buffer is resized.
    file.reset();
    // ReAllocMem is also called with 0 rows; its nonzero answer becomes the result when no line
    // failed to parse.
    const std::uint16_t sized = static_cast<std::uint16_t>(buffer.ReAllocMem(type, rows.Count()));
    // The gathered rows are copied only when the sizing succeeded.
    if (sized == 0 && rows.Count() != 0) std::memcpy(buffer.Data(), rows.Data(), sizeof(Row) * rows.Count());
    count = rows.Count();
    // A parse error takes precedence over a sizing error.
    const std::uint16_t row = parseRow != 0 ? parseRow : sized;
    if (row != 0) Fail(row, __LINE__, path.c_str());
    return 0;
  });
}

// One row of `N` doubles extracted from the line as from a stream; text after them ignored.
template <std::size_t N>
bool ExtractDoubles(const std::string& line, std::array<double, N>& values) {
  // Numbers must be separated by whitespace, since a comma stops the extraction. For example, "1e3
  // 0.5 x" with N = 2 gives {1000, 0.5} and true, while "1,2" fails.
  std::istringstream in(line);
  for (double& v : values) {
    if (!(in >> v)) return false;
  }
  return true;
}

// Builds a parse callback for ReadTableFile that reads N numbers per line and turns them into one
// Row through `make`. A line without N numbers adds nothing and answers kRowIllegalArgument.
template <std::size_t N, typename Row>
auto NumberRows(Row (*make)(const std::array<double, N>&)) {
  return [make](const std::string& line, Gathered<Row>& rows) -> std::uint16_t {
    std::array<double, N> values{};
    if (!ExtractDoubles(line, values)) return kRowIllegalArgument;
    rows.Add(make(values));
    return 0;
  };
}

// Separators shared by the ML and SK symbol readers.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

// Walked in this order. DC and LIN share the composite pattern reader and writer. A table of
// channel 1 is stored as, for example, "LIN_PAT1.TXT".
const CStoreRecall::tblFilesInf_t CStoreRecall::pattTablesFilesInfo_[3] = {
    {"DC", "PAT", DDT_FAST_PATTERN_TBL, &CStoreRecall::ReadCompPattTbl, &CStoreRecall::WriteCompPattTbl},
    {"LIN", "PAT", DDT_LIN_PATTERN_TBL, &CStoreRecall::ReadCompPattTbl, &CStoreRecall::WriteCompPattTbl},
    {"ML", "PAT", DDT_PATT_PREDEF_DATA, &CStoreRecall::ReadMLPattTbl, &CStoreRecall::WriteMLPattTbl},
};

// One reader and writer may serve several entries; each reader checks the type against its own
// accepted list. AHP and FHP each appear twice, with the kinds FIX and VAR.
const CStoreRecall::tblFilesInf_t CStoreRecall::modTablesFilesInfo_[10] = {
    {"ASK", "TBL", DDT_ASK_TBL, &CStoreRecall::ReadSKSymbolsList, &CStoreRecall::WriteSKSymbolsList},
    {"FSK", "TBL", DDT_FSK_TBL, &CStoreRecall::ReadSKSymbolsList, &CStoreRecall::WriteSKSymbolsList},
    {"AHP", "FIX", DDT_AHOP_FIXED_TBL, &CStoreRecall::ReadFixDwtmHopData, &CStoreRecall::WriteFixDwtmHopData},
    {"AHP", "VAR", DDT_AHOP_VAR_TBL, &CStoreRecall::ReadVarDwtmHopData, &CStoreRecall::WriteVarDwtmHopData},
    {"FHP", "FIX", DDT_FHOP_FIXED_TBL, &CStoreRecall::ReadFixDwtmHopData, &CStoreRecall::WriteFixDwtmHopData},
    {"FHP", "VAR", DDT_FHOP_VAR_TBL, &CStoreRecall::ReadVarDwtmHopData, &CStoreRecall::WriteVarDwtmHopData},
    {"PSK", "TBL", DDT_PSK_TBL, &CStoreRecall::ReadSKSymbolsList, &CStoreRecall::WriteSKSymbolsList},
    {"PSK", "USR", DDT_PSK_USR_TBL, &CStoreRecall::ReadNpskUsrTbl, &CStoreRecall::WriteNpskUsrTbl},
    {"QAM", "TBL", DDT_NQAM_TBL, &CStoreRecall::ReadSKSymbolsList, &CStoreRecall::WriteSKSymbolsList},
    {"QAM", "USR", DDT_NQAM_USR_TBL, &CStoreRecall::ReadNqamUsrTbl, &CStoreRecall::WriteNqamUsrTbl},
};

// --- drivers ---

std::uint16_t CStoreRecall::StoreModulatTables(unsigned short channel, CWavGenUnit& unit,
                                               const std::string& date) const {
  // The driver name is used in the guard's report and the warnings.
  return StoreTables("StoreModulatTables", modTablesFilesInfo_, channel, unit, date);
}

std::uint16_t CStoreRecall::StorePattTables(unsigned short channel, CWavGenUnit& unit, const std::string& date) const {
  return StoreTables("StorePattTables", pattTablesFilesInfo_, channel, unit, date);
}

std::uint16_t CStoreRecall::RecallModulatTables(unsigned short channel, CWavGenUnit& unit) {
  return RecallTables("RecallModulatTables", modTablesFilesInfo_, channel, unit);
}

std::uint16_t CStoreRecall::RecallPattTables(unsigned short channel, CWavGenUnit& unit) {
  return RecallTables("RecallPattTables", pattTablesFilesInfo_, channel, unit);
}

// For each entry, the old file is deleted first, so a table that is empty now leaves no stale file
// behind. A failing entry is logged and the loop goes on to the next one; the last failing row is
// kept in `result`.
std::uint16_t CStoreRecall::StoreTables(const char* driver, std::span<const tblFilesInf_t> infos,
                                        unsigned short channel, CWavGenUnit& unit, const std::string& date) const {
  std::uint16_t result = 0;
  const std::uint16_t row = store_recall::Guarded(driver, kRowStoreFailed, [&]() -> std::uint16_t {
    for (const tblFilesInf_t& info : infos) {
      std::uint16_t failed = 0;
      std::string text;
      // The backslash keeps the dot literal in the file pattern.
      const std::string pattern = Format("%s_%s%u\\.TXT", info.name, info.kind, channel);
      if (const std::uint16_t r = CPathUtils::DeleteFilesFromDir(m_workDir, pattern.c_str()); r != 0) {
        failed = r;
        text = "DeleteFilesFromDir() failed";
      } else {
        std::uint32_t count = 0;
        std::uint32_t rowSize = 0;
        const void* rows = unit.GetTable(channel, info.dataType, count, rowSize);
        // An empty table is skipped after its old file was deleted.
        if (count == 0) continue;
        text = Format("%s_%s%u.TXT", info.name, info.kind, channel);
        // The file is written under the work directory through the entry's writer member pointer.
        failed = (this->*info.write)(StringUtils::MakeDirPath(m_workDir) + text, info.name, date, rows, count);
      }
      if (failed != 0) {
        LOG_WRN("CStoreRecall::%s() (line=%d): %s (%s).\n", driver, __LINE__, GetErrMsgStr(failed), text.c_str());
        result = failed;
      }
    }
    return result;
  });
  // Guarded answers kRowStoreFailed when something escaped its lambda. In that case the row of a
  // table that had already failed is more specific, so it is returned instead. For example, a
  // kRowWrite from FSK followed by an escaped failure gives kRowWrite.
  return row == kRowStoreFailed && result != 0 ? result : row;
}

// One CFwTblBuff serves every entry; each reader resizes it for its own type. An entry with no
// matching file is skipped and leaves the unit's table as it was.
std::uint16_t CStoreRecall::RecallTables(const char* driver, std::span<const tblFilesInf_t> infos,
                                         unsigned short channel, CWavGenUnit& unit) {
  std::uint16_t result = 0;
  const std::uint16_t row = store_recall::Guarded(driver, kRowRestoreFailed, [&]() -> std::uint16_t {
    CFwTblBuff buffer;
    for (const tblFilesInf_t& info : infos) {
      std::uint16_t failed = 0;
      std::string text;
      std::vector<std::string> files;
      const std::string pattern = Format("%s_%s%u\\.TXT", info.name, info.kind, channel);
      if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, pattern, true, true, &files); r != 0) {
        failed = r;
        text = "ListFilesInDir() failed";
      } else if (files.empty()) {
        continue;
      } else {
        // Only the first name listed is read.
        text = files.front();
        unsigned long count = 0;
        failed = (this->*info.read)(StringUtils::MakeDirPath(m_workDir) + text, info.dataType, buffer, count);
        if (failed == 0) {
          std::uint16_t err = 0;
          // The size is given in bytes: the row count times TableRowSz of the buffer.
          const std::uint16_t answer =
              unit.UpdateTable(channel, info.dataType, buffer.Data(),
                               static_cast<std::uint32_t>(count * buffer.TableRowSz()), true, err);
          // An answer of 2 without an error row of its own counts as kRowIllegalTable.
          if (answer == 2 && err == 0) err = kRowIllegalTable;
          failed = err;
        }
      }
      if (failed != 0) {
        LOG_WRN("CStoreRecall::%s() (line=%d): %s (%s).\n", driver, __LINE__, GetErrMsgStr(failed), text.c_str());
        result = failed;
      }
    }
    return result;
  });
  // Picks the result exactly as StoreTables does, with kRowRestoreFailed as the fallback.
  return row == kRowRestoreFailed && result != 0 ? result : row;
}

// --- writers ---

std::uint16_t CStoreRecall::WriteCompPattTbl(const std::string& path, const std::string& name,
                                             const std::string& date, const void* rows, unsigned long count) const {
  // Each row is digpattdata_t::kSize bytes long, with a float level at kLevelOffset and a double
  // dwell time at kDwellOffset. For example, -2.5 and 0.25 print as "-2.5 0.25".
  return WriteTableFile("WriteCompPattTbl", path, "# %s-Pattern Table\n",
                        "#  \n# each row contains two values:\n#  - level (volts)\n#  - dwell-time (sec)\n"
                        "# (representing single pattern base unit)\n",
                        kLongRule, name, date, rows, count, [](std::FILE* f, const unsigned char* bytes, unsigned long i) {
                          const unsigned char* row = bytes + i * digpattdata_t::kSize;
                          float level;
                          // Copied with memcpy because the level may sit at any byte offset.
                          std::memcpy(&level, row + digpattdata_t::kLevelOffset, sizeof level);
                          return std::fprintf(f, "%.9g %.17g\n", static_cast<double>(level),
                                              DoubleAt(row, digpattdata_t::kDwellOffset));
                        });
}

std::uint16_t CStoreRecall::WriteMLPattTbl(const std::string& path, const std::string& name, const std::string& date,
                                           const void* rows, unsigned long count) const {
  // Each byte is printed as its character on a line of its own. ReadMLPattTbl reads every
  // character that is not a space, tab or comma back as one byte.
  return WriteTableFile("WriteMLPattTbl", path, "# %s symbols-list\n", "", kShortRule, name, date, rows, count,
                        [](std::FILE* f, const unsigned char* bytes, unsigned long i) {
                          return std::fprintf(f, "%c\n", bytes[i]);
                        });
}

std::uint16_t CStoreRecall::WriteSKSymbolsList(const std::string& path, const std::string& name,
                                               const std::string& date, const void* rows, unsigned long count) const {
  return WriteTableFile("WriteSKSymbolsList", path, "# %s symbols-list\n", "", kShortRule, name, date, rows, count,
                        [](std::FILE* f, const unsigned char* bytes, unsigned long i) {
                          // For example, the byte 10 prints as "0x0a", which ReadSKSymbolsList
                          // reads back with strtoul base 0.
                          return std::fprintf(f, "0x%02x\n", unsigned{bytes[i]});
                        });
}

namespace {

// Row `i` of a table of doubles starts at byte i * 8.
int PrintOneDouble(std::FILE* f, const unsigned char* bytes, unsigned long i) {
  return std::fprintf(f, "%.17g\n", DoubleAt(bytes, i * sizeof(double)));
}

int PrintTwoDoubles(std::FILE* f, const unsigned char* bytes, unsigned long i) {
  // Row `i` starts at i * 16; its second value sits 8 bytes further on.
  return std::fprintf(f, "%.17g %.17g\n", DoubleAt(bytes, i * sizeof(Pair)), DoubleAt(bytes, i * sizeof(Pair) + 8));
}

}  // namespace

std::uint16_t CStoreRecall::WriteFixDwtmHopData(const std::string& path, const std::string& name,
                                                const std::string& date, const void* rows, unsigned long count) const {
  // Fixed-dwell hop tables have one double per row.
  return WriteTableFile("WriteFixDwtmHopData", path, "# %s hop-sections (for fixed dwell-time)\n", "", kLongRule, name,
                        date, rows, count, PrintOneDouble);
}

std::uint16_t CStoreRecall::WriteVarDwtmHopData(const std::string& path, const std::string& name,
                                                const std::string& date, const void* rows, unsigned long count) const {
  // Variable-dwell hop tables have two doubles per row.
  return WriteTableFile("WriteVarDwtmHopData", path, "# %s hop-sections (with variable dwell-times)\n", "", kLongRule,
                        name, date, rows, count, PrintTwoDoubles);
}

std::uint16_t CStoreRecall::WriteNpskUsrTbl(const std::string& path, const std::string& name, const std::string& date,
                                            const void* rows, unsigned long count) const {
  return WriteTableFile("WriteNpskUsrTbl", path, "# %s (user-defined) phases (degrees)\n", "", kLongRule, name, date,
                        rows, count, PrintOneDouble);
}

std::uint16_t CStoreRecall::WriteNqamUsrTbl(const std::string& path, const std::string& name, const std::string& date,
                                            const void* rows, unsigned long count) const {
  return WriteTableFile("WriteNqamUsrTbl", path, "# %s (user-defined) constellation points (I/Q values)\n", "",
                        kLongRule, name, date, rows, count, PrintTwoDoubles);
}

// --- readers ---

std::uint16_t CStoreRecall::ReadCompPattTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                            unsigned long& count) const {
  // The level is read as a float and the dwell time as a double, separated by whitespace. Any text
  // after them is ignored.
  return ReadTableFile<digpattdata_t>(
      "ReadCompPattTbl", path, type, {DDT_FAST_PATTERN_TBL, DDT_LIN_PATTERN_TBL}, buffer, count,
      [](const std::string& line, Gathered<digpattdata_t>& rows) -> std::uint16_t {
        std::istringstream in(line);
        float level = 0;
        double dwell = 0;
        if (!(in >> level) || !(in >> dwell)) return kRowIllegalArgument;
        // digpattdata_t::Make lays the two values out in the row format that the writer reads back
        // by offset.
        rows.Add(digpattdata_t::Make(level, dwell));
        return 0;
      });
}

std::uint16_t CStoreRecall::ReadMLPattTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                          unsigned long& count) const {
  // Every character on a line that is not a separator becomes one row; "AB,C" gives 'A', 'B' and
  // 'C'. No line fails this parse.
  return ReadTableFile<std::uint8_t>("ReadMLPattTbl", path, type, {DDT_PATT_PREDEF_DATA}, buffer, count,
                                     [](const std::string& line, Gathered<std::uint8_t>& rows) -> std::uint16_t {
                                       for (const char c : line) {
                                         if (!IsSeparator(c)) rows.Add(static_cast<std::uint8_t>(c));
                                       }
                                       return 0;
                                     });
}

std::uint16_t CStoreRecall::ReadSKSymbolsList(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                              unsigned long& count) const {
  return ReadTableFile<std::uint8_t>(
      "ReadSKSymbolsList", path, type, {DDT_ASK_TBL, DDT_FSK_TBL, DDT_PSK_TBL, DDT_NQAM_TBL}, buffer, count,
      [](const std::string& line, Gathered<std::uint8_t>& rows) -> std::uint16_t {
        // Splits the line into tokens between runs of separators and adds one byte per token.
        std::size_t at = 0;
        while (at < line.size()) {
          while (at < line.size() && IsSeparator(line[at])) ++at;
          if (at == line.size()) break;
          std::size_t end = at;
          while (end < line.size() && !IsSeparator(line[end])) ++end;
          // A token starts with an unsigned C number ("0x" hexadecimal, leading 0 octal);
          // what follows the number inside the token is ignored.
          const std::string token = line.substr(at, end - at);
          // Only a leading digit is accepted, so "-1", which strtoul would wrap, is rejected along
          // with "+5" and letters.
          if (token[0] < '0' || token[0] > '9') return kRowIllegalArgument;
          char* stop = nullptr;
          errno = 0;
          // Base 0 takes the C prefixes: "0x1F" gives 31, "017" gives 15 and "9" gives 9.
          const unsigned long value = std::strtoul(token.c_str(), &stop, 0);
          // ERANGE, a token with no digits, or a value above one byte fails the line; "0x100"
          // (256) is rejected.
          if (errno != 0 || stop == token.c_str() || value > 255) return kRowIllegalArgument;
          rows.Add(static_cast<std::uint8_t>(value));
          // Scanning resumes at the separator after the token, whatever strtoul left unread inside
          // it.
          at = end;
        }
        return 0;
      });
}

std::uint16_t CStoreRecall::ReadFixDwtmHopData(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                               unsigned long& count) const {
  // One double per row; the accepted types are the two fixed-dwell hop tables.
  return ReadTableFile<double>("ReadFixDwtmHopData", path, type, {DDT_FHOP_FIXED_TBL, DDT_AHOP_FIXED_TBL}, buffer,
                               count, NumberRows<1, double>([](const std::array<double, 1>& v) { return v[0]; }));
}

std::uint16_t CStoreRecall::ReadVarDwtmHopData(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                               unsigned long& count) const {
  // Two doubles per row make one Pair, for the two variable-dwell hop tables.
  return ReadTableFile<Pair>("ReadVarDwtmHopData", path, type, {DDT_FHOP_VAR_TBL, DDT_AHOP_VAR_TBL}, buffer, count,
                             NumberRows<2, Pair>([](const std::array<double, 2>& v) { return Pair{v[0], v[1]}; }));
}

std::uint16_t CStoreRecall::ReadNpskUsrTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                           unsigned long& count) const {
  // One phase value per row.
  return ReadTableFile<double>("ReadNpskUsrTbl", path, type, {DDT_PSK_USR_TBL}, buffer, count,
                               NumberRows<1, double>([](const std::array<double, 1>& v) { return v[0]; }));
}

std::uint16_t CStoreRecall::ReadNqamUsrTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                           unsigned long& count) const {
  return ReadTableFile<Pair>("ReadNqamUsrTbl", path, type, {DDT_NQAM_USR_TBL}, buffer, count,
                             NumberRows<2, Pair>([](const std::array<double, 2>& v) { return Pair{v[0], v[1]}; }));
}

// Tables of the instrument link: written as definite-length blocks followed by the
// instrument's error queue, read back line by line with the table-line query.
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/LeBytes.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/S_TblArgs.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "pc/control/Core.h"
#include "pc/control/FieldNumbers.h"
#include "pc/control/LinkRows.h"
#include "pc/control/ScpiReplyParse.h"
#include "pc/control/TableTransfer.h"
#include "pc/control/TableTypes.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

// Far more than any error queue of the instrument holds: a peer that answers errors for
// ever does not hold the front panel for ever.
constexpr int kMaxErrorReads = 100;

// A line of digital data is 256 bytes, 344 characters of Base64: more than the 256 bytes
// of the other lines.
constexpr std::uint32_t kLineReplySize = 512;

void putFloat(std::uint8_t* p, double v) { LePut32(p, std::bit_cast<std::uint32_t>(static_cast<float>(v))); }

void putDouble(std::uint8_t* p, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  LePut32(p, static_cast<std::uint32_t>(bits));
  LePut32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

// The fields of a table line by their layout; a field that is missing or no number is
// 0 in the row and makes the line 17.
class LineFields {
 public:
  explicit LineFields(const std::vector<std::string>& fields) : m_fields(fields) {}
  unsigned long long integer(std::size_t k) {
    std::optional<unsigned long long> v;
    if (k < m_fields.size()) v = UnsignedField(m_fields[k], 10);
    if (!v) m_bad = true;
    return v.value_or(0);
  }
  double real(std::size_t k) {
    std::optional<double> v;
    if (k < m_fields.size()) v = RealField(m_fields[k]);
    if (!v) m_bad = true;
    return v.value_or(0.0);
  }
  bool bad() const { return m_bad; }

 private:
  const std::vector<std::string>& m_fields;
  bool m_bad = false;
};

// Fills the row of a table line (rowSize bytes, zeroed); false when a field was missing.
bool fillRow(const TableType& t, const std::vector<std::string>& fields, std::uint8_t* row) {
  LineFields f(fields);
  switch (t.layout) {
    case TableLayout::Sequence: {
      const auto segment = static_cast<std::uint16_t>(f.integer(0));
      const auto repetitions = static_cast<std::uint32_t>(f.integer(1));
      const std::uint8_t jump = f.integer(2) != 0 ? 1 : 0;
      const DWL_SEQ_TBL_INF r = DWL_SEQ_TBL_INF::make(repetitions, segment, jump);
      std::memcpy(row, r.bytes, sizeof r.bytes);
      break;
    }
    case TableLayout::LevelDwell:
      putFloat(row + LevelDwellRow::kLevel, f.real(0));
      putDouble(row + LevelDwellRow::kDwell, f.real(1));
      break;
    case TableLayout::Byte: row[0] = static_cast<std::uint8_t>(f.integer(0)); break;
    case TableLayout::Pod:
      // The instrument's line is delay, high level, low level, state.
      putDouble(row + PodRow::kDelay, f.real(0));
      putFloat(row + PodRow::kHigh, f.real(1));
      putFloat(row + PodRow::kLow, f.real(2));
      row[PodRow::kState] = static_cast<std::uint8_t>(f.integer(3));
      break;
    case TableLayout::Double: putDouble(row, f.real(0)); break;
    case TableLayout::TwoDoubles:
      putDouble(row + TwoDoublesRow::kFirst, f.real(0));
      putDouble(row + TwoDoublesRow::kSecond, f.real(1));
      break;
    case TableLayout::DigitalChunk: break;
  }
  return !f.bad() && fields.size() >= t.fields;
}

// One table-line query: 0 with the reply, 121 for "NA", or the transaction's row.
std::uint16_t queryTableLine(Core& core, std::uint16_t type, std::uint32_t line, char (&reply)[kLineReplySize]) {
  char query[40];  // room for any type and line number
  std::snprintf(query, sizeof query, ":TABL:LINE:READ %u,%lu?", static_cast<unsigned>(type),
                static_cast<unsigned long>(line));
  const std::uint16_t row = core.DoQuery(query, reply, sizeof reply);
  if (row != 0) return row;
  return std::strcmp(reply, "NA") == 0 ? kRowNotApplicable : 0;
}

// Empties the instrument's error queue, each row logged with `format` (function, line,
// message): the first error row, 124 when the link failed.
std::uint16_t drainErrors(Core& core, const char* format) {
  std::uint16_t first = 0;
  for (int i = 0; i < kMaxErrorReads; ++i) {
    const std::uint16_t row = core.ReadDevError();
    if (row == 0) return first;
    if (row == kRowCommunication) return row;
    write_trace(format, "Core::WriteTable", __LINE__, GetErrMsgStr(row));
    if (first == 0) first = row;
  }
  write_trace("ERR: %s() (%d): the error queue still answers after %d reads; stopped.\n", "Core::WriteTable",
              __LINE__, kMaxErrorReads);
  return first;
}

}  // namespace

std::uint16_t WriteTableBlock(Core& core, const void* data, std::uint16_t type, std::uint32_t length) {
  const TableType* t = FindTableType(type);
  if (t == nullptr || t->writeKeyword == nullptr) return kRowIllegalValue;
  if (data == nullptr) length = 0;
  char digits[16];
  const int d = std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(length));
  char header[64];
  std::snprintf(header, sizeof header, "%s #%d%s", t->writeKeyword, d, digits);
  const std::uint16_t row = core.SendBlockToDev(header, static_cast<std::uint32_t>(std::strlen(header)));
  if (row != 0) return row;
  return core.SendBlockToDev(data, length);
}

std::uint16_t ReadTableLength(const std::vector<std::string>& fields, std::uint32_t* rowCount) {
  const std::optional<unsigned long long> count = fields.empty() ? std::nullopt : UnsignedField(fields[0], 10);
  if (!count || *count > 0xFFFFFFFFull) return kRowOutOfRange;
  if (rowCount != nullptr) *rowCount = static_cast<std::uint32_t>(*count);
  return 0;
}

std::uint16_t ReadTableLine(std::uint32_t line, Core& core, std::uint16_t type, void* dest, std::uint32_t destSize,
                            std::uint32_t* rowSize) {
  const TableType* t = FindTableType(type);
  if (t == nullptr) return kRowIllegalValue;
  if (dest == nullptr) destSize = 0;
  const bool chunk = t->layout == TableLayout::DigitalChunk;
  if (rowSize != nullptr && !chunk) *rowSize = t->rowSize;
  char reply[kLineReplySize];
  std::uint16_t row = queryTableLine(core, type, line, reply);
  if (row != 0) return row;
  const std::vector<std::string> fields = SplitResponse(reply);
  if (chunk) {
    if (fields.empty()) return kRowOutOfRange;
    // Decoded into the zero-filled buffer; a chunk larger than the buffer is not decoded.
    const std::uint32_t n = base64_decode(fields[0].c_str(), dest, destSize);
    if (n > destSize) {
      if (rowSize != nullptr) *rowSize = 0;
      return kRowWriteOverflow;
    }
    if (rowSize != nullptr) *rowSize = n;
    return 0;
  }
  std::uint8_t bytes[PodRow::kSize] = {};
  static_assert(PodRow::kSize >= TwoDoublesRow::kSize && PodRow::kSize >= LevelDwellRow::kSize);
  row = fillRow(*t, fields, bytes) ? 0 : kRowOutOfRange;
  if (destSize >= t->rowSize) std::memcpy(dest, bytes, t->rowSize);
  return row;
}

std::uint16_t ReadTableRows(std::uint16_t type, std::uint32_t* rowSize, Core& core, void* buffer, std::uint32_t size,
                            std::uint32_t* rowCount) {
  if (rowSize != nullptr) *rowSize = 1;
  if (rowCount != nullptr) *rowCount = 0;
  if (buffer == nullptr) size = 0;
  if (type == DDT_DIG_OUT_DATA) {
    // The instrument reads its chunk at its own front panel's read offset: set it first.
    char setting[48];
    std::snprintf(setting, sizeof setting, ":DIG:OFFS %lu", static_cast<unsigned long>(core.GetDPodRdOffset()));
    const std::uint16_t row = core.DoCommand(setting);
    if (row != 0) return row;
    if (size != 0) std::memset(buffer, 0, size);
    return ReadTableLine(core.GetDPodRdOffset(), core, type, buffer, size, rowSize);
  }
  const TableType* t = FindTableType(type);
  if (t == nullptr) return kRowIllegalValue;
  if (rowSize != nullptr) *rowSize = t->rowSize;
  char reply[kLineReplySize];
  std::uint16_t row = queryTableLine(core, type, 0, reply);
  std::uint32_t count = 0;
  if (row == 0) row = ReadTableLength(SplitResponse(reply), &count);
  if (row != 0) return row;
  if (rowCount != nullptr) *rowCount = count;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::uint32_t offset = 0;
  for (std::uint32_t line = 1; row == 0 && line <= count && offset + t->rowSize <= size; ++line) {
    row = ReadTableLine(line, core, type, bytes + offset, size - offset, nullptr);
    offset += t->rowSize;
  }
  return row;
}

std::uint16_t Core::WriteTable(const S_TblWrArgs* args) {
  if (args == nullptr) return 0;
  std::uint16_t row = kRowRejected;
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      try {
        row = writeTable(*args);
      } catch (const std::exception& e) {
        row = kRowUndefined;
        write_trace("ERR: %s() (%d): %s (%s).\n", "Core::WriteTable", __LINE__, GetErrMsgStr(row), e.what());
      } catch (...) {
        row = kRowUndefined;
        write_trace("ERR: %s() (%d): %s (unknown exception).\n", "Core::WriteTable", __LINE__, GetErrMsgStr(row));
      }
    }
  }
  if (row != 0) write_trace("ERR: %s() (%d): %s.\n", "Core::WriteTable", __LINE__, GetErrMsgStr(row));
  m_lastResult = row;
  return row;
}

std::uint16_t Core::writeTable(const S_TblWrArgs& args) {
  const std::uint64_t length = static_cast<std::uint64_t>(args.count) * args.itemSize;
  const TableType* t = FindTableType(args.type);
  // A type that cannot be written or a length beyond 32 bits sends nothing.
  std::uint16_t row = length > 0xFFFFFFFFull || t == nullptr || t->writeKeyword == nullptr ? kRowIllegalValue : 0;
  // The instrument reports what it made of the block in its error queue, behind whatever
  // earlier commands (of this panel or of another client) left there: that is emptied
  // first, so that the table's result is its own.
  if (row == 0 && drainErrors(*this, "WRN: %s() (%d): %s (queued before the table; dropped).\n") == kRowCommunication) {
    row = kRowCommunication;
  }
  if (row == 0) row = WriteTableBlock(*this, args.data, args.type, static_cast<std::uint32_t>(length));
  if (row == 0) row = drainErrors(*this, "ERR: %s() (%d): %s.\n");
  if (row != 0) {
    m_devStateKnown = false;
    sendGuiCmd(kGuiCmdRedrawRemSymbol, 0);
  }
  if (row != kRowCommunication) {
    const std::uint16_t state = AfterSetValue(0);
    if (state != 0) {
      write_trace("ERR: %s() (%d): %s\n", "Core::WriteTable", __LINE__, GetErrMsgStr(state));
      if (row == 0) row = state;
    }
  }
  return row;
}

std::uint16_t Core::ReadTable(S_TblRdArgs* args) {
  if (args == nullptr) return 0;
  args->count = 0;
  args->itemSize = 1;
  std::uint16_t row = kRowRejected;
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      try {
        row = ReadTableRows(args->type, &args->itemSize, *this, args->buffer, args->bufferSize, &args->count);
      } catch (const std::exception& e) {
        row = kRowUndefined;
        write_trace("ERR: %s() (%d): %s (%s).\n", "Core::ReadTable", __LINE__, GetErrMsgStr(kRowRejected), e.what());
      } catch (...) {
        row = kRowUndefined;
        write_trace("ERR: %s() (%d): %s (unknown exception).\n", "Core::ReadTable", __LINE__,
                    GetErrMsgStr(kRowRejected));
      }
    }
  }
  if (row != 0) write_trace("ERR: %s() (%d): %s.\n", "Core::ReadTable", __LINE__, GetErrMsgStr(row));
  return row;
}

}  // namespace pc

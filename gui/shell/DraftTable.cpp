/*
 * Keeps one shared draft buffer for the table screens. HW_getDraftTable fills it from the
 * instrument for a table type and hands out a pointer to its rows; the screens edit those rows in
 * place; HW_updateTable stores the edited row count and, when asked, writes the rows back.
 * Sequence and modulation tables travel in the instrument's own row layout. Pattern tables are
 * converted to and from the instrument's 12-byte rows, and pod delays are scaled between seconds
 * and picoseconds in both directions. Because the draft holds one table at a time, HW_updateTable
 * accepts only the type last read, and each read or HW_ResetDraftTable replaces what the previous
 * read handed out.
 */
#include "gui/shell/DraftTable.h"

#include <cstring>
#include <memory>
#include <new>

#include "firmware/instrument/DevAttArgs.h"
#include "firmware/instrument/S_TblArgs.h"
#include "firmware/waveunits/DigPodTableRecord.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace {

using KavorElectronics::WavGen::digpattdata_t;

// Error rows answered here: an allocation failure, no callback table, a type with no read or write
// path, and a bad type, row count or row size.
constexpr int kRowAllocation = 28;
constexpr int kRowUndefined = 115;
constexpr int kRowNotImplemented = 116;
constexpr int kRowIllegalArgument = 123;
constexpr std::uint16_t kIdLinPattStart = 1263;  // :PATTern:COMPoser:LINear:STARt
constexpr std::size_t kPattClearBytes = 20000;   // 1000 fast-pattern rows
// 64 words in 256 bytes, so each word is 4 bytes.
constexpr std::size_t kDigOutBytes = 256;
constexpr std::uint32_t kDigOutRows = 64;
constexpr double kPicoPerSecond = 1e12;

// The draft, zeroed at program start.
struct Draft {
  // Holds the rows of only one table at a time; type says which one, and HW_updateTable refuses
  // any other type.
  alignas(8) std::uint8_t data[kDraftTblBytes];
  int type;  // DataDownloadType of the rows held; DDT_NONE at start
  // The row count that screens see and that writes send. HW_updateTable may set it above the count
  // read, up to the type's maximum.
  std::uint32_t rows;
};
Draft g_draft{};

// Guards every index into the DraftTbl arrays; a negative or too large type counts as unknown.
bool _Known(int type) { return type >= 0 && type < static_cast<int>(kDataDownloadTypeCount); }

// The sequence and modulation tables: the draft holds the instrument's own rows.
constexpr bool _InstrumentRows(int type) {
  return type == DDT_SEQ_TBL || type == DDT_ASEQ_TBL || (type >= int{DDT_ASK_TBL} && type <= int{DDT_NQAM_USR_TBL});
}

// Null for a table the draft does not hold. The read then asks only for the row count, and the
// write sends a null row pointer.
std::uint8_t* _Buffer(int type) {
  return _Known(type) && DraftTblBuffer[type] == DraftTblBuf::Draft ? g_draft.data : nullptr;
}

template <typename T>
T _Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void _Put(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Zero-filled bytes for a pattern table in the instrument's rows; null when they cannot be
// had.
std::unique_ptr<std::uint8_t[]> _PattBuffer(std::uint32_t rows) {
  // The trailing () zero-fills the bytes, and nothrow turns a failed allocation into a null result
  // instead of an exception.
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::size_t{rows} * digpattdata_t::kSize]());
}

// The hourglass in the header while the instrument works.
class BusySymbol {
 public:
  // The destructor erases the symbol, so leaving the scope by any path removes the hourglass.
  BusySymbol() { DT_DrawHGSymbol(); }
  ~BusySymbol() { DT_EraseHGSymbol(); }
  BusySymbol(const BusySymbol&) = delete;
  BusySymbol& operator=(const BusySymbol&) = delete;
};

int _Read(std::uint16_t type, void* buffer, std::uint32_t size, std::uint32_t& count, std::uint32_t& rowSize) {
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr || fw->ReadTable == nullptr) return kRowUndefined;
  S_TblRdArgs args;
  args.type = type;
  args.source = DAT_SRC_NATIVE;
  args.buffer = buffer;
  // A null buffer turns the read into a count query: with size 0, only the count and row size come
  // back.
  args.bufferSize = buffer != nullptr ? size : 0;
  const int row = fw->ReadTable(&args);
  // count and rowSize are copied out whatever the row, so callers check the row before trusting
  // them.
  count = args.count;
  rowSize = args.itemSize;
  return row;
}

int _Write(std::uint16_t type, const void* rows, std::uint32_t count, std::uint32_t rowSize) {
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr || fw->WriteTable == nullptr) return kRowUndefined;
  S_TblWrArgs args;
  args.type = type;
  args.data = rows;
  args.count = count;
  args.itemSize = rowSize;
  args.source = DAT_SRC_NATIVE;
  return fw->WriteTable(&args);
}

struct ReadResult {
  void* rows = nullptr;
  int error = 0;
};

// Sequence and modulation tables: the instrument fills the draft itself.
ReadResult _ReadDirect(int type) {
  // The draft is claimed for this type before the read, so even a failed read leaves g_draft.type
  // set and the row count at 0.
  g_draft.type = type;
  g_draft.rows = 0;
  std::uint8_t* buffer = _Buffer(type);
  std::uint32_t count = 0, rowSize = 0;
  int error = _Read(static_cast<std::uint16_t>(type), buffer, DraftTblRowSz[type] * DraftTblMaxLen[type], count,
                    rowSize);
  if (error == 0) {
    // A row size other than the draft's own is refused, and rows stays 0. A count above the
    // maximum keeps the maximum number of rows but still reports kRowIllegalArgument. Example:
    // with a maximum of 1000 and 1200 rows reported, rows becomes 1000 and the error is
    // kRowIllegalArgument.
    if (rowSize != DraftTblRowSz[type]) {
      error = kRowIllegalArgument;
    } else if (count > DraftTblMaxLen[type]) {
      g_draft.rows = DraftTblMaxLen[type];
      error = kRowIllegalArgument;
    } else {
      g_draft.rows = count;
    }
  }
  // buffer is null for a table the draft does not hold, so HW_getDraftTable then reports 0 rows
  // even though g_draft.rows holds the count.
  return {buffer, error};
}

// The pattern composers: the instrument's 12-byte rows {level, time} read into a temporary
// buffer and turned into draft rows by `convert(item, draftRow)`, in row order.
template <typename Convert>
ReadResult _ReadPattern(int type, Convert convert) {
  std::uint32_t count = 0, rowSize = 0;
  // The first read, with no buffer, learns only the row count.
  int error = _Read(static_cast<std::uint16_t>(type), nullptr, 0, count, rowSize);
  if (error != 0) return {nullptr, error};
  if (count > DraftTblMaxLen[type]) {
    count = DraftTblMaxLen[type];
    error = kRowIllegalArgument;
  }
  g_draft.rows = count;
  // An empty table needs no second read; the draft, already cleared by the caller, is returned
  // with no rows.
  if (count == 0) return {g_draft.data, error};
  const std::unique_ptr<std::uint8_t[]> items = _PattBuffer(count);
  if (!items) {
    g_draft.rows = 0;
    // Without memory the draft reports no rows, and the allocation error is returned.
    return {nullptr, kRowAllocation};
  }
  std::uint32_t again = 0;
  // The second read's count is not used; the first count, possibly clamped, decides how many rows
  // are converted. If this read fails, its error is kept, but the rows are still converted from
  // the zero-filled buffer.
  if (const int r = _Read(static_cast<std::uint16_t>(type), items.get(), count * digpattdata_t::kSize, again, rowSize);
      r != 0) {
    error = r;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    digpattdata_t item;
    std::memcpy(item.bytes, items.get() + std::size_t{i} * digpattdata_t::kSize, digpattdata_t::kSize);
    convert(item, g_draft.data + std::size_t{i} * DraftTblRowSz[type]);
  }
  return {g_draft.data, error};
}

ReadResult _ReadFastPattern() {
  // Clears the bytes of the first 1000 rows, so rows past the count read start at zero.
  std::memset(g_draft.data, 0, kPattClearBytes);
  g_draft.type = DDT_FAST_PATTERN_TBL;
  g_draft.rows = 0;
  double end = 0.0;
  return _ReadPattern(DDT_FAST_PATTERN_TBL, [&](const digpattdata_t& item, std::uint8_t* row) {
    // end is the running sum of the dwells, giving each row's end time. Example: dwells of 1e-6
    // and 2e-6 give ends of 1e-6 and 3e-6.
    end += item.Dwell();
    _Put(row + DraftFastPattRow::kLevel, item.Level());
    _Put(row + DraftFastPattRow::kDwell, item.Dwell());
    _Put(row + DraftFastPattRow::kEnd, end);
  });
}

// The linear composer's start level; 0 when it cannot be read.
float _LinPattStart() {
  S_GenAtt att;
  att.Clear();
  if (_GetAttribute(kIdLinPattStart, &att) != 0) return 0.0f;
  // The attribute may come back as a double or a float; any tag other than double is read as a
  // float.
  return att.Tag() == kGenAttDouble ? static_cast<float>(att.Value<double>()) : att.Value<float>();
}

ReadResult _ReadLinPattern() {
  std::memset(g_draft.data, 0, kPattClearBytes);
  g_draft.type = DDT_LIN_PATTERN_TBL;
  g_draft.rows = 0;
  // Each row starts at the level of the row before it, and the first row starts at the composer's
  // start level. Example: start 0 with levels 1.0 and 2.5 gives rows from 0 to 1.0 and from 1.0 to
  // 2.5.
  float previous = _LinPattStart();
  return _ReadPattern(DDT_LIN_PATTERN_TBL, [&](const digpattdata_t& item, std::uint8_t* row) {
    _Put(row + DraftLinPattRow::kStart, previous);
    _Put(row + DraftLinPattRow::kLevel, item.Level());
    _Put(row + DraftLinPattRow::kTime, item.Dwell());
    previous = item.Level();
  });
}

// The digital output data: the chunk of 64 words at the panel's read offset. When the
// instrument refuses the read (no digital segment, a read the memory refuses) the draft
// holds no rows and the refusal is returned.
ReadResult _ReadDigitalOut() {
  std::memset(g_draft.data, 0, kDigOutBytes);
  g_draft.type = DDT_DIG_OUT_DATA;
  // On success the draft reports 64 rows, whatever count the instrument returns.
  g_draft.rows = kDigOutRows;
  std::uint32_t count = 0, rowSize = 0;
  const int error = _Read(DDT_DIG_OUT_DATA, g_draft.data, kDigOutBytes, count, rowSize);
  if (error != 0) g_draft.rows = 0;
  return {error == 0 ? g_draft.data : nullptr, error};
}

// Multiplies the delay of each pod row of the draft by `factor`.
void _ScalePodDelays(std::uint32_t rows, double factor) {
  for (std::uint32_t i = 0; i < rows; ++i) {
    // Rows are stepped by dig_pod_record::kSize, and the delay is read as a double at
    // kDelayOffset. Example: 5e-9 s times 1e12 gives 5000 ps.
    std::uint8_t* delay = g_draft.data + std::size_t{i} * dig_pod_record::kSize + dig_pod_record::kDelayOffset;
    _Put(delay, _Get<double>(delay) * factor);
  }
}

// The digital-pod parameters, always as the panel's table (type 9), delays in picoseconds.
ReadResult _ReadPodParams() {
  // Both pod table types are read as the panel's type, and the draft is marked with that type.
  constexpr int kType = DDT_GUI_CH_PARAM_TBL;
  std::memset(g_draft.data, 0, DraftTblMaxLen[kType] * DraftTblRowSz[kType]);
  g_draft.type = kType;
  g_draft.rows = 0;
  std::uint32_t count = 0, rowSize = 0;
  int error = _Read(kType, g_draft.data, DraftTblMaxLen[kType] * DraftTblRowSz[kType], count, rowSize);
  if (error == 0) {
    if (count > DraftTblMaxLen[kType]) {
      count = DraftTblMaxLen[kType];
      error = kRowIllegalArgument;
    }
    g_draft.rows = count;
  }
  // Scaling runs even after a failure; rows is then 0, so nothing changes.
  _ScalePodDelays(g_draft.rows, kPicoPerSecond);
  return {g_draft.data, error};
}

ReadResult _ReadDraft(int type) {
  // Sequence and modulation types are checked before the switch; any other type without a case
  // answers kRowNotImplemented.
  if (_InstrumentRows(type)) return _ReadDirect(type);
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
      return _ReadFastPattern();
    case DDT_LIN_PATTERN_TBL:
      return _ReadLinPattern();
    case DDT_DIG_OUT_DATA:
      return _ReadDigitalOut();
    case DDT_CH_PARAM_TBL:
    case DDT_GUI_CH_PARAM_TBL:
      return _ReadPodParams();
    default:
      return {nullptr, kRowNotImplemented};
  }
}

// The first 12 bytes from `offset` of each draft row, as the instrument's pattern rows.
int _WritePattern(int type, std::size_t offset) {
  const std::uint32_t rows = g_draft.rows;
  std::unique_ptr<std::uint8_t[]> items;
  // With no rows, no buffer is made, and the write goes out with a null pointer and count 0.
  if (rows != 0) {
    items = _PattBuffer(rows);
    if (!items) return kRowAllocation;
    for (std::uint32_t i = 0; i < rows; ++i) {
      // Each draft row gives its 12 bytes from offset, packed back to back for the instrument.
      std::memcpy(items.get() + std::size_t{i} * digpattdata_t::kSize,
                  g_draft.data + std::size_t{i} * DraftTblRowSz[type] + offset, digpattdata_t::kSize);
    }
  }
  return _Write(static_cast<std::uint16_t>(type), items.get(), rows, digpattdata_t::kSize);
}

// The start level first; when the instrument refuses it, the table is left as it is.
int _WriteLinPattern() {
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr || fw->SetAttribute == nullptr) return kRowUndefined;
  _ALL_TYPE_ start{};
  // The start level comes from the first row's start column; with no rows it is 0.
  if (g_draft.rows != 0) start.fVal = _Get<float>(g_draft.data + DraftLinPattRow::kStart);
  const S_SetAttArgs args{kIdLinPattStart, SENDER_GUI, &start, 1};
  // A refused start level returns at once, so the table is written only after the start level is
  // accepted.
  if (const int row = fw->SetAttribute(&args); row != 0) return row;
  return _WritePattern(DDT_LIN_PATTERN_TBL, DraftLinPattRow::kLevel);
}

// The delays go out in seconds; the draft keeps its picoseconds exactly as edited.
int _WritePodParams() {
  const std::uint32_t rows = g_draft.rows;
  // The exact picosecond values are saved before scaling, because multiplying by 1e-12 and then by
  // 1e12 need not give back the same double. Example: 1234 ps goes out as 1.234e-9 s.
  std::array<double, DraftTblMaxLen[DDT_GUI_CH_PARAM_TBL]> kept{};
  for (std::uint32_t i = 0; i < rows; ++i) {
    kept[i] = _Get<double>(g_draft.data + std::size_t{i} * dig_pod_record::kSize + dig_pod_record::kDelayOffset);
  }
  _ScalePodDelays(rows, 1.0 / kPicoPerSecond);
  // Sent with the draft's own type, one pod record per row.
  const int row = _Write(static_cast<std::uint16_t>(g_draft.type), g_draft.data, rows, dig_pod_record::kSize);
  for (std::uint32_t i = 0; i < rows; ++i) {
    _Put(g_draft.data + std::size_t{i} * dig_pod_record::kSize + dig_pod_record::kDelayOffset, kept[i]);
  }
  return row;
}

int _WriteDraft(int type) {
  if (_InstrumentRows(type)) {
    // Written straight from the draft in the instrument's row layout; a table the draft does not
    // hold sends a null pointer.
    return _Write(static_cast<std::uint16_t>(type), _Buffer(type), g_draft.rows, DraftTblRowSz[type]);
  }
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
      return _WritePattern(type, DraftFastPattRow::kLevel);
    case DDT_LIN_PATTERN_TBL:
      return _WriteLinPattern();
    case DDT_CH_PARAM_TBL:
    case DDT_GUI_CH_PARAM_TBL:
      return _WritePodParams();
    // The digital output data has no write path and answers kRowNotImplemented.
    default:
      return kRowNotImplemented;
  }
}

}  // namespace

void HW_ResetDraftTable() {
  // Clears the whole buffer and marks no type, so HW_updateTable refuses the tables read before
  // until one is read again.
  std::memset(g_draft.data, 0, sizeof g_draft.data);
  g_draft.type = DDT_NONE;
  g_draft.rows = 0;
}

void* HW_getDraftTable(int type, std::uint32_t* rows, std::uint32_t* rowSize, std::uint32_t* maxRows) {
  ReadResult result;
  {
    // The scope ends the hourglass before any error message is shown.
    const BusySymbol busy;
    result = _ReadDraft(type);
  }
  if (result.error != 0) DT_DispErrMessage(result.error);
  const bool known = _Known(type);
  // rows is 0 when no pointer is handed out, even if g_draft.rows holds a count. The row size and
  // maximum come from the tables for any known type, failed reads included.
  if (rows != nullptr) *rows = result.rows != nullptr ? g_draft.rows : 0;
  if (rowSize != nullptr) *rowSize = known ? DraftTblRowSz[type] : 0;
  if (maxRows != nullptr) *maxRows = known ? DraftTblMaxLen[type] : 0;
  // Points into the shared draft, whose contents the next read or reset replaces.
  return result.rows;
}

int HW_updateTable(int type, std::uint32_t rows, int write) {
  // Only the type last read can be updated, with at most its maximum rows; anything else is shown
  // and refused without changing the draft.
  if (!_Known(type) || type != g_draft.type || rows > DraftTblMaxLen[type]) {
    DT_DispErrMessage(kRowIllegalArgument);
    return kRowIllegalArgument;
  }
  // The row count is kept even without a write, so a later write sends this many rows.
  g_draft.rows = rows;
  // Any write value other than 1 stores the count and answers 0 without calling the instrument.
  if (write != 1) return 0;
  int row = 0;
  {
    const BusySymbol busy;
    row = _WriteDraft(type);
  }
  // The write's row is shown the same way as a setting's, together with any pending instrument
  // error.
  return _ShowSetResult(row);
}

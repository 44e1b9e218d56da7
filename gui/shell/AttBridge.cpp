/*
 * Sends the front panel's attribute queries, settings, table-length reads and text reads to the
 * instrument through the firmware callback table, checking that the table and the entry it needs
 * exist before each call. Queries go through _Query, which passes only the answer records.
 * Settings go through _Set, which wraps the call in the hourglass and then hands the error row to
 * _ShowSetResult. _ShowSetResult asks the table how to show that row and any pending instrument
 * error, and decides whether the header's error symbol stays. Reads that can fail show their error
 * row through DT_DispErrMessage and answer a neutral value instead.
 */
#include "gui/shell/AttBridge.h"

#include <cstring>

#include "firmware/instrument/DevAttArgs.h"
#include "firmware/instrument/S_TblArgs.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"

namespace {

// Answered whenever the callback table or the entry a call needs is missing.
constexpr int kRowUndefined = 115;
constexpr std::uint16_t kIdActiveChannel = 1002;  // :INSTrument:SELect
constexpr std::uint16_t kIdSegmentPoints = 1223;  // :TRACe:POINts, the active segment's length
// The table type that HW_getTableLen answers from the segment-points attribute instead of from a
// table read.
constexpr int kTableSegmentLength = 7;

// The table with the entry the caller needs, or null.
template <typename Fn>
const FwCB* _Fw(Fn FwCB::*entry) {
  // The entry is given as a pointer to member, so one check serves every callback. A table whose
  // entry is null counts as no table, and callers test only the returned pointer.
  const FwCB* fw = GUI_GetFwCB();
  return fw != nullptr && fw->*entry != nullptr ? fw : nullptr;
}

// Passes no input values and no text buffer, only out and count as the answer records. A null out
// with count 0 still runs the query but gives it nowhere to answer.
int _Query(std::uint16_t id, S_GenAtt* out, std::uint8_t count) {
  const FwCB* fw = _Fw(&FwCB::GetAttribute);
  if (fw == nullptr) return kRowUndefined;
  S_GetAttArgs args;
  args.cmdId = id;
  args.sender = SENDER_GUI;
  args.values = nullptr;
  args.count = 0;
  args.atts = out;
  args.nAtts = count;
  args.text = nullptr;
  args.textSize = 0;
  return fw->GetAttribute(&args);
}

// The value's own width of the 8-byte field is kept, the rest cleared; a double strictly
// between 0 and 1e-8 is rounded to whole picoseconds.
void _NormalizeAttValue(S_GenAtt* att) {
  // A null record passes through untouched; HW_SetValue then sends the command with no value.
  if (att == nullptr) return;
  std::size_t width = S_GenAtt::kValueSize;
  // Tags not listed here, double among them, keep all 8 bytes.
  switch (att->Tag()) {
    case kGenAttS8:
    case kGenAttU8:
      width = 1;
      break;
    case kGenAttS16:
    case kGenAttU16:
      width = 2;
      break;
    case kGenAttFloat:
    case kGenAttU32:
    case kGenAttS32:
    case 9:
      width = 4;
      break;
    default:
      break;
  }
  // For a 16-bit value the width is 2, so the 6 bytes after it are zeroed. Leftovers of an
  // earlier, wider value therefore never travel in the 8 bytes that HW_SetValue copies out.
  std::memset(att->bytes + S_GenAtt::kValueOffset + width, 0, S_GenAtt::kValueSize - width);
  if (att->Tag() == kGenAttDouble) {
    const double v = att->Value<double>();
    // Rounds half up to whole picoseconds. Example: 1.2345e-9 gives 1234.5 + 0.5, cut to 1235, and
    // is stored back as 1.235e-9. Zero, negatives and values of 1e-8 or more are left as they are.
    if (v > 0.0 && v < 1e-8) att->SetValue(static_cast<std::uint32_t>(v * 1e12 + 0.5) / 1e12);
  }
}

int _Set(std::uint16_t id, const _ALL_TYPE_* values, std::uint8_t count) {
  const FwCB* fw = _Fw(&FwCB::SetAttribute);
  if (fw == nullptr) return kRowUndefined;
  const S_SetAttArgs args{id, SENDER_GUI, values, count};
  // The hourglass covers only the setting itself; it is erased before the result is shown.
  DT_DrawHGSymbol();
  const int row = fw->SetAttribute(&args);
  DT_EraseHGSymbol();
  // Answers the setting's own row; _ShowSetResult only displays it.
  return _ShowSetResult(row);
}

// How the error table shows a row: whether at all, its display class, time and symbol.
struct Display {
  bool shown = false;
  std::int32_t kind = 3;
  std::uint32_t ms = 2000;
  std::uint8_t symbol = 0;
};
Display _DisplayOf(const FwCB& fw, int row) {
  Display d;
  // A row counts as shown only when the table has GetErrDispParams and it answers true for that
  // row. Only then do the kind, time and symbol it writes matter.
  d.shown = fw.GetErrDispParams != nullptr &&
            fw.GetErrDispParams(static_cast<std::uint32_t>(row), &d.kind, &d.ms, &d.symbol);
  return d;
}

// Busy symbol around one call into the instrument.
template <typename Call>
auto _Busy(Call call) {
  // The result is held so the hourglass is erased before it is returned; callers show any error
  // after the hourglass is gone.
  DT_DrawHGSymbol();
  const auto result = call();
  DT_EraseHGSymbol();
  return result;
}

}  // namespace

// A null out asks for zero records, so the query runs but nothing is written.
int _GetAttribute(std::uint16_t id, S_GenAtt* out) { return _Query(id, out, out != nullptr ? 1 : 0); }

int HW_GetValue(std::uint16_t id, S_GenAtt* out) { return _GetAttribute(id, out); }

long HW_GetWholeValue(std::uint16_t id) {
  S_GenAtt att;
  att.Clear();
  // The record starts cleared. Any nonzero row answers 0 without reading it.
  if (HW_GetValue(id, &att) != 0) return 0;
  return HW_WholeOf(att);
}

long HW_WholeOf(const S_GenAtt& att) {
  // Each tag is read at its own width and sign. Float and double are cut toward zero, so -2.7
  // gives -2; any other tag answers 0.
  switch (att.Tag()) {
    case kGenAttS8:
      return att.Value<std::int8_t>();
    case kGenAttU8:
      return att.Value<std::uint8_t>();
    case kGenAttS16:
      return att.Value<std::int16_t>();
    case kGenAttU16:
      return att.Value<std::uint16_t>();
    case kGenAttS32:
      return att.Value<std::int32_t>();
    case kGenAttU32:
      return static_cast<long>(att.Value<std::uint32_t>());
    case kGenAttFloat:
      return static_cast<long>(att.Value<float>());
    case kGenAttDouble:
      return static_cast<long>(att.Value<double>());
    default:
      return 0;
  }
}

std::uint32_t HW_ChoiceIndexOf(const S_GenAtt& value) {
  // Only U8 and U16 are read at their own width; every other tag is read as 32 unsigned bits.
  switch (value.Tag()) {
    case kGenAttU8:
      return value.Value<std::uint8_t>();
    case kGenAttU16:
      return value.Value<std::uint16_t>();
    default:
      return value.Value<std::uint32_t>();
  }
}

int HW_GetValueEx(std::uint16_t id, S_GenAtt* out, std::uint8_t count) { return _Query(id, out, count); }

int HW_SetValue(std::uint16_t id, S_GenAtt* value) {
  // The normalisation happens in place, so the caller's record is changed too.
  _NormalizeAttValue(value);
  // The executor reads the values as aligned 8-byte elements: the record's value field
  // (at offset 4) is copied out, not pointed to.
  _ALL_TYPE_ aligned{};
  // A null value copies nothing, and _Set gets a null array with count 0.
  if (value != nullptr) std::memcpy(&aligned, value->bytes + S_GenAtt::kValueOffset, S_GenAtt::kValueSize);
  return _Set(id, value != nullptr ? &aligned : nullptr, value != nullptr ? 1 : 0);
}

// No normalisation is done here; the values go out as the caller gave them.
int HW_SetValueEx(std::uint16_t id, const _ALL_TYPE_* values, std::uint8_t count) { return _Set(id, values, count); }

int _ShowSetResult(int row) {
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr) return row;
  // Read before the row is displayed, so a pending error that differs from row can be shown as
  // well.
  const int pending = fw->GetFwStatus != nullptr ? fw->GetFwStatus() : 0;
  bool erase = true;
  std::int32_t shownKind = -1;
  // Row 0 shows nothing by itself, but a pending error may still be shown.
  if (row != 0) {
    const Display d = _DisplayOf(*fw, row);
    if (d.shown) {
      shownKind = d.kind;
      DT_NotifyErr(d.kind, d.ms, d.symbol);
      // A shown row with a nonzero symbol keeps the header's error symbol; otherwise the symbol is
      // erased at the end.
      if (d.symbol != 0) erase = false;
    }
  }
  // A pending error equal to row was already handled above. Its message is also skipped when its
  // display class matches the one just shown, but its symbol still counts. Example: row 0 with
  // pending 0 shows nothing and erases the symbol.
  if (pending != 0 && pending != row) {
    const Display d = _DisplayOf(*fw, pending);
    if (d.shown) {
      if (d.kind != shownKind) DT_NotifyErr(d.kind, d.ms, d.symbol);
      if (d.symbol != 0) erase = false;
    }
  }
  if (erase) DT_EraseErrorSymbol();
  return row;
}

int HW_GetStatus() {
  const FwCB* fw = _Fw(&FwCB::GetFwStatus);
  // Without the entry this answers 115 rather than 0.
  return fw != nullptr ? fw->GetFwStatus() : kRowUndefined;
}

int HW_GetError() {
  const FwCB* fw = _Fw(&FwCB::GetLastCmdErr);
  // Asks for the last error of the GUI sender only.
  return fw != nullptr ? fw->GetLastCmdErr(SENDER_GUI) : kRowUndefined;
}

std::uint16_t HW_GetActChannel() {
  S_GenAtt att;
  att.Clear();
  // Any failed read falls back to channel 1.
  if (_GetAttribute(kIdActiveChannel, &att) != 0) return 1;
  return att.Value<std::uint16_t>();
}

int HW_getTableLen(int type) {
  int length = 0;
  // Both branches run under the hourglass, and any error is shown only after the hourglass is
  // erased.
  const int row = _Busy([&] {
    if (type == kTableSegmentLength) {
      S_GenAtt att;
      att.Clear();
      // length is taken even when the read fails, but it is then discarded below.
      const int r = _GetAttribute(kIdSegmentPoints, &att);
      length = static_cast<int>(att.Value<std::uint32_t>());
      return r;
    }
    const FwCB* fw = _Fw(&FwCB::ReadTable);
    if (fw == nullptr) return kRowUndefined;
    S_TblRdArgs args;
    // A null buffer with size 0 asks only for the row count; no row data is copied.
    args.type = static_cast<std::uint16_t>(type);
    args.buffer = nullptr;
    args.bufferSize = 0;
    const int r = fw->ReadTable(&args);
    length = static_cast<int>(args.count);
    return r;
  });
  // On failure the message is shown and 0 is answered, so 0 can also mean an empty table.
  if (row == 0) return length;
  DT_DispErrMessage(row);
  return 0;
}

void HW_getFlashParamStr(std::uint8_t letter, char* buffer, unsigned length) {
  // A null buffer is treated as size 0, so nothing is written into it. Otherwise the first byte is
  // cleared, so a failed or impossible read leaves an empty string.
  if (buffer == nullptr) length = 0;
  if (length != 0) buffer[0] = '\0';
  const FwCB* fw = _Fw(&FwCB::ReadFlashParam);
  if (fw == nullptr) return;
  const std::int32_t r = _Busy([&] { return fw->ReadFlashParam(static_cast<char>(letter), buffer, length); });
  // Only negative answers are treated as errors and shown.
  if (r < 0) DT_DispErrMessage(r);
}

void HW_getVersionStr(char* buffer, unsigned length) {
  if (buffer == nullptr) length = 0;
  if (length != 0) buffer[0] = '\0';
  // Same order as HW_getFlashParamStr: the buffer is emptied first and then filled. Without the
  // entry the buffer stays empty.
  const FwCB* fw = _Fw(&FwCB::GetHwVersion);
  if (fw == nullptr) return;
  const std::int32_t r = _Busy([&] { return fw->GetHwVersion(buffer, static_cast<std::int32_t>(length)); });
  if (r < 0) DT_DispErrMessage(r);
}

std::uint32_t HW_getDPodGuiRdOffset() {
  const FwCB* fw = _Fw(&FwCB::GetDPodGuiRdOffset);
  // Answers 0 both for a missing entry and for a real zero offset.
  return fw != nullptr ? fw->GetDPodGuiRdOffset() : 0;
}

void HW_setDPodGuiRdOffset(std::uint32_t offset) {
  // Without the entry the offset is dropped and nothing is reported.
  if (const FwCB* fw = _Fw(&FwCB::SetDPodGuiRdOffset)) fw->SetDPodGuiRdOffset(offset);
}

int HW_GetWaveLength(std::uint8_t) { return 0; }

void HW_OnGuiInit() {}

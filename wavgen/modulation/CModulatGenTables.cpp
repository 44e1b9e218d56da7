// The modulation generator's tables: blocks of a table type go to the object that keeps
// them, rows are read back raw and as text, and the chunked download forwards to the
// same objects.
#include <cstdio>
#include <cstring>

#include "firmware/foundation/ke_util.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// The row size the generator expects of a table type (0: none).
uint32_t RowSizeOf(uint16_t type) {
  // Single-byte symbol lists come first, then rows of one 8-byte double, then rows of two. A size
  // of 0 makes UpdateTable and GetTableLineStr reject the type.
  switch (type) {
    case DDT_ASK_TBL:
    case DDT_FSK_TBL:
    case DDT_PSK_TBL:
    case DDT_NQAM_TBL: return 1;
    case DDT_FHOP_FIXED_TBL:
    case DDT_AHOP_FIXED_TBL:
    case DDT_PSK_USR_TBL: return 8;
    case DDT_FHOP_VAR_TBL:
    case DDT_AHOP_VAR_TBL:
    case DDT_NQAM_USR_TBL: return 16;
    default: return 0;
  }
}

// A table count handed to a store: the full count, refused above 16 bits.
constexpr uint32_t kMaxStoreCount = 65535;

// Copies a row of `values` doubles (zeros for a null source) with the words of each
// exchanged, as a PC's layout turns into the instrument's.
void SwapRow(const void* src, void* dst, size_t values) {
  // values must be 1 or 2, because row and out hold 16 bytes. A null src yields zero values, and a
  // null dst discards the result. Each 8-byte value goes through xchg_win_arm separately.
  uint8_t row[16] = {};
  if (src != nullptr) std::memcpy(row, src, values * sizeof(double));
  double out[2] = {};
  for (size_t k = 0; k < values; ++k) out[k] = xchg_win_arm(row + 8 * k);
  if (dst != nullptr) std::memcpy(dst, out, values * sizeof(double));
}

}  // namespace

// Returns 0 if unchanged, 1 if changed and 2 if rejected, with err set on rejection. The setup
// mode is cleared before any check. DDT_NONE returns 0 without an error. The row count truncates:
// a len of 20 for a 16-byte type gives 1 row and ignores the last 4 bytes. A count above 65535 is
// refused before any object sees the data.
uint16_t CModulatGen::UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native, uint16_t& err) {
  err = 0;
  setupMode_ = 0;
  if (type == DDT_NONE) return 0;
  const uint32_t rowSize = RowSizeOf(type);
  if (rowSize == 0) {
    err = ModRow::kIllegalArgument;
    return 2;
  }
  const uint32_t rows = len / rowSize;
  if (rows > kMaxStoreCount) {
    err = ModRow::kIllegalTable;
    return 2;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint16_t rc = 2;
  IModWaveBase* object = nullptr;
  uint16_t lastErr = 0;
  // Each case uses the comma operator to record the call's result, the receiving object and that
  // object's last error, which is read after the call.
  switch (type) {
    case DDT_ASK_TBL:
      rc = ask_.SetSymbolsList(bytes, rows, native), object = &ask_, lastErr = ask_.GetLastErr();
      break;
    case DDT_FSK_TBL:
      rc = fsk_.SetSymbolsList(bytes, rows, native), object = &fsk_, lastErr = fsk_.GetLastErr();
      break;
    case DDT_FHOP_FIXED_TBL:
    case DDT_FHOP_VAR_TBL:
      rc = freqHop_.SetHopTable(type == DDT_FHOP_VAR_TBL ? 1 : 0, data, rows, native), object = &freqHop_,
      lastErr = freqHop_.GetLastErr();
      break;
    case DDT_AHOP_FIXED_TBL:
    case DDT_AHOP_VAR_TBL:
      rc = ampHop_.SetHopTable(type == DDT_AHOP_VAR_TBL ? 1 : 0, data, rows, native), object = &ampHop_,
      lastErr = ampHop_.GetLastErr();
      break;
    case DDT_PSK_TBL:
      rc = npsk_.SetSymbolsList(bytes, rows, native), object = &npsk_, lastErr = npsk_.GetLastErr();
      break;
    case DDT_PSK_USR_TBL:
      rc = npsk_.SetUserTable(static_cast<const double*>(data), rows, native), object = &npsk_,
      lastErr = npsk_.GetLastErr();
      break;
    case DDT_NQAM_TBL:
      rc = nqam_.SetSymbolsList(bytes, rows, native), object = &nqam_, lastErr = nqam_.GetLastErr();
      break;
    case DDT_NQAM_USR_TBL:
      rc = nqam_.SetUserTable(static_cast<const CArbNqam::Point*>(data), rows, native), object = &nqam_,
      lastErr = nqam_.GetLastErr();
      break;
    default:
      break;
  }
  // On rejection, the object's own error row is passed out. On a change, the receiver's temporary
  // info is dropped. A result of 0 leaves everything as it is.
  if (rc == 2) {
    err = lastErr;
  } else if (rc == 1 && object != nullptr) {
    object->ClearTempInfo();
  }
  return rc;
}

// count 0 and rowSize 1 are set before dispatch, so an unknown type returns nullptr with those
// values.
const void* CModulatGen::GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const {
  count = 0;
  rowSize = 1;
  switch (type) {
    case DDT_ASK_TBL: return ask_.GetSymbolsList(count, rowSize);
    case DDT_FSK_TBL: return fsk_.GetSymbolsList(count, rowSize);
    case DDT_PSK_TBL: return npsk_.GetSymbolsList(count, rowSize);
    case DDT_NQAM_TBL: return nqam_.GetSymbolsList(count, rowSize);
    case DDT_FHOP_FIXED_TBL: return freqHop_.GetHopTable(0, count, rowSize);
    case DDT_FHOP_VAR_TBL: return freqHop_.GetHopTable(1, count, rowSize);
    case DDT_AHOP_FIXED_TBL: return ampHop_.GetHopTable(0, count, rowSize);
    case DDT_AHOP_VAR_TBL: return ampHop_.GetHopTable(1, count, rowSize);
    // An empty user table is no table.
    case DDT_PSK_USR_TBL: {
      const void* t = npsk_.GetUserTable(count, rowSize);
      return count != 0 ? t : nullptr;
    }
    case DDT_NQAM_USR_TBL: {
      const void* t = nqam_.GetUserTable(count, rowSize);
      return count != 0 ? t : nullptr;
    }
    default: return nullptr;
  }
}

uint16_t CModulatGen::GetTableLineStr(DataDownloadType type, uint32_t line, char* buf, uint32_t size) const {
  if (buf == nullptr || size == 0) return ModRow::kUndefined;
  buf[0] = '\0';
  if (type == DDT_NONE) return 0;
  const uint32_t want = RowSizeOf(type);
  if (want == 0) return ModRow::kIllegalArgument;
  uint32_t count = 0, rowSize = 0;
  const void* table = GetTable(type, count, rowSize);
  if (table == nullptr || rowSize != want) return 0;
  int n = 0;
  if (line == 0) {
    n = std::snprintf(buf, size, "%lu", static_cast<unsigned long>(count));
  } else if (line > count) {
    buf[0] = '\0';
    return ModRow::kNotApplicable;
  } else {
    const auto* row = static_cast<const unsigned char*>(table) + size_t{line - 1} * rowSize;
    double v[2] = {};
    // Single-byte rows copy nothing into v, since they are printed straight from *row.
    std::memcpy(v, row, rowSize == 1 ? 0 : rowSize);
    switch (type) {
      case DDT_ASK_TBL:
      case DDT_FSK_TBL:
      case DDT_PSK_TBL:
      case DDT_NQAM_TBL: n = std::snprintf(buf, size, "%u", static_cast<unsigned>(*row)); break;
      case DDT_FHOP_FIXED_TBL:
      case DDT_AHOP_FIXED_TBL: n = std::snprintf(buf, size, "%g", v[0]); break;
      case DDT_FHOP_VAR_TBL:
      case DDT_AHOP_VAR_TBL: n = std::snprintf(buf, size, "%g,%g", v[0], v[1]); break;
      case DDT_PSK_USR_TBL: n = std::snprintf(buf, size, "%0.9g", v[0]); break;
      // Every accepted type except DDT_NQAM_USR_TBL has its own case, so only that type reaches
      // this default.
      default: n = std::snprintf(buf, size, "%0.9g,%0.9g", v[0], v[1]); break;
    }
  }
  // If formatting fails or is cut short, the result is kUndefined, and buf may still hold the cut
  // text.
  if (n < 0 || static_cast<uint32_t>(n) >= size) return ModRow::kUndefined;
  return 0;
}

// The fixed and variable hop tables share one receiver, and so do each keyed modulation's symbol
// and user tables.
IDwlDatManag* CModulatGen::FindDwlDatManag(uint16_t type) {
  switch (type) {
    case DDT_ASK_TBL: return &ask_;
    case DDT_FSK_TBL: return &fsk_;
    case DDT_FHOP_FIXED_TBL:
    case DDT_FHOP_VAR_TBL: return &freqHop_;
    case DDT_AHOP_FIXED_TBL:
    case DDT_AHOP_VAR_TBL: return &ampHop_;
    case DDT_PSK_TBL:
    case DDT_PSK_USR_TBL: return &npsk_;
    case DDT_NQAM_TBL:
    case DDT_NQAM_USR_TBL: return &nqam_;
    default: return nullptr;
  }
}

// Each download step resolves its target again from ctx->dataType. The type must stay the same
// from PreDownload through the chunks to EndDownload or AbortDownload, so that every step reaches
// one object. A null ctx or an unmapped type answers kAssertionFailed.
uint16_t CModulatGen::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) {
  IDwlDatManag* target = ctx != nullptr ? FindDwlDatManag(ctx->dataType) : nullptr;
  return target != nullptr ? target->PreDownload(ctx, itemSize, itemsPerChunk) : ModRow::kAssertionFailed;
}

uint16_t CModulatGen::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) {
  IDwlDatManag* target = ctx != nullptr ? FindDwlDatManag(ctx->dataType) : nullptr;
  return target != nullptr ? target->DwonloadItemsChunk(data, count, firstItem, ctx) : ModRow::kAssertionFailed;
}

uint16_t CModulatGen::EndDownload(DwlContext* ctx) {
  IDwlDatManag* target = ctx != nullptr ? FindDwlDatManag(ctx->dataType) : nullptr;
  return target != nullptr ? target->EndDownload(ctx) : ModRow::kAssertionFailed;
}

uint16_t CModulatGen::AbortDownload(DwlContext* ctx, bool restore) {
  IDwlDatManag* target = ctx != nullptr ? FindDwlDatManag(ctx->dataType) : nullptr;
  return target != nullptr ? target->AbortDownload(ctx, restore) : ModRow::kAssertionFailed;
}

// Each of these converts one table row, holding one value or two, into the instrument's layout.
void CModulatGen::SwapSingleValModTblRowFmt(const void* src, void* dst) { SwapRow(src, dst, 1); }
void CModulatGen::SwapDoubleValModTblRowFmt(const void* src, void* dst) { SwapRow(src, dst, 2); }

}  // namespace KavorElectronics::WavGen

/*
 * Keeps the symbol list shared by the digital modulations. ReplaceList does every reallocation
 * through the overridable AllocateList, and the list setters announce changes through
 * OnSymbolsListChanged. The marker is clipped against the current length each time it is read.
 * Chunked downloads fill only the private staging vectors; EndDownload alone touches the stored
 * list, and only after every byte's flag is set and the staged list validates. DropStaging runs at
 * each start, end and abort, so a new PreDownload throws away any unfinished download.
 */
#include "wavgen/modulation/CDigModData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

// The nothrow form yields null instead of throwing, which ReplaceList reports as false.
std::unique_ptr<unsigned char[]> CDigModData::AllocateList(uint32_t n) const {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[n]);
}

bool CDigModData::ReplaceList(const unsigned char* bytes, uint32_t n) {
  // A zero length frees the array rather than allocating zero bytes, so an empty list is always a
  // null pointer with length 0.
  if (n == 0) {
    symbolsList_.reset();
    symbolsListLen_ = 0;
    return true;
  }
  std::unique_ptr<unsigned char[]> fresh = AllocateList(n);
  if (!fresh) return false;
  // A null source leaves the new bytes unset; SetDefaultSymbolsList writes them itself.
  if (bytes != nullptr) std::memcpy(fresh.get(), bytes, n);
  symbolsList_ = std::move(fresh);  // `bytes` may have pointed into the old list
  symbolsListLen_ = n;
  return true;
}

void CDigModData::InitDigModData(::ILogger* logger) {
  pLogger_ = logger;
  ResetDigModData();
}

void CDigModData::ResetDigModData() {
  marker_ = 1;
  symbolsRate_ = 0.0;
  lastErr_ = 0;
}

const unsigned char* CDigModData::GetSymbolsList(uint32_t& count, uint32_t& rowSize) const {
  count = symbolsListLen_;
  rowSize = 1;
  return symbolsList_.get();
}

uint32_t CDigModData::GetSymbolsListLen(uint32_t* rowSize) const {
  if (rowSize != nullptr) *rowSize = 1;
  return symbolsListLen_;
}

uint16_t CDigModData::SetSymbolsList(const unsigned char* list, uint32_t count, bool) {
  if (list == nullptr && count != 0) return 2;
  // The stored array cannot hold more than it has.
  if (list != nullptr && list == symbolsList_.get() && count > symbolsListLen_) return 2;
  bool changed = false;
  // Any length change reallocates, even a shorter one. An equal length is compared first and
  // copied in place, so an identical list returns 0 without a notification.
  if (count != symbolsListLen_) {
    if (!ReplaceList(list, count)) return 2;
    changed = true;
  } else if (count != 0 && list != symbolsList_.get() && std::memcmp(list, symbolsList_.get(), count) != 0) {
    std::memcpy(symbolsList_.get(), list, count);
    changed = true;
  }
  if (changed) OnSymbolsListChanged();
  return changed ? 1 : 0;
}

uint16_t CDigModData::ValidateSymbolsList(const unsigned char* list, uint32_t count, bool) const {
  if (list == nullptr && count != 0) return ModRow::kIllegalTable;
  // For count 0 the null check above passes, so an empty list is accepted only when
  // GetMinSymbolsListLen() is 0.
  if (count < GetMinSymbolsListLen() || count > GetMaxSymbolsListLen()) return ModRow::kIllegalTable;
  // The stored array cannot be read past its end.
  if (list != nullptr && list == symbolsList_.get() && count > symbolsListLen_) return ModRow::kIllegalTable;
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsValidSymbol(list[i])) return ModRow::kIllegalTable;
  }
  return ModRow::kOk;
}

uint16_t CDigModData::SetDefaultSymbolsList(uint8_t bits) {
  const uint32_t n = GetNumSymbols(bits);
  // For example, bits 4 gives n = 16. With a default length of 10 the list is 16 bytes, 0..15.
  // With a default length of 40 it is 0..15, 0..15, 0..7.
  const uint32_t len = std::max(n, GetDefSymbolsListLen());
  bool changed = false;
  if (symbolsListLen_ != len) {
    // If allocation fails, the old list and length stay.
    if (!ReplaceList(nullptr, len)) return 0;
    std::memset(symbolsList_.get(), 0, len);
    changed = true;
  }
  // Bytes are compared one by one, so a list that already matches at this length returns 0.
  for (uint32_t i = 0; i < symbolsListLen_; ++i) {
    const auto want = static_cast<unsigned char>(i % n);
    if (symbolsList_[i] != want) {
      symbolsList_[i] = want;
      changed = true;
    }
  }
  if (changed) OnSymbolsListChanged();
  return changed ? 1 : 0;
}

uint16_t CDigModData::LoadDemoSymbolList(unsigned char* buffer, uint32_t capacity, uint32_t* count) const {
  const uint32_t n = GetNumSymbols(ModLevel());
  const uint32_t len = std::max(n, GetDefSymbolsListLen());
  // A null buffer writes nothing and reports 0, whatever the capacity.
  const uint32_t k = buffer != nullptr ? std::min(len, capacity) : 0;
  for (uint32_t i = 0; i < k; ++i) buffer[i] = static_cast<unsigned char>(i % n);
  if (count != nullptr) *count = k;
  return ModRow::kOk;
}

uint32_t CDigModData::GetMarker() const {
  // A stored 0 reads as 1, and for example a stored 9 on a 5-byte list reads as 5.
  if (symbolsListLen_ == 0 || marker_ == 0) return 1;
  return std::min(marker_, symbolsListLen_);
}

uint16_t CDigModData::SetMarker(uint32_t position) {
  // The stored marker is clipped first. Setting 5 with a stored 9 on a 5-byte list therefore
  // stores 5 and returns 0.
  marker_ = GetMarker();
  if (position == 0 || (symbolsListLen_ != 0 && position > symbolsListLen_) ||
      (symbolsListLen_ == 0 && position != 1)) {
    lastErr_ = ModRow::kIllegalArgument;
    return 2;
  }
  if (position == marker_) return 0;
  marker_ = position;
  return 1;
}

uint32_t CDigModData::GetMarkerOffset() const { return GetMarker() - 1; }

uint16_t CDigModData::CopyDigModData(const CDigModData& other) {
  if (&other == this) return 0;
  pLogger_ = other.pLogger_;
  bool changed = false;
  if (symbolsListLen_ != other.symbolsListLen_) {
    // If allocation fails, the list stays and counts as unchanged, while the marker and rate are
    // still taken over; the marker is copied unclipped.
    if (ReplaceList(other.symbolsList_.get(), other.symbolsListLen_)) changed = true;
  } else if (symbolsListLen_ != 0 &&
             std::memcmp(symbolsList_.get(), other.symbolsList_.get(), symbolsListLen_) != 0) {
    std::memcpy(symbolsList_.get(), other.symbolsList_.get(), symbolsListLen_);
    changed = true;
  }
  if (marker_ != other.marker_) {
    marker_ = other.marker_;
    changed = true;
  }
  if (symbolsRate_ != other.symbolsRate_) {
    symbolsRate_ = other.symbolsRate_;
    changed = true;
  }
  return changed ? 1 : 0;
}

// ---- chunked download ----

bool CDigModData::IsOurContext(const DwlContext* ctx) const {
  return ctx != nullptr && ctx->dataType == GetSYLDatType();
}

void CDigModData::DropStaging() {
  staged_.clear();
  stagedSet_.clear();
  staging_ = false;
}

uint16_t CDigModData::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) {
  // Staging is dropped before the length check, so after a rejected length the chunks that follow
  // fail with 122.
  if (!IsOurContext(ctx)) return ModRow::kAssertionFailed;
  DropStaging();
  ctx->progress = 0;
  const uint32_t size = ctx->totalLength;
  if (size < GetMinSymbolsListLen() || size > GetMaxSymbolsListLen()) return ModRow::kIllegalTable;
  itemSize = 1;
  itemsPerChunk = 1;
  staged_.assign(size, 0);
  stagedSet_.assign(size, false);
  staging_ = true;
  return ModRow::kOk;
}

uint16_t CDigModData::DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) {
  if (!IsOurContext(ctx) || (data == nullptr && count != 0)) return ModRow::kAssertionFailed;
  // The 64-bit sum stops firstItem + count from wrapping past 2^32 and slipping under the bound.
  if (!staging_ || uint64_t{firstItem} + count > staged_.size()) {
    ctx->progress = 2;
    return ModRow::kInvalidDataSize;
  }
  // An empty chunk succeeds and leaves the state word as it is.
  if (count == 0) return ModRow::kOk;
  std::copy(data, data + count, staged_.begin() + firstItem);
  std::fill(stagedSet_.begin() + firstItem, stagedSet_.begin() + firstItem + count, true);
  // Only state 0 moves to 1, so a failure (2) from an earlier chunk survives until EndDownload.
  // Overlapping chunks simply overwrite one another.
  if (ctx->progress == 0) ctx->progress = 1;
  return ModRow::kOk;
}

uint16_t CDigModData::EndDownload(DwlContext* ctx) {
  if (!IsOurContext(ctx)) return ModRow::kAssertionFailed;
  uint16_t row = ModRow::kOk;
  if (!staging_ || ctx->progress == 2 || std::find(stagedSet_.begin(), stagedSet_.end(), false) != stagedSet_.end()) {
    row = ModRow::kInvalidDataSize;
  } else {
    row = ValidateSymbolsList(staged_.data(), static_cast<uint32_t>(staged_.size()), true);
    // The qualified call runs this class's SetSymbolsList, not an override. It returns 2 here only
    // when allocation fails, which is reported as 77.
    if (row == ModRow::kOk && CDigModData::SetSymbolsList(staged_.data(), static_cast<uint32_t>(staged_.size()),
                                                           true) == 2) {
      row = ModRow::kIllegalTable;
    }
  }
  if (row != ModRow::kOk) {
    ctx->progress = 2;
    lastErr_ = row;
  }
  // Staging is dropped on success and failure alike.
  DropStaging();
  return row;
}

// `restore` is ignored, because staging never alters the stored list.
uint16_t CDigModData::AbortDownload(DwlContext* ctx, bool) {
  if (!IsOurContext(ctx)) return ModRow::kAssertionFailed;
  DropStaging();
  return ModRow::kOk;
}

}  // namespace KavorElectronics::WavGen

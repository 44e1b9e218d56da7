/*
 * Keeps one table's bytes in a heap block whose row size comes from the download type. ReAllocMem
 * is the one place that changes type, row count and block together. Each of its failures ends in
 * FreeMem, so a failed resize leaves the buffer empty rather than half-sized. Copy reuses
 * ReAllocMem, then copies the capacity bytes.
 */
#include "firmware/foundation/CFwTblBuff.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kRowMemoryError = 28;
constexpr uint32_t kRowNotImplemented = 116;
constexpr uint64_t kAlign = 16;
}  // namespace

CFwTblBuff::CFwTblBuff(const CFwTblBuff& other) { Copy(other); }

CFwTblBuff& CFwTblBuff::operator=(const CFwTblBuff& other) {
  Copy(other);
  return *this;
}

uint32_t CFwTblBuff::ModTblRowSz(DataDownloadType type) {
  switch (type) {
    case DDT_NONE:
    case DDT_PATT_PREDEF_DATA:
    case DDT_ASK_TBL:
    case DDT_FSK_TBL:
    case DDT_PSK_TBL:
    case DDT_NQAM_TBL:
      return 1;
    case DDT_SEQ_TBL:
    case DDT_ASEQ_TBL:
    case DDT_FHOP_FIXED_TBL:
    case DDT_AHOP_FIXED_TBL:
    case DDT_PSK_USR_TBL:
    case DDT_ALL_SEQ_TBL:
      return 8;
    case DDT_FAST_PATTERN_TBL:
    case DDT_LIN_PATTERN_TBL:
      return 12;
    case DDT_FHOP_VAR_TBL:
    case DDT_AHOP_VAR_TBL:
    case DDT_NQAM_USR_TBL:
      return 16;
    default:
      return 0;
  }
}

void CFwTblBuff::FreeMem() {
  m_data.reset();
  m_allocated = 0;
  m_type = DDT_NONE;
  m_rowSize = 1;
  m_rows = 0;
}

uint32_t CFwTblBuff::ReAllocMem(DataDownloadType type, uint32_t rows) {
  // The same type and row count keep the block and its bytes untouched and report success.
  if (type == m_type && rows == m_rows) return 0;

  const uint32_t rowSize = ModTblRowSz(type);
  if (rowSize == 0) {
    FreeMem();
    return kRowNotImplemented;
  }
  // Computed in 64 bits so a large row count cannot wrap before the limit check. The size is
  // rounded up to 16: 3 rows of 12 bytes are 36 bytes, allocated as 48, while Capacity still
  // reports 36.
  const uint64_t bytes = (static_cast<uint64_t>(rows) * rowSize + kAlign - 1) / kAlign * kAlign;
  if (bytes > UINT32_MAX) {
    FreeMem();
    return kRowMemoryError;
  }

  if (bytes != m_allocated) {
    if (bytes > 0) {
      std::unique_ptr<uint8_t[]> fresh;
      try {
        fresh = std::make_unique<uint8_t[]>(bytes);
      } catch (const std::bad_alloc&) {
        FreeMem();
        return kRowMemoryError;
      }
      // Leading bytes up to the smaller of the old and new sizes survive. The rest of a grown
      // block is zero, since make_unique value-initialises the array.
      if (m_data) std::memcpy(fresh.get(), m_data.get(), std::min<uint64_t>(m_allocated, bytes));
      m_data = std::move(fresh);
    } else {
      m_data.reset();
    }
    m_allocated = static_cast<uint32_t>(bytes);
  }
  m_type = type;
  m_rowSize = rowSize;
  m_rows = rows;

  // Any rows with no block after the steps above count as an allocation failure.
  if (rows > 0 && !m_data) {
    FreeMem();
    return kRowMemoryError;
  }
  return 0;
}

void CFwTblBuff::Copy(const CFwTblBuff& other) {
  if (&other == this) return;
  ReAllocMem(other.m_type, other.m_rows);
  const uint32_t capacity = Capacity();
  // Copies the capacity only, not the padding up to the allocated size.
  if (capacity != 0 && m_data && other.m_data) std::memcpy(m_data.get(), other.m_data.get(), capacity);
}

uint8_t* CFwTblBuff::Data(uint32_t* capacity) {
  if (capacity != nullptr) *capacity = Capacity();
  return m_data.get();
}

const uint8_t* CFwTblBuff::Data(uint32_t* capacity) const {
  if (capacity != nullptr) *capacity = Capacity();
  return m_data.get();
}

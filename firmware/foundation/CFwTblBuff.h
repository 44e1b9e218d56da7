#pragma once
// A heap buffer for one downloaded or stored table, sized by the row size of its
// download type and a row count. Allocations are rounded up to 16 bytes.
#include <cstdint>
#include <memory>

#include "firmware/foundation/DataDownloadType.h"

class CFwTblBuff {
 public:
  CFwTblBuff() = default;
  CFwTblBuff(const CFwTblBuff& other);
  CFwTblBuff& operator=(const CFwTblBuff& other);
  virtual ~CFwTblBuff() = default;

  // Bytes per row of a table of the type; 0 when the type cannot be held.
  static uint32_t ModTblRowSz(DataDownloadType type);

  // Sizes the buffer for `rows` rows of `type`, keeping the leading bytes. Returns 0,
  // 28 (memory allocation error; the buffer is then empty) or 116 (type cannot be
  // held; the buffer is then empty).
  uint32_t ReAllocMem(DataDownloadType type, uint32_t rows);

  // Frees the data and returns to the empty state (DDT_NONE, row size 1, 0 rows).
  void FreeMem();

  // Makes this buffer an exact copy of the other (type, rows, bytes).
  void Copy(const CFwTblBuff& other);

  DataDownloadType Type() const { return m_type; }
  uint32_t TableRowSz() const { return m_rowSize; }
  uint32_t Rows() const { return m_rows; }
  uint32_t Capacity() const { return m_rows * m_rowSize; }
  uint32_t Allocated() const { return m_allocated; }
  // The data (null when empty); stores the capacity when the pointer is given.
  uint8_t* Data(uint32_t* capacity = nullptr);
  const uint8_t* Data(uint32_t* capacity = nullptr) const;

 private:
  DataDownloadType m_type = DDT_NONE;
  std::unique_ptr<uint8_t[]> m_data;
  uint32_t m_allocated = 0;
  uint32_t m_rowSize = 1;
  uint32_t m_rows = 0;
};

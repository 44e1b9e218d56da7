#pragma once
// Receive buffer that collects a whole table in memory and hands it to its owner at the
// end, or stages the firmware image in "/tmp/firmware.bin".
#include <cstdint>
#include <memory>

#include "firmware/instrument/CBuffer.h"

class CTableBuffer final : public CBuffer {
 public:
  static constexpr unsigned long kDefaultSize = 800000;
  static constexpr long kRowRemoteIntfErr = 107;
  static constexpr long kRowSystemUpdateFailed = 98;
  // The firmware file, under the instrument root.
  static constexpr const char* kFirmwareFile = "/tmp/firmware.bin";

  // Allocates `size` bytes; when that fails the size is 0 and every table overflows.
  explicit CTableBuffer(unsigned long size);

  // Starts a block: counters cleared. Type 1 creates (truncates) the firmware file
  // (mode 0600, not through a link); -1 when it cannot.
  int PrepareBuffer(unsigned long length, bufmode_t mode) override;
  // Type 1 appends to the file (-1 on a failure); type 0 copies into memory while the
  // count stays below the size, else sets the overflow flag and drops the piece (0).
  int WriteBlockToBuffer(const unsigned char* data, unsigned long length) override;
  // Overflow or a count other than announced: row 107, the file deleted, -1. Else
  // type 1: the package check (refused: row 98, the file deleted, -1; good: 100);
  // type 0: the owner's result. Always leaves counters and type at 0.
  int EndOfBuffer() override;
  // Abandons the block: a partial firmware file is removed, counters and type to 0.
  void AbortBuffer() override;
  void setDataBufferType(int type) override { m_dataBufferType = type; }
  int GetType() const override { return 1; }

  // Counters, flag and type to zero (memory and size stay).
  void Reset();
  unsigned char* getBuff() { return m_memory.get(); }
  unsigned long getBuffSize() const { return m_size; }
  unsigned long getReceivedCount() const { return m_received; }
  bool hasOverflow() const { return m_overflow != 0; }
  int getDataBufferType() const { return m_dataBufferType; }

 private:
  std::unique_ptr<unsigned char[]> m_memory;
  uint32_t m_received = 0;
  uint32_t m_size = 0;
  uint32_t m_expected = 0;
  uint8_t m_overflow = 0;
  int32_t m_dataBufferType = 0;
};

// Element 1 of the receive buffers as the table buffer, whose memory the data-file
// operations borrow between blocks (null while it does not exist).
CTableBuffer* GetTableBuffer();

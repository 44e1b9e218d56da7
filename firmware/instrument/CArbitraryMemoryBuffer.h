#pragma once
// Receive buffer that streams a block as 16-bit little-endian sample words into
// arbitrary-waveform memory, keeping word boundaries across pieces of odd length.
#include <cstdint>

#include "firmware/instrument/CBuffer.h"

class CArbitraryMemoryBuffer final : public CBuffer {
 public:
  CArbitraryMemoryBuffer() = default;

  // Clears the held byte; the word count (length / 2) goes to the download, whose result
  // this is.
  int PrepareBuffer(unsigned long length, bufmode_t mode) override;
  // Forwards whole words; 0, or -1 when a forward failed.
  int WriteBlockToBuffer(const unsigned char* data, unsigned long length) override;
  // Ends the download (a byte still held back is dropped); its result. Type back to 0.
  int EndOfBuffer() override;
  // Abandons the download: the held byte is dropped, the type goes back to 0.
  void AbortBuffer() override;
  void setDataBufferType(int type) override { m_dataBufferType = type; }
  int GetType() const override { return 0; }

  int getDataBufferType() const { return m_dataBufferType; }

 private:
  uint8_t m_oddByte = 0;  // 1 while one byte is held back
  uint8_t m_heldByte = 0;
  int32_t m_dataBufferType = 0;
};

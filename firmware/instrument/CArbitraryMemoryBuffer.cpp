/*
 * Pairs incoming bytes into 16-bit words for the arbitrary-memory download, carrying an odd
 * trailing byte of one piece over into the next.
 */
#include "firmware/instrument/CArbitraryMemoryBuffer.h"


int CArbitraryMemoryBuffer::PrepareBuffer(unsigned long length, bufmode_t /*mode*/) {
  m_oddByte = 0;
  // A trailing odd byte of the block is not counted in the word total.
  return GetBufferDevAPI().startWrArbMem(length / 2, 0);
}

int CArbitraryMemoryBuffer::WriteBlockToBuffer(const unsigned char* data, unsigned long length) {
  const tBufferDevAPI& api = GetBufferDevAPI();
  // A null piece is handled as an empty one, and a held byte stays held.
  if (data == nullptr) length = 0;
  int result = 0;
  if (m_oddByte != 0 && length > 0) {
    // The held byte is the low byte of the word, the piece's first byte the high one.
    const unsigned char word[2] = {m_heldByte, data[0]};
    if (api.wrArbMemBlock(word, 1) != 0) result = -1;
    m_oddByte = 0;
    ++data;
    --length;
  }
  // A failed forward sets the result to -1, but the remaining whole words of the piece are still
  // forwarded.
  if (api.wrArbMemBlock(data, length / 2) != 0) result = -1;
  if (length % 2 != 0) {
    m_oddByte = 1;
    // data and length were already moved past a consumed byte, so this is the piece's true last
    // byte.
    m_heldByte = data[length - 1];
  }
  return result;
}

int CArbitraryMemoryBuffer::EndOfBuffer() {
  const tBufferDevAPI& api = GetBufferDevAPI();
  m_dataBufferType = 0;
  m_oddByte = 0;
  return api.endWrArbMem();
}

void CArbitraryMemoryBuffer::AbortBuffer() {
  const tBufferDevAPI& api = GetBufferDevAPI();
  m_dataBufferType = 0;
  m_oddByte = 0;
  api.abortWrArbMem();
}

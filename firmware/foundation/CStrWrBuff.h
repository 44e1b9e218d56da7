#pragma once
// A bounded writer over a caller's buffer. Callers print each piece with
//   int n = snprintf(w.WrPtr(), w.MaxWrLen(), ...);  w.AddCount(n);
// A piece that does not fit is dropped as a whole (the text ends after the last
// complete piece); the count keeps growing, so the last result is the length the
// whole text needs, or negative after a failed print.
#include <cstdint>

class CStrWrBuff {
 public:
  CStrWrBuff() { Init(nullptr, 0); }
  CStrWrBuff(char* buffer, uint32_t size) { Init(buffer, size); }
  CStrWrBuff(const CStrWrBuff&) = delete;
  CStrWrBuff& operator=(const CStrWrBuff&) = delete;

  // Attaches a buffer (null counts as size 0); a non-zero size makes it empty.
  void Init(char* buffer, uint32_t size);

  // Where the next piece goes (a scratch byte of this object without a buffer).
  char* WrPtr() { return m_wrPtr; }
  // Bytes available at the write position.
  uint32_t MaxWrLen() const { return m_spaceLeft; }
  // Total length of all pieces so far, or the negative result of a failed piece.
  int32_t WrCount() const { return m_count; }

  // Records a piece of length n just printed at WrPtr(); returns the count.
  int32_t AddCount(int32_t n);

 private:
  char* m_buffer = nullptr;
  uint32_t m_size = 0;
  char* m_wrPtr = nullptr;
  int32_t m_count = 0;
  uint32_t m_spaceLeft = 0;
  char m_scratch = 0;
};

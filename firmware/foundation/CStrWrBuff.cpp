#include "firmware/foundation/CStrWrBuff.h"

#include <limits>

void CStrWrBuff::Init(char* buffer, uint32_t size) {
  if (buffer == nullptr) size = 0;
  m_buffer = buffer;
  m_size = size;
  if (size != 0) buffer[0] = '\0';
  m_wrPtr = size != 0 ? buffer : &m_scratch;
  m_spaceLeft = size;
  m_count = 0;
}

int32_t CStrWrBuff::AddCount(int32_t n) {
  if (m_count < 0) return m_count;
  if (n < 0) {
    *m_wrPtr = '\0';
    m_spaceLeft = 0;
    m_count = n;
    return m_count;
  }
  if (n > std::numeric_limits<int32_t>::max() - m_count) {
    // The whole text would be longer than a count can say: a failed print.
    *m_wrPtr = '\0';
    m_spaceLeft = 0;
    m_count = -1;
    return m_count;
  }
  m_count += n;
  if (static_cast<uint32_t>(n) < m_spaceLeft) {
    m_wrPtr += n;
    m_spaceLeft -= static_cast<uint32_t>(n);
  } else {
    // The piece was cut: drop it whole so the text ends after the last complete one.
    *m_wrPtr = '\0';
    m_spaceLeft = 0;
  }
  return m_count;
}

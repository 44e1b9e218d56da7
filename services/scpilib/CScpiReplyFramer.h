#pragma once
// Finds where one reply of the instrument ends: at the "\n" that follows it, where an
// IEEE-488.2 definite-length block inside the reply ('#', a digit 1-9, that many length
// digits, then the bytes) is data to its counted end, so a "\n" inside the block does
// not end the reply. A '#' inside a quoted string is text.
#include <cstddef>
#include <cstdint>

#include "firmware/foundation/CScpiQuoteState.h"

class CScpiReplyFramer {
 public:
  // Takes bytes that follow what was fed before; returns how many of them belong to the
  // reply: all of them, or fewer when the reply ends inside (complete() is then true).
  std::size_t feed(const char* data, std::size_t len);
  bool complete() const { return m_state == State::Done; }
  // Ready for the next reply.
  void reset();

 private:
  enum class State { Text, Count, Digits, Payload, Done };
  State m_state = State::Text;
  CScpiQuoteState m_quotes;
  int m_digitsLeft = 0;
  std::uint64_t m_payloadLeft = 0;
};

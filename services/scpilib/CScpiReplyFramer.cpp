/*
 * Decides, byte by byte and across calls, where the current reply ends. Text runs until a "\n", or
 * until an unquoted '#' starts a block: one count digit, that many length digits, then a payload
 * that is skipped in bulk. Example: in "#15abcde\n", "abcde" is payload and the "\n" ends the
 * reply.
 */
#include "services/scpilib/CScpiReplyFramer.h"

#include <algorithm>

void CScpiReplyFramer::reset() {
  m_state = State::Text;
  m_quotes.reset();
  m_digitsLeft = 0;
  m_payloadLeft = 0;
}

std::size_t CScpiReplyFramer::feed(const char* data, std::size_t len) {
  std::size_t i = 0;
  while (i < len && m_state != State::Done) {
    const char c = data[i];
    switch (m_state) {
      case State::Text:
        ++i;
        if (c == '\n') {
          m_state = State::Done;
        } else if (m_quotes.outsideAfter(c) && c == '#') {
          m_state = State::Count;
        }
        break;
      case State::Count:
        if (c >= '1' && c <= '9') {
          m_digitsLeft = c - '0';
          m_payloadLeft = 0;
          m_state = State::Digits;
          ++i;
        } else {
          // i is not advanced, so the same character is read again as text; "#\n" still ends the
          // reply.
          m_state = State::Text;  // not a block: the character is text again
        }
        break;
      case State::Digits:
        if (c >= '0' && c <= '9') {
          m_payloadLeft = m_payloadLeft * 10 + static_cast<std::uint64_t>(c - '0');
          ++i;
          // A length of zero, as in "#10", has no payload and goes straight back to text.
          if (--m_digitsLeft == 0) m_state = m_payloadLeft > 0 ? State::Payload : State::Text;
        } else {
          m_state = State::Text;
        }
        break;
      case State::Payload: {
        // The payload may span several feed calls; each call takes whatever is left of it within
        // this chunk.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_payloadLeft, len - i));
        i += take;
        m_payloadLeft -= take;
        if (m_payloadLeft == 0) m_state = State::Text;
        break;
      }
      case State::Done: break;
    }
  }
  return i;
}

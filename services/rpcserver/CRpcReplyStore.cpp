/*
 * Hands out the reply bytes of the latest write from a position that only moves forward, and uses
 * the recorded reply ends so that a read stops at a reply's end rather than at any newline inside
 * it. replace and clear reset the position and the end index together, and a read that drains the
 * bytes clears the store.
 */
#include "services/rpcserver/CRpcReplyStore.h"

#include <algorithm>
#include <cstring>

void CRpcReplyStore::replace(ScpiReplyBuffer&& replies) {
  m_replies = std::move(replies);
  m_pos = 0;
  m_nextEnd = 0;
}

void CRpcReplyStore::clear() {
  m_replies.clear();
  m_pos = 0;
  m_nextEnd = 0;
}

bool CRpcReplyStore::takeIoError() {
  const bool was = m_ioError;
  m_ioError = false;
  return was;
}

std::int32_t CRpcReplyStore::read(std::size_t requestSize, bool termCharSet, char termChar, std::string& out) {
  out.clear();
  const std::string& bytes = m_replies.bytes;
  const std::size_t n = std::min(requestSize, size());
  if (n == 0) return 0;
  std::size_t stop = m_pos + n;
  std::int32_t reason = 0;
  // The end of the reply the read starts in.
  while (m_nextEnd < m_replies.ends.size() && m_replies.ends[m_nextEnd] <= m_pos) ++m_nextEnd;
  const std::size_t replyEnd = m_nextEnd < m_replies.ends.size() ? m_replies.ends[m_nextEnd] : bytes.size();
  if (termCharSet) {
    const std::size_t searchEnd = std::min(stop, replyEnd);
    const void* hit = std::memchr(bytes.data() + m_pos, static_cast<unsigned char>(termChar), searchEnd - m_pos);
    if (hit != nullptr) {
      stop = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) + 1;
      reason = kReasonChr;
    }
  }
  if (reason == 0 && replyEnd <= stop) {
    stop = replyEnd;
    reason = kReasonEnd;
  }
  if (reason == 0 && stop - m_pos == requestSize) reason = kReasonReqCnt;
  out.assign(bytes, m_pos, stop - m_pos);
  m_pos = stop;
  if (empty()) clear();
  return reason;
}

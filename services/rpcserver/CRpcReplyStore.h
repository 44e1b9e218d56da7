#pragma once
// The replies that the last device_write collected and no device_read has taken yet:
// bytes (NUL bytes kept) with the end of each reply, so that a read can tell a reply's
// end (its final "\n") from a "\n" inside a definite-length block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/scpilib/scpiPersistent.h"

class CRpcReplyStore {
 public:
  // Reason bits of a read.
  static constexpr std::int32_t kReasonReqCnt = 1;
  static constexpr std::int32_t kReasonChr = 2;
  static constexpr std::int32_t kReasonEnd = 4;

  // The replies of a new write replace whatever was left unread.
  void replace(ScpiReplyBuffer&& replies);
  void clear();
  bool empty() const { return m_pos >= m_replies.bytes.size(); }
  std::size_t size() const { return m_replies.bytes.size() - m_pos; }

  // Hands out up to requestSize bytes from the front: it stops after termChar (CHR)
  // when termCharSet, else after the end of a reply (END); REQCNT when it stopped at
  // neither and requestSize bytes were taken. Returns the reason bits.
  std::int32_t read(std::size_t requestSize, bool termCharSet, char termChar, std::string& out);

  // A write whose replies could not be kept: the next read reports an I/O error.
  void setIoError() { m_ioError = true; }
  // True once after setIoError.
  bool takeIoError();

 private:
  ScpiReplyBuffer m_replies;
  std::size_t m_pos = 0;
  std::size_t m_nextEnd = 0;  // index into m_replies.ends of the first end past m_pos
  bool m_ioError = false;
};

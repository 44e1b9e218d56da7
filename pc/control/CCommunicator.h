#pragma once
// The channel of the instrument link: moves text lines, binary blocks and single replies
// to and from the instrument; it knows nothing of SCPI. Every operation answers 0 on
// success and -1 on failure unless said otherwise.
#include <cstdint>

namespace pc {

// Answers of Query besides 0 and -1.
inline constexpr std::int32_t kQueryNoReply = static_cast<std::int32_t>(0xF0000001u);    // none by the deadline
inline constexpr std::int32_t kQueryWaitFailed = static_cast<std::int32_t>(0xF0000002u);  // waiting failed

// The interface type of a LAN channel (as the firmware callbacks report it).
inline constexpr std::int32_t kIntfTypeLan = 2;

class CCommunicator {
 public:
  virtual ~CCommunicator() = default;
  // 0 when the channel is ready.
  virtual std::int32_t OpenSession() = 0;
  // Raw bytes, no terminator.
  virtual std::int32_t WriteBlock(const void* data, std::uint32_t length) = 0;
  // One line; `sent` (may be null) receives the byte count sent.
  virtual std::int32_t Write(const char* text, std::uint32_t length, std::uint32_t* sent) = 0;
  // One receive into buffer, terminated; `length` (may be null) receives the text length.
  virtual std::int32_t Read(char* buffer, std::uint32_t size, std::uint32_t* length) = 0;
  // Sends a line and reads one reply into reply (terminated, at most size - 1 bytes).
  virtual std::int32_t Query(const char* text, std::uint32_t length, char* reply, std::uint32_t* replyLength,
                             std::uint32_t size) = 0;
  virtual std::int32_t GetIntfType() = 0;
  // Non-zero when no connection is open.
  virtual std::int32_t IsClosed() = 0;
  // Answers 1.
  virtual std::int32_t Close() = 0;
};

}  // namespace pc

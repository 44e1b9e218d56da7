#pragma once
// IEEE-488.2 definite-length blocks: "#", one digit n, n decimal digits giving the byte
// count, then exactly that many bytes.
//
// CBinaryBlockFormat is the header state machine that an interface's receive thread
// runs on the incoming characters. FindBlockHeader is the one rule, shared by the
// receive threads and the interface manager, that says where a message's block starts:
// at the first '#' followed by a decimal digit that is not inside a quoted string. A
// '#' inside quotes, or one not followed by a digit, is plain text.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "firmware/foundation/CScpiQuoteState.h"

class CBinaryBlockFormat {
 public:
  // Results of setHeaderSuffixAt.
  static constexpr int BBF_HDR_INPROCESS = 0;
  static constexpr int BBF_HDR_DETECTED = 1;
  static constexpr int BBF_HDR_FAILED = -1;
  // Receive modes of the interfaces' receive loops.
  enum : int { RECV_ASCII = 0, RECV_BBF_HEADER = 1, RECV_BBF_DATA = 2, RECV_WAIT_FOR_BUF = 3 };
  // Header capacity: "#", the count digit, nine digits and one more.
  static constexpr long kHeaderCapacity = 12;

  CBinaryBlockFormat() = default;
  virtual ~CBinaryBlockFormat() = default;

  // Feeds one header character. 1 complete, 0 more needed, -1 malformed. A '#' starts
  // a new header.
  int setHeaderSuffixAt(char ch);
  // The header characters collected so far, NUL-terminated.
  const char* getHeaderSuffix() const { return m_header; }
  long getHeaderLength() const { return m_headerLen; }
  // Forgets a partly collected header.
  void resetHeader();

  // The block length of a header text; 0 when malformed (also "#0").
  static long hdrtol(const char* header);

  void setBinaryBlockSize(long size) {
    m_blockSize = size;
    m_received = 0;
  }
  long getBinaryBlockSize() const { return m_blockSize; }
  long getReceivedCount() const { return m_received; }
  CBinaryBlockFormat& operator+=(long n) {
    m_received += n;
    return *this;
  }

  // Debug dumps of a received block.
  static void showBuffer(FILE* out, const unsigned char* data, long size, const char* name);
  static void showBuffer(const unsigned char* data, long size, const char* name);

  // "RECV_ASCII", "RECV_BBF_HEADER", "RECV_BBF_DATA", "RECV_WAIT_FOR_BUF"; "??".
  static const char* receiveDataStateToStr(int state);
  // "BBF_INIT", "BBF_START", "BBF_RECEIVING"; "??".
  static const char* binBlockFormatStateToStr(int state);
  // "BBF_HDR_INPROCESS", "BBF_HDR_DETECTED", "BBF_HDR_FAILED"; "??".
  static const char* headerStateToStr(int state);

 private:
  long m_received = 0;
  long m_blockSize = 0;
  char m_header[kHeaderCapacity + 1] = {};
  long m_headerLen = 0;
  long m_lengthDigits = 0;
};

/*
 * Runs the header state machine of definite-length blocks and its helpers. setHeaderSuffixAt
 * collects one character at a time into m_header, using m_headerLen and m_lengthDigits as its
 * state, until "#", the count digit and that many length digits are in. resetHeader clears that
 * state. hdrtol turns the collected text into the block length. A caller resets, feeds characters
 * until DETECTED or FAILED, then passes getHeaderSuffix to hdrtol. The rest prints buffers and
 * state names for logs.
 */
#include "firmware/remote/CBinaryBlockFormat.h"

#include <cctype>
#include <cstring>

#include "firmware/foundation/Log.h"

namespace {
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
}  // namespace

// Example: '#', '2', '1', '0' give INPROCESS, INPROCESS, INPROCESS, DETECTED, because
// m_lengthDigits becomes 2 and the header is complete at 2 + 2 = 4 characters. A '#' at any point
// restarts at length 0, so a stray '#' before a real header costs nothing. Length digits are not
// checked here; hdrtol rejects them.
int CBinaryBlockFormat::setHeaderSuffixAt(char ch) {
  if (ch == '#') {
    m_headerLen = 0;
    m_lengthDigits = 0;
  } else if (m_headerLen == 1) {
    if (!IsDigit(ch)) return BBF_HDR_FAILED;
    m_lengthDigits = ch - '0';
  } else if (m_headerLen == 0 || m_headerLen > m_lengthDigits + 2) {
    // Nothing started with '#', or more characters than the count announced.
    return BBF_HDR_FAILED;
  }
  m_header[m_headerLen++] = ch;
  m_header[m_headerLen] = '\0';
  return (m_headerLen > 1 && m_headerLen == m_lengthDigits + 2) ? BBF_HDR_DETECTED
                                                                : BBF_HDR_INPROCESS;
}

void CBinaryBlockFormat::resetHeader() {
  m_headerLen = 0;
  m_lengthDigits = 0;
  m_header[0] = '\0';
}

// Reads exactly n digits after "#n": "#3012" gives 12. A non-digit anywhere among them, including
// an early NUL, gives 0, the value callers take as malformed.
long CBinaryBlockFormat::hdrtol(const char* header) {
  if (header == nullptr || header[0] != '#' || !IsDigit(header[1])) return 0;
  const int n = header[1] - '0';
  long value = 0;
  for (int i = 0; i < n; ++i) {
    const char ch = header[2 + i];
    if (!IsDigit(ch)) return 0;  // also the terminating NUL of a short text
    value = value * 10 + (ch - '0');
  }
  return value;
}

// Hex dump with the offset every 16 bytes and "| " between the two groups of eight. Null data or a
// negative size prints only the title, with size 0.
void CBinaryBlockFormat::showBuffer(FILE* out, const unsigned char* data, long size,
                                    const char* name) {
  if (out == nullptr) return;
  if (data == nullptr || size < 0) size = 0;
  std::fprintf(out, "%s::%s ()\n  BUFFER_SIZE=%ld", name ? name : "", "showBuffer", size);
  for (long i = 0; i < size; ++i) {
    if (i % 16 == 0) std::fprintf(out, "\n  %04ld: ", i);
    else if (i % 16 == 8) std::fputs("| ", out);
    std::fprintf(out, "%02X ", data[i]);
  }
  std::fputc('\n', out);
}

// The same dump built by CLogUtils::BuildBinDatStr, 16 bytes a line, printed to stdout.
void CBinaryBlockFormat::showBuffer(const unsigned char* data, long size, const char* name) {
  if (data == nullptr || size < 0) size = 0;
  const std::string text =
      CLogUtils::BuildBinDatStr(data, static_cast<uint32_t>(size), name ? name : "", 16);
  std::printf("\n%s\n", text.c_str());
}

const char* CBinaryBlockFormat::receiveDataStateToStr(int state) {
  switch (state) {
    case RECV_ASCII: return "RECV_ASCII";
    case RECV_BBF_HEADER: return "RECV_BBF_HEADER";
    case RECV_BBF_DATA: return "RECV_BBF_DATA";
    case RECV_WAIT_FOR_BUF: return "RECV_WAIT_FOR_BUF";
    default: return "??";
  }
}

const char* CBinaryBlockFormat::binBlockFormatStateToStr(int state) {
  switch (state) {
    case 0: return "BBF_INIT";
    case 1: return "BBF_START";
    case 2: return "BBF_RECEIVING";
    default: return "??";
  }
}

const char* CBinaryBlockFormat::headerStateToStr(int state) {
  switch (state) {
    case BBF_HDR_INPROCESS: return "BBF_HDR_INPROCESS";
    case BBF_HDR_DETECTED: return "BBF_HDR_DETECTED";
    case BBF_HDR_FAILED: return "BBF_HDR_FAILED";
    default: return "??";
  }
}

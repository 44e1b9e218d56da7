// Level words, the code-location ring, time texts, hex dumps and the memory check.
#include <cstdio>
#include <ctime>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"

namespace {

// Ring capacity, equal to the ten entries of m_codeLocBuff; topIndex and the wrap in
// PushCodeLocation index that buffer modulo this value.
constexpr int kRingSize = 10;
constexpr const char* kDefaultTimeFormat = "%Y/%m/%d %H:%M:%S";
// A clock that reads this many seconds or fewer since 1970 has not been set.
constexpr std::time_t kClockNotSetLimit = 999;

// Major goes in the upper 16 bits and minor in the lower 16, so major 3 and minor 7 pack to
// 0x00030007; GetCodeLocMajor and GetCodeLocMinor split the word the same way.
uint32_t packLocation(int major, int minor) {
  return (static_cast<uint32_t>(major) << 16) | (static_cast<uint32_t>(minor) & 0xFFFFu);
}

// Slot of the newest entry. After the first push from empty (offset 0, length 1) this is slot 1,
// so slot 0 fills only after a wrap. With an empty ring it is slot `m_codeLocOffs`, which the
// getters never read.
int topIndex() { return (CLogUtils::m_codeLocOffs + CLogUtils::m_codeLocLen) % kRingSize; }

}  // namespace

uint32_t CLogUtils::m_codeLocBuff[10] = {};
int CLogUtils::m_codeLocOffs = 0;
int CLogUtils::m_codeLocLen = 0;

const char* CLogUtils::GetTracePrefix(ILogger::TraceType t) {
  switch (t) {
    case ILogger::TT_FATAL: return "FATAL: ";
    case ILogger::TT_ERROR: return "ERR: ";
    case ILogger::TT_WARNING: return "WRN: ";
    case ILogger::TT_INFO: return "INF: ";
    case ILogger::TT_DEBUG: return "DBG: ";
  }
  return "";
}

// A full ring drops its oldest entry. With offset 0 and length 10, the offset becomes 1 and the
// length becomes 9 and then 10 again, so the new entry lands in slot (1+10)%10 = 1, the oldest
// slot.
void CLogUtils::PushCodeLocation(int major, int minor) {
  if (m_codeLocLen >= kRingSize) {
    m_codeLocOffs = (m_codeLocOffs + 1) % kRingSize;
    m_codeLocLen = kRingSize - 1;
  }
  ++m_codeLocLen;
  m_codeLocBuff[topIndex()] = packLocation(major, minor);
}

// Replaces the newest entry in place. The depth stays the same.
void CLogUtils::SetCodeLocation(int major, int minor) { m_codeLocBuff[topIndex()] = packLocation(major, minor); }

// The depth never goes below zero. An empty ring resets the offset, so the next push starts again
// at slot 1.
void CLogUtils::PopCodeLocation() {
  if (m_codeLocLen > 0) --m_codeLocLen;
  if (m_codeLocLen == 0) m_codeLocOffs = 0;
}

int CLogUtils::getCodeLocationStackLen() { return m_codeLocLen; }

// An empty ring reads as location 0.0.
int CLogUtils::GetCodeLocMajor() {
  if (m_codeLocLen == 0) return 0;
  return static_cast<int>(m_codeLocBuff[topIndex()] >> 16);
}

int CLogUtils::GetCodeLocMinor() {
  if (m_codeLocLen == 0) return 0;
  return static_cast<int>(m_codeLocBuff[topIndex()] & 0xFFFFu);
}

// Updates `*previous` on every call, so each call compares against the reading just before it.
// Changes smaller than 0.5 in either direction print nothing.
double CLogUtils::CheckVSS(double* previous, const char* file, int line) {
  double vss = 0.0;
  process_mem_usage(&vss, nullptr);
  if (previous != nullptr) {
    const double diff = vss - *previous;
    if (diff >= 0.5 || diff <= -0.5) {
      ::dprintf(STDOUT_FILENO, "INF: VSS Diff = %0.2f (file='%s', line=%d).\n", diff, GetShortFileName(file),
                line);
    }
    *previous = vss;
  }
  return vss;
}

int CLogUtils::MakeTimeStr(char* buf, uint32_t size, const char* format) {
  // Every failure path below returns 0 with `buf` holding "", because this line clears it before
  // the first check.
  if (buf == nullptr || size == 0) return 0;
  buf[0] = '\0';
  const std::time_t now = std::time(nullptr);
  if (now <= kClockNotSetLimit) return 0;
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return 0;
  // strftime answers 0 when the text does not fit, and the buffer contents are then unspecified,
  // so the next line clears them.
  const std::size_t n = std::strftime(buf, size, format != nullptr ? format : kDefaultTimeFormat, &local);
  if (n == 0) buf[0] = '\0';
  return static_cast<int>(n);
}

// Each byte becomes "  XX " and every row starts with its offset. For title "rx", perRow 2 and
// bytes 1A FF 03 the result is "rx (size=3):\n  0000:   1A   FF \n  0002:   03 ".
std::string CLogUtils::BuildBinDatStr(const unsigned char* data, uint32_t size, const char* title,
                                      unsigned int perRow) {
  if (data == nullptr) size = 0;
  if (title == nullptr) title = "data";
  // A perRow of 0 would make `i % perRow` divide by zero.
  if (perRow == 0) perRow = 1;
  std::string text;
  try {
    char piece[32];
    text = title;
    std::snprintf(piece, sizeof piece, " (size=%lu):", static_cast<unsigned long>(size));
    text += piece;
    for (uint32_t i = 0; i < size; ++i) {
      if (i % perRow == 0) {
        std::snprintf(piece, sizeof piece, "\n  %04lu: ", static_cast<unsigned long>(i));
        text += piece;
      }
      std::snprintf(piece, sizeof piece, "  %02X ", static_cast<unsigned>(data[i]));
      text += piece;
    }
  } catch (...) {
    // Out of memory: the dump ends with what was built so far.
  }
  return text;
}

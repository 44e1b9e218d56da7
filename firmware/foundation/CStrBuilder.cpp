/*
 * Keeps a NUL-terminated text in a heap block it owns and refills it by copy or printf-style
 * format; both paths reallocate only when the block is too small or far too large, and Str never
 * returns null.
 */
#include "firmware/foundation/CStrBuilder.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {
constexpr uint32_t kFirstSize = 64;
constexpr uint32_t kGrain = 64;
}  // namespace

CStrBuilder::CStrBuilder(const CStrBuilder& other) { Copy(other); }

CStrBuilder& CStrBuilder::operator=(const CStrBuilder& other) { return Copy(other); }

// The size is zeroed before allocating, so a throwing make_unique leaves an empty builder with
// size 0 rather than a stale size.
void CStrBuilder::Allocate(uint32_t bytes) {
  m_text.reset();
  m_size = 0;
  m_text = std::make_unique<char[]>(bytes);
  m_size = bytes;
  m_text[0] = '\0';
}

CStrBuilder& CStrBuilder::Copy(const CStrBuilder& other) {
  if (&other == this) return *this;
  const uint32_t n =
      (other.m_text && other.m_size != 0) ? static_cast<uint32_t>(std::strlen(other.m_text.get())) : 0;
  // Example: a 200-byte buffer copying a 10-character text exceeds 2*10+1 = 21 and shrinks to 11
  // bytes.
  if (!m_text || m_size < n + 1 || static_cast<uint64_t>(m_size) > 2ull * n + 1) Allocate(n + 1);
  m_text[0] = '\0';
  if (n > 0) std::snprintf(m_text.get(), m_size, "%s", other.m_text.get());
  return *this;
}

CStrBuilder& CStrBuilder::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

CStrBuilder& CStrBuilder::FormatV(const char* format, va_list args) {
  if (!m_text) Allocate(kFirstSize);
  if (format == nullptr) {
    m_text[0] = '\0';
    return *this;
  }
  // Measure first, then format into a new block: an argument may be this very text
  // (b.Format("%s;%s", b.Str(), more)), so the old block is read until the new text is
  // complete and only then replaced.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n < 0) {
    m_text[0] = '\0';
  } else {
    const uint64_t len = static_cast<uint64_t>(n);
    uint32_t size = m_size;
    // Example: n = 100 in a 64-byte block gives (100/64+1)*64 = 128 bytes; a later n = 10 keeps
    // 128 bytes, since 128 is not above 148.
    if (len >= m_size || m_size > 2 * len + 128) size = static_cast<uint32_t>((len / kGrain + 1) * kGrain);
    auto block = std::make_unique<char[]>(size);
    std::vsnprintf(block.get(), size, format, again);
    m_text = std::move(block);
    m_size = size;
  }
  va_end(again);
  return *this;
}

const char* CStrBuilder::Str() const { return m_text ? m_text.get() : ""; }

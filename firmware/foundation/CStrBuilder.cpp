#include "firmware/foundation/CStrBuilder.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kFirstSize = 64;
constexpr uint32_t kGrain = 64;
}  // namespace

CStrBuilder::CStrBuilder(const CStrBuilder& other) { Copy(other); }

CStrBuilder& CStrBuilder::operator=(const CStrBuilder& other) { return Copy(other); }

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
  // The arguments may be needed twice: once to measure, once more after growing.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(m_text.get(), m_size, format, args);
  if (n < 0) {
    m_text[0] = '\0';
  } else {
    const uint64_t len = static_cast<uint64_t>(n);
    if (len >= m_size || m_size > 2 * len + 128) {
      Allocate(static_cast<uint32_t>((len / kGrain + 1) * kGrain));
      std::vsnprintf(m_text.get(), m_size, format, again);
    }
  }
  va_end(again);
  return *this;
}

const char* CStrBuilder::Str() const { return m_text ? m_text.get() : ""; }

#pragma once
// A growing heap text filled printf-style.
#include <cstdarg>
#include <cstdint>
#include <memory>

class CStrBuilder {
 public:
  CStrBuilder() = default;
  CStrBuilder(const CStrBuilder& other);
  CStrBuilder& operator=(const CStrBuilder& other);
  virtual ~CStrBuilder() = default;

  // Makes this text equal to the other's; the buffer is reallocated to exactly
  // length + 1 bytes when it is missing, too small or more than twice too large.
  CStrBuilder& Copy(const CStrBuilder& other);

  // Replaces the text with the formatted arguments. The buffer starts at 64 bytes
  // and is reallocated to (n / 64 + 1) * 64 bytes when the text of length n does not
  // fit or the buffer exceeds 2n + 128 bytes. A failed format leaves an empty text.
  CStrBuilder& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  CStrBuilder& FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // The text; an empty text when nothing was ever allocated.
  const char* Str() const;

  // Bytes allocated (0 before first use).
  uint32_t Size() const { return m_size; }

 private:
  void Allocate(uint32_t bytes);

  std::unique_ptr<char[]> m_text;
  uint32_t m_size = 0;
};

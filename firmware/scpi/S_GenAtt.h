#pragma once
// One tagged value of a query answer, as the front panel and the answer formatters
// exchange them: a type tag at offset 0 and an 8-byte value field at offset 4 (so a
// double in it is unaligned), 12 bytes per element. The value is held in its type's own
// width at the start of the field; the double in the system's own double layout.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Type tags.
enum : uint8_t {
  kGenAttNone = 0,
  kGenAttS8 = 1,
  kGenAttU8 = 2,  // also a boolean
  kGenAttS16 = 3,
  kGenAttU16 = 4,  // also a choice index or value
  kGenAttFloat = 5,
  kGenAttDouble = 6,
  kGenAttU32 = 7,
  kGenAttS32 = 8,
  kGenAttText = 9,  // text of an answer: a pointer into the caller's text buffer (the PC link's reads)
  kGenAttS64 = 10,
  kGenAttU64 = 11,  // also a revision code: first word in the low, second in the high half
};

struct S_GenAtt {
  static constexpr std::size_t kTagOffset = 0;
  static constexpr std::size_t kValueOffset = 4;
  static constexpr std::size_t kValueSize = 8;
  static constexpr std::size_t kSize = 12;

  uint8_t bytes[kSize];

  uint8_t Tag() const { return bytes[kTagOffset]; }
  void SetTag(uint8_t tag) { bytes[kTagOffset] = tag; }

  // The value in the width of T, read from or written to the start of the value field;
  // the other bytes of the element stay as they are.
  template <typename T>
  T Value() const {
    static_assert(sizeof(T) <= kValueSize);
    T v;
    std::memcpy(&v, bytes + kValueOffset, sizeof v);
    return v;
  }
  template <typename T>
  void SetValue(T v) {
    static_assert(sizeof(T) <= kValueSize);
    std::memcpy(bytes + kValueOffset, &v, sizeof v);
  }

  // Clears the whole element (tag 0, value 0).
  void Clear() { std::memset(bytes, 0, sizeof bytes); }
};
static_assert(sizeof(S_GenAtt) == S_GenAtt::kSize, "an S_GenAtt element is 12 bytes");
static_assert(S_GenAtt::kValueOffset + S_GenAtt::kValueSize == S_GenAtt::kSize, "the value field ends the element");

#pragma once
// A 32-bit count or address handed to the bank's count and table writers, which split
// it into 16-bit register words.
#include <cstdint>

struct DWORD_FIELDS {
  std::uint32_t dw = 0;

  constexpr DWORD_FIELDS() = default;
  constexpr DWORD_FIELDS(std::uint32_t v) : dw(v) {}  // NOLINT: plain conversion by design
  constexpr std::uint16_t lo() const { return static_cast<std::uint16_t>(dw & 0xFFFF); }
  constexpr std::uint16_t hi() const { return static_cast<std::uint16_t>(dw >> 16); }
  constexpr bool operator==(const DWORD_FIELDS&) const = default;
};
static_assert(sizeof(DWORD_FIELDS) == 4);

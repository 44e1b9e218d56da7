// Byte and word order helpers.
#include <bit>
#include <cstring>

#include "firmware/foundation/ke_util.h"

// Decided at compile time from std::endian.
int system_is_big_endian() { return std::endian::native == std::endian::big ? 1 : 0; }

// Reverses all four bytes whatever the host order: 0x11223344 becomes 0x44332211.
uint32_t ke_inet_swap(uint32_t value) { return __builtin_bswap32(value); }

// Swaps the two 32-bit halves and leaves the bytes within each half in order. memcpy lets `p`
// point at any alignment.
double ke_swap_double_words(const void* p) {
  uint32_t words[2];
  std::memcpy(words, p, sizeof(words));
  const uint32_t swapped[2] = {words[1], words[0]};
  double result;
  static_assert(sizeof(result) == sizeof(swapped));
  std::memcpy(&result, swapped, sizeof(result));
  return result;
}

// Swaps the halves only when ARB_WORD_SWAPPED_DOUBLES is set; otherwise it is a plain copy.
double xchg_win_arm(const void* p) {
#if defined(ARB_WORD_SWAPPED_DOUBLES) && ARB_WORD_SWAPPED_DOUBLES
  return ke_swap_double_words(p);
#else
  double result;
  std::memcpy(&result, p, sizeof(result));
  return result;
#endif
}

// The sample packing converters of the download adapter, generated from a few templates:
// placement (one channel, both channels from one word, a grouped two-channel stream) x
// word transform x doubling for the wave buffer, placement x digital kind for the
// digital buffer. Whole 16-point half groups are converted in straight-line code (block
// copies where words pass unchanged); partial groups at the ends of a call point by point.
#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "firmware/wavemem/CDwlAdapter.h"

namespace {

using WavBuff = CDwlAdapter::WavBuff;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// ---- wave words ------------------------------------------------------------------------

// Transform of a user word into a hardware word: 1 12-bit with markers (unchanged),
// 2 12-bit (markers cleared), 3 14-bit with markers (bits 15-14 become 13-12),
// 4 14-bit (markers cleared).
template <int F>
constexpr u16 WaveWord(u16 s) {
  static_assert(F >= 1 && F <= 4);
  if constexpr (F == 1) {
    return s;
  } else if constexpr (F == 2) {
    return static_cast<u16>(s & 0x0FFF);
  } else if constexpr (F == 3) {
    return static_cast<u16>(s >> 2);
  } else {
    return static_cast<u16>((s >> 2) & 0x0FFF);
  }
}

// Eight words in one vector register (GCC vector extension: SSE2 on a PC, NEON on ARM).
using V8 = u16 __attribute__((vector_size(16)));
inline V8 Load8(const u16* p) {
  V8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store8(u16* p, V8 v) { std::memcpy(p, &v, sizeof v); }
template <int F>
inline V8 WaveWords8(V8 s) {
  if constexpr (F == 1) {
    return s;
  } else if constexpr (F == 2) {
    return s & 0x0FFF;
  } else if constexpr (F == 3) {
    return s >> 2;
  } else {
    return (s >> 2) & 0x0FFF;
  }
}

// n words transformed from src to dst (block copy when words pass unchanged).
template <int F>
inline void WaveWords(u16* __restrict dst, const u16* __restrict src, u32 n) {
  if constexpr (F == 1) {
    std::memcpy(dst, src, n * sizeof(u16));
  } else {
    for (u32 k = 0; k < n; ++k) dst[k] = WaveWord<F>(src[k]);
  }
}

// One half group of 16 points from 16 words (Doubled: from 8 words, each twice) into g
// (Both: also into the other half at g + 16).
template <int F, bool Doubled, bool Both>
inline void PutHalfGroup(u16* g, const u16* src) {
  V8 a, b;
  if constexpr (Doubled) {
    const V8 x = WaveWords8<F>(Load8(src));
    a = __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3);
    b = __builtin_shufflevector(x, x, 4, 4, 5, 5, 6, 6, 7, 7);
  } else {
    a = WaveWords8<F>(Load8(src));
    b = WaveWords8<F>(Load8(src + 8));
  }
  Store8(g, a);
  Store8(g + 8, b);
  if constexpr (Both) {
    Store8(g + 16, a);
    Store8(g + 24, b);
  }
}

// Word offset of point p of pair index i in a part of the combined layout.
constexpr u32 CombOffset(u32 p, u32 i) { return 32 * (p / 16) + 16 * (1 - i) + p % 16; }

// Places n words as the points p, p+1, ... of pair index i (Both: of both indices) of the
// combined part `part`; with Doubled every word fills two consecutive points.
template <int F, bool Doubled, bool Both>
void PutWavePoints(u16* part, u32 i, u32 p, const u16* src, u32 n) {
  constexpr u32 kPerWord = Doubled ? 2 : 1;
  constexpr u32 kWordsPerHalf = 16 / kPerWord;
  const auto putOne = [&](u32 q, u16 v) {
    if constexpr (Both) {
      part[CombOffset(q, 0)] = v;
      part[CombOffset(q, 1)] = v;
    } else {
      part[CombOffset(q, i)] = v;
    }
  };
  // Head: up to the next group boundary.
  while (n > 0 && p % 16 != 0) {
    const u16 v = WaveWord<F>(*src++);
    for (u32 k = 0; k < kPerWord; ++k) putOne(p + k, v);
    p += kPerWord;
    --n;
  }
  // Whole half groups.
  const u32 half = Both ? 0 : 16 * (1 - i);
  for (; n >= kWordsPerHalf; n -= kWordsPerHalf, src += kWordsPerHalf, p += 16) {
    PutHalfGroup<F, Doubled, Both>(part + 32 * std::size_t{p / 16} + half, src);
  }
  // Tail.
  for (; n > 0; --n) {
    const u16 v = WaveWord<F>(*src++);
    for (u32 k = 0; k < kPerWord; ++k) putOne(p + k, v);
    p += kPerWord;
  }
}

u32 Room(u32 capacity, u32 fill) { return capacity > fill ? capacity - fill : 0; }

// One channel into its half (Both: into both halves, index 0's fill counting).
template <int F, bool Doubled, bool Both>
const u16* WavOneChannel(WavBuff& b, u16 idx, const u16* src, u32 count, u32& consumed) {
  const u32 i = Both ? 0 : idx;
  const u32 f = b.fill[i];
  const u32 room = Room(b.capacity, f);
  consumed = std::min(count, Doubled ? room / 2 : room);
  u16* part = b.ActSubBuff();
  if (consumed > 0) PutWavePoints<F, Doubled, Both>(part, i, f, src, consumed);
  const u32 placed = f + (Doubled ? 2 * consumed : consumed);
  if constexpr (Both) {
    b.fill = {placed, placed};
  } else {
    b.fill[i] = placed;
  }
  return part;
}

[[noreturn]] void Assertion(int line) {
  throw std::runtime_error("assertion failed at line " + std::to_string(line));
}

// A grouped two-channel stream: words 0-15 of each group for pair index 1, 16-31 for
// pair index 0. Not doubled: fill counts in multiples of 16; zero copy of a whole part
// when words pass unchanged.
template <int F, bool Doubled>
const u16* WavCombined(WavBuff& b, u32 wavDatCount, int line, const u16* src, u32 count,
                       u32& consumed) {
  const u32 c = b.capacity;
  if ((!Doubled && (b.fill[0] % 16 != 0 || b.fill[1] % 16 != 0)) || wavDatCount % 32 != 0) {
    Assertion(line);
  }
  if constexpr (F == 1 && !Doubled) {
    if (c > 0 && b.fill[0] == 0 && b.fill[1] == 0 && count >= 2 * c) {
      consumed = 2 * c;
      b.fill = {c, c};
      return src;
    }
  }
  constexpr u32 kPoints = Doubled ? 32 : 16;  // points per index and input group
  u16* part = b.ActSubBuff();
  const u32 groups = std::min({count / 32, Room(c, b.fill[0]) / kPoints, Room(c, b.fill[1]) / kPoints});
  if constexpr (!Doubled) {
    if (b.fill[0] == b.fill[1]) {
      // The groups land in the buffer's group order as they stand.
      WaveWords<F>(part + 2 * b.fill[0], src, 32 * groups);
    } else {
      for (u32 g = 0; g < groups; ++g) {
        WaveWords<F>(part + 2 * b.fill[1] + 32 * g, src + 32 * g, 16);
        WaveWords<F>(part + 2 * b.fill[0] + 32 * g + 16, src + 32 * g + 16, 16);
      }
    }
  } else {
    for (u32 g = 0; g < groups; ++g) {
      PutWavePoints<F, true, false>(part, 1, b.fill[1] + kPoints * g, src + 32 * g, 16);
      PutWavePoints<F, true, false>(part, 0, b.fill[0] + kPoints * g, src + 32 * g + 16, 16);
    }
  }
  b.fill[0] += kPoints * groups;
  b.fill[1] += kPoints * groups;
  consumed = 32 * groups;
  return part;
}

// ---- digital words ---------------------------------------------------------------------

// A digital entry is two 16-bit halves, half 0 at the lower address. Entries are read
// and written as 32-bit values so that whole runs convert in wide registers.
constexpr u32 HalfShift(u32 h) { return 16 * (std::endian::native == std::endian::little ? h : 1 - h); }
inline u32 LoadEntry(const u16* part, std::size_t e) {
  u32 v;
  std::memcpy(&v, part + 2 * e, sizeof v);
  return v;
}
inline void StoreEntry(u16* part, std::size_t e, u32 v) { std::memcpy(part + 2 * e, &v, sizeof v); }
constexpr u32 EntryOf(u16 half0, u16 half1) { return (u32{half0} << HalfShift(0)) | (u32{half1} << HalfShift(1)); }
// Half h of an entry replaced by v.
template <u32 H>
constexpr u32 WithHalf(u32 entry, u16 v) {
  return (entry & ~(0xFFFFu << HalfShift(H))) | (u32{v} << HalfShift(H));
}

// Digital value of a wave word: kinds 1 and 3 12-bit shifted to 14 bits, 2 and 4 14-bit;
// kind 0 a digital data word.
template <int K>
constexpr u16 DigWord(u16 s) {
  static_assert(K >= 0 && K <= 4);
  if constexpr (K == 0) {
    return s;  // digital data words pass unchanged
  } else if constexpr (K == 1 || K == 3) {
    return static_cast<u16>((s & 0x0FFF) << 2);
  } else {
    return static_cast<u16>(s & 0x3FFF);
  }
}
template <int K>
constexpr u16 DigMean(u16 a, u16 b) {
  return static_cast<u16>((u32{DigWord<K>(a)} + DigWord<K>(b)) >> 1);
}
constexpr bool Averaged(int k) { return k >= 3; }

// Puts the value of source item j (a word, or a pair of words for the averaged kinds)
// into half H of entry e + j (Both: both halves), for n items.
template <int K, u32 H, bool Both>
void PutDigRun(u16* __restrict part, u32 e, const u16* __restrict src, u32 n) {
  u16* __restrict d = part + 2 * std::size_t{e};
  for (std::size_t j = 0; j < n; ++j) {
    const u16 v = Averaged(K) ? DigMean<K>(src[2 * j], src[2 * j + 1]) : DigWord<K>(src[j]);
    if constexpr (Both) {
      StoreEntry(d, j, EntryOf(v, v));
    } else {
      StoreEntry(d, j, WithHalf<H>(LoadEntry(d, j), v));
    }
  }
}
template <int K, bool Both>
void PutDigRun(u16* part, u32 h, u32 e, const u16* src, u32 n) {
  if (h == 0) {
    PutDigRun<K, 0, Both>(part, e, src, n);
  } else {
    PutDigRun<K, 1, Both>(part, e, src, n);
  }
}

// One channel into half i of the entries (Both: into both halves, index 0's fill
// counting). The averaged kinds complete a lone word that the previous call left in the
// last entry of this part, recognised by an odd digDatCount.
template <int K, bool Both>
const u16* DigOneChannel(WavBuff& b, u32 digDatCount, u16 idx, const u16* src, u32 count,
                         u32& consumed) {
  const u32 i = Both ? 0 : idx;
  u32 e = b.fill[i];
  const u32 room = Room(b.capacity, e);
  u16* part = b.ActSubBuff();
  if constexpr (!Averaged(K)) {
    consumed = std::min(count, room);
    PutDigRun<K, Both>(part, i, e, src, consumed);
    e += consumed;
  } else {
    consumed = std::min(count, 2 * room);
    u32 j = 0;
    if (digDatCount % 2 == 1 && consumed > 0 && e > 0) {
      const u16 lone = part[2 * (e - 1) + i];
      const u16 v = static_cast<u16>((u32{lone} + DigWord<K>(src[0])) >> 1);
      part[2 * (e - 1) + i] = v;
      if constexpr (Both) part[2 * (e - 1) + 1] = v;
      j = 1;
    }
    const u32 pairs = (consumed - j) / 2;
    PutDigRun<K, Both>(part, i, e, src + j, pairs);
    e += pairs;
    j += 2 * pairs;
    if (j < consumed) {
      // A lone word: its own value until the next call completes the entry.
      PutDigRun<K == 3 ? 1 : 2, Both>(part, i, e++, src + j, 1);
    }
  }
  b.fill = {e, e};
  return part;
}

// A grouped two-channel stream into the digital halves: words 0-15 of each group into
// half 1, 16-31 into half 0; the averaged kinds give 8 entries per half group.
template <int K>
const u16* DigCombined(WavBuff& b, u32 digDatCount, int line, const u16* src, u32 count,
                       u32& consumed) {
  if (digDatCount % 32 != 0) Assertion(line);
  constexpr u32 kEntries = Averaged(K) ? 8 : 16;
  u16* part = b.ActSubBuff();
  const u32 groups = std::min({count / 32, Room(b.capacity, b.fill[0]) / kEntries,
                               Room(b.capacity, b.fill[1]) / kEntries});
  if (b.fill[0] == b.fill[1]) {
    // Both halves of the same entries: whole entries at once.
    u16* d = part + 2 * std::size_t{b.fill[0]};
    for (u32 g = 0; g < groups; ++g, d += 2 * kEntries) {
      const u16* s = src + 32 * std::size_t{g};
      for (std::size_t k = 0; k < kEntries; ++k) {
        const u16 h1 = Averaged(K) ? DigMean<K>(s[2 * k], s[2 * k + 1]) : DigWord<K>(s[k]);
        const u16 h0 = Averaged(K) ? DigMean<K>(s[16 + 2 * k], s[17 + 2 * k]) : DigWord<K>(s[16 + k]);
        StoreEntry(d, k, EntryOf(h0, h1));
      }
    }
  } else {
    for (u32 g = 0; g < groups; ++g) {
      PutDigRun<K, 1, false>(part, b.fill[1] + kEntries * g, src + 32 * g, kEntries);
      PutDigRun<K, 0, false>(part, b.fill[0] + kEntries * g, src + 32 * g + 16, kEntries);
    }
  }
  b.fill[0] += kEntries * groups;
  b.fill[1] += kEntries * groups;
  consumed = 32 * groups;
  return part;
}

}  // namespace

// ---- the named members -------------------------------------------------------------------

#define ARB_CONVERTER(name, call)                                                     \
  const std::uint16_t* CDwlAdapter::name(std::uint16_t idx, const std::uint16_t* src, \
                                         std::uint32_t count, std::uint32_t& consumed) { \
    (void)idx;                                                                        \
    return call;                                                                      \
  }

ARB_CONVERTER(AddToWavBuff121, (WavOneChannel<1, false, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff122, (WavOneChannel<2, false, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff123, (WavOneChannel<3, false, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff124, (WavOneChannel<4, false, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB121, (WavOneChannel<1, true, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB122, (WavOneChannel<2, true, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB123, (WavOneChannel<3, true, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB124, (WavOneChannel<4, true, false>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff131, (WavOneChannel<1, false, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff132, (WavOneChannel<2, false, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff133, (WavOneChannel<3, false, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff134, (WavOneChannel<4, false, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB131, (WavOneChannel<1, true, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB132, (WavOneChannel<2, true, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB133, (WavOneChannel<3, true, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB134, (WavOneChannel<4, true, true>(wavBuff, idx, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff221, (WavCombined<1, false>(wavBuff, wavDatCount, 4171, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff222, (WavCombined<2, false>(wavBuff, wavDatCount, 4235, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff223, (WavCombined<3, false>(wavBuff, wavDatCount, 4293, src, count, consumed)))
ARB_CONVERTER(AddToWavBuff224, (WavCombined<4, false>(wavBuff, wavDatCount, 4351, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB221, (WavCombined<1, true>(wavBuff, wavDatCount, 5215, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB222, (WavCombined<2, true>(wavBuff, wavDatCount, 5284, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB223, (WavCombined<3, true>(wavBuff, wavDatCount, 5353, src, count, consumed)))
ARB_CONVERTER(AddToWavBuffB224, (WavCombined<4, true>(wavBuff, wavDatCount, 5422, src, count, consumed)))

ARB_CONVERTER(AddWavToDigBuff11, (DigOneChannel<1, false>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff12, (DigOneChannel<2, false>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff13, (DigOneChannel<3, false>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff14, (DigOneChannel<4, false>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff21, (DigOneChannel<1, true>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff22, (DigOneChannel<2, true>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff23, (DigOneChannel<3, true>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff24, (DigOneChannel<4, true>(digBuff, digDatCount, idx, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff31, (DigCombined<1>(digBuff, digDatCount, 5881, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff32, (DigCombined<2>(digBuff, digDatCount, 5934, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff33, (DigCombined<3>(digBuff, digDatCount, 5989, src, count, consumed)))
ARB_CONVERTER(AddWavToDigBuff34, (DigCombined<4>(digBuff, digDatCount, 6049, src, count, consumed)))

#undef ARB_CONVERTER

const std::uint16_t* CDwlAdapter::AddToDigBuff1(std::uint16_t, const std::uint16_t* src,
                                                std::uint32_t count, std::uint32_t& consumed) {
  WavBuff& b = digBuff;
  const u32 e = b.fill[0];
  consumed = std::min(count, Room(b.capacity, e));
  u16* part = b.ActSubBuff();
  PutDigRun<0, 0, true>(part, e, src, consumed);
  b.fill[0] += consumed;
  b.fill[1] += consumed;
  return part;
}

const std::uint16_t* CDwlAdapter::AddToDigBuff2(std::uint16_t, const std::uint16_t* src,
                                                std::uint32_t count, std::uint32_t& consumed) {
  WavBuff& b = digBuff;
  const u32 w = b.fill[0] + b.fill[1];  // 16-bit halves already in the part
  consumed = std::min(count, Room(2 * b.capacity, w));
  if (b.capacity > 0 && consumed == 2 * b.capacity) {
    b.fill = {b.capacity, b.capacity};
    return src;
  }
  u16* part = b.ActSubBuff();
  if (consumed > 0) std::memcpy(part + w, src, consumed * sizeof(u16));
  const u32 u = w + consumed;
  b.fill[1] = u / 2;
  b.fill[0] = u - b.fill[1];
  return part;
}

// The 38 sample packing converters against a reference model written point by point
// from the layout rules: point p of pair index i of a combined part lies at word
// 32 * (p / 16) + 16 * (1 - i) + p % 16; half h of digital entry e at word 2 * e + h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/tests/CDwlAdapterPeer.h"

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;
using Buff = CDwlAdapter::WavBuff;
using Peer = CDwlAdapterPeer;

// Groups the converters by the rule Model applies: wave single, duplicate and combined; the
// data-format-1 digital copies in the same three kinds; and the two channel-5 modes.
enum class Family { WavSingle, WavDup, WavComb, DigSingle, DigDup, DigComb, Dig5Dup, Dig5Double };

// One row per converter: its name for messages, the member to call, its family, and its transform
// or digital kind.
struct ConvInfo {
  const char* name;
  CDwlAdapter::AddToBuffFunc fn;
  Family family;
  int xf;  // wave transform 1..4, or digital kind 1..4
  // For the wave families, each source word fills two successive points; Model reads this flag
  // only there.
  bool doubled;
  const char* assertText;  // combined members only
};

// Stringizes the member name for the report and takes its address, so each row names its converter
// only once.
#define CONV(n, fam, xf, dbl, text) {#n, &CDwlAdapter::n, Family::fam, xf, dbl, text}
// 38 rows: 8 per wave family, 4 per data-format-1 digital family, and one for each channel 5 mode.
const ConvInfo kConverters[] = {
    CONV(AddToWavBuff121, WavSingle, 1, false, nullptr),
    CONV(AddToWavBuff122, WavSingle, 2, false, nullptr),
    CONV(AddToWavBuff123, WavSingle, 3, false, nullptr),
    CONV(AddToWavBuff124, WavSingle, 4, false, nullptr),
    CONV(AddToWavBuffB121, WavSingle, 1, true, nullptr),
    CONV(AddToWavBuffB122, WavSingle, 2, true, nullptr),
    CONV(AddToWavBuffB123, WavSingle, 3, true, nullptr),
    CONV(AddToWavBuffB124, WavSingle, 4, true, nullptr),
    CONV(AddToWavBuff131, WavDup, 1, false, nullptr),
    CONV(AddToWavBuff132, WavDup, 2, false, nullptr),
    CONV(AddToWavBuff133, WavDup, 3, false, nullptr),
    CONV(AddToWavBuff134, WavDup, 4, false, nullptr),
    CONV(AddToWavBuffB131, WavDup, 1, true, nullptr),
    CONV(AddToWavBuffB132, WavDup, 2, true, nullptr),
    CONV(AddToWavBuffB133, WavDup, 3, true, nullptr),
    CONV(AddToWavBuffB134, WavDup, 4, true, nullptr),
    CONV(AddToWavBuff221, WavComb, 1, false, "assertion failed at line 4171"),
    CONV(AddToWavBuff222, WavComb, 2, false, "assertion failed at line 4235"),
    CONV(AddToWavBuff223, WavComb, 3, false, "assertion failed at line 4293"),
    CONV(AddToWavBuff224, WavComb, 4, false, "assertion failed at line 4351"),
    CONV(AddToWavBuffB221, WavComb, 1, true, "assertion failed at line 5215"),
    CONV(AddToWavBuffB222, WavComb, 2, true, "assertion failed at line 5284"),
    CONV(AddToWavBuffB223, WavComb, 3, true, "assertion failed at line 5353"),
    CONV(AddToWavBuffB224, WavComb, 4, true, "assertion failed at line 5422"),
    CONV(AddWavToDigBuff11, DigSingle, 1, true, nullptr),
    CONV(AddWavToDigBuff12, DigSingle, 2, true, nullptr),
    CONV(AddWavToDigBuff13, DigSingle, 3, false, nullptr),
    CONV(AddWavToDigBuff14, DigSingle, 4, false, nullptr),
    CONV(AddWavToDigBuff21, DigDup, 1, true, nullptr),
    CONV(AddWavToDigBuff22, DigDup, 2, true, nullptr),
    CONV(AddWavToDigBuff23, DigDup, 3, false, nullptr),
    CONV(AddWavToDigBuff24, DigDup, 4, false, nullptr),
    CONV(AddWavToDigBuff31, DigComb, 1, true, "assertion failed at line 5881"),
    CONV(AddWavToDigBuff32, DigComb, 2, true, "assertion failed at line 5934"),
    CONV(AddWavToDigBuff33, DigComb, 3, false, "assertion failed at line 5989"),
    CONV(AddWavToDigBuff34, DigComb, 4, false, "assertion failed at line 6049"),
    CONV(AddToDigBuff1, Dig5Dup, 0, false, nullptr),
    CONV(AddToDigBuff2, Dig5Double, 0, false, nullptr),
};
#undef CONV

// Wave families use the wave buffer, all others the digital buffer.
bool IsWave(Family f) { return f == Family::WavSingle || f == Family::WavDup || f == Family::WavComb; }

// ---- the reference model -----------------------------------------------------------------

u16 WaveXf(int f, u16 s) {
  // Transform f of one sample: 0xFFFF gives 0xFFFF, 0x0FFF, 0x3FFF and 0x0FFF for f = 1 to 4.
  switch (f) {
    case 1: return s;
    case 2: return s & 0x0FFF;
    case 3: return s >> 2;
    default: return (s >> 2) & 0x0FFF;
  }
}
// Word of point p for pair index i in a combined part: p = 17 lies at 49 for index 0 and at 33 for
// index 1, since index 1 fills the first 16 words of each 32-word group.
u32 Loc(u32 p, u32 i) { return 32 * (p / 16) + 16 * (1 - i) + p % 16; }
// Digital kinds 1 and 3 shift the low 12 bits up by two, and kinds 2 and 4 keep the low 14 bits:
// for kind 3, 0x100 becomes 0x400.
u16 T(int kind, u16 s) { return (kind == 1 || kind == 3) ? u16((s & 0x0FFF) << 2) : u16(s & 0x3FFF); }
// Averages two transformed words, rounding down: 0x100 and 0x300 in kind 3 give (0x400 + 0xC00) >>
// 1 = 0x800.
u16 Mean(int kind, u16 a, u16 b) { return u16((T(kind, a) + T(kind, b)) >> 1); }

// Records what a converter should leave behind: the active part's 2C words, both fills, the words
// taken, whether it hands back the source itself, and whether it must throw instead.
struct Outcome {
  std::vector<u16> part;  // the active part afterwards
  u32 fill[2];
  u32 consumed = 0;
  bool zeroCopy = false;
  bool throws = false;
};

// Applies one converter's rule to a copy of the active part; C is the capacity in points or
// entries, f0 and f1 are the fills, and the counts are the download counters before the call.
Outcome Model(const ConvInfo& c, u32 C, const std::vector<u16>& partIn, u32 f0, u32 f1, u32 wavCount,
              u32 digCount, u16 idx, const u16* src, u32 count) {
  Outcome o{partIn, {f0, f1}};
  auto& part = o.part;
  // Free points of a half, or 0 once the fill has reached C.
  auto room = [&](u32 f) { return C > f ? C - f : 0; };
  const int x = c.xf;
  switch (c.family) {
    case Family::WavSingle: {
      const u32 f = o.fill[idx];
      // A doubled member places each word twice, so it takes at most half the room: fill 60 of 64
      // takes 2 words.
      o.consumed = std::min(count, c.doubled ? room(f) / 2 : room(f));
      for (u32 j = 0; j < o.consumed; ++j) {
        if (c.doubled) {
          part[Loc(f + 2 * j, idx)] = part[Loc(f + 2 * j + 1, idx)] = WaveXf(x, src[j]);
        } else {
          part[Loc(f + j, idx)] = WaveXf(x, src[j]);
        }
      }
      o.fill[idx] = f + (c.doubled ? 2 : 1) * o.consumed;
      break;
    }
    case Family::WavDup: {
      // The duplicate rule reads only fill[0] and leaves both fills equal; f1 plays no part.
      const u32 f = f0;
      o.consumed = std::min(count, c.doubled ? room(f) / 2 : room(f));
      for (u32 j = 0; j < o.consumed; ++j) {
        for (u32 i = 0; i < 2; ++i) {
          if (c.doubled) {
            part[Loc(f + 2 * j, i)] = part[Loc(f + 2 * j + 1, i)] = WaveXf(x, src[j]);
          } else {
            part[Loc(f + j, i)] = WaveXf(x, src[j]);
          }
        }
      }
      o.fill[0] = o.fill[1] = f + (c.doubled ? 2 : 1) * o.consumed;
      break;
    }
    case Family::WavComb: {
      // The member must refuse when the wave counter is not a multiple of 32, or when an undoubled
      // member starts off a 16-point boundary; doubled members need only the counter aligned.
      if ((!c.doubled && (f0 % 16 || f1 % 16)) || wavCount % 32) {
        o.throws = true;
        break;
      }
      // With the identity transform, empty halves and at least 2C words, the loop below would copy
      // the source unchanged, so the model writes nothing and expects the source pointer back with
      // exactly 2C taken.
      if (x == 1 && !c.doubled && f0 == 0 && f1 == 0 && count >= 2 * C) {
        o.consumed = 2 * C;
        o.fill[0] = o.fill[1] = C;
        o.zeroCopy = true;
        break;
      }
      const u32 pts = c.doubled ? 32 : 16;
      // Takes only whole 32-word groups, and only while both halves have room: 70 words at fills 0
      // give two groups, 64 words taken, fills 32.
      while (count - o.consumed >= 32 && o.fill[0] + pts <= C && o.fill[1] + pts <= C) {
        const u16* g = src + o.consumed;
        for (u32 k = 0; k < 16; ++k) {
          for (u32 r = 0; r < pts / 16; ++r) {
            // The first 16 words of a group go to pair index 1 and the next 16 to index 0; a
            // doubled member writes each twice, so one group then fills 32 points per half.
            part[Loc(o.fill[1] + (pts / 16) * k + r, 1)] = WaveXf(x, g[k]);
            part[Loc(o.fill[0] + (pts / 16) * k + r, 0)] = WaveXf(x, g[16 + k]);
          }
        }
        o.fill[0] += pts;
        o.fill[1] += pts;
        o.consumed += 32;
      }
      break;
    }
    case Family::DigSingle:
    case Family::DigDup: {
      // Entry e occupies words 2e and 2e + 1; the duplicate kind writes both words, the single
      // kind only half idx, yet both fills advance together.
      const bool both = c.family == Family::DigDup;
      const u32 i = both ? 0 : idx;
      auto put = [&](u32 e, u16 v) {
        if (both) {
          part[2 * e] = part[2 * e + 1] = v;
        } else {
          part[2 * e + i] = v;
        }
      };
      u32 e = o.fill[i];
      // Kinds 1 and 2 turn one word into one entry; kinds 3 and 4 average two words per entry, so
      // they take up to twice the room.
      if (x <= 2) {
        o.consumed = std::min(count, room(e));
        for (u32 j = 0; j < o.consumed; ++j) put(e + j, T(x, src[j]));
        e += o.consumed;
      } else {
        const u32 n = o.consumed = std::min(count, 2 * room(e));
        u32 j = 0;
        // An odd counter means a lone word is pending in entry e - 1, so the first new word is
        // averaged into it without advancing: stored 0x400 with 0x300 gives 0x800. This is skipped
        // at the start of a part, where e is 0.
        if (digCount % 2 == 1 && n > 0 && e > 0) {
          put(e - 1, u16((part[2 * (e - 1) + i] + T(x, src[0])) >> 1));
          j = 1;
        }
        for (; j + 1 < n; j += 2) put(e++, Mean(x, src[j], src[j + 1]));
        // A trailing lone word is stored transformed as a new entry: at fill 1023 with a word
        // pending, three words give one completion, then 0x300 alone as 0xC00, two words taken.
        if (j < n) put(e++, T(x, src[j]));
      }
      o.fill[0] = o.fill[1] = e;
      break;
    }
    case Family::DigComb: {
      // Only the counter is checked here; a fill off a 16-entry boundary is not refused.
      if (digCount % 32) {
        o.throws = true;
        break;
      }
      // One 32-word group yields 16 entries per half for kinds 1 and 2, or 8 averaged entries for
      // kinds 3 and 4.
      const u32 per = x <= 2 ? 16 : 8;
      while (count - o.consumed >= 32 && o.fill[0] + per <= C && o.fill[1] + per <= C) {
        const u16* g = src + o.consumed;
        for (u32 k = 0; k < per; ++k) {
          // The first 16 words go to the high half, word 2e + 1, and the next 16 to the low half.
          part[2 * (o.fill[1] + k) + 1] = x <= 2 ? T(x, g[k]) : Mean(x, g[2 * k], g[2 * k + 1]);
          part[2 * (o.fill[0] + k)] = x <= 2 ? T(x, g[16 + k]) : Mean(x, g[16 + 2 * k], g[17 + 2 * k]);
        }
        o.fill[0] += per;
        o.fill[1] += per;
        o.consumed += 32;
      }
      break;
    }
    case Family::Dig5Dup: {
      // Channel 5 words go in raw, untransformed, into both halves of each entry.
      o.consumed = std::min(count, room(f0));
      for (u32 j = 0; j < o.consumed; ++j) part[2 * (f0 + j)] = part[2 * (f0 + j) + 1] = src[j];
      o.fill[0] += o.consumed;
      o.fill[1] += o.consumed;
      break;
    }
    case Family::Dig5Double: {
      // The double mode treats the part as one word stream: writing starts at position f0 + f1,
      // and the room is 2C minus that.
      const u32 w = f0 + f1;
      o.consumed = std::min(count, 2 * C > w ? 2 * C - w : 0);
      // This can happen only from an empty part; the source is then handed back unchanged.
      if (o.consumed == 2 * C) {
        o.fill[0] = o.fill[1] = C;
        o.zeroCopy = true;
        break;
      }
      for (u32 j = 0; j < o.consumed; ++j) part[w + j] = src[j];
      const u32 u = w + o.consumed;
      // The high half gets u / 2 and the low half the rest: 3 words give fills 2 and 1, and 5
      // words give 3 and 2.
      o.fill[1] = u / 2;
      o.fill[0] = u - o.fill[1];
      break;
    }
  }
  return o;
}

// ---- the fixture -------------------------------------------------------------------------

class ConvertersTest : public testing::Test {
 protected:
  // A fixed seed makes a failing case reproducible.
  std::mt19937 rng{20260412};

  std::vector<u16> Random(std::size_t n) {
    std::vector<u16> v(n);
    for (auto& w : v) w = static_cast<u16>(rng());
    return v;
  }

  // Both buffers allocated with capacity C, filled with random words, part 1 active.
  void Prepare(CDwlAdapter& a, u32 C) {
    // 8C noise words: the first 4C seed the wave buffer block and the rest the digital one; they
    // are kept for the checks to compare against and regrown only for a larger C.
    if (noise_.size() < 8 * C) noise_ = Random(8 * C);
    // Each block holds two parts of 2C words; part 1 begins at word 2C.
    Peer::wavBuff(a).Alloc(C, Buff::DT_COMBINED);
    Peer::digBuff(a).Alloc(C, Buff::DT_DIGITAL);
    std::copy(noise_.begin(), noise_.begin() + 4 * C, Peer::wavBuff(a).data.get());
    std::copy(noise_.begin() + 4 * C, noise_.begin() + 8 * C, Peer::digBuff(a).data.get());
    // Part 1 is active, so noise[2C..4C) is the model's starting part and part 0 must stay noise.
    Peer::wavBuff(a).actPart = 1;
    Peer::digBuff(a).actPart = 1;
  }
  std::vector<u16> noise_;

  static std::vector<u16> Block(const Buff& b) { return {b.data.get(), b.data.get() + 4 * b.capacity}; }

  // Runs one case against the model; reports and returns false on a mismatch.
  bool RunCase(const ConvInfo& c, u32 C, u32 f0, u32 f1, u32 wavCount, u32 digCount, u16 idx,
               const std::vector<u16>& src, u32 count) {
    // A fresh adapter per case, so no state carries over between cases.
    CDwlAdapter a;
    Prepare(a, C);
    Buff& b = IsWave(c.family) ? Peer::wavBuff(a) : Peer::digBuff(a);
    const Buff& other = IsWave(c.family) ? Peer::digBuff(a) : Peer::wavBuff(a);
    b.fill = {f0, f1};
    // The converters read these counters but must not change them, as the last check requires.
    Peer::wavDatCount(a) = wavCount;
    Peer::digDatCount(a) = digCount;
    const u16* block = b.data.get();
    const u16* noise = noise_.data() + (IsWave(c.family) ? 0 : 4 * C);
    // The active part before the call: 2C words from this buffer's own noise region.
    const std::vector<u16> activeBefore(noise + 2 * C, noise + 4 * C);
    const Outcome m = Model(c, C, activeBefore, f0, f1, wavCount, digCount, idx, src.data(), count);
    // Preset so that a write to consumed before a throw shows up.
    u32 consumed = 0xDEAD;
    const u16* result = nullptr;
    std::string what;
    bool threw = false;
    try {
      result = (a.*c.fn)(idx, src.data(), count, consumed);
    } catch (const std::runtime_error& e) {
      threw = true;
      what = e.what();
    }
    std::string fault;
    // Checks run in order and only the first fault is reported: exception, its text, no change
    // before throwing, words taken, fills, returned pointer, untouched part 0, active part
    // contents, the other buffer, then the counters.
    if (threw != m.throws) {
      fault = threw ? "unexpected exception " + what : "no exception";
    } else if (threw && what != c.assertText) {
      fault = "exception text " + what;
    } else if (threw && (consumed != 0xDEAD || b.fill[0] != f0 || b.fill[1] != f1 ||
                         !std::equal(block, block + 4 * C, noise))) {
      fault = "changed something before raising";
    } else if (!threw && consumed != m.consumed) {
      fault = "consumed " + std::to_string(consumed) + ", model " + std::to_string(m.consumed);
    } else if (!threw && (b.fill[0] != m.fill[0] || b.fill[1] != m.fill[1])) {
      fault = "fill " + std::to_string(b.fill[0]) + "/" + std::to_string(b.fill[1]) + ", model " +
              std::to_string(m.fill[0]) + "/" + std::to_string(m.fill[1]);
    } else if (!threw && result != (m.zeroCopy ? src.data() : b.ActSubBuff())) {
      fault = "result pointer";
    } else if (b.actPart != 1 || !std::equal(block, block + 2 * C, noise)) {
      fault = "inactive part changed";
    } else if (!threw && !std::equal(block + 2 * C, block + 4 * C, m.part.begin())) {
      const auto diff = std::mismatch(block + 2 * C, block + 4 * C, m.part.begin());
      fault = "active part differs at word " + std::to_string(diff.first - (block + 2 * C));
    } else if (!std::equal(other.data.get(), other.data.get() + 4 * C,
                           noise_.data() + (IsWave(c.family) ? 4 * C : 0))) {
      fault = "other buffer changed";
    } else if (Peer::wavDatCount(a) != wavCount || Peer::digDatCount(a) != digCount) {
      fault = "download counters changed";
    }
    if (fault.empty()) return true;
    ADD_FAILURE() << c.name << " C=" << C << " fill=" << f0 << "/" << f1 << " counts=" << wavCount << "/"
                  << digCount << " idx=" << idx << " count=" << count << ": " << fault;
    return false;
  }

  // Every converter over a grid of fill states, counter values, indices and counts. The
  // counters matter to the combined members (multiples of 32) and the averaged digital
  // kinds (a pending lone word), the index to the single placements.
  void RunGrid(u32 C, const std::vector<u32>& fills, const std::vector<u32>& counts) {
    // 2C + 4096 words cover the largest count in either grid: 1000 at C = 64, and 2C + 33 or 3000
    // at the adapter's capacity.
    const std::vector<u16> src = Random(2 * C + 4096);
    std::vector<std::pair<u32, u32>> fillPairs;
    // Each fill is paired with itself and with the fill three places on: in the small grid, 0 goes
    // with 16 and 48 goes with 0.
    for (std::size_t k = 0; k < fills.size(); ++k) {
      fillPairs.emplace_back(fills[k], fills[k]);
      fillPairs.emplace_back(fills[k], fills[(k + 3) % fills.size()]);
    }
    for (const auto& c : kConverters) {
      const bool combined = c.family == Family::WavComb || c.family == Family::DigComb;
      const bool single = c.family == Family::WavSingle || c.family == Family::DigSingle;
      const bool averaged = !IsWave(c.family) && c.xf >= 3;
      // Counter 0 is always run; the combined families also get 48, which must throw, and 32; the
      // averaged kinds get 1, a pending lone word. The same value goes to both counters.
      std::vector<u32> counters{0};
      if (combined) counters.push_back(48);
      if (combined) counters.push_back(32);
      if (averaged) counters.push_back(1);
      for (const auto& [f0, f1] : fillPairs) {
        for (u32 dc : counters) {
          // Only the single families depend on idx; the others run with 0 alone.
          for (u16 idx = 0; idx < (single ? 2 : 1); ++idx) {
            for (u32 count : counts) {
              // Stops at the first failing case to keep the report short.
              if (!RunCase(c, C, f0, f1, dc, dc, idx, src, count)) return;
            }
          }
        }
      }
    }
  }
};

TEST_F(ConvertersTest, EveryConverterMatchesTheModelAtSmallCapacity) {
  const u32 C = 64;
  // Fills 8, 10 and 17 lie off the 16-point boundary, C - 1 and C are at or near full, and the
  // counts straddle 32 and 2C.
  RunGrid(C, {0, 8, 10, 16, 17, 32, C - 16, C - 1, C},
          {0, 1, 2, 5, 20, 31, 32, 33, 64, 70, 2 * C - 1, 2 * C, 2 * C + 5, 1000});
}

TEST_F(ConvertersTest, EveryConverterMatchesTheModelAtTheAdaptersCapacity) {
  const u32 C = CDwlAdapter::kBuffCapacity;
  // At the adapter's capacity, count 2C reaches the zero-copy paths.
  RunGrid(C, {0, 26, C - 16, C}, {0, 70, 2 * C, 2 * C + 33, 3000});
}

// ---- the Part's examples, named --------------------------------------------------------

class ConverterExamples : public ConvertersTest {
 protected:
  CDwlAdapter a;
  // Alloc zeroes each block and leaves part 0 active, as the WavBuff test checks; the literals
  // 1023, 1024 and 2048 below match a capacity of 1024.
  void SetUp() override {
    Peer::wavBuff(a).Alloc(CDwlAdapter::kBuffCapacity, Buff::DT_COMBINED);
    Peer::digBuff(a).Alloc(CDwlAdapter::kBuffCapacity, Buff::DT_DIGITAL);
  }
  u16* wav() { return Peer::wavBuff(a).ActSubBuff(); }
  u16* dig() { return Peer::digBuff(a).ActSubBuff(); }
};

TEST_F(ConverterExamples, WordTransforms) {
  struct {
    CDwlAdapter::AddToBuffFunc fn;
    u16 in, out;
  } cases[] = {
      {&CDwlAdapter::AddToWavBuff121, 0x3ABC, 0x3ABC}, {&CDwlAdapter::AddToWavBuff122, 0xFFFF, 0x0FFF},
      {&CDwlAdapter::AddToWavBuff123, 0xFFFF, 0x3FFF}, {&CDwlAdapter::AddToWavBuff123, 0xC000, 0x3000},
      {&CDwlAdapter::AddToWavBuff124, 0xFFFF, 0x0FFF}, {&CDwlAdapter::AddToWavBuff131, 0x3ABC, 0x3ABC},
  };
  for (const auto& c : cases) {
    Peer::wavBuff(a).fill = {0, 0};
    u32 consumed = 0;
    (a.*c.fn)(0, &c.in, 1, consumed);
    EXPECT_EQ(consumed, 1u);
    // At fill 0 and index 0, the point lands at word 16, the start of pair index 0.
    EXPECT_EQ(wav()[16], c.out) << std::hex << c.in;
  }
}

TEST_F(ConverterExamples, SingleFillTenTwentyWordsCrossIntoTheNextGroup) {
  std::vector<u16> src(20);
  // Values below 0x1000 pass transform 2 unchanged.
  for (u16 k = 0; k < 20; ++k) src[k] = static_cast<u16>(0x100 + k);
  Peer::wavBuff(a).fill = {10, 0};
  u32 consumed = 0;
  EXPECT_EQ(a.AddToWavBuff122(0, src.data(), 20, consumed), wav());
  EXPECT_EQ(consumed, 20u);
  EXPECT_EQ(Peer::wavBuff(a).fill[0], 30u);
  // Points 10 to 15 fill words 26 to 31, and points 16 to 29 move to the next group, words 48 to
  // 61.
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(wav()[16 + 10 + k], src[k]);
  for (u32 k = 0; k < 14; ++k) EXPECT_EQ(wav()[32 + 16 + k], src[6 + k]);
  // Words 0 to 15 and 32 to 47 belong to pair index 1 and must stay zero.
  for (u32 w = 0; w < 64; ++w) {
    if ((w % 32) < 16) {
      EXPECT_EQ(wav()[w], 0) << "partner half touched at " << w;
    }
  }
}

TEST_F(ConverterExamples, CombinedTakesWholeGroupsOnly) {
  const std::vector<u16> src = Random(70);
  // consumed starts at 1, to show that 31 words still write 0 into it.
  u32 consumed = 1;
  a.AddToWavBuff222(0, src.data(), 31, consumed);
  EXPECT_EQ(consumed, 0u);
  a.AddToWavBuff222(0, src.data(), 70, consumed);
  EXPECT_EQ(consumed, 64u);
  EXPECT_EQ(Peer::wavBuff(a).fill[0], 32u);
  EXPECT_EQ(Peer::wavBuff(a).fill[1], 32u);
}

TEST_F(ConverterExamples, CombinedRefusesAMisalignedFillWithItsAssertion) {
  const std::vector<u16> src = Random(64);
  Peer::wavBuff(a).fill = {8, 8};
  u32 consumed = 7;
  try {
    a.AddToWavBuff221(0, src.data(), 64, consumed);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "assertion failed at line 4171");
  }
  // consumed and the fill keep their values, and the part stays all zero.
  EXPECT_EQ(consumed, 7u);
  EXPECT_EQ(Peer::wavBuff(a).fill[0], 8u);
  EXPECT_TRUE(std::all_of(wav(), wav() + 2048, [](u16 w) { return w == 0; }));
}

TEST_F(ConverterExamples, ZeroCopyOnlyForAWholeEmptyPart) {
  const std::vector<u16> src = Random(2 * 1024 + 32);
  u32 consumed = 0;
  // An empty part and 2080 words: the source comes back and exactly 2C = 2048 words are taken.
  EXPECT_EQ(a.AddToWavBuff221(0, src.data(), 2048 + 32, consumed), src.data());
  EXPECT_EQ(consumed, 2048u);
  // SwitchPart zeroes the fills; 2047 words hold 63 whole groups, 2016 words.
  Peer::wavBuff(a).SwitchPart();
  EXPECT_EQ(a.AddToWavBuff221(0, src.data(), 2047, consumed), wav());
  EXPECT_EQ(consumed, 2016u);
  Peer::wavBuff(a).SwitchPart();
  EXPECT_EQ(a.AddToWavBuff221(0, src.data(), 0, consumed), wav());
  EXPECT_EQ(consumed, 0u);
  // Zero words return the active part; 2048 words into an empty digital part come back as the
  // source, with fills of 1024 each.
  EXPECT_EQ(a.AddToDigBuff2(0, src.data(), 0, consumed), dig());
  EXPECT_EQ(a.AddToDigBuff2(0, src.data(), 2048, consumed), src.data());
  EXPECT_EQ(Peer::digBuff(a).fill[0], 1024u);
  EXPECT_EQ(Peer::digBuff(a).fill[1], 1024u);
}

TEST_F(ConverterExamples, DigitalPairsWithAnOddCountContinueAtTheHighHalf) {
  const u16 first[] = {0x1111, 0x2222, 0x3333};
  const u16 next[] = {0x4444, 0x5555};
  u32 consumed = 0;
  // Three words leave fills 2 and 1; the next two continue at word 3, fills 3 and 2, and word 5
  // stays untouched.
  a.AddToDigBuff2(0, first, 3, consumed);
  EXPECT_EQ(Peer::digBuff(a).fill[0], 2u);
  EXPECT_EQ(Peer::digBuff(a).fill[1], 1u);
  a.AddToDigBuff2(0, next, 2, consumed);
  EXPECT_EQ(Peer::digBuff(a).fill[0], 3u);
  EXPECT_EQ(Peer::digBuff(a).fill[1], 2u);
  const u16 expect[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0};
  EXPECT_TRUE(std::equal(expect, expect + 6, dig()));
}

TEST_F(ConverterExamples, LoneDigitalWordIsAveragedWithTheNextCallWithinAPart) {
  const u16 a1 = 0x100, a2 = 0x300;
  u32 consumed = 0;
  Peer::digBuff(a).fill = {8, 8};
  // 0x100 alone becomes entry 8 as 0x400, and the fill becomes 9.
  a.AddWavToDigBuff13(0, &a1, 1, consumed);
  EXPECT_EQ(dig()[2 * 8], 0x400);
  // The converters do not change the counter, so the test sets it odd to mark a pending word.
  Peer::digDatCount(a) = 1;
  a.AddWavToDigBuff13(0, &a2, 1, consumed);
  EXPECT_EQ(consumed, 1u);
  // (0x400 + 0xC00) >> 1 = 0x800 completes entry 8, and the fill stays 9.
  EXPECT_EQ(dig()[2 * 8], 0x800);
  EXPECT_EQ(Peer::digBuff(a).fill[0], 9u);

  // The last entry of a part keeps its lone value; the next part starts a new pair.
  Peer::digBuff(a).fill = {1023, 1023};
  Peer::digDatCount(a) = 0;
  const u16 three[] = {0x100, 0x300, 0x100};
  a.AddWavToDigBuff13(0, three, 3, consumed);
  EXPECT_EQ(consumed, 2u);  // at most two words at C - 1
  EXPECT_EQ(dig()[2 * 1023], 0x800);
  Peer::digBuff(a).fill = {1023, 1023};
  Peer::digDatCount(a) = 1;  // a lone word pending from an earlier call
  // The pending word is completed in entry 1022 with the first word, so the second word, 0x300,
  // stands alone in entry 1023.
  a.AddWavToDigBuff13(0, three, 3, consumed);
  EXPECT_EQ(consumed, 2u);
  u16* full = dig();
  EXPECT_EQ(full[2 * 1023], 0xC00);  // the second word alone
  Peer::digBuff(a).SwitchPart();
  Peer::digDatCount(a) = 3;
  a.AddWavToDigBuff13(0, &a2, 1, consumed);
  EXPECT_EQ(dig()[0], 0xC00);  // a new entry: nothing to complete at the start of a part
  // The old part's last entry keeps its 0xC00.
  EXPECT_EQ(full[2 * 1023], 0xC00);
}

// ---- the staging buffer ------------------------------------------------------------------

TEST(WavBuff, AllocKeepsTheBlockOfTheSameSize) {
  // Alloc(C) gives 2C words per part, so 1024 points make 4096 bytes; the whole 4096-word block
  // starts zeroed.
  Buff b;
  b.Alloc(1024, Buff::DT_COMBINED);
  EXPECT_EQ(b.partBytes, 4096u);
  EXPECT_TRUE(std::all_of(b.data.get(), b.data.get() + 4096, [](u16 w) { return w == 0; }));
  u16* block = b.data.get();
  b.fill = {17, 33};
  b.actPart = 1;
  // Allocating the same capacity again reuses the block but resets the part, the fills and the
  // type.
  b.Alloc(1024, Buff::DT_DIGITAL);
  EXPECT_EQ(b.data.get(), block);
  EXPECT_EQ(b.actPart, 0);
  EXPECT_EQ(b.fill[0] + b.fill[1], 0u);
  EXPECT_TRUE(b.IsDigData());
  // A new capacity changes the part size: 512 points give 2048 bytes, and part 1 starts at word
  // 1024.
  b.Alloc(512, Buff::DT_SEPARATE);
  EXPECT_EQ(b.capacity, 512u);
  EXPECT_EQ(b.partBytes, 2048u);
  EXPECT_TRUE(b.IsSepData());
  EXPECT_EQ(b.SubBuff(1), b.data.get() + 1024);
  b.Free();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.SubBuff(0), nullptr);
  EXPECT_EQ(b.capacity, 0u);
  // Capacity 0 leaves no block, so the part and write pointers are null.
  b.Alloc(0, Buff::DT_COMBINED);
  EXPECT_EQ(b.ActSubBuff(), nullptr);
  EXPECT_EQ(b.GetWrPtr(0), nullptr);
}

TEST(WavBuff, PositionsInTheThreeLayouts) {
  // In the separate layout channel 1 starts C words on and writes go at the fill; in the combined
  // layout index 0 starts at word 16 and writes follow Loc; in the digital layout both start at 0
  // and write entry 2 x 17 = 34.
  struct {
    Buff::DatType type;
    u32 start0, start1, wr0, wr1;  // word offsets from the active part at fill 17
  } cases[] = {
      {Buff::DT_SEPARATE, 0, 1024, 17, 1024 + 17},
      {Buff::DT_COMBINED, 16, 0, 49, 33},
      {Buff::DT_DIGITAL, 0, 0, 34, 34},
  };
  for (const auto& c : cases) {
    Buff b;
    b.Alloc(1024, c.type);
    b.actPart = 1;
    b.fill = {17, 17};
    u16* part = b.ActSubBuff();
    EXPECT_EQ(part, b.data.get() + 2048);
    EXPECT_EQ(b.ChanDat(0), part + c.start0);
    EXPECT_EQ(b.ChanDat(1), part + c.start1);
    // GetDatStart(0, 1) addresses pair index 1 in part 0, counted from the block start.
    EXPECT_EQ(b.GetDatStart(0, 1), b.data.get() + c.start1);
    EXPECT_EQ(b.GetWrPtr(0), part + c.wr0);
    EXPECT_EQ(b.GetWrPtr(1), part + c.wr1);
  }
}

TEST(WavBuff, FullAndSwitch) {
  Buff b;
  b.Alloc(64, Buff::DT_COMBINED);
  b.fill = {63, 64};
  // A half is full at fill C: 63 of 64 is not, 64 is.
  EXPECT_FALSE(b.IsFull(0));
  EXPECT_TRUE(b.IsFull(1));
  // SwitchPart toggles the part and zeroes both fills.
  b.SwitchPart();
  EXPECT_EQ(b.actPart, 1);
  EXPECT_EQ(b.fill[0] + b.fill[1], 0u);
  b.SwitchPart();
  EXPECT_EQ(b.actPart, 0);
}

// ---- the accessors -----------------------------------------------------------------------

TEST(DwlAdapterState, AccessorsByChannelAndDataFormat) {
  // Channels 1 and 2 map to part 0, 3 and 4 to part 1, and 5 to part 0; index 1 belongs to
  // channels 2 and 4. Only channels 1 and 2 under data format 1 copy wave data to the digital
  // memory.
  struct {
    u16 chan;
    u32 fmt;
    u16 part, idx;
    bool toDig;
  } cases[] = {
      {1, 0, 0, 0, false}, {2, 0, 0, 1, false}, {3, 0, 1, 0, false}, {4, 0, 1, 1, false},
      {5, 0, 0, 0, false}, {1, 1, 0, 0, true},  {2, 1, 0, 1, true},  {3, 1, 1, 0, false},
      {4, 1, 1, 1, false}, {5, 1, 0, 0, false},
  };
  for (const auto& c : cases) {
    CDwlAdapter a;
    Peer::chanNo(a) = c.chan;
    Peer::datFormat(a) = c.fmt;
    EXPECT_EQ(a.DevActPart(), c.part) << c.chan;
    EXPECT_EQ(a.ActChanPairIdx(), c.idx) << c.chan;
    EXPECT_EQ(a.DualChanPairIdx(), 1 - c.idx) << c.chan;
    EXPECT_EQ(a.IsActDwlWavToDig(), c.toDig) << c.chan << "/" << c.fmt;
    EXPECT_EQ(a.ArbWavResPts(), 1u);
  }
  // Only channels 1 to 5 are valid.
  for (u16 ch = 0; ch < 8; ++ch) EXPECT_EQ(CDwlAdapter::IsValidChanNo(ch), ch >= 1 && ch <= 5) << ch;
}

}  // namespace

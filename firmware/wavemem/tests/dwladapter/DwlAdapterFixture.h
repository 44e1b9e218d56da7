#pragma once
// The download adapter on the simulated instrument: an executor with its image, the
// adapter started and ended on the test's thread and fed from a second thread as a
// receiving session feeds it, and a model of what a download leaves in memory written
// from the layout rules (lead-in, group order, transforms, the partner channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/tests/CDwlAdapterPeer.h"

namespace dwladapter_test {

using W16 = std::uint16_t;
using W32 = std::uint32_t;
using Words = std::vector<W16>;

// The segment the tests download to (user segment 1) and its first unit (its lead-in).
inline constexpr W16 kSeg = 3;
inline constexpr W32 kStart = 2061;

// ---- the model -----------------------------------------------------------------------

// The hardware word of a user word under the flag word (12-bit codes; with markers the
// two bits above the code stay).
inline W16 HwWord(W16 flags, W16 s) {
  const W16 v = (flags & kDwm14Bit) ? static_cast<W16>(s >> 2) : s;
  return (flags & kDwmMarkers) ? v : static_cast<W16>(v & 0x0FFF);
}
// The 14-bit digital value of a user word.
inline W16 DigWord(W16 flags, W16 s) {
  return (flags & kDwm14Bit) ? static_cast<W16>(s & 0x3FFF) : static_cast<W16>((s & 0x0FFF) << 2);
}

// The samples of both channels of a pair (index 0: channel 1 or 3, index 1: 2 or 4) that
// a stream gives, per point; the addressed channel only, unless combined.
struct PairPoints {
  std::vector<W16> ch[2];
  bool has[2] = {false, false};
};

// Points of each channel a stream describes, as user words (transforms applied later).
inline PairPoints StreamPoints(W32 mode, W16 flags, W16 pairIdx, const Words& s) {
  PairPoints p;
  const bool res = (flags & 0x1000) != 0;
  const W32 rep = res ? 2 : 1;
  if (mode == DWM_COMBINED) {
    for (W32 g = 0; g + 32 <= s.size(); g += 32) {
      for (W32 k = 0; k < 16; ++k) {
        for (W32 r = 0; r < rep; ++r) {
          p.ch[1].push_back(s[g + k]);
          p.ch[0].push_back(s[g + 16 + k]);
        }
      }
    }
    p.has[0] = p.has[1] = true;
  } else {
    for (W16 w : s) {
      for (W32 r = 0; r < rep; ++r) p.ch[pairIdx].push_back(w);
    }
    p.has[pairIdx] = true;
    if (mode == DWM_DUPLICATE) {
      p.ch[1 - pairIdx] = p.ch[pairIdx];
      p.has[1 - pairIdx] = true;
    }
  }
  return p;
}

// The memory units of a wave segment of `points` points after a download: the lead-in
// unit and points / 16 data units; channels without data keep `before` (SINGLE) or are
// mid-scale (ZEROED, or SINGLE into an undefined segment, which `before` is empty for).
inline Words ExpectedWaveUnits(W32 mode, W16 flags, W16 pairIdx, const Words& stream, W32 points,
                               const Words& before) {
  const PairPoints p = StreamPoints(mode, flags, pairIdx, stream);
  Words out((points / 16 + 1) * 32, 0);
  for (W16 idx = 0; idx < 2; ++idx) {
    const W32 half = idx == 1 ? 0 : 16;  // words 0-15 hold pair index 1
    for (W32 unit = 0; unit <= points / 16; ++unit) {
      for (W32 k = 0; k < 16; ++k) {
        const W32 word = 32 * unit + half + k;
        if (p.has[idx]) {
          const W32 point = unit == 0 ? 0 : 16 * (unit - 1) + k;
          out[word] = HwWord(flags, p.ch[idx].at(point));
        } else {
          out[word] = before.empty() ? W16{0x0800} : before[word];
        }
      }
    }
  }
  return out;
}

// The digital words (16-bit halves, half 0 first) of a wave copy: an 8-word lead-in of
// the first sample, then one entry per two samples (per sample with 0x1000); the other
// half as the mode has it.
inline Words ExpectedDigitalCopy(W32 mode, W16 flags, W16 pairIdx, const Words& stream, W32 points) {
  const bool res = (flags & 0x1000) != 0;
  const W32 entries = points / 2;
  Words out(2 * (8 + entries), 0);
  // The 14-bit samples of each half, per entry.
  auto entriesOf = [&](const std::vector<W16>& samples) {
    std::vector<W16> e;
    if (res) {
      for (W16 s : samples) e.push_back(DigWord(flags, s));
    } else {
      for (W32 k = 0; k + 1 < samples.size(); k += 2) {
        e.push_back(static_cast<W16>((DigWord(flags, samples[k]) + DigWord(flags, samples[k + 1])) >> 1));
      }
    }
    return e;
  };
  std::vector<W16> half[2];
  W16 leadIn[2] = {0, 0};
  if (mode == DWM_COMBINED) {
    // Each half from its channel's samples as the groups give them (no doubling here).
    std::vector<W16> ch[2];
    for (W32 g = 0; g + 32 <= stream.size(); g += 32) {
      for (W32 k = 0; k < 16; ++k) {
        ch[1].push_back(stream[g + k]);
        ch[0].push_back(stream[g + 16 + k]);
      }
    }
    for (int h = 0; h < 2; ++h) {
      // Averaging pairs within each 16-word half group.
      half[h] = entriesOf(ch[h]);
      leadIn[h] = DigWord(flags, ch[h].empty() ? 0 : ch[h][0]);
    }
  } else {
    const W16 h = mode == DWM_DUPLICATE ? 0 : pairIdx;
    half[h] = entriesOf(stream);
    leadIn[h] = DigWord(flags, stream.at(0));
    const W16 other = static_cast<W16>(1 - h);
    if (mode == DWM_DUPLICATE) {
      half[other] = half[h];
      leadIn[other] = leadIn[h];
    } else {
      const W16 fill = mode == DWM_ZEROED ? 0x2000 : 0;
      half[other].assign(entries, fill);
      leadIn[other] = fill;
    }
  }
  for (int h = 0; h < 2; ++h) {
    for (W32 e = 0; e < 8; ++e) out[2 * e + h] = leadIn[h];
    for (W32 e = 0; e < entries; ++e) out[2 * (8 + e) + h] = half[h].at(e);
  }
  return out;
}

// ---- the fixture ---------------------------------------------------------------------

class DwlAdapterTest : public cmds_test::CmdsTest {
 protected:
  CDwlAdapter& adapter() { return img().m_dwlAdapter; }
  IDwlAdapter& dwl() { return img().m_dwlAdapter; }

  // The digital-data option as the simulated EEPROM holds it.
  void seedDigitalOption(char option) {
    platform::fpga::FactoryIdentity id;
    id.digitalOption = option;
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    img().m_devOpts.Init();
  }

  // A fresh segment table on both parts with `seg` their active user segment.
  void activateUserSegment(W16 seg) {
    for (std::uint16_t part = 0; part < 2; ++part) {
      img().m_segInf[part].init(0);
      img().m_segInf[part].setActiveUserSegment(seg);
    }
  }

  Words random(std::size_t n) {
    Words v(n);
    for (auto& w : v) w = static_cast<W16>(rng());
    return v;
  }
  // Piece sizes from one word to several thousand, odd ones included.
  std::vector<W32> pieces(W32 total) {
    std::vector<W32> out;
    while (total > 0) {
      W32 n = 0;
      switch (rng() % 4) {
        case 0: n = 1 + rng() % 7; break;
        case 1: n = 1 + rng() % 63; break;
        case 2: n = 1 + rng() % 700; break;
        default: n = 1 + rng() % 4000; break;
      }
      n = std::min(n, total);
      out.push_back(n);
      total -= n;
    }
    return out;
  }
  // Feeds the words in pieces from a second thread; the first failing row (0 when all
  // were taken) and the number of words passed before it.
  W16 feed(const Words& words, const std::vector<W32>& sizes) {
    W16 row = 0;
    std::thread session([&] {
      std::size_t at = 0;
      for (W32 n : sizes) {
        row = dwl().WrArbMemBlock(words.data() + at, n);
        at += n;
        if (row != 0) return;
      }
    });
    session.join();
    return row;
  }
  W16 feed(const Words& words) { return feed(words, pieces(static_cast<W32>(words.size()))); }

  std::vector<W16> units(int bank, W32 unit, W32 count) { return rig.fpga.memoryUnits(bank, unit, count); }
  // Every burst since the log was cleared ended with six zero words.
  bool burstsClosed(int bank, std::string* why) {
    for (const auto& b : rig.fpga.bursts(bank)) {
      if (b.overrun != 6) {
        *why = "burst at unit " + std::to_string(b.startUnit) + " overrun " + std::to_string(b.overrun);
        return false;
      }
    }
    return true;
  }
  // Every unit written on a bank lies in [first, last].
  bool writtenWithin(int bank, W32 first, W32 last) {
    for (const auto& [a, b] : rig.fpga.memoryRanges(bank)) {
      if (a < first || b > last) return false;
    }
    return true;
  }
  template <typename F>
  std::string stderrOf(F&& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }

  std::mt19937 rng{0x5EED};
};

}  // namespace dwladapter_test

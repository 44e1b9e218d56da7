#pragma once
// Checks what a designed composed pattern plays against what its items say, without
// expanding the stream: the played stream is kept as runs of equal codes (a held level of
// a second is one run), and the expected wave is a list of pieces, one per item and pass.
//
//   PlayedScript played = CScriptPlayer().Play(pattern);
//   EXPECT_EQ(CheckPlayed(played, ExpectedWave(pattern, ...)), "");
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/pattern/CBasePattern.h"
#include "wavgen/pattern/CLinPattern.h"

namespace KavorElectronics::WavGen::testing {

// The played stream as runs of one code.
struct CodeRuns {
  std::vector<std::pair<uint16_t, uint64_t>> runs;

  void Add(uint16_t code, uint64_t n) {
    if (n == 0) return;
    if (!runs.empty() && runs.back().first == code) {
      runs.back().second += n;
    } else {
      runs.emplace_back(code, n);
    }
  }
  uint64_t Length() const {
    uint64_t n = 0;
    for (const auto& r : runs) n += r.second;
    return n;
  }
};

inline CodeRuns StreamRuns(const ModCore::PlayedScript& played) {
  std::vector<CodeRuns> segs(played.segments.size());
  for (size_t s = 0; s < segs.size(); ++s) {
    for (uint16_t v : played.segments[s]) segs[s].Add(v, 1);
  }
  CodeRuns out;
  for (const ModCore::PlayRun& run : played.runs) {
    const CodeRuns& seg = segs.at(run.seg);
    if (seg.runs.size() == 1) {
      out.Add(seg.runs[0].first, seg.runs[0].second * run.repeats);
      continue;
    }
    for (uint32_t r = 0; r < run.repeats; ++r) {
      for (const auto& [code, n] : seg.runs) out.Add(code, n);
    }
  }
  return out;
}

// One item of one pass: a held code, or a ramp from c0 towards c1.
struct WavePiece {
  bool ramp = false;
  uint16_t c0 = 0;
  uint16_t c1 = 0;
  uint64_t n = 0;
};

// The DAC code of a level in the design's window, computed apart from the pattern.
inline uint16_t ExpectedCode(float level, float ampl, float offs, double maxCode) {
  const double x = ((static_cast<double>(level) - offs) / (ampl / 2.0) + 1.0) * (maxCode / 2.0);
  if (!(x > 0.0)) return 0;
  return static_cast<uint16_t>(x > maxCode ? maxCode : x);
}

// What the design of `p` must play: buildPass passes of the items at the design clock,
// the passes after the first at the offset level when runFlag is set. `ramps` with the
// start level for a ramp pattern.
inline std::vector<WavePiece> ExpectedWave(const CBasePattern& p, bool runFlag, const float* startLevel,
                                           double maxCode = 4095.0) {
  std::vector<WavePiece> wave;
  uint32_t count = 0;
  const digpattdata_t* items = p.GetPattDat(&count);
  const float ampl = p.GetDevOutAmpl(), offs = p.GetDevOutOffs();
  const auto code = [&](float l) { return ExpectedCode(l, ampl, offs, maxCode); };
  for (uint32_t pass = 0; pass < p.GetBuildPass(); ++pass) {
    float before = startLevel != nullptr ? *startLevel : 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
      const double n = std::floor(items[i].Dwell() * p.GetSclk() + 0.1);
      const float level = items[i].Level();
      if (n >= 1.0) {
        WavePiece w;
        w.n = static_cast<uint64_t>(n);
        if (runFlag && pass > 0) {
          w.c0 = w.c1 = code(offs);
        } else if (startLevel == nullptr || level == before) {
          w.c0 = w.c1 = code(level);
        } else {
          w.ramp = true;
          w.c0 = code(before);
          w.c1 = code(level);
        }
        wave.push_back(w);
      }
      before = level;
    }
  }
  return wave;
}

// "" when the stream is one or more copies of the wave (the line repair may append the
// whole list to itself), else what differs.
inline std::string CheckRuns(const CodeRuns& stream, const std::vector<WavePiece>& wave) {
  uint64_t waveLen = 0;
  for (const WavePiece& w : wave) waveLen += w.n;
  const uint64_t len = stream.Length();
  if (waveLen == 0 || len == 0 || len % waveLen != 0) {
    return "stream of " + std::to_string(len) + " samples for a wave of " + std::to_string(waveLen);
  }
  size_t idx = 0;
  uint64_t off = 0;
  const auto next = [&]() {
    const uint16_t v = stream.runs[idx].first;
    if (++off == stream.runs[idx].second) {
      ++idx;
      off = 0;
    }
    return v;
  };
  uint64_t pos = 0;
  for (uint64_t copy = 0; copy < len / waveLen; ++copy) {
    for (size_t k = 0; k < wave.size(); ++k) {
      const WavePiece& w = wave[k];
      const std::string where = "piece " + std::to_string(k) + " at sample " + std::to_string(pos) + ": ";
      if (!w.ramp) {
        uint64_t left = w.n;
        while (left > 0) {
          if (stream.runs[idx].first != w.c0) {
            return where + "code " + std::to_string(stream.runs[idx].first) + " instead of " + std::to_string(w.c0);
          }
          const uint64_t take = std::min(left, stream.runs[idx].second - off);
          left -= take;
          off += take;
          if (off == stream.runs[idx].second) {
            ++idx;
            off = 0;
          }
        }
      } else {
        // Monotone from the code of the level before; the codes are cut to whole codes
        // (downwards), so a falling ramp may end one code below the item's own code.
        uint16_t prev = next();
        if (prev != w.c0) return where + "ramp starts at " + std::to_string(prev) + ", not " + std::to_string(w.c0);
        for (uint64_t j = 1; j < w.n; ++j) {
          const uint16_t v = next();
          const bool monotone = w.c1 >= w.c0 ? v >= prev : v <= prev;
          const int64_t miss = w.c1 >= w.c0 ? int64_t{v} - w.c1 : int64_t{w.c1} - v;
          if (!monotone || miss > 1) {
            return where + "ramp sample " + std::to_string(j) + " is " + std::to_string(v) + " after " +
                   std::to_string(prev);
          }
          prev = v;
        }
      }
      pos += w.n;
    }
  }
  return "";
}

// "" when the layout keeps the device's rules and the bounds.
inline std::string CheckLayout(const ModCore::PlayedScript& played, const CBasePattern& p, const IArbMemBounds& b) {
  uint64_t sum = 0;
  for (size_t s = 0; s < played.segments.size(); ++s) {
    const size_t n = played.segments[s].size();
    if (n < b.MinSegLen() || n % b.PtsPerAddr() != 0) {
      return "segment " + std::to_string(s) + " of " + std::to_string(n) + " points";
    }
    sum += n;
  }
  if (sum != p.GetSumSegsLen()) return "segments sum to " + std::to_string(sum);
  if (p.GetNumSegs() != played.segments.size()) return "segment count";
  if (p.GetNumSegs() > b.MaxNumSegs() || played.runs.size() > b.MaxSeqLines()) return "too many segments or lines";
  if (p.GetTotMemUsed() != p.GetSumSegsLen() + b.IdlePtsPerSeg() * p.GetNumSegs()) return "memory used";
  if (p.GetTotMemUsed() > b.MaxMemCapacity()) return "memory above the capacity";
  if (played.sequencer && played.runs.size() < b.MinSeqSteps()) return "fewer sequence lines than the sequencer takes";
  return "";
}

}  // namespace KavorElectronics::WavGen::testing

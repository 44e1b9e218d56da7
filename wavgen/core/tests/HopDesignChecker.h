#pragma once
// The design checker of the hop engines' tests: everything a finished design must satisfy
// before a generator unit may write it into the instrument, checked against the engine's
// constants, with the design played through the script player.
//
//   ModConstsFixture f;
//   CAPHop hop(f.consts, nullptr);
//   ASSERT_EQ(hop.BuildScript(...), RetCode::RES_OK);
//   const DesignCheck d = CheckDesign(hop, f.consts);
//   EXPECT_TRUE(d.ok()) << d.Text();
//   // d.played holds the played segments and lines for further checks.
//
// Checked: sample clock within [MinSclk, MaxSclk]; every segment a valid length (a multiple
// of the points per address, MinSegLen..MaxSegLen); the memory sum of (length + idle points)
// within MaxMemCapacity and equal to GetTotMemUsed, the lengths' sum equal to GetSumSegsLen;
// at most MaxNumSegs segments and MaxSeqLines lines; repeats within 1..MaxSeqStepRepeats; at
// least MinSeqSteps lines when the sequencer is used, exactly one segment when it is not;
// the played length (repeats x lengths) equal to GetTotDataLen; every sample (and prefix
// sample) within DacMidLevel -/+ DacMaxAmpl; the marker on line 0, repetition 0, offset 0
// (unless the options say otherwise); every segment written cleanly by the protocol.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/ModScript.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::testing {

struct DesignCheckOptions {
  // The marker must fall on the first sample of the played stream.
  bool markerAtStart = true;
  // How the design is played (chunk size, prefix, block sink).
  ModCore::PlayOptions play{};
  // False: only the layout is checked, nothing is played (for very long designs).
  bool playSamples = true;
};

struct DesignCheck {
  std::vector<std::string> faults;
  ModCore::PlayedScript played;

  bool ok() const { return faults.empty(); }
  std::string Text() const {
    std::ostringstream s;
    for (const std::string& f : faults) s << f << "\n";
    return s.str();
  }
};

inline DesignCheck CheckDesign(ModScript& script, const ModCore::IMCConsts& cc, DesignCheckOptions opt = {}) {
  DesignCheck d;
  auto fault = [&d](const std::string& text) { d.faults.push_back(text); };
  auto num = [](auto v) { return std::to_string(v); };

  const double sclk = script.GetSclk();
  if (!(sclk >= cc.MinSclk() && sclk <= cc.MaxSclk())) {
    fault("sample clock " + num(sclk) + " outside [" + num(cc.MinSclk()) + ", " + num(cc.MaxSclk()) + "]");
  }

  // Segments and memory.
  const uint32_t nSegs = script.GetNumSegs();
  if (nSegs == 0) fault("no segment");
  if (nSegs > cc.MaxNumSegs()) fault(num(nSegs) + " segments, more than " + num(cc.MaxNumSegs()));
  uint64_t sumLen = 0, memUsed = 0;
  const uint32_t ppa = cc.PtsPerAddr();
  for (uint32_t s = 0; s < nSegs && s < cc.MaxNumSegs(); ++s) {
    const uint32_t len = script.GetSegmentLen(s);
    if (ppa == 0 || len % ppa != 0 || len < cc.MinSegLen() || len > cc.MaxSegLen()) {
      fault("segment " + num(s) + " has the invalid length " + num(len));
    }
    sumLen += len;
    memUsed += static_cast<uint64_t>(len) + cc.IdlePtsPerSeg();
  }
  if (script.GetSegmentLen(nSegs) != 0) fault("a segment beyond the last has a length");
  if (memUsed > cc.MaxMemCapacity()) {
    fault("memory of " + num(memUsed) + " samples exceeds " + num(cc.MaxMemCapacity()));
  }
  if (sumLen != script.GetSumSegsLen()) {
    fault("segment lengths add up to " + num(sumLen) + ", GetSumSegsLen says " + num(script.GetSumSegsLen()));
  }
  if (memUsed != script.GetTotMemUsed()) {
    fault("memory used is " + num(memUsed) + ", GetTotMemUsed says " + num(script.GetTotMemUsed()));
  }

  // Sequence lines.
  const bool seq = script.IsSequencerUsed();
  uint64_t playedLen = 0;
  if (seq) {
    const uint32_t lines = script.GetNumSeqLines();
    if (lines > cc.MaxSeqLines()) fault(num(lines) + " sequence lines, more than " + num(cc.MaxSeqLines()));
    if (lines < cc.MinSeqSteps()) fault(num(lines) + " sequence lines, fewer than " + num(cc.MinSeqSteps()));
    for (uint32_t l = 0; l < lines && l <= cc.MaxSeqLines(); ++l) {
      uint32_t seg = 0, reps = 0;
      uint8_t flag = 0;
      if (!script.GetSeqLine(l, seg, reps, flag)) {
        fault("sequence line " + num(l) + " cannot be read");
        continue;
      }
      if (seg >= nSegs) fault("sequence line " + num(l) + " names segment " + num(seg));
      if (reps < 1 || reps > cc.MaxSeqStepRepeats()) {
        fault("sequence line " + num(l) + " repeats " + num(reps) + " times");
      }
      playedLen += static_cast<uint64_t>(script.GetSegmentLen(seg)) * reps;
    }
    uint32_t seg = 1, reps = 1;
    uint8_t flag = 1;
    if (script.GetSeqLine(lines, seg, reps, flag)) fault("a sequence line beyond the last can be read");
  } else {
    if (nSegs != 1) fault("a design without the sequencer has " + num(nSegs) + " segments");
    playedLen = script.GetSegmentLen(0);
  }
  if (playedLen != script.GetTotDataLen()) {
    fault("played length " + num(playedLen) + " differs from the data length " + num(script.GetTotDataLen()));
  }
  if (!d.ok() || !opt.playSamples) return d;

  // Samples, as a unit writes them.
  d.played = ModCore::CScriptPlayer(opt.play).Play(script);
  if (!d.played.ok()) {
    fault("playing: " + d.played.error);
    return d;
  }
  const int lo = static_cast<int>(cc.DacMidLevel()) - static_cast<int>(cc.DacMaxAmpl());
  const int hi = static_cast<int>(cc.DacMidLevel()) + static_cast<int>(cc.DacMaxAmpl());
  auto checkRange = [&](const std::vector<uint16_t>& v, const std::string& what) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] < lo || v[i] > hi) {
        fault(what + " sample " + num(i) + " is " + num(v[i]) + ", outside [" + num(lo) + ", " + num(hi) + "]");
        return;
      }
    }
  };
  for (uint32_t s = 0; s < d.played.segments.size(); ++s) {
    checkRange(d.played.segments[s], "segment " + num(s));
    checkRange(d.played.prefixes[s], "prefix of segment " + num(s));
  }

  const ModCore::PlayMarker& m = d.played.marker;
  if (opt.markerAtStart && (!m.defined || m.seqLine != 0 || m.repetition != 0 || m.offset != 0 || m.sample != 0)) {
    fault("marker at line " + num(m.seqLine) + ", repetition " + num(m.repetition) + ", offset " + num(m.offset) +
          (m.defined ? "" : " (undefined)") + ", not at the start");
  }
  return d;
}

inline ::testing::AssertionResult IsSoundDesign(ModScript& script, const ModCore::IMCConsts& cc,
                                                DesignCheckOptions opt = {}) {
  const DesignCheck d = CheckDesign(script, cc, opt);
  if (d.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << d.Text();
}

// The segments come out byte for byte the same whatever the sink size.
inline ::testing::AssertionResult PlaysAlikeForSinkSizes(WriteSegs& script,
                                                         std::initializer_list<uint32_t> sizes = {1, 7, 16, 1000,
                                                                                                  1024}) {
  ModCore::PlayOptions first;
  first.chunkLen = *sizes.begin();
  const ModCore::PlayedScript ref = ModCore::CScriptPlayer(first).Play(script);
  if (!ref.ok()) return ::testing::AssertionFailure() << "chunk " << first.chunkLen << ": " << ref.error;
  for (uint32_t size : sizes) {
    ModCore::PlayOptions o;
    o.chunkLen = size;
    const ModCore::PlayedScript p = ModCore::CScriptPlayer(o).Play(script);
    if (!p.ok()) return ::testing::AssertionFailure() << "chunk " << size << ": " << p.error;
    if (p.segments != ref.segments) {
      return ::testing::AssertionFailure() << "chunk " << size << " gives other samples than chunk " << first.chunkLen;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace KavorElectronics::WavGen::testing

#pragma once
// Helpers of the I/Q engine's tests: a map with free level tables and ids, a probe that
// sets a plan directly, stderr capture and the played level ids of an axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/IDigModMap.h"

namespace KavorElectronics::WavGen::ModCore::iqtest {

// A map that reports the given level table and, for every list, the given id lists.
class FakeIQMap : public IDigModMap {
 public:
  FakeIQMap(std::vector<double> levels, std::vector<uint32_t> iIds, std::vector<uint32_t> qIds)
      : levels_(std::move(levels)), iIds_(std::move(iIds)), qIds_(std::move(qIds)) {}
  uint8_t ModLevel() const override { return 1; }
  uint32_t NumOfSymbols() const override { return 2; }
  void Transform(const unsigned char*, uint32_t srcLen, unsigned char*, uint32_t& dstLen,
                 bool& unchanged) const override {
    dstLen = srcLen;
    unchanged = true;
  }
  void Transform(const unsigned char*, uint32_t, std::vector<uint32_t>* ids) const override { ids->clear(); }
  void Transform(const unsigned char*, uint32_t, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    *iIds = iIds_;
    *qIds = qIds_;
  }
  const ConstellPoint* GetConstell(uint32_t* n) const override {
    if (n != nullptr) *n = 0;
    return nullptr;
  }
  uint32_t GetConstellLen() const override { return 0; }
  const double* GetIQLevels(uint32_t* n) const override {
    if (n != nullptr) *n = static_cast<uint32_t>(levels_.size());
    return levels_.data();
  }
  uint32_t GetNumIQLevels() const override { return static_cast<uint32_t>(levels_.size()); }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate; }
  double GetRefAmplitude() const override { return 1.0; }

 private:
  std::vector<double> levels_;
  std::vector<uint32_t> iIds_, qIds_;
};

// A list of (I id, Q id) pairs over a level table.
inline ModIQList PairList(const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                          std::vector<double> levels = {-1.0, -0.5, 0.5, 1.0}) {
  std::vector<uint32_t> i, q;
  for (const auto& [a, b] : pairs) {
    i.push_back(a);
    q.push_back(b);
  }
  const FakeIQMap map(std::move(levels), i, q);
  const std::vector<unsigned char> syms(pairs.size());
  return ModIQList(map, syms.data(), static_cast<uint32_t>(syms.size()));
}

// Access to the plan for tests.
class IQProbe : public CDigIQMod {
 public:
  using CDigIQMod::CDigIQMod;
  using CDigIQMod::cwCycleLen_;
  using CDigIQMod::cwPhase_;
  using CDigIQMod::cwShape_;
  using CDigIQMod::levels_;
  using CDigIQMod::listLength_;
  using CDigIQMod::markerSymbol_;
  using CDigIQMod::numDuplicates_;
  using CDigIQMod::numLevels_;
  using CDigIQMod::refLevel_;
  using CDigIQMod::sclk_;
  using CDigIQMod::seqSteps_;
  using CDigIQMod::srcSegments_;
  using CDigIQMod::srcSymbols_;
  using CDigIQMod::symbolLen_;
  using CDigIQMod::workLimit_;

  // One axis's plan (the lists must exist: Init first).
  void SetAxis(IQAxis axis, std::vector<uint32_t> symbols, std::vector<SrcSeg> segs, std::vector<SeqStep> steps) {
    *srcSymbols_[axis] = std::move(symbols);
    *srcSegments_[axis] = std::move(segs);
    *seqSteps_[axis] = std::move(steps);
  }
  // A cycle writer that never gets its buffer.
  bool failCycle = false;

 protected:
  WaveCycleFillFn CycleFill() const override { return failCycle ? nullptr : CDigIQMod::CycleFill(); }
};

struct Captured {
  bool result = false;
  std::string err;
};

inline Captured CaptureErr(const std::function<bool()>& f) {
  ::testing::internal::CaptureStderr();
  Captured c;
  c.result = f();
  c.err = ::testing::internal::GetCapturedStderr();
  return c;
}

// The level ids of an axis in the order the sequence plays them.
inline std::vector<uint32_t> PlayedIds(const CDigIQMod& e, IQAxis axis) {
  std::vector<uint32_t> out;
  const auto& syms = e.SrcSymbols(axis);
  const auto& segs = e.SrcSegments(axis);
  for (const CDigIQMod::SeqStep& st : e.SeqSteps(axis)) {
    const CDigIQMod::SrcSeg& s = segs.at(st.segment);
    for (uint32_t r = 0; r < st.repeats; ++r) {
      for (uint32_t k = 0; k < s.numSymbols; ++k) out.push_back(syms.at(s.firstSymbol + k));
    }
  }
  return out;
}

// The list's ids of an axis repeated n times.
inline std::vector<uint32_t> RepeatedIds(const ModIQList& list, IQAxis axis, uint32_t n) {
  std::vector<uint32_t> out;
  const uint32_t* ids = list.LevelsIds(axis);
  for (uint32_t r = 0; r < n; ++r) {
    for (uint32_t k = 0; k < list.ListLength(); ++k) out.push_back(ids[k]);
  }
  return out;
}

// The writer's benchmark plan: 256 symbols (16-QAM levels) of 62,496 samples per axis
// (15,998,976 samples), a carrier of 96 samples; in one segment, or in segments of
// symbolsPerSeg symbols played once each in order (as the N-symbols layout makes them).
inline void SetWriterBenchPlan(IQProbe& e, uint32_t symbolsPerSeg = 256) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t k = 0; k < 256; ++k) pairs.emplace_back(k % 4, (k / 4) % 4);
  const ModIQList list = PairList(pairs, {0.7071067811865476, 0.23570226039551587, -0.23570226039551587,
                                          -0.7071067811865476});
  e.TakeLevels(list);
  e.sclk_ = 1e9;
  e.symbolLen_ = 62496;
  e.cwCycleLen_ = 96;
  e.numDuplicates_ = 1;
  std::vector<CDigIQMod::SrcSeg> segs;
  std::vector<CDigIQMod::SeqStep> lines;
  for (uint32_t first = 0; first < 256; first += symbolsPerSeg) {
    lines.emplace_back(static_cast<uint32_t>(segs.size()), 1);
    segs.emplace_back(first, std::min(symbolsPerSeg, 256 - first));
  }
  for (const IQAxis axis : {I, Q}) {
    std::vector<uint32_t> syms(list.LevelsIds(axis), list.LevelsIds(axis) + 256);
    e.SetAxis(axis, syms, segs, lines);
  }
}

// A de Bruijn sequence of order 2 over k symbols: every ordered pair once, cyclically.
inline std::vector<unsigned char> DeBruijn2(uint32_t k) {
  std::vector<unsigned char> out;
  std::vector<uint32_t> a(2 * k + 1, 0);
  std::function<void(uint32_t, uint32_t)> db = [&](uint32_t t, uint32_t p) {
    if (t > 2) {
      if (2 % p == 0) {
        for (uint32_t j = 1; j <= p; ++j) out.push_back(static_cast<unsigned char>(a[j]));
      }
      return;
    }
    a[t] = a[t - p];
    db(t + 1, p);
    for (uint32_t j = a[t - p] + 1; j < k; ++j) {
      a[t] = j;
      db(t + 1, t);
    }
  };
  db(1, 1);
  return out;
}

}  // namespace KavorElectronics::WavGen::ModCore::iqtest

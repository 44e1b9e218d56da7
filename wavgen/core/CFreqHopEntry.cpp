// The build entry of the frequency hop engine: argument checks, sections and bounds, then
// the sample-clock strategies in order until one build pass succeeds; and the cheap
// pre-check of a frequency list.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/KMeans.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// NaN fails the comparison; +Inf is refused as well.
void CheckTolerance(double tol, const char* negative, const char* infinite) {
  // A NaN tolerance fails this comparison too, so it is reported with the message for a negative
  // value.
  if (!(tol >= 0)) throw std::invalid_argument(negative);
  if (std::isinf(tol)) throw std::invalid_argument(infinite);
}

}  // namespace

// Returns a RetCode: an invalid argument becomes ERR_INVALIDARG, any other exception ERR_FAIL
// unless a failure code is already held, and otherwise the code of the last strategy that ran.
// Strategy 1 always runs, and each later one runs only while no earlier one has succeeded; all of
// them share the sections and clock bounds set up first.
uint32_t CFreqHop::BuildWave(uint32_t nSections, const double* cwFreqs, const double* dwTimes, double maxTimeTol,
                             double maxFreqTol, double maxPhaseGap) {
  uint32_t res = RetCode::ERR_FAIL;
  ResetInfo();
  // An empty design succeeds with nothing built, before the pointers or tolerances are checked.
  if (nSections == 0) return RetCode::RES_OK;
  try {
    if (pConstants_ == nullptr) throw std::runtime_error("not initialized");
    if (cwFreqs == nullptr) throw std::invalid_argument("cwFreqs is null");
    if (dwTimes == nullptr) throw std::invalid_argument("dwTimes is null");
    CheckTolerance(maxTimeTol, "maxTimeTol is negative", "maxTimeTol is infinite");
    CheckTolerance(maxFreqTol, "maxFreqTol is negative", "maxFreqTol is infinite");
    CheckTolerance(maxPhaseGap, "maxPhaseGap is negative", "maxPhaseGap is infinite");
    // Stored before FindBounds, which derives the range of the time factor from maxTimeTol_.
    maxTimeTol_ = maxTimeTol;
    maxFreqTol_ = maxFreqTol;
    maxPhaseGap_ = maxPhaseGap;
    InitUDSections(nSections, cwFreqs, dwTimes);
    FindBounds();
    // The clock range is empty, for example when MinCwCycleLen times the highest frequency exceeds
    // MaxCwCycleLen times the lowest.
    if (rSclkLowBound_ > rSclkHighBound_) {
      throw std::invalid_argument("the difference between the minimal and maximal cw frequencies is too big.");
    }

    // Passes and the successful strategy, for the design's cost.
    uint32_t strategy = 0;
    // Called once after each of the four strategies, even one that was skipped, so slot k holds
    // the passes added since the earlier slots: 3 passes after strategy 1 and 10 after strategy 2
    // give slots of 3 and 7. builtBy_ takes the 1-based number of the first strategy after which
    // res is ok and then keeps it.
    auto account = [&] {
      uint64_t before = 0;
      for (uint32_t i = 0; i < strategy; ++i) before += strategyPasses_[i];
      strategyPasses_[strategy] = buildPasses_ - before;
      ++strategy;
      if (RetCode::IsOk(res) && builtBy_ == 0) builtBy_ = strategy;
    };
    // 1: a clock at which every carrier cycle is a whole number of samples.
    res = TryBuildWaveWithOptSclk(maxFreqTol_, maxPhaseGap_);
    account();
    // 2: whole cycles of the highest carrier.
    if (!RetCode::IsOk(res)) {
      res = TryBuildWaveWithOptCwLen(maxCwIFreq_, pConstants_->MinCwCycleLen(), maxFreqTol_, maxPhaseGap_);
    }
    account();
    // 3: the clocks at which one segment repeats to fill a section, longest dwell first.
    SclkCandidates candidates;
    if (!RetCode::IsOk(res)) {
      // A sorted copy, so udSects_ keeps its order; walking the copy from its end visits the
      // longest dwell first.
      std::vector<TimeFreqPair> sorted = udSects_;
      std::sort(sorted.begin(), sorted.end(), TimeFreqPair::TimeComp);
      for (size_t i = sorted.size(); i-- > 0 && !RetCode::IsOk(res);) {
        SclkGrid grid;
        uint64_t n = 0;
        // A section with no feasible grid is skipped; one whose grid fails to build is kept with
        // its frequency for the clustering of strategy 4.
        if (!CalcOptimalSclkForMaxRepeats(sorted[i], rSclkLowBound_, rSclkHighBound_, grid, n)) continue;
        res = TryBuildWave(grid, maxFreqTol_, maxPhaseGap_);
        if (!RetCode::IsOk(res)) candidates.emplace_back(sorted[i].IFreq, grid);
      }
    }
    account();
    // 4: one clock per cluster of the failed grids.
    if (!RetCode::IsOk(res)) {
      KMeans kmeans(pLogger_);
      std::vector<RatioT> sclkMeans;
      std::vector<SclkCluster> clusters;
      kmeans.ChooseInitialMeans(&candidates, &sclkMeans);
      uint32_t code = RetCode::RES_OK;
      // With no initial means there are no clusters, so the loop below does not run and res keeps
      // the failure of strategy 3.
      if (!sclkMeans.empty()) code = kmeans.FindClusters(&candidates, &sclkMeans, &clusters);
      if (!RetCode::IsOk(code)) {
        res = code;
      } else {
        LibAssert(clusters.size() == sclkMeans.size(), "clusters.size() == sclkMeans.size()");
        for (size_t c = clusters.size(); c-- > 0;) {
          if (clusters[c].size() < 2) continue;
          double x = 0.0;
          // The regression clock is used only inside the clock bounds; otherwise the cluster's
          // mean clock is tried.
          const bool fit = CalkSclkByLinReg(&candidates, &clusters[c], x, pLogger_) && rSclkLowBound_ <= x &&
                           x <= rSclkHighBound_;
          const RatioT rSclk = fit ? RatioApprox<unsigned long long>(x, 4294967295u) : sclkMeans[c];
          uint32_t nDups = 0;
          double tFactor = 0.0;
          uint64_t n = 0;
          if (!CalcTFactorAndNDuplicates(rSclk, nDups, tFactor, n)) continue;
          res = TryBuildWave(rSclk, tFactor, nDups, maxFreqTol_, maxPhaseGap_);
          if (RetCode::IsOk(res)) break;
        }
      }
    }
    account();
    if (!RetCode::IsOk(res)) {
      dprintf(1, "WRN: CFreqHop::%s() (line=%d): %s.\n", "BuildWave", __LINE__, RetCode::ToString(res));
    }
  } catch (const std::invalid_argument& e) {
    // This handler sits before the std::exception one because invalid_argument derives from it,
    // and it must map to ERR_INVALIDARG.
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): invalid arg: %s.\n", "BuildWave", __LINE__, e.what());
    res = RetCode::ERR_INVALIDARG;
  } catch (const std::exception& e) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (%s).\n", "BuildWave", __LINE__, RetCode::ToString(res), e.what());
  } catch (...) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (exception).\n", "BuildWave", __LINE__, RetCode::ToString(res));
  }
  if (!RetCode::IsOk(res)) {
    const uint64_t passes = buildPasses_;  // what the failed design cost stays readable
    const std::array<uint64_t, 4> perStrategy = strategyPasses_;
    // The counters are copied before ResetInfo and written back after it, whatever ResetInfo does
    // to them.
    ResetInfo();
    buildPasses_ = passes;
    strategyPasses_ = perStrategy;
  }
  return res;
}

// Checks a frequency list without building. It returns RES_OK for an empty list and ERR_POINTER
// when the list or the constants are missing. A non-finite or out-of-range frequency gives
// ERR_INVALIDARG, and either estimate below going over its limit gives ERR_OUTOFMEMORY.
uint32_t CFreqHop::ValidateFreqsRatio(const double* freqs, uint32_t n) const {
  if (n == 0) return RetCode::RES_OK;
  if (freqs == nullptr || pConstants_ == nullptr) return RetCode::ERR_POINTER;
  const double minCw = pConstants_->MinCwCycleLen();
  const double maxCw = pConstants_->MaxCwCycleLen();
  const double capacity = pConstants_->MaxMemCapacity();
  const double idle = pConstants_->IdlePtsPerSeg();
  double fMin = freqs[0], fMax = freqs[0], invSum = 0.0;
  bool finite = true;
  for (uint32_t i = 0; i < n; ++i) {
    fMin = std::min(fMin, freqs[i]);
    fMax = std::max(fMax, freqs[i]);
    invSum += 1.0 / freqs[i];
    finite = finite && std::isfinite(freqs[i]);
  }
  // Written so that NaN fails the range test.
  if (!finite || !(pConstants_->MinCwFreq() <= fMin) || !(pConstants_->MaxCwFreq() >= fMax)) {
    return RetCode::ERR_INVALIDARG;
  }
  // At a clock that gives the highest carrier MinCwCycleLen samples per cycle, the lowest carrier
  // needs minCw·fMax/fMin samples per cycle: minCw 4, fMax 100 and fMin 10 need 40, which is
  // refused when MaxCwCycleLen is below 40.
  if (minCw * fMax / fMin > maxCw) return RetCode::ERR_OUTOFMEMORY;
  // Adds one cycle of each frequency at that clock to the idle points of one segment each:
  // frequencies 100 and 50, with minCw 4 and 16 idle points, estimate 32 + 4 + 8 = 44 samples.
  if (idle * n + minCw * fMax * invSum > capacity) return RetCode::ERR_OUTOFMEMORY;
  return RetCode::RES_OK;
}

}  // namespace KavorElectronics::WavGen::ModCore

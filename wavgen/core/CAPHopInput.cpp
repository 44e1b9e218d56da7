// The amplitude/phase hop engine's build entries: input checks, symbol lists through a
// symbol map, hop tables, and the deduplicated ascending value tables.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CAPHopLog.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// A tolerance in percent as a fraction, at most 0.99.
double TolFraction(double percent) {
  // The sign is dropped, so -5 and 5 both give 0.05, and 100 or more is held at 0.99, which keeps
  // a factor of (1 - tolerance) above zero.
  double t = std::fabs(percent / 100.0);
  if (t >= 1.0) t = 0.99;
  return t;
}

// Distinct values in first-seen order, each section's provisional position, then the
// values sorted ascending and the positions replaced by ranks.
template <class Member, class ValueOf>
void BuildRankedTable(CAPHop::HopSec* secs, uint32_t n, Member member, ValueOf valueOf, std::vector<double>& distinct) {
  distinct.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const double v = valueOf(i);
    // Matching uses exact ==, so values that differ only by rounding get separate entries; the
    // scan is linear over the distinct values found so far.
    uint32_t pos = 0;
    while (pos < distinct.size() && !(distinct[pos] == v)) ++pos;
    if (pos == distinct.size()) distinct.push_back(v);
    secs[i].*member = pos;
  }
  // Sorting indices rather than values keeps the link from each first-seen position to its rank.
  std::vector<uint32_t> order(distinct.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
  std::vector<uint32_t> rank(distinct.size());
  std::vector<double> sorted(distinct.size());
  // Example: values 3,1,3,2 give distinct [3,1,2] and positions 0,1,0,2; order is [1,2,0], so rank
  // maps 1→0, 2→1, 0→2, sorted is [1,2,3], and the sections end with 2,0,2,1.
  for (uint32_t r = 0; r < order.size(); ++r) {
    rank[order[r]] = r;
    sorted[r] = distinct[order[r]];
  }
  for (uint32_t i = 0; i < n; ++i) secs[i].*member = rank[secs[i].*member];
  distinct = std::move(sorted);
}

void CheckFiniteList(const double* values, uint32_t n, const char* text) {
  if (values == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) LibAssert(Is_Finite(values[i]), text);
}

}  // namespace

// ---- value tables ----

void CAPHop::BuildAmplTable(HopSec* secs, uint32_t n, const double* ampls, std::vector<double>& tbl,
                            double& outAmpl, const IMCConsts* cc) {
  tbl.clear();
  // Used as the scale when no list is given or every amplitude is zero: MinVpp from the constants,
  // or 1.0 without them.
  outAmpl = cc != nullptr ? static_cast<double>(cc->MinVpp()) : 1.0;
  if (n == 0) return;
  // With no amplitude list every section shares a single full-scale entry.
  if (ampls == nullptr) {
    tbl.assign(1, 1.0);
    for (uint32_t i = 0; i < n; ++i) secs[i].iAmpl = 0;
    return;
  }
  // The peak is the largest absolute value, so the entry of greatest magnitude becomes ±1.
  // Example: {-2, 1} gives peak 2 and table [-1, 0.5].
  double peak = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    if (std::fabs(ampls[i]) > peak) peak = std::fabs(ampls[i]);
  }
  // Ranks are taken on the raw values, and dividing by the positive peak afterwards keeps that
  // order.
  BuildRankedTable(secs, n, &HopSec::iAmpl, [ampls](uint32_t i) { return ampls[i]; }, tbl);
  if (peak > 0.0) outAmpl = peak;
  for (double& v : tbl) v = v / outAmpl;
}

void CAPHop::BuildPhaseTable(HopSec* secs, uint32_t n, const double* phases, std::vector<double>& tbl) {
  tbl.clear();
  if (n == 0) return;
  if (phases == nullptr) {
    tbl.assign(1, 0.0);
    for (uint32_t i = 0; i < n; ++i) secs[i].iPhase = 0;
    return;
  }
  // Angles are normalized before deduplication, so inputs that normalize to the same angle share
  // one entry.
  BuildRankedTable(secs, n, &HopSec::iPhase, [phases](uint32_t i) { return NormalizeAngle(phases[i]); }, tbl);
}

void CAPHop::BuildDwTmTable(HopSec* secs, uint32_t n, const double* dwTimes, std::vector<double>& tbl,
                            double& totTime) {
  tbl.clear();
  totTime = 0.0;
  if (n == 0) return;
  // A one-entry 0.0 table with every iDwTime 0 lets the common-dwell build overwrite that single
  // entry.
  if (dwTimes == nullptr) {
    tbl.assign(1, 0.0);
    for (uint32_t i = 0; i < n; ++i) secs[i].iDwTime = 0;
    return;
  }
  // The total counts every section, repeats included, while the table keeps only distinct dwells.
  for (uint32_t i = 0; i < n; ++i) totTime += dwTimes[i];
  BuildRankedTable(secs, n, &HopSec::iDwTime, [dwTimes](uint32_t i) { return dwTimes[i]; }, tbl);
}

// ---- symbol lists ----

const unsigned char* CAPHop::ProcSymbolList(const IDigModMap& map, const unsigned char* symbols, uint32_t& len,
                                            unsigned char** ppBuf) {
  if (ppBuf != nullptr) *ppBuf = nullptr;
  bool same = true;
  uint32_t outLen = 0;
  // The first pass writes nothing and only learns whether the map changes the list and how long
  // its output is.
  map.Transform(symbols, len, nullptr, outLen, same);
  // Unchanged lists are returned as given, with len untouched and no buffer allocated.
  if (same) return symbols;
  if (outLen == 0) {
    len = 0;
    return symbols;
  }
  LibAssert(ppBuf != nullptr, "__null != ppBuf");
  // The second pass fills a new array; ownership goes to the caller through *ppBuf, and the return
  // value points at the same array.
  auto buf = std::make_unique<unsigned char[]>(outLen);
  map.Transform(symbols, len, buf.get(), outLen, same);
  len = outLen;
  *ppBuf = buf.release();
  return *ppBuf;
}

void CAPHop::BaudRateToDwTime(double baudRate, double maxRateTol, const IDigModMap& map, double& dwTime,
                              double& dwTmTol) {
  // The dwell is the reciprocal of the map's symbol rate, and its tolerance is measured at the
  // rates ±tol. If the map returned the baud rate itself, 1000 at 5% gives dwell 1e-3,
  // dHi≈9.524e-4 and dLo≈1.0526e-3, so a≈0.0526 and b≈0.0476.
  const double tol = TolFraction(maxRateTol);
  const double r = map.CalcSymbolRate(baudRate);
  const double rHi = map.CalcSymbolRate((1.0 + tol) * baudRate);
  const double rLo = map.CalcSymbolRate((1.0 - tol) * baudRate);
  dwTime = 1.0 / r;
  const double dHi = 1.0 / rHi;
  const double dLo = 1.0 / rLo;
  const double a = std::fabs((dLo - dwTime) / dwTime);
  const double b = std::fabs((dwTime - dHi) / dwTime);
  // The smaller relative deviation is kept.
  dwTmTol = b < a ? b : a;
}

uint32_t CAPHop::PreBuildScript(double cwFreq, const unsigned char* symbolsList, uint32_t symbListLen,
                                const IDigModMap& map, double baudRate, double maxRateTol, double maxFreqTol) {
  // Status names the stage: argument checks run under ERR_INVALIDARG, and if they throw, the catch
  // keeps that code because it only replaces an OK status with ERR_FAIL.
  uint32_t status = RetCode::ERR_FAIL;
  std::unique_ptr<unsigned char[]> transformed;
  try {
    ResetInfo();
    if (pConstants_ == nullptr) throw std::runtime_error("not initialized");
    const IMCConsts& cc = *pConstants_;
    status = RetCode::ERR_INVALIDARG;
    LibAssert(0 == symbListLen || nullptr != symbolsList, "0 == symbListLen || __null != symbolsList");
    LibAssert(baudRate > 0, "baudRate > 0");
    LibAssert(cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq(),
              "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()");
    LibAssert(cc.MaxSclk() / cwFreq >= static_cast<double>(cc.MinCwCycleLen()),
              "cc.MaxSclk() / cwFreq >= cc.MinCwCycleLen()");

    status = RetCode::ERR_FAIL;
    cwFreq_ = cwFreq;
    // Starts from the map's reference and is scaled below by the largest constellation magnitude.
    outAmpl_ = map.GetRefAmplitude();
    freqTol_ = TolFraction(maxFreqTol);
    double dwTime = 0.0;
    BaudRateToDwTime(baudRate, maxRateTol, map, dwTime, dwTmTol_);
    LibAssert(dwTime > 0, "dwTime > 0");

    unsigned char* raw = nullptr;
    const unsigned char* symbols = ProcSymbolList(map, symbolsList, symbListLen, &raw);
    // The unique_ptr frees the transformed list on every exit, throws included, while symbols
    // points either into it or at the caller's list.
    transformed.reset(raw);
    // A list that is empty after the transform succeeds with the tables left reset, and
    // BuildScript then skips DoBuildScript.
    if (symbListLen == 0) return status = RetCode::RES_OK;

    numHopSects_ = symbListLen;
    hopSecs_.assign(numHopSects_, HopSec{});
    // Every symbol gets the same dwell, so the table has one entry and every hop's dwell index is
    // 0.
    dwTmTbl_.assign(1, dwTime);
    requiredTime_ = numHopSects_ * dwTime;

    const ConstellPoint* constell = map.GetConstell(nullptr);
    const uint32_t constellLen = map.GetConstellLen();
    LibAssert(nullptr != constell && constellLen > 0, "__null != constell && constellLen > 0");

    // Every symbol must name a point, and every point and the reference must be numbers.
    status = RetCode::ERR_INVALIDARG;
    for (uint32_t j = 0; j < symbListLen; ++j) LibAssert(symbols[j] < constellLen, "symbols[j] < constellLen");
    LibAssert(Is_Finite(outAmpl_), "Is_Finite(map.GetRefAmplitude())");
    for (uint32_t k = 0; k < constellLen; ++k) {
      LibAssert(Is_Finite(constell[k].Magnitude) && Is_Finite(constell[k].Argument),
                "Is_Finite(constell[k].Magnitude) && Is_Finite(constell[k].Argument)");
    }
    status = RetCode::ERR_FAIL;

    // Distinct magnitudes and phases of the points, then ranks.
    std::vector<HopSec> points(constellLen);
    std::vector<double> mags, phases;
    double maxAbsAmpl = 0.0;
    // The same first-seen deduplication as BuildRankedTable, applied to constellation points; the
    // peak is tracked over distinct magnitudes only, which is enough because repeats share their
    // absolute value.
    for (uint32_t k = 0; k < constellLen; ++k) {
      const double m = constell[k].Magnitude;
      uint32_t pos = 0;
      while (pos < mags.size() && !(mags[pos] == m)) ++pos;
      if (pos == mags.size()) {
        mags.push_back(m);
        if (std::fabs(m) > maxAbsAmpl) maxAbsAmpl = std::fabs(m);
      }
      points[k].iAmpl = pos;
      const double p = NormalizeAngle(constell[k].Argument);
      pos = 0;
      while (pos < phases.size() && !(phases[pos] == p)) ++pos;
      if (pos == phases.size()) phases.push_back(p);
      points[k].iPhase = pos;
    }
    // All-zero magnitudes leave a divisor of 1. Otherwise, reference 1 with magnitudes {0.5, 2}
    // gives outAmpl_ 2 and an amplitude table of [0.25, 1].
    if (maxAbsAmpl == 0.0) maxAbsAmpl = 1.0;
    if (maxAbsAmpl != 1.0) outAmpl_ *= maxAbsAmpl;

    // Returns, for each first-seen position, its rank among the values sorted ascending, and fills
    // sorted in that order.
    auto ranks = [](const std::vector<double>& values, std::vector<double>& sorted) {
      std::vector<uint32_t> order(values.size());
      for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
      std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return values[a] < values[b]; });
      std::vector<uint32_t> rank(values.size());
      sorted.resize(values.size());
      for (uint32_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = r;
        sorted[r] = values[order[r]];
      }
      return rank;
    };
    std::vector<double> sortedMags;
    const std::vector<uint32_t> magRank = ranks(mags, sortedMags);
    // The phase table is filled in sorted order directly, since phases need no scaling.
    const std::vector<uint32_t> phsRank = ranks(phases, phaseTbl_);
    amplTbl_.resize(sortedMags.size());
    for (size_t r = 0; r < sortedMags.size(); ++r) amplTbl_[r] = sortedMags[r] / maxAbsAmpl;
    for (uint32_t k = 0; k < constellLen; ++k) {
      points[k].iAmpl = magRank[points[k].iAmpl];
      points[k].iPhase = phsRank[points[k].iPhase];
      const uint32_t iAmp = points[k].iAmpl;
      const uint32_t iPhs = points[k].iPhase;
      LibAssert(iAmp < amplTbl_.size(), "iAmp < amplTblLen_");
      // Exact equality holds because the table entry comes from the same division of the same
      // double.
      LibAssert(amplTbl_[iAmp] == constell[k].Magnitude / maxAbsAmpl, "amplTbl_[iAmp] == origAmpl / maxAbsAmpl");
      LibAssert(iPhs < phaseTbl_.size(), "iPhs < phaseTblLen_");
      LibAssert(phaseTbl_[iPhs] == NormalizeAngle(constell[k].Argument), "phaseTbl_[iPhs] == origPhase");
    }
    for (uint32_t j = 0; j < symbListLen; ++j) {
      // Each symbol takes its point's amplitude and phase ranks; the third field is 0, the single
      // dwell entry.
      hopSecs_[j] = HopSec{points[symbols[j]].iAmpl, points[symbols[j]].iPhase, 0};
    }
    status = RetCode::RES_OK;
  } catch (const std::exception& e) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_MSG("PreBuildScript", RetCode::ToString(status), e.what());
  } catch (...) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_EXC("PreBuildScript", RetCode::ToString(status));
  }
  // A failure clears whatever tables were partly built, so no half-filled state is left.
  if (RetCode::Failed(status)) ResetInfo();
  return status;
}

// ---- entries ----

uint32_t CAPHop::GuardedBuild(const std::function<uint32_t(uint32_t& status)>& entry) {
  uint32_t status = RetCode::ERR_FAIL;
  try {
    ResetInfo();
    if (pConstants_ == nullptr) throw std::runtime_error("not initialized");
    // The entry gets status by reference and can set ERR_INVALIDARG before its checks; a throw
    // then reaches the catch with that code.
    status = entry(status);
  } catch (const std::exception& e) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_MSG("BuildScript", RetCode::ToString(status), e.what());
  } catch (...) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_EXC("BuildScript", RetCode::ToString(status));
  }
  if (RetCode::Failed(status)) ResetInfo();
  return status;
}

// Requires pConstants_ to be set, which GuardedBuild checks. Returns true when the caller should
// stop and return status, as for an empty hop table (RES_OK), and false once the amplitude and
// phase tables are built.
bool CAPHop::PrepareHopTable(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                             double maxDwTmTol, double maxFreqTol, uint32_t& status) {
  const IMCConsts& cc = *pConstants_;
  LibAssert(cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq(),
            "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()");
  LibAssert(cc.MaxSclk() / cwFreq >= static_cast<double>(cc.MinCwCycleLen()),
            "cc.MaxSclk() / cwFreq >= cc.MinCwCycleLen()");
  CheckFiniteList(hopAmpls, nHopSecs, "Is_Finite(hopAmpls[i])");
  CheckFiniteList(hopPhases, nHopSecs, "Is_Finite(hopPhases[i])");

  // Set before the early return so that any later throw is reported as ERR_FAIL rather than as an
  // invalid argument.
  status = RetCode::ERR_FAIL;
  cwFreq_ = cwFreq;
  freqTol_ = TolFraction(maxFreqTol);
  dwTmTol_ = TolFraction(maxDwTmTol);
  if (nHopSecs == 0) {
    status = RetCode::RES_OK;
    return true;
  }
  numHopSects_ = nHopSecs;
  hopSecs_.assign(nHopSecs, HopSec{});
  BuildAmplTable(hopSecs_.data(), nHopSecs, hopAmpls, amplTbl_, outAmpl_, pConstants_);
  BuildPhaseTable(hopSecs_.data(), nHopSecs, hopPhases, phaseTbl_);
  return false;
}

uint32_t CAPHop::BuildScript(double cwFreq, const unsigned char* symbolsList, uint32_t symbListLen,
                             const IDigModMap& map, double baudRate, double maxRateTol, double maxFreqTol) {
  return GuardedBuild([&](uint32_t& status) {
    status = PreBuildScript(cwFreq, symbolsList, symbListLen, map, baudRate, maxRateTol, maxFreqTol);
    // An empty list is an empty script, as an empty hop table is.
    if (RetCode::IsOk(status) && numHopSects_ > 0) status = DoBuildScript();
    return status;
  });
}

uint32_t CAPHop::BuildScript(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                             double commonDwTm, double maxDwTmTol, double maxFreqTol) {
  return GuardedBuild([&](uint32_t& status) {
    status = RetCode::ERR_INVALIDARG;
    LibAssert(0 == nHopSecs || (nullptr != hopAmpls || nullptr != hopPhases),
              "0 == nHopSecs || (__null != hopAmpls || __null != hopPhases)");
    LibAssert(commonDwTm > 0, "commonDwTm > 0");
    LibAssert(Is_Finite(commonDwTm), "Is_Finite(commonDwTm)");
    if (PrepareHopTable(cwFreq, nHopSecs, hopAmpls, hopPhases, maxDwTmTol, maxFreqTol, status)) return status;
    double unused = 0.0;
    // This leaves one 0.0 entry and every iDwTime 0, and the next lines overwrite it with the
    // common dwell.
    BuildDwTmTable(hopSecs_.data(), nHopSecs, nullptr, dwTmTbl_, unused);
    LibAssert(1 == dwTmTbl_.size(), "1 == dwTmTblLen_");
    dwTmTbl_[0] = commonDwTm;
    // With one dwell for all hops, the required time is simply the hop count times that dwell.
    requiredTime_ = nHopSecs * commonDwTm;
    status = DoBuildScript();
    return status;
  });
}

uint32_t CAPHop::BuildScript(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                             const double* dwTimes, double maxDwTmTol, double maxFreqTol) {
  return GuardedBuild([&](uint32_t& status) {
    status = RetCode::ERR_INVALIDARG;
    LibAssert(0 == nHopSecs || (nullptr != dwTimes && (nullptr != hopAmpls || nullptr != hopPhases)),
              "0 == nHopSecs || (__null != dwTimes && (__null != hopAmpls || __null != hopPhases))");
    CheckFiniteList(dwTimes, nHopSecs, "Is_Finite(dwTimes[i])");
    if (PrepareHopTable(cwFreq, nHopSecs, hopAmpls, hopPhases, maxDwTmTol, maxFreqTol, status)) return status;
    // The table holds every distinct dwell, so checking its entries checks every section's dwell.
    BuildDwTmTable(hopSecs_.data(), nHopSecs, dwTimes, dwTmTbl_, requiredTime_);
    for (size_t i = 0; i < dwTmTbl_.size(); ++i) LibAssert(dwTmTbl_[i] > 0, "dwTmTbl_[i] > 0");
    status = DoBuildScript();
    return status;
  });
}

}  // namespace KavorElectronics::WavGen::ModCore

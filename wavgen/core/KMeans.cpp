/*
 * Clusters the candidate sample clocks. ChooseInitialMeans seeds one mean per clock of the widest
 * grid, plus midpoints toward the overall extremes. FindClusters stores the candidates, the means
 * and the optional clusters as members and repeats UpdateMeans, which assigns each clock and
 * recomputes the means. UpdateMeans and FindClosestMean read those stored pointers, so they need
 * an earlier FindClusters call, and the pointed-to objects must outlive that use. Each
 * FindClusters call resets the clock cache and the assignment counter.
 */
#include "wavgen/core/KMeans.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

void KMeans::ChooseInitialMeans(const Candidates* pDB, std::vector<RatioT>* pMeans) const {
  try {
    LibAssert(nullptr != pDB, "__null != pDB");
    LibAssert(nullptr != pMeans, "__null != pMeans");
    pMeans->clear();
    if (pDB->empty()) return;
    // The last entry is the starting base and the rest are visited backwards, so on equal grid
    // sizes the later entry stays the base.
    const SclkGrid* pBaseSclks = &pDB->back().second;
    LibAssert(0 < pBaseSclks->second && pBaseSclks->second <= pBaseSclks->third,
              "0 < pBaseSclks->second && pBaseSclks->second <= pBaseSclks->third");
    // The clocks of a grid are first times each k from second to third.
    RatioT lowest = pBaseSclks->first * pBaseSclks->second;
    RatioT highest = pBaseSclks->first * pBaseSclks->third;
    uint64_t baseCount = pBaseSclks->third - pBaseSclks->second + 1;
    // Visits indices size-2 down to 0, and nothing when there is a single entry.
    for (size_t i = pDB->size() - 1; i-- > 0;) {
      const SclkGrid& sclks = (*pDB)[i].second;
      LibAssert(0 < sclks.second && sclks.second <= sclks.third, "0 < sclks.second && sclks.second <= sclks.third");
      const RatioT lo = sclks.first * sclks.second;
      const RatioT hi = sclks.first * sclks.third;
      if (lo < lowest) lowest = lo;
      if (hi > highest) highest = hi;
      const uint64_t count = sclks.third - sclks.second + 1;
      if (count > baseCount) {
        pBaseSclks = &sclks;
        baseCount = count;
      }
    }
    const RatioT baseLo = pBaseSclks->first * pBaseSclks->second;
    const RatioT baseHi = pBaseSclks->first * pBaseSclks->third;
    // For example, base grid 10*[3..5] with overall lowest 20 and highest 70 gives the means 25,
    // 30, 40, 50, 60.
    if (lowest < baseLo) pMeans->push_back((baseLo + lowest) / RatioT(2));
    for (uint64_t k = pBaseSclks->second; k <= pBaseSclks->third; ++k) pMeans->push_back(pBaseSclks->first * k);
    if (highest > baseHi) pMeans->push_back((baseHi + highest) / RatioT(2));
  } catch (const std::exception& e) {
    // Rethrows with the function name prefixed, so callers see where the check failed.
    throw std::runtime_error(std::string("err in ") + "ChooseInitialMeans" + ": " + e.what());
  }
}

uint32_t KMeans::FindClusters(const Candidates* pDB, std::vector<RatioT>* pMeans, std::vector<Cluster>* pClusters) {
  // Starts as a failure, so a throw before the end reports ERR_FAIL.
  uint32_t res = RetCode::ERR_FAIL;
  try {
    if (pClusters != nullptr) pClusters->clear();
    LibAssert(nullptr != pDB, "__null != pDB");
    LibAssert(nullptr != pMeans, "__null != pMeans");
    pDB_ = pDB;
    pMeans_ = pMeans;
    pClusters_ = pClusters;
    clocks_.clear();
    assignments_ = 0;
    // With no means it succeeds, leaving the clusters empty.
    if (pMeans->empty()) return RetCode::RES_OK;
    for (uint32_t it = 0; it < kMaxIterations; ++it) {
      // Stops once no mean moved by more than 1e-07; running all kMaxIterations still returns
      // RES_OK.
      if (UpdateMeans() <= 1e-07) break;
    }
    res = RetCode::RES_OK;
  } catch (const std::exception& e) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    // Errors are written to stderr and turned into the return code, never rethrown.
    dprintf(2, "ERR: KMeans::%s() (line=%d): %s (%s).\n", "FindClusters", __LINE__, RetCode::ToString(res), e.what());
  } catch (...) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: KMeans::%s() (line=%d): %s (exception).\n", "FindClusters", __LINE__, RetCode::ToString(res));
  }
  return res;
}

double KMeans::UpdateMeans() {
  try {
    LibAssert(nullptr != pDB_ && nullptr != pMeans_, "__null != pDB_ && __null != pMeans_");
    const Candidates& db = *pDB_;
    std::vector<RatioT>& means = *pMeans_;
    // The clocks as doubles, once per clustering.
    if (clocks_.size() != db.size()) {
      // An entry with a zero lower multiplier gets no clocks and is skipped again in the
      // assignment loop below.
      clocks_.assign(db.size(), {});
      for (size_t i = 0; i < db.size(); ++i) {
        const SclkGrid& g = db[i].second;
        if (g.second == 0) continue;
        for (uint64_t k = g.second; k <= g.third; ++k) clocks_[i].push_back(static_cast<double>(g.first * k));
      }
    }
    double maxShift = 0.0;
    if (pClusters_ != nullptr) pClusters_->clear();
    const size_t M = means.size();
    std::vector<std::pair<uint64_t, double>> acc(M, {0, 0.0});
    // One cluster per mean, indexed like the means.
    if (pClusters_ != nullptr) pClusters_->assign(M, Cluster());
    if (M == 0) return 0.0;

    // The means in ascending order (equal values by index). |mean - x| rounded is monotone
    // in the mean on each side of x, so the means at the least distance form one run around
    // x's place in that order; of them the lowest index wins, as in a scan over all means.
    std::vector<double> mv(M);
    for (size_t j = 0; j < M; ++j) mv[j] = static_cast<double>(means[j]);
    std::vector<uint32_t> order(M);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return mv[a] < mv[b] || (mv[a] == mv[b] && a < b); });
    // p is the position of the first ordered mean not below x, so only the means at p-1 and p can
    // be nearest. The two scans collect every mean at that distance and return the lowest index.
    // For example, means 10, 20, 20 with x = 15 give p = 1 and distance 5, and the scans pick
    // index 0.
    auto nearest = [&](double x, size_t p) {
      double dmin = -1.0;
      if (p > 0) dmin = std::fabs(mv[order[p - 1]] - x);
      if (p < M) {
        const double d = std::fabs(mv[order[p]] - x);
        if (dmin < 0 || d < dmin) dmin = d;
      }
      uint32_t best = UINT32_MAX;
      for (size_t l = p; l-- > 0 && std::fabs(mv[order[l]] - x) == dmin;) best = std::min(best, order[l]);
      for (size_t r = p; r < M && std::fabs(mv[order[r]] - x) == dmin; ++r) best = std::min(best, order[r]);
      return best;
    };

    for (size_t i = 0; i < db.size(); ++i) {
      if (db.at(i).second.second == 0) continue;
      const std::vector<double>& cl = clocks_[i];
      assignments_ += cl.size();
      // The count accumulates over all iterations since FindClusters reset it. Exceeding the limit
      // throws, which FindClusters turns into ERR_FAIL.
      if (assignments_ > assignmentLimit_) throw std::runtime_error("the clustering exceeded its work limit");
      size_t p = 0;  // the first mean (in order) not below the clock; clocks only grow
      for (size_t idx = 0; idx < cl.size(); ++idx) {
        const double x = cl[idx];
        while (p < M && mv[order[p]] < x) ++p;
        while (p > 0 && !(mv[order[p - 1]] < x)) --p;
        const uint32_t c = nearest(x, p);
        acc[c].first += 1;
        acc[c].second = acc[c].second + x;
        // Each member is (entry index, index of the clock within that entry's grid).
        if (pClusters_ != nullptr) (*pClusters_)[c].emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(idx));
      }
    }
    for (size_t j = 0; j < M; ++j) {
      // A mean with no clocks becomes the zero fraction. Otherwise the average goes through
      // RatioApprox with the bound 4294967295.
      const RatioT newMean = acc[j].first != 0 ? CalcMean(acc[j].second, acc[j].first) : RatioT();
      // Only changed means contribute a shift, measured in doubles.
      if (newMean != means[j]) {
        const double shift = std::fabs(static_cast<double>(means[j]) - static_cast<double>(newMean));
        maxShift = std::max(maxShift, shift);
        means[j] = newMean;
      }
    }
    return maxShift;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "UpdateMeans" + ": " + e.what());
  }
}

uint32_t KMeans::FindClosestMean(double x) const {
  try {
    LibAssert(nullptr != pMeans_ && !pMeans_->empty(), "__null != pMeans_ && !pMeans_->empty()");
    const std::vector<RatioT>& means = *pMeans_;
    uint32_t best = 0;
    double d = std::fabs(static_cast<double>(means[0]) - x);
    // Stops early on an exact hit, and the strict comparison keeps the lowest index on ties.
    for (uint32_t i = 1; i < means.size() && d > 0; ++i) {
      const double di = std::fabs(static_cast<double>(means[i]) - x);
      if (di < d) {
        d = di;
        best = i;
      }
    }
    return best;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("err in ") + "FindClosestMean" + ": " + e.what());
  }
}

// Callers pass a nonzero count, as UpdateMeans does for every non-empty cluster.
KMeans::RatioT KMeans::CalcMean(double sum, uint64_t count) const {
  return RatioApprox<unsigned long long>(sum / static_cast<double>(count), 4294967295u);
}

}  // namespace KavorElectronics::WavGen::ModCore

#pragma once
// One-dimensional k-means over the candidate sample clocks of the frequency hop engine:
// every section whose clock grid failed left (its frequency, its grid); the clusters group
// nearby clocks over all grids around exact mean clocks.
//
// Each iteration assigns every candidate clock to its nearest mean (the lowest index on a
// tie) and moves every mean to the average of its clocks (a mean with no clock moves to 0),
// until no mean moves by more than 1e-7 or 1000 iterations have run. The assignment uses
// the sorted means and walks each grid upwards with them, so an iteration costs the number
// of clocks plus the number of means (times log of the means for the sort), giving the
// same result, bit for bit, as comparing every clock with every mean.
#include <cstdint>
#include <utility>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/Ratio.h"

namespace KavorElectronics::WavGen::ModCore {

class KMeans {
 public:
  using RatioT = Ratio<unsigned long long>;
  using SclkGrid = Triple<RatioT, uint64_t, uint64_t>;
  using Candidates = std::vector<std::pair<RatioT, SclkGrid>>;
  using Cluster = std::vector<std::pair<uint32_t, uint32_t>>;

  // Clock assignments one clustering may make over all its iterations before it fails
  // (far above what the engine's designs produce; it stops pathological inputs).
  static constexpr uint64_t kMaxAssignments = 1ull << 30;
  static constexpr uint32_t kMaxIterations = 1000;

  explicit KMeans(::ILogger* logger) : pLogger_(logger) {}
  virtual ~KMeans() = default;

  // Throws std::runtime_error ("err in ChooseInitialMeans: ...") for a bad grid.
  void ChooseInitialMeans(const Candidates* pDB, std::vector<RatioT>* pMeans) const;
  // RES_OK or ERR_FAIL (logged); pClusters may be null.
  uint32_t FindClusters(const Candidates* pDB, std::vector<RatioT>* pMeans, std::vector<Cluster>* pClusters);
  // One assignment and update; the largest distance a mean moved.
  double UpdateMeans();
  // Index of the mean nearest to x, the lowest on a tie (a plain scan over the means).
  uint32_t FindClosestMean(double x) const;
  void Add(double& sum, const RatioT& clock) const { sum = sum + static_cast<double>(clock); }
  RatioT CalcMean(double sum, uint64_t count) const;

  void SetAssignmentLimit(uint64_t n) { assignmentLimit_ = n; }

 private:
  const Candidates* pDB_ = nullptr;
  std::vector<RatioT>* pMeans_ = nullptr;
  std::vector<Cluster>* pClusters_ = nullptr;
  [[maybe_unused]] ::ILogger* pLogger_ = nullptr;  // not owned, never called

  // The candidate clocks of every entry as doubles, worked out once (clocks never change).
  std::vector<std::vector<double>> clocks_;
  uint64_t assignments_ = 0;
  uint64_t assignmentLimit_ = kMaxAssignments;
};

}  // namespace KavorElectronics::WavGen::ModCore

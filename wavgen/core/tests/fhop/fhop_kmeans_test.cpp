// K-means over candidate sample clocks: the initial means, the assignment rules, and the
// fast assignment against a plain transcription of the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "wavgen/core/KMeans.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::KMeans;
using ModCore::RetCode;
using RatioT = KMeans::RatioT;
using Grid = KMeans::SclkGrid;

KMeans::Candidates Db(std::initializer_list<Grid> grids) {
  KMeans::Candidates db;
  for (const Grid& g : grids) db.emplace_back(RatioT(1000000ull), g);
  return db;
}

TEST(FreqHopKMeans, InitialMeans) {
  KMeans km(nullptr);
  std::vector<RatioT> means;
  KMeans::Candidates empty;
  km.ChooseInitialMeans(&empty, &means);
  EXPECT_TRUE(means.empty());
  std::vector<KMeans::Cluster> clusters{KMeans::Cluster{{1, 1}}};
  EXPECT_EQ(km.FindClusters(&empty, &means, &clusters), RetCode::RES_OK);
  EXPECT_TRUE(clusters.empty());

  // One grid: its clocks.
  auto db = Db({Grid(RatioT(1000000ull), 5, 7)});
  km.ChooseInitialMeans(&db, &means);
  EXPECT_EQ(means, (std::vector<RatioT>{RatioT(5000000ull), RatioT(6000000ull), RatioT(7000000ull)}));
  EXPECT_EQ(km.FindClusters(&db, &means, &clusters), RetCode::RES_OK);
  ASSERT_EQ(clusters.size(), 3u);
  for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(clusters[c], (KMeans::Cluster{{0, c}}));

  // Grids reaching below and above the base: the midpoints join in front and at the end.
  db = Db({Grid(RatioT(1000000ull), 2, 3), Grid(RatioT(1000000ull), 5, 7), Grid(RatioT(3000000ull), 3, 4)});
  km.ChooseInitialMeans(&db, &means);
  EXPECT_EQ(means, (std::vector<RatioT>{RatioT(7000000ull, 2ull), RatioT(5000000ull), RatioT(6000000ull),
                                        RatioT(7000000ull), RatioT(19000000ull, 2ull)}));
  // Of two grids with as many clocks, the one nearer the end is the base.
  db = Db({Grid(RatioT(1000000ull), 5, 6), Grid(RatioT(2000000ull), 5, 6)});
  km.ChooseInitialMeans(&db, &means);
  EXPECT_EQ(means, (std::vector<RatioT>{RatioT(15000000ull, 2ull), RatioT(10000000ull), RatioT(12000000ull)}));
  // A grid with no multiplier.
  db = Db({Grid(RatioT(1000000ull), 0, 6), Grid(RatioT(2000000ull), 5, 6)});
  try {
    km.ChooseInitialMeans(&db, &means);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "err in ChooseInitialMeans: Assertion failed: 0 < sclks.second && sclks.second <= sclks.third");
  }
}

TEST(FreqHopKMeans, AssignmentRules) {
  KMeans km(nullptr);
  // A clock halfway between two means joins the lower index; a mean with no clock moves to 0.
  auto db = Db({Grid(RatioT(2000000ull), 1, 1)});
  std::vector<RatioT> means{RatioT(3000000ull), RatioT(1000000ull), RatioT(50000000ull)};
  std::vector<KMeans::Cluster> clusters;
  ASSERT_EQ(km.FindClusters(&db, &means, &clusters), RetCode::RES_OK);
  EXPECT_EQ(clusters[0].size(), 1u);
  EXPECT_TRUE(clusters[1].empty());
  EXPECT_EQ(means[0], RatioT(2000000ull));
  EXPECT_EQ(means[1], RatioT());
  EXPECT_EQ(means[2], RatioT());
  EXPECT_EQ(km.FindClosestMean(1e6), 0u);  // 2e6, 0, 0: a tie, the lowest index
  EXPECT_EQ(km.FindClosestMean(0.9e6), 1u);
  // A null candidate list: ERR_FAIL, logged, the cluster list already emptied.
  clusters.assign(2, KMeans::Cluster{{0, 0}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(km.FindClusters(nullptr, &means, &clusters), RetCode::ERR_FAIL);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERR: KMeans::FindClusters() (line="), std::string::npos);
  EXPECT_NE(log.find("Unspecified failure. (Assertion failed: __null != pDB)."), std::string::npos) << log;
  EXPECT_TRUE(clusters.empty());
  // A grid with no multiplier is skipped by the assignment.
  db = Db({Grid(RatioT(1000000ull), 0, 0), Grid(RatioT(1000000ull), 4, 4)});
  means = {RatioT(1ull)};
  ASSERT_EQ(km.FindClusters(&db, &means, &clusters), RetCode::RES_OK);
  EXPECT_EQ(clusters[0], (KMeans::Cluster{{1, 0}}));
  EXPECT_EQ(means[0], RatioT(4000000ull));
}

// The Part's iteration as written: every clock compared with every mean.
struct Plain {
  uint32_t iterations = 0;
  std::vector<RatioT> means;
  std::vector<KMeans::Cluster> clusters;
};
Plain PlainKMeans(const KMeans::Candidates& db, std::vector<RatioT> means) {
  Plain p;
  for (uint32_t it = 0; it < 1000; ++it) {
    ++p.iterations;
    std::vector<std::pair<uint64_t, double>> acc(means.size(), {0, 0.0});
    p.clusters.assign(means.size(), {});
    for (size_t i = 0; i < db.size(); ++i) {
      const Grid& g = db[i].second;
      if (g.second == 0) continue;
      for (uint64_t k = g.second; k <= g.third; ++k) {
        const double x = static_cast<double>(g.first * k);
        uint32_t best = 0;
        double d = std::fabs(static_cast<double>(means[0]) - x);
        for (uint32_t j = 1; j < means.size() && d > 0; ++j) {
          const double dj = std::fabs(static_cast<double>(means[j]) - x);
          if (dj < d) {
            d = dj;
            best = j;
          }
        }
        acc[best].first += 1;
        acc[best].second = acc[best].second + x;
        p.clusters[best].emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(k - g.second));
      }
    }
    double maxShift = 0;
    for (size_t j = 0; j < means.size(); ++j) {
      const RatioT nm = acc[j].first != 0 ? ModCore::RatioApprox<unsigned long long>(
                                                acc[j].second / static_cast<double>(acc[j].first), 4294967295u)
                                          : RatioT();
      if (nm != means[j]) {
        maxShift = std::max(maxShift, std::fabs(static_cast<double>(means[j]) - static_cast<double>(nm)));
        means[j] = nm;
      }
    }
    if (maxShift <= 1e-07) break;
  }
  p.means = means;
  return p;
}

TEST(FreqHopKMeans, SameResultAsTheFullComparison) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 40; ++round) {
    KMeans::Candidates db;
    const size_t n = 1 + rng() % 8;
    for (size_t i = 0; i < n; ++i) {
      const unsigned long long f = 10000 + rng() % 5000000;
      const uint64_t nCyc = 1 + rng() % 4;
      const RatioT step = RatioT(f) * RatioT(16ull, nCyc);
      const uint64_t lo = 1 + rng() % 50;
      // Duplicate grids and equal clocks now and then: ties and empty clusters.
      const uint64_t hi = lo + rng() % 60;
      db.emplace_back(RatioT(f), Grid(step, lo, hi));
      if (rng() % 4 == 0) db.push_back(db.back());
    }
    KMeans km(nullptr);
    std::vector<RatioT> means;
    km.ChooseInitialMeans(&db, &means);
    // Means out of order and repeated as the iterations can leave them.
    if (round % 3 == 0 && means.size() > 2) {
      std::shuffle(means.begin(), means.end(), rng);
      means[1] = means[0];
    }
    const Plain ref = PlainKMeans(db, means);
    std::vector<KMeans::Cluster> clusters;
    ASSERT_EQ(km.FindClusters(&db, &means, &clusters), RetCode::RES_OK);
    EXPECT_EQ(means, ref.means) << round;
    EXPECT_EQ(clusters, ref.clusters) << round;
  }
}

TEST(FreqHopKMeans, WorkLimitFailsCleanly) {
  auto db = Db({Grid(RatioT(1000000ull), 1, 1000)});
  KMeans km(nullptr);
  std::vector<RatioT> means;
  km.ChooseInitialMeans(&db, &means);
  km.SetAssignmentLimit(999);
  std::vector<KMeans::Cluster> clusters;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(km.FindClusters(&db, &means, &clusters), RetCode::ERR_FAIL);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("err in UpdateMeans: the clustering exceeded its work limit"),
            std::string::npos);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing

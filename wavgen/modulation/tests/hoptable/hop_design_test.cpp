// Designs of the hop-table modulations: engine failures, exceptions in the build, copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wavgen/modulation/CArbAmpHop.h"
#include "wavgen/modulation/CArbFreqHop.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
using Values = std::vector<double>;

// Every design that reaches the build step throws here: with plain set it throws the int 7,
// otherwise a std::runtime_error whose message must reappear inside the parentheses of the logged
// tail.
template <class Base>
class ThrowingBuild : public Base {
 public:
  using Base::Base;
  bool plain = false;  // throw something that is not a std::exception
  uint16_t DoBuild(uint32_t, const double*, const double*) override {
    if (plain) throw 7;
    throw std::runtime_error("Assertion failed: test");
  }
};

TEST(HopDesign, EngineFailuresAndExceptions) {
  // A long table on a 4096-sample share: the engines run out of memory.
  ModConstsFixture small(ModConstsFixture::Memory{4096, 8, 16});
  // The frequency table has 64 rows of 1, 2 or 3 MHz with dwells of 1 to 5 µs, and the amplitude
  // table uses 0.5, 1.0 or 1.5. Both tables are valid, so SetHopTable stores them and returns 1;
  // the shortage of the 4096-sample share shows only when the design runs.
  Values rows;
  for (int i = 0; i < 64; ++i) rows.insert(rows.end(), {1e6 * (1 + i % 3), (i % 5 + 1) * 1e-6});
  Values arows;
  for (int i = 0; i < 64; ++i) arows.insert(arows.end(), {0.5 + (i % 3) * 0.5, (i % 5 + 1) * 1e-6});
  CArbFreqHop fh(small.consts, nullptr);
  CArbAmpHop ah(small.consts, nullptr);
  ASSERT_EQ(fh.SetHopTable(1, rows.data(), 64, true), 1);
  ASSERT_EQ(ah.SetHopTable(1, arows.data(), 64, true), 1);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both engines fail the design with 78. Stdout and stderr are captured only to keep the engines'
  // messages out of the run.
  EXPECT_EQ(fh.DesignWave(0), 78);
  EXPECT_EQ(ah.DesignWave(0), 78);
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(fh.GetLastErr(), 78);
  // After the failed design the amplitude hop still reports that a design is needed.
  EXPECT_TRUE(ah.IsDesginNeeded(0));

  ModConstsFixture f;
  struct Case {
    std::function<uint16_t()> design;
    const char* function;
    const char* tail;
  };
  // tf throws a std::exception and ta throws a bare int. bare is default-constructed without
  // consts, and its design fails with the "not initialized" tail.
  ThrowingBuild<CArbFreqHop> tf(f.consts, nullptr);
  ThrowingBuild<CArbAmpHop> ta(f.consts, nullptr);
  ta.plain = true;
  CArbFreqHop bare;
  const Case cases[] = {
      {[&] { return tf.DesignWave(0); }, "BuildVarDwellHopTableWave", "Modulation build error (Assertion failed: test).\n"},
      {[&] { return ta.DesignWave(0); }, "BuildVarDwellHopTableWave", "Modulation build error (exception).\n"},
      {[&] {
         // Switching tf to dwell mode 0 sends its design through BuildFixedDwellHopTableWave
         // instead of the variable-dwell build.
         tf.SetHopTableDwellMode(0);
         return tf.DesignWave(0);
       },
       "BuildFixedDwellHopTableWave", "Modulation build error (Assertion failed: test).\n"},
      {[&] { return bare.DesignWave(0); }, "BuildVarDwellHopTableWave", "Modulation build error (not initialized).\n"},
  };
  // Every case must return 76 and log exactly one line. That line starts with the CArbHop function
  // name and "(line ", and ends with the case's tail.
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.design(), 76) << c.function;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with(std::string("ERR: CArbHop::") + c.function + "() (line ")) << log;
    EXPECT_TRUE(log.ends_with(c.tail)) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  // The last error tf keeps is the 76 of its final failed design.
  EXPECT_EQ(tf.GetLastErr(), 76);
}

TEST(HopDesign, CopiesTellEveryDifference) {
  ModConstsFixture f;
  CArbFreqHop src(f.consts, nullptr);
  ASSERT_EQ(src.DesignWave(0), 0);
  const Values two{1.5e6, 4e-6, 2.5e6, 4e-6};
  struct Change {
    const char* what;
    std::function<void(CArbFreqHop&)> apply;
  };
  const Change changes[] = {
      {"table", [&](CArbFreqHop& h) { h.SetHopTable(1, two.data(), 2, true); }},
      {"dwell mode", [](CArbFreqHop& h) { h.SetHopTableDwellMode(0); }},
      {"fixed dwell time", [](CArbFreqHop& h) { h.SetFixedDwellTime(7e-6); }},
      {"shape", [](CArbFreqHop& h) { h.SetCwShapeId(3); }},
      {"tolerance", [](CArbFreqHop& h) { h.SetMaxDwTmTol(4.0f); }},
      {"phase gap", [](CArbFreqHop& h) { h.SetMaxPhaseGap(20.0f); }},
      {"marker", [](CArbFreqHop& h) { h.SetMarker(2); }},
  };
  // A fresh dst first returns 1 because src carries a design, then 0 because nothing differs.
  // After one setter changes dst, CopyInfo returns 1 again and leaves dst's engine equal to src's.
  for (const Change& c : changes) {
    CArbFreqHop dst(f.consts, nullptr);
    ASSERT_EQ(dst.CopyInfo(src), 1) << c.what;  // the design
    ASSERT_EQ(dst.CopyInfo(src), 0) << c.what;
    c.apply(dst);
    EXPECT_EQ(dst.CopyInfo(src), 1) << c.what;
    EXPECT_TRUE(dst.Engine().IsEqual(src.Engine())) << c.what;
    EXPECT_EQ(dst.CopyInfo(src), 0) << c.what;
  }
  CArbAmpHop as(f.consts, nullptr), ad(f.consts, nullptr);
  ASSERT_EQ(as.DesignWave(0), 0);
  EXPECT_EQ(ad.CopyInfo(as), 1);
  EXPECT_EQ(ad.CopyInfo(as), 0);
  // The amplitude hop's changed carrier is reported as a difference and overwritten with src's 1
  // MHz.
  ad.SetCwFreq(2e6);
  EXPECT_EQ(ad.CopyInfo(as), 1);
  EXPECT_EQ(ad.GetCwFreq(), 1e6);
  EXPECT_TRUE(ad.Engine().IsEqual(as.Engine()));
  // The 9s only make sure GetSyncPos's outputs start from known values. The checks below compare
  // the result with the engine's sequencer use and the Q script with the modulation script.
  uint32_t seg = 9, off = 9, line = 9;
  EXPECT_EQ(ad.GetSyncPos(seg, off, line), ad.Engine().IsSequencerUsed());
  EXPECT_EQ(ad.GetIQModSqript(Q), ad.GetModScript());
  EXPECT_FALSE(ad.IsRepTriggerUsed(nullptr));
}

}  // namespace
}  // namespace KavorElectronics::WavGen

// ASK and FSK: levels, carrier, parameter checks, designs through the hop engines, their
// failures and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
using Bytes = std::vector<unsigned char>;
// Quiet NaN, passed to the setters and validators below to show that a value that is no number is
// refused just like an out-of-range one.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keyed modulations whose level normalisation throws once armed: an exception inside the
// design.
template <class Base>
class Throwing : public Base {
 public:
  using Base::Base;
  // Stays false while the object is built and set up. Once it is true, every call of
  // NormalizeSymbolLevel throws, so the failure happens inside DesignWave and not in the
  // constructor.
  bool armed = false;
  // Overrides the base class's level normalisation. While unarmed it returns the level unchanged,
  // so designs go as they would for the plain class.
  double NormalizeSymbolLevel(double level) const override {
    if (armed) throw std::runtime_error("Assertion failed: test");
    return level;
  }
};

// Setter returns follow one rule here: 0 means the value was already stored, 1 means an accepted
// change, and 2 means a refusal that leaves 123 as the last error row.
TEST(AskKeying, LevelsCarrierAndChecks) {
  ModConstsFixture f;
  CArbAsk m(f.consts, nullptr);
  EXPECT_EQ(m.GetSymbolLevel(BIT_0), 1.0);
  EXPECT_EQ(m.GetSymbolLevel(BIT_1), 2.0);
  EXPECT_EQ(m.GetSymbolsRate(), 1e4);
  EXPECT_EQ(m.GetCwFreq(), 1e6);
  EXPECT_EQ(m.GetSYLDatType(), 13);
  ASSERT_EQ(m.DesignWave(0), 0);
  EXPECT_EQ(m.SetSymbolLevel(BIT_1, 2.0), 0);  // the stored value: the wave stays
  // Setting the value that is already stored keeps the design: no redesign is flagged and the
  // engine still holds its segments.
  EXPECT_FALSE(m.IsDesginNeeded(0));
  EXPECT_GT(m.Engine().GetNumSegs(), 0u);
  // A difference of 1e-7 from the stored 2.0 is still refused with return 2 and row 123, rather
  // than being treated as the same value.
  EXPECT_EQ(m.SetSymbolLevel(BIT_1, 2.0000001), 2);
  EXPECT_EQ(m.GetLastErr(), 123);
  // Level 0 for BIT_0 is accepted and drops the design: the redesign flag turns on and the
  // engine's segments are cleared.
  EXPECT_EQ(m.SetSymbolLevel(BIT_0, 0.0), 1);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  EXPECT_EQ(m.Engine().GetNumSegs(), 0u);
  // NaN, a negative value and infinity are each refused by the level, rate and carrier setters.
  // The checks after the loop show that the stored level and rate did not change.
  for (double bad : {kNaN, -0.1, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(m.SetSymbolLevel(BIT_1, bad), 2);
    EXPECT_EQ(m.SetSymbolsRate(bad), 2);
    EXPECT_EQ(m.SetCwFreq(bad), 2);
  }
  EXPECT_EQ(m.GetSymbolLevel(BIT_1), 2.0);
  EXPECT_EQ(m.GetSymbolsRate(), 1e4);
  // For this two-symbol keying any key other than 0 maps to 1, so 7 gives 1 and 0 stays 0.
  EXPECT_EQ(m.NormalizeSymbolKey(7), 1);
  EXPECT_EQ(m.NormalizeSymbolKey(0), 0);
  // A 5e6 carrier is accepted and 1e9 + 1 is refused, so with these constants the upper carrier
  // bound lies between the two.
  EXPECT_EQ(m.SetCwFreq(5e6), 1);
  EXPECT_EQ(m.SetCwFreq(1e9 + 1), 2);

  // 256 symbols, the length that GetMaxSymbolsListLen reports below.
  const Bytes list(256, 1);
  // With 256 symbols a rate of 25.6 passes but 25.0 fails with 123, so the list length and the
  // rate are checked together.
  EXPECT_EQ(m.ValidateASKParams(25.6, 1, 2, 1e6, list.data(), 256), 0);
  EXPECT_EQ(m.ValidateASKParams(25.0, 1, 2, 1e6, list.data(), 256), 123);
  // A one-symbol list and a null list are both refused with 77, the symbol-list row. Bad values
  // use 123 instead.
  EXPECT_EQ(m.ValidateASKParams(1e4, 1, 2, 1e6, list.data(), 1), 77);
  EXPECT_EQ(m.ValidateASKParams(1e4, 1, 2, 1e6, nullptr, 8), 77);
  // A 1e3 carrier with a 1e4 symbol rate fails with the value row 123.
  EXPECT_EQ(m.ValidateASKParams(1e4, 1, 2, 1e3, list.data(), 8), 123);

  // Without constants every validator is 117.
  CArbAsk bare;
  EXPECT_EQ(bare.ValidateSymbolLevel(1.0), 117);
  EXPECT_EQ(bare.ValidateCwFreq(1e6), 117);
  EXPECT_EQ(bare.ValidateSymbolsRate(1e4), 117);
  EXPECT_EQ(bare.ValidateASKParams(1e4, 1, 2, 1e6, list.data(), 8), 117);
  // The maximum list length is 256 even without constants.
  EXPECT_EQ(bare.GetMaxSymbolsListLen(), 256u);
}

// For FSK the two levels are the keying frequencies, 1e6 and 2e6 by default, and the data type is
// 14 instead of ASK's 13.
TEST(FskKeying, LevelsAndChecks) {
  ModConstsFixture f;
  CArbFsk m(f.consts, nullptr);
  EXPECT_EQ(m.GetSymbolLevel(BIT_0), 1e6);
  EXPECT_EQ(m.GetSymbolLevel(BIT_1), 2e6);
  EXPECT_EQ(m.GetSYLDatType(), 14);
  float a = 5, o = 5;
  // FSK requests no output settings (mask 0) and sets both the amplitude and the offset it was
  // given to 0.
  EXPECT_EQ(m.ShouldSetOutputSettings(&a, &o), 0);
  EXPECT_EQ(a + o, 0.0f);
  const Bytes list(256, 1);
  EXPECT_EQ(m.ValidateFSKParams(25.0, 1e6, 2e6, list.data(), 256), 123);
  EXPECT_EQ(m.ValidateFSKParams(25.6, 1e6, 2e6, list.data(), 256), 0);
  // Frequency levels from 1e4 up to 1e9 pass; 9e3 and NaN fail with 123.
  EXPECT_EQ(m.ValidateSymbolLevel(1e4), 0);
  EXPECT_EQ(m.ValidateSymbolLevel(1e9), 0);
  EXPECT_EQ(m.ValidateSymbolLevel(9e3), 123);
  EXPECT_EQ(m.ValidateSymbolLevel(kNaN), 123);
  const Bytes alt{0, 1, 0, 1};
  // The pair 1e4 / 1e9 is the engine's to decide: it fits the instrument's memory, not a
  // share of 128 k samples (2 x 1e9 / 1e4 points per cycle of the slowest carrier).
  EXPECT_EQ(m.ValidateFSKParams(1e4, 1e4, 1e9, alt.data(), 4), 0);
  // Only 131072 points of memory (the other two fields as given). With it the 1e4 / 1e9 pair no
  // longer fits and fails with 80, while 1e6 / 2e6 still passes.
  ModConstsFixture small(ModConstsFixture::Memory{131072, 8, 16});
  CArbFsk tight(small.consts, nullptr);
  EXPECT_EQ(tight.ValidateFSKParams(1e4, 1e4, 1e9, alt.data(), 4), 80);
  EXPECT_EQ(tight.ValidateFSKParams(1e4, 1e6, 2e6, alt.data(), 4), 0);
  const Bytes two{0, 2, 1, 0};
  // A symbol 2 in a two-level list is refused with 77.
  EXPECT_EQ(m.ValidateFSKParams(1e4, 1e6, 2e6, two.data(), 4), 77);

  // A list 0,1,1,0 designs; a symbol 2 put in through the store fails the design with 77.
  const Bytes l{0, 1, 1, 0};
  ASSERT_EQ(m.SetSymbolsList(l.data(), 4, true), 1);
  ASSERT_EQ(m.DesignWave(0), 0);
  // The validated setter refuses the symbol 2 with return 2 and row 77, and keeps both the old
  // list and the design.
  EXPECT_EQ(m.SetSymbolsList(two.data(), 4, true), 2);
  EXPECT_EQ(m.GetLastErr(), 77);
  EXPECT_FALSE(m.IsDesginNeeded(0));
  // The base class's store does not check symbol values, so it accepts the bad list. The next
  // design then fails with 77 and leaves a redesign flagged.
  ASSERT_EQ(m.CDigModData::SetSymbolsList(two.data(), 4, true), 1);
  EXPECT_EQ(m.DesignWave(0), 77);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  CArbFsk bare;
  EXPECT_EQ(bare.ValidateSymbolLevel(1e6), 117);
  EXPECT_EQ(bare.ValidateFSKParams(1e4, 1e6, 2e6, l.data(), 4), 117);
}

// 64 symbols at 1e3 in 4096 points of memory make both designs fail with 78. An exception thrown
// inside a design gives 76 and exactly one error line.
TEST(KeyedDesign, FailuresOfTheBuild) {
  ModConstsFixture small(ModConstsFixture::Memory{4096, 8, 16});
  Bytes list(64);
  // (i * 7 / 3) & 1 gives a mixed list: for i = 0..6 it yields 0,0,0,1,1,1,0.
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<unsigned char>((i * 7 / 3) & 1);
  CArbAsk ask(small.consts, nullptr);
  CArbFsk fsk(small.consts, nullptr);
  // The sum 2 means each call returned 1, a changed list.
  ASSERT_EQ(ask.SetSymbolsList(list.data(), 64, true) + fsk.SetSymbolsList(list.data(), 64, true), 2);
  ASSERT_EQ(ask.SetSymbolsRate(1e3) + fsk.SetSymbolsRate(1e3), 2);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Output is captured around the failing designs so their messages do not fill the test log.
  EXPECT_EQ(ask.DesignWave(0), 78);
  EXPECT_EQ(fsk.DesignWave(0), 78);
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ask.GetLastErr(), 78);
  EXPECT_TRUE(fsk.IsDesginNeeded(0));

  ModConstsFixture f;
  struct Case {
    const char* cls;
    std::function<uint16_t()> design;
  };
  Throwing<CArbAsk> ta(f.consts, nullptr);
  Throwing<CArbFsk> tf(f.consts, nullptr);
  // Arming only after construction lets set-up go through the path that does not throw.
  ta.armed = tf.armed = true;
  for (const Case& c : {Case{"CArbAsk", [&] { return ta.DesignWave(0); }},
                        Case{"CArbFsk", [&] { return tf.DesignWave(0); }}}) {
    ::testing::internal::CaptureStderr();
    // The design catches the exception and returns 76 instead of letting it propagate.
    EXPECT_EQ(c.design(), 76) << c.cls;
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The line names the concrete class, the method and a line number, and ends with the build
    // error message. The newline count of 1 proves that only one line is written.
    EXPECT_TRUE(log.starts_with(std::string("ERR: ") + c.cls + "::DesignWave() (line=")) << log;
    EXPECT_TRUE(log.ends_with("): Modulation build error.\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  // 76 stays as the last error, and the failed design leaves the redesign flag set.
  EXPECT_EQ(ta.GetLastErr(), 76);
  EXPECT_TRUE(tf.IsDesginNeeded(0));
}

// CopyInfo returns 1 when it changed the target and 0 when nothing differed. Each single change
// made to the target must show as 1 and must be undone by the copy.
TEST(KeyedDesign, CopiesTellEveryDifference) {
  ModConstsFixture f;
  CArbAsk src(f.consts, nullptr);
  ASSERT_EQ(src.DesignWave(0), 0);
  const Bytes other{1, 1, 0, 1};
  struct Change {
    const char* what;
    std::function<void(CArbAsk&)> apply;
  };
  const Change changes[] = {
      {"bytes", [&](CArbAsk& m) { m.SetSymbolsList(other.data(), 4, true); }},
      {"marker", [](CArbAsk& m) { m.SetMarker(3); }},
      {"rate", [](CArbAsk& m) { m.SetSymbolsRate(2e4); }},
      {"level", [](CArbAsk& m) { m.SetSymbolLevel(BIT_0, 0.5); }},
      {"carrier", [](CArbAsk& m) { m.SetCwFreq(3e6); }},
      {"rate tolerance", [](CArbAsk& m) { m.SetMaxRateTol(3.0f); }},
      {"frequency tolerance", [](CArbAsk& m) { m.SetMaxFreqTol(1.0f); }},
      {"phase gap", [](CArbAsk& m) { m.SetMaxPhaseGap(7.0f); }},
      {"shape", [](CArbAsk& m) { m.SetCwShape(2); }},
  };
  for (const Change& c : changes) {
    CArbAsk dst(f.consts, nullptr);
    // The first copy into a fresh object differs at least in the design that src holds.
    ASSERT_EQ(dst.CopyInfo(src), 1) << c.what;  // the design
    ASSERT_EQ(dst.CopyInfo(src), 0) << c.what;
    c.apply(dst);
    EXPECT_EQ(dst.CopyInfo(src), 1) << c.what;
    // After the copy the engines compare equal, so the design came across along with the setting.
    EXPECT_TRUE(dst.Engine().IsEqual(src.Engine())) << c.what;
    EXPECT_EQ(dst.CopyInfo(src), 0) << c.what;
  }
  CArbFsk fs(f.consts, nullptr), fd(f.consts, nullptr);
  ASSERT_EQ(fs.DesignWave(0), 0);
  EXPECT_EQ(fd.CopyInfo(fs), 1);
  EXPECT_TRUE(fd.Engine().IsEqual(fs.Engine()));
  EXPECT_EQ(fd.CopyInfo(fs), 0);
  // A change of FSK level is also detected, and the copy restores the source's 2e6.
  fd.SetSymbolLevel(BIT_1, 3e6);
  EXPECT_EQ(fd.CopyInfo(fs), 1);
  EXPECT_EQ(fd.GetSymbolLevel(BIT_1), 2e6);
}

TEST(KeyedDesign, ScriptsAndSyncPositions) {
  ModConstsFixture f;
  CArbAsk ask(f.consts, nullptr);
  ASSERT_EQ(ask.DesignWave(0), 0);
  // For a modulation that is not IQ, the Q script is the same object as the main script.
  EXPECT_EQ(ask.GetIQModSqript(Q), ask.GetModScript());
  EXPECT_FALSE(ask.IsIQModulation());
  float ampl = 0, offs = 5;
  // ASK requests output settings with mask 1, giving the engine's output amplitude and a zero
  // offset.
  EXPECT_EQ(ask.ShouldSetOutputSettings(&ampl, &offs), 1);
  EXPECT_EQ(ampl, static_cast<float>(ask.Engine().OutAmpl()));
  EXPECT_EQ(offs, 0.0f);
  uint32_t seg = 9, off = 9, line = 9;
  // The result matches whether the sequencer is used, and all three positions are set to 0.
  EXPECT_EQ(ask.GetSyncPos(seg, off, line), ask.Engine().IsSequencerUsed());
  EXPECT_EQ(seg + off + line, 0u);
  EXPECT_FALSE(ask.IsRepTriggerUsed(nullptr));
}

}  // namespace
}  // namespace KavorElectronics::WavGen

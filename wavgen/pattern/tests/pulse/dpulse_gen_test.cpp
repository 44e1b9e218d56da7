// The digital pulse generator: setters, parameters by id and their answers, the design of
// the default pulse and the failing designs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"
#include "wavgen/pattern/CDPulseGen.h"
#include "wavgen/pattern/CPattGen.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

struct DPulseTest : ::testing::Test {
  testing::PattFixture f;
  // f is declared before gen, so the fixture's device already exists when the member initialiser
  // builds the generator.
  CDPulseGen gen{0, f.device, 16000400, 32001, 49152, nullptr};

  // Taking the value by copy lets callers pass the D, F and U temporaries directly. The SetParam
  // result code is returned unchanged.
  uint16_t Set(uint16_t id, _ALL_TYPE_ v, uint16_t* err = nullptr) { return gen.SetParam(id, &v, err); }
  // D, F and U build a zeroed union with one member set, matching the type that each parameter id
  // reads.
  static _ALL_TYPE_ D(double d) {
    _ALL_TYPE_ v{};
    v.dVal = d;
    return v;
  }
  static _ALL_TYPE_ F(float x) {
    _ALL_TYPE_ v{};
    v.fVal = x;
    return v;
  }
  static _ALL_TYPE_ U(uint16_t x) {
    _ALL_TYPE_ v{};
    v.usVal = x;
    return v;
  }
  // The text form is read into a 48-byte buffer, with the attribute tag optionally returned. The
  // result code and error row are ignored here.
  std::string Text(uint16_t id, uint8_t* tag = nullptr) const {
    char buf[48] = {};
    S_GenAtt att{};
    (void)gen.GetParam(id, reinterpret_cast<signed char*>(buf), sizeof buf, &att, nullptr);
    if (tag != nullptr) *tag = att.Tag();
    return buf;
  }
};

TEST_F(DPulseTest, SettersByIdTable) {
  struct Case {
    uint16_t id;
    _ALL_TYPE_ value;
    uint16_t result;
    uint16_t row;
    const char* text;  // the answer afterwards
  };
  // A result of 1 means stored, 0 means equal to the current value, and 2 means refused with row
  // 123. After a refusal the text shows the untouched default, for example period 1e-3 or delay
  // 1e-4. Ids 1228 and 1249 lie outside the parameter set and have no text to check.
  const Case cases[] = {
      {1230, D(0.0), 1, 0, "0.000000000e+00"},
      {1230, D(5e-10), 2, 123, "1.000000000e-04"},
      {1230, D(1.0 + 4e-16), 1, 0, "1.000000000e+00"},  // within the tolerance: the bound
      {1230, D(1.0 + 1e-9), 2, 123, "1.000000000e-04"},
      {1231, F(0.0f), 1, 0, "0.000"},
      {1232, D(0.0), 1, 0, "0.000000000e+00"},
      {1233, F(50.0f), 1, 0, "50.000"},
      {1234, U(1), 1, 0, "AOFF"},
      {1234, U(4), 2, 123, "HLOW"},
      {1235, F(2.0f), 1, 0, "2.000"},
      {1236, F(-2.5f), 2, 123, "0.500"},
      {1237, F(2.0f), 1, 0, "2.000"},
      {1238, F(-1.0f), 1, 0, "-1.000"},
      {1239, U(2), 1, 0, "DOUB"},
      {1240, U(2), 1, 0, "INV"},
      {1241, D(2e-3), 1, 0, "2.000000000e-03"},
      {1241, D(1e-3), 0, 0, "1.000000000e-03"},
      {1241, D(10.0), 2, 123, "1.000000000e-03"},
      {1242, D(0.0), 2, 123, "1.000000000e-04"},
      {1243, F(99.99f), 1, 0, "99.990"},
      {1244, D(0.1), 1, 0, "1.000000000e-01"},
      {1245, F(100.0f), 2, 123, "10.000"},
      {1246, U(0), 1, 0, "FAST"},
      {1246, U(3), 2, 123, "LIN"},
      {1247, D(5e-9), 1, 0, "5.000000000e-09"},
      {1248, F(0.005f), 2, 123, "20.000"},
      {1229, U(1), 1, 0, "PERC"},
      {1583, U(1), 1, 0, "PERC"},
      {1577, D(3e-3), 1, 0, "3.000000000e-03"},
      {1228, D(1.0), 2, 123, nullptr},
      {1249, U(1), 2, 123, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Each case gets a fresh generator, so every refusal is judged against the defaults and not
    // against an earlier case.
    CDPulseGen g(0, f.device, 16000400, 32001, 49152, nullptr);
    // 1.0 + 4e-16 lies above the 1.0 bound but within the setter's tolerance. The text form cannot
    // tell it from 1.0, so the stored value is checked directly.
    if (c.id == 1230 && c.value.dVal > 1.0 && c.value.dVal < 1.0 + 1e-15) {
      ASSERT_EQ(g.SetParam(c.id, &c.value, nullptr), 1);
      EXPECT_EQ(g.GetDelayTm(), 1.0);  // stored as the bound itself
      continue;
    }
    // The error row is preset to 99, which shows that it is written on every path: 0 when
    // accepted, 123 when refused.
    uint16_t err = 99;
    EXPECT_EQ(g.SetParam(c.id, &c.value, &err), c.result);
    EXPECT_EQ(err, c.row);
    if (c.text != nullptr) {
      char buf[32] = {};
      (void)g.GetParam(c.id, reinterpret_cast<signed char*>(buf), sizeof buf, nullptr, nullptr);
      EXPECT_STREQ(buf, c.text);
    }
  }
}

TEST_F(DPulseTest, AnswersAndTags) {
  uint8_t tag = 0;
  // Times answer in exponent form with a double tag, percentages with three decimals and a float
  // tag. The configuration type has a U8 tag and the transition state a U16 tag.
  EXPECT_EQ(Text(1241, &tag), "1.000000000e-03");
  EXPECT_EQ(tag, kGenAttDouble);
  EXPECT_EQ(Text(1248, &tag), "20.000");
  EXPECT_EQ(tag, kGenAttFloat);
  EXPECT_EQ(Text(1229, &tag), "TIME");
  EXPECT_EQ(tag, kGenAttU8);
  EXPECT_EQ(Text(1246, &tag), "LIN");
  EXPECT_EQ(tag, kGenAttU16);
  uint16_t err = 0;
  char small[4];
  // The 4-byte buffer cannot hold the period text, so the call returns 15 with row 120.
  EXPECT_EQ(gen.GetParam(1241, reinterpret_cast<signed char*>(small), sizeof small, nullptr, &err), 15);
  EXPECT_EQ(err, 120);
  // An unknown id returns 0, but the error row 123 still reports the failure.
  EXPECT_EQ(gen.GetParam(1249, nullptr, 0, nullptr, &err), 0);
  EXPECT_EQ(err, 123);
  // The value form, as the synchronisation dump reads it.
  _ALL_TYPE_ v{};
  // The value form fills the union member of the parameter's own type: a double for 1577 and a
  // float for 1576.
  EXPECT_EQ(gen.GetParam(1577, &v), 0);
  EXPECT_EQ(v.dVal, 1e-3);
  EXPECT_EQ(gen.GetParam(1576, &v), 0);
  EXPECT_EQ(v.fVal, 20.0f);
}

TEST_F(DPulseTest, NullValueOnlyMovesTheSetupMode) {
  (void)gen.SetSetupMode(1);
  uint16_t err = 0;
  // The null value is refused but still counts as a setup-mode step, moving mode 1 to 2. The level
  // control type stays at its default 0.
  EXPECT_EQ(gen.SetParam(1234, nullptr, &err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_TRUE(gen.IsInSetupMode());
  EXPECT_EQ(gen.GetLevelCtlType(), 0u);
  // The next accepted parameter is therefore the second step, which leaves setup mode.
  EXPECT_EQ(Set(1241, D(2e-3)), 1);
  EXPECT_FALSE(gen.IsInSetupMode());
}

TEST_F(DPulseTest, DefaultPulseDesign) {
  ASSERT_EQ(gen.DesignWave(0, 0), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  // The pattern starts at the base level 0.5. Its four items are rise, high, fall and rest, and
  // their dwells add up to the 1 ms period.
  EXPECT_EQ(gen.Pattern().GetStartLevel(), 0.5f);
  uint32_t n = 0;
  const digpattdata_t* items = gen.Pattern().GetPattDat(&n);
  ASSERT_EQ(n, 4u);
  const float levels[] = {1.5f, 1.5f, 0.5f, 0.5f};
  const double dwells[] = {125e-6, 75e-6, 125e-6, 675e-6};
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(items[i].Level(), levels[i]);
    EXPECT_NEAR(items[i].Dwell(), dwells[i], 1e-15);
  }
  // 80 MHz: six segments played 1, 1, 30, 1, 1 and 281 times.
  const IWavScript* s = gen.GetWavScript(0xFF);
  EXPECT_EQ(s->GetSclk(), 80e6);
  ASSERT_EQ(s->GetNumSegs(), 6u);
  // The segment lengths times their repeats add up to 1 ms at 80 MHz: 320 + 9792 + 30·192 + 192 +
  // 9984 + 281·192 = 80000 points.
  const uint32_t lengths[] = {320, 9792, 192, 192, 9984, 192};
  const uint32_t repeats[] = {1, 1, 30, 1, 1, 281};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(s->GetSegmentLen(i), lengths[i]) << i;
  ASSERT_EQ(s->GetNumSeqLines(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t seg = 0, rep = 0;
    uint8_t jump = 0;
    // Sequence line i plays segment i, so the segments follow in order.
    ASSERT_TRUE(s->GetSeqLine(i, seg, rep, jump));
    EXPECT_EQ(seg, i);
    EXPECT_EQ(rep, repeats[i]) << i;
  }
  // Every channel gets the same script; both output values are asked for.
  EXPECT_EQ(gen.GetSegsWriter(0), gen.GetSegsWriter(1));
  EXPECT_EQ(gen.GetSegsWriter(0xFF), gen.GetSegsWriter(0));
  // The result 3 requests both amplitude and offset even when no pointers are given. With
  // pointers, it fills them from the device output getters.
  EXPECT_EQ(gen.ShouldSetOutputSettings(nullptr, nullptr), 3);
  float a = 0, o = 0;
  EXPECT_EQ(gen.ShouldSetOutputSettings(&a, &o), 3);
  EXPECT_EQ(a, gen.GetDevOutAmpl());
  EXPECT_EQ(o, gen.GetDevOutOffs());
  uint32_t count = 7;
  // The once count is not requested, and the caller's value 7 stays untouched.
  EXPECT_FALSE(gen.ShouldSetOnceCount(&count));
  EXPECT_EQ(count, 7u);

  // The same period again leaves the design; a new one needs another.
  EXPECT_EQ(Set(1241, D(1e-3)), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  EXPECT_EQ(Set(1241, D(2e-3)), 1);
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
}

TEST_F(DPulseTest, PercentScalesWithThePeriodTimeDoesNot) {
  CDPulseGen::WaveScheme s;
  ASSERT_EQ(Set(1241, D(2e-3)), 1);
  // In TIME configuration the first section stays 125 µs after the period doubles.
  ASSERT_EQ(gen.CalcWaveScheme(s), 0);
  EXPECT_NEAR(s.dwell[0], 125e-6, 1e-18);  // TIME: the edges stay
  ASSERT_EQ(Set(1229, U(1)), 1);
  ASSERT_EQ(gen.CalcWaveScheme(s), 0);
  // After switching to percent, the expression gives 10·2e-3/100/0.8 = 250 µs, and doubling the
  // period to 4 ms doubles it to 500 µs.
  EXPECT_NEAR(s.dwell[0], 10.0f * 2e-3 / 100 / 0.8, 1e-15);  // 10 % of 2 ms
  ASSERT_EQ(Set(1241, D(4e-3)), 1);
  ASSERT_EQ(gen.CalcWaveScheme(s), 0);
  EXPECT_NEAR(s.dwell[0], 10.0f * 4e-3 / 100 / 0.8, 1e-15);
}

TEST_F(DPulseTest, FailedDesigns) {
  struct Case {
    const char* what;
    void (*setup)(DPulseTest&);
    const char* logged;
  };
  const Case cases[] = {
      {"width above the period", [](DPulseTest& t) { t.Set(1247, D(2e-3)); },
       "ERR: CDPulseGen::DesignWave() (line 1520): TR + FT + WT > PER (CalcWaveScheme() error; line: 1434)\n"},
      {"a section too long for the table",
       [](DPulseTest& t) {
         t.Set(1229, U(1));
         t.Set(1246, U(0));
         // With percent configuration and FAST transitions, a 3 s period makes one section too
         // long for the table, so the design fails even though each setter accepts its value.
         t.Set(1241, D(3.0));
       },
       "ERR: CDPulseGen::DesignWave() (line 1520): Illegal parameter value (failed at line: 1492)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset returns the shared generator to its defaults before each case, so the first case's
    // wide pulse does not carry over.
    gen.Reset();
    c.setup(*this);
    ::testing::internal::CaptureStderr();
    // Every failed design returns 111, logs the cause and leaves the redesign flag set.
    EXPECT_EQ(gen.DesignWave(0, 0), 111);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
  }
  // Without constants, and with an amplifier type out of range.
  CDPulseGen bare;
  EXPECT_EQ(bare.GetPeriod(), 0.0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(bare.DesignWave(0, 0), 111);
  // Amplifier type 99 is out of range even for a fully set-up generator.
  EXPECT_EQ(gen.DesignWave(99, 0), 111);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("assertion failed (not initialized; line: 1408)"), std::string::npos) << log;
  EXPECT_NE(log.find("(illegal amplifier-type; line: 1413)"), std::string::npos) << log;
}

TEST_F(DPulseTest, CopiesTablesAndClears) {
  CDPulseGen other(1, f.device, 16000400, 32001, 49152, nullptr);
  ASSERT_EQ(other.SetPeriod(2e-3), 1);
  // Designing fills the other generator's last scheme, so the copy has a non-empty scheme to take.
  ASSERT_EQ(other.DesignWave(0, 0), 0);
  gen.CopyCommonInfo(&other);
  // The copy takes the period and the last scheme but keeps id 0.
  EXPECT_EQ(gen.GetPeriod(), 2e-3);
  EXPECT_EQ(gen.LastScheme().count, other.LastScheme().count);
  EXPECT_EQ(gen.GetGenId(), 0u);
  CPattGen patt(0, f.device, 16000000, 32001, 49152, nullptr);
  // Copying from a pattern generator leaves the pulse period unchanged.
  gen.CopyCommonInfo(&patt);
  EXPECT_EQ(gen.GetPeriod(), 2e-3);
  // ClearTempInfo empties the last scheme and sets the redesign flag again.
  gen.ClearTempInfo();
  EXPECT_EQ(gen.LastScheme().count, 0);
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
  // No tables: the base's answers.
  ::testing::internal::CaptureStderr();
  uint16_t err = 0;
  EXPECT_EQ(gen.UpdateTable(DDT_FAST_PATTERN_TBL, nullptr, 0, true, err), 2);
  EXPECT_EQ(err, 117);
  uint32_t count = 5, rowSize = 5;
  EXPECT_EQ(gen.GetTable(DDT_FAST_PATTERN_TBL, count, rowSize), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("fallback (should not get here)"), std::string::npos);
}

}  // namespace
}  // namespace KavorElectronics::WavGen

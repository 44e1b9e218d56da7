// The generator base shared by the pattern and pulse generators: setup mode, memory
// bounds, the value form of GetParam and the fallbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"
#include "wavgen/pattern/CPattGen.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::PattFixture;

// A generator that supplies only what the base leaves abstract, so that every table and
// parameter operation is the base's fallback.
class BareGen : public CPattNPulsBase {
 public:
  // Init hands every argument straight to InitPattNPulsBase, so the id, constants, memory bounds
  // and logger are all set by the base alone.
  void Init(unsigned id, const IBaseConsts& c, uint32_t mem, uint32_t segs, uint32_t lines, ::ILogger* l) override {
    InitPattNPulsBase(id, c, mem, segs, lines, l);
  }
  // Base info is copied only when the other generator is also a BareGen. A generator of any other
  // type leaves this one unchanged.
  void CopyCommonInfo(const IWavGen* other) override {
    if (const auto* g = dynamic_cast<const BareGen*>(other)) CopyPattNPulsBaseInfo(*g);
  }
  // IsDesignNeeded reports the base's redesign flag, and DesignWave only clears that flag and
  // returns 0. The tests can therefore see exactly when a base operation sets the flag again.
  bool IsDesignNeeded(uint16_t, uint8_t) const override { return RedesignNeeded(); }
  uint16_t DesignWave(uint16_t, uint8_t) override {
    SetRedesign(false);
    return 0;
  }
  // The remaining overrides return fixed empty answers, so none of them adds behaviour of its own
  // to what the base tests observe.
  bool IsTrigRunModeRelevant() const override { return false; }
  WriteSegs* GetSegsWriter(uint8_t) override { return nullptr; }
  const IWavScript* GetWavScript(uint8_t) const override { return nullptr; }
  uint8_t ShouldSetOutputSettings(float*, float*) const override { return 0; }
  bool ShouldSetOnceCount(uint32_t*) const override { return false; }
  bool ShouldSetBurstCount(uint32_t*) const override { return false; }
  // Step exposes the base's per-parameter setup-mode step. The setup-mode table drives it as op 3.
  void Step() { StepSetupMode(); }
};

struct BaseTest : ::testing::Test {
  PattFixture f;
  BareGen gen;
  // Each test starts from a fresh generator with id 1, the fixture's device constants, 16000000
  // memory points, 32001 segments, 49152 sequence lines and no logger.
  void SetUp() override { gen.Init(1, f.device, 16000000, 32001, 49152, nullptr); }
};

TEST_F(BaseTest, SetupModeTransitions) {
  struct Step {
    const char* what;
    int op;  // 0..2 SetSetupMode(op), 3 a parameter step
    uint16_t result;
    uint32_t mode;
  };
  // SetSetupMode returns 1 on a change, 0 when nothing changes and 2 on refusal. Mode 2 is refused
  // whatever the current mode is, and entering from mode 2 counts as no change. A parameter step
  // moves mode 1 to 2 and mode 2 to 0, and leaves mode 0 alone.
  const Step steps[] = {
      {"mode 2 refused", 2, 2, 0}, {"enter", 1, 1, 1},     {"enter again", 1, 0, 1},    {"mode 2 keeps", 2, 2, 1},
      {"1st param", 3, 0, 2},      {"enter from 2", 1, 0, 1}, {"1st param", 3, 0, 2},   {"2nd param", 3, 0, 0},
      {"param off", 3, 0, 0},      {"enter", 1, 1, 1},     {"leave", 0, 1, 0},          {"leave again", 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Only SetSetupMode produces a result. A parameter step leaves r at 0, which is why every op-3
    // row expects 0.
    uint16_t r = 0;
    if (s.op == 3) {
      gen.Step();
    } else {
      r = gen.SetSetupMode(static_cast<uint8_t>(s.op));
    }
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(gen.GetSetupMode(), s.mode);
    EXPECT_EQ(gen.IsInSetupMode(), s.mode != 0);
  }
}

// In the value form, a null value or a value other than 0 or 1 is refused with 2 and row 123, and
// the mode is kept. An accepted value clears the error to 0.
TEST_F(BaseTest, SetupModeFromCommandValue) {
  uint16_t err = 77;
  EXPECT_EQ(gen.SetSetupMode(nullptr, &err), 2);
  EXPECT_EQ(err, 123);
  // The union is zero-initialised, so only ucVal carries the requested mode.
  _ALL_TYPE_ v{};
  v.ucVal = 1;
  EXPECT_EQ(gen.SetSetupMode(&v, &err), 1);
  EXPECT_EQ(err, 0);
  v.ucVal = 5;
  EXPECT_EQ(gen.SetSetupMode(&v, &err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_EQ(gen.GetSetupMode(), 1u);
  // A null error pointer is tolerated: the refusal still returns 2.
  EXPECT_EQ(gen.SetSetupMode(&v, nullptr), 2);
}

TEST_F(BaseTest, MemoryBoundsDropTheDesignOnlyWhenChanged) {
  // Designing first clears the redesign flag, so each later check shows whether SetArbMemBounds
  // set it again.
  EXPECT_EQ(gen.DesignWave(0, 0), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  EXPECT_EQ(gen.SetArbMemBounds(16000000, 32001, 49152), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  // A memory size of 0 is refused. The earlier bounds stay in place, as the GetArbMemBounds check
  // further down confirms.
  EXPECT_EQ(gen.SetArbMemBounds(0, 32001, 49152), 2);  // rejected: bounds and design kept
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  // New bounds return 1 and set the redesign flag. Passing the same bounds again had returned 0
  // and left the flag clear.
  EXPECT_EQ(gen.SetArbMemBounds(8000000, 1000, 4096), 1);
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
  uint32_t mem = 0, segs = 0, lines = 0;
  gen.GetArbMemBounds(mem, segs, lines);
  EXPECT_EQ(mem, 8000000u);
  EXPECT_EQ(segs, 1000u);
  EXPECT_EQ(lines, 4096u);
}

TEST_F(BaseTest, CopyKeepsTheIdAndTakesTheBounds) {
  BareGen other;
  // The source generator has id 0, different bounds and setup mode 1, so each value the copy takes
  // can be told apart from gen's own.
  other.Init(0, f.device, 4000000, 500, 1000, nullptr);
  (void)other.SetSetupMode(1);
  gen.CopyCommonInfo(&other);
  // The id is kept at 1, while the setup mode and all three memory bounds come from the other
  // generator.
  EXPECT_EQ(gen.GetGenId(), 1u);
  EXPECT_EQ(gen.GetSetupMode(), 1u);
  uint32_t mem = 0, segs = 0, lines = 0;
  gen.GetArbMemBounds(mem, segs, lines);
  EXPECT_EQ(mem, 4000000u);
  EXPECT_EQ(segs, 500u);
  EXPECT_EQ(lines, 1000u);
}

TEST_F(BaseTest, PredicatesAndRepTriggerPeriodUntouched) {
  double period = 1.25;
  // IsRepTriggerUsed answers false and leaves the caller's period exactly as it was.
  EXPECT_FALSE(gen.IsRepTriggerUsed(&period));
  EXPECT_EQ(period, 1.25);
  EXPECT_FALSE(gen.IsIQModulatWav());
  EXPECT_FALSE(gen.IsMarkerDefined());
}

TEST_F(BaseTest, FallbacksAnswerAndLog) {
  const std::string line = "ERR: CPattNPulsBase::";
  // Every output is pre-filled with something non-zero so that clearing shows: 'x' characters in
  // the text, 0x5A in each attribute byte, 9 in the count and row size, and a non-zero raw value.
  char text[8] = "xxxxxxx";
  auto* stext = reinterpret_cast<signed char*>(text);
  S_GenAtt att;
  std::memset(att.bytes, 0x5A, sizeof att.bytes);
  uint16_t err = 0;
  uint32_t count = 9, rowSize = 9;
  _ALL_TYPE_ v{};
  v.raw = 0x0102030405060708ull;

  ::testing::internal::CaptureStderr();
  // The GetTable fallback returns null, with count 0 and row size 1 rather than 0.
  EXPECT_EQ(gen.GetTable(DDT_FAST_PATTERN_TBL, count, rowSize), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(rowSize, 1u);
  EXPECT_EQ(gen.UpdateTable(DDT_FAST_PATTERN_TBL, text, 8, true, err), 2);
  EXPECT_EQ(err, 117);
  // GetTableLineStr returns the error row 117 itself instead of a result code, and empties the
  // buffer.
  EXPECT_EQ(gen.GetTableLineStr(DDT_FAST_PATTERN_TBL, 0, text, sizeof text), 117);
  EXPECT_STREQ(text, "");
  err = 0;
  EXPECT_EQ(gen.SetParam(1241, &v, &err), 2);
  EXPECT_EQ(err, 117);
  // The text is refilled so that GetParam's emptying of it can be seen.
  std::strcpy(text, "abc");
  err = 0;
  // The text form of GetParam returns 0 even on failure. It reports the failure only through the
  // error row and zeroes every attribute byte.
  EXPECT_EQ(gen.GetParam(1241, stext, sizeof text, &att, &err), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(err, 117);
  for (uint8_t b : att.bytes) EXPECT_EQ(b, 0);
  // The value form: the row and a zero value.
  EXPECT_EQ(gen.GetParam(1241, &v), 117);
  EXPECT_EQ(v.raw, 0u);
  const std::string log = ::testing::internal::GetCapturedStderr();

  // Each fallback writes its own line, starting with the class name and method name followed by
  // "() (line ".
  for (const char* name : {"GetTable", "UpdateTable", "GetTableLineStr", "SetParam", "GetParam"}) {
    EXPECT_NE(log.find(line + name + "() (line "), std::string::npos) << name;
  }
  // The fallback note is searched for once, so this check passes if any one of the five log lines
  // ends with it.
  EXPECT_NE(log.find("): fallback (should not get here).\n"), std::string::npos);
}

}  // namespace
}  // namespace KavorElectronics::WavGen

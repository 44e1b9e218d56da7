// The modulation generator's output settings: what the active object asks, clamped to the
// limits of the last design's amplitude type, always with mask 3.
#include <gtest/gtest.h>

#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

// A modulation object that asks for fixed output settings.
class Asking : public IModWaveBase {
 public:
  float ampl = 0, offs = 0;
  uint8_t mask = 0;
  void ResetInfo() override {}
  void ClearTempInfo() override {}
  bool IsDesginNeeded(uint16_t) const override { return false; }
  uint16_t DesignWave(uint16_t) override { return 0; }
  ModScript* GetModScript() override { return nullptr; }
  const ModScript* GetModScript() const override { return nullptr; }
  bool IsIQModulation() const override { return false; }
  ModScript* GetIQModSqript(IQAxis) override { return nullptr; }
  const ModScript* GetIQModSqript(IQAxis) const override { return nullptr; }
  // Asking nothing, it answers zeros, as the objects do.
  uint8_t ShouldSetOutputSettings(float* a, float* o) const override {
    *a = mask != 0 ? ampl : 0.0f;
    *o = mask != 0 ? offs : 0.0f;
    return mask;
  }
  bool IsRepTriggerUsed(double*) const override { return false; }
};

// The generator with a stand-in as its active object.
class WithStandIn : public CModulatGen {
 public:
  using CModulatGen::CModulatGen;
  Asking object;
  const IModWaveBase* GetActModWave() const override { return &object; }
};

TEST(ModulatGenOutput, ClampsAndWindow) {
  // The instrument's amplitude limits with a narrower window for type 1: 0.05 .. 4 Vpp,
  // offset -1 .. 1 V, window 2.5 V.
  static constexpr float kMinVpp[] = {0.05f, 0.05f, 0.025f, 0.025f};
  static constexpr float kMaxVpp[] = {2.0f, 4.0f, 1.0f, 2.0f};
  static constexpr float kMinOffs[] = {-1.0f, -1.0f, -1.0f, -1.0f};
  static constexpr float kMaxOffs[] = {1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr float kWin[] = {2.0f, 2.5f, 1.5f, 2.0f};
  const CBaseConsts consts(75e6, 2.3e9, 12, 16, 16, 192, 3, 16000000, 4, kMinVpp, kMaxVpp, kMinOffs, kMaxOffs, kWin);
  struct Case {
    float ampl, offs;
    uint8_t mask;
    float wantAmpl, wantOffs;
    uint8_t wantMask;
  };
  const Case cases[] = {
      {3.0f, 0.5f, 1, 3.0f, 0.5f, 3},     // within every limit; mask 1 becomes 3
      {-2.0f, 0.25f, 3, 2.0f, 0.25f, 3},  // |amplitude|
      {9.0f, 0.0f, 1, 4.0f, 0.0f, 3},     // above the maximum amplitude
      {0.01f, 0.0f, 1, 0.05f, 0.0f, 3},   // below the minimum
      {1.0f, 5.0f, 2, 1.0f, 1.0f, 3},     // offset past its range
      {4.0f, 1.0f, 1, 4.0f, 0.0f, 3},     // 2 + 1 over the window of 2.5: maximum at offset 0
      {3.0f, -0.75f, 1, 3.0f, -0.75f, 3},  // 1.5 + 0.75 within it
      {3.0f, 0.5f, 0, 0.0f, 0.0f, 0},     // the object asks nothing
  };
  for (const Case& c : cases) {
    WithStandIn g(0, consts, 16000000, 1000, 49152, nullptr);
    ASSERT_EQ(g.DesignWave(1, 0), 0);
    g.object.ampl = c.ampl;
    g.object.offs = c.offs;
    g.object.mask = c.mask;
    float a = -1, o = -1;
    EXPECT_EQ(g.ShouldSetOutputSettings(&a, &o), c.wantMask) << c.ampl << " " << c.offs;
    EXPECT_FLOAT_EQ(a, c.wantAmpl) << c.ampl << " " << c.offs;
    EXPECT_FLOAT_EQ(o, c.wantOffs) << c.ampl << " " << c.offs;
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen

// The image's hardware update for the standard waveform: which requests it handles in
// which function and run modes, what it leaves pending, and its exception handler.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/waveunits/tests/stdwave/StdWaveFixture.h"

namespace {

using cmds_test::bits;
using stdwave_test::StdWaveTest;

class ThrowingShape : public CArbWaveBase {
 public:
  void CreateWaveShape(std::uint32_t, std::uint16_t*, std::uint16_t) override {
    throw std::runtime_error("shape failed");
  }
};

class UpdatePassTest : public StdWaveTest {
 protected:
  // One call of the update for a part with the given request bits; the bits after it.
  std::uint16_t pass(std::uint16_t part, const std::string& in, SUPDATE_FLAG* out) {
    const auto b = bits(in);
    out->bytes = b[part];
    return img().doUpdateHardware(out, part);
  }
  static std::string text(const SUPDATE_FLAG& f) {
    std::string s;
    for (int b = 0; b < 8; ++b) {
      for (int m = 0x01; m <= 0x80; m <<= 1) {
        if ((f.bytes[b] & m) == 0) continue;
        char item[8];
        std::snprintf(item, sizeof item, "%d.%02X", b, m);
        ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
        s += (s.empty() ? "" : ",") + std::string(item);
        ARB_GCC_IGNORE_END
      }
    }
    return s;
  }
};

TEST_F(UpdatePassTest, RequestsByFunctionMode) {
  struct Case {
    const char* label;
    std::uint16_t part, funcMode;
    const char* in;
    const char* out;
    bool built, dummy;
  };
  const Case cases[] = {
      {"nothing", 0, 0, "", "", false, false},
      {"standard wave", 0, 0, "0:0.10", "", true, false},
      {"standard wave with markers", 1, 0, "1:0.10,2.40,2.80", "", true, false},
      {"standard wave in user mode", 0, 1, "0:0.10,2.40", "", false, false},
      {"dummy in sequence mode", 1, 2, "1:6.10", "", false, true},
      // The timer comes before the build asks for the re-programming: written.
      {"every step in one call", 0, 0, "0:0.10,1.20,2.08,6.04", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    img().m_operatingMode[c.part].setFuncModeVal(c.funcMode);
    mgr(c.part).setUpdateFlags(0x06);
    rig.fpga.clearLog();
    SUPDATE_FLAG f;
    EXPECT_EQ(pass(c.part, c.in, &f), 0);
    EXPECT_EQ(text(f), c.out);
    EXPECT_EQ(mgr(c.part).getWaveLen() != 0, c.built);
    EXPECT_EQ(lengthOf(c.part, 32009) != 0, c.dummy);
    if (std::string(c.in).empty()) {
      EXPECT_TRUE(rig.fpga.log().empty());  // nothing read or written
    }
  }
}

TEST_F(UpdatePassTest, BitsWithoutARequestStay) {
  SUPDATE_FLAG f;
  EXPECT_EQ(pass(0, "0:0.20,2.04,6.E0,7.FF", &f), 0);
  EXPECT_EQ(f.bytes[0], 0x20);
  EXPECT_EQ(f.bytes[2], 0x04);
  EXPECT_EQ(f.bytes[6], 0xE0);
  EXPECT_EQ(f.bytes[7], 0xFF);
  EXPECT_EQ(mgr(0).getWaveLen(), 0u);
}

TEST_F(UpdatePassTest, RunModeAndBurstOfAShortWave) {
  ASSERT_EQ(mgr(0).setFreq(100e6), 1);  // 16 periods per segment
  COperatingMode& mode = img().m_operatingMode[0];
  ASSERT_EQ(mode.SetInitContState(0), 1);
  ASSERT_EQ(mode.SetTrgCount(48), 1);
  // The build and, the run mode being a burst, the burst after it.
  SUPDATE_FLAG f;
  EXPECT_EQ(pass(0, "0:0.10,0.40", &f), 0);
  EXPECT_EQ(text(f), "");  // the re-programming it asked for is done
  EXPECT_EQ(mode.getRunMode(), 2);
  EXPECT_EQ(mgr(0).getShortWaveBurstStatus(), 2);
  EXPECT_EQ(mgr(0).getShortWaveBurstCount(), 3u);
  // A new count with the run-mode field alone: the burst again, no build.
  ASSERT_EQ(mode.SetTrgCount(21), 1);
  rig.fpga.clearLog();
  EXPECT_EQ(pass(0, "0:0.80", &f), 0);
  EXPECT_EQ(text(f), "");  // the re-programming it asked for is done
  EXPECT_EQ(mgr(0).getShortWaveBurstStatus(), 3);
  ASSERT_EQ(rig.fpga.bursts(0).size(), 1u);  // segment 2 only
  EXPECT_EQ(rig.fpga.bursts(0)[0].startUnit, startOf(0, 2));
  // Run mode 1 (a single trigger): the field changes the mode and prepares the burst of
  // one period (segment 2); a field of value 1 without a change raises nothing.
  ASSERT_EQ(mode.SetTrgCount(1), 1);
  EXPECT_EQ(pass(0, "0:0.40", &f), 0);
  EXPECT_EQ(mode.getRunMode(), 1);
  EXPECT_EQ(text(f), "");  // the re-programming it asked for is done
  EXPECT_EQ(mgr(0).getShortWaveBurstStatus(), 3);
  EXPECT_EQ(pass(0, "0:0.40", &f), 0);
  EXPECT_EQ(text(f), "");
  // Continuous: no burst.
  ASSERT_EQ(mode.SetInitContState(1), 1);
  ASSERT_EQ(mode.SetTrgCount(16), 1);
  EXPECT_EQ(pass(0, "0:0.C0", &f), 0);
  EXPECT_EQ(text(f), "");  // the re-programming it asked for is done
  EXPECT_EQ(mgr(0).getShortWaveBurstStatus(), 3);  // as the single trigger left it
}

TEST_F(UpdatePassTest, CoupledPartsBurstByPartZerosRunMode) {
  img().m_couple.setState(1);
  ASSERT_EQ(mgr(0).setFreq(100e6), 1);
  img().m_operatingMode[0].SetInitContState(0);
  img().m_operatingMode[0].SetTrgCount(48);
  img().m_operatingMode[0].setRunMode();
  img().m_operatingMode[1].SetTrgCount(32);  // part 1's own count, continuous itself
  SUPDATE_FLAG f;
  // The build asks for the re-programming, which coupled parts get from part 1 together.
  EXPECT_EQ(pass(1, "1:0.10", &f), UPD_RESULT_COUPLED_SET_DEVICE);
  EXPECT_EQ(text(f), "3.80");
  EXPECT_EQ(mgr(1).getWaveLen(), 22u);
  EXPECT_EQ(mgr(1).getShortWaveBurstStatus(), 2);
  EXPECT_EQ(mgr(1).getShortWaveBurstCount(), 2u);
}

TEST_F(UpdatePassTest, AnExceptionEndsThePassWithItsLine) {
  ThrowingShape bad;
  mgr(0).setWaveShapePtr(0, &bad);
  mgr(0).setUpdateFlags(0x06);
  testing::internal::CaptureStderr();
  SUPDATE_FLAG f;
  EXPECT_EQ(pass(0, "0:0.10,6.10,1.20", &f), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CImageInstr::doUpdateHardware() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("): shape failed.\n"), std::string::npos) << err;
  // The build did not end: its request and the later ones stay (the amplitudes come
  // before the build and are done).
  EXPECT_EQ(text(f), "0.10,6.10");
  // Through the executor: the next message's update goes on once the shape is fine.
  mgr(0).setWaveShapePtr(0, &img().m_sine);
  instr->updateFlag(0).bytes = f.bytes;
  instr->updateHw();
  EXPECT_EQ(text(instr->updateFlag(0)), "");
  EXPECT_EQ(send(":SYST:ERR?"), "-890, undefined error");  // the failure, reported once
  EXPECT_EQ(mgr(0).getWaveLen(), 224u);
  EXPECT_EQ(lengthOf(0, 32009), 192u);
}

TEST_F(UpdatePassTest, ResetRebuildsBothPartsThroughTheExecutor) {
  EXPECT_EQ(send("*RST;*OPC?"), "1");
  for (std::uint16_t part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    EXPECT_EQ(mgr(part).getWaveLen(), 224u);
    EXPECT_EQ(segmentSamples(part, 0, 224, 0), periods(img().m_sine, 224, 0));
    EXPECT_EQ(lengthOf(part, 32009), 192u);
    // The build, the dummy and the re-programming they asked for are done.
    EXPECT_TRUE(instr->updateFlag(part).nothingPending());
  }
}

}  // namespace

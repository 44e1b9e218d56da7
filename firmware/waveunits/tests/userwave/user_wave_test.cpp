// The built-in user waveforms on the simulated instrument: the samples each channel gets
// for a shape, a cycle count and a segment length, the log lines around a build, its
// failures, and the hardware update's user-wave request.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/foundation/tests/FailingAllocations.h"
#include "firmware/waveunits/CSquare16.h"
#include "firmware/waveunits/CUserWaveManag.h"
#include "firmware/waveunits/tests/stdwave/StdWaveFixture.h"

namespace {

using cmds_test::bits;
using stdwave_test::StdWaveTest;

// defineActive defines and activates this segment-table entry, and written() reads the samples
// from its start, so every build in these tests lands here.
constexpr std::uint16_t kSeg = 3;  // user segment 1
// Half of the 12-bit range the prefix check masks with 0x0FFF; expected() fills a channel with it
// when the period is 0.
constexpr std::uint16_t kMid = 0x0800;

// Fails every allocation from `bytes` on while it lives.
using FailAllocations = failing_allocations::FailFrom;

// Every build that reaches this shape throws, which drives createUserWaveForm into its exception
// path (row 115 below).
class ThrowingShape : public CArbWaveBase {
 public:
  void CreateWaveShape(std::uint32_t, std::uint16_t*, std::uint16_t) override {
    throw std::runtime_error("shape failed");
  }
};

// The 16-point square, remembering what the buffer held after it.
class WatchedSquare16 : public CArbWaveBase {
 public:
  // Lets CSquare16 write the buffer, then copies the first len values, so a test can see which
  // samples the pattern never touched.
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override {
    inner.CreateWaveShape(len, buf, chan);
    seen.assign(buf, buf + len);
  }
  CSquare16 inner;
  std::vector<std::uint16_t> seen;
};

class UserWaveTest : public StdWaveTest {
 protected:
  CUserWaveManag& user(std::uint16_t part) { return img().m_userWave[part]; }
  // The part's active user segment defined with `len` points.
  void defineActive(std::uint16_t part, std::uint32_t len) {
    // The entry is defined before it is made active, so the active segment always has a length
    // when the build reads it.
    img().m_segInf[part].defineEntry(kSeg, len);
    img().m_segInf[part].setActiveUserSegment(kSeg);
  }
  // A result of 1 from setActiveWaveShape and anything but 2 from setCycle mean the value was
  // accepted (SettersResults shows 2 as the refusal). The shape object is taken from the image for
  // that shape number.
  void setShape(std::uint16_t part, std::uint16_t chan, std::uint16_t shape, std::uint16_t cycles) {
    ASSERT_EQ(user(part).setActiveWaveShape(shape, chan), 1);
    user(part).setWaveShapePtr(chan, img().setUserActiveWavePtr(shape));
    ASSERT_NE(user(part).setCycle(cycles, chan), 2);
  }
  // What a channel must hold: one period of `period` points of its shape repeated over
  // the written points (mid-scale for a period of 0).
  std::vector<std::uint16_t> expected(std::uint16_t shape, std::uint16_t chan, std::uint32_t period,
                                      std::uint32_t points) {
    std::vector<std::uint16_t> one(period, 0);
    // Only one period is generated. With period 0 the shape is never called and the vector of
    // zeros is not used.
    if (period != 0) img().setUserActiveWavePtr(shape)->CreateWaveShape(period, one.data(), chan);
    std::vector<std::uint16_t> out(points, kMid);
    // Repeats that period over the points, e.g. period 250 and 992 points gives out[i] = one[i %
    // 250]. With period 0 the loop does not run and every point stays kMid.
    for (std::uint32_t i = 0; period != 0 && i < points; ++i) out[i] = one[i % period];
    return out;
  }
  std::vector<std::uint16_t> written(std::uint16_t part, std::uint32_t len, std::uint16_t chan) {
    // Only whole 16-sample units are written and read back: a length of 1000 gives 992 samples,
    // 1008 stays 1008.
    return segmentSamples(part, startOf(part, kSeg), len / 16 * 16, chan);
  }
};

TEST_F(UserWaveTest, SamplesByShapeCycleCountAndLength) {
  struct Case {
    const char* label;
    std::uint16_t part;
    std::uint32_t len;
    std::uint16_t shape[2], cycles[2];
    std::uint32_t period[2];
  };
  // Each period is the integer quotient of length and cycles: 1000/4 = 250, 1024/3 = 341 and
  // 1024/8 = 128. When the cycles exceed the points (1000 > 192, 193 > 192) the period is 0.
  const Case cases[] = {
      {"sine x4 beside SQU4 (count ignored)", 0, 1000, {0, 4}, {4, 4}, {250, 1000}},
      {"triangle and square repeated", 1, 1024, {1, 2}, {3, 8}, {341, 128}},
      {"fixed patterns fill the segment", 0, 1024, {3, 6}, {5, 1000}, {1024, 1024}},
      {"SQU16 and DC", 1, 1008, {5, 7}, {2, 2}, {1008, 1008}},
      {"more cycles than points: mid-scale", 0, 192, {0, 1}, {1000, 193}, {0, 0}},
      {"one cycle", 1, 4096, {2, 0}, {1, 1}, {4096, 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    defineActive(c.part, c.len);
    for (std::uint16_t ch = 0; ch < 2; ++ch) setShape(c.part, ch, c.shape[ch], c.cycles[ch]);
    EXPECT_EQ(user(c.part).createUserWaveForm(&img(), c.part), 0);
    for (std::uint16_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(ch);
      EXPECT_EQ(user(c.part).periodOf(ch, c.len), c.period[ch]);
      EXPECT_EQ(written(c.part, c.len, ch), expected(c.shape[ch], ch, c.period[ch], c.len / 16 * 16));
    }
    // The prefix unit holds each channel's first sample.
    const auto prefix = rig.fpga.memoryUnits(c.part, startOf(c.part, kSeg), 1);
    // The first memory unit interleaves the channels: word 0 carries channel 0's first sample and
    // word 16 carries channel 1's, each in the low 12 bits.
    EXPECT_EQ(prefix[0] & 0x0FFF, written(c.part, c.len, 0)[0]);
    EXPECT_EQ(prefix[16] & 0x0FFF, written(c.part, c.len, 1)[0]);
  }
}

TEST_F(UserWaveTest, ShapesParametersAreThoseOfTheChannelInPart) {
  // User channel 4 (part 1, channel-in-part 0) reads the parameters of index 0.
  ASSERT_EQ(img().m_userSine.setPhase(90.0f, 0), 1);
  defineActive(1, 256);
  setShape(1, 0, 0, 1);
  setShape(1, 1, 0, 1);
  ASSERT_EQ(user(1).createUserWaveForm(&img(), 1), 0);
  EXPECT_EQ(written(1, 256, 0)[0], 4094);
  EXPECT_EQ(written(1, 256, 1)[0], 2048);
}

TEST_F(UserWaveTest, FixedPatternsGetAZeroFilledBuffer) {
  WatchedSquare16 square;
  defineActive(0, 1000);
  setShape(0, 0, 5, 1);
  user(0).setWaveShapePtr(0, &square);
  ASSERT_EQ(user(0).createUserWaveForm(&img(), 0), 0);
  ASSERT_EQ(square.seen.size(), 1000u);
  // 62 whole patterns, then the 8 samples the pattern leaves alone: zeros.
  EXPECT_EQ(square.seen[991], 0x0FFF);
  EXPECT_EQ(std::vector<std::uint16_t>(square.seen.begin() + 992, square.seen.end()),
            std::vector<std::uint16_t>(8, 0));
}

TEST_F(UserWaveTest, LogLinesAndFailures) {
  // An undefined active segment: nothing written, nothing logged.
  rig.fpga.clearLog();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // With no segment defined, the build returns 0 and neither logs nor writes anything.
  EXPECT_EQ(user(0).createUserWaveForm(&img(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(rig.fpga.bursts(0).empty());

  defineActive(0, 1024);
  testing::internal::CaptureStdout();
  EXPECT_EQ(user(0).createUserWaveForm(&img(), 0), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("INF: Beginning of CUserWaveManag::createUserWaveForm() (line="), std::string::npos) << out;
  EXPECT_NE(out.find("): wave_len=1024.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("INF: End of CUserWaveManag::createUserWaveForm() (line="), std::string::npos) << out;
  // The beginning line must come before the end line, with the segment length of 1024 reported in
  // between.
  EXPECT_LT(out.find("Beginning of"), out.find("End of"));

  struct Failure {
    const char* label;
    std::uint16_t row;
    const char* message;
  };
  // 28 and 115 are the values the build returns for an allocation failure and for an exception.
  // The test uses them both as the expected result and to choose the setup.
  for (const Failure& f : {Failure{"no memory", 28, "memory allocation error"},
                           Failure{"exception", 115, "undefined error"}}) {
    SCOPED_TRACE(f.label);
    ThrowingShape bad;
    if (f.row == 115) user(0).setWaveShapePtr(1, &bad);
    rig.fpga.clearLog();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::uint16_t row = 0;
    {
      // The allocation failure is armed at the size of the 1024-sample buffer the build needs, and
      // the scope ends it before the checks run.
      FailAllocations fail(f.row == 28 ? 1024 * sizeof(std::uint16_t) : 0);
      row = user(0).createUserWaveForm(&img(), 0);
    }
    const std::string o = testing::internal::GetCapturedStdout();
    const std::string e = testing::internal::GetCapturedStderr();
    EXPECT_EQ(row, f.row);
    EXPECT_NE(e.find(std::string("ERR: CUserWaveManag::createUserWaveForm(): ") + f.message + " (at line "),
              std::string::npos)
        << e;
    EXPECT_EQ(o.find("End of"), std::string::npos) << o;
    EXPECT_TRUE(rig.fpga.bursts(0).empty());  // the segment is not written
    // Puts the user sine back on channel 1, so that the next case fails only for its own reason.
    user(0).setWaveShapePtr(1, &img().m_userSine);
  }
}

TEST_F(UserWaveTest, SettersResults) {
  EXPECT_EQ(user(0).setActiveWaveShape(8, 0), 1);
  // Setting the same shape again still returns 1, while shape 9 is refused with 2 and leaves shape
  // 8 in place.
  EXPECT_EQ(user(0).setActiveWaveShape(8, 0), 1);  // unchanged still counts
  EXPECT_EQ(user(0).setActiveWaveShape(9, 0), 2);
  EXPECT_EQ(user(0).getActiveWaveShape(0), 8);
  EXPECT_EQ(user(0).setCycle(0, 1), 2);
  EXPECT_EQ(user(0).setCycle(1001, 1), 2);
  // The accepted range is 1 to 1000 cycles. A value of 1 returns 0, where 1000 returns 1.
  EXPECT_EQ(user(0).setCycle(1, 1), 0);
  EXPECT_EQ(user(0).setCycle(1000, 1), 1);
  EXPECT_EQ(user(0).getCycle(1), 1000);
  // init resets channel 0 to shape 0 and channel 1 to one cycle.
  user(0).init();
  EXPECT_EQ(user(0).getActiveWaveShape(0), 0);
  EXPECT_EQ(user(0).getCycle(1), 1);
  // A channel without a shape object is written as zeros, over the whole segment.
  user(0).setWaveShapePtr(0, nullptr);
  user(0).setCycle(4, 0);
  // Without a shape object the period is the whole segment, whatever the cycle count: 1024 here
  // despite 4 cycles.
  EXPECT_EQ(user(0).periodOf(0, 1024), 1024u);
  defineActive(0, 256);
  ASSERT_EQ(user(0).createUserWaveForm(&img(), 0), 0);
  EXPECT_EQ(written(0, 256, 0), std::vector<std::uint16_t>(256, 0));
}

TEST_F(UserWaveTest, UpdateRequestByFunctionMode) {
  struct Case {
    const char* label;
    std::uint16_t funcMode;
    bool failAlloc;
    const char* in;
    std::uint16_t result;
    const char* out;
    bool written;
  };
  // The request is cleared in each function mode, but only user mode builds and writes the
  // segment. A failed build returns its row 28, which leaves the later request 6.10 pending.
  const Case cases[] = {
      {"user mode builds", 1, false, "0:2.01,2.40,2.80", 0, "", true},
      {"standard mode clears only", 0, false, "0:2.01,2.40,2.80", 0, "", false},
      {"sequence mode clears only", 2, false, "0:2.01", 0, "", false},
      {"a failed build reports its row", 1, true, "0:2.01,2.80,6.10", 28, "0:6.10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    defineActive(0, 4096);
    img().m_operatingMode[0].setFuncModeVal(c.funcMode);
    rig.fpga.clearLog();
    SUPDATE_FLAG f;
    f.bytes = bits(c.in)[0];
    std::uint16_t r = 0;
    {
      FailAllocations fail(c.failAlloc ? 4096 * sizeof(std::uint16_t) : 0);
      testing::internal::CaptureStderr();
      r = img().doUpdateHardware(&f, 0);
      // The build's error line is captured and thrown away, so it does not show up in the test
      // output.
      testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(cmds_test::show(cmds_test::Flags{f.bytes, {}}), cmds_test::show(bits(c.out)));
    EXPECT_EQ(!rig.fpga.bursts(0).empty(), c.written);
  }
}

TEST_F(UserWaveTest, AFailedBuildReachesTheSender) {
  send(":TRAC:DEF 1,65536;:TRAC:SEL 1;:FUNC:MODE USER");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  {
    FailAllocations fail(65536 * sizeof(std::uint16_t));
    testing::internal::CaptureStderr();
    send(":FUNC:SHAP:USER TRI");
    testing::internal::GetCapturedStderr();
  }
  // The failure is queued as -800 and reported once, after which the queue reads empty.
  EXPECT_EQ(send(":SYST:ERR?"), "-800, memory allocation error");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  // The next change builds the segment.
  rig.fpga.clearLog();
  send(":FUNC:SHAP:USER:CYCL 2");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  // Triangle on channel 1 with 2 cycles over 65536 points gives a period of 32768.
  EXPECT_EQ(written(0, 65536, 1), expected(1, 1, 32768, 65536));
}

}  // namespace

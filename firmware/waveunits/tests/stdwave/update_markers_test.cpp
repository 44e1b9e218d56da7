// The hardware update's ramp check, marker delays, marker moves and marker levels: what
// each request does in which function mode and on which board, and what it leaves.
#include <gtest/gtest.h>

#include <string>

#include "firmware/waveunits/tests/stdwave/StdWaveFixture.h"
#include "platform/fpga/sim_rig.h"

namespace {

using cmds_test::bits;
using cmds_test::show;
using stdwave_test::StdWaveTest;

class UpdateMarkersTest : public StdWaveTest {
 protected:
  // One call of the update for part 0 with the given requests; the requests after it.
  std::uint16_t pass(const std::string& in, std::string* out) {
    SUPDATE_FLAG f;
    f.bytes = bits(in)[0];
    const std::uint16_t r = img().doUpdateHardware(&f, 0);
    *out = show(cmds_test::Flags{f.bytes, {}});
    return r;
  }
  std::vector<platform::fpga::SerialTrain> trainsAt(std::uint16_t strobe) {
    std::vector<platform::fpga::SerialTrain> out;
    for (const auto& t : rig.fpga.trains()) {
      if (t.strobe == strobe) out.push_back(t);
    }
    return out;
  }
  CStdRamp& ramp() { return img().m_ramp; }
};

TEST_F(UpdateMarkersTest, RampCheck) {
  struct Case {
    const char* label;
    std::uint16_t funcMode, shapeCh1;
    float delay;
    const char* in;
    std::uint16_t result;
    const char* out;
    float appliedDelay;
  };
  const Case cases[] = {
      // Delay 50 + rise 20 + fall 60: too long; the pending value returns to 0.
      {"too long", 0, 3, 50.0f, "0:0.01,0.02,1.20", 16, "0:0.02,1.20", 0.0f},
      {"ramp played: rebuilt", 0, 3, 10.0f, "0:0.01", 0, "", 10.0f},
      {"sine played: applied only", 0, 0, 10.0f, "0:0.01", 0, "", 10.0f},
      {"user mode: applied only", 1, 3, 10.0f, "0:0.01", 0, "", 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    img().m_operatingMode[0].setFuncModeVal(c.funcMode);
    mgr(0).setActiveWaveShape(c.shapeCh1, 1);
    mgr(0).setWaveShapePtr(1, img().setActiveWavePtr(c.shapeCh1));
    mgr(0).setUpdateFlags(0);
    ASSERT_EQ(ramp().setTempDelay(c.delay, 1), 1);  // user channel 1 is firmware channel 1
    std::string out;
    EXPECT_EQ(pass(c.in, &out), c.result);
    EXPECT_EQ(out, show(bits(c.out)));
    EXPECT_EQ(ramp().getDelay(1), c.appliedDelay);
    EXPECT_EQ(ramp().getPending(1).delay, c.appliedDelay);
    EXPECT_EQ(mgr(0).getWaveLen() != 0, std::string(c.label) == "ramp played: rebuilt");
  }
}

TEST_F(UpdateMarkersTest, MarkerDelaysInOneWrite) {
  img().m_markers[0][0].setDelay(1e-9);
  img().m_markers[0][1].setCalVal(5);
  rig.fpga.clearLog();
  std::string out;
  EXPECT_EQ(pass("0:4.02", &out), 0);
  EXPECT_EQ(out, "");
  const auto sent = trainsAt(0x1040);
  // The same words as one send of both numbers.
  rig.fpga.clearLog();
  const auto n0 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(std::int16_t{0}, 1e-9));
  const auto n1 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(std::int16_t{5}, 0.0));
  img().m_markerDelay[0].sendHwValue(n0, n1, &img());
  const auto want = trainsAt(0x1040);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(sent.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(sent[i].bits, want[i].bits) << i;
}

TEST_F(UpdateMarkersTest, MarkerFieldByFunctionModeAndSource) {
  struct Case {
    const char* label;
    std::uint16_t funcMode, marker1Source;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"standard wave", 0, 0, "0:2.40", ""},
      {"user segment", 1, 0, "0:2.40,2.80", ""},
      {"marker 1 from the user's data", 1, 1, "0:2.40", ""},
      {"marker 2 still moved", 1, 1, "0:2.40,2.80", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    img().m_operatingMode[0].setFuncModeVal(c.funcMode);
    img().m_markers[0][0].setSource(c.marker1Source);
    std::string out;
    EXPECT_EQ(pass(c.in, &out), 0);
    EXPECT_EQ(out, show(bits(c.out)));
  }
}

TEST_F(UpdateMarkersTest, MarkerLevels) {
  // Revision 0 has no level DAC: the field is dropped.
  start("B");
  img().m_markers[0][1].setTempHighLevel(1.0f);
  rig.fpga.clearLog();
  std::string out;
  EXPECT_EQ(pass("0:6.01,6.02", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(trainsAt(0x10A0).empty());
  // A swing below 0.4 V is refused: 16, the other marker left pending.
  start("C");
  img().m_markers[0][0].setTempLowLevel(0.2f);
  EXPECT_EQ(pass("0:6.01,6.02", &out), 16);
  EXPECT_EQ(out, show(bits("0:6.02")));
  EXPECT_EQ(img().m_markers[0][0].getLowLevel(), 0.0f);
  // 0.4 / 1.0 V on marker 2: its two DAC words.
  start("C");
  img().m_markers[0][1].setTempLowLevel(0.4f);
  img().m_markers[0][1].setTempHighLevel(1.0f);
  rig.fpga.clearLog();
  EXPECT_EQ(pass("0:6.02", &out), 0);
  EXPECT_EQ(out, "");
  const auto trains = trainsAt(0x10A0);
  ASSERT_EQ(trains.size(), 2u);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[0].bits, 0, 14), 0x09FFu);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[1].bits, 0, 14), 0x0DFFu);
  EXPECT_EQ(img().m_markers[0][1].getHighLevel(), 1.0f);
}

}  // namespace

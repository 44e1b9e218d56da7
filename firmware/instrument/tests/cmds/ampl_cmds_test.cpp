// Amplitude and offset settings: pending values with their requests and rows, the MIN
// and MAX forms, the commands on all channels, and the queries that answer what the
// hardware update applied.
#include <array>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, AmplitudeOffsetTable) {
  // The message's hardware update applies them; the next message answers them.
  const SettingCase cases[] = {
      {1, ":VOLT 1.5", {}, "0:1.40", ":VOLT?", "1.500000"},
      {2, ":VOLT 1.5", {}, "0:1.20", ":VOLT?", "1.500000"},
      {3, ":VOLT 2", {}, "1:1.40", ":VOLT?", "2.000000"},
      {4, ":VOLT 0.05", {}, "1:1.20", ":VOLT?", "0.050000"},
      {1, ":VOLT 2.01", {17}, "", ":VOLT?", "0.500000"},
      {1, ":VOLT 0.049", {17}, "", ":VOLT?", "0.500000"},
      {1, ":VOLT 0.5", {}, "", ":VOLT?", "0.500000"},
      {1, ":VOLT:HV 4", {}, "0:1.40", ":VOLT:HV?", "2.000000"},
      {1, ":VOLT:HV 4.01", {17}, "", ":VOLT:HV?", "2.000000"},
      {1, ":VOLT:LDC 0.025", {}, "0:1.40", ":VOLT:LDC?", "0.250000"},
      {1, ":VOLT:LDC 1.01", {17}, "", ":VOLT:LDC?", "0.250000"},
      {1, ":VOLT:LHV 2", {}, "0:1.40", ":VOLT:LHV?", "1.000000"},
      {1, ":VOLT:LHV 0.02", {17}, "", ":VOLT:LHV?", "1.000000"},
      {2, ":VOLT:OFFS -1", {}, "0:1.20", ":VOLT:OFFS?", "-1.000000"},
      {2, ":VOLT:OFFS 1.1", {17}, "", ":VOLT:OFFS?", "0.000000"},
      {3, ":VOLT:ALL 1", {}, "0:1.20,1.40 1:1.20,1.40", nullptr, nullptr},
      {3, ":VOLT:ALL 2.5", {17}, "", ":VOLT?", "0.500000"},
      {3, ":VOLT:HV:ALL 4.5", {17}, "", nullptr, nullptr},
      {3, ":VOLT:LDC:ALL 0.5", {}, "0:1.20,1.40 1:1.20,1.40", nullptr, nullptr},
      {3, ":VOLT:LHV:ALL 1", {}, "", nullptr, nullptr},  // every channel already there
      {3, ":VOLT:OFFS:ALL 0.5", {}, "0:1.20,1.40 1:1.20,1.40", nullptr, nullptr},
  };
  for (const SettingCase& c : cases) check(c);
}

// The pending amplitude of every firmware channel in a range.
std::array<float, 4> pending(const CImageInstr& img, std::uint8_t range) {
  std::array<float, 4> out{};
  for (std::size_t ch = 0; ch < 4; ++ch) out[ch] = img.m_output[ch].getTempAmpl(range);
  return out;
}

TEST_F(CmdsTest, MinAndMaxForms) {
  struct Case {
    const char* setting;
    std::uint8_t range;  // 4: offset
    bool all;
    float value;
  };
  const Case cases[] = {
      {":VOLT:ALL MIN", 0, true, 0.05f},    {":VOLT:ALL MAX", 0, true, 2.0f},
      {":VOLT:HV:ALL MIN", 1, true, 0.05f}, {":VOLT:HV:ALL MAX", 1, true, 4.0f},
      {":VOLT:LDC:ALL MIN", 2, true, 0.025f}, {":VOLT:LDC:ALL MAX", 2, true, 1.0f},
      {":VOLT:LHV:ALL MIN", 3, true, 0.025f}, {":VOLT:LHV:ALL MAX", 3, true, 2.0f},
      {":VOLT:OFFS:ALL MIN", 4, true, -1.0f}, {":VOLT:OFFS:ALL MAX", 4, true, 1.0f},
      {":VOLT MIN", 0, false, 0.05f},       {":VOLT:HV MAX", 1, false, 4.0f},
      {":VOLT:LDC MIN", 2, false, 0.025f},  {":VOLT:LDC MAX", 2, false, 1.0f},
      {":VOLT:LHV MIN", 3, false, 0.025f},  {":VOLT:LHV MAX", 3, false, 2.0f},
      {":VOLT:OFFS MIN", 4, false, -1.0f},  {":VOLT:OFFS MAX", 4, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    start("C");
    send(c.setting);
    EXPECT_TRUE(errors().empty());
    for (std::size_t ch = 0; ch < 4; ++ch) {
      const COutput& out = img().m_output[ch];
      const float v = c.range == 4 ? out.getTempOffs() : out.getTempAmpl(c.range);
      // Only firmware channel 1 (user channel 1) is addressed without ALL.
      if (c.all || ch == 1) {
        EXPECT_EQ(v, c.value) << ch;
      } else {
        EXPECT_NE(v, c.value) << ch;
      }
    }
    if (c.all) {
      EXPECT_EQ(show(flags()), show(bits("0:1.20,1.40 1:1.20,1.40")));
    }
  }
}

TEST_F(CmdsTest, RangesKeepTheirOwnAmplitude) {
  send(":VOLT:LDC 0.8");
  EXPECT_EQ(pending(img(), 2)[1], 0.8f);
  EXPECT_EQ(pending(img(), 0)[1], 0.5f);
  send(":VOLT 1.2");
  EXPECT_EQ(pending(img(), 2)[1], 0.8f);
  EXPECT_EQ(pending(img(), 0)[1], 1.2f);
}

TEST_F(CmdsTest, AllChannelsRefusedKeepTheirValues) {
  // An offset of 1 is refused by no channel; a value refused by all changes nothing.
  send(":VOLT:HV:ALL 4.01");
  EXPECT_EQ(errors(), codes({17}));
  EXPECT_EQ(pending(img(), 1), (std::array<float, 4>{2.0f, 2.0f, 2.0f, 2.0f}));
  EXPECT_EQ(show(flags()), "");
}

TEST_F(CmdsTest, QueriesAnswerWhatTheUpdateApplied) {
  EXPECT_EQ(send(":VOLT 1.5;:VOLT?"), "0.500000");
  EXPECT_EQ(send(":VOLT?"), "1.500000");
  EXPECT_EQ(send(":VOLT:OFFS 0.25;:VOLT:OFFS?"), "0.000000");
  EXPECT_EQ(send(":VOLT:OFFS?"), "0.250000");
  // A window conflict is the update's: "Settings conflict", and the values stay as
  // applied.
  send(":OUTP:COUP HV");
  EXPECT_EQ(send(":VOLT:HV 4;:VOLT:OFFS 0.5"), "");
  EXPECT_EQ(errors(), codes({16}));
  EXPECT_EQ(send(":VOLT:HV?"), "2.000000");
  EXPECT_EQ(send(":VOLT:OFFS?"), "0.250000");
}

}  // namespace
}  // namespace cmds_test

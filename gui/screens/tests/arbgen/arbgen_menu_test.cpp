// The arbitrary-waveform screen's menu and fields by the instrument's state (channel
// coupling, digital option, coupled slave), and the texts of its fields: the frequency
// of the active segment and the jump settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screens/tests/arbgen/arbgen_probe.h"

namespace arbgen_test {
namespace {

using screen_rig::u16;
using screen_rig::u32;
using screen_rig::u8;

struct MaskCase {
  bool coupled;
  bool digital;
  bool slave;
  std::vector<std::string> items;
  std::vector<Label> green;  // the labels of the fields
};

const std::vector<std::string> kAll = {
    "Sample\nClock",  "Amplitude", "Offset",        "Active\nSegment", "Common\nSegment", "Jump\nEvent",
    "Jump\nTiming",   "Wave\nComposer ", "Wave\nResolution", "Waveform\nTarget", "Delete\nSegments"};

std::vector<std::string> without(std::vector<std::string> items, const std::vector<std::string>& gone) {
  std::erase_if(items, [&](const std::string& s) { return std::find(gone.begin(), gone.end(), s) != gone.end(); });
  return items;
}

const std::vector<Label> kLabels = {{"SELECT SOURCE:", 119, 76}, {"SELECT TIMING:", 119, 97}, {"SCLK:", 87, 152},
                                    {"AMPL:", 230, 152},         {"OFFS:", 230, 168}};

class ArbGenMenu : public ::testing::TestWithParam<MaskCase> {};

const MaskCase kMaskCases[] = {
    {true, true, false, kAll, kLabels},
    {false, true, false, without(kAll, {"Common\nSegment"}), kLabels},
    {true, false, false, without(kAll, {"Wave\nResolution", "Waveform\nTarget"}), kLabels},
    {false, false, false, without(kAll, {"Common\nSegment", "Wave\nResolution", "Waveform\nTarget"}), kLabels},
    {true, true, true, without(kAll, {"Jump\nEvent", "Wave\nResolution", "Waveform\nTarget"}), kLabels},
    {false, true, true, without(kAll, {"Common\nSegment", "Jump\nEvent", "Wave\nResolution", "Waveform\nTarget"}),
     kLabels},
    {true, false, true, without(kAll, {"Jump\nEvent", "Wave\nResolution", "Waveform\nTarget"}), kLabels},
    {false, false, true, without(kAll, {"Common\nSegment", "Jump\nEvent", "Wave\nResolution", "Waveform\nTarget"}),
     kLabels},
};

INSTANTIATE_TEST_SUITE_P(CouplingDigitalSlave, ArbGenMenu, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                           return std::string(info.param.coupled ? "Coupled" : "Single") +
                                  (info.param.digital ? "Digital" : "Analog") +
                                  (info.param.slave ? "Slave" : "Master");
                         });

// The items follow the state; the fields keep their places (a slave's jump timing stays
// in its own row and the SELECT SOURCE row is empty), the sixth is the frequency.
TEST_P(ArbGenMenu, ItemsAndFieldsFollowTheInstrument) {
  const MaskCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().setShared(kCoupleState, u8(c.coupled ? 1 : 0));
  rig.fw().set(kDigitalOption, u8(c.digital ? 1 : 0));
  rig.fw().setShared(kXInstrumentMode, u16(c.slave ? 1 : 0));
  rig.fw().set(kJumpTiming, u8(1));
  rig.start();
  EXPECT_EQ(menuTexts(rig), c.items);
  EXPECT_EQ(labels(rig, kGreen), c.green);
  const std::vector<Label> grey = labels(rig, kGrey);
  EXPECT_NE(std::find(grey.begin(), grey.end(), Label{"FREQ:", 87, 168}), grey.end());

  std::map<int, std::pair<int, int>> statics;  // id -> place
  for (const Widget& w : screenWidgetsOfType(rig, "STATIC")) {
    statics[w.id] = {w.x0, w.y0};
    EXPECT_EQ(w.y1 - w.y0 + 1, 13) << w.line;
  }
  EXPECT_EQ(statics.size(), 6u);
  // The ids are 528 + the index of the menu item each field was made from.
  const int shift = c.coupled ? 0 : -1;
  EXPECT_EQ(statics[528], (std::pair{119, 152}));
  EXPECT_EQ(statics[529], (std::pair{262, 152}));
  EXPECT_EQ(statics[530], (std::pair{262, 168}));
  if (!c.slave) {
    EXPECT_EQ(statics[533 + shift], (std::pair{203, 76}));
    EXPECT_EQ(statics[534 + shift], (std::pair{203, 97}));
    EXPECT_EQ(statics[535 + shift], (std::pair{119, 168}));
    EXPECT_EQ(valueAt(rig, 203, 97), "IMM");
  } else {
    EXPECT_EQ(statics[533 + shift], (std::pair{203, 97}));   // the jump timing
    EXPECT_EQ(statics[534 + shift], (std::pair{203, 76}));   // the composer's item: empty
    EXPECT_EQ(statics[535 + shift], (std::pair{119, 168}));  // the delete item: the frequency
    EXPECT_EQ(valueAt(rig, 203, 97), "IMM");
    EXPECT_EQ(valueAt(rig, 203, 76), "");
  }
}

// The frequency of the active segment: 0 without points, S / L, or its period.
struct FrequencyCase {
  const char* name;
  std::uint32_t points;
  std::uint8_t hunit;
  std::string text;
};

class ArbGenFrequency : public ::testing::TestWithParam<FrequencyCase> {};

const FrequencyCase kFrequencyCases[] = {
    {"NoPoints", 0, 1, "0"},
    {"Frequency", 2000, 1, "500.000,000,0kHz"},
    {"Period", 2000, 2, "2.000us"},
};

INSTANTIATE_TEST_SUITE_P(Segments, ArbGenFrequency, ::testing::ValuesIn(kFrequencyCases),
                         [](const ::testing::TestParamInfo<FrequencyCase>& info) { return info.param.name; });

TEST_P(ArbGenFrequency, TheSixthFieldShowsTheSegmentsFrequency) {
  const FrequencyCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().set(kSegmentLength, u32(c.points));
  rig.fw().set(kSampleClock, screen_rig::f64(1e9));
  rig.fw().setShared(kHUnit, u8(c.hunit));
  rig.start();
  EXPECT_EQ(valueAt(rig, 119, 168), c.text);
  const auto freq = rig.textAt(119, 168);
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->colour, kGrey);
}

// The jump fields show the first three letters of their choice from the moment they are
// made, and follow a change reported by the instrument.
TEST(ArbGenFields, JumpSettingsInThreeCapitals) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().set(kJumpSource, u16(1));
  rig.fw().set(kJumpTiming, u8(0));
  rig.start();
  EXPECT_EQ(valueAt(rig, 203, 76), "EXT");
  EXPECT_EQ(valueAt(rig, 203, 97), "COH");
  rig.fw().set(kJumpSource, u16(0));
  rig.fw().set(kJumpTiming, u8(1));
  sendToScreen(rig, 144, kJumpSource);  // no refresh of its own: nothing changes yet
  rig.keys({32, 13});                    // the sample clock's editor opened and closed
  rig.runUntilIdle();
  EXPECT_EQ(valueAt(rig, 203, 76), "EXT");
  sendToScreen(rig, 205);
  rig.runUntilIdle();
  EXPECT_EQ(valueAt(rig, 203, 76), "BUS");
  EXPECT_EQ(valueAt(rig, 203, 97), "IMM");
}

// A sample clock the instrument does not answer: the field shows what the bridge makes
// of the failed read, never a number of the screen's own.
TEST(ArbGenFields, AFailedReadShowsNoInventedValue) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().set(kSegmentLength, u32(2000));
  rig.fw().failGet(kSampleClock, 116);
  rig.start();
  EXPECT_EQ(valueAt(rig, 119, 152), "");
  EXPECT_EQ(valueAt(rig, 119, 168), "");
}

}  // namespace
}  // namespace arbgen_test

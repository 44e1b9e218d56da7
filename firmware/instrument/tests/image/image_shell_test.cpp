/*
 * Checks parts of CImageInstr and its helpers that need no instrument run. It covers how user
 * channels 1..4 map to a part, a channel within that part and a firmware channel, and which
 * Csettings fields construction and init set or keep. It also covers how SUPDATE_FLAG's eight
 * bytes hold named requests, two-bit fields and bits that carry no request, and which
 * standard-wave object each shape number selects. Each test builds its own objects, so no state
 * passes between tests.
 */
#include <gtest/gtest.h>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SUPDATE_FLAG.h"

namespace {

// One row of the channel map; the firmware channel is part * 2 + chanInPart, e.g. user 3 gives 1 *
// 2 + 1 = 3.
struct ChannelCase {
  std::uint16_t user;
  std::uint16_t part;
  std::uint16_t chanInPart;
  std::uint16_t firmware;
};

class ActiveChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ActiveChannelTest, SelectsPartChannelInPartAndFirmwareChannel) {
  const ChannelCase c = GetParam();
  CImageInstr image;
  // Start from another channel so that every case is a change.
  const std::uint16_t other = c.user == 3 ? 4 : 3;
  ASSERT_EQ(image.setActiveChannel(other), 1);
  // setActiveChannel returns 1 when the channel changes, 0 when it is already active and 2 when it
  // is out of range.
  EXPECT_EQ(image.setActiveChannel(c.user), 1);
  EXPECT_EQ(image.getUserActiveChannel(), c.user);
  EXPECT_EQ(image.getFirmwareActivePart(), c.part);
  EXPECT_EQ(image.getfirmwareActiveChanPart(), c.chanInPart);
  EXPECT_EQ(image.getFirmwareActiveChannel(), c.firmware);
  // Selecting it again changes nothing.
  EXPECT_EQ(image.setActiveChannel(c.user), 0);
}

// Odd user channels land on channel 1 of their part and even ones on channel 0; users 1 and 2 are
// part 0, users 3 and 4 are part 1.
INSTANTIATE_TEST_SUITE_P(ChannelMap, ActiveChannelTest,
                         ::testing::Values(ChannelCase{1, 0, 1, 1}, ChannelCase{2, 0, 0, 0}, ChannelCase{3, 1, 1, 3},
                                           ChannelCase{4, 1, 0, 2}));

TEST(ActiveChannel, OutOfRangeLeavesAllFourFieldsAlone) {
  CImageInstr image;
  ASSERT_EQ(image.setActiveChannel(4), 1);
  // 0, 5 and 0xFFFF lie on both sides of the valid range 1..4; each returns 2 and leaves the
  // channel-4 mapping in place.
  for (std::uint16_t bad : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(image.setActiveChannel(bad), 2) << bad;
    EXPECT_EQ(image.getUserActiveChannel(), 4);
    EXPECT_EQ(image.getFirmwareActivePart(), 1);
    EXPECT_EQ(image.getfirmwareActiveChanPart(), 0);
    EXPECT_EQ(image.getFirmwareActiveChannel(), 2);
  }
}

TEST(SettingsCache, InitValues) {
  const Csettings s;
  for (std::uint16_t p = 0; p < 2; ++p) {
    // Construction leaves the clock at -100.0, segment and sequence at 0xFFFF, and the sclk and
    // reference update flags raised with the source flag clear, for each part.
    EXPECT_EQ(s.m_sclk[p], -100.0);
    EXPECT_EQ(s.m_activeSeg[p], 0xFFFF);
    EXPECT_EQ(s.m_activeSeq[p], 0xFFFF);
    EXPECT_EQ(s.m_mustUpSclk[p], 1);
    EXPECT_EQ(s.m_mustUpRef[p], 1);
    EXPECT_EQ(s.m_mustUpSrc[p], 0);
    EXPECT_EQ(s.m_mustWriteTrigDel[p], 0);
    EXPECT_EQ(s.getHWSeqCount(p), 0u);
    EXPECT_EQ(s.getSlopeType(p), 0);
    EXPECT_EQ(s.m_segStartAdd[p], 0u);
    EXPECT_EQ(s.m_segLength[p], 0u);
    // Fields init does not own are zero after construction.
    EXPECT_FALSE(s.getAbortArrivedFlag(p));
    EXPECT_EQ(s.getHWOperatingMode(p), 0);
    EXPECT_EQ(s.getHWSourceType(p), 0);
    EXPECT_EQ(s.getJumpMode(p), 0);
    EXPECT_EQ(s.getSyncAdd(p), 0u);
  }
  for (bool w : s.m_mustWrite) EXPECT_FALSE(w);
  EXPECT_FALSE(s.m_varsUpdated);
  EXPECT_FALSE(s.m_segUpdated);
  EXPECT_EQ(s.m_device, 0);
}

TEST(SettingsCache, InitForgetsWrittenStateButKeepsAbortFlagsAndCodes) {
  Csettings s;
  // setAbortArrivedFlag takes a part, so only part 1's flag is raised, which is why part 0 reads
  // false after init.
  s.setAbortArrivedFlag(1);
  s.m_HWOperatingMode = {7, 11};
  s.m_HWSourceType = {13, 17};
  s.m_jumpMode = {2, 8};
  s.setHWsyncMode(0, 4);
  s.setSyncAdd(1, 0x12345678);
  s.setHWTrgSlope(0, 1);
  s.m_funcMode = {2, 3};
  s.m_runMode = {1, 3};
  s.m_advanceMode = {1, 2};
  // What init owns, changed.
  s.m_sclk = {1e9, 2e9};
  s.m_activeSeg = {3, 4};
  s.m_mustUpSclk = {0, 0};
  s.m_mustUpRef = {0, 0};
  s.m_mustUpSrc = {1, 1};
  // m_mustWrite has three entries, unlike the two-part arrays.
  s.m_mustWrite = {true, true, true};
  s.m_HWSeqCount = {9, 9};

  // init resets only the fields set below; the abort flags and the mode, source, jump, sync, slope
  // and run codes set above all survive.
  s.init();

  EXPECT_FALSE(s.getAbortArrivedFlag(0));
  EXPECT_TRUE(s.getAbortArrivedFlag(1));
  EXPECT_EQ(s.getHWOperatingMode(0), 7);
  EXPECT_EQ(s.getHWOperatingMode(1), 11);
  EXPECT_EQ(s.getHWSourceType(1), 17);
  EXPECT_EQ(s.getJumpMode(1), 8);
  EXPECT_EQ(s.getHWsyncMode(0), 4);
  EXPECT_EQ(s.getSyncAdd(1), 0x12345678u);
  EXPECT_EQ(s.getHWTrgSlope(0), 1);
  EXPECT_EQ(s.m_funcMode[1], 3);
  EXPECT_EQ(s.m_runMode[1], 3);
  EXPECT_EQ(s.m_advanceMode[1], 2);

  EXPECT_EQ(s.m_sclk[1], -100.0);
  EXPECT_EQ(s.m_activeSeg[0], 0xFFFF);
  EXPECT_EQ(s.m_mustUpSclk[0], 1);
  EXPECT_EQ(s.m_mustUpRef[1], 1);
  EXPECT_EQ(s.m_mustUpSrc[0], 0);
  EXPECT_FALSE(s.m_mustWrite[2]);
  EXPECT_EQ(s.getHWSeqCount(0), 0u);
}

TEST(SettingsCache, MustUpFlagsArePerPart) {
  Csettings s;
  s.setMustUpSclk(0, 0);
  EXPECT_EQ(s.m_mustUpSclk[0], 0);
  EXPECT_EQ(s.m_mustUpSclk[1], 1);
  // Clearing first means the set that follows starts from a known false state.
  s.resetAbordArrivedFlag(0);
  s.setAbortArrivedFlag(0);
  EXPECT_TRUE(s.getAbortArrivedFlag(0));
  s.resetAbordArrivedFlag(0);
  EXPECT_FALSE(s.getAbortArrivedFlag(0));
}

TEST(UpdateRequests, RaiseClearAndNothingPending) {
  SUPDATE_FLAG f;
  EXPECT_TRUE(f.nothingPending());
  f.raise(UPD_SET_DEVICE);
  // Raising a request twice still sets one bit, 0x10 of byte 1, so one clear empties the set.
  f.raise(UPD_SET_DEVICE);
  EXPECT_TRUE(f.isPending(UPD_SET_DEVICE));
  EXPECT_EQ(f.bytes[1], 0x10);
  f.clear(UPD_SET_DEVICE);
  EXPECT_TRUE(f.nothingPending());
}

// Bits that carry no request still make the set non-empty.
TEST(UpdateRequests, BitsWithoutRequestCountAsPending) {
  // Each pair is a byte index and a mask, and each is raised alone on a fresh set.
  const std::array<SUpdateRequest, 6> unnamed = {{{0, 0x20}, {2, 0x04}, {6, 0x20}, {6, 0x40}, {6, 0x80}, {7, 0x01}}};
  for (const SUpdateRequest r : unnamed) {
    SUPDATE_FLAG f;
    f.raise(r);
    EXPECT_FALSE(f.nothingPending()) << int(r.byte) << "." << int(r.mask);
  }
  SUPDATE_FLAG f;
  // Bit 0x80 of byte 7 also counts as pending.
  f.bytes[7] = 0x80;
  EXPECT_FALSE(f.nothingPending());
}

TEST(UpdateRequests, TwoBitFieldsMapOntoTheirNamedBits) {
  SUPDATE_FLAG f;
  f.setRunModeField(1);
  EXPECT_TRUE(f.isPending(UPD_RUN_MODE));
  EXPECT_FALSE(f.isPending(UPD_RUN_MODE_FORCE));
  // The run-mode field takes two bits of byte 0: value 1 raises UPD_RUN_MODE alone, and value 3
  // sets both bits, 0xC0.
  f.setRunModeField(3);
  EXPECT_EQ(f.runModeField(), 3);
  EXPECT_EQ(f.bytes[0], 0xC0);
  f.raise(UPD_STD_WAVE);
  // Clearing the field to 0 keeps UPD_STD_WAVE, which sits at 0x10 of the same byte.
  f.setRunModeField(0);
  EXPECT_EQ(f.bytes[0], 0x10);  // the other bits of the byte stay

  // Field value 2 raises the channel-1 marker bit, the same bit that markers(1) names.
  f.setMarkerField(2);
  EXPECT_TRUE(f.isPending(UPD_MARKERS_CH1));
  EXPECT_FALSE(f.isPending(UPD_MARKERS_CH0));
  EXPECT_TRUE(f.isPending(SUPDATE_FLAG::markers(1)));

  f.setMarkerLevelField(1);
  EXPECT_TRUE(f.isPending(UPD_MARKER_LEVELS_CH0));
  EXPECT_EQ(f.markerLevelField(), 1);
  f.raise(UPD_DUMMY_WAVE);
  // Clearing the level field keeps UPD_DUMMY_WAVE at 0x10 of byte 6.
  f.setMarkerLevelField(0);
  EXPECT_EQ(f.bytes[6], 0x10);
}

TEST(UpdateRequests, NamedRequestsAreDistinctBits) {
  const SUpdateRequest all[] = {
      UPD_RAMP_CH1, UPD_RAMP_CH2, UPD_RAMP_CH3, UPD_RAMP_CH4, UPD_STD_WAVE, UPD_RUN_MODE, UPD_RUN_MODE_FORCE,
      UPD_SETTINGS_VARS, UPD_DPULSE_WAVE, UPD_MODULATION_WAVE, UPD_PART_TRAIN, UPD_SET_DEVICE, UPD_AMPL_OFFS_CH0,
      UPD_AMPL_OFFS_CH1, UPD_BUS_TRIGGER, UPD_USER_WAVE, UPD_CALIB, UPD_INT_TIMER, UPD_INTER_CHAN_SKEW,
      UPD_EXT_SCLK, UPD_MARKERS_CH0, UPD_MARKERS_CH1, UPD_SEQ_TABLE, UPD_ASEQ_TABLE, UPD_PATTERN_WAVE,
      UPD_XINST_SKEW, UPD_DELAY_CLKX, UPD_SYNC_OUT, UPD_SEG_JUMP_TABLE, UPD_COUPLED_SET_DEVICE, UPD_COUPLE_OFFSET,
      UPD_MARKER_DELAYS, UPD_SEG_CHANGE, UPD_SEQ_CHANGE, UPD_SEG_CHANGE_COUPLED, UPD_SEQ_CHANGE_COUPLED,
      UPD_SEQ_SELECT, UPD_TRIG_ARM_SOURCE, UPD_ABORT, UPD_EVENT_SLOPE, UPD_TRIG_SLOPE, UPD_DDS_REF,
      UPD_COUPLE_SKEW, UPD_DIGITAL_WAVE, UPD_MANUAL_TRIGGER, UPD_XINST_ENABLE, UPD_MARKER_LEVELS_CH0,
      UPD_MARKER_LEVELS_CH1, UPD_SEQ_RESET, UPD_ASEQ_RESET, UPD_DUMMY_WAVE};
  SUPDATE_FLAG f;
  // Each request must still be clear before its own raise, so any two requests sharing a bit fail
  // here.
  for (const SUpdateRequest r : all) {
    EXPECT_FALSE(f.isPending(r)) << int(r.byte) << "." << int(r.mask);
    f.raise(r);
  }
  // Together with the six bits that carry no request they fill bytes 0..6.
  const std::array<std::uint8_t, 8> expected = {0xDF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0x1F, 0x00};
  EXPECT_EQ(f.bytes, expected);
}

}  // namespace

namespace {

TEST(StandardShapeSet, ShapeNumbersSelectTheSetsObjects) {
  CImageInstr image;
  const CArbWaveBase* expected[] = {&image.m_sine, &image.m_triangle, &image.m_square,
                                    &image.m_ramp, &image.m_sinc,     &image.m_gauss,
                                    &image.m_exponent, &image.m_noise, &image.m_dc};
  // Shapes 0..8 pick the nine objects in order, and 9 and 0xFFFF fall back to m_sine.
  for (std::uint16_t shape = 0; shape < 9; ++shape) EXPECT_EQ(image.setActiveWavePtr(shape), expected[shape]) << shape;
  EXPECT_EQ(image.setActiveWavePtr(9), &image.m_sine);
  EXPECT_EQ(image.setActiveWavePtr(0xFFFF), &image.m_sine);
}

}  // namespace

// Re-programming a part: the flags each sequence serves, the trigger-delay and timer
// numbers by source, operating mode and board revision, the arm source, the waits, the
// coupled statuses, the first stage's choice of what to play, and caught failures.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/instrument/tests/settings/DeviceFixture.h"

namespace device_test {
namespace {

constexpr std::uint16_t kRetrigHi = 0x0011;  // +0x30 of a retrigger number written
constexpr std::uint16_t kDelayHi = 0x0022;   // +0x30 of a trigger-delay number written

// --- flags ---

TEST_F(DeviceTest, FlagsServedByTheSingleSequence) {
  ASSERT_TRUE(s().m_mustWrite[0]);  // the standard wave stopped the bank
  s().m_mustUpSrc[0] = 1;
  s().m_mustUpSrc[1] = 1;
  s().setDevice(&image(), 1);
  // Part 1 serves its clock and reference but never an external source.
  EXPECT_EQ(s().m_device, 1);
  EXPECT_EQ(s().getMustUpSclk(1), 0);
  EXPECT_EQ(s().getMustUpRef(1), 0);
  EXPECT_EQ(s().getMustUpSrc(0), 1);
  EXPECT_EQ(s().getMustUpSrc(1), 1);
  EXPECT_EQ(s().getMustUpSclk(0), 1);
  EXPECT_TRUE(trainsTo(0x1000).empty());
  EXPECT_TRUE(s().m_mustWrite[0]);
  EXPECT_FALSE(s().m_mustWrite[1]);
  EXPECT_TRUE(s().getAbortArrivedFlag(1));

  mark();
  s().setDevice(&image(), 0);
  EXPECT_EQ(s().getMustUpSrc(0), 0);
  EXPECT_EQ(s().getMustUpSclk(0), 0);
  EXPECT_FALSE(s().m_mustWrite[0]);
  EXPECT_FALSE(s().m_varsUpdated);
  EXPECT_FALSE(s().m_segUpdated);
  EXPECT_FALSE(trainsTo(0x1000).empty());
  // Without the digital option nothing of bank 2 but the clock range it shares with bank 0.
  for (const std::string& l : events()) {
    if (l.find("bank2") != std::string::npos) {
      EXPECT_EQ(l.rfind("write bank2+0x28 = ", 0), 0u) << l;
    }
  }
  // Once the clock is written the same call writes no bank-2 register at all.
  mark();
  s().setDevice(&image(), 0);
  EXPECT_EQ(bankWrites(2), 0);
  EXPECT_TRUE(trainsTo(0x107C).empty());
  EXPECT_TRUE(trainsTo(0x1014).empty());
}

TEST_F(DeviceTest, DigitalBankGoesWithPartZeroOnly) {
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  s().m_mustWrite[2] = true;
  s().setDevice(&image(), 1);
  // Only the compensation register, which the clock of either part sets.
  EXPECT_EQ(bankWrites(2), static_cast<int>(writes(0x0170).size()));
  EXPECT_TRUE(s().m_mustWrite[2]);
  mark();
  s().setDevice(&image(), 0);
  EXPECT_GT(bankWrites(2), 0);
  EXPECT_FALSE(s().m_mustWrite[2]);
  EXPECT_FALSE(s().m_mustWrite[0]);
  EXPECT_EQ(s().m_device, 0);
}

TEST_F(DeviceTest, CoupledRowsKeepTheDeviceAndServePartZerosFlags) {
  coupling_state::putPartsCoupled(image(), 1);
  s().setDevice(&image(), 1);
  mark();
  s().m_mustUpSclk[1] = 1;
  s().m_mustUpSrc[1] = 1;
  s().m_mustUpRef[0] = 0;
  s().m_mustUpRef[1] = 1;  // alone: no reference
  s().m_mustWrite = {true, true, true};
  s().setDevice(&image(), 3);
  EXPECT_EQ(s().m_device, 1);
  EXPECT_TRUE(trainsTo(0x107C).empty());
  EXPECT_TRUE(trainsTo(0x1060).empty());
  EXPECT_EQ(s().getMustUpRef(1), 1);
  EXPECT_EQ(s().getMustUpSclk(1), 1);
  EXPECT_EQ(s().getMustUpSrc(1), 1);
  EXPECT_FALSE(s().m_mustWrite[0]);
  EXPECT_FALSE(s().m_mustWrite[1]);
  EXPECT_TRUE(s().m_mustWrite[2]);  // no digital option: bank 2 is not programmed
  EXPECT_TRUE(s().getAbortArrivedFlag(0));
  EXPECT_TRUE(s().getAbortArrivedFlag(1));
  // Device 2 programs nothing.
  mark();
  s().setDevice(&image(), 2);
  EXPECT_TRUE(accessesSinceMark().empty());
}

// --- trigger-delay, retrigger and timer numbers ---

struct DelayCase {
  const char* name;
  const char* revision;
  bool digital;
  std::uint16_t source;
  std::uint16_t opMode;
  std::uint32_t delayCount;
  std::uint16_t mustWriteTrigDel;
  int retrigBank0, delayBank0, delayBankD;
  std::uint16_t flagAfter;
};

class DelayNumbers : public DeviceTest, public ::testing::WithParamInterface<DelayCase> {};

int countValue(const std::vector<std::uint16_t>& v, std::uint16_t x) {
  int n = 0;
  for (std::uint16_t w : v) n += w == x ? 1 : 0;
  return n;
}

TEST_P(DelayNumbers, WrittenAsTheSourceModeAndRevisionAsk) {
  const DelayCase& c = GetParam();
  if (std::string(c.revision) != "C") {
    ASSERT_NO_FATAL_FAILURE(start(c.revision));
  }
  ASSERT_NO_FATAL_FAILURE(powerUp(c.digital));
  COperatingMode& op = image().m_operatingMode[0];
  op.setHwRetriggerNb(DWORD_FIELDS{std::uint32_t{kRetrigHi} << 16});
  op.setHwTrigDelNb(DWORD_FIELDS{std::uint32_t{kDelayHi} << 16});
  if (c.delayCount != 0) {
    ASSERT_NE(op.setDelay(c.delayCount), 2);
  }
  keepCodes([&](Csettings& st) {
    st.m_HWSourceType[0] = c.source;
    st.m_HWOperatingMode[0] = c.opMode;
    st.m_mustWriteTrigDel[0] = c.mustWriteTrigDel;
  });
  s().setDevice(&image(), 0);
  const auto b0 = writes(0x1430);
  const auto bD = writes(0x0130);
  EXPECT_EQ(countValue(b0, kRetrigHi), c.retrigBank0) << c.name;
  EXPECT_EQ(countValue(b0, kDelayHi), c.delayBank0) << c.name;
  EXPECT_EQ(countValue(bD, kDelayHi), c.delayBankD) << c.name;
  EXPECT_EQ(countValue(bD, kRetrigHi), 0) << c.name;
  EXPECT_EQ(s().m_mustWriteTrigDel[0], c.flagAfter) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayNumbers,
    ::testing::Values(
        // name, revision, digital, source, mode, delay, flag | retrig0, delay0, delayD, flag after
        DelayCase{"retrigger skips the extra write", "C", false, 17, 2, 0, 1, 1, 0, 0, 1},
        DelayCase{"retrigger, digital: bank 0 only", "C", true, 17, 2, 0, 1, 1, 0, 0, 1},
        DelayCase{"timer goes on to the extra write", "C", false, 12, 2, 0, 1, 0, 1, 0, 0},
        DelayCase{"timer, digital: no extra write", "C", true, 12, 2, 0, 1, 0, 0, 0, 1},
        DelayCase{"rev C code 7 without delay", "C", false, 2, 7, 0, 0, 0, 1, 0, 0},
        DelayCase{"rev C code 7 without delay, digital", "C", true, 2, 7, 0, 0, 0, 0, 0, 0},
        DelayCase{"rev C code 8 without delay", "C", false, 2, 8, 0, 0, 0, 0, 0, 0},
        DelayCase{"rev C code 8 with delay, digital", "C", true, 2, 8, 10, 0, 0, 1, 1, 0},
        DelayCase{"rev C extra write to both banks", "C", true, 2, 2, 0, 1, 0, 1, 1, 0},
        DelayCase{"rev B code 8 without delay", "B", false, 2, 8, 0, 0, 0, 1, 0, 0},
        DelayCase{"rev B code 7 without delay, digital", "B", true, 2, 7, 0, 0, 0, 1, 1, 0},
        DelayCase{"rev B other code", "B", false, 2, 5, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(DeviceTest, TimerSourceEditsTheTimerBitsAroundItsNumber) {
  keepCodes([](Csettings& st) { st.m_HWSourceType[0] = 12; });
  s().setDevice(&image(), 0);
  EXPECT_EQ(par().reg(0, 0x28)->getValue() & 0x8000, 0);
  EXPECT_NE(par().reg(0, 0x24)->getValue() & 0x2000, 0);
}

// --- arm source in the sequence modes ---

TEST_F(DeviceTest, ArmSourceBitInTheSequenceModesOnly) {
  struct Case {
    std::uint16_t funcMode, armSource;
    bool bitBefore, bitAfter;
  };
  const Case cases[] = {{2, 1, false, true}, {2, 0, true, false}, {3, 1, false, true}, {3, 0, true, false}};
  for (const Case& c : cases) {
    keepCodes([&](Csettings& st) {
      st.m_funcMode[0] = c.funcMode;
      st.m_armSource[0] = c.armSource;
      st.m_HWEvenSlope[0] = 1;
    });
    par().reg(0, 0x00)->putBit(0x0010, c.bitBefore);
    s().setDevice(&image(), 0);
    EXPECT_EQ(par().reg(0, 0x00)->testBit(0x0010), c.bitAfter) << c.funcMode << "/" << c.armSource;
  }
}

// --- waits ---

TEST_F(DeviceTest, WaitsOfTheSequences) {
  // The bank stopped already: 1 ms after the first DDS word, 10 ms, 1 ms.
  s().setDevice(&image(), 0);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{1, 10, 1}));
  // Again: the stop's 10 ms, then 10 and 1.
  mark();
  s().setDevice(&image(), 0);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{10, 10, 1}));

  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  s().setDevice(&image(), 0);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{1, 1, 1, 10}));
  mark();
  s().setDevice(&image(), 0);  // bank 0 stopped again (10 ms), none for bank 2
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{10, 1, 1, 10}));
}

TEST_F(DeviceTest, WaitsOfTheCoupledSequences) {
  coupling_state::putPartsCoupled(image(), 1);
  s().setDevice(&image(), 3);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{1, 1, 1, 10}));
  mark();
  s().setDevice(&image(), 3);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{10, 10, 1, 1, 10}));

  // Digital: 1 ms before the +0x24 bit-14 writes of D and of bank 1.
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  coupling_state::putPartsCoupled(image(), 1);
  s().setDevice(&image(), 3);
  EXPECT_EQ(waitsMs(), (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 10}));
}

// --- coupled statuses ---

TEST_F(DeviceTest, FollowerTakesTheOutsideClockAndWritesNoDelayNumbers) {
  for (const std::uint16_t status : {2, 4}) {
    ASSERT_NO_FATAL_FAILURE(powerUp(false));
    coupling_state::putPartsCoupled(image(), 1);
    coupling_state::putXInstStatus(image(), status);
    ASSERT_EQ(image().m_sampleClock.getSclkSource(), 0);  // the internal source
    image().m_dds.setDDSPowerMode(0, 1);
    image().m_dds.setDDSPowerMode(1, 1);
    image().m_operatingMode[0].setHwTrigDelNb(DWORD_FIELDS{std::uint32_t{kDelayHi} << 16});
    mark();
    s().setDevice(&image(), 3);
    EXPECT_TRUE(trainsTo(0x1014).empty()) << status;  // no DDS tuning
    EXPECT_FALSE(trainsTo(0x1000).empty()) << status;
    EXPECT_EQ(image().m_dds.getDDSPowerMode(0), 0) << status;
    EXPECT_EQ(image().m_dds.getDDSPowerMode(1), 0) << status;
    EXPECT_EQ(countValue(writes(0x1430), kDelayHi), 0) << status;
    // Started without a software trigger.
    EXPECT_NE(writes(0x1408).back() & 0x0100, 0) << status;
    EXPECT_NE(writes(0x1808).back() & 0x0100, 0) << status;
    EXPECT_EQ(runningPulses(0), 5) << status;
  }
}

TEST_F(DeviceTest, StatusOneWithStartTriggerLeavesBothPartsStopped) {
  coupling_state::putPartsCoupled(image(), 1);
  coupling_state::putXInstStatus(image(), 1);
  s().setDevice(&image(), 3);
  ASSERT_EQ(s().m_startTrigger[0], 1);
  EXPECT_EQ(writes(0x1408).back() & 0x0100, 0);
  EXPECT_EQ(writes(0x1808).back() & 0x0100, 0);
  EXPECT_EQ(runningPulses(0), 5);  // no trigger
}

TEST_F(DeviceTest, PartOneDdsPoweredDownWhateverTheStatus) {
  coupling_state::putPartsCoupled(image(), 1);
  image().m_dds.setDDSPowerMode(0, 1);
  image().m_dds.setDDSPowerMode(1, 1);
  s().setDevice(&image(), 3);
  EXPECT_EQ(image().m_dds.getDDSPowerMode(0), 1);  // status 0: part 0 makes the clock
  EXPECT_EQ(image().m_dds.getDDSPowerMode(1), 0);
  EXPECT_EQ(writesWith(0x1064, 0x0020), 1);
  mark();
  s().setDevice(&image(), 3);  // recorded as down: not written again
  EXPECT_EQ(writesWith(0x1064, 0x0020), 0);
}

TEST_F(DeviceTest, PartOneTakesPartZerosTriggerSlope) {
  coupling_state::putPartsCoupled(image(), 1);
  // Armed continuous play: operating mode 1, whose set-up takes the trigger slope.
  for (std::uint16_t p = 0; p < 2; ++p) ASSERT_NE(image().m_arm[p].setState(1), 2);
  auto bankOneAfter = [&](std::uint16_t slope0, std::uint16_t slope1) {
    ASSERT_NE(image().m_operatingMode[0].setSlope(slope0), 2);
    ASSERT_NE(image().m_operatingMode[1].setSlope(slope1), 2);
    s().setDevice(&image(), 3);
  };
  bankOneAfter(0, 0);
  ASSERT_EQ(s().getHWOperatingMode(1), 1);
  const std::uint16_t both0 = par().reg(1, 0x00)->getValue();
  bankOneAfter(0, 1);
  EXPECT_EQ(par().reg(1, 0x00)->getValue(), both0);  // its own slope is not used
  bankOneAfter(1, 1);
  EXPECT_NE(par().reg(1, 0x00)->getValue(), both0);
  EXPECT_EQ(par().reg(1, 0x00)->getValue(), par().reg(0, 0x00)->getValue());
}

// --- failures ---

TEST_F(DeviceTest, FailureSkipsTheRestAndStillClearsTheFlags) {
  struct Case {
    std::uint16_t device;
    std::uint16_t address;
    bool standard;
    const char* op;
  };
  const Case cases[] = {{0, 0x107C, true, "setSegment"},        // the DDS reference train
                        {0, 0x1014, false, "setNewSclkVal"},    // the DDS tuning words
                        {3, 0x1060, true, "SetDeviceCouple"},   // part 1's reference
                        {1, 0x1800, false, "R7FirstPart"}};     // bank 1's first mode write
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(powerUp(false));
    coupling_state::putPartsCoupled(image(), c.device == 3 ? 1 : 0);
    s().m_mustWrite = {true, true, false};
    image().m_failureMark.take();
    onAccess = [&](const platform::fpga::Access& a) {
      if (a.address != c.address) return;
      if (c.standard) throw std::runtime_error("bus fault");
      throw 7;
    };
    testing::internal::CaptureStderr();
    s().setDevice(&image(), c.device);
    const std::string log = testing::internal::GetCapturedStderr();
    onAccess = nullptr;
    const std::string head = std::string("ERR: CSettings::") + c.op + "() (line ";
    EXPECT_NE(log.find(head), std::string::npos) << log;
    EXPECT_NE(log.find(c.standard ? "): bus fault.\n" : "): unknown exception.\n"), std::string::npos) << log;
    EXPECT_TRUE(image().m_failureMark.isSet()) << c.op;
    EXPECT_FALSE(s().m_mustWrite[c.device == 3 ? 0 : c.device]) << c.op;
    EXPECT_FALSE(s().m_varsUpdated) << c.op;
  }
}

TEST_F(DeviceTest, FailedSequenceStopsBeforeTheStart) {
  onAccess = [](const platform::fpga::Access& a) {
    if (a.address == 0x107C) throw std::runtime_error("bus fault");
  };
  testing::internal::CaptureStderr();
  s().setDevice(&image(), 0);
  testing::internal::GetCapturedStderr();
  onAccess = nullptr;
  EXPECT_TRUE(trainsTo(0x1014).empty());
  EXPECT_EQ(writes(0x1408).back() & 0x0100, 0);  // not started
  EXPECT_EQ(runningPulses(0), 5);  // the start trigger did not
  // The failure is reported once, at the next error query.
  EXPECT_EQ(send(":SYST:ERR?"), "-890, undefined error");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
}

}  // namespace
}  // namespace device_test

// The first stage of re-programming a bank (what the sequencer is told to play, by
// function mode, run mode and burst status; the run-control pulses), and the callers
// outside the hardware update: the calibration values that change a sample clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/instrument/tests/settings/DeviceFixture.h"

namespace device_test {
namespace {

using Records = std::vector<std::string>;

class FirstPartTest : public DeviceTest {
 protected:
  // The cache as the derivation would leave it for part 0, then the first stage of `bank`.
  Records firstStage(std::uint16_t bank, const std::function<void(Csettings&)>& edit) {
    edit(s());
    mark();
    s().R7FirstPart(bank, &image());
    return records(bank);
  }
  void playSegment(Csettings& st, std::uint16_t func, std::uint16_t run, std::uint16_t seg) {
    st.m_device = 0;
    st.m_funcMode[0] = func;
    st.m_runMode[0] = run;
    st.m_activeSeg[0] = seg;
    st.m_segStartAdd[0] = 100;
    st.m_segLength[0] = 320;
    st.m_jumpMode[0] = 0;
  }
};

TEST_F(FirstPartTest, WhatToPlay) {
  ASSERT_EQ(image().m_segInf[0].defineEntry(5, 640), 0);
  const CRAMSegEntry* five = image().m_segInf[0].GetRamSegEntry(5);
  ASSERT_NE(five, nullptr);
  const std::string fiveAt = "start=" + std::to_string(five->getStartAdd()) + " stop=" +
                             std::to_string(CsegInf::computeStopAddr(five->getStartAdd(), five->getLength()));
  ASSERT_NE(image().m_operatingMode[0].SetTrgCount(7), 2);
  struct Case {
    const char* name;
    std::uint16_t bank, func, run, seg;
    Records want;
  };
  const Case cases[] = {
      {"standard, continuous", 0, 0, 0, 5, {"segment " + fiveAt + " count=0 flags=0x00"}},
      {"standard, burst of a long wave", 0, 0, 2, 5, {"segment " + fiveAt + " count=9 flags=0x00"}},
      {"single segment at the part's place", 0, 1, 0, 5, {"segment start=100 stop=119 count=0 flags=0x00"}},
      {"single segment, burst", 0, 1, 2, 5, {"segment start=100 stop=119 count=9 flags=0x00"}},
      {"segment jump, burst", 0, 1, 2, 33013, {"segment start=100 stop=119 count=9 flags=0x00"}},
      {"segment jump, digital bank", 2, 1, 0, 33013, {}},
      {"single segment, digital bank from the table", 2, 1, 0, 5, {"segment " + fiveAt + " count=0 flags=0x00"}},
  };
  for (const Case& c : cases) {
    const Records got = firstStage(c.bank, [&](Csettings& st) { playSegment(st, c.func, c.run, c.seg); });
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(runningPulses(c.bank), 5) << c.name;
  }
}

TEST_F(FirstPartTest, SequenceStarts) {
  CseqInf& seqs = image().m_seqInf[0];
  const std::uint16_t patternStart = seqs.getSeqStatus(CseqInf::kPatternSeqIdx).getStartAdd();
  struct Case {
    const char* name;
    std::uint16_t seq, jump, run;
    std::uint32_t count;
    Records want;
  };
  const Case cases[] = {
      {"short-wave burst", 1004, 0, 2, 5, {"start-record line=49148 count=1 extra=0"}},
      {"system sequence", CseqInf::kPatternSeqIdx, 7, 0, 5,
       {"start-record line=" + std::to_string(patternStart) + " count=5 extra=0"}},
      {"user sequence, jump 6 or more", 3, 7, 0, 5, {}},
  };
  for (const Case& c : cases) {
    const Records got = firstStage(0, [&](Csettings& st) {
      st.m_device = 0;
      st.m_funcMode[0] = 2;
      st.m_activeSeq[0] = c.seq;
      st.m_jumpMode[0] = c.jump;
      st.m_runMode[0] = c.run;
      st.m_HWSeqCount[0] = c.count;
    });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(FirstPartTest, CoupledContinuousSegmentWrittenTwice) {
  ASSERT_EQ(image().m_segInf[0].defineEntry(5, 640), 0);
  coupling_state::putPartsCoupled(image(), 1);
  const Records got = firstStage(0, [&](Csettings& st) { playSegment(st, 1, 0, 5); });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "segment start=100 stop=119 count=0 flags=0x00");  // with the coupling offset
  EXPECT_NE(got[1], got[0]);                                            // the table's own
  // Not in burst: once.
  EXPECT_EQ(firstStage(0, [&](Csettings& st) { playSegment(st, 1, 2, 5); }).size(), 1u);
}

TEST_F(FirstPartTest, RunControlAndTheBanksState) {
  for (const std::uint16_t bank : {0, 1, 2}) {
    s().m_mustWrite = {false, false, false};
    s().resetAbordArrivedFlag(0);
    s().resetAbordArrivedFlag(1);
    mark();
    s().R7FirstPart(bank, &image());
    // Five pulses, each with run enable set around them.
    EXPECT_EQ(runningPulses(bank), 5) << bank;
    EXPECT_FALSE(par().reg(bank, 0x00)->testBit(0x0020)) << bank;
    EXPECT_FALSE(par().reg(bank, 0x08)->testBit(0x0100)) << bank;  // run enable clear
    EXPECT_TRUE(par().reg(bank, 0x08)->testBit(0x0200)) << bank;   // CS2D9 set
    if (bank < 2) {
      EXPECT_TRUE(s().getAbortArrivedFlag(bank)) << bank;
      EXPECT_TRUE(s().m_mustWrite[bank]) << bank;  // stopped through the bank stop
    } else {
      EXPECT_FALSE(s().m_mustWrite[2]);  // the digital bank is not stopped that way
      EXPECT_TRUE(waitsMs().empty());
    }
  }
}

// --- calibration values that change a sample clock ---

TEST_F(DeviceTest, CalibrationClockReprogramsPartZero) {
  CCalib& cal = image().m_calib;
  s().setDevice(&image(), 0);  // the power-up state written once
  s().setDevice(&image(), 1);
  cal.setStatus(1);
  ASSERT_NE(cal.setCalNb(67), 2);
  mark();
  ASSERT_EQ(cal.setCalibValue(1200, &image()), 0);
  // The first stage's five pulses and the start trigger; bank 1 only gets its
  // compensation register, which every clock of either part sets.
  EXPECT_EQ(runningPulses(0), 6);
  EXPECT_EQ(bankWrites(1), static_cast<int>(writes(0x1870).size()));
  EXPECT_NE(writes(0x1408).back() & 0x0100, 0);
}

TEST_F(DeviceTest, CalibrationClockReprogramsBothPartsCoupled) {
  CCalib& cal = image().m_calib;
  image().m_dds.setDDSPowerMode(1, 1);
  s().setDevice(&image(), 0);
  s().setDevice(&image(), 1);
  cal.setStatus(1);
  ASSERT_NE(cal.setCalNb(35), 2);
  mark();
  ASSERT_EQ(cal.setCalibValue(100, &image()), 0);
  EXPECT_EQ(runningPulses(1), 5);
  EXPECT_EQ(runningPulses(0), 6);
  EXPECT_EQ(writesWith(0x1064, 0x0020), 1);
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
}

}  // namespace
}  // namespace device_test

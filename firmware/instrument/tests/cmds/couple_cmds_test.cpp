// The channel coupling and inter-instrument coupling commands, with the partner's
// records through a recording coupling link.
#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/fastCmd.h"
#include "firmware/instrument/tests/RecordingLink.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

using coupling_state::RecordingLink;

double value0(const fastCmd_t& f) {
  double v = 0;
  std::memcpy(&v, f.value(0), sizeof v);
  return v;
}

class CoupleCmdsTest : public CmdsTest {
 protected:
  std::vector<std::uint16_t> writesTo(std::uint16_t address) const { return rig.fpga.writesTo(address); }
  void link() { img().m_xInstCouple.setLink(&recorder); }
  RecordingLink recorder;
};

TEST_F(CoupleCmdsTest, ChannelCouplingTable) {
  const SettingCase cases[] = {
      {1, ":INST:COUP:OFFS 100", {}, "1:4.01", ":INST:COUP:OFFS?", "100"},
      {1, ":INST:COUP:OFFS -100", {}, "1:4.01", ":INST:COUP:OFFS?", "-100"},
      {1, ":INST:COUP:OFFS 0", {}, "", ":INST:COUP:OFFS?", "0"},
      {1, ":INST:COUP:OFFS 99999999", {17}, "", ":INST:COUP:OFFS?", "0"},
      {3, ":INST:COUP:SKEW 1e-9", {}, "", ":INST:COUP:SKEW?", "1.000000e-09"},
      {1, ":INST:COUP:SKEW 4e-9", {17}, "", ":INST:COUP:SKEW?", "0.000000e+00"},
      {1, ":INST:COUP:STAT OFF", {}, "", ":INST:COUP:STAT?", "OFF"},
      {1, ":INST:COUP:STAT ON", {}, "1:0.10,3.80", ":INST:COUP:STAT?", "ON"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CoupleCmdsTest, CouplingOnAndOff) {
  std::uint16_t mark = 0;  // as the command leaves it; the re-programming takes it
  sendLookingBeforeUpdate(":INST:COUP:STAT ON", [&]() { mark = img().m_settings.getMustUpSclk(0); });
  ASSERT_FALSE(writesTo(0x1800).empty());
  EXPECT_EQ(writesTo(0x1800).back() & 0x40, 0x40);
  EXPECT_EQ(mark, 1);
  // The skew moves the lines of the setting part while coupled.
  instr->resetUpdateFlags();
  send(":INST:COUP:SKEW 2e-9");
  EXPECT_EQ(show(flags()), "0:5.10");
  instr->resetUpdateFlags();
  rig.fpga.clearLog();
  send(":INST:COUP:STAT OFF");
  EXPECT_EQ(writesTo(0x1800).back() & 0x40, 0);
  EXPECT_EQ(show(flags()), "0:1.10 1:1.10");
  EXPECT_TRUE(errors().empty());
  // Part 0 in user mode with an external jump source; part 1 in sequence mode.
  start("C");
  img().m_operatingMode[0].setFuncModeVal(1);
  img().m_operatingMode[1].setFuncModeVal(2);
  ASSERT_EQ(img().m_segInf[0].setJumpSource(1), 1);
  ASSERT_EQ(img().m_sampleClock.setSclkSource(1), 1);
  img().m_settings.setMustUpSrc(0, 0);
  sendLookingBeforeUpdate(":INST:COUP:STAT ON", [&]() { mark = img().m_settings.getMustUpSrc(0); });
  EXPECT_EQ(show(flags()), "1:3.80,3.40");
  EXPECT_EQ(mark, 1);
  // Part 0 in sequence mode: part 1's sequence is not written yet.
  start("C");
  img().m_operatingMode[0].setFuncModeVal(2);
  img().m_operatingMode[1].setFuncModeVal(2);
  send(":INST:COUP:STAT ON");
  EXPECT_EQ(show(flags()), "1:3.80,3.01");
  // While coupled to another instrument the command is ignored without a row.
  start("C");
  setLinkStatus(3);
  send(":INST:COUP:STAT ON");
  EXPECT_EQ(img().m_couple.getState(), 0);
  EXPECT_EQ(show(flags()), "");
}

TEST_F(CoupleCmdsTest, InterInstrumentSequence) {
  EXPECT_EQ(send(":XINS:MODE MSL;:XINS:STAT ON;:XINS:STAT?;:INST:COUP:STAT?"), "ON;ON");
  EXPECT_EQ(send(":XINS:MODE SLAVE;:SYST:ERR?"), "-221, Settings conflict");
  EXPECT_EQ(send(":XINS:STAT OFF;:INST:COUP:STAT?"), "OFF");
  // Master without a link (none registered either): the request cannot be sent.
  img().m_xInstCouple.setLink(nullptr);
  EXPECT_EQ(send(":XINS:MODE MAST;:XINS:STAT ON;:SYST:ERR?"), "-300, Device specific error");
  EXPECT_EQ(send(":XINS:STAT?"), "OFF");
  // A link whose port did not open: the same (the state is not switched on either).
  recorder.open = false;
  link();
  EXPECT_EQ(send(":XINS:STAT ON;:SYST:ERR?"), "-300, Device specific error");
  EXPECT_EQ(send(":XINS:STAT?"), "OFF");
  EXPECT_TRUE(recorder.records.empty());
  // With the port open the request goes out: 1503 with the state in 16 bits; no partner
  // answers, so the coupling stays off without an error.
  recorder.open = true;
  send(":XINS:STAT OFF");
  recorder.records.clear();
  send(":XINS:STAT ON");
  ASSERT_EQ(recorder.records.size(), 1u);
  EXPECT_EQ(recorder.records[0].id(), 1503);
  EXPECT_EQ(recorder.records[0].flag(), 2);
  EXPECT_EQ(recorder.records[0].value(0)[0], 1);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(send(":XINS:STAT?"), "OFF");
}

// Switching the coupling on from the panel or SCPI, step by step: each step's error
// codes and the state queried afterwards. A request that reaches nobody reports -300
// every time and leaves the state off, so a retry is a request again, not "unchanged".
TEST_F(CoupleCmdsTest, CouplingAttempts) {
  enum class Port { None, Closed, Open };
  struct Step {
    const char* setting;
    std::vector<int> codes;
    const char* state;
  };
  struct Case {
    const char* name;
    const char* mode;
    Port port;
    std::vector<Step> steps;
    std::size_t records;  // synchronisation requests sent to the partner
  };
  const Case cases[] = {
      {"master without a port, twice",
       ":XINS:MODE MAST",
       Port::None,
       {{":XINS:STAT ON", {-300}, "OFF"}, {":XINS:STAT ON", {-300}, "OFF"}},
       0},
      {"master whose port did not open, twice",
       ":XINS:MODE MAST",
       Port::Closed,
       {{":XINS:STAT ON", {-300}, "OFF"}, {":XINS:STAT ON", {-300}, "OFF"}},
       0},
      // The request goes out; the state reads on once the partner has synchronised.
      {"master with its port",
       ":XINS:MODE MAST",
       Port::Open,
       {{":XINS:STAT ON", {}, "OFF"}, {":XINS:STAT ON", {}, "OFF"}},
       1},
      {"slave", ":XINS:MODE SLAVE", Port::Open, {{":XINS:STAT ON", {-221}, "OFF"}}, 0},
      {"off after a failed on",
       ":XINS:MODE MAST",
       Port::None,
       {{":XINS:STAT ON", {-300}, "OFF"}, {":XINS:STAT OFF", {}, "OFF"}, {":XINS:STAT ON", {-300}, "OFF"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("C");
    recorder.records.clear();
    recorder.open = c.port == Port::Open;
    send(c.mode);
    img().m_xInstCouple.setLink(c.port == Port::None ? nullptr : &recorder);
    ASSERT_TRUE(errors().empty());
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.setting);
      send(s.setting);
      EXPECT_EQ(errors(), s.codes);
      EXPECT_EQ(send(":XINS:STAT?"), s.state);
      EXPECT_EQ(img().m_xInstCouple.getStatus(), 0);
    }
    EXPECT_EQ(recorder.records.size(), c.records);
  }
}

TEST_F(CoupleCmdsTest, NullAndIgnoredCommands) {
  rig.fpga.clearLog();
  send(":XINS:NULL 100");
  EXPECT_EQ(writesTo(0x0170), std::vector<std::uint16_t>{0x0184});
  rig.fpga.clearLog();
  EXPECT_EQ(send(":XINS:NULL 200;:SYST:ERR?"), "0, No error");
  EXPECT_TRUE(writesTo(0x0170).empty());
  for (std::uint16_t id = 1011; id <= 1014; ++id) {
    run(id, u16(1));
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(CoupleCmdsTest, SkewOfAMasterSendsOneRecord) {
  setLinkStatus(1);
  link();
  send(":XINS:SKEW 1e-9");
  ASSERT_EQ(recorder.records.size(), 1u);
  EXPECT_EQ(recorder.records[0].id(), 1584);
  EXPECT_EQ(value0(recorder.records[0]), -1e-9);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(send(":XINS:SKEW?"), "1.000000e-09");
  // A multi-instrument role applies the negated skew itself.
  start("C");
  setLinkStatus(3);
  send(":XINS:SKEW 1.1e-10");
  EXPECT_EQ(img().m_xInstSkewDelay.getDelayNb(), -10);
  // A slave takes its master's skew record.
  start("C");
  setLinkStatus(2);
  run(1584, dbl(1.1e-10), kCmdOriginMaster);
  EXPECT_EQ(img().m_xInstSkewDelay.getDelayNb(), 10);
  run(1584, dbl(0.0), kCmdOriginScpi);
  EXPECT_EQ(img().m_xInstSkewDelay.getDelayNb(), 10);
}

TEST_F(CoupleCmdsTest, Handshake) {
  // A slave answers the master's set-device once.
  setLinkStatus(2);
  link();
  run(1500, dbl(0), kCmdOriginMaster);
  EXPECT_EQ(show(flags()), "1:3.80");
  EXPECT_EQ(img().m_xInstCouple.getSetDeviceSituationFlag(), 1);
  instr->resetUpdateFlags();
  run(1500, dbl(0), kCmdOriginMaster);
  EXPECT_EQ(show(flags()), "");
  // The fast offset from the master ends the handshake.
  rig.fpga.clearLog();
  run(1506, dbl(3), kCmdOriginMaster);
  EXPECT_EQ(writesTo(0x1444).size(), 3u);
  EXPECT_EQ(img().m_xInstCouple.getSetDeviceSituationFlag(), 0);
  // A master: the slave's request, the answer and the enable.
  start("C");
  setLinkStatus(1);
  link();
  run(1500, dbl(0), kCmdOriginSync);
  EXPECT_EQ(img().m_xInstCouple.getSetDeviceSituationFlag(), 2);
  ASSERT_EQ(recorder.records.size(), 1u);
  EXPECT_EQ(recorder.records[0].id(), 1500);
  run(1501, dbl(0), kCmdOriginSync);
  EXPECT_TRUE(instr->updateFlag(0).isPending(UPD_XINST_ENABLE));
  EXPECT_EQ(img().m_xInstCouple.getReceiveEnableCmdFlag(), 1);
  // Local origins are refused.
  for (std::uint16_t id : {1500, 1501, 1503}) {
    run(id, dbl(0), kCmdOriginScpi);
    EXPECT_EQ(errors(), codes({39})) << id;
  }
}

TEST_F(CoupleCmdsTest, OffsetBetweenInstruments) {
  setLinkStatus(1);
  link();
  // 40 points from 0: fine path, 10 steps sent to the slave as 1509 with +10.
  send(":XINS:OFFS 40");
  ASSERT_EQ(recorder.records.size(), 1u);
  EXPECT_EQ(recorder.records[0].id(), 1509);
  EXPECT_EQ(value0(recorder.records[0]), 10.0);
  // Back to 0: a positive count, written here.
  rig.fpga.clearLog();
  send(":XINS:OFFS 0");
  EXPECT_EQ(writesTo(0x1444).size(), 10u);
  EXPECT_EQ(writesTo(0x1844).size(), 10u);
  EXPECT_EQ(send(":XINS:OFFS?"), "0");
  // A slave writes its master's count; from SCPI it does nothing.
  start("C");
  setLinkStatus(2);
  rig.fpga.clearLog();
  run(1008, dbl(4), kCmdOriginMaster);
  EXPECT_EQ(writesTo(0x1444).size(), 4u);
  send(":XINS:OFFS 40");
  EXPECT_EQ(send(":XINS:OFFS?"), "0");
}

// The run mode of the front panel (internal id 2000, fast id 1519 on the link): sent to
// the partner whenever a controlling instrument's setting is taken, changed or not.
TEST_F(CoupleCmdsTest, RunModeForwarding) {
  enum class From { Panel, Link };
  struct Case {
    std::uint16_t linkStatus;
    From from;
    std::uint16_t value;  // the power-up run mode is 0: 0 leaves it, 1 changes it, 3 is refused
    bool sent;
    std::uint16_t row;  // the row the setting leaves
    int runMode;  // the run-mode choice the part then holds
  };
  const Case cases[] = {
      {1, From::Panel, 0, true, 0, 0},    {1, From::Panel, 1, true, 0, 1},   {1, From::Panel, 2, true, 0, 2},
      {1, From::Panel, 3, false, 18, 0}, {1, From::Link, 1, false, 0, 1},   {0, From::Panel, 1, false, 0, 1},
      {0, From::Panel, 0, false, 0, 0},   {2, From::Link, 1, false, 0, 1},   {2, From::Link, 3, false, 18, 0},
      {2, From::Panel, 1, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("link status " + std::to_string(c.linkStatus) + (c.from == From::Panel ? ", panel" : ", link") +
                 ", value " + std::to_string(c.value));
    start("C");
    setLinkStatus(c.linkStatus);
    _ALL_TYPE_ v{};
    v.usVal = c.value;
    std::uint16_t row = 0;
    if (c.from == From::Panel) {
      const S_SetAttArgs set{2000, SENDER_GUI, &v, 1};
      row = instr->SetAttribute(&set, true);
    } else {
      run(1519, v, kCmdOriginMaster);
      row = instr->GetLastCmdError(SENDER_REMOTE);
    }
    EXPECT_EQ(row, c.row);
    if (c.sent) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].id(), 1519);
      EXPECT_EQ(sent[0].flag(), fastCmd_t::kFlagForwarded);
      std::uint16_t got = 0xFFFF;
      std::memcpy(&got, sent[0].value(0), sizeof got);
      EXPECT_EQ(got, c.value);
    } else {
      EXPECT_TRUE(sent.empty());
    }
    const COperatingMode& mode = img().m_operatingMode[0];
    EXPECT_EQ(mode.getInitContState() == 1 ? 0 : mode.getGateState() == 1 ? 2 : 1, c.runMode);
  }
}

// The partner's mode update: the coupled table of the function-mode command without the
// source tests, then the run-mode field in both parts.
TEST_F(CoupleCmdsTest, PartnerModeUpdate) {
  struct Case {
    std::uint16_t mode;
    const char* requests;
  };
  const Case cases[] = {
      {0, "0:0.40,0.10,2.80,2.40 1:0.40,0.10,2.80,2.40"},
      {1, "0:0.40,2.80,2.40 1:0.40,2.80,2.40,3.80"},
      {2, "0:0.40,2.80,2.40,3.80,3.01 1:0.40,2.80,2.40,3.01"},
      {3, "0:0.40,1.10,2.80,2.40,3.02 1:0.40,1.10,2.80,2.40,3.02"},
      {4, "0:0.40 1:0.40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    start("C");
    img().m_operatingMode[0].setFuncModeVal(c.mode);
    // External sources: the partner's update does not look at them.
    ASSERT_NE(img().m_segInf[0].setJumpSource(1), 2);
    ASSERT_NE(img().m_seqInf[0].setControlSource(1), 2);
    run(1507, u16(0), kCmdOriginMaster);
    EXPECT_EQ(show(flags()), c.requests);
    instr->resetUpdateFlags();
    run(1507, u16(0), kCmdOriginSync);
    EXPECT_EQ(show(flags()), "");
  }
}

// The synchronisation state from the partner: a slave's request (origin 2) and the
// master's answer (origin 5).
TEST_F(CoupleCmdsTest, SynchronisationStateRecords) {
  link();
  _ALL_TYPE_ on{};
  on.usVal = 1;
  run(1503, on, kCmdOriginMaster);  // a master made slave by its partner
  EXPECT_EQ(img().m_xInstCouple.getMode(), 1);
  EXPECT_EQ(img().m_xInstCouple.getStatus(), 2);
  EXPECT_EQ(img().m_couple.getState(), 1);
  EXPECT_EQ(show(flags()), "0:1.10 1:1.10");
  ASSERT_EQ(recorder.records.size(), 1u);  // the answer, to the master
  EXPECT_EQ(recorder.records[0].id(), 1503);
  EXPECT_EQ(recorder.records[0].flag(), 5);
  // The master's side: on and off without a state change, 1.10 each time.
  start("C");
  run(1503, on, kCmdOriginSync);
  EXPECT_EQ(img().m_couple.getState(), 1);
  EXPECT_EQ(show(flags()), "0:1.10 1:1.10");
  _ALL_TYPE_ bad{};
  bad.usVal = 2;
  run(1503, bad, kCmdOriginSync);
  EXPECT_EQ(errors(), codes({18}));
}

// The offset limit follows the executor's memory capacity.
TEST_F(CoupleCmdsTest, XInstHwOffsetFinePathAndItsRange) {
  CXInstCouple x(0);
  EXPECT_EQ(x.setOffset(40), 1);
  EXPECT_EQ(x.setHWOffset(), 2);
  EXPECT_EQ(x.getRealfastNb(), -10);
  EXPECT_EQ(x.getFastOffsNb(), -10);
  EXPECT_EQ(x.setOffset(100), 1);  // 60 more: fine
  EXPECT_EQ(x.setHWOffset(), 2);
  EXPECT_EQ(x.getFastOffsNb(), -15);
  EXPECT_EQ(x.setOffset(200), 1);  // 100 more: deferred, nothing changes
  EXPECT_EQ(x.setHWOffset(), 0);
  EXPECT_EQ(x.getRealfastNb(), -25);
  // A fine move whose position does not fit 16 bits changes nothing.
  EXPECT_EQ(x.setOffset(1000000), 1);
  EXPECT_EQ(x.setHWOffset(), 0);
  EXPECT_EQ(x.setOffset(1000040), 1);
  EXPECT_EQ(x.setHWOffset(), 0);
  EXPECT_EQ(x.getRealfastNb(), -25);
}

}  // namespace
}  // namespace cmds_test

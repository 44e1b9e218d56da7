// Sample clock, reference and function-mode settings: the table of requests, rows and
// answers, the reference change, forwarding, and the function-mode change matrix.
#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

// Raster limits traced through the table: 75e6 and 2.3e9 are accepted, 74.9e6 and 3e9 give row 17,
// and 1e9, the value a refused setting leaves, requests nothing.
TEST_F(CmdsTest, ClockAndReferenceTable) {
  const SettingCase cases[] = {
      {3, ":FREQ:RAST 1.2e9", {}, "1:1.10", ":FREQ:RAST?", "1.20000000000e+09"},
      {3, ":FREQ:RAST 3e9", {17}, "", ":FREQ:RAST?", "1.00000000000e+09"},
      {1, ":FREQ:RAST 75e6", {}, "0:1.10", ":FREQ:RAST?", "7.50000000000e+07"},
      {1, ":FREQ:RAST 74.9e6", {17}, "", ":FREQ:RAST?", "1.00000000000e+09"},
      {1, ":FREQ:RAST 2.3e9", {}, "0:1.10", ":FREQ:RAST?", "2.30000000000e+09"},
      {1, ":FREQ:RAST 1e9", {}, "", ":FREQ:RAST?", "1.00000000000e+09"},
      {1, ":FREQ:RAST MIN", {}, "0:1.10", ":FREQ:RAST?", "7.50000000000e+07"},
      {3, ":FREQ:RAST:SOUR EXT", {}, "0:2.20", ":FREQ:RAST:SOUR?", "EXT"},
      {3, ":FREQ:RAST:SOUR INT", {}, "", ":FREQ:RAST:SOUR?", "INT"},
      // Divider and external clock are pending values; the queries answer the applied ones.
      {3, ":FREQ:RAST:DIV 4", {}, "0:2.20", ":FREQ:RAST:DIV?", "1"},
      {3, ":FREQ:RAST:DIV 1", {}, "", ":FREQ:RAST:DIV?", "1"},
      {3, ":FREQ:RAST:EXT:FREQ 5e8", {}, "0:2.20", ":FREQ:RAST:EXT:FREQ?", "1.000000000e+09"},
      {3, ":FREQ:RAST:EXT:FREQ 7e7", {17}, "", ":FREQ:RAST:EXT:FREQ?", "1.000000000e+09"},
      {1, ":ROSC:SOUR EXT", {}, "0:5.08 1:5.08", ":ROSC:SOUR?", "EXT"},
      {1, ":ROSC:SOUR INT", {}, "", ":ROSC:SOUR?", "INT"},
      {1, ":ROSC:FREQ 50M", {}, "", ":ROSC:FREQ?", "50M"},  // the internal reference is in use
      {1, ":FREQ:RAST:FIX", {1}, "", nullptr, nullptr},
      {1, ":FUNC:MODE USER", {}, "0:1.10,2.40,2.80", ":FUNC:MODE?", "USER"},
  };
  // Each case passes its user channel, message, rows, requests, query and answer to check
  // together.
  for (const SettingCase& c : cases) check(c);
}

// The MIN and MAX query qualifiers answer the limits without changing the setting, which is why
// the last plain query still answers 1.2e9.
TEST_F(CmdsTest, SampleClockQualifiersAndLimits) {
  EXPECT_EQ(send(":FREQ:RAST 1.2e9;:FREQ:RAST?"), "1.20000000000e+09");
  // Row 17 reaches the SCPI error queue as -222, Data out of range.
  EXPECT_EQ(send(":FREQ:RAST 3e9;:SYST:ERR?"), "-222, Data out of range");
  EXPECT_EQ(send(":FREQ:RAST? MIN"), "7.50000000000e+07");
  EXPECT_EQ(send(":FREQ:RAST? MAX"), "2.30000000000e+09");
  EXPECT_EQ(send(":FREQ:RAST?"), "1.20000000000e+09");
  // A value outside the list gives row 18 for each of the three command ids.
  run(1057, u16(3));
  EXPECT_EQ(errors(), codes({18}));
  run(1056, u16(2));
  EXPECT_EQ(errors(), codes({18}));
  run(1064, u16(2));
  EXPECT_EQ(errors(), codes({18}));
}

TEST_F(CmdsTest, InternalClockSourceRewritesTheClock) {
  // The mark is cleared first so the EXT step can show that it sets no mark.
  img().m_settings.setMustUpSclk(0, 0);
  send(":FREQ:RAST:SOUR EXT");
  EXPECT_EQ(img().m_settings.m_mustUpSclk[0], 0);
  instr->resetUpdateFlags();
  std::uint16_t mark = 0;  // taken by the re-programming the update then does
  // The callback runs after the command and before the update, whose re-programming takes the
  // mark; checking after send would find 0.
  sendLookingBeforeUpdate(":FREQ:RAST:SOUR INT", [&]() { mark = img().m_settings.m_mustUpSclk[0]; });
  EXPECT_EQ(show(flags()), "0:1.10");
  EXPECT_EQ(mark, 1);
  // Coupled parts: the coupled set-device request instead.
  start("C");
  // With coupled parts the INT setting requests 1:3.80 instead of 0:1.10.
  setPartsCoupled(1);
  send(":FREQ:RAST:SOUR EXT");
  instr->resetUpdateFlags();
  send(":FREQ:RAST:SOUR INT");
  EXPECT_EQ(show(flags()), "1:3.80");
}

TEST_F(CmdsTest, CoupledPartsShareTheClockOfPartZero) {
  setPartsCoupled(1);
  // User channel 3 is in part 1, yet the raster lands in part 0 and part 1 keeps 1e9.
  img().setActiveChannel(3);
  send(":FREQ:RAST 1.2e9");
  EXPECT_EQ(show(flags()), "1:3.80");
  EXPECT_EQ(img().m_sampleClock.getSclkVal(0), 1.2e9);
  EXPECT_EQ(img().m_sampleClock.getSclkVal(1), 1e9);
  // While the parts are coupled the query answers part 0's clock; once uncoupled it answers part
  // 1's 1e9 again.
  EXPECT_EQ(send(":FREQ:RAST?"), "1.20000000000e+09");
  setPartsCoupled(0);
  EXPECT_EQ(send(":FREQ:RAST?"), "1.00000000000e+09");
}

TEST_F(CmdsTest, ReferenceChangePowersUpTheDds) {
  // Both DDS power modes start at 1 so that their drop to 0 from the reference change can be seen.
  img().m_dds.setDDSPowerMode(0, 1);
  img().m_dds.setDDSPowerMode(1, 1);
  // As the command leaves them for the update (whose re-programming takes the marks).
  std::array<std::uint8_t, 2> power{};
  std::array<std::uint16_t, 2> ref{}, sclk{};
  const Csettings& s = img().m_settings;
  sendLookingBeforeUpdate(":ROSC:SOUR EXT", [&]() {
    power = {img().m_dds.getDDSPowerMode(0), img().m_dds.getDDSPowerMode(1)};
    ref = s.m_mustUpRef;
    sclk = s.m_mustUpSclk;
  });
  EXPECT_EQ(power, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(ref, (std::array<std::uint16_t, 2>{1, 1}));
  EXPECT_EQ(sclk, (std::array<std::uint16_t, 2>{1, 1}));
  EXPECT_EQ(img().m_sampleClock.getDDSrefVal(), 0);  // 10 MHz external

  // The external frequency while the external reference is in use: set device.
  instr->resetUpdateFlags();
  // With the external reference already in use, the new frequency requests 1.10 in both parts and
  // moves the DDS reference value from 0 to 1.
  send(":ROSC:FREQ 20M");
  EXPECT_EQ(show(flags()), "0:1.10 1:1.10");
  EXPECT_EQ(img().m_sampleClock.getDDSrefVal(), 1);
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, ExternalReferenceFrequencyByBoard) {
  struct Case {
    const char* hw;
    const char* setting;
    std::vector<std::uint16_t> rows;
    const char* answer;
  };
  // Board B refuses 50M and B1 refuses 20M with row 17, and both keep 10M; B1 accepts 10M and C
  // accepts 100M.
  const Case cases[] = {
      {"B", ":ROSC:FREQ 50M", {17}, "10M"}, {"B1", ":ROSC:FREQ 20M", {17}, "10M"},
      {"B1", ":ROSC:FREQ 10M", {}, "10M"},  {"C", ":ROSC:FREQ 100M", {}, "100M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hw) + " " + c.setting);
    start(c.hw);
    send(":ROSC:SOUR EXT");
    instr->resetUpdateFlags();
    send(c.setting);
    std::vector<int> want;
    // Rows are turned into SCPI codes with scpiCode so that they compare with errors().
    for (std::uint16_t r : c.rows) want.push_back(scpiCode(r));
    EXPECT_EQ(errors(), want);
    EXPECT_EQ(send(":ROSC:FREQ?"), c.answer);
  }
}

TEST_F(CmdsTest, ClockSettingsForwardedByAMaster) {
  // Link status 1 makes the instrument forward clock settings, but only those that change the
  // value.
  setLinkStatus(1);
  send(":FREQ:RAST 1e9");  // unchanged
  send(":FREQ:RAST 1.5e9");
  send(":FREQ:RAST 1.5e9");
  send(":FREQ:RAST:EXT:FREQ 5e8");
  send(":FREQ:RAST:DIV 8");
  send(":FREQ:RAST:SOUR EXT");
  send(":ROSC:SOUR EXT");  // shared, fast id 0
  // Seven messages give four records: the unchanged 1e9, the repeated 1.5e9 and the reference
  // source are not sent.
  ASSERT_EQ(sent.size(), 4u);
  double d = 0;
  EXPECT_EQ(sent[0].id(), 1510);
  // The double is copied out of the raw value bytes with memcpy.
  std::memcpy(&d, sent[0].value(0), sizeof d);
  EXPECT_EQ(d, 1.5e9);
  EXPECT_EQ(sent[1].id(), 1596);
  std::memcpy(&d, sent[1].value(0), sizeof d);
  EXPECT_EQ(d, 5e8);
  EXPECT_EQ(sent[2].id(), 1513);
  // The divider 8 travels as a low byte 8 followed by a high byte 0.
  EXPECT_EQ(sent[2].value(0)[0], 8);
  EXPECT_EQ(sent[2].value(0)[1], 0);
  EXPECT_EQ(sent[3].id(), 1512);
  // The source EXT travels as 1.
  EXPECT_EQ(sent[3].value(0)[0], 1);
  // 500 MHz divided by 8 is below 75 MHz: the update refuses the pending pair.
  EXPECT_EQ(errors(), codes({16}));
}

TEST_F(CmdsTest, SlaveAppliesSharedClockWithAConflict) {
  // With link status 2 the SCPI raster gives row 16 but is still applied.
  setLinkStatus(2);
  send(":FREQ:RAST 1.5e9");
  EXPECT_EQ(errors(), codes({16}));
  EXPECT_EQ(img().m_sampleClock.getSclkVal(0), 1.5e9);
  // From the front panel: no conflict.
  S_SetAttArgs args{};
  const _ALL_TYPE_ value = dbl(1.6e9);
  args.cmdId = 1055;
  // Sent as SENDER_GUI, the same setting gives no conflict and returns 0.
  args.sender = SENDER_GUI;
  args.values = &value;
  args.count = 1;
  EXPECT_EQ(instr->SetAttribute(&args, false), 0);
  EXPECT_EQ(img().m_sampleClock.getSclkVal(0), 1.6e9);
  // The coupling link's record under the fast id.
  run(1596, dbl(4e8), kCmdOriginMaster);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(img().m_sampleClock.getTempExtSclkVal(), 4e8);
}

// One change of the function mode of the setting part and what it requests.
struct FuncModeCase {
  // 1 couples the parts, which makes part 0 the setting part.
  std::uint16_t partsCoupled;
  std::uint16_t channel;
  std::uint16_t oldMode;
  std::uint16_t newMode;
  std::uint16_t controlSource;  // sequence control source of part 0 and 1
  std::uint16_t jumpSource;     // segment jump source of part 0 and 1
  bool dcOnChannel0;            // standard shape DC on channel-in-part 0 of the part
  // Expected rows, turned into SCPI codes before the comparison.
  std::vector<std::uint16_t> rows;
  // Expected requests, in the same part:bits form that bits() reads.
  const char* requests;
  // The calls FakeUnits records, in the order they were made.
  std::vector<std::string> calls;
  std::uint16_t otherPartMode;  // function mode of the other part afterwards
};

// Cases to note: 0 to 0 requests and calls nothing, mode 7 is refused with row 18 and reaches no
// unit, and DC on channel-in-part 0 adds 1.20 to the change from 0 to 1.
TEST_F(CmdsTest, FunctionModeChangeMatrix) {
  const FuncModeCase cases[] = {
      // Not coupled, user channel 1 (part 0).
      {0, 1, 0, 1, 0, 0, true, {}, "0:1.10,1.20,2.40,2.80", {"module(0,0,0,1)"}, 0},
      {0, 1, 0, 1, 0, 1, false, {}, "0:1.10,2.40,2.80,3.40", {"module(0,0,0,1)"}, 0},
      {0, 1, 1, 2, 0, 0, true, {}, "0:1.10,2.40,2.80,3.01", {"module(0,1,0,2)"}, 0},
      {0, 1, 1, 2, 1, 0, false, {}, "0:1.10,2.40,2.80,4.40", {"module(0,1,0,2)"}, 0},
      {0, 1, 2, 3, 0, 0, false, {}, "0:1.10,2.40,2.80,3.02", {"module(0,2,0,3)"}, 0},
      {0, 1, 1, 0, 0, 0, false, {}, "0:0.10,2.40,2.80", {"flags(0,6)", "module(0,1,0,0)"}, 0},
      {0, 1, 0, 4, 0, 0, false, {}, "", {"module(0,0,0,4)"}, 0},
      {0, 1, 6, 2, 0, 0, false, {}, "0:1.10,1.20,1.40,2.40,2.80,3.01,6.10", {"clear(0)", "module(0,6,0,2)"}, 0},
      {0, 1, 5, 6, 0, 0, false, {}, "0:1.20,1.40,6.10", {"clear(0)", "module(0,5,0,6)"}, 0},
      {0, 3, 0, 3, 0, 0, false, {}, "1:1.10,2.40,2.80,3.02", {"module(1,0,1,3)"}, 0},
      {0, 1, 0, 0, 0, 0, true, {}, "", {}, 0},
      {0, 1, 0, 7, 0, 0, true, {18}, "", {}, 0},
      // Coupled: the setting part is 0 whichever channel is active; user channel 3 makes
      // part 1 the active part.
      {1, 3, 0, 1, 0, 1, false, {}, "0:2.40,2.80,3.40 1:2.40,2.80,3.40,3.80", {"module(0,0,0,1)"}, 1},
      {1, 3, 1, 2, 0, 0, false, {}, "0:2.40,2.80,3.01,3.80 1:2.40,2.80,3.01", {"module(0,1,0,2)"}, 2},
      {1, 3, 1, 2, 1, 0, false, {}, "0:2.40,2.80,3.80,4.40 1:2.40,2.80,4.40", {"module(0,1,0,2)"}, 2},
      {1, 3, 2, 3, 0, 0, false, {}, "0:1.10,2.40,2.80,3.02 1:1.10,2.40,2.80,3.02", {"module(0,2,0,3)"}, 3},
      {1, 3, 6, 0, 0, 0, false, {}, "0:0.10,1.20,1.40,2.40,2.80 1:0.10,2.40,2.80,6.10",
       {"clear(1)", "flags(0,6)", "flags(1,6)", "module(0,6,0,0)"}, 0},
  };
  for (const FuncModeCase& c : cases) {
    SCOPED_TRACE("coupled " + std::to_string(c.partsCoupled) + " channel " + std::to_string(c.channel) + ": " +
                 std::to_string(c.oldMode) + " -> " + std::to_string(c.newMode));
    start("C");
    FakeUnits units;
    // Worked example: uncoupled, user channel 3 puts the DC shape in part 1 and channel 1 or 2
    // puts it in part 0; when coupled it always goes to part 0.
    units.shape[c.partsCoupled == 1 ? 0 : (c.channel <= 2 ? 0 : 1)][0] = c.dcOnChannel0 ? 8 : 0;
    instr->connectFuncModeUnits(&units);
    setPartsCoupled(c.partsCoupled);
    setSequenceSources(c.controlSource, c.jumpSource);
    img().setActiveChannel(c.channel);
    // The setting part is 0 when coupled, otherwise the active firmware part of the chosen
    // channel.
    const std::uint16_t p = c.partsCoupled == 1 ? 0 : img().getFirmwareActivePart();
    img().m_operatingMode[p].setFuncModeVal(c.oldMode);
    // When coupled, part 1 starts in the same old mode so that otherPartMode shows what the change
    // did to it.
    if (c.partsCoupled == 1) img().m_operatingMode[1].setFuncModeVal(c.oldMode);
    run(1060, u16(c.newMode));
    std::vector<int> want;
    for (std::uint16_t r : c.rows) want.push_back(scpiCode(r));
    EXPECT_EQ(errors(), want);
    EXPECT_EQ(show(flags()), show(bits(c.requests)));
    EXPECT_EQ(units.calls, c.calls);
    if (c.partsCoupled == 1) {
      EXPECT_EQ(img().m_operatingMode[1].getFuncMode(), c.otherPartMode);
    }
    // units is local to the iteration, so it is disconnected before it is destroyed.
    instr->connectFuncModeUnits(nullptr);
  }
}

TEST_F(CmdsTest, FunctionModeFromTheLinkAndForwarded) {
  FakeUnits units;
  instr->connectFuncModeUnits(&units);
  // A master-origin record of 1508 with the value 2 sets the mode that the query answers as SEQ.
  run(1508, u16(2), kCmdOriginMaster);
  EXPECT_EQ(send(":FUNC:MODE?"), "SEQ");
  EXPECT_TRUE(errors().empty());
  setLinkStatus(1);
  send(":FUNC:MODE USER");
  // With link status 1 the USER setting is forwarded once, as 1508 with the value 1, and is also
  // applied locally.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id(), 1508);
  EXPECT_EQ(sent[0].value(0)[0], 1);
  EXPECT_EQ(send(":FUNC:MODE?"), "USER");
  // units is local to the test, so it is disconnected before the test returns.
  instr->connectFuncModeUnits(nullptr);
}

}  // namespace
}  // namespace cmds_test

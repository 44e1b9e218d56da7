// The hardware update's request codes and bound, the forwarding decision of coupled
// instruments, the query tail and the internal and parser-error ids.
#include <utility>

#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/exec/ExecFixture.h"
#include "firmware/scpi/CInvParserTable.h"

namespace {

// ---- hardware update -------------------------------------------------------------------

// The request codes that a coupled pair's requests give: 1.10 (0x8000), a bus trigger
// (0x8001), the couple offset (0x8002) and a manual trigger (0x8005) of part 0 go to
// part 1.
TEST_F(ExecTest, CoupledRequestsOfPartZeroArePerformedByPartOne) {
  struct Case {
    SUpdateRequest raised;     // on part 0
    SUpdateRequest performed;  // by part 1
  };
  const Case cases[] = {
      {UPD_SET_DEVICE, UPD_COUPLED_SET_DEVICE},
      {UPD_BUS_TRIGGER, UPD_BUS_TRIGGER},
      {UPD_COUPLE_OFFSET, UPD_COUPLE_OFFSET},
      {UPD_MANUAL_TRIGGER, UPD_MANUAL_TRIGGER},
  };
  coupling_state::putPartsCoupled(instr->image(), 1);
  // Part 1's requests as its update starts.
  SUPDATE_FLAG partOne;
  bool partOneSeen = false;
  instr->setUpdatePassWatcher([&](std::uint16_t part, SUPDATE_FLAG& f) {
    if (part == 1 && !std::exchange(partOneSeen, true)) partOne = f;
  });
  for (const Case& c : cases) {
    instr->resetUpdateFlags();
    partOneSeen = false;
    instr->updateFlag(0).raise(c.raised);
    instr->updateHw();
    EXPECT_TRUE(partOne.isPending(c.performed)) << int(c.raised.byte) << "." << int(c.raised.mask);
    EXPECT_TRUE(instr->updateFlag(0).nothingPending());
    EXPECT_TRUE(instr->updateFlag(1).nothingPending());
    EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);
  }
}

TEST_F(ExecTest, UpdateErrorRowsAreQueued) {
  // A bus trigger with a bus event source is refused (row 16); the update goes on with
  // the requests left, and the part is done within the same message.
  send(":INIT:CONT:ENAB:SOUR BUS");
  int passes = 0;
  instr->setUpdatePassWatcher([&](std::uint16_t part, SUPDATE_FLAG&) { passes += part == 0 ? 1 : 0; });
  instr->updateFlag(0).raise(UPD_PART_TRAIN);
  send(":TRIG:SOUR BUS");
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(instr->updateFlag(0).nothingPending());
  EXPECT_EQ(send(":SYST:ERR?;:SYST:ERR?"), "-221, Settings conflict;0, No error");
}

TEST_F(ExecTest, DeferredErrorQueryReportsErrorsOfTheUpdate) {
  // A pending trigger source of the bus with an event source of the bus: refused.
  send(":INIT:CONT:ENAB:SOUR BUS");
  EXPECT_EQ(send(":SYST:ERR?;:TRIG:SOUR BUS"), "-221, Settings conflict");
}

TEST_F(ExecTest, AnUpdateThatNeverEndsIsCutOff) {
  // Part 0 of a coupled pair asks for a set-device at every pass, which part 1 performs:
  // part 0's passes never end.
  coupling_state::putPartsCoupled(instr->image(), 1);
  int passes = 0;
  instr->setUpdatePassWatcher([&](std::uint16_t part, SUPDATE_FLAG& f) {
    if (part != 0) return;
    ++passes;
    f.raise(UPD_SET_DEVICE);
  });
  const std::uint64_t before = clock.nowMs();
  instr->updateHw();
  EXPECT_EQ(passes, CInstrument::kMaxUpdatePasses);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 1);
  EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), 117);
  EXPECT_TRUE(instr->updateFlag(1).nothingPending());
  // The lock was let go for a millisecond between passes.
  EXPECT_GE(clock.nowMs() - before, static_cast<std::uint64_t>(CInstrument::kMaxUpdatePasses - 1));
}

TEST_F(ExecTest, CouplingBatchEndingInATransferRunsNoUpdate) {
  int passes = 0;
  instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) { ++passes; });
  const auto raiseBoth = [this]() {
    for (std::uint16_t p = 0; p < 2; ++p) instr->updateFlag(p).raise(UPD_PART_TRAIN);
  };
  raiseBoth();
  TCQUEUEOF<CEXE_CMD> q;
  q.AppendItem(command(1337, false, kCmdOriginMasterXfer));
  EXPECT_EQ(CouplingAttributeCallback(q, nullptr, 0, 1), 0);
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(instr->updateFlag(0).nothingPending());  // pending requests were dropped

  raiseBoth();
  q.AppendItem(command(1337, false, kCmdOriginMasterXfer));
  EXPECT_EQ(CouplingAttributeCallback(q, nullptr, 0, 0), 0);
  EXPECT_EQ(passes, 2);
}

// ---- forwarding ------------------------------------------------------------------------------

TEST_F(ExecTest, ForwardingDecisionByLinkStatusAndOrigin) {
  struct Case {
    std::uint16_t link;
    std::uint16_t id;
    std::int32_t origin;
    std::int16_t code;
    std::uint16_t fastId;  // of the prepared record
  };
  const Case cases[] = {
      {0, 1055, kCmdOriginScpi, 0, 0},
      {1, 1055, kCmdOriginScpi, 1, 1510},
      {1, 1055, kCmdOriginPanel, 1, 1510},
      {1, 1055, kCmdOriginMaster, 0, 0},
      {1, 1055, kCmdOriginSync, 0, 0},
      {1, 1026, kCmdOriginScpi, 1, 0},  // shared, never sent
      {1, 1002, kCmdOriginScpi, 0, 0},  // not shared
      {2, 1055, kCmdOriginScpi, -1, 0},
      {2, 1055, kCmdOriginPanel, -1, 0},
      {2, 1055, kCmdOriginMaster, 0, 0},
      {2, 1055, kCmdOriginMasterXfer, 0, 0},
      {2, 1026, kCmdOriginScpi, -1, 0},
      {2, 1510, kCmdOriginScpi, -1, 0},
      {2, 1596, kCmdOriginScpi, -1, 0},
      {2, 1597, kCmdOriginScpi, 0, 0},
      {2, 1002, kCmdOriginScpi, 0, 0},
      {3, 1055, kCmdOriginScpi, 0, 0x7777},  // left as it was
  };
  for (const Case& c : cases) {
    CEXE_CMD cmd = command(c.id, false, c.origin);
    fastCmd_t fast;
    fast.setId(0x7777);
    EXPECT_EQ(instr->prepareCmdCode4Slave(c.link, &cmd, &fast), c.code) << c.link << "/" << c.id << "/" << c.origin;
    EXPECT_EQ(fast.id(), c.fastId) << c.link << "/" << c.id << "/" << c.origin;
    if (c.code == 1) {
      EXPECT_EQ(fast.flag(), fastCmd_t::kFlagForwarded);
    }
  }
}

TEST_F(ExecTest, SlaveReportsAConflictForRemoteSharedSettings) {
  coupling_state::putXInstStatus(instr->image(), 2);
  send("*TRG");  // shared (never sent): conflict, still executed
  EXPECT_TRUE(instr->requestsSinceReset(0).isPending(UPD_BUS_TRIGGER));
  EXPECT_EQ(send(":SYST:ERR?"), "-221, Settings conflict");

  S_SetAttArgs set;
  set.cmdId = 1337;
  EXPECT_EQ(instr->SetAttribute(&set, true), 0);  // the front panel may

  TCQUEUEOF<CEXE_CMD> q;
  q.AppendItem(command(1337, false, kCmdOriginMaster));
  CouplingAttributeCallback(q, nullptr, 0, 1);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);

  // The manual trigger is the master's in a slave.
  instr->resetUpdateFlags();
  instr->SetAttribute(&(set = S_SetAttArgs{2023, SENDER_GUI, nullptr, 0}), true);
  EXPECT_FALSE(instr->updateFlag(0).isPending(UPD_MANUAL_TRIGGER));
  coupling_state::putXInstStatus(instr->image(), 0);
  instr->SetAttribute(&set, true);
  EXPECT_TRUE(instr->updateFlag(0).isPending(UPD_MANUAL_TRIGGER));
}

// ---- the query tail --------------------------------------------------------------------------

TEST_F(ExecTest, QueryTailSetsTheQueryErrorBitOnlyForRealFailures) {
  signed char buf[64];
  // A setting-only command: "N/A", row 121, no status bit, no queued row.
  EXPECT_EQ(instr->doQuery(command(1016), buf, sizeof buf, nullptr, 0), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "N/A");
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, 0);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);

  // An answer that does not fit a 3-byte buffer: row 120, text kept cut, status bit.
  EXPECT_EQ(instr->doQuery(command(1332), buf, 3, nullptr, 0), 41);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "Ka");
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, CIEEE4882::kEsrQueryError);

  // In a bigger buffer that is still too small the answer becomes "N/A".
  EXPECT_EQ(instr->doQuery(command(1332), buf, 10, nullptr, 0), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "N/A");
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, CIEEE4882::kEsrQueryError);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);

  // Id 0 answers nothing and notes nothing.
  EXPECT_EQ(instr->doQuery(command(0), buf, sizeof buf, nullptr, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "");
  EXPECT_EQ(esr(), 0);
}

// ---- internal and parser-error ids -----------------------------------------------------------

TEST_F(ExecTest, ParserErrorIdsQueueTheirRows) {
  struct Case {
    std::uint16_t id, row;
  };
  for (const Case& c : {Case{9990, 7}, Case{9991, 12}, Case{9992, 17}, Case{9993, 5}, Case{9994, 6},
                        Case{9996, 4}, Case{9997, 3}, Case{9999, 1}, Case{9995, 1}, Case{9998, 1}}) {
    instr->doCommand(command(c.id));
    EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), c.row) << c.id;
  }
  instr->doCommand(command(0));
  EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), 0);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 10);
}

TEST_F(ExecTest, InternalSettingsAndQueries) {
  struct Case {
    std::uint16_t id;
    std::uint32_t value;
    std::uint16_t row;  // queued by the setting
    const char* answer; // of the query afterwards
  };
  const Case cases[] = {
      {2003, 3, 17, "1"},   {2003, 2, 0, "2"},   {2000, 2, 0, "0"},    {2000, 7, 18, "0"},
      // The run mode itself is derived by the hardware update; this image has no memory
      // behind its segment tables.
      // The standard wave before any build: no points, the initial sample clock.
      {2000, 0, 0, "0"},    {2001, 0, 1, "0"}, {2002, 0, 1, "50.000"}, {2010, 0, 1, "2.300000000e+09"},
      {2022, 0, 1, "0"},    {2062, 0, 116, "N/A"}, {2024, 0, 1, "N/A"},
      {1011, 0, 0, "N/A"},
  };
  signed char buf[64];
  for (const Case& c : cases) {
    CEXE_CMD cmd = command(c.id);
    cmd.arg[0].ulVal = c.value;
    instr->doCommand(cmd);
    EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), c.row) << c.id << "=" << c.value;
    instr->doQuery(command(c.id), buf, sizeof buf, nullptr, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), c.answer) << c.id;
  }
}

TEST_F(ExecTest, RunModeChangeRaisesItsRequest) {
  CEXE_CMD cmd = command(2000);
  cmd.arg[0].usVal = 1;
  instr->init(false);  // continuous
  instr->image().setActiveChannel(4);
  instr->doCommand(cmd);
  EXPECT_EQ(instr->updateFlag(1).runModeField(), 1);
  EXPECT_EQ(instr->updateFlag(0).runModeField(), 0);
  instr->resetUpdateFlags();
  instr->doCommand(cmd);  // unchanged
  EXPECT_TRUE(instr->updateFlag(1).nothingPending());
}

TEST(CommandNames, ByIdRange) {
  char expected[32];
  ASSERT_TRUE(CInvParserTable::GetInstance().GetScpiCmdStr(1289, expected, sizeof expected, true));
  EXPECT_STREQ(CInstrument::GetCmdName(2121), expected);
  ASSERT_TRUE(CInvParserTable::GetInstance().GetScpiCmdStr(1270, expected, sizeof expected, true));
  EXPECT_STREQ(CInstrument::GetCmdName(9998), expected);
  EXPECT_STREQ(CInstrument::GetCmdName(2099), "???");
  EXPECT_STREQ(CInstrument::GetCmdName(2300), "GUI_OUTPUT_COUPLING_OBSOLETE");
  EXPECT_STREQ(CInstrument::GetCmdName(4003), "GUI_STD_PERIOD");
  EXPECT_STREQ(CInstrument::GetCmdName(5), "??");
  EXPECT_EQ(CInstrument::CmdCodeToFlashCode(2122), 'G');
  EXPECT_EQ(CInstrument::CmdCodeToFlashCode(1292), 'H');
  EXPECT_EQ(CInstrument::CmdCodeToFlashCode(1293), 0);
}

}  // namespace

namespace {

// ---- qualifiers and tagged answers ---------------------------------------------------------------

TEST_F(ExecTest, QualifiedQueriesAreAnsweredByTheResolver) {
  const std::string max = send(":FREQ:RAST? MAX");
  EXPECT_NE(max, "N/A");
  EXPECT_EQ(max.find('e'), max.size() - 4) << max;  // a number in exponent form
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, 0);

  // A qualifier for a feature that needs the digital board: "N/A" and its row.
  signed char buf[32];
  CEXE_CMD cmd = command(1206);
  cmd.flag[0] = kQualMin;
  EXPECT_EQ(instr->doQuery(cmd, buf, sizeof buf, nullptr, 0), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "N/A");
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, CIEEE4882::kEsrQueryError);
}

TEST_F(ExecTest, FrontPanelGetsTaggedValues) {
  struct Case {
    std::uint16_t id;
    std::uint8_t tag;
    std::uint32_t value;
  };
  instr->AddErrorFor(SENDER_GUI, 17);
  send("*SRE 32");
  for (const Case& c : {Case{1270, kGenAttU16, 17}, Case{1270, kGenAttU16, 0}, Case{2003, kGenAttU8, 1},
                        Case{1330, kGenAttU16, 32}, Case{1334, kGenAttU8, 0x10}, Case{1335, kGenAttU16, 0}}) {
    S_GenAtt atts[2];
    atts[1].SetTag(9);  // elements are cleared before the answer
    S_GetAttArgs get;
    get.cmdId = c.id;
    get.atts = atts;
    get.nAtts = 2;
    instr->GetAttribute(&get, 0xFFFF);
    EXPECT_EQ(atts[0].Tag(), c.tag) << c.id;
    const std::uint32_t v = c.tag == kGenAttU8 ? atts[0].Value<std::uint8_t>() : atts[0].Value<std::uint16_t>();
    EXPECT_EQ(v, c.value) << c.id;
    EXPECT_EQ(atts[1].Tag(), kGenAttNone) << c.id;
  }
}

}  // namespace

namespace {

TEST_F(ExecTest, DigitalPodParametersNeedTheDigitalBoard) {
  instr->doCommand(command(2062));
  EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), 116);
  EXPECT_EQ(instr->SetDevDigitalOpt(1, false), 1);
  instr->doCommand(command(2062));
  EXPECT_EQ(instr->GetLastCmdError(SENDER_REMOTE), 0);
  EXPECT_EQ(instr->dwlDatParms().type, DDT_GUI_CH_PARAM_TBL);
  EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC);
  EXPECT_EQ(instr->SetDevDigitalOpt(2, false), 2);
}

}  // namespace

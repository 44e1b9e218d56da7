// Remote messages through the command callback: common commands, the error query,
// answer joining and the per-sender error queues.
#include <cstring>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/tests/exec/ExecFixture.h"
#include "platform/fpga/sim_rig.h"

namespace {

// The *IDN? serial comes from the EEPROM through the opened register window: 1234 is zero-padded
// to ten digits, and a blank chip gives ten zeros. Once the window is closed the answer is "N/A"
// and the query-error bit is set.
TEST_F(ExecTest, IdentificationFromTheEeprom) {
  platform::fpga::SimRig rig;
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
  // This reader replaces the fixture's fixed 1234, so the serial is read from the chip.
  instr->setSerialReader(CInstrument::ReadEepromSerial);
  platform::fpga::FactoryIdentity id;
  id.serialNumber = 1234;
  rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
  EXPECT_EQ(send("*IDN?"), "Kavor Electronics,RV5730D,0000001234,2.25");
  rig.fpga.setEepromWords(platform::fpga::blankEeprom());
  EXPECT_EQ(send("*IDN?"), "Kavor Electronics,RV5730D,0000000000,2.25");
  CCntrlReg::closeMsgBasePort();
  // No register window: there is no serial number to report.
  EXPECT_EQ(send("*IDN?"), "N/A");
  EXPECT_EQ(esr() & CIEEE4882::kEsrQueryError, CIEEE4882::kEsrQueryError);
}

TEST_F(ExecTest, OptionsAnswer) {
  struct Case {
    const char* mem;
    const char* dig;
    const char* answer;
  };
  // The memory text chooses 4016 or 4032, and a digital text of "1 " appends D. A memory text of
  // "2 " also gives 4016, and with no texts the answer is "N/A".
  for (const Case& c : {Case{"0 ", "0 ", "4016"}, Case{"1 ", "0 ", "4032"}, Case{"1 ", "1 ", "4032D"},
                        Case{"2 ", "1 ", "4016D"}}) {
    options = CInstrument::OptionTexts{c.mem, c.dig};
    EXPECT_EQ(send("*OPT?"), c.answer) << c.mem << "/" << c.dig;
  }
  options.reset();
  EXPECT_EQ(send("*OPT?"), "N/A");
}

TEST_F(ExecTest, MessagesAndAnswers) {
  struct Case {
    const char* msg;
    const char* answer;
  };
  // The cases share one executor, so each one sees the state left by the one before. *IDN and
  // :SYST:ERR without a question mark each queue -100, which the next :SYST:ERR? reads. *ESE 256
  // keeps the earlier 36, and joined answers come back in query order, separated by ';'.
  const Case cases[] = {
      {":SYST:ERR?", "0, No error"},
      {"*CLS", ""},
      {":FOO;:SYST:ERR?", "-100, Command error"},
      {"*RST;*OPC?", "1"},
      {"*IDN?;*OPC?", "Kavor Electronics,RV5730D,0000001234,2.25;1"},
      {":SYST:ERR?;*IDN?", "Kavor Electronics,RV5730D,0000001234,2.25;0, No error"},
      {"*TST?;*TST?", "0;0"},
      {"*IDN", ""},
      {":SYST:ERR?", "-100, Command error"},
      {":SYST:ERR", ""},
      {":SYST:ERR?;:SYST:ERR?", "-100, Command error;0, No error"},
      {"*ESE 36;*ESE?", "36"},
      {"*ESE 256;*ESE?", "36"},
      {"*ESE 0", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(send(c.msg), c.answer) << c.msg;
  // Every queued row has been read out by the last query.
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);
}

TEST_F(ExecTest, ServiceRequestEnableRefusesBitSix) {
  // Value 64 is dropped, leaving 0 with no error queued; 300 leaves the earlier 32.
  EXPECT_EQ(send("*SRE 64;*SRE?"), "0");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  EXPECT_EQ(send("*SRE 32;*SRE?"), "32");
  EXPECT_EQ(send("*SRE 300;*SRE?"), "32");
}

// *ESR? clears what it returns: *OPC gives 1 once, a command error gives 32, and *CLS clears the
// register.
TEST_F(ExecTest, EventStatusReadClears) {
  send("*OPC");
  EXPECT_EQ(send("*ESR?"), "1");
  EXPECT_EQ(send("*ESR?"), "0");
  send(":FOO");  // command error
  EXPECT_EQ(send("*ESR?"), "32");
  send("*CLS");
  EXPECT_EQ(send("*ESR?"), "0");
}

TEST_F(ExecTest, StatusByteFollowsTheErrorQueue) {
  // Bit 16 stays set throughout, and a queued error adds 4. After *SRE 16 the summary bit 64
  // appears (16+4+64 = 84) and stays after the queue empties (80).
  EXPECT_EQ(send("*STB?"), "16");
  send(":FOO");
  EXPECT_EQ(send("*STB?"), "20");
  send("*SRE 16");
  EXPECT_EQ(send("*STB?"), "84");
  send(":SYST:ERR?");
  EXPECT_EQ(send("*STB?"), "80");
}

TEST_F(ExecTest, ResetRaisesTheStandardAndDummyWaveRequests) {
  instr->resetUpdateFlags();
  EXPECT_EQ(send("*RST"), "");
  // *RST raises the standard wave, both amplitude and offset requests and the dummy wave in both
  // parts; :RES is checked only for part 1's dummy wave.
  for (std::uint16_t part = 0; part < 2; ++part) {
    const SUPDATE_FLAG f = instr->requestsSinceReset(part);
    EXPECT_TRUE(f.isPending(UPD_STD_WAVE));
    EXPECT_TRUE(f.isPending(UPD_AMPL_OFFS_CH0));
    EXPECT_TRUE(f.isPending(UPD_AMPL_OFFS_CH1));
    EXPECT_TRUE(f.isPending(UPD_DUMMY_WAVE));
  }
  instr->resetUpdateFlags();
  EXPECT_EQ(send(":RES"), "");
  EXPECT_TRUE(instr->requestsSinceReset(1).isPending(UPD_DUMMY_WAVE));
}

TEST_F(ExecTest, TriggerRequestsABusTriggerInTheActivePart) {
  send("*TRG");
  EXPECT_TRUE(instr->requestsSinceReset(0).isPending(UPD_BUS_TRIGGER));
  EXPECT_FALSE(instr->requestsSinceReset(1).isPending(UPD_BUS_TRIGGER));
  instr->resetUpdateFlags();
  // With the default active channel the trigger lands in part 0; after channel 3 is made active it
  // lands in part 1.
  instr->image().setActiveChannel(3);
  send("*TRG");
  EXPECT_TRUE(instr->requestsSinceReset(1).isPending(UPD_BUS_TRIGGER));
}

TEST_F(ExecTest, PackageAnnouncementsHaveNoQuery) {
  // The firmware and FPGA data headers announce a block; their query takes the default:
  // "N/A", logged as not applicable, without the query-error bit.
  for (const char* query : {":SYST:FIRM:DATA?", ":SYST:FIRM:FPGA:DATA?"}) {
    SCOPED_TRACE(query);
    testing::internal::CaptureStdout();
    EXPECT_EQ(send(std::string("*CLS;") + query), "N/A");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("failed at line"), std::string::npos) << log;
    EXPECT_NE(log.find(": data not applicable."), std::string::npos) << log;
    EXPECT_EQ(send("*ESR?"), "0");
    EXPECT_EQ(send(":SYST:ERR?"), "0, No error");  // a query queues nothing
  }
  // The setting form (its block follows) announces the package.
  std::uint16_t type = 0, mode = 0;
  // Sent as a setting, 1325 sets the download parameters to DDT_UPDATE_FPGA from DAT_SRC_PC.
  instr->doCommand(command(1325));
  instr->GetDwlDatParams(&type, &mode);
  EXPECT_EQ(type, DDT_UPDATE_FPGA);
  EXPECT_EQ(mode, DAT_SRC_PC);
}

TEST_F(ExecTest, ParserErrorsAreReportedInOrder) {
  // A bad header and a bad suffix in one message report their rows in order.
  send(":FOO;*ESE 1 V;*ESE 2");
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 2);
  EXPECT_EQ(send(":SYST:ERR?"), "-100, Command error");
  EXPECT_NE(send(":SYST:ERR?"), "0, No error");
  EXPECT_EQ(send("*ESE?"), "2");
}

TEST_F(ExecTest, LongMessageIsKeptOnlyWhileItRuns) {
  const std::string msg(400, 'x');
  // The 400-character message sits in m_currScpi only while it runs and is cleared afterwards; its
  // unknown header queues one row.
  send(msg);
  EXPECT_EQ(m_currScpi[0], '\0');
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 1);
}

TEST_F(ExecTest, NoExecutorEmptiesTheAnswer) {
  // With no executor the answer is emptied, the coupling callback returns -1 and clears its
  // buffer's first byte, and a null message returns 0.
  gb_pCInstrument = nullptr;
  EXPECT_EQ(send("*IDN?"), "");
  TCQUEUEOF<CEXE_CMD> q;
  signed char buf[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(CouplingAttributeCallback(q, buf, sizeof buf, 1), -1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(SendToParser(nullptr, nullptr, 0), 0);
}

// ---- joining answers -----------------------------------------------------------------------

TEST_F(ExecTest, SmallBuffersKeepTheNumberOfFields) {
  struct Case {
    const char* msg;
    std::uint32_t size;
    const char* answer;
  };
  // Answers are cut so that every separator survives. Size 6 fits "0;0;0" with its terminator,
  // size 5 drops the last field's text, size 3 keeps only ";;", and size 1 holds only the
  // terminator. An *IDN? answer too long for 8 or 20 bytes becomes "N/A".
  const Case cases[] = {
      {"*TST?;*TST?;*TST?", 6, "0;0;0"},
      {"*TST?;*TST?;*TST?", 5, "0;0;"},
      {"*TST?;*TST?;*TST?", 3, ";;"},
      {"*TST?;*TST?", 2, ";"},
      {"*TST?", 1, ""},
      {"*IDN?", 8, "N/A"},
      {"*IDN?;*TST?", 20, "N/A;0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(c.msg, c.size), c.answer) << c.msg << " in " << c.size;
  }
}

TEST_F(ExecTest, EmptyAnswerBecomesOneBlank) {
  // A query with no text answers one blank when the buffer holds it and its terminator, and only
  // the terminator in 1 byte; the queue is emptied each time.
  for (std::uint32_t size : {1024u, 2u, 1u}) {
    TCQUEUEOF<CEXE_CMD> q;
    q.AppendItem(command(2064, true));  // a query that answers no text
    std::vector<signed char> buf(size, 'x');
    instr->getSetAttribute(q, buf.data(), size, 0, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf.data()), size > 1 ? " " : "") << size;
    EXPECT_EQ(q.GetSize(), 0u);
  }
  // Afterwards the download parameters read DDT_LIN_PATTERN_TBL from DAT_SRC_NATIVE.
  EXPECT_EQ(instr->dwlDatParms().type, DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_NATIVE);
}

TEST_F(ExecTest, LastErrorIsTheLastSettingsOwn) {
  TCQUEUEOF<CEXE_CMD> q;
  q.AppendItem(command(2099));  // unknown: row 1
  CEXE_CMD ese = command(1328);
  ese.arg[0].usVal = 4;
  q.AppendItem(ese);
  std::uint16_t last = 99;
  // last gets the row of the queue's final setting. Unknown followed by 1328 gives 0, and 1328
  // followed by unknown gives 1; only the unknown id adds to the queue.
  instr->getSetAttribute(q, nullptr, 0, 0, &last);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 1);

  q.AppendItem(ese);
  q.AppendItem(command(2099));
  instr->getSetAttribute(q, nullptr, 0, 0, &last);
  EXPECT_EQ(last, 1);
}

// ---- senders -----------------------------------------------------------------------------------

TEST_F(ExecTest, FrontPanelHasItsOwnQueue) {
  S_SetAttArgs set;
  set.cmdId = 2099;  // no such setting
  // A front-panel setting of an unknown id queues row 1 on the GUI queue only, and the current
  // sender stays the remote one.
  EXPECT_EQ(instr->SetAttribute(&set, true), 1);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 1);
  EXPECT_EQ(instr->GetLastCmdError(SENDER_GUI), 1);
  EXPECT_EQ(instr->GetCurrCmdSender(), SENDER_REMOTE);
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");

  // Nine values: "Parameter not allowed", no command, the update still runs: one pass
  // of each part.
  int passes = 0;
  instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) { ++passes; });
  _ALL_TYPE_ values[9] = {};
  set.cmdId = 2003;
  set.values = values;
  set.count = 9;
  // With the flag false the update still runs after the refused setting, one pass per part.
  EXPECT_EQ(instr->SetAttribute(&set, false), 6);
  EXPECT_EQ(passes, 2);

  // A good setting reports 0 although the queue still holds the earlier rows.
  values[0].ulVal = 2;
  set.count = 1;
  // With the flag true no update runs. The good value sets hUnit to 2, and the GUI queue still
  // holds both earlier rows.
  EXPECT_EQ(instr->SetAttribute(&set, true), 0);
  EXPECT_EQ(instr->guiInfo().hUnit, 2u);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 2);

  EXPECT_EQ(passes, 2);  // no update without being asked

  // Without arguments: just the update.
  EXPECT_EQ(instr->SetAttribute(nullptr, false), 0);
  EXPECT_EQ(passes, 4);
}

TEST_F(ExecTest, RemoteInterfaceErrorsGoToTheRemoteQueue) {
  S_SetAttArgs set;
  set.cmdId = 2099;
  instr->SetAttribute(&set, true);
  // Row 124 for the remote sender reads as -899 and sets the device-error bit, while the GUI's row
  // stays on its own queue.
  instr->AddErrorFor(SENDER_REMOTE, 124);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 1);
  EXPECT_EQ(send(":SYST:ERR?"), "-899, communication error");
  EXPECT_EQ(esr() & CIEEE4882::kEsrDeviceError, CIEEE4882::kEsrDeviceError);
}

TEST_F(ExecTest, FrontPanelQueryForAnotherChannel) {
  signed char text[32] = {};
  S_GetAttArgs get;
  get.cmdId = 2003;
  get.text = text;
  get.textSize = sizeof text;
  // Querying 2003 for channel 3 answers "1" and leaves channel 1 as the user's active channel.
  EXPECT_EQ(instr->GetAttribute(&get, 3), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "1");
  EXPECT_EQ(instr->GetUserActiveChannel(), 1);

  get.cmdId = 1270;  // the front panel's own queue
  instr->AddErrorFor(SENDER_GUI, 17);
  // Query 1270 with 0xFFFF takes row 17 off the front panel's queue and answers it as text.
  EXPECT_EQ(instr->GetAttribute(&get, 0xFFFF), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "-222, Data out of range");
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 0);

  get.count = 9;
  // Nine values make a query return 6, as they do for a setting; a null argument returns 0.
  EXPECT_EQ(instr->GetAttribute(&get, 0xFFFF), 6);
  EXPECT_EQ(instr->GetAttribute(nullptr, 1), 0);
}

TEST_F(ExecTest, InitEmptiesTheQueuesAndRunsOneUpdate) {
  send(":FOO");
  instr->AddErrorFor(SENDER_GUI, 17);
  // init(true) clears both queues and the GUI's last error, raises the dummy wave in both parts
  // and runs the update, so nothing stays pending.
  instr->init(true);
  for (std::uint16_t p = 0; p < 2; ++p) {
    EXPECT_TRUE(instr->requestsSinceReset(p).isPending(UPD_DUMMY_WAVE)) << p;
    EXPECT_TRUE(instr->updateFlag(p).nothingPending()) << p;
  }
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 0);
  EXPECT_EQ(instr->GetLastCmdError(SENDER_GUI), 0);
}

TEST_F(ExecTest, DeviceStateRecord) {
  char buf[9];
  // The record needs 9 bytes, eight characters plus the terminator; with 8 bytes the call returns
  // 115.
  EXPECT_EQ(instr->GetDevState(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "AAAAAA==");
  EXPECT_EQ(instr->GetDevState(buf, 8), 115);
}

}  // namespace

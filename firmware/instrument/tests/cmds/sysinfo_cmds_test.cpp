// System information: version, build time, model, revision code, FPGA revision and
// temperature; the identity fields in the EEPROM; the installed options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/remotecore/CIEEE4882.h"

namespace cmds_test {
namespace {

using platform::fpga::EepromFault;

// A front-panel query: its text, its first answer value, and whether it set the
// query-error bit.
struct PanelAnswer {
  // The text the query wrote into its 128-byte buffer, read as a C string; an answer that fills
  // the buffer has no terminator.
  std::string text;
  S_GenAtt att;
  bool queryError = false;
};

// Adds two helpers to the command fixture: front-panel attribute queries and the set of update
// requests a re-initialisation raises.
class SysInfoTest : public CmdsTest {
 protected:
  // Asks for a single attribute, so only the first value of the answer is kept.
  PanelAnswer panel(std::uint16_t id) {
    PanelAnswer a;
    signed char text[128] = {};
    S_GetAttArgs get;
    get.cmdId = id;
    get.atts = &a.att;
    get.nAtts = 1;
    get.text = text;
    get.textSize = sizeof text;
    // The read before the call discards its value, so the query-error bit tested afterwards can be
    // credited to this GetAttribute call.
    CIEEE4882::GetInstance()->GetESRReg();
    instr->GetAttribute(&get, 0xFFFF);
    a.text = reinterpret_cast<const char*>(text);
    a.queryError = (CIEEE4882::GetInstance()->GetESRReg() & CIEEE4882::kEsrQueryError) != 0;
    return a;
  }
  // The standard-waveform requests that follow a re-initialisation of the image (the
  // requests seen so far are reset).
  Flags reinitRequests() {
    // Both parts' flags are saved before the reset and put back afterwards, so the caller's
    // pending requests survive the probe.
    SUPDATE_FLAG saved[2] = {instr->updateFlag(0), instr->updateFlag(1)};
    instr->resetUpdateFlags();
    // Only the flags this call raises remain to be read by flags().
    instr->SetStdWaveUpdateFlags();
    const Flags f = flags();
    instr->updateFlag(0) = saved[0];
    instr->updateFlag(1) = saved[1];
    return f;
  }
};

TEST_F(SysInfoTest, SystemInformationAnswers) {
  // Several queries joined by ';' answer in one line, also joined by ';'.
  EXPECT_EQ(send(":SYST:VERS?;:SYST:INF:MOD?;:SYST:INF:FIRM:SVN?;:SYST:TEMP?"), "2.25;RV5730D;7132;25.000");
  // The revision text is the low byte of the version word in hundredths, for example 0x82 = 130
  // gives "1.30". 0x1219 gives "0.25", the same as 0x0019, so the high byte does not show.
  const struct {
    std::uint16_t word;
    const char* text;
  } revisions[] = {{0x0000, "0.00"}, {0x0005, "0.05"}, {0x0019, "0.25"}, {0x0082, "1.30"}, {0x00FF, "2.55"},
                   {0x1219, "0.25"}};
  for (const auto& r : revisions) {
    rig.fpga.setVersionWord(0, r.word);
    EXPECT_EQ(send(":SYST:INF:HARD:FPGA?"), r.text) << r.word;
  }
  send("*CLS");
  // Setting forms of these queries without a value give the missing-parameter error that
  // :SYST:ERR? reports.
  EXPECT_EQ(send(":SYST:VERS 3;:SYST:TEMP 1;:SYST:ERR?"), "-109, missing parameter");
}


TEST_F(SysInfoTest, CalibrationDateAndSerialNumberInTheEeprom) {
  EXPECT_EQ(send(":SYST:INF:SER?;:SYST:INF:CAL?"), "0000000000;01-JAN-1900");
  EXPECT_EQ(send(":SYST:INF:CAL 05-MAR-2019;:SYST:INF:CAL?"), "05-MAR-2019");
  // Leading digits are parsed and trailing text dropped, so "0099abc" stores 99. Text without
  // digits stores 0 with no error. Values of 2^32 or more and negative values are refused with
  // -222, and a refused value leaves the earlier serial in place.
  const struct {
    const char* text;
    const char* answer;
    int error;
  } serials[] = {{"99", "0000000099", 0},           {"0099abc", "0000000099", 0},
                 {"abc", "0000000000", 0},          {"1234", "0000001234", 0},
                 {"4294967295", "0000001234", -222},  // the erased word would read back as no serial
                 {"4294967294", "4294967294", 0},
                 {"4294967296", "4294967294", -222}, {"-1", "4294967294", -222}};
  for (const auto& c : serials) {
    send("*CLS");
    EXPECT_EQ(send(std::string(":SYST:INF:SER \"") + c.text + "\";:SYST:INF:SER?"), c.answer) << c.text;
    EXPECT_EQ(errors(), c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error}) << c.text;
  }
}


TEST_F(SysInfoTest, HardwareVersionTexts) {
  const struct {
    const char* text;
    const char* answer;
    int error;
  } cases[] = {{"C", "C", 0}, {"2B", "2B", 0}, {"TBD", "TBD", 0}, {"TBX", "TBD", -224},
               {"ABC", "TBD", -224}, {"\"B-\"", "TBD", -224}};
  for (const auto& c : cases) {
    send("*CLS");
    EXPECT_EQ(send(std::string(":SYST:INF:HARD ") + c.text + ";:SYST:INF:HARD?"), c.answer) << c.text;
    EXPECT_EQ(errors(), c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error}) << c.text;
  }
  // An empty or missing text (the front panel's record) is refused too.
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    // The front-panel record carries its text as a pointer, so an empty text and a null pointer
    // both reach the handler.
    _ALL_TYPE_ v{};
    v.pStr = text;
    run(1276, v);
    EXPECT_EQ(errors(), std::vector<int>{-224});
  }
}

TEST_F(SysInfoTest, FrontPanelValuesOfTheVersionTexts) {
  // Panel id 1272 answers the version both as text and as a float.
  const PanelAnswer version = panel(1272);
  EXPECT_EQ(version.text, "2.25");  // the text stays as it is
  EXPECT_EQ(version.att.Tag(), kGenAttFloat);
  EXPECT_FLOAT_EQ(version.att.Value<float>(), 2.25f);

  const PanelAnswer svn = panel(1281);
  EXPECT_EQ(svn.text, "7132");
  EXPECT_EQ(svn.att.Tag(), kGenAttU64);
  EXPECT_EQ(svn.att.Value<std::uint64_t>(), 7132u);  // one revision: the second word is 0

  instr->setBuildTimeText([] { return "Dec 16 2019 18:40:02"; });
  const PanelAnswer built = panel(1280);
  EXPECT_EQ(built.text, "Dec 16 2019 18:40:02");
  EXPECT_EQ(built.att.Tag(), kGenAttS32);
  // The build-time text is parsed as universal time into seconds since the epoch.
  EXPECT_EQ(built.att.Value<std::int32_t>(), 1576521602);  // read as universal time
  EXPECT_FALSE(built.queryError);

  // A build-time text that does not parse: the text still answers, the value does not.
  instr->setBuildTimeText([] { return "16.12.2019"; });
  const PanelAnswer broken = panel(1280);
  EXPECT_EQ(broken.text, "16.12.2019");
  EXPECT_EQ(broken.att.Tag(), kGenAttNone);
  // A text that does not parse leaves the attribute untyped and sets the query-error bit.
  EXPECT_TRUE(broken.queryError);
  EXPECT_EQ(send(":SYST:INF:FIRM:DATE?"), "16.12.2019");
}

TEST_F(SysInfoTest, RefusedEepromWritesAreReported) {
  // Seeds known values so that the final query shows whether any refused write changed them.
  send(":SYST:INF:SER 77;:SYST:INF:CAL 05-MAR-2019;:SYST:INF:HARD C");
  ASSERT_EQ(errors(), std::vector<int>{});
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  for (const char* setting : {":SYST:INF:SER 99", ":SYST:INF:CAL 06-APR-2020", ":SYST:INF:HARD D"}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    send(setting);
    const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Each refused write reports code 36 and logs an ERR line, never the INF line of a stored
    // setting.
    EXPECT_EQ(errors(), codes({36})) << setting;
    EXPECT_NE(log.find("ERR: CInstrument::doCommand()"), std::string::npos) << setting;
    EXPECT_EQ(log.find("INF: CInstrument::doCommand()"), std::string::npos) << setting;
  }
  rig.fpga.setEepromFault(EepromFault::None);
  EXPECT_EQ(send(":SYST:INF:SER?;:SYST:INF:CAL?;:SYST:INF:HARD?"), "0000000077;05-MAR-2019;C");
}

TEST_F(SysInfoTest, MemoryOptionChangeReinitialisesOnce) {
  // *OPT? and the memory text agree: 4016 for 16M, and after the change 4032 for 32M.
  ASSERT_EQ(send("*OPT?;:SYST:INF:HARD:ARB?"), "4016;16M");
  send(":FREQ:RAST 1.2e9");
  instr->resetUpdateFlags();
  testing::internal::CaptureStdout();
  // The re-initialisation returns the sample clock to 1e9 and drops the 1.2e9 set just before.
  EXPECT_EQ(send(":SYST:INF:HARD:ARB 32M;*OPT?;:SYST:INF:HARD:ARB?;:FREQ:RAST?"), "4032;32M;1.00000000000e+09");
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("INF: CInstrument::doCommand() (line "), std::string::npos);
  EXPECT_NE(log.find("memory option stored: 32M (changed)"), std::string::npos);
  const std::string raised = show(flags());  // before reinitRequests() resets them
  EXPECT_EQ(raised, show(reinitRequests()));
  // The low byte of EEPROM word 4 holds the memory option as a character; 32M is stored as '1'.
  EXPECT_EQ(rig.fpga.eepromWords()[4] & 0xFF, '1');

  // The same option again: stored, nothing re-initialised.
  send(":FREQ:RAST 1.2e9");
  instr->resetUpdateFlags();
  EXPECT_EQ(send(":SYST:INF:HARD:ARB 32M;:FREQ:RAST?"), "1.20000000000e+09");
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(errors(), std::vector<int>{});

  // Texts compare by their first three characters; anything else is refused.
  EXPECT_EQ(send(":SYST:INF:HARD:ARB 16MB;:SYST:INF:HARD:ARB?"), "16M");
  instr->resetUpdateFlags();
  // 64M is refused with code 18; the option stays 16M and no requests are raised.
  EXPECT_EQ(send(":SYST:INF:HARD:ARB 64M;:SYST:INF:HARD:ARB?"), "16M");
  EXPECT_EQ(errors(), codes({18}));
  EXPECT_EQ(show(flags()), "");
}

TEST_F(SysInfoTest, DigitalBoardOption) {
  const struct {
    const char* text;
    const char* answer;
    int error;
    bool reinit;
  } cases[] = {{"YES", "YES", 0, true},     {"YES", "YES", 0, false},    {"NO", "NO", 0, true},
               {"NOPE", "NO", 0, false},    {"YE", "NO", -224, false},   {"MAYBE", "NO", -224, false}};
  for (const auto& c : cases) {
    instr->resetUpdateFlags();
    EXPECT_EQ(send(std::string(":SYST:INF:HARD:DIG ") + c.text + ";:SYST:INF:HARD:DIG?"), c.answer) << c.text;
    EXPECT_EQ(errors(), c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error}) << c.text;
    const std::string raised = show(flags());  // before reinitRequests() resets them
    EXPECT_EQ(raised, c.reinit ? show(reinitRequests()) : "") << c.text;
  }
}

TEST_F(SysInfoTest, OptionTheEepromRefusesIsNotApplied) {
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  send(":FREQ:RAST 1.2e9");
  instr->resetUpdateFlags();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The two settings add nothing to the answer. *OPT? keeps 4016, and the clock keeps 1.2e9
  // because nothing was re-initialised.
  EXPECT_EQ(send(":SYST:INF:HARD:ARB 32M;:SYST:INF:HARD:DIG YES;*OPT?;:FREQ:RAST?"), "4016;1.20000000000e+09");
  const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors(), codes({36, 36}));
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(log.find("INF: CInstrument::doCommand()"), std::string::npos);
  EXPECT_NE(log.find("ERR: CInstrument::doCommand() (line "), std::string::npos);
}

TEST_F(SysInfoTest, MemoryOptionOnlyTheEepromCanHold) {
  platform::fpga::EepromWords w = rig.fpga.eepromWords();
  // Only the low byte is replaced with '2'; the high byte of word 4 stays as read.
  w[4] = static_cast<std::uint16_t>((w[4] & 0xFF00) | '2');
  rig.fpga.setEepromWords(w);
  // Init reads the options again from the changed EEPROM words.
  img().m_devOpts.Init();
  const PanelAnswer a = panel(1277);
  // The option has no text for this value, so only the number 2 is answered.
  EXPECT_EQ(a.text, "");
  EXPECT_EQ(a.att.Tag(), kGenAttU16);
  EXPECT_EQ(a.att.Value<std::uint16_t>(), 2);
}

TEST_F(SysInfoTest, DownloadRecordSwitch) {
  EXPECT_EQ(send(":SYST:DOWN:REC DIS;:SYST:DOWN:REC?"), "DIS");
  EXPECT_EQ(errors(), std::vector<int>{});
  // Enabling is refused with code 18, and the switch stays at DIS.
  EXPECT_EQ(send(":SYST:DOWN:REC ENAB;:SYST:DOWN:REC?"), "DIS");  // no flash record on this instrument
  EXPECT_EQ(errors(), codes({18}));
}

TEST_F(SysInfoTest, LocalModeIsNotAvailable) {
  EXPECT_EQ(send(":SYST:LOC?"), "N/A");
  send(":SYST:LOC");
  EXPECT_EQ(errors(), codes({116}));
}

TEST_F(SysInfoTest, MemoryReportWithoutABuffer) {
  // The count of the whole text, nothing written.
  EXPECT_GT(instr->GetOSMemUseageInfo(nullptr, 64), 5);
  char buf[8] = "xxxxxxx";
  EXPECT_GT(instr->GetOSMemUseageInfo(buf, 0), 5);
  EXPECT_STREQ(buf, "xxxxxxx");
  char text[128];
  EXPECT_GT(instr->GetOSMemUseageInfo(text, sizeof text), 0);
  EXPECT_EQ(std::strncmp(text, "[VMS=", 5), 0) << text;
}

}  // namespace
}  // namespace cmds_test

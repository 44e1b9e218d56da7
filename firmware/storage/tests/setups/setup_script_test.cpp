// The configuration of a setup: "SETUP.TXT" written from the device API's answers and
// replayed through the translator, the sequence files of both parts.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/TextPattern.h"
#include "firmware/storage/tests/setups/SetupsFixture.h"

namespace {

using namespace setups_test;
namespace fs = std::filesystem;

constexpr const char* kBackup = "/media/storage/BACKUP/";

using found3::readFile;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::size_t indexOf(const std::vector<std::string>& ls, const std::string& prefix, std::size_t from = 0) {
  for (std::size_t i = from; i < ls.size(); ++i) {
    if (ls[i].rfind(prefix, 0) == 0) return i;
  }
  return std::string::npos;
}

class SetupScriptTest : public SetupsTest {
 protected:
  std::uint16_t store(std::uint16_t cell) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint16_t row = recall.Store(img(), 1, kBackup, cell, nullptr);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return row;
  }
  // A configuration archive for cell 5 holding `script` as its setup script, after the
  // closing lines of a stored script (the common parameters' power-up mode, then the
  // channel selection): a script without them is refused as cut.
  std::uint16_t replay(const std::string& script, const std::string& name = "SETUP.TXT") {
    writeFile(backup("SETUP5/INFO.TXT"), kConfigInfo);
    writeFile(backup("SETUP5/" + name), kClosingLines + script);
    return restore(5);
  }
  static constexpr const char* kConfigInfo = "DATA_TYPE: Config\nWAVE_DATA_FORMAT: U14\n";
  static constexpr const char* kClosingLines = ":SYST:POW DEF\n:INST:SEL 1\n";
  std::uint16_t restore(std::uint16_t cell) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::uint16_t row = recall.Restore(img(), 1, kBackup, cell, nullptr);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return row;
  }

  CStoreRecall recall;
  std::string out;
  std::string err;
};

TEST_F(SetupScriptTest, ScriptHoldsEveryChannelsSectionsInOrderAndTheTrailer) {
  start("B");  // board revision 0: the trigger input impedance answers "N/A"
  ASSERT_EQ(send(":INST:SEL 3;:SOUR:FREQ:CW 2e7;:INST:SEL 2"), "");
  ASSERT_EQ(store(3), 0) << err;
  const std::string text = readFile(backup("SETUP3/SETUP.TXT"));
  const std::string rule(64, '#');
  ASSERT_EQ(text.rfind("\n" + rule + "\n# Setup Config Script\n", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("# Config parameters read from: KAVOR RV5730D ver: 2.25\n"), std::string::npos);
  // Ends with the trailer selecting the channel that was active, then an empty line.
  const std::string trailer = "\n\n########### Select Channel 2 ###########\n\n:INST:SEL 2\n\n";
  ASSERT_GE(text.size(), trailer.size());
  EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);

  const std::vector<std::string> ls = lines(text);
  const std::vector<std::string> titles = {"# ARM Config:",          "# TRIG Config:",        "# Freq-Raster Config:",
                                           "# Marker Config:",       "# Standard-Wave Config:", "# Wave-Composer Config:",
                                           "# Digital-Pulse Config:", "# Pattern Generator Config:",
                                           "# Modulations Config:",  "# Active Segment:",     "# Function Mode:",
                                           "# HOP Config:",          "# Sync Config:",        "# Output Config:"};
  std::size_t at = 0;
  for (int channel = 1; channel <= 4; ++channel) {
    at = indexOf(ls, "########### Configure Channel " + std::to_string(channel) + " ", at);
    ASSERT_NE(at, std::string::npos) << channel;
    EXPECT_EQ(ls[at + 2], ":INST:SEL " + std::to_string(channel));
    std::size_t section = at;
    for (const std::string& title : titles) {
      const std::size_t next = indexOf(ls, title, section + 1);
      ASSERT_NE(next, std::string::npos) << title << " of channel " << channel;
      EXPECT_EQ(ls[next - 1], "") << title;
      section = next;
    }
    const std::size_t cw = indexOf(ls, ":SOUR:FREQ:CW ", at);
    // The frequency belongs to the part (channels 3 and 4).
    EXPECT_EQ(ls[cw], channel >= 3 ? ":SOUR:FREQ:CW 2.00000000000e+07" : ":SOUR:FREQ:CW 1.00000000000e+07");
    // The two order quirks.
    EXPECT_LT(indexOf(ls, ":SOUR:MARK:DEL ", at), indexOf(ls, ":SOUR:MARK:SEL ", at));
    EXPECT_LT(indexOf(ls, ":SOUR:VOLT:LEV:AMPL:LHV ", at), indexOf(ls, ":SOUR:VOLT:LEV:AMPL:LDC ", at));
  }
  const std::size_t common = indexOf(ls, "# Common Parameters:", at);
  ASSERT_NE(common, std::string::npos);
  EXPECT_EQ(ls[common + 1], ":SYST:POW DEF");
  // Every other line is a comment, empty, or "HEADER value".
  const TextPattern setting(R"(^:[A-Z0-9:]+ \S.*$)");
  for (const std::string& l : ls) {
    if (l.empty() || l[0] == '#') continue;
    EXPECT_TRUE(setting.matches(l)) << l;
  }
  // A query that fails or answers "N/A" has no line and a warning naming it; the pod
  // section needs the digital option.
  const TextPattern warning(R"(WRN: CStoreRecall::WriteSetupScpiCmds\(\) \(line \d+\) failed to query '([^']+)' \(attId=(\d+)\): ([^.]+)\.)");
  int warned = 0;
  for (const std::string& l : lines(out)) {
    std::vector<std::string> m;
    if (!warning.search(l, m)) continue;
    ++warned;
    EXPECT_EQ(text.find("\n" + m[1] + " "), std::string::npos) << l;
  }
  EXPECT_GT(warned, 0);
  EXPECT_EQ(text.find(":TRIG:SEQ:INP:IMP "), std::string::npos);
  EXPECT_EQ(text.find("Digital-Pod"), std::string::npos);
}

TEST_F(SetupScriptTest, DigitalPodSectionWithTheOption) {
  img().m_devOpts.SetDigDatOpt(1, false);
  ASSERT_EQ(store(3), 0) << err;
  const std::string text = readFile(backup("SETUP3/SETUP.TXT"));
  const std::size_t port1 = text.find("\n# Digital-Pod Port 1 Config:\n");
  const std::size_t port2 = text.find("\n# Digital-Pod Port 2 Config:\n");
  const std::size_t select = text.find("\n# Digital-Pod Port Select:\n");
  const std::size_t trailer = text.find("########### Select Channel");
  ASSERT_NE(port1, std::string::npos);
  EXPECT_LT(port1, port2);
  EXPECT_LT(port2, select);
  EXPECT_LT(select, trailer);
  EXPECT_LT(text.find("# Common Parameters:"), port1);
  EXPECT_NE(text.find("# Output bit 1:\n"), std::string::npos);
  EXPECT_NE(text.find("# Output bit 30:\n"), std::string::npos);
  EXPECT_EQ(text.find("# Output bit 15:\n"), std::string::npos);
}

TEST_F(SetupScriptTest, StoredSettingsComeBackAfterAReset) {
  ASSERT_EQ(send(":INST:SEL 4;:SOUR:FREQ:CW 3e7;:SOUR:FUNC:SHAP SQU;:SOUR:SQU:DCYC 25;:INST:SEL 1;"
                 ":SOUR:VOLT:LEV:AMPL:DC 0.3;:INST:SEL 3"),
            "");
  const std::vector<std::string> queries = {":INST:SEL 4;:SOUR:FREQ:CW?", ":SOUR:FUNC:SHAP?", ":SOUR:SQU:DCYC?",
                                            ":INST:SEL 1;:SOUR:VOLT:LEV:AMPL:DC?", ":INST:SEL 3;:INST:SEL?"};
  std::vector<std::string> before;
  for (const std::string& q : queries) before.push_back(send(q));
  ASSERT_EQ(store(4), 0) << err;
  errors();
  // The script alone (the sequence files are replayed in their own test).
  fs::remove(backup("SETUP4/SEQ1.TXT"));
  fs::remove(backup("SETUP4/SEQ2.TXT"));
  ASSERT_EQ(send("*RST"), "");
  ASSERT_NE(send(":INST:SEL 4;:SOUR:FREQ:CW?"), before[0]);
  ASSERT_EQ(send(":INST:SEL 2"), "");
  EXPECT_EQ(restore(4), 0) << err;
  EXPECT_EQ(send(":INST:SEL?"), "3");  // the trailer's channel
  for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(send(queries[i]), before[i]) << queries[i];
}

// The skew between a part's two channels is the part's own: each part gets its skew back,
// whichever channel is active at the store.
TEST_F(SetupScriptTest, EachPartKeepsItsSkew) {
  ASSERT_EQ(send(":INST:SEL 1;:INST:SKEW 5e-11;:INST:SEL 4;:INST:SKEW -3e-11;:INST:SEL 2"), "");
  const std::string part0 = send(":INST:SEL 2;:INST:SKEW?");
  const std::string part1 = send(":INST:SEL 3;:INST:SKEW?");
  ASSERT_NE(part0, part1);
  ASSERT_EQ(send(":INST:SEL 2"), "");
  ASSERT_EQ(store(4), 0) << err;
  const std::string text = readFile(backup("SETUP4/SETUP.TXT"));
  const std::size_t common = text.find("# Common Parameters:");
  ASSERT_NE(common, std::string::npos);
  EXPECT_EQ(text.find(":INST:SKEW", common), std::string::npos);
  ASSERT_EQ(send("*RST"), "");
  ASSERT_EQ(send(":INST:SEL 1;:INST:SKEW?"), send(":INST:SEL 3;:INST:SKEW?"));
  EXPECT_EQ(restore(4), 0) << err;
  EXPECT_EQ(send(":INST:SEL?"), "2");
  EXPECT_EQ(send(":INST:SEL 1;:INST:SKEW?"), part0);
  EXPECT_EQ(send(":INST:SEL 4;:INST:SKEW?"), part1);
}

// One table row per script form: what the replay sets and what it returns. A line runs
// only when it holds nothing but settings that a store writes into a setup script; any
// other line is skipped whole, with the parse-error log line naming it.
TEST_F(SetupScriptTest, ReplayedLines) {
  struct Case {
    const char* name;
    const char* script;
    std::uint16_t row;
    const char* query;
    const char* answer;
    const char* skipped;  // the line logged as skipped, or none
  };
  constexpr std::uint16_t kCommandError = 1;
  constexpr std::uint16_t kNotStored = 91;
  const Case cases[] = {
      {"several commands in a line", ":INST:SEL 2;:SOUR:SQU:DCYC 30\n", 0, ":INST:SEL 2;:SOUR:SQU:DCYC?", "30.000",
       nullptr},
      {"CR LF ends and blanks", "  :INST:SEL 2 \r\n\r\n   \r\n:SOUR:SQU:DCYC 35\r\n", 0, ":INST:SEL 2;:SOUR:SQU:DCYC?",
       "35.000", nullptr},
      {"comments skipped", "# :INST:SEL 3\n  // :INST:SEL 3\n:SOUR:SQU:DCYC 40\n", 0, ":INST:SEL?", "1", nullptr},
      {"a single slash is replayed", "/SOUR:SQU:DCYC 45\n", 0, ":SOUR:SQU:DCYC?", "45.000", nullptr},
      {"long forms of stored settings", ":SOURce:SQUare:DCYCle 46\n", 0, ":SOUR:SQU:DCYC?", "46.000", nullptr},
      {"the last failing setting's row", ":SOUR:SQU:DCYC 42;:SOUR:SQU:DCYC 200\n", 17, ":SOUR:SQU:DCYC?", "42.000",
       nullptr},
      {"a parse error skips its line", ":SOUR:SQU:DCYC 43\n:SOUR:SQU:DCYC 44;:NO:SUCH:HEADER 1\n", kCommandError,
       ":SOUR:SQU:DCYC?", "43.000", ":SOUR:SQU:DCYC 44;:NO:SUCH:HEADER 1"},
      {"a query is skipped", ":SOUR:SQU:DCYC 41\n:SOUR:SQU:DCYC?\n", kNotStored, ":SOUR:SQU:DCYC?", "41.000",
       ":SOUR:SQU:DCYC?"},
      {"the serial number is no setting of a script", ":SYST:INF:SER 99\n:SOUR:SQU:DCYC 47\n", kNotStored,
       ":SYST:INF:SER?", "0000000000", ":SYST:INF:SER 99"},
      {"nor the calibration date", ":SYST:INF:CAL 01-JAN-2000\n", kNotStored, ":SYST:INF:CAL?", "01-JAN-1900",
       ":SYST:INF:CAL 01-JAN-2000"},
      {"nor the host name", ":SYST:IP:HOST \"x\"\n", kNotStored, ":SYST:ERR?", "0, No error", ":SYST:IP:HOST \"x\""},
      {"a stored setting beside another skips the line", ":SOUR:SQU:DCYC 48;*RST\n", kNotStored, ":SOUR:SQU:DCYC?",
       "50.000", ":SOUR:SQU:DCYC 48;*RST"},
      {"a sequence step belongs to the sequence file", ":SOUR:SEQ:DEF 1, 1, 1, 0\n", kNotStored, ":SEQ:DEF 1?", "N/A",
       ":SOUR:SEQ:DEF 1, 1, 1, 0"},
  };
  const std::string hostBefore = send(":SYST:IP:HOST?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(send("*RST;:INST:SEL 1"), "");
    errors();
    EXPECT_EQ(replay(c.script), c.row) << err;
    if (c.skipped != nullptr) {
      EXPECT_NE(err.find("ERR: CStoreRecall::ParseAndRecallScpiCmd() (line "), std::string::npos) << err;
      EXPECT_NE(err.find(std::string("failed to parse: \"") + c.skipped + "\""), std::string::npos) << err;
    }
    EXPECT_EQ(send(c.query), c.answer);
    errors();
  }
  EXPECT_EQ(send(":SYST:IP:HOST?"), hostBefore);
}

TEST_F(SetupScriptTest, NewestOfTwoScriptsAndNoScript) {
  ASSERT_EQ(send(":SOUR:SQU:DCYC 20"), "");
  // No info file and no script (an archive written without an info file): nothing
  // replayed, the restore succeeds.
  fs::create_directories(backup("SETUP6"));
  EXPECT_EQ(restore(6), 0) << err;
  EXPECT_EQ(send(":SOUR:SQU:DCYC?"), "50.000");  // the restore reset the image
  writeFile(backup("SETUP5/setup.txt"), std::string(kClosingLines) + ":SOUR:SQU:DCYC 60\n");
  fs::last_write_time(backup("SETUP5/setup.txt"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(replay(":SOUR:SQU:DCYC 70\n"), 0) << err;
  EXPECT_EQ(send(":SOUR:SQU:DCYC?"), "70.000");
  // The next store into that folder deletes both.
  fs::remove_all(backup("SETUP5/INFO.TXT"));
  ASSERT_EQ(store(5), 0) << err;
  std::vector<std::string> names;
  const TextPattern tableFile("[A-Z]+_[A-Z]+[1-4]\\.TXT");
  for (const auto& e : fs::directory_iterator(backup("SETUP5"))) {
    if (!tableFile.matches(e.path().filename().string())) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"INFO.TXT", "SEQ1.TXT", "SEQ2.TXT", "SETUP.TXT"}));
}

TEST_F(SetupScriptTest, SequenceFileOfAnEmptyPart) {
  ASSERT_EQ(store(3), 0) << err;
  for (int part = 1; part <= 2; ++part) {
    const std::string text = readFile(backup("SETUP3/SEQ" + std::to_string(part) + ".TXT"));
    const std::string rule(51, '#');
    EXPECT_EQ(text.rfind(rule + "\n# Sequencer Tables of part " + std::to_string(part) + "\n", 0), 0u);
    const std::vector<std::string> ls = lines(text);
    const std::string channel = part == 1 ? "1" : "3";
    EXPECT_EQ(ls[6], "# Select channel " + channel);
    EXPECT_EQ(ls[7], ":INST:SEL " + channel);
    EXPECT_EQ(std::count_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("# Sequence no. ", 0) == 0; }),
              1000);
    EXPECT_EQ(std::count(ls.begin(), ls.end(), ":SOUR:SEQ:DEL:ALL "), 1);
    EXPECT_EQ(indexOf(ls, ":SOUR:SEQ:DEF"), std::string::npos);
    EXPECT_NE(indexOf(ls, ":SOUR:SEQ:SEL 1000"), std::string::npos);
    const std::string advanced = "\n############################################\n# Advanced Sequence Info:\n"
                                 "############################################\n# Delete the advanced-sequence table:\n"
                                 ":SOUR:ASEQ:DEL \n\n";
    EXPECT_NE(text.find(advanced), std::string::npos);
    EXPECT_NE(text.find("\n# Set advanced sequencer parameters\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 1), "\n");
  }
}

// Every step answer of the sequences and of the advanced table of both parts.
std::vector<std::string> stepAnswers(const std::function<std::string(const std::string&)>& ask) {
  std::vector<std::string> answers;
  for (const int channel : {1, 3}) {
    for (const int sequence : {1, 2, 5}) {
      const std::string select = ":INST:SEL " + std::to_string(channel) + ";:SEQ:SEL " + std::to_string(sequence);
      answers.push_back(ask(select + ";:SEQ:LENG?"));
      for (int n = 0; n <= 8; ++n) answers.push_back(ask(select + ";:SEQ:DEF " + std::to_string(n) + "?"));
    }
    answers.push_back(ask(":INST:SEL " + std::to_string(channel) + ";:ASEQ:LENG?"));
    for (int n = 0; n <= 8; ++n) answers.push_back(ask(":ASEQ:DEF " + std::to_string(n) + "?"));
  }
  return answers;
}

// The sequence files keep 0-based step indices, and the recall defines the step each
// index stands for: every step query answers after the recall what it answered before
// the store.
TEST_F(SetupScriptTest, SequenceStepsComeBackUnderTheirNumbers) {
  struct Case {
    const char* name;
    const char* commands;
  };
  const Case cases[] = {
      {"steps 1 to n", ":INST:SEL 1;:SEQ:SEL 1;:SEQ:DEF 1,2,3,0;:SEQ:DEF 2,3,5,0;:SEQ:DEF 3,1,1,1;:SEQ:SEL 2;"
                       ":SEQ:DEF 1,3,7,0;:ASEQ:DEF 1,1,2,0;:ASEQ:DEF 2,2,1,1;:ASEQ:DEF 3,1,4,0;"
                       ":INST:SEL 3;:SEQ:SEL 1;:SEQ:DEF 1,1,9,0;:SEQ:DEF 2,2,8,1;:ASEQ:DEF 1,1,6,0"},
      {"a step deleted from the middle", ":INST:SEL 1;:SEQ:SEL 1;:SEQ:DEF 1,2,3,0;:SEQ:DEF 2,3,5,0;:SEQ:DEF 3,1,1,1;"
                                         ":SEQ:DEL 2;:ASEQ:DEF 1,1,2,0;:ASEQ:DEF 4,1,3,0"},
      {"steps far apart", ":INST:SEL 3;:SEQ:SEL 5;:SEQ:DEF 2,1,1,0;:SEQ:DEF 7,2,2,0;:ASEQ:DEF 3,5,1,0;:ASEQ:DEF 6,5,2,1"},
  };
  const auto ask = [this](const std::string& q) { return send(q); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(send("*RST"), "");
    ASSERT_EQ(send(c.commands), "");
    ASSERT_EQ(errors(), std::vector<int>{});
    const std::vector<std::string> before = stepAnswers(ask);
    ASSERT_EQ(store(3), 0) << err;
    ASSERT_EQ(send("*RST"), "");
    ASSERT_NE(stepAnswers(ask), before);
    EXPECT_EQ(restore(3), 0) << err;
    EXPECT_EQ(stepAnswers(ask), before);
    EXPECT_EQ(errors(), std::vector<int>{});
  }
  // A step defined again after the recall replaces the one of that number.
  ASSERT_EQ(send("*RST;" + std::string(cases[0].commands)), "");
  ASSERT_EQ(store(3), 0) << err;
  ASSERT_EQ(restore(3), 0) << err;
  EXPECT_EQ(send(":INST:SEL 1;:SEQ:SEL 1;:SEQ:DEF 2,3,7,0;:SEQ:LENG?;:SEQ:DEF 2?"), "3;2,3,7,0");
}

// A sequence file that the instrument wrote earlier (0-based step lines) recalls into the
// steps numbered from 1.
TEST_F(SetupScriptTest, SequenceFileOfAnEarlierStore) {
  ASSERT_EQ(store(3), 0) << err;
  writeFile(backup("SETUP3/SEQ1.TXT"),
            "# Select channel 1\n:INST:SEL 1\n\n# Sequence no. 1 (length: 2).\n\n:SOUR:SEQ:SEL 1\n:SOUR:SEQ:DEL:ALL \n\n"
            ":SOUR:SEQ:DEF 0, 2, 3, 0\n:SOUR:SEQ:DEF 1, 3, 5, 0\n# Sequence no. 2 (length: 1).\n\n:SOUR:SEQ:SEL 2\n"
            ":SOUR:SEQ:DEF 0, 1, 1, 1\n\n# Active sequencer and it's parameters\n:SOUR:SEQ:SEL 1\n"
            "# Delete the advanced-sequence table:\n:SOUR:ASEQ:DEL \n\n:SOUR:ASEQ:DEF 0, 1, 2, 0\n"
            ":SOUR:ASEQ:DEF 1, 2, 1, 1\n:SOUR:ASEQ:DEF 2, 1, 4, 0\n\n");
  ASSERT_EQ(send("*RST"), "");
  EXPECT_EQ(restore(3), 0) << err;
  EXPECT_EQ(send(":INST:SEL 1;:SEQ:SEL 1;:SEQ:LENG?;:SEQ:DEF 0?;:SEQ:DEF 1?;:SEQ:DEF 2?;:SEQ:DEF 3?"),
            "2;N/A;1,2,3,0;2,3,5,0;N/A");
  EXPECT_EQ(send(":SEQ:SEL 2;:SEQ:DEF 1?"), "1,1,1,1");
  EXPECT_EQ(send(":ASEQ:LENG?;:ASEQ:DEF 1?;:ASEQ:DEF 2?;:ASEQ:DEF 3?;:ASEQ:DEF 4?"), "3;1,1,2,0;2,2,1,1;3,1,4,0;N/A");
}

TEST_F(SetupScriptTest, SequenceStepsAreWrittenZeroBased) {
  for (std::uint16_t p = 0; p < 2; ++p) {
    ASSERT_EQ(img().m_segInf[p].defineEntry(3, 192), 0);
    ASSERT_EQ(img().m_segInf[p].defineEntry(4, 384), 0);
  }
  ASSERT_EQ(send(":INST:SEL 1;:SEQ:SEL 7;:SEQ:DEF 1,1,5,0;:SEQ:DEF 2,2,1,1;:SEQ:DEF 3,1,7,0"), "");
  ASSERT_EQ(store(3), 0) << err;
  const std::string text = readFile(backup("SETUP3/SEQ1.TXT"));
  EXPECT_NE(text.find("# Sequence no. 7 (length: 3).\n\n:SOUR:SEQ:SEL 7\n:SOUR:SEQ:DEF 0, 1, 5, 0\n"
                      ":SOUR:SEQ:DEF 1, 2, 1, 1\n:SOUR:SEQ:DEF 2, 1, 7, 0\n# Sequence no. 8 (length: 0).\n"),
            std::string::npos)
      << text.substr(0, 600);
  EXPECT_EQ(text.find(CStoreRecall::kStepsKeepTheirNumbers), std::string::npos);
  EXPECT_EQ(readFile(backup("SETUP3/SEQ2.TXT")).find(":SOUR:SEQ:DEF"), std::string::npos);
}

// A downloaded table numbers its steps from 0, which no 0-based index stands for: its lines
// carry the numbers themselves behind the comment that says so, and come back under them.
// An older firmware, which defines the lines as they stand, reads such a file the same.
TEST_F(SetupScriptTest, DownloadedTablesComeBackUnderTheirNumbers) {
  for (std::uint16_t p = 0; p < 2; ++p) {
    ASSERT_EQ(img().m_segInf[p].defineEntry(3, 192), 0);
    ASSERT_EQ(img().m_segInf[p].defineEntry(4, 384), 0);
  }
  const DWL_SEQ_TBL_INF steps[] = {DWL_SEQ_TBL_INF::make(5, 1, 0), DWL_SEQ_TBL_INF::make(1, 2, 1),
                                   DWL_SEQ_TBL_INF::make(7, 1, 0)};
  ASSERT_EQ(img().m_seqInf[0].WriteSeqTable(1, steps, 3, 1), 0);  // sequence 2 of part 1
  ASSERT_EQ(img().m_seqInf[1].WriteSeqTable(4, steps, 3, 1), 0);  // sequence 5 of part 2
  ASSERT_EQ(img().m_advSeqInf[0].WriteAdvSeqTable(steps, 3), 0);
  // Sequence 1 of part 1 numbered from 1 beside them.
  ASSERT_EQ(send(":INST:SEL 1;:SEQ:SEL 1;:SEQ:DEF 1,3,2,0;:SEQ:DEF 2,4,1,0"), "");
  const auto ask = [this](const std::string& q) { return send(q); };
  const std::vector<std::string> before = stepAnswers(ask);
  ASSERT_EQ(send(":INST:SEL 1;:SEQ:SEL 2;:SEQ:DEF 0?"), "0,1,5,0");
  ASSERT_EQ(store(3), 0) << err;
  const std::string text = readFile(backup("SETUP3/SEQ1.TXT"));
  const std::string marker(CStoreRecall::kStepsKeepTheirNumbers);
  EXPECT_NE(text.find(":SOUR:SEQ:SEL 2\n" + marker + "\n:SOUR:SEQ:DEF 0, 1, 5, 0\n:SOUR:SEQ:DEF 1, 2, 1, 1\n"
                      ":SOUR:SEQ:DEF 2, 1, 7, 0\n"),
            std::string::npos)
      << text.substr(0, 900);
  EXPECT_NE(text.find(":SOUR:SEQ:SEL 1\n:SOUR:SEQ:DEL:ALL \n\n:SOUR:SEQ:DEF 0, 3, 2, 0\n"), std::string::npos)
      << text.substr(0, 900);
  EXPECT_NE(text.find(":SOUR:ASEQ:DEL \n\n" + marker + "\n:SOUR:ASEQ:DEF 0, 1, 5, 0\n"), std::string::npos);
  ASSERT_EQ(send("*RST"), "");
  ASSERT_NE(stepAnswers(ask), before);
  EXPECT_EQ(restore(3), 0) << err;
  EXPECT_EQ(stepAnswers(ask), before);
  EXPECT_EQ(errors(), std::vector<int>{});
}

}  // namespace

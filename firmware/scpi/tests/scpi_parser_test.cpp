// Parsing messages into text commands (CASCII_CMD): headers, parameter scan, qualifiers,
// choice words and error commands in place of failed commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/scpi/CPARSER_SCPI.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"

namespace {

// One queued text command: its code, its parameter text, and its qualifiers cut after the last
// nonzero entry.
struct Parsed {
  std::string code;
  std::string text;
  std::vector<int> quals;
};

// Stops at the text-command stage by giving TranslateManager a CASCII_CMD queue. Every message
// must return 0 there, and the queue is drained in order with ReadData then Delete.
std::vector<Parsed> Parse(const std::string& msg) {
  TCQUEUEOF<CASCII_CMD> q;
  EXPECT_EQ(CTRANSLATE_COMMAND::TranslateManager(msg, &q), 0);
  std::vector<Parsed> out;
  while (q.GetSize() != 0) {
    const CASCII_CMD c = q.ReadData();
    q.Delete();
    Parsed p{c.code, c.paramText, {}};
    // last ends up one past the last nonzero qualifier. Zeros before it are kept so that each
    // position still matches its parameter, as in q0|q3|q2|q1.
    int last = 0;
    for (int i = 0; i < CASCII_CMD::kMaxParams; ++i)
      if (c.qualifiers[i] != 0) last = i + 1;
    for (int i = 0; i < last; ++i) p.quals.push_back(c.qualifiers[i]);
    out.push_back(p);
  }
  return out;
}

// Writes each command as [code|text|q...] so a whole message can be compared as one string.
std::string Show(const std::vector<Parsed>& v) {
  std::string s;
  for (const Parsed& p : v) {
    s += "[" + p.code + "|" + p.text;
    for (int q : p.quals) s += "|q" + std::to_string(q);
    s += "]";
  }
  return s;
}

TEST(ScpiParser, MessagesToParsedCommands) {
  struct Case {
    const char* msg;
    const char* expected;  // [code|text|q<qualifier>...] per command
  };
  // Choice words are replaced by their values (ON gives 1). Qualifier words become the text 1 with
  // their number: DEF q1, MIN q2, MAX q3, RANGE q4. Quotes become spaces. A failed command is
  // queued as an error code in its own place, and later commands still parse.
  const Case cases[] = {
      // headers, relative headers, common commands
      {"*RST;*CLS", "[13360|][13270|]"},
      {"*IDN?;*RST", "[1332@|?][13360|]"},
      {":FREQ?;:OUTP ON", "[1054A|?;][1045A|1]"},
      {"  :outp:stat on", "[1045A|1]"},
      {"freq 1e6", "[1054A|1E6]"},
      {":FREQUENC 1", "[99900|]"},  // "UENC 1" is scanned as the parameter
      {":SOURCE:FREQUENCY:CW 1E6", "[1054A|1E6]"},
      {":SOUR:FREQ1E6", "[1054A|1E6]"},
      {":OUTP:SYNCON", "[1053A|1]"},
      {":SEQ:ADVAUTO", "[1095A|0]"},
      {":SEQ:ADVANCE AUTO", "[1095A|0]"},
      {":SOUR:FREQ:RAST 1;SOUR INT", "[1055A|1][1064A|0]"},
      {":SOUR:FREQ:RAST 1E9;RAST:SOUR EXT", "[1055A|1E9][1056A|1]"},
      {":SOUR:FREQ:RAST 1;CW 2", "[1055A|1][99990|]"},
      {":SOUR:MARK:DEL 1;WIDT 2", "[1077A|1][1079A|2]"},
      {":SOUR:MARK:WIDT 1;DEL 2", "[1079A|1][1088A|2]"},
      {":SOUR:XYZ 1;*RST", "[99970|][13360|]"},
      {":XYZ 1", "[99990|]"},
      {":INIT;*CLS", "[99960|][13270|]"},
      {":REST:XYZ;*RST", "[99970|][13360|]"},
      {":SOUR:FUNCTRI", "[99960|]"},
      {":SOUR:FREQ:RAST:DIV4", "[1057A|4]"},
      {":SOUR:FREQ:RAST:DIV 16", "[1057A|16]"},
      // parameters
      {":SYST:IP:HOST \"My Box\"", "[1292A|My Box ]"},
      {":SOUR:FREQ MIN", "[1054A|1|q2]"},
      {":SOUR:FREQ MIN?", "[1054A|1?|q2]"},
      {":SOUR:FREQ MAXIMUM", "[1054A|1|q3]"},
      {":FREQ DEF", "[1054A|1|q1]"},
      {":FREQ RANGE?", "[1054A|1?|q4]"},
      {":FREQ MINX", "[99900|]"},
      {":SEQ:DEF 1,2", "[99900|]"},
      {":SEQ:DEF 1,2,3,4", "[1098D|1,2,3,4]"},
      {":SEQ:DEF 1,MAX,MIN,DEF", "[1098D|1,1,1,1|q0|q3|q2|q1]"},
      {":SEQ:DEF 1,2,3,4,5", "[99900|]"},
      {":FREQ", "[99940|]"},
      {":FORM", "[99940|]"},
      {":FREQ XYZ", "[99900|]"},
      {":OUTP MAYBE", "[99900|]"},
      {":OUTP DEF", "[1045A|1|q1]"},
      {":OUTP MIN", "[99900|]"},
      {":OUTP ON?", "[1045A|1?]"},
      {":*RST 5;:OUTP ON", "[99900|][1045A|1]"},
      {":SEQ:RES 5;TYPE NORM", "[99900|][1110A|0]"},
      {":SEQ:DATA #", "[10961|#]"},
      {":FREQ 1E6,", "[1054A|1E6,]"},
      {":LOAD 1", "[12142|1,]"},
      {"*IDN 5", "[99900|]"},
      {"*RST?", "[13360|?]"},
      // numeric suffix
      {":DIG:BIT5:STAT ON", "[1202B|5,1]"},
      {":DIG:BIT5:STAT?", "[1202B|5,?]"},
      {":SOUR:DIG:BIT12:DEL 1,2", "[99900|]"},
      {":SOUR:DIG:BIT12:DEL 2", "[1203B|12,2]"},
      {":DIG:BIT:STAT ON", "[99900|]"},
      {":DIG:BIT123:STAT ON", "[99900|]"},
      {":DIG:BIT5:STAT", "[99900|]"},
      // queries written the SCPI way, with the parameters after the mark
      {":FREQ? MIN", "[1054A|1?|q2]"},
      {":FREQ? RANGE", "[1054A|1?|q4]"},
      {":OUTP:STAT ?", "[1045A|?]"},
      {":TABL:LINE:READ 3,5?", "[1269B|3,5?]"},
      {":TABL:LINE:READ? 3,5", "[1269B|3,5?]"},
      {":SOUR:MARK:DEL MIN?;WIDT 2", "[1077A|1?;|q2][1079A|2]"},
      {":OUTP? ON;:FREQ?", "[1045A|1?][1054A|?]"},
      {"*IDN? 5;*RST", "[99900|][13360|]"},
      // preparation
      {"", ""},
      {"   ", "[99990|]"},
      {"\r\n", "[99990|]"},
      {":OUTP ON;", "[1045A|1]"},
      {":OUTP ON;\n:FREQ 1", "[1045A|1]"},
      {":OUTP ON\n:FREQ 1", "[99900|]"},
      {":SYST:IP:HOST ABCDEFGHIJKLMNOPQRSTUVWXYZ", "[99900|]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(Parse(c.msg)), c.expected) << "message: " << c.msg;
}

// Twenty commands in one message are all queued, none dropped, in order.
TEST(ScpiParser, ManyCommandsInOneMessage) {
  std::string msg;
  for (int i = 0; i < 20; ++i) msg += "*CLS;";
  const std::vector<Parsed> v = Parse(msg);
  ASSERT_EQ(v.size(), 20u);
  for (const Parsed& p : v) EXPECT_EQ(p.code, "13270");
}

TEST(ScpiParser, SplitParameterText) {
  CASCII_CMD c;
  std::snprintf(c.paramText, sizeof c.paramText, "%s", "1,2;,,ABC");
  // The ';' after 2 is dropped rather than splitting, so "1,2;,,ABC" gives four fields, the third
  // of them empty.
  EXPECT_EQ(c.extract_param(), 4);
  EXPECT_STREQ(c.params[0], "1");
  EXPECT_STREQ(c.params[1], "2");
  EXPECT_STREQ(c.params[2], "");
  EXPECT_STREQ(c.params[3], "ABC");
  c.paramText[0] = 0;
  // Empty text gives no fields.
  EXPECT_EQ(c.extract_param(), 0);
  // More fields than slots are counted, not stored.
  std::snprintf(c.paramText, sizeof c.paramText, "%s", "1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(c.extract_param(), 9);
  EXPECT_STREQ(c.params[7], "8");
  // A copy takes code, text and qualifiers, not the split fields.
  c.qualifiers[1] = 3;
  // The copy gets empty fields, so extract_param must run again on a copy before its params can be
  // read.
  const CASCII_CMD copy = c;
  EXPECT_STREQ(copy.paramText, c.paramText);
  EXPECT_EQ(copy.qualifiers[1], 3);
  EXPECT_STREQ(copy.params[0], "");
}

}  // namespace

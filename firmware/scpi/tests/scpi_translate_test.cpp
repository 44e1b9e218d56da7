// Whole messages into executable commands.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "firmware/scpi/CQualifiersActions.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"
#include "firmware/scpi/ScpiTableLookup.h"

namespace {

// Runs the full translation into executable commands, optionally returns TranslateManager's
// result, and drains the queue in order.
std::vector<CEXE_CMD> Translate(const std::string& msg, uint16_t* result = nullptr) {
  TCQUEUEOF<CEXE_CMD> q;
  const uint16_t r = CTRANSLATE_COMMAND::TranslateManager(msg, &q);
  if (result != nullptr) *result = r;
  std::vector<CEXE_CMD> out;
  while (q.GetSize() != 0) {
    out.push_back(q.ReadData());
    q.Delete();
  }
  return out;
}

std::string Ids(const std::vector<CEXE_CMD>& v) {
  std::string s;
  // Each id is followed by '?' for a query and then a space.
  for (const CEXE_CMD& c : v) s += std::to_string(c.id) + (c.IsQuery() ? "? " : " ");
  return s;
}

TEST(ScpiTranslate, QueueOfCommands) {
  struct Case {
    const char* msg;
    const char* ids;  // id, '?' for a query
    uint16_t result;
  };
  // *OPC? is queued only once and moved after every other command. Only invalid separators make
  // the result 9996. Other failures are queued as error commands with result 0, and the commands
  // after them still run.
  const Case cases[] = {
      {"*OPC?;*IDN?", "1332? 1329? ", 0},
      {"*OPC?;*OPC?", "1329? ", 0},
      {"*OPC?;*RST;*OPC?;*CLS", "1336 1327 1329? ", 0},
      {"*RST?", "9996 ", 9996},
      {"*RST?;*CLS", "9996 1327 ", 9996},
      {":FREQ?;:FREQ 1E6", "1054? 1054 ", 0},
      {":FREQ 1E6,", "9996 ", 9996},
      {":SEQ:DEF 1,2,3,4", "1098 ", 0},
      {":SEQ:DEF 1,2,3,4,5", "9990 ", 0},
      {"*IDN 5", "9990 ", 0},
      {":OUTP ON?", "1045? ", 0},
      {":FOO", "9999 ", 0},
      {":FREQ 1E6;:FOO;*RST", "1054 9999 1336 ", 0},
      {":FREQ XYZ", "9990 ", 0},
      {":FREQ 1VOLT", "9991 ", 0},
      {":FREQUENC 1", "9990 ", 0},
      {":TRAC:DEF -1,5", "9992 ", 0},
      {":SEQ:DEF 1,2,3,10", "9993 ", 0},
      {":FREQ", "9994 ", 0},
      {":SYST:ERR? 5", "9990 ", 0},
      {":RES?", "9996 ", 9996},
      {":SEQ:DEF 1,2?", "1098? ", 0},
      // A query parameter that does not convert is an error command, not a query.
      {":FREQ 1E999?", "9992 ", 0},
      {":FREQ? 1QQ;*RST", "9991 1336 ", 0},
      {":FREQ MIN?;*OPC?;:OUTP ON", "1054? 1045 1329? ", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    uint16_t r = 0;
    EXPECT_EQ(Ids(Translate(c.msg, &r)), c.ids) << c.msg;
    EXPECT_EQ(r, c.result) << c.msg;
  }
}

TEST(ScpiTranslate, ValuesQualifiersAndQueryBit) {
  std::vector<CEXE_CMD> v = Translate(":FREQ?;:FREQ 1E6;:SEQ:DEF 1,2,3,4");
  ASSERT_EQ(v.size(), 3u);
  // 0x80 in flag[0] marks a query. The lower bits hold the first parameter's qualifier, and
  // flag[k] holds parameter k's.
  EXPECT_EQ(v[0].flag[0], 0x80);
  EXPECT_EQ(v[1].flag[0], 0);
  EXPECT_DOUBLE_EQ(v[1].arg[0].dVal, 1e6);
  EXPECT_EQ(v[1].origin, 0);
  // Each argument is stored in the union member its descriptor selects: usVal, usVal, ulVal, then
  // ucVal.
  EXPECT_EQ(v[2].arg[0].usVal, 1);
  EXPECT_EQ(v[2].arg[1].usVal, 2);
  EXPECT_EQ(v[2].arg[2].ulVal, 3u);
  EXPECT_EQ(v[2].arg[3].ucVal, 4);

  // Both ways of writing a qualified query mean the same.
  for (const char* msg : {":FREQ MIN?", ":FREQ? MIN", ":FREQ ? MIN"}) {
    v = Translate(msg);
    ASSERT_EQ(v.size(), 1u) << msg;
    EXPECT_EQ(v[0].id, 1054) << msg;
    EXPECT_EQ(v[0].flag[0], 0x80 | 2) << msg;
    EXPECT_EQ(v[0].Qualifier(0), 2) << msg;
  }
  v = Translate(":SEQ:DEF 1,MAX,MIN,DEF");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].flag[1], 3);
  EXPECT_EQ(v[0].flag[2], 2);
  EXPECT_EQ(v[0].flag[3], 1);
  EXPECT_FALSE(v[0].IsQuery());

  v = Translate(":TABL:LINE:READ? 3,5");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].IsQuery());
  EXPECT_EQ(v[0].arg[0].usVal, 3);
  EXPECT_EQ(v[0].arg[1].ulVal, 5u);

  // The numeric suffix BIT5 becomes the first argument, and the choice ON becomes 1 in the second.
  v = Translate(":DIG:BIT5:STAT ON");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].id, 1202);
  EXPECT_EQ(v[0].arg[0].usVal, 5);
  EXPECT_EQ(v[0].arg[1].ucVal, 1);
}

TEST(ScpiTranslate, EveryTextParameterKeepsItsOwnText) {
  const std::vector<CEXE_CMD> v =
      Translate(":SYST:IP:ADDR \"10.0.0.5\";:SYST:IP:HOST \"Lab Box\";:SAVE 3,\"setupA\"");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].id, 1288);
  EXPECT_STREQ(v[0].Text(0), "10.0.0.5 ");
  EXPECT_EQ(v[1].id, 1292);
  EXPECT_STREQ(v[1].Text(0), "Lab Box ");
  EXPECT_EQ(v[2].id, 1215);
  EXPECT_EQ(v[2].arg[0].usVal, 3);
  EXPECT_STREQ(v[2].Text(1), " setupA ");  // both quotes became spaces

  // A second translation (a setup recall while a command runs) leaves the first alone.
  const std::vector<CEXE_CMD> w = Translate(":SYST:IP:HOST other");
  ASSERT_EQ(w.size(), 1u);
  // Unquoted text is upper-cased. Each command keeps its own text, so the later translation leaves
  // v[1]'s text as it was.
  EXPECT_STREQ(w[0].Text(0), "OTHER");
  EXPECT_STREQ(v[1].Text(0), "Lab Box ");

  // An empty text field carries no text.
  const std::vector<CEXE_CMD> e = Translate(":LOAD 1");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].id, 1214);
  // An empty field gives a null Text, not an empty string.
  EXPECT_EQ(e[0].Text(1), nullptr);
}

// Ids ('?' for a query) with the texts each command carries in brackets.
std::string IdsAndTexts(const std::vector<CEXE_CMD>& v) {
  std::string s;
  for (const CEXE_CMD& c : v) {
    s += std::to_string(c.id) + (c.IsQuery() ? "?" : "");
    // Error ids have no information row, so only the id is printed for them. Texts are printed
    // only for descriptors of type 11.
    const CMD_INF* info = scpi::FindScpiCmdInf(c.id);
    for (int i = 0; info != nullptr && i < CEXE_CMD::kMaxArgs; ++i) {
      const bool text = ScpiDescType(info->descriptor[static_cast<std::size_t>(i)]) == 11;
      if (text && c.Text(i) != nullptr) s += std::string("[") + c.Text(i) + "]";
    }
    s += " ";
  }
  return s;
}

// A quoted string is one piece of text: ';', '?', ':', ',' and '#' in it are text,
// outside it they are syntax. Each quote becomes a space; "" inside quotes is one '"'.
TEST(ScpiTranslate, QuotedTextIsOneParameter) {
  struct Case {
    const char* msg;
    const char* expected;
  };
  // 25 characters is over the field limit, whether written plainly or as 20 x's plus five quoted
  // semicolons.
  const std::string longText(25, 'x');
  const std::string overLimit = ":SYST:IP:HOST \"" + longText + "\";*CLS";
  const std::string quotedSemicolons = ":SYST:IP:HOST \"" + std::string(20, 'x') + ";;;;;\"";
  // Outside quotes, ';' splits the message, so "x;*ESE 8" gives two commands. An unclosed or
  // misquoted string turns its command into 9999 and swallows the rest of the message.
  const Case cases[] = {
      {":SYST:IP:HOST \"x;*ESE 8\"", "1292[x;*ESE 8 ] "},
      {":SYST:IP:HOST x;*ESE 8", "1292[X] 1328 "},
      {"*ESE 0;:SYST:IP:HOST \"a?b\"", "1328 1292[a?b ] "},
      {":SYST:IP:HOST? \"a\"", "1292?[a ] "},
      {":SYST:IP:HOST \"a:b\";:SYST:IP:HOST \"a: b\"", "1292[a:b ] 1292[a: b ] "},
      {":SYST:IP:HOST a: b", "1292[A:B] "},
      {":SAVE 3,\"a,b\"", "1215[ a,b ] "},
      {":SAVE 3,a,b", "9990 "},
      {":SYST:IP:HOST \"x#14ab\";*OPC?", "1292[x#14ab ] 1329? "},
      {":SEQ:DATA #", "1096 "},
      {":SYST:IP:HOST \"say \"\"hi\"\"\"", "1292[say \"hi\" ] "},
      {":SYST:IP:HOST \"\"\"\"", "1292[\" ] "},
      {":syst:ip:host \"My;Box\";*cls", "1292[My;Box ] 1327 "},
      // A string that is never closed: that command is a command error, the commands
      // before it run and nothing after the open quote is a command.
      {"*ESE 8;:SYST:IP:HOST \"abc", "1328 9999 "},
      {"*ESE 8;:SYST:IP:HOST \"abc;*CLS;*OPC?", "1328 9999 "},
      {"*ESE 8;:SYST:IP:HOST \"ab\"c\";*CLS", "1328 9999 "},
      {"*CLS;:SYST:IP:HOST \"a\"\"", "1327 9999 "},
      // Quoted text keeps the length limits of a parameter field.
      {overLimit.c_str(), "9990 1327 "},
      {quotedSemicolons.c_str(), "9990 "},
  };
  for (const Case& c : cases) EXPECT_EQ(IdsAndTexts(Translate(c.msg)), c.expected) << c.msg;
}

TEST(ScpiTranslate, LongMessageIsCutAndTheSplitCommandRefused) {
  std::string msg;
  // 25 commands of 10 characters each fill the first 250 characters.
  for (int i = 0; i < 25; ++i) msg += ":FREQ 1E6;";  // 250 characters
  std::string split = msg + ":FREQ 2E6;";
  while (split.size() < 300) split += ":OUTP ON;";
  // The 25 frequency commands keep their values. The command the cut splits becomes 9990, and
  // nothing after the cut is translated.
  std::vector<CEXE_CMD> v = Translate(split);
  ASSERT_EQ(v.size(), 26u);
  for (int i = 0; i < 25; ++i) EXPECT_DOUBLE_EQ(v[i].arg[0].dVal, 1e6) << i;
  EXPECT_EQ(v[25].id, 9990);

  // The cut falls on a command end: nothing is refused.
  v = Translate(msg + "*CLS;*RST;*RST");
  ASSERT_EQ(v.size(), 26u);
  EXPECT_EQ(v[25].id, 1327);
  // The cut leaves *CL, an unknown header, which gives 9999 instead of a refusal.
  v = Translate(msg + "*CL;*RST");  // cut right after the ';'
  ASSERT_EQ(v.size(), 26u);
  EXPECT_EQ(v[25].id, 9999);
  // Only blanks cut off.
  v = Translate(msg + "*CLS    \r\n");
  ASSERT_EQ(v.size(), 26u);
  EXPECT_EQ(v[25].id, 1327);
}

TEST(ScpiTranslate, ParserErrorNamesAndRows) {
  struct Case {
    long id;
    const char* name;
    unsigned short row;
  };
  const Case cases[] = {
      {0, "No Error", 0},           {9990, "MISSING_PARAMETER", 7}, {9991, "INVALID_SUFFIX", 12},
      {9992, "DATA_OUT_OF_RANGE", 17}, {9993, "DATA_TYPE_ERROR", 5},   {9994, "PARAMETER_NOT_ALLOWED", 6},
      {9996, "INVALID_SEPARATOR", 4}, {9997, "SYNTAX_ERROR", 3},      {9999, "COMMAND_ERROR", 1},
      {9995, "??", 115},            {9998, "??", 115},              {12345, "??", 115},
  };
  for (const Case& c : cases) {
    unsigned short row = 999;
    EXPECT_STREQ(ParserErrToStr(c.id, &row), c.name) << c.id;
    EXPECT_EQ(row, c.row) << c.id;
  }
  EXPECT_STREQ(ParserErrToStr(9997, nullptr), "SYNTAX_ERROR");
  EXPECT_EQ(ValidateParserCode(9997), 3);
  EXPECT_EQ(ValidateParserCode(9994), 6);
  // Error ids that ParserErrToStr does not name validate to 1. A command id and 0 give 0.
  EXPECT_EQ(ValidateParserCode(9995), 1);
  EXPECT_EQ(ValidateParserCode(12345), 1);
  EXPECT_EQ(ValidateParserCode(1054), 0);
  EXPECT_EQ(ValidateParserCode(0), 0);
}

// Random and mutated messages never crash, hang or overrun (run under the sanitizers),
// neither in the translator nor in the qualifier resolver that runs on its commands.
TEST(ScpiTranslate, ArbitraryInputIsHandled) {
  const char* seeds[] = {":SOUR:FREQ 1E6;:OUTP ON", "*IDN?;*OPC?", ":DIG:BIT5:STAT ON", ":SEQ:DEF 1,MAX,MIN,DEF",
                         ":SYST:IP:HOST \"My Box\"", ":FREQ? MIN", ":TABL:LINE:READ 3,5?", ":SEQ:DATA #",
                         ":FREQ? RANGE", ":FUNC:SHAP? RANGE", ":DIG:BIT3:STAT? RANGE", ":SEQ:DEF? RANGE",
                         ":VOLT MAX;:DIG:DEL? MIN"};
  // Syntax characters, a quote, whitespace, digits, letters and control and high bytes, so
  // mutations reach every branch of the scanner.
  const char alphabet[] = ":;*?,#\" \n\r\t+-.E0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz%/\x01\x7f\xff";
  // A fixed seed makes every run, and any failure, reproducible.
  std::mt19937 rng(12345);
  CQualifiersActions qualifiers([] { return 64000000u; });
  for (int iter = 0; iter < 20000; ++iter) {
    std::string msg = seeds[rng() % std::size(seeds)];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // at may equal the size, so inserts can append. Erase and replace are skipped when at is at
      // the end.
      const std::size_t at = msg.empty() ? 0 : rng() % (msg.size() + 1);
      const char ch = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 4) {
        case 0: msg.insert(at, 1, ch); break;
        case 1: if (at < msg.size()) msg.erase(at, 1); break;
        case 2: if (at < msg.size()) msg[at] = ch; break;
        // Inserting a copy of a prefix grows messages toward the length limits. They are capped at
        // 600 characters.
        default: msg.insert(at, msg.substr(0, rng() % (msg.size() + 1))); break;
      }
    }
    if (msg.size() > 600) msg.resize(600);
    TCQUEUEOF<CEXE_CMD> q;
    CTRANSLATE_COMMAND::TranslateManager(msg, &q);
    // However the message is mutated, the queue never holds more than 260 commands.
    ASSERT_LE(q.GetSize(), 260u) << msg;
    while (q.GetSize() != 0) {
      CEXE_CMD query = q.ReadData();
      // Each command is resolved twice: once as a query with a 24-byte answer buffer, and once,
      // from the copy, as a setting with no buffer.
      CEXE_CMD setting = query;
      q.Delete();
      signed char answer[24];
      // rev cycles through 0 to 3, so both low bits take both values across iterations.
      const auto rev = static_cast<uint16_t>(iter & 3);
      const int32_t n = qualifiers.doQualifierActions(&query, answer, sizeof answer, rev, rev & 1, 1);
      if (n > 0) {
        // A positive result means text was written, and it must end within the 24 bytes.
        ASSERT_LT(std::strlen(reinterpret_cast<const char*>(answer)), sizeof answer) << msg;
      }
      qualifiers.doQualifierActions(&setting, nullptr, 0, rev, rev & 1, 0);
    }
  }
}

}  // namespace

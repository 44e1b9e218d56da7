// Command ids back to headers, metadata and choice names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "firmware/scpi/CInvParserTable.h"

namespace {

const CInvParserTable& Inv() { return CInvParserTable::GetInstance(); }

TEST(CInvParserTable, HeadersOfIds) {
  struct Case {
    unsigned short id;
    const char* longForm;
    const char* shortForm;
  };
  const Case cases[] = {
      {1000, ":FORMat:DATA", ":FORM:DATA"},
      {1054, ":SOURce:FREQuency:CW", ":SOUR:FREQ:CW"},
      {1066, ":SOURce:VOLTage:LEVel:AMPLitude:DC", ":SOUR:VOLT:LEV:AMPL:DC"},
      {1202, ":SOURce:DIGital:BIT:STATe", ":SOUR:DIG:BIT:STAT"},
      {1329, "*OPC?", "*OPC?"},
      {1342, ":RESTart:APPlication", ":REST:APP"},
  };
  for (const Case& c : cases) {
    char buf[64];
    // The last argument selects the short form, which keeps only each keyword's upper-case
    // letters, e.g. :SOURce becomes :SOUR; *OPC? stays whole.
    ASSERT_TRUE(Inv().GetScpiCmdStr(c.id, buf, sizeof buf, false));
    EXPECT_STREQ(buf, c.longForm);
    ASSERT_TRUE(Inv().GetScpiCmdStr(c.id, buf, sizeof buf, true));
    EXPECT_STREQ(buf, c.shortForm);
  }
}

TEST(CInvParserTable, UnknownIdsAndSmallBuffers) {
  // Ids outside 1000-1342, 65535 included, fail with an emptied string, a zero meta word and row
  // 0.
  for (unsigned short id : {0, 999, 1343, 1355, 9999, 65535}) {
    char buf[16] = "junk";
    EXPECT_FALSE(Inv().GetScpiCmdStr(id, buf, sizeof buf, false)) << id;
    EXPECT_STREQ(buf, "") << id;
    EXPECT_EQ(Inv().GetScpiCmdMetaInfo(id), 0) << id;
    EXPECT_EQ(Inv().GetTblRow(id), 0u) << id;
  }
  // The first and the last id of the index.
  EXPECT_EQ(Inv().GetTblRow(1000), 2u);
  EXPECT_NE(Inv().GetTblRow(1342), 0u);

  char small[5];
  std::memset(small, 'x', sizeof small);
  // Five bytes still succeed, cutting the header to 4 characters plus the terminator.
  EXPECT_TRUE(Inv().GetScpiCmdStr(1000, small, sizeof small, false));
  EXPECT_STREQ(small, ":FOR");
  // BuildScpiCmdStr takes a tree row, not an id, and returns the characters written; row 0 and the
  // end row give -1.
  EXPECT_EQ(Inv().BuildScpiCmdStr(2, small, sizeof small, true), 4);
  EXPECT_STREQ(small, ":FOR");
  EXPECT_FALSE(Inv().GetScpiCmdStr(1000, nullptr, 0, false));
  EXPECT_EQ(Inv().BuildScpiCmdStr(0, small, sizeof small, true), -1);
  EXPECT_EQ(Inv().BuildScpiCmdStr(482, small, sizeof small, true), -1);  // the end row
}

TEST(CInvParserTable, MetaInformation) {
  unsigned short meta = 0;
  const CMD_INF* info = nullptr;
  char buf[64];
  ASSERT_TRUE(Inv().GetScpiCmdStr(1098, buf, sizeof buf, true, &meta, &info));
  // The access character is in the high byte and the code character in the low byte; 'D' is 0x44,
  // so the query bit is set and the low nibble gives 4 parameters.
  EXPECT_EQ(meta, ('.' << 8) | 'D');
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->id, 1098);
  EXPECT_TRUE(CInvParserTable::IsReadAndWrite(meta));
  EXPECT_TRUE(CInvParserTable::HasQuery(meta));
  EXPECT_EQ(CInvParserTable::NumParams(meta), 4u);

  const unsigned short opc = Inv().GetScpiCmdMetaInfo(1329);
  EXPECT_TRUE(CInvParserTable::IsReadOnly(opc));
  EXPECT_EQ(CInvParserTable::NumParams(opc), 0u);
  const unsigned short rst = Inv().GetScpiCmdMetaInfo(1336);
  EXPECT_TRUE(CInvParserTable::IsWriteOnly(rst));
  EXPECT_FALSE(CInvParserTable::HasQuery(rst));
  // 1336 has no command-information row, so the info lookups give null while the header lookup
  // still succeeds.
  EXPECT_EQ(Inv().GetCmdInf(1336), nullptr);
  ASSERT_TRUE(Inv().GetScpiCmdStr(1336, buf, sizeof buf, true, &meta, &info));
  EXPECT_EQ(info, nullptr);

  const CHOISE_PARAM* bits = Inv().GetScpiCmdParamChoice(1202);
  ASSERT_NE(bits, nullptr);
  // The list belongs to the second parameter of 1202; the first is a number.
  EXPECT_EQ(bits->paramNo, 2);
  EXPECT_EQ(Inv().GetScpiCmdParamChoice(1054), nullptr);
}

TEST(CInvParserTable, ChoiceValueToName) {
  struct Case {
    unsigned short id;
    unsigned short value;
    bool shortForm;
    unsigned size;
    int result;
    const char* text;
    int err;  // expected errno, 0: not checked
  };
  const Case cases[] = {
      {1000, 0, true, 16, 3, "SEP", 0},
      {1000, 0, false, 16, 8, "SEParate", 0},
      {1045, 1, true, 16, 2, "ON", 0},     // the word comes before the digit
      {1045, 0, true, 2, -1, "O", EOVERFLOW},
      {1045, 7, true, 16, -3, "", EINVAL},
      {1054, 0, true, 16, -2, "", EINVAL},  // no choice list
      {1179, 1, false, 16, 6, "SQUare", 0},
      {1057, 16, true, 16, 2, "16", 0},
      {1287, 1, true, 16, 4, "ENAB", 0},
      {1313, 1, true, 16, 3, "DIS", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.value));
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    errno = 0;
    // Returns the length written; -1 when the name does not fit (errno EOVERFLOW, the buffer keeps
    // what fits), -2 without a choice list, -3 for a value outside the list.
    EXPECT_EQ(Inv().ChoiseToStr(c.id, c.value, buf, c.size, c.shortForm), c.result);
    EXPECT_STREQ(buf, c.text);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
  }
  EXPECT_EQ(Inv().ChoiseToStr(1045, 1, nullptr, 16, true), -1);
}

TEST(CInvParserTable, ChoiceNameToValue) {
  struct Case {
    unsigned short id;
    const char* text;
    int result;
    unsigned short value;
  };
  const Case cases[] = {
      {1045, "ON", 0, 1},       {1045, "OF", -1, 0},      {1045, "OFF", 0, 0},   {1045, "1", 0, 1},
      {1000, "SEP", 0, 0},      {1000, "SEPar", 0, 0},    {1000, "SEParate", 0, 0}, {1000, "SE", -1, 0},
      {1000, "sep", -1, 0},     {1000, "SEPARATE", -1, 0}, {1000, "COMM", 0, 1},  {1057, "16", 0, 16},
      {1054, "ON", -2, 0},      {1202, "ON", 0, 1},       {1341, "ALL", 0, 1},   {1045, "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    unsigned short v = 99;
    // Case-sensitive; any prefix of the long form at least as long as the short form matches, so
    // SEPar passes but SE and SEPARATE fail. Failures set v to 0: -1 no match, -2 no list, -3 null
    // text.
    EXPECT_EQ(Inv().StrToChoise(c.id, c.text, v), c.result);
    EXPECT_EQ(v, c.value);
  }
  unsigned short v = 99;
  EXPECT_EQ(Inv().StrToChoise(1045, nullptr, v), -3);
  EXPECT_EQ(v, 0);
}

}  // namespace

/*
 * Checks the error table: how any code is normalised to a row, what number, message and draw
 * information each row carries, how rows are classified, and how a row's answer text is printed
 * and parsed back. Codes above 125 land on row 125, "Unhandled error code" with number -999, so
 * every lookup below can take any value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/foundation/ErrorTable.h"

namespace {

// Codes 0 to 125 are rows as they are, while 126, 65535 and the wrapped -1 all become 125. Lookups
// with such codes answer with that row.
TEST(ErrorTable, NormalisesOutOfRangeRowsTo125) {
  struct Case {
    uint32_t code;
    uint32_t row;
  } cases[] = {{0, 0}, {17, 17}, {125, 125}, {126, 125}, {65535, 125}, {static_cast<uint32_t>(-1), 125}};
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeErrCode(c.code), c.row) << c.code;
  }
  EXPECT_STREQ(GetErrMsgStr(500), "Unhandled error code");
  EXPECT_EQ(GetErrMsgCode(500), -999);
  EXPECT_EQ(GetErrMsgCode(static_cast<uint32_t>(-1)), -999);
}

TEST(ErrorTable, RowsCarryTheirNumbersAndMessages) {
  struct Case {
    uint32_t row;
    int16_t scpi;
    const char* msg;
  } cases[] = {
      {0, 0, "No error"},
      {17, -222, "Data out of range"},
      {36, -520, "Eprom write error."},
      {66, -223, "Too much data, Only 65535 list element allowed"},
      {112, -731, "Wave-Composer: high/low level conflict"},
      {116, -891, "not implemented"},
      {121, -896, "data not applicable"},
      {125, -999, "Unhandled error code"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetErrMsgCode(c.row), c.scpi) << c.row;
    EXPECT_STREQ(GetErrMsgStr(c.row), c.msg) << c.row;
  }
  // Every row but 0 has a negative number and a message.
  for (uint32_t row = 1; row < kErrRowCount; ++row) {
    EXPECT_LT(GetErrMsgCode(row), 0) << row;
    EXPECT_GT(std::strlen(GetErrMsgStr(row)), 0u) << row;
    // The entry's row field holds its own index, so table order matches row numbers.
    EXPECT_EQ(GetErrTableEntry(row).row, static_cast<int32_t>(row));
  }
}

// Row 0 has nothing to draw: the call returns false but still zeroes all three outputs,
// overwriting the -1, 99 and 9 sentinels. Null outputs are skipped, and 4000 normalises to row
// 125, whose ms value is 2000.
TEST(ErrorTable, DrawInformation) {
  int32_t kind = -1;
  uint32_t ms = 99;
  uint8_t flag = 9;
  EXPECT_FALSE(GetErrDrawInf(0, &kind, &ms, &flag));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(flag, 0);

  EXPECT_TRUE(GetErrDrawInf(17, &kind, &ms, &flag));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(ms, 2000u);
  EXPECT_EQ(flag, 0);

  EXPECT_TRUE(GetErrDrawInf(62, &kind, &ms, &flag));
  EXPECT_EQ(kind, 8);
  EXPECT_EQ(flag, 1);

  EXPECT_TRUE(GetErrDrawInf(16, nullptr, nullptr, nullptr));
  EXPECT_TRUE(GetErrDrawInf(4000, nullptr, &ms, nullptr));  // row 125
  EXPECT_EQ(ms, 2000u);

  EXPECT_EQ(ShouldDrawErrSymbol(16), 1);
  EXPECT_EQ(ShouldDrawErrSymbol(17), 0);
  EXPECT_EQ(ShouldDrawErrSymbol(0), 0);
}

// The class follows the row's number, not its index; 999 falls to row 125 and gets class 3.
TEST(ErrorTable, ClassifiesByScpiNumber) {
  struct Case {
    uint32_t row;
    int32_t cls;
  } cases[] = {{1, 1}, {14, 1}, {15, 2}, {41, 2}, {19, 3}, {23, 3}, {27, 3}, {0, 0}, {999, 3}};
  for (const auto& c : cases) EXPECT_EQ(ClassifyError(c.row), c.cls) << c.row;
}

// Leading blanks and text after the number are ignored. A number no row has gives 125, text
// without a number gives 0, and null gives 125. Where rows share a number the lowest row is
// returned, so the round trip compares numbers, not rows.
TEST(ErrorTable, ParsesScpiNumbersToTheLowerRow) {
  struct Case {
    const char* text;
    uint16_t row;
  } cases[] = {
      {"-222", 17}, {"  -510 x", 55}, {"-520", 36}, {"-870", 40}, {"abc", 0},
      {"-123", 125}, {"+0", 0},      {"-999", 125}, {"-100, Command error", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseErrMsg(c.text), c.row) << c.text;
  EXPECT_EQ(ParseErrMsg(nullptr), 125);
  // Every row's answer reads back to a row with the same number.
  for (uint32_t row = 0; row < kErrRowCount; ++row) {
    char answer[80];
    PrintErrMsg(row, answer, sizeof(answer));
    EXPECT_EQ(GetErrMsgCode(ParseErrMsg(answer)), GetErrMsgCode(row)) << answer;
  }
}

TEST(ErrorTable, PrintsTheScpiAnswerWithSnprintfSemantics) {
  char buf[64];
  // The result is the full answer length, as with snprintf: "-222, " is 6 characters plus 17 of
  // message, 23.
  EXPECT_EQ(PrintErrMsg(17, buf, sizeof(buf)), 23);
  EXPECT_STREQ(buf, "-222, Data out of range");
  EXPECT_EQ(PrintErrMsg(0, buf, sizeof(buf)), 11);
  EXPECT_STREQ(buf, "0, No error");

  char small[8];
  std::memset(small, 'x', sizeof(small));
  // An 8-byte buffer keeps 7 characters and the terminator yet still returns 23; a null buffer
  // only measures.
  EXPECT_EQ(PrintErrMsg(17, small, sizeof(small)), 23);
  EXPECT_STREQ(small, "-222, D");

  EXPECT_EQ(PrintErrMsg(17, nullptr, 100), 23);
  EXPECT_EQ(PrintErrMsg(126, buf, sizeof(buf)), static_cast<int32_t>(std::strlen("-999, Unhandled error code")));
}

}  // namespace

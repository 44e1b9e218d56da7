// Level words, console line forms, the code-location ring, hex dumps and time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/TextPattern.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Levels 1 to 5 each have a prefix word. Level 0, level 6 and the negative level are cast into the
// enum all the same, and each one answers an empty string rather than failing.
TEST(LogPrefix, LevelWordsAndUnknownLevels) {
  const struct {
    int level;
    const char* prefix;
  } cases[] = {{0, ""}, {1, "FATAL: "}, {2, "ERR: "}, {3, "WRN: "}, {4, "INF: "}, {5, "DBG: "}, {6, ""}, {-1, ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(CLogUtils::GetTracePrefix(static_cast<ILogger::TraceType>(c.level)), c.prefix) << c.level;
  }
}

TEST(LogConsole, ErrorsGoToStandardErrorTheRestToStandardOutput) {
  CaptureStdout();
  CaptureStderr();
  // Both streams are captured together so the test can show how lines are split. Error and fatal
  // lines go to standard error, the rest to standard output, and each stream keeps its call order.
  // The format text passes through unchanged behind its prefix.
  LOG_ERR("CInstrument::%s() (line %d): %s.\n", "doCommand", 12, "boom");
  LOG_WRN("w %d\n", 1);
  LOG_INF("plain\n");
  LOG_DBG("d\n");
  LOG_FATAL("f\n");
  const std::string out = GetCapturedStdout();
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(err, "ERR: CInstrument::doCommand() (line 12): boom.\nFATAL: f\n");
  EXPECT_EQ(out, "WRN: w 1\nINF: plain\nDBG: d\n");
}

// This has to be a named function because the at-form puts the enclosing function's name and line
// between the scope text and the message. The pattern below matches the line with \d+, so moving
// this code does not break the test.
void failingStep() { LOG_ERR_AT("CPathUtils::", "%s (%s).\n", "undefined error", "x"); }

TEST(LogConsole, AtFormAddsScopeFunctionAndLine) {
  CaptureStderr();
  failingStep();
  const std::string err = GetCapturedStderr();
  EXPECT_TRUE(TextPattern(R"(ERR: CPathUtils::failingStep\(\) \(line \d+\): undefined error \(x\)\.\n)").matches(err))
      << err;
}

TEST(LogConsole, ShortFileNames) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"src/firmware/Log.cpp", "Log.cpp"},
      {"dir\\sub\\file.cpp", "file.cpp"},
      {"name/", "name/"},  // a separator at the end is not followed by a character
      {"/name", "/name"},  // a separator in the first position does not count
      {"/a/b/", "b/"},
      {"x", "x"},
      {"", ""},
      {nullptr, ""},
  };
  // The part after the last separator is kept only when that separator is past the first position
  // and is followed by a character. For "/a/b/" the final slash fails that check, so the earlier
  // one gives "b/". A null path answers an empty string.
  for (const auto& c : cases) EXPECT_STREQ(GetShortFileName(c.path), c.expected) << (c.path ? c.path : "null");
}

TEST(LogConsole, DebugAndAssertionLines) {
  CaptureStdout();
  OSDBG_PrintLogMsg("hello", "/src/a/b.cpp", 7);
  OSDBG_PrintLogMsg(nullptr, nullptr, 1);
  // Debug lines end without a newline, so the two calls run together on one line. The path is cut
  // to its short name, and null message and file print as empty text.
  EXPECT_EQ(GetCapturedStdout(), "hello (file=\"b.cpp\", line=7). (file=\"\", line=1).");

  CaptureStderr();
  OSDBG_PrintAssertFailMsg("x > 0", "/src/a/b.cpp", 9);
  OSDBG_PrintAssertFailMsg1("p != nullptr", "no buffer", "c\\d.cpp", 10);
  OSDBG_PrintAssertFailMsg1(nullptr, nullptr, nullptr, 11);
  // The line number is taken on the same source line as the macro, so __LINE__ matches the line
  // the assertion reports. The passing assertion on the next line adds nothing to the captured
  // output.
  const int assertLine = __LINE__; OSDBG_ASSERT(1 + 1 == 3);
  OSDBG_ASSERT(1 + 1 == 2);
  EXPECT_EQ(GetCapturedStderr(),
            "Assert (x > 0) failed in \"b.cpp\" line 9.\n"
            "Assert (p != nullptr) failed in \"d.cpp\" line 10: no buffer.\n"
            "Assert () failed in \"\" line 11: .\n"
            "Assert (1 + 1 == 3) failed in \"LogConsoleTest.cpp\" line " +
                std::to_string(assertLine) + ".\n");
}

// The ring is static state shared by every test. The fixture empties it before and after each test
// so that leftover entries cannot shift the slots or lengths another test expects.
class CodeLocationRing : public testing::Test {
 protected:
  void SetUp() override {
    while (CLogUtils::getCodeLocationStackLen() > 0) CLogUtils::PopCodeLocation();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(CodeLocationRing, EmptyRingAnswersZero) {
  EXPECT_EQ(CLogUtils::getCodeLocationStackLen(), 0);
  EXPECT_EQ(CLogUtils::GetCodeLocMajor(), 0);
  EXPECT_EQ(CLogUtils::GetCodeLocMinor(), 0);
  CLogUtils::PopCodeLocation();  // popping an empty ring changes nothing
  EXPECT_EQ(CLogUtils::getCodeLocationStackLen(), 0);
  // After a pop on an empty ring, the offset is still zero. It does not wrap below the first slot.
  EXPECT_EQ(CLogUtils::m_codeLocOffs, 0);
}

TEST_F(CodeLocationRing, FirstEntryLandsInSlotOneAndPacksMajorAndMinor) {
  // The major goes into the upper 16 bits and the minor is masked to its low 16: (0x1234 << 16) |
  // (0x15678 & 0xFFFF) = 0x12345678. The first entry is stored in slot 1, not slot 0.
  CLogUtils::PushCodeLocation(0x1234, 0x15678);  // the minor keeps its low 16 bits
  EXPECT_EQ(CLogUtils::m_codeLocBuff[1], 0x12345678u);
  EXPECT_EQ(CLogUtils::GetCodeLocMajor(), 0x1234);
  EXPECT_EQ(CLogUtils::GetCodeLocMinor(), 0x5678);
  // The set call overwrites the top entry instead of pushing, so the length stays at 1.
  CLogUtils::SetCodeLocation(0xFFFF, 2);  // the upper half reads back unsigned
  EXPECT_EQ(CLogUtils::getCodeLocationStackLen(), 1);
  EXPECT_EQ(CLogUtils::GetCodeLocMajor(), 0xFFFF);
  EXPECT_EQ(CLogUtils::GetCodeLocMinor(), 2);
}

TEST_F(CodeLocationRing, ElevenPushesKeepTheLastTenAndTenPopsEmptyIt) {
  // The ring holds ten entries, so the eleventh push drops major 1. The loop then pops majors 11
  // down to 2, ten pops in all, which brings the offset back to zero.
  for (int i = 1; i <= 11; ++i) CLogUtils::PushCodeLocation(i, 100 + i);
  EXPECT_EQ(CLogUtils::getCodeLocationStackLen(), 10);
  EXPECT_EQ(CLogUtils::GetCodeLocMajor(), 11);
  EXPECT_EQ(CLogUtils::GetCodeLocMinor(), 111);
  for (int expected = 11; expected >= 2; --expected) {
    ASSERT_EQ(CLogUtils::GetCodeLocMajor(), expected);
    CLogUtils::PopCodeLocation();
  }
  EXPECT_EQ(CLogUtils::getCodeLocationStackLen(), 0);
  EXPECT_EQ(CLogUtils::m_codeLocOffs, 0);
  EXPECT_EQ(CLogUtils::GetCodeLocMajor(), 0);
}

TEST(LogHexDump, RowsOfTheGivenWidth) {
  const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
  // With width 2, each row starts with a four-digit hex offset (0000, then 0002). Each byte prints
  // as three spaces plus two hex digits, and each row ends with a space. The last row holds the
  // single leftover byte.
  EXPECT_EQ(CLogUtils::BuildBinDatStr(bytes, 3, "blk", 2), "blk (size=3):\n  0000:   01   AB \n  0002:   FF ");
}

TEST(LogHexDump, DefaultsForNullDataTitleAndWidth) {
  const unsigned char bytes[] = {0x10, 0x20};
  // Null data reports size 0 under the title "data" with no rows, whatever length was passed.
  // Width 0 gives one byte per row.
  EXPECT_EQ(CLogUtils::BuildBinDatStr(nullptr, 5, nullptr, 4), "data (size=0):");
  EXPECT_EQ(CLogUtils::BuildBinDatStr(bytes, 2, "t", 0), "t (size=2):\n  0000:   10 \n  0001:   20 ");
}

TEST(LogTime, FormatsTheLocalTimeAndKeepsTheBufferTerminated) {
  char buf[40];
  // A null format gives "YYYY/MM/DD HH:MM:SS", which is 19 characters, and the return value is
  // that length.
  const int n = CLogUtils::MakeTimeStr(buf, sizeof buf, nullptr);
  ASSERT_EQ(n, 19);
  EXPECT_EQ(std::strlen(buf), 19u);
  EXPECT_TRUE(TextPattern(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)").matches(buf)) << buf;

  EXPECT_EQ(CLogUtils::MakeTimeStr(buf, sizeof buf, "%Y"), 4);

  std::memset(buf, 'x', sizeof buf);
  // The 19 characters do not fit in 5 bytes, so the call returns 0 and writes only a terminator at
  // the start.
  EXPECT_EQ(CLogUtils::MakeTimeStr(buf, 5, nullptr), 0);  // does not fit
  EXPECT_STREQ(buf, "");

  EXPECT_EQ(CLogUtils::MakeTimeStr(nullptr, 40, nullptr), 0);
  buf[0] = 'x';
  EXPECT_EQ(CLogUtils::MakeTimeStr(buf, 0, nullptr), 0);
  EXPECT_EQ(buf[0], 'x');  // size 0: nothing is written
}

// The first call stores its result through the pointer and prints the difference with two decimals
// and the short file name. With a null pointer the call prints nothing, yet it still returns the
// current size.
TEST(LogMemory, VssDifferenceIsPrintedAndStored) {
  double previous = 0.0;
  CaptureStdout();
  const double vss = CLogUtils::CheckVSS(&previous, "/src/dir/main.cpp", 42);
  const std::string out = GetCapturedStdout();
  EXPECT_GT(vss, 0.0);
  EXPECT_EQ(previous, vss);
  EXPECT_TRUE(TextPattern(R"(INF: VSS Diff = \d+\.\d\d \(file='main\.cpp', line=42\)\.\n)").matches(out))
      << out;

  CaptureStdout();
  EXPECT_GT(CLogUtils::CheckVSS(nullptr, nullptr, 0), 0.0);
  EXPECT_EQ(GetCapturedStdout(), "");
}

}  // namespace

/*
 * Checks the text and buffer helpers. CStrBuilder formats into a buffer it sizes itself, and
 * CStrWrBuff appends snprintf output to a caller's buffer while totalling lengths. CFwTblBuff
 * holds rows sized by download type, CdateFormat converts date words to and from text, and CSwUtil
 * does integer arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/foundation/CFwTblBuff.h"
#include "firmware/foundation/CStrBuilder.h"
#include "firmware/foundation/CStrWrBuff.h"
#include "firmware/foundation/CSwUtil.h"
#include "firmware/foundation/CdateFormat.h"

namespace {

// Sizes are multiples of 64 that hold text and terminator: 101 bytes gives 128 and 301 gives 320.
// The buffer shrinks only when its size exceeds twice the length plus 128, so 10 characters keep
// 128 while "short" drops to 64. 64 characters need 65 bytes and grow it to 128.
TEST(StrBuilder, GrowsAndShrinksItsBuffer) {
  CStrBuilder b;
  EXPECT_STREQ(b.Str(), "");
  EXPECT_EQ(b.Size(), 0u);

  const std::string hundred(100, 'h');
  b.Format("%s", hundred.c_str());
  EXPECT_EQ(b.Size(), 128u);
  EXPECT_EQ(std::string(b.Str()), hundred);

  b.Format("%d-%s", 12345, "abcd");  // 10 characters
  EXPECT_EQ(b.Size(), 128u);
  EXPECT_STREQ(b.Str(), "12345-abcd");

  const std::string long300(300, 'x');
  b.Format("%s", long300.c_str());
  EXPECT_EQ(b.Size(), 320u);
  EXPECT_EQ(std::string(b.Str()), long300);

  b.Format("%s", "short");  // 320 > 2 * 5 + 128: shrinks
  EXPECT_EQ(b.Size(), 64u);
  EXPECT_STREQ(b.Str(), "short");

  b.Format("%s", std::string(64, 'y').c_str());  // exactly the buffer size: must grow
  EXPECT_EQ(b.Size(), 128u);
  EXPECT_EQ(std::string(b.Str()), std::string(64, 'y'));
}

TEST(StrBuilder, FormatsArgumentsAgainAfterGrowing) {
  // Many arguments of several kinds, formatted twice (measure, then grow and format).
  CStrBuilder b;
  // The text overflows the first buffer, so every argument kind must still come out right when
  // formatted again.
  b.Format("%s|%d|%.3f|%c|%s|%lu|%s", std::string(70, 'a').c_str(), -42, 3.14159, 'Z',
           std::string(30, 'b').c_str(), 4000000000ul, "end");
  const std::string want = std::string(70, 'a') + "|-42|3.142|Z|" + std::string(30, 'b') + "|4000000000|end";
  EXPECT_EQ(std::string(b.Str()), want);
}

TEST(StrBuilder, ItsOwnTextMayBeAnArgument) {
  // The text is read while the new one is written, also when the buffer must grow.
  CStrBuilder b;
  b.Format("%s", "abc");
  b.Format("%s-%s", b.Str(), "x");
  EXPECT_STREQ(b.Str(), "abc-x");
  const std::string sixty(60, 's');
  b.Format("%s", sixty.c_str());
  ASSERT_EQ(b.Size(), 64u);
  // Both arguments point into the buffer being replaced. 121 characters grow it from 64 to 128,
  // and the old text must still be read intact.
  b.Format("%s|%s", b.Str(), b.Str());
  EXPECT_EQ(std::string(b.Str()), sixty + "|" + sixty);
  EXPECT_EQ(b.Size(), 128u);
}

TEST(StrBuilder, CopySizesToTheText) {
  CStrBuilder src;
  src.Format("%s", "0123456789");
  CStrBuilder dst;
  dst.Format("%s", "x");
  ASSERT_EQ(dst.Size(), 64u);
  // Copy sizes to text plus terminator, 11 bytes, not the source's buffer size. An empty source
  // leaves 1 byte, and copying onto itself keeps the text.
  dst.Copy(src);
  EXPECT_EQ(dst.Size(), 11u);
  EXPECT_STREQ(dst.Str(), "0123456789");

  CStrBuilder copy(src);
  EXPECT_STREQ(copy.Str(), "0123456789");
  CStrBuilder empty;
  copy = empty;
  EXPECT_STREQ(copy.Str(), "");
  EXPECT_EQ(copy.Size(), 1u);
  const CStrBuilder& self = copy;
  copy = self;
  EXPECT_STREQ(copy.Str(), "");
  src.Copy(src);
  EXPECT_STREQ(src.Str(), "0123456789");
}

TEST(StrWrBuff, DropsAPieceThatDoesNotFitAndKeepsCounting) {
  char buf[16];
  std::memset(buf, '#', sizeof(buf));
  CStrWrBuff w(buf, sizeof(buf));
  auto add = [&w](const char* piece) {
    return w.AddCount(std::snprintf(w.WrPtr(), w.MaxWrLen(), "%s", piece));
  };
  EXPECT_EQ(add("aaaaa"), 5);
  EXPECT_EQ(add("bbbbb"), 10);
  // "cccccccc" needs 9 bytes where 6 remain, so it is dropped. The text ends after "bbbbb", WrPtr
  // stays at buf + 10 and MaxWrLen becomes 0, yet the count adds 8 for 18.
  EXPECT_EQ(add("cccccccc"), 18);
  EXPECT_STREQ(buf, "aaaaabbbbb");
  EXPECT_EQ(w.WrPtr(), buf + 10);
  EXPECT_EQ(w.MaxWrLen(), 0u);
  EXPECT_EQ(add("dddd"), 22);
  EXPECT_STREQ(buf, "aaaaabbbbb");
  // A negative count is an error that sticks, so later pieces leave it at -1.
  EXPECT_EQ(w.AddCount(-1), -1);
  EXPECT_EQ(add("e"), -1);
  EXPECT_EQ(w.WrCount(), -1);
}

TEST(StrWrBuff, AFailedPieceStopsTheCount) {
  char buf[16];
  CStrWrBuff w(buf, sizeof(buf));
  w.AddCount(std::snprintf(w.WrPtr(), w.MaxWrLen(), "abc"));
  // The first negative value stays even after a positive one, and the buffer keeps "abc".
  EXPECT_EQ(w.AddCount(-5), -5);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(w.AddCount(3), -5);
}

TEST(StrWrBuff, WithoutABufferOnlyCounts) {
  CStrWrBuff w;
  EXPECT_EQ(w.MaxWrLen(), 0u);
  // With no buffer MaxWrLen is 0, so snprintf only measures while the count grows. Init with null
  // acts the same, and Init with a buffer terminates it and resets the count.
  EXPECT_EQ(w.AddCount(std::snprintf(w.WrPtr(), w.MaxWrLen(), "%s", "hello")), 5);
  EXPECT_EQ(w.AddCount(7), 12);
  w.Init(nullptr, 100);
  EXPECT_EQ(w.MaxWrLen(), 0u);
  EXPECT_EQ(w.AddCount(3), 3);
  char buf[4] = {'#', '#', '#', '#'};
  w.Init(buf, sizeof(buf));
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(w.WrCount(), 0);
}

TEST(FwTblBuff, RowSizes) {
  struct Case {
    DataDownloadType type;
    uint32_t size;
  } cases[] = {{DDT_NONE, 1},         {DDT_PSK_TBL, 1},       {DDT_SEQ_TBL, 8},   {DDT_ALL_SEQ_TBL, 8},
               {DDT_LIN_PATTERN_TBL, 12}, {DDT_NQAM_USR_TBL, 16}, {DDT_ARB_WAVE, 0}, {DDT_SEG_TBL, 0},
               {kDdtBadFileOption, 0}};
  for (const auto& c : cases) EXPECT_EQ(CFwTblBuff::ModTblRowSz(c.type), c.size) << c.type;
}

TEST(FwTblBuff, ReallocatesInSixteenByteStepsKeepingLeadingBytes) {
  CFwTblBuff t;
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(t.TableRowSz(), 1u);

  // 3 rows of DDT_FHOP_VAR_TBL take 48 bytes. 3 rows of 8 give capacity 24 but 32 allocated, a
  // multiple of 16, and the first 32 bytes keep their values.
  ASSERT_EQ(t.ReAllocMem(DDT_FHOP_VAR_TBL, 3), 0u);
  uint32_t cap = 0;
  uint8_t* data = t.Data(&cap);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(cap, 48u);
  EXPECT_EQ(t.Allocated(), 48u);
  for (uint32_t i = 0; i < cap; ++i) data[i] = static_cast<uint8_t>(i);

  ASSERT_EQ(t.ReAllocMem(DDT_SEQ_TBL, 3), 0u);
  EXPECT_EQ(t.Capacity(), 24u);
  EXPECT_EQ(t.Allocated(), 32u);
  EXPECT_EQ(t.TableRowSz(), 8u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(t.Data()[i], i);

  ASSERT_EQ(t.ReAllocMem(DDT_SEQ_TBL, 3), 0u);  // unchanged
  EXPECT_EQ(t.Data()[5], 5);

  // A row size of 0 makes the call return nonzero, free the memory and reset the type to DDT_NONE.
  // Zero rows are no error: no memory, type kept.
  EXPECT_EQ(t.ReAllocMem(DDT_ARB_WAVE, 10), 116u);
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(t.Capacity(), 0u);
  EXPECT_EQ(t.Type(), DDT_NONE);

  EXPECT_EQ(t.ReAllocMem(DDT_PSK_TBL, 0), 0u);
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(t.Type(), DDT_PSK_TBL);
}

TEST(FwTblBuff, OversizedTableIsAnAllocationErrorNotAWrap) {
  CFwTblBuff t;
  // 0x20000000 rows of 16 bytes do not fit 32 bits; a wrapped size would be tiny.
  EXPECT_EQ(t.ReAllocMem(DDT_NQAM_USR_TBL, 0x20000000u), 28u);
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(t.Capacity(), 0u);
  EXPECT_EQ(t.Rows(), 0u);
}

TEST(FwTblBuff, CopyIsExact) {
  CFwTblBuff a;
  ASSERT_EQ(a.ReAllocMem(DDT_LIN_PATTERN_TBL, 5), 0u);
  for (uint32_t i = 0; i < a.Capacity(); ++i) a.Data()[i] = static_cast<uint8_t>(200 - i);
  // A copy has its own memory with the same type, rows and 60 bytes, 5 rows of 12. Assignment
  // replaces a larger table, self-copy changes nothing, and FreeMem resets the row size to 1.
  CFwTblBuff b(a);
  EXPECT_EQ(b.Type(), DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(b.Rows(), 5u);
  ASSERT_EQ(b.Capacity(), 60u);
  EXPECT_EQ(std::memcmp(a.Data(), b.Data(), 60), 0);
  EXPECT_NE(a.Data(), b.Data());

  CFwTblBuff c;
  c.ReAllocMem(DDT_SEQ_TBL, 100);
  c = a;
  EXPECT_EQ(c.Capacity(), 60u);
  EXPECT_EQ(std::memcmp(a.Data(), c.Data(), 60), 0);
  c.Copy(c);
  EXPECT_EQ(c.Capacity(), 60u);
  c.FreeMem();
  EXPECT_EQ(c.Data(), nullptr);
  EXPECT_EQ(c.TableRowSz(), 1u);
}

TEST(DateFormat, PrintsAndParsesDateWords) {
  CdateFormat f;
  char buf[16];
  struct Case {
    uint32_t word;
    const char* text;
  } printed[] = {{PackDate(5, 3, 2019), "05-MAR-2019"}, {0, "01-JAN-1970"},
                 {PackDate(32, 3, 2019), "01-JAN-1970"}, {PackDate(1, 13, 2019), "01-JAN-1970"},
                 {PackDate(31, 12, 9999), "31-DEC-9999"}, {PackDate(1, 1, 10000), "01-JAN-1970"},
                 {PackDate(9, 9, 7), "09-SEP-0007"}};
  for (const auto& c : printed) {
    // Dates print as DD-MON-YYYY in 11 characters, the year padded to four digits. Day 32, month
    // 13 and year 10000 fall back to "01-JAN-1970". The signed char form cuts to its buffer and a
    // null buffer only measures; both return 11.
    EXPECT_EQ(f.date2Ascii(c.word, buf, sizeof(buf)), 11);
    EXPECT_STREQ(buf, c.text);
  }
  signed char sbuf[6];
  EXPECT_EQ(f.date2Ascii(PackDate(5, 3, 2019), sbuf, sizeof(sbuf)), 11);
  EXPECT_STREQ(reinterpret_cast<char*>(sbuf), "05-MA");
  EXPECT_EQ(f.date2Ascii(PackDate(5, 3, 2019), static_cast<char*>(nullptr), 10), 11);

  struct Parse {
    const char* text;
    uint32_t word;
  } parsed[] = {{"5-MAR-2019", PackDate(5, 3, 2019)}, {"05-MAR-2019", PackDate(5, 3, 2019)},
                {"05-mar-2019", PackDate(5, 12, 2019)}, {"17 JAN 1999", PackDate(17, 1, 1999)},
                {"05-MA", PackDate(5, 12, 0)}, {"", PackDate(0, 12, 0)}, {"05-MAR-20", PackDate(5, 3, 20)}};
  // Day and year may have fewer digits and a blank may separate parts. Only upper-case month names
  // match; a lower-case, cut or missing name gives month 12.
  for (const auto& c : parsed) EXPECT_EQ(f.date2Dec(c.text), c.word) << c.text;
  EXPECT_EQ(f.date2Dec(reinterpret_cast<const signed char*>("05-MAR-2019")), PackDate(5, 3, 2019));
  EXPECT_EQ(f.date2Dec(static_cast<const char*>(nullptr)), PackDate(0, 12, 0));

  // Every month name round-trips.
  for (uint32_t m = 1; m <= 12; ++m) {
    f.date2Ascii(PackDate(28, m, 2024), buf, sizeof(buf));
    EXPECT_EQ(f.date2Dec(buf), PackDate(28, m, 2024)) << buf;
  }
}

TEST(SwUtil, GreatestCommonDivisor) {
  struct Case {
    uint32_t a, b, gcd;
  } cases[] = {{12, 18, 6}, {18, 12, 6}, {0, 7, 7}, {7, 0, 7}, {0, 0, 0}, {17, 5, 1}, {4294967295u, 65535, 65535}};
  // A zero argument returns the other, so two zeros give 0.
  for (const auto& c : cases) EXPECT_EQ(CSwUtil::findGCD(c.a, c.b), c.gcd) << c.a << "," << c.b;
}

TEST(SwUtil, MakeXMultipleOfY) {
  struct Case {
    uint32_t x, y, result;
  } cases[] = {{0, 192, 0},     {1, 192, 192},   {192, 192, 192}, {193, 192, 384},
               {17, 16, 32},    {5, 0, 5},       {4294967295u, 16, 4294967280u}};
  // x is rounded up in place to a multiple of y, and y 0 leaves it unchanged. Where rounding up
  // would wrap, the result is 4294967280, the multiple below.
  for (const auto& c : cases) {
    uint32_t x = c.x;
    CSwUtil::makeXmultipleOfY(x, c.y);
    EXPECT_EQ(x, c.result) << c.x << "," << c.y;
  }
}

}  // namespace

/*
 * Checks the conversion helpers: download type names and file-command options, byte and word
 * order, rounding, ecvt/fcvt-style digit conversion, base64, dotted address text, revision codes
 * and option strings. Most writers return the length the whole text needs and stay inside a short
 * buffer by cutting or emptying it. Parsers report failure through errno and may leave partly
 * parsed fields in their output.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ke_util.h"

namespace {

TEST(DownloadTypes, NamesAndFileOptions) {
  EXPECT_STREQ(DataDwlTypeToStr(DDT_NONE), "DDT_NONE");
  EXPECT_STREQ(DataDwlTypeToStr(DDT_PATT_PREDEF_DATA), "DDT_PATT_PREDEF_DATA");
  EXPECT_STREQ(DataDwlTypeToStr(DDT_ALL_SEQ_TBL), "DDT_ALL_SEQ_TBL");
  EXPECT_STREQ(DataDwlTypeToStr(24), "??");
  EXPECT_STREQ(DataDwlTypeToStr(0xFFFF), "??");

  struct Case {
    uint16_t option;
    DataDownloadType type;
  } cases[] = {{0, DDT_NONE},          {1, DDT_ARB_WAVE},         {2, DDT_DIG_OUT_DATA},
               {5, DDT_ALL_SEQ_TBL},   {9, DDT_PATT_PREDEF_DATA}, {10, DDT_CH_PARAM_TBL},
               {20, DDT_NQAM_USR_TBL}, {22, DDT_UPDATE_FPGA},     {23, kDdtBadFileOption},
               {0xFFFF, kDdtBadFileOption}};
  for (const auto& c : cases) EXPECT_EQ(FileCmdOptToDDT(c.option), c.type) << c.option;
  // Every option 0..22 selects a distinct type and none selects the panel's table.
  for (uint16_t opt = 0; opt <= 22; ++opt) {
    const DataDownloadType t = FileCmdOptToDDT(opt);
    EXPECT_NE(t, kDdtBadFileOption) << opt;
    EXPECT_NE(t, DDT_GUI_CH_PARAM_TBL) << opt;
  }
}

TEST(ByteOrder, SwapsBytesAndDoubleWords) {
  // The expectations assume a little-endian host; ke_inet_swap reverses a word's four bytes.
  EXPECT_EQ(system_is_big_endian(), 0);
  EXPECT_EQ(ke_inet_swap(0x0A00A8C0u), 0xC0A8000Au);

  // 1.0 as a PC stores it, read by the word-swapping layout.
  const unsigned char pcOne[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  // armOne holds pcOne's two 32-bit halves in the other order, so swapping them yields 1.0 and
  // swapping twice restores the start value.
  const unsigned char armOne[8] = {0, 0, 0xF0, 0x3F, 0, 0, 0, 0};
  EXPECT_EQ(ke_swap_double_words(armOne), 1.0);
  double once = ke_swap_double_words(pcOne);
  EXPECT_EQ(ke_swap_double_words(&once), 1.0);
  // Unaligned source.
  unsigned char shifted[9] = {};
  // Offset 1 leaves the source misaligned for a double.
  std::memcpy(shifted + 1, armOne, 8);
  EXPECT_EQ(ke_swap_double_words(shifted + 1), 1.0);

#if defined(ARB_WORD_SWAPPED_DOUBLES) && ARB_WORD_SWAPPED_DOUBLES
  EXPECT_EQ(xchg_win_arm(armOne), 1.0);
#else
  EXPECT_EQ(xchg_win_arm(pcOne), 1.0);
#endif
  const double v = -1234.5678e-9;
  const double back = xchg_win_arm(&v);
  EXPECT_EQ(xchg_win_arm(&back), v);
}

// Halves go away from zero. 1.005 is stored slightly below 1.005, so it rounds to 1.0. A count of
// 15 or -1 returns the value unchanged, as does 1e300. A rounded tiny negative keeps its sign.
TEST(KeRound, HalfAwayFromZeroOnTheFractionOnly) {
  struct Case {
    double value;
    int32_t digits;
    double expected;
  } cases[] = {
      {2.5, 0, 3.0},     {-2.5, 0, -3.0},  {0.125, 2, 0.13},  {1.005, 2, 1.0},
      {1.23456, 15, 1.23456}, {1.23456, -1, 1.23456}, {123456789012.5, 0, 123456789013.0},
      {1e300, 14, 1e300}, {-0.0004, 3, -0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ke_round(c.value, c.digits), c.expected) << c.value << " " << c.digits;
  }
  EXPECT_TRUE(std::signbit(ke_round(-0.0, 2)));
  EXPECT_TRUE(std::isnan(ke_round(std::nan(""), 2)));
}

struct CvtCase {
  double value;
  int digits;
  bool ecvt;
  const char* text;
  int decpt;
  int sign;
};

// fcvt counts digits after the point and ecvt counts all digits. decpt places the point in the
// text: 123.456 with 2 gives "12346" and 3. A carry adds a digit and moves decpt, so 9.96 gives
// "100" and 2. A value below the last kept place gives empty text, and a negative count acts as 0.
TEST(KeCvt, DigitsDecimalPointAndSign) {
  const CvtCase cases[] = {
      {123.456, 2, false, "12346", 3, 0}, {123.456, 2, true, "12", 3, 0},
      {0.0004, 2, false, "", -3, 0},      {9.96, 1, false, "100", 2, 0},
      {9.96, 2, true, "10", 2, 0},        {-0.5, 0, false, "1", 1, 1},
      {0.0, 3, false, "000", 0, 0},       {0.05, 1, false, "1", 0, 0},
      {0.00123, 2, true, "12", -2, 0},    {-42.0, -3, false, "42", 2, 1},
      {99.5, 0, false, "100", 3, 0},      {1.5, 3, true, "150", 1, 0},
  };
  for (const auto& c : cases) {
    // Sentinels of 99 show that the call writes both outputs.
    int decpt = 99;
    int sign = 99;
    const char* text = c.ecvt ? ke_ecvt(c.value, c.digits, &decpt, &sign) : ke_fcvt(c.value, c.digits, &decpt, &sign);
    EXPECT_STREQ(text, c.text) << c.value << (c.ecvt ? " e" : " f") << c.digits;
    EXPECT_EQ(decpt, c.decpt) << c.value;
    EXPECT_EQ(sign, c.sign) << c.value;

    char buf[64];
    // The _buf forms return the caller's buffer holding the same text.
    const char* own = c.ecvt ? ke_ecvt_buf(c.value, c.digits, &decpt, &sign, buf, sizeof(buf))
                             : ke_fcvt_buf(c.value, c.digits, &decpt, &sign, buf, sizeof(buf));
    EXPECT_EQ(own, buf);
    EXPECT_STREQ(own, c.text);
  }
}

TEST(KeCvt, StaysInsideSmallBuffers) {
  int decpt = 0;
  int sign = 0;
  // Room for at most size - 2 digits plus the rounding digit.
  char buf[6];
  // The text is rounded at the fourth digit, so "3142" rather than "3141".
  EXPECT_STREQ(ke_ecvt_buf(3.14159, 10, &decpt, &sign, buf, sizeof(buf)), "3142");
  EXPECT_EQ(decpt, 1);

  // A carry out of the first digit when the text already reaches the buffer's last
  // byte: the text stays terminated inside the buffer.
  char guard[8];
  std::memset(guard, '#', sizeof(guard));
  // 99.99 to one decimal needs "1000", but with size 4 the text is "100" with decpt 3. guard[4]
  // shows nothing is written past the size.
  EXPECT_STREQ(ke_fcvt_buf(99.99, 1, &decpt, &sign, guard, 4), "100");
  EXPECT_EQ(decpt, 3);
  EXPECT_EQ(guard[4], '#');
  const char* t = nullptr;

  // A value with more integer digits than the buffer holds.
  char tiny[4];
  t = ke_fcvt_buf(123456.0, 2, &decpt, &sign, tiny, sizeof(tiny));
  EXPECT_LT(std::strlen(t), sizeof(tiny));

  char one[1] = {'x'};
  // A one-byte or null buffer, infinity and NaN all give empty text.
  EXPECT_STREQ(ke_fcvt_buf(1.0, 2, &decpt, &sign, one, 1), "");
  EXPECT_STREQ(ke_fcvt_buf(1.0, 2, &decpt, &sign, nullptr, 10), "");
  EXPECT_STREQ(ke_fcvt(std::numeric_limits<double>::infinity(), 2, &decpt, &sign), "");
  EXPECT_STREQ(ke_ecvt(std::nan(""), 2, &decpt, &sign), "");
  // Many digits fit the shared buffer.
  EXPECT_EQ(std::strlen(ke_fcvt(1.0, 340, &decpt, &sign)), 341u);
  EXPECT_LT(std::strlen(ke_fcvt(1.0, 1000, &decpt, &sign)), static_cast<size_t>(kCvtBufSize));
}

// Every 3 input bytes make 4 characters, padded with '=', so "ab" gives "YWI=". When text and
// terminator don't fit, as 4 characters in 4 bytes, the buffer is zeroed but the length is still
// returned. A null buffer only measures.
TEST(Base64, EncodeWithBufferLimits) {
  char buf[16];
  EXPECT_EQ(base64_encode("abc", 3, buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "YWJj");
  EXPECT_EQ(base64_encode("ab", 2, buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "YWI=");
  EXPECT_EQ(base64_encode("a", 1, buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "YQ==");
  const unsigned char bin[] = {0xFB, 0xFF, 0x00, 0x10};
  EXPECT_EQ(base64_encode(bin, 4, buf, sizeof(buf)), 8u);
  EXPECT_STREQ(buf, "+/8AEA==");

  char exact[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(base64_encode("ab", 2, exact, sizeof(exact)), 4u);
  EXPECT_EQ(std::string(exact, 4), std::string(4, '\0'));
  EXPECT_EQ(base64_encode("abcd", 4, nullptr, 0), 8u);
  EXPECT_EQ(base64_encode("", 0, buf, sizeof(buf)), 0u);
  EXPECT_STREQ(buf, "");
}

// A terminator follows the bytes when there is room. With too little room the given bytes are
// zeroed, out[2] keeps 0x55, and the result 3 exceeds the size given. Length not a multiple of 4,
// empty text and null all give 0.
TEST(Base64, DecodeWithBufferLimits) {
  unsigned char out[8];
  std::memset(out, 0x55, sizeof(out));
  EXPECT_EQ(base64_decode("YWI=", out, 3), 2u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(out[2], 0);

  std::memset(out, 0x55, sizeof(out));
  EXPECT_EQ(base64_decode("YWI=", out, 2), 3u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0x55);

  EXPECT_EQ(base64_decode("YWJjZ", out, sizeof(out)), 0u);
  EXPECT_EQ(base64_decode("YQ==", out, sizeof(out)), 1u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(base64_decode("+/8AEA==", out, sizeof(out)), 4u);
  EXPECT_EQ(out[0], 0xFB);
  EXPECT_EQ(out[3], 0x10);
  EXPECT_EQ(base64_decode("", out, sizeof(out)), 0u);
  EXPECT_EQ(base64_decode(nullptr, out, sizeof(out)), 0u);
  EXPECT_EQ(base64_decode("YWJj", nullptr, 0), 3u);

  // Round trip of every byte value.
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  char text[400];
  // 256 bytes are 86 padded groups, 344 characters; back's 258 bytes are 86 times 3.
  ASSERT_EQ(base64_encode(all, 256, text, sizeof(text)), 344u);
  unsigned char back[258];
  ASSERT_EQ(base64_decode(text, back, sizeof(back)), 256u);
  EXPECT_EQ(std::memcmp(all, back, 256), 0);
}

TEST(Inet, ParsesAndPrintsDottedAddresses) {
  struct Case {
    const char* text;
    int result;
    uint32_t address;
    int err;
  } cases[] = {
      {"192.168.0.10", 1, 0x0A00A8C0u, 0},
      {" [192.168.0.10]", 1, 0x0A00A8C0u, 0},
      {"10.0.0.1:5025", 1, 0x0100000Au, 0},
      {"300.1.1.1", 1, 0x0101012Cu, 0},
      {"1.2.3", 0, 0, EINVAL},
      {"a.b.c.d", 0, 0, EINVAL},
      {"", 0, 0, EINVAL},
      {"99999999999999999999999.1.1.1", 0, 0, ERANGE},
      {nullptr, 0, 0, EFAULT},
  };
  for (const auto& c : cases) {
    uint32_t address = 0xDEADBEEF;
    errno = 0;
    EXPECT_EQ(ke_inet_aton(c.text, &address), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(address, c.address) << (c.text ? c.text : "null");
    EXPECT_EQ(errno, c.err) << (c.text ? c.text : "null");
  }

  uint32_t address = 0;
  ASSERT_EQ(ke_inet_aton("[172.16.254.3]", &address), 1);
  char buf[16];
  // The full length comes back, 12 here and 15 for the longest address, while a small buffer is
  // cut.
  EXPECT_EQ(ke_inet_ntoa(address, buf, sizeof(buf)), 12);
  EXPECT_STREQ(buf, "172.16.254.3");
  EXPECT_EQ(ke_inet_ntoa(0xFFFFFFFFu, nullptr, 0), 15);
  char small[5];
  EXPECT_EQ(ke_inet_ntoa(address, small, sizeof(small)), 12);
  EXPECT_STREQ(small, "172.");
}

// A code is a number with an optional :last, and m, p and s flags before or after it. Flags are
// ORed into that word and printed in lower case after the number. A doubled letter is EINVAL and
// too large a number ERANGE, but earlier parts stay ("5:x" keeps 5). "N/A", empty text and null
// return 0, and 0,0 prints "N/A".
TEST(Revision, ParsesAndPrintsRevisionCodes) {
  struct Case {
    const char* text;
    int err;
    uint32_t first;
    uint32_t last;
    const char* printed;
  } cases[] = {
      {"7132", 0, 7132, 0, "7132"},
      {"4123:4168MP", 0, 4123, 4168 | kSvnFlagM | kSvnFlagP, "4123:4168mp"},
      {"ms7132", 0, 7132 | kSvnFlagM | kSvnFlagS, 0, "7132ms"},
      {" 10 : 20s", 0, 10, 20 | kSvnFlagS, "10:20s"},
      {"12mm", EINVAL, 0, 0, "N/A"},
      {"2000000", ERANGE, 0, 0, "N/A"},
      {"5:x", EINVAL, 5, 0, "5"},
      {"N/A", 0, 0, 0, "N/A"},
      {"", 0, 0, 0, "N/A"},
      {"42 trailing", 0, 42, 0, "42"},
  };
  for (const auto& c : cases) {
    uint32_t words[2] = {1, 1};
    EXPECT_EQ(ke_getSvnCode(c.text, words), c.err) << c.text;
    EXPECT_EQ(words[0], c.first) << c.text;
    EXPECT_EQ(words[1], c.last) << c.text;
    char buf[32];
    const int32_t n = ke_svnCodeToStr(words[0], words[1], buf, sizeof(buf));
    EXPECT_STREQ(buf, c.printed) << c.text;
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.printed)));
  }
  EXPECT_EQ(ke_getSvnCode(nullptr, nullptr), 0);

  char small[6] = "xxxxx";
  // "4123:4168p" does not fit 6 bytes, so the buffer is emptied rather than cut, and the needed 10
  // is returned.
  EXPECT_EQ(ke_svnCodeToStr(4123, 4168 | kSvnFlagP, small, sizeof(small)), 10);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ke_svnCodeToStr(7132 | kSvnFlagM | kSvnFlagS, 0, nullptr, 0), 6);
}

// word starts as all ones, so every field must be overwritten. Failures return -1 with EINVAL but
// keep fields parsed so far, like the channels and digital flag of "499D". Null text clears word;
// a null word pointer is accepted.
TEST(OptionString, ParsesChannelsMemoryAndDigital) {
  struct Case {
    const char* text;
    int result;
    uint32_t channels;
    uint32_t memory;
    uint32_t digital;
  } cases[] = {
      {"432D", 0, 4, 4, 1},  {"4512", 0, 4, 1, 0},   {"208-D", 0, 2, 2, 0 + 1},
      {"164-520D", 0, 1, 5, 1}, {"416", 0, 4, 3, 0},  {"2", -1, 2, 0, 0},
      {"3512", -1, 0, 1, 0}, {"499D", -1, 4, 0, 1},  {"432DX", -1, 4, 4, 1},
      {"", -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t word = 0xFFFFFFFF;
    errno = 0;
    EXPECT_EQ(ke_parse_opt_str(c.text, &word), c.result) << c.text;
    EXPECT_EQ(word & kOptChannelMask, c.channels) << c.text;
    EXPECT_EQ((word & kOptMemMask) >> kOptMemShift, c.memory) << c.text;
    EXPECT_EQ((word & kOptDigMask) >> kOptDigShift, c.digital) << c.text;
    if (c.result != 0) {
      EXPECT_EQ(errno, EINVAL) << c.text;
    }
  }
  uint32_t word = 7;
  errno = 0;
  EXPECT_EQ(ke_parse_opt_str(nullptr, &word), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(ke_parse_opt_str("432D", nullptr), 0);
}

}  // namespace

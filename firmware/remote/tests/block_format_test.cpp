// Header state machine, header lengths and the shared rule for where a block starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/remote/CBinaryBlockFormat.h"

namespace {

// Feeds the characters one at a time and keeps every return, so a case can check the whole
// sequence. The same object keeps its header state between calls.
std::vector<int> Feed(CBinaryBlockFormat& f, const std::string& chars) {
  std::vector<int> results;
  for (char ch : chars) results.push_back(f.setHeaderSuffixAt(ch));
  return results;
}

TEST(BinaryBlockFormat, HeaderStateMachine) {
  struct Case {
    std::string chars;
    std::vector<int> results;
    long length;  // hdrtol of the collected header when complete
  };
  // A result of 0 means the header is still incomplete, 1 means complete and -1 means failed. For
  // "#41024", '#' comes first, then the digit count 4, then four digits, so the sixth character
  // returns 1 and hdrtol reads 1024. In "#2#15", the second '#' starts over, so "#15" completes on
  // the fifth character with length 5.
  const Case cases[] = {
      {"#41024", {0, 0, 0, 0, 0, 1}, 1024},
      {"#9123456789", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 123456789},
      {"#A", {0, -1}, 0},
      {"#0", {0, 1}, 0},
      {"#2#15", {0, 0, 0, 0, 1}, 5},  // a '#' restarts the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    CBinaryBlockFormat f;
    EXPECT_EQ(Feed(f, c.chars), c.results);
    // Only a completed header has a length to compare.
    if (c.results.back() == 1) {
      EXPECT_EQ(CBinaryBlockFormat::hdrtol(f.getHeaderSuffix()), c.length);
    }
  }
}

TEST(BinaryBlockFormat, HdrtolReadsExactlyTheAnnouncedDigits) {
  // The count 2 makes hdrtol read just "12" and ignore the trailing "3". A blank among the digits,
  // text that ends early, a missing '#' and a null pointer all give 0.
  EXPECT_EQ(CBinaryBlockFormat::hdrtol("#2123"), 12);
  EXPECT_EQ(CBinaryBlockFormat::hdrtol("#21 3"), 0);
  EXPECT_EQ(CBinaryBlockFormat::hdrtol("#31"), 0);  // text ends early
  EXPECT_EQ(CBinaryBlockFormat::hdrtol("12"), 0);
  EXPECT_EQ(CBinaryBlockFormat::hdrtol(nullptr), 0);
}

TEST(BinaryBlockFormat, BlockStartRule) {
  struct Case {
    const char* text;
    std::size_t pos;
  };
  const std::size_t none = std::string_view::npos;
  // Each position is the '#' of the first valid header outside quotes. In the second case, the
  // quoted "a#1b" is skipped and ":TRAC " ends at index 23, so the header is at 24. "*IDN?#" and
  // "#A12" have no count digit, so they give npos.
  const Case cases[] = {
      {":TRAC:DATA #14ABCD", 11},
      {":MMEM:NAME \"a#1b\";:TRAC #14", 24},
      {":MMEM:NAME 'x#2';:SEQ:DATA #210", 27},
      {":DISP:TEXT \"say \"\"#1\"\" here\"", none},  // doubled quotes stay inside
      {"*IDN?#", none},
      {"#A12", none},
      {"##12", 1},
      {"#0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBlockHeader(c.text), c.pos) << c.text;
  }
}

TEST(BinaryBlockFormat, CommandStartIgnoresQuotedSemicolons) {
  const std::string_view text = ":A 1;:B \"x;y\";:TRAC #14";
  // Walks back from the header to the character after the last unquoted ';'. Here the ';' inside
  // "x;y" is ignored, and the ';' at 13 gives 14. With no ';', the command starts at 0.
  EXPECT_EQ(FindCommandStart(text, FindBlockHeader(text)), 14u);
  EXPECT_EQ(FindCommandStart(":TRAC #14", 6), 0u);
}

TEST(BinaryBlockFormat, StateNames) {
  EXPECT_STREQ(CBinaryBlockFormat::receiveDataStateToStr(2), "RECV_BBF_DATA");
  EXPECT_STREQ(CBinaryBlockFormat::receiveDataStateToStr(4), "??");
  EXPECT_STREQ(CBinaryBlockFormat::binBlockFormatStateToStr(1), "BBF_START");
  EXPECT_STREQ(CBinaryBlockFormat::headerStateToStr(-1), "BBF_HDR_FAILED");
}

}  // namespace

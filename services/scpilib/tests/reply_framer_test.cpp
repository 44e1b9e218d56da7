/*
 * Feeds CScpiReplyFramer a table of replies in chunks and checks where it says the first reply
 * ends. Each case adds up the bytes feed takes and stops after the first chunk that makes
 * complete() true. It expects that sum to equal the first reply's length, or 0 when the reply
 * never completes. The cases cover line ends, definite-length blocks whose payload holds line ends
 * or NUL bytes, and quoted strings that hide a hash. A separate test checks that reset discards a
 * half-read block.
 */
#include "services/scpilib/CScpiReplyFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FramerCase {
  const char* name;
  std::vector<std::string> chunks;
  std::size_t replyLen;  // bytes of the first reply; 0: not complete
};

class ReplyFramerTest : public ::testing::TestWithParam<FramerCase> {};

TEST_P(ReplyFramerTest, FindsTheReplyEnd) {
  const auto& c = GetParam();
  CScpiReplyFramer framer;
  std::size_t consumed = 0;
  for (const auto& chunk : c.chunks) {
    consumed += framer.feed(chunk.data(), chunk.size());
    if (framer.complete()) break;
  }
  // feed stops at the reply end, so for "abc\ndef\n" it takes 4 bytes and leaves the next reply.
  EXPECT_EQ(framer.complete() ? consumed : 0, c.replyLen);
}

// In "#15a\nb\ncd\n" the header declares 5 payload bytes, "a\nb\nc". The line end inside them does
// not count, so the reply ends at the following line end, 10 bytes in.
const FramerCase kCases[] = {
    {"line", {"1\n"}, 2},
    {"line then next", {"abc\ndef\n"}, 4},
    {"two pieces", {"Kavor", " Electronics\n"}, 18},
    {"block with line end inside", {"#15a\nb\ncd\n"}, 10},
    {"block header split", {"#", "2", "1", "0", "0123456789", "\n"}, 15},
    {"block with zero length", {"#10\n"}, 4},
    {"#0 is text", {"#0\n"}, 3},
    {"hash without digit", {"a#b\n"}, 4},
    {"hash in quotes", {"\"#15\"\n"}, 6},
    {"hash in single quotes with doubled quote", {"'it''s #12'\n"}, 12},
    {"newline ends inside unclosed string", {"\"abc\nx\n"}, 5},
    {"incomplete block", {"#210abc\n"}, 0},
    {"NUL bytes in block", {std::string("#13\0\n\0\n", 7)}, 7},
};

// Test names must be identifiers, so every non-alphanumeric character of a case name becomes an
// underscore.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyFramerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// After reset the pending 9-byte block is forgotten, so "x\n" completes as a plain line.
TEST(ReplyFramer, ResetStartsAnewAfterAnIncompleteBlock) {
  CScpiReplyFramer framer;
  framer.feed("#19ab", 5);
  framer.reset();
  EXPECT_EQ(framer.feed("x\n", 2), 2u);
  EXPECT_TRUE(framer.complete());
}

}  // namespace

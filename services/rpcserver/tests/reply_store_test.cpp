// device_read's view of the collected replies: request size, term character, reply ends.
#include "services/rpcserver/CRpcReplyStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One device_read: the request size, whether a term character is set, and the bytes and reason
// expected back.
struct ReadStep {
  std::size_t request;
  bool termSet;
  char term;
  std::string data;
  std::int32_t reason;
};

struct StoreCase {
  const char* name;
  std::vector<std::string> replies;
  std::vector<ReadStep> reads;
};

// ends holds each reply's cumulative end offset, e.g. {"a\n", "b\n"} gives bytes "a\nb\n" and ends
// {2, 4}.
ScpiReplyBuffer buffer(const std::vector<std::string>& replies) {
  ScpiReplyBuffer b;
  for (const auto& r : replies) {
    b.bytes += r;
    b.ends.push_back(b.bytes.size());
  }
  return b;
}

constexpr auto REQ = CRpcReplyStore::kReasonReqCnt;
constexpr auto CHR = CRpcReplyStore::kReasonChr;
constexpr auto END = CRpcReplyStore::kReasonEnd;

// 2400 payload bytes with a "\n" at every 97th position from 0, behind the "#42400" header and
// followed by a final "\n": 2407 bytes in all.
std::string bigBlock() {
  std::string payload(2400, 'x');
  for (std::size_t i = 0; i < payload.size(); i += 97) payload[i] = '\n';
  return "#42400" + payload + "\n";
}

// A term character at the last byte of a reply reports CHR rather than END, and a request that
// ends exactly at a reply's end reports END rather than REQ.
const StoreCase kCases[] = {
    {"request size then rest", {"1234567\n"}, {{5, false, 0, "12345", REQ}, {5, false, 0, "67\n", END}}},
    {"two replies", {"a\n", "b\n"}, {{100, false, 0, "a\n", END}, {100, false, 0, "b\n", END}}},
    {"term char", {"abc\n"}, {{100, true, 'b', "ab", CHR}, {100, true, 'b', "c\n", END}}},
    {"term char at the reply end stays CHR", {"ab\n"}, {{100, true, '\n', "ab\n", CHR}}},
    {"term char only in the next reply", {"a\n", "xb\n"}, {{100, true, 'b', "a\n", END}}},
    {"request ends exactly at the reply end", {"abc\n"}, {{4, false, 0, "abc\n", END}}},
    {"NUL bytes kept", {std::string("a\0b\n", 4)}, {{10, false, 0, std::string("a\0b\n", 4), END}}},
};

class ReplyStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ReplyStoreTest, HandsOutBytesWithTheirReason) {
  CRpcReplyStore store;
  store.replace(buffer(GetParam().replies));
  for (const auto& step : GetParam().reads) {
    std::string out;
    EXPECT_EQ(store.read(step.request, step.termSet, step.term, out), step.reason) << step.data;
    EXPECT_EQ(out, step.data);
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyStoreTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

// Reads of 1000, 1000 and 407 bytes: the newlines inside the block give no END, because only the
// stored reply end does.
TEST(ReplyStore, BlockReplyWithLineEndsGivesEndOnlyAtItsEnd) {
  CRpcReplyStore store;
  const std::string block = bigBlock();
  store.replace(buffer({block}));
  std::string all;
  std::vector<std::int32_t> reasons;
  while (!store.empty()) {
    std::string out;
    reasons.push_back(store.read(1000, false, 0, out));
    all += out;
  }
  EXPECT_EQ(all, block);
  EXPECT_EQ(reasons, (std::vector<std::int32_t>{REQ, REQ, END}));
}

// takeIoError clears the flag, so the error is reported to one read only.
TEST(ReplyStore, IoErrorIsReportedOnce) {
  CRpcReplyStore store;
  store.setIoError();
  EXPECT_TRUE(store.takeIoError());
  EXPECT_FALSE(store.takeIoError());
}

}  // namespace

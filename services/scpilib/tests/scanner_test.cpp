// The persistent transport's scanner: chunks in, wire bytes and collected replies out.
// The fake server delays its answers, so two replies never arrive in one receive and
// cannot hide a reply that was not read.
#include <string>
#include <vector>

#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

using scpitest::FakeAnswer;

// One case: the chunks are sent by successive set_command calls, and replies holds what those
// calls collect in total.
struct ScanCase {
  const char* name;
  std::vector<std::string> chunks;
  std::string replies;  // everything collected, in order
};

// Each key answered here is a line, sent by some case, that holds a query.
class ScannerTest : public scpitest::ScpiFixture, public ::testing::WithParamInterface<ScanCase> {
 protected:
  void SetUp() override {
    ScpiFixture::SetUp();
    server.setDelayMs(20);
    server.answer("*IDN?", "ID\n");
    server.answer("*OPC?", "1\n");
    server.answer("*OPC?;:TRAC:DATA #10", "1\n");
    server.answer("*OPC?;:TRAC:DATA #13", "1\n");
    server.answer(":SYST:IP:HOST \"a?b\"", "x\n");
  }
};

// Each chunk goes out in its own call with a fresh reply buffer. Afterwards the server must have
// received the chunks unchanged, and the scanner must be back in its text state with no block or
// string left open.
TEST_P(ScannerTest, ForwardsBytesUnchangedAndReadsEachReply) {
  const auto& c = GetParam();
  std::string sent;
  std::string replies;
  for (const auto& chunk : c.chunks) {
    ScpiReplyBuffer r;
    EXPECT_EQ(set_command(chunk.data(), chunk.size(), r), 0) << chunk;
    replies += r.bytes;
    sent += chunk;
  }
  EXPECT_EQ(replies, c.replies);
  EXPECT_EQ(wire(sent), sent);
  EXPECT_EQ(m_connCtx.state, kScanText);
}

// The scanner must find blocks and quoted strings, so that a query mark or line end inside them
// neither expects a reply nor ends a line. In ":TRAC:DATA #16a\n?\"bc\n*OPC?\n" the header
// declares 6 bytes, "a\n?\"bc", so only *OPC? is answered.
const ScanCase kScanCases[] = {
    {"query split over two calls", {"*IDN", "?\n"}, "ID\n"},
    {"two queries in one call", {"*IDN?\n*OPC?\n"}, "ID\n1\n"},
    {"block header split", {":TRAC:DATA #2", "1", "0", "0123456789", "\n*OPC?\n"}, "1\n"},
    {"hash zero is text", {":TRAC:DATA #0abc\n*OPC?\n"}, "1\n"},
    {"empty block after a query", {"*OPC?;:TRAC:DATA #10"}, "1\n"},
    {"hash in double quotes", {":SYST:IP:HOST \"#210abc\"\n*OPC?\n"}, "1\n"},
    {"hash in single quotes with doubled quote", {":X 'it''s #13'\n*OPC?\n"}, "1\n"},
    {"doubled double quote", {":X \"a\"\"#19\"\n*IDN?\n"}, "ID\n"},
    {"query mark in quotes", {":SYST:IP:HOST \"a?b\"\n"}, "x\n"},
    {"query before a block", {"*OPC?;:TRAC:DATA #13abc", "\n*IDN?\n"}, "1\nID\n"},
    {"payload with line end, query mark and quote", {":TRAC:DATA #16a\n?\"bc\n*OPC?\n"}, "1\n"},
    {"payload across calls", {":TRAC:DATA #15a\n", "?\"", "b\n*IDN?\n"}, "ID\n"},
};

// Non-alphanumeric characters become underscores to give valid test names.
INSTANTIATE_TEST_SUITE_P(Cases, ScannerTest, ::testing::ValuesIn(kScanCases), [](const auto& info) {
  std::string n = info.param.name;
  for (auto& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

class FramingTest : public scpitest::ScpiFixture {};

// The two pieces come 50 ms apart. The call waits for the line end, so *IDN? gets the whole text
// and *OPC? does not see its tail.
TEST_F(FramingTest, ReplyInTwoPiecesIsReadWholeAndTheNextQueryGetsItsOwn) {
  server.answer("*IDN?", FakeAnswer{{"Kavor", " Electronics\n"}, 0, 50, false});
  server.answer("*OPC?", "1\n");
  ScpiReplyBuffer r;
  ASSERT_EQ(set_command("*IDN?\n", 6, r), 0);
  EXPECT_EQ(r.bytes, "Kavor Electronics\n");
  r.clear();
  ASSERT_EQ(set_command("*OPC?\n", 6, r), 0);
  EXPECT_EQ(r.bytes, "1\n");
}

// The block's 7 declared bytes hold line ends and a NUL. ends records where each reply stops: 11
// after the block and 13 after "1\n".
TEST_F(FramingTest, BlockReplyWithLineEndsAndNulBytesIsOneReply) {
  const std::string block = std::string("#17a\nb\0\ncd\n", 11);
  server.answer(":TRAC:DATA?", block);
  server.answer("*OPC?", "1\n");
  ScpiReplyBuffer r;
  const std::string msg = ":TRAC:DATA?\n*OPC?\n";
  ASSERT_EQ(set_command(msg.data(), msg.size(), r), 0);
  EXPECT_EQ(r.bytes, block + "1\n");
  EXPECT_EQ(r.ends, (std::vector<std::size_t>{block.size(), block.size() + 2}));
}

// The query gets no answer, so the call waits at least the deadline, allowing 10 ms of slack, and
// then closes the socket; the next call opens a second connection.
TEST_F(FramingTest, SilentQueryEndsAtTheDeadlineAndDropsTheConnection) {
  server.answer("*IDN?", "ID\n");
  ScpiReplyBuffer r;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(set_command("NOT:A:QUERY?\n", 13, r), -1);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(ms.count(), kDeadlineMs - 10);
  EXPECT_LT(ms.count(), 3 * kDeadlineMs);
  EXPECT_EQ(m_connCtx.sock, -1);
  EXPECT_EQ(scpi_testConn(), -1);
  ASSERT_EQ(set_command("*IDN?\n", 6, r), 0);
  EXPECT_EQ(r.bytes, "ID\n");
  EXPECT_EQ(server.connections(), 2);
}

// The 18-byte reply does not fit the 8-byte buffer, so the call fails with an empty buffer. The
// reply is still consumed, and *OPC? on the same connection gets "1\n".
TEST_F(FramingTest, ReplyTooLongForTheCallersBufferIsDroppedAndTheNextQueryStaysInStep) {
  server.answer("*IDN?", "Kavor Electronics\n");
  server.answer("*OPC?", "1\n");
  char buf[8];
  EXPECT_EQ(scpi_setCommand("*IDN?\n", 6, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(scpi_setCommand("*OPC?\n", 6, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "1\n");
  EXPECT_EQ(server.connections(), 1);
}

// With a limit of 4, the 18-byte first reply is dropped and overflow is set, while the 2-byte
// second reply is kept; the call still reports -1.
TEST_F(FramingTest, GrowableBufferDropsWhatPassesItsLimit) {
  server.answer("*IDN?", "Kavor Electronics\n");
  server.answer("*OPC?", "1\n");
  ScpiReplyBuffer r;
  r.limit = 4;
  EXPECT_EQ(set_command("*IDN?\n*OPC?\n", 12, r), -1);
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.bytes, "1\n");
}

// The server closes instead of answering. That call returns 0 with no bytes, the next write fails
// and clears the socket, and the call after that reconnects.
TEST_F(FramingTest, PeerCloseGivesAnEmptyReplyThenTheNextWriteFailsAndTheCallAfterReconnects) {
  server.answer("BYE?", FakeAnswer{{}, 0, 0, true});
  server.answer("*IDN?", "ID\n");
  ScpiReplyBuffer r;
  EXPECT_EQ(set_command("BYE?\n", 5, r), 0);
  EXPECT_EQ(r.bytes, "");
  EXPECT_EQ(set_command("*IDN?\n", 6, r), -1);
  EXPECT_EQ(m_connCtx.sock, -1);
  r.clear();
  EXPECT_EQ(set_command("*IDN?\n", 6, r), 0);
  EXPECT_EQ(r.bytes, "ID\n");
}

// Port 1 has no server, so opening fails and the socket stays unset.
TEST_F(FramingTest, NoServerIsAFailureToOpen) {
  scpiLib_SetScpiPort(1);
  ScpiReplyBuffer r;
  EXPECT_EQ(set_command("*IDN?\n", 6, r), -1);
  EXPECT_EQ(m_connCtx.sock, -1);
}

// Null data returns 0 with the buffer cleared and no connection opened.
TEST_F(FramingTest, EmptyDataIsNoCall) {
  char buf[16] = "old";
  EXPECT_EQ(scpi_setCommand(nullptr, 5, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(server.connections(), 0);
}

// The failed named query leaves the command error text in the buffer.
TEST_F(FramingTest, NamedPersistentQueryFailureGivesTheCommandErrorText) {
  char buf[1024];
  EXPECT_LT(get_cmd_value(":SYST:INF:MODEL", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "-100,Command error\n");
}

}  // namespace

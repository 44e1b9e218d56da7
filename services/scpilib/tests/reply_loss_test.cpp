// Why a reply did not come, as both transports tell it: the connection closed or reset
// before any answer, lost later, or a query left unanswered within the time-out.
#include <string>

#include "services/scpilib/tests/fake/ReplyLossCases.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

using scpilib::ReplyFailure;
using scpitest::FakeAnswer;
using scpitest::Refusal;
using scpitest::ReplyLossCase;

class ReplyLossTest : public scpitest::ScpiFixture, public ::testing::WithParamInterface<ReplyLossCase> {
 protected:
  void SetUp() override {
    ScpiFixture::SetUp();
    scpitest::serveCase(server, GetParam());
  }
};

TEST_P(ReplyLossTest, PerCallCommandTellsWhyItsReplyDidNotCome) {
  const ReplyLossCase& c = GetParam();
  char reply[kScpiPerCallBufSize];
  ReplyFailure why = ReplyFailure::Lost;
  const int n = scpilib::perCallCommand("A?", reply, kDeadlineMs, &why);
  EXPECT_EQ(why, c.alone);
  EXPECT_EQ(n > 0, c.alone == ReplyFailure::None) << n;
}

TEST_P(ReplyLossTest, PersistentTransportTellsWhyAReplyDidNotCome) {
  const ReplyLossCase& c = GetParam();
  ScpiReplyBuffer r;
  const int rc = set_command("A?\nB?\n", 6, r);
  EXPECT_EQ(scpilib::persistentFailure(), c.thenSecond);
  if (c.thenSecond == ReplyFailure::None) {
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r.bytes, "a\na\n");
  }
  if (c.thenSecond == ReplyFailure::NoReply) {
    EXPECT_EQ(rc, -1);
  }
  // A call on a new connection that gets its reply reports no failure.
  scpi_closeConn();
  server.refuseConnections(Refusal::None);
  server.answer("A?", "a\n");
  r.clear();
  EXPECT_EQ(set_command("A?\n", 3, r), 0);
  EXPECT_EQ(r.bytes, "a\n");
  EXPECT_EQ(scpilib::persistentFailure(), ReplyFailure::None);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyLossTest, ::testing::ValuesIn(scpitest::replyLossCases()),
                         [](const auto& info) { return scpitest::caseName(info.param.name); });

class PersistentAnswerTest : public scpitest::ScpiFixture {};

TEST_F(PersistentAnswerTest, AnAnswerCountsForItsOwnConnectionOnly) {
  // The first connection answers once and is lost (the call after the close finds it
  // so when it writes); the next one is turned away before any answer, which is not a
  // loss after an answer.
  server.answer("A?", "a\n");
  server.answer("B?", FakeAnswer{{}, 0, 0, true});
  ScpiReplyBuffer r;
  EXPECT_EQ(set_command("A?\nB?\n", 6, r), 0);
  EXPECT_EQ(scpilib::persistentFailure(), ReplyFailure::Lost);
  server.refuseConnections(Refusal::Close);
  EXPECT_EQ(set_command("A?\n", 3, r), -1);
  EXPECT_EQ(scpilib::persistentFailure(), ReplyFailure::Lost);
  set_command("A?\n", 3, r);
  EXPECT_EQ(scpilib::persistentFailure(), ReplyFailure::ClosedBeforeAnswer);
  EXPECT_EQ(server.connections(), 2);
}

}  // namespace

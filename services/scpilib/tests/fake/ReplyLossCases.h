#pragma once
// How a server may leave a client without its reply, and what a client must make of it:
// the connection closed or reset before the first byte of any answer (arbmain turns a
// connection over its session limit away so), lost after an answer or within one, or a
// query left unanswered while the connection holds. One table for every client that
// tells its user why (the library's two transports, the PC control's channel).
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "services/scpilib/scpiSocket.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace scpilib {

// Test output names the failure.
inline void PrintTo(ReplyFailure f, std::ostream* os) {
  static constexpr const char* kNames[] = {"None", "NoReply", "ClosedBeforeAnswer", "Lost"};
  *os << kNames[static_cast<int>(f)];
}

}  // namespace scpilib

namespace scpitest {

struct ReplyLossCase {
  const char* name;
  Refusal refusal;
  std::optional<FakeAnswer> first;   // the answer to "A?"; none: silent
  std::optional<FakeAnswer> second;  // the answer to "B?"; none: silent
  scpilib::ReplyFailure alone;       // a client that asks "A?" on a connection of its own
  scpilib::ReplyFailure thenSecond;  // a client that asks "A?", then "B?" on the same connection
};

inline std::vector<ReplyLossCase> replyLossCases() {
  using F = scpilib::ReplyFailure;
  const FakeAnswer answer{{"a\n"}};
  const FakeAnswer close{{}, 0, 0, true};
  const FakeAnswer reset{{}, 0, 0, true, true};
  const FakeAnswer partThenClose{{"a"}, 0, 0, true};
  return {
      {"turned away with a close", Refusal::Close, answer, answer, F::ClosedBeforeAnswer, F::ClosedBeforeAnswer},
      {"turned away with a reset", Refusal::Reset, answer, answer, F::ClosedBeforeAnswer, F::ClosedBeforeAnswer},
      {"closed on the first query", Refusal::None, close, answer, F::ClosedBeforeAnswer, F::ClosedBeforeAnswer},
      {"reset on the first query", Refusal::None, reset, answer, F::ClosedBeforeAnswer, F::ClosedBeforeAnswer},
      {"closed within the first reply", Refusal::None, partThenClose, answer, F::Lost, F::Lost},
      {"closed on the second query", Refusal::None, answer, close, F::None, F::Lost},
      {"reset on the second query", Refusal::None, answer, reset, F::None, F::Lost},
      {"first query unanswered", Refusal::None, std::nullopt, answer, F::NoReply, F::NoReply},
      {"second query unanswered", Refusal::None, answer, std::nullopt, F::None, F::NoReply},
      {"both answered", Refusal::None, answer, answer, F::None, F::None},
  };
}

inline void PrintTo(const ReplyLossCase& c, std::ostream* os) { *os << c.name; }

// Sets the server up for a case.
inline void serveCase(FakeScpiServer& server, const ReplyLossCase& c) {
  server.refuseConnections(c.refusal);
  if (c.first) server.answer("A?", *c.first);
  if (c.second) server.answer("B?", *c.second);
}

// A test name from a case name.
inline std::string caseName(const char* name) {
  std::string n = name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

}  // namespace scpitest

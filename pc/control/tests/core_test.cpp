// The instrument link against the fake SCPI server: the lines of attribute writes and
// reads, replies back into values, link tracking, the lock, the device-state read-back
// and the binding.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <thread>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

using pctest::value;
using scpitest::FakeAnswer;

// Extends the link fixture with helpers that fill the argument records for Core's attribute writes
// and reads, and a marker line that isolates what one operation puts on the wire. Each test starts
// after SetUp has bound the link and cleared the server, the manager and the trace. State kept
// inside core, such as the link-OK flag, the lock, the unit held on the PC and the device-state
// record, carries over from one call to the next within a test. Tests therefore depend on the
// order of their calls. Replies come from server.answer scripts set before the read.
class CoreTest : public pctest::LinkFixture {
 protected:
  // An empty vector passes null values with count 0, which the cases expect as row 1 for attribute
  // 2000. The count is cut to 8 bits, so callers keep to small lists; the cases go up to 9.
  std::uint16_t set(std::uint16_t id, std::vector<_ALL_TYPE_> values) {
    S_SetAttArgs args;
    args.cmdId = id;
    args.values = values.empty() ? nullptr : values.data();
    args.count = static_cast<std::uint8_t>(values.size());
    return core.SetAttribute(&args);
  }

  // The result of one get call. The text results point into buffer, so atts are read while the
  // same Read still holds it.
  struct Read {
    std::uint16_t row;
    std::vector<S_GenAtt> atts;
    std::string text;
    std::vector<signed char> buffer;  // the text results point into it
  };
  // GetAttribute's row comes back in row. With textSize 0 no text buffer is passed at all.
  Read get(std::uint16_t id, unsigned results = 1, std::vector<_ALL_TYPE_> params = {}, std::uint32_t textSize = 256) {
    Read r;
    r.atts.resize(results);
    // The 0xEE pattern marks fields the core never wrote; the empty-reply test expects tag none
    // and value 0, so the core clears fields itself.
    for (S_GenAtt& a : r.atts) std::memset(a.bytes, 0xEE, sizeof a.bytes);
    std::vector<signed char>& text = r.buffer;
    // textSize + 1 bytes of '#' ending in 0, so r.text always stops at a terminator. Example: with
    // textSize 4 and reply "RV5730D", r.text is "RV5".
    text.assign(textSize + 1, '#');
    text.back() = 0;
    S_GetAttArgs args;
    args.cmdId = id;
    args.values = params.empty() ? nullptr : params.data();
    args.count = static_cast<std::uint8_t>(params.size());
    args.atts = r.atts.data();
    args.nAtts = static_cast<std::uint8_t>(results);
    args.text = textSize != 0 ? text.data() : nullptr;
    args.textSize = textSize;
    r.row = core.GetAttribute(&args);
    if (textSize != 0) r.text = reinterpret_cast<const char*>(text.data());
    return r;
  }

  // What went out before a marker line that follows the operation: an operation that
  // sends nothing leaves the marker alone.
  std::string sentBeforeMarker() {
    // The marker travels behind whatever the previous operation sent, so waiting for it means the
    // operation's bytes have arrived too.
    core.DoCommand("MARK");
    pctest::waitMessage(server, "MARK");
    std::string r = server.received();
    server.clearReceived();
    // Drops the trailing "MARK\n" (5 bytes). For example, ":SOUR:FREQ:CW 1000000 HZ\nMARK\n" gives
    // the write's own line, and a refused write gives "". The clear before this lets the next call
    // start empty.
    return r.substr(0, r.size() - 5);
  }

  // Writes and reads both compare values made by ke_inet_aton, so the cases do not depend on its
  // byte order.
  static std::uint32_t address(const char* dotted) {
    std::uint32_t a = 0;
    ke_inet_aton(dotted, &a);
    return a;
  }
};

TEST_F(CoreTest, WritesBecomeOneLine) {
  struct Case {
    std::uint16_t id;
    std::vector<_ALL_TYPE_> values;
    std::uint16_t row;
    const char* wire;
  };
  // A nonzero row is always paired with an empty wire, so a refused write sends nothing. Attribute
  // 2003 is the exception with row 0 and no wire, since its value stays on the PC. A quote inside
  // a host name is doubled, and ';' passes inside the quotes.
  const std::vector<Case> cases = {
      {1054, {value<double>(1e6)}, 0, ":SOUR:FREQ:CW 1000000 HZ\n"},
      {1055, {value<double>(987654321.0)}, 0, ":SOUR:FREQ:RAST 987654321S/s\n"},
      {1292, {value<const char*>("a\"b")}, 0, ":SYST:IP:HOST \"a\"\"b\"\n"},
      {1292, {value<const char*>("x;*RST")}, 0, ":SYST:IP:HOST \"x;*RST\"\n"},
      {1292, {value<const char*>("a?b")}, 18, ""},
      {1222, {value<std::uint8_t>(0)}, 0, ":TRAC:DEL:ALL\n"},
      {1303, {value<std::uint8_t>(0)}, 0, ":SYST:LAN:RES\n"},
      {2000, {value<std::uint8_t>(0)}, 0, ":INIT:CONT:STATE ON\n"},
      {2000, {value<std::uint8_t>(1)}, 0, ":INIT:CONT:STATE OFF; :INIT:GATE:STATE OFF\n"},
      {2000, {value<std::uint8_t>(2)}, 0, ":INIT:CONT:STATE OFF; :INIT:GATE:STATE ON\n"},
      {2000, {value<std::uint8_t>(5)}, 1, ""},
      {2000, {}, 1, ""},
      {2003, {value<std::uint8_t>(2)}, 0, ""},
      {2003, {value<std::uint8_t>(3)}, 18, ""},
      {2003, {value<std::uint8_t>(1), value<std::uint8_t>(1)}, 7, ""},
      {2120, {value<std::uint32_t>(address("192.168.1.10"))}, 0, ":SYST:IP:ADDR 192.168.1.10\n"},
      {2121, {value<std::uint32_t>(address("255.255.255.0"))}, 0, ":SYST:IP:MASK 255.255.255.0\n"},
      {2122, {value<std::uint32_t>(address("10.0.0.1"))}, 0, ":SYST:IP:GAT 10.0.0.1\n"},
      {2122, {value<std::uint32_t>(1), value<std::uint32_t>(2)}, 1, ""},
      {4003, {value<double>(1e-3)}, 1, ""},
      {1054, std::vector<_ALL_TYPE_>(8, value<double>(1.0)), 115, ""},
      {1054, std::vector<_ALL_TYPE_>(9, value<double>(1.0)), 1, ""},
      {1227, {value<std::uint16_t>(3), value<std::uint16_t>(4)}, 0, ":TRAC:SEL:COUP 3,4\n"},
  };
  // Streaming the id names the failing case, because every case shares one loop.
  for (const Case& c : cases) {
    EXPECT_EQ(set(c.id, c.values), c.row) << c.id;
    EXPECT_EQ(sentBeforeMarker(), c.wire) << c.id;
  }
}

// GetLastResult keeps the row of the latest call, whether that row comes from an unknown attribute
// (4003) or from a control byte in a text (1292).
TEST_F(CoreTest, RefusedWritesAreLoggedWithTheirAttributeAndKeptAsLastResult) {
  EXPECT_EQ(set(4003, {value<double>(1.0)}), 1);
  EXPECT_TRUE(trace.contains("ERR: Core::SetAttribute() (line="));
  EXPECT_TRUE(trace.contains("attId=4003): Command error.\n"));
  EXPECT_EQ(core.GetLastResult(), 1);
  EXPECT_EQ(set(1292, {value<const char*>("a\x01")}), 18);
  EXPECT_TRUE(trace.contains("attId=1292): Illegal parameter value.\n"));
  EXPECT_EQ(core.GetLastResult(), 18);
}

TEST_F(CoreTest, ReadsSendTheQueryAndFillTheResults) {
  server.answer(":SOUR:FREQ:RAST ?", "1.2e+09\n");
  server.answer("*OPT?", "4016\n");
  server.answer(":TRAC:SEL:COUP ?", "3,4\n");
  server.answer(":SYST:INF:MOD ?", "RV5730D\n");
  server.answer(":SYST:IP:ADDR?", "192.168.1.10\n");
  server.answer(":SYST:IP:MASK?", "\n");

  // The text buffer keeps the raw reply "1.2e+09" while the double is parsed from it.
  Read r = get(1055);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttDouble);
  EXPECT_EQ(r.atts[0].Value<double>(), 1.2e9);
  EXPECT_EQ(r.text, "1.2e+09");

  r = get(1333);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttU32);
  // The reply was "4016", yet the value is 28, so field 0 of 1333 is not taken literally from the
  // reply.
  EXPECT_EQ(r.atts[0].Value<std::uint32_t>(), 28u);

  r = get(1227, 2);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Value<std::uint16_t>(), 3);
  EXPECT_EQ(r.atts[1].Value<std::uint16_t>(), 4);

  // A text result lies in the caller's buffer behind the reply.
  r = get(1274, 1, {}, 64);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttText);
  EXPECT_STREQ(r.atts[0].Value<const char*>(), "RV5730D");
  // No room behind the reply: no text result.
  EXPECT_EQ(get(1274, 1, {}, 8).row, 115);
  // A reply larger than the buffer is cut there.
  r = get(1274, 1, {}, 4);
  EXPECT_EQ(r.row, 115);
  EXPECT_EQ(r.text, "RV5");

  // The MASK reply is an empty line, and it reads as 0 with row 0.
  r = get(2120);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttU32);
  EXPECT_EQ(r.atts[0].Value<std::uint32_t>(), address("192.168.1.10"));
  r = get(2121);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Value<std::uint32_t>(), 0u);

  // :SYST:INF:MOD ? appears three times, once for each get(1274) call. Even the reads that end
  // with row 115 for lack of buffer room still sent their query. The binding's reads are absent
  // because SetUp cleared them.
  EXPECT_EQ(server.messages(),
            (std::vector<std::string>{":SOUR:FREQ:RAST ?", "*OPT?", ":TRAC:SEL:COUP ?", ":SYST:INF:MOD ?", ":SYST:INF:MOD ?",
                                      ":SYST:INF:MOD ?", ":SYST:IP:ADDR?", ":SYST:IP:MASK?"}));
}

TEST_F(CoreTest, RepliesThatDoNotReadAreRefused) {
  server.answer(":SOUR:FREQ:RAST ?", "N/A\n");
  server.answer("*OPT?", "4016,x\n");
  server.answer(":OUTP:STAT ?", "\n");
  // A reply that does not parse as a number gives row 115 and an "undefined error" log line.
  Read r = get(1055);
  EXPECT_EQ(r.row, 115);
  EXPECT_TRUE(trace.contains("attId=1055): undefined error.\n"));
  // The special form holds for field 0 only; field 1 has no descriptor.
  r = get(1333, 2);
  // The row is 115 even though field 0 was filled, so one unreadable field fails the whole read.
  EXPECT_EQ(r.row, 115);
  EXPECT_EQ(r.atts[0].Value<std::uint32_t>(), 28u);
  // An empty reply fills nothing.
  r = get(1045, 2);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttNone);
  EXPECT_EQ(r.atts[1].Tag(), kGenAttNone);
  EXPECT_EQ(r.atts[0].Value<std::uint64_t>(), 0u);
}

TEST_F(CoreTest, ReadsThatCannotBeAnsweredSendNothing) {
  // lines is touched directly; that is only allowed here because no other thread is writing trace
  // lines.
  trace.lines.clear();
  EXPECT_EQ(get(4003).row, 1);  // no header: no log line either
  EXPECT_TRUE(trace.lines.empty());
  EXPECT_EQ(get(1222).row, 1);  // a setting without query form
  EXPECT_TRUE(trace.contains("attId=1222): Command error.\n"));
  // Nine results or nine parameters are refused with row 1 before anything is sent. The one marker
  // at the end proves that none of these four reads sent a thing.
  EXPECT_EQ(get(1055, 9).row, 1);
  EXPECT_EQ(get(1269, 1, std::vector<_ALL_TYPE_>(9, value<std::uint16_t>(1))).row, 1);
  EXPECT_EQ(sentBeforeMarker(), "");
}

TEST_F(CoreTest, HorizontalUnitStaysOnThePc) {
  // The unit starts at 1 without any query to the device.
  EXPECT_EQ(get(2003).atts[0].Value<std::uint8_t>(), 1);
  EXPECT_EQ(set(2003, {value<std::uint8_t>(2)}), 0);
  Read r = get(2003);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.atts[0].Tag(), kGenAttU8);
  EXPECT_EQ(r.atts[0].Value<std::uint8_t>(), 2);
  // Asking for zero results gives 119 here, while attribute 2000 gives 1 in the same case.
  EXPECT_EQ(get(2003, 0).row, 119);
  EXPECT_EQ(sentBeforeMarker(), "");
}

TEST_F(CoreTest, RunModeFromTheTwoStates) {
  const char* query = ":INIT:CONT:STATE?; :INIT:GATE:STATE?";
  struct Case {
    const char* reply;
    std::uint8_t mode;
  } cases[] = {{"ON;OFF", 0}, {"ON;ON", 0}, {"OFF;OFF", 1}, {"OFF;ON", 2}, {"OFF", 0}};
  for (const Case& c : cases) {
    server.answer(query, std::string(c.reply) + "\n");
    S_GenAtt a;
    std::memset(a.bytes, 0xEE, sizeof a.bytes);
    EXPECT_EQ(core.QueryDevRunMode(&a), 0) << c.reply;
    EXPECT_EQ(a.Tag(), kGenAttU8);
    EXPECT_EQ(a.Value<std::uint8_t>(), c.mode) << c.reply;
    // The attribute read of 2000 and QueryDevRunMode map the same reply to the same mode.
    Read r = get(2000);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.atts[0].Value<std::uint8_t>(), c.mode) << c.reply;
  }
  EXPECT_EQ(get(2000, 0).row, 1);
}

TEST_F(CoreTest, ErrorReadBackByTheScpiNumber) {
  struct Case {
    const char* reply;
    std::uint16_t row;
  } cases[] = {{"0, No error", 0}, {"-113, Undefined header", 9}, {"-222, Data out of range", 17}, {"-12345,x", 125}};
  for (const Case& c : cases) {
    server.answer(":SYST:ERR?", std::string(c.reply) + "\n");
    EXPECT_EQ(core.ReadDevError(), c.row) << c.reply;
  }
}

TEST_F(CoreTest, AQueryWithoutReplyEndsTheLinkUntilItIsBoundAgain) {
  EXPECT_TRUE(core.IsLinkOk());
  // :SOUR:FREQ:RAST ? has no scripted answer in this test, so the read runs into the channel's 300
  // ms deadline.
  EXPECT_EQ(get(1055).row, 124);
  EXPECT_FALSE(core.IsLinkOk());
  EXPECT_TRUE(trace.contains("ERR: Core::DoQuery (")) ;
  EXPECT_TRUE(trace.contains("errCode=0xF0000001L"));
  // Once the flag is down, writes, block sends and error reads all return 124 without reaching the
  // server. The log then carries a different errCode.
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 124);
  EXPECT_TRUE(trace.contains("errCode=0xFFFFFFFFL"));
  EXPECT_EQ(core.SendBlockToDev("x", 1), 124);
  EXPECT_EQ(core.ReadDevError(), 124);
  // The remote symbol was redrawn once, when the flag changed.
  EXPECT_EQ(manager.commands, (std::vector<std::pair<std::uint16_t, long>>{{104, 0}}));

  auto again = pctest::openChannel(server);
  // Binding again on a fresh channel raises the flag; Detach drops it once more.
  EXPECT_EQ(core.Attach(again.get(), &manager), 0);
  EXPECT_TRUE(core.IsLinkOk());
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 0);
  core.Detach();
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 124);
}

TEST_F(CoreTest, WhileAnotherThreadHoldsTheLockEveryOperationIsRejectedAtOnce) {
  // The test needs the holder's reply to stay out until the main thread's calls are done.
  server.answer(":SOUR:FREQ:RAST ?", FakeAnswer{{"1\n"}, 200, 0, false});
  std::uint16_t slowRow = 99;
  std::thread holder([&] { slowRow = get(1055).row; });
  // Joining before FAIL matters: a std::thread still joinable when it is destroyed ends the
  // program.
  if (!pctest::waitMessage(server, ":SOUR:FREQ:RAST ?")) {
    holder.join();
    FAIL() << "the read did not reach the server";
  }
  // Each device operation returns 119 at once instead of waiting for the lock.
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 119);
  EXPECT_EQ(core.GetLastResult(), 119);
  EXPECT_EQ(get(1045).row, 119);
  S_GenAtt mode;
  EXPECT_EQ(core.QueryDevRunMode(&mode), 119);
  EXPECT_EQ(get(2000).row, 119);
  // Attribute 2003 needs no device, so it still works while the lock is held.
  EXPECT_EQ(set(2003, {value<std::uint8_t>(2)}), 0);
  EXPECT_EQ(get(2003).atts[0].Value<std::uint8_t>(), 2);
  holder.join();
  EXPECT_EQ(slowRow, 0);
  // Only the holder's query reached the server, and the rejected write left no attribute log line.
  EXPECT_EQ(server.messages(), (std::vector<std::string>{":SOUR:FREQ:RAST ?"}));
  EXPECT_FALSE(trace.contains("attId=1054"));
}

TEST_F(CoreTest, DeviceStateIsReadBackAfterStateChangingWrites) {
  server.answer(pctest::kDevStateQuery, "AQACAA==\n");  // word 1, LED mask 2
  // A write of another attribute reads back nothing while the state is known and 0.
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 0);
  EXPECT_EQ(sentBeforeMarker(), ":SOUR:FREQ:CW 1000000 HZ\n");
  // Unlike 1054, a write to 1045 triggers the state read right after its own line.
  EXPECT_EQ(set(1045, {value<std::uint8_t>(1)}), 0);
  EXPECT_EQ(sentBeforeMarker(), std::string(":OUTP:STAT ON\n") + pctest::kDevStateQuery + "\n");
  EXPECT_EQ(core.GetDevState(), 1u);
  EXPECT_EQ(manager.leds, (std::vector<std::uint16_t>{2}));
  // A pending firmware status: every write reads the state back.
  EXPECT_EQ(set(1054, {value<double>(1e6)}), 0);
  EXPECT_EQ(sentBeforeMarker(), std::string(":SOUR:FREQ:CW 1000000 HZ\n") + pctest::kDevStateQuery + "\n");

  // A text too long for the record: nothing changes.
  const std::size_t ledReports = manager.leds.size();
  // The 352 characters give datSz=264, as the log line shows. That is far beyond the 4-byte
  // record, so state and LEDs stay as they were.
  server.answer(pctest::kDevStateQuery, std::string(352, 'A') + "\n");
  EXPECT_EQ(core.AfterSetValue(0), 0);
  EXPECT_TRUE(trace.contains("WRN: Core::AfterSetValue() ("));
  EXPECT_TRUE(trace.contains("Failed to parse device-state info: datSz=264, sizeof(devState_t)=4.\n"));
  EXPECT_EQ(core.GetDevState(), 1u);
  EXPECT_EQ(manager.leds.size(), ledReports);

  // A peer without the device-state line answers "N/A": zeros.
  server.answer(pctest::kDevStateQuery, "N/A\n");
  EXPECT_EQ(core.AfterSetValue(0), 0);
  EXPECT_EQ(core.GetDevState(), 0u);
  EXPECT_EQ(manager.leds.back(), 0);
  EXPECT_TRUE(core.IsDevStateKnown());
  EXPECT_EQ(core.AfterSetValue(0), 0);  // known and 0: no query
  // Two queries went out, from the calls at 610 and 618. The call at 622 sent none, since the
  // state was then known and 0.
  EXPECT_EQ(sentBeforeMarker(), std::string(pctest::kDevStateQuery) + "\n" + pctest::kDevStateQuery + "\n");
}

TEST_F(CoreTest, AFailedReadBackLeavesTheStateUnknown) {
  server.answer(pctest::kDevStateQuery, FakeAnswer{{}, 0, 0, true});
  // The write itself is not what fails: the 124 comes from the read-back that follows it.
  EXPECT_EQ(set(1045, {value<std::uint8_t>(0)}), 124);
  EXPECT_FALSE(core.IsDevStateKnown());
  EXPECT_TRUE(trace.contains("ERR: Core::AfterSetValue() ("));
  EXPECT_TRUE(trace.contains("communication error.\n"));
}

TEST(CoreAttachTest, BindingReadsTheStateAndReportsToTheGui) {
  pctest::TraceCapture trace;
  scpitest::FakeScpiServer server;
  // Only the device-state query is answered here, yet Attach still returns 0.
  server.answer(pctest::kDevStateQuery, "AAAAAA==\n");
  auto channel = pctest::openChannel(server);
  pctest::RecordingManager manager;
  pc::Core core;
  EXPECT_EQ(core.Attach(channel.get(), &manager), 0);
  // The link-OK flag changes with the first transaction, which redraws the remote symbol.
  using Cmds = std::vector<std::pair<std::uint16_t, long>>;
  EXPECT_EQ(manager.commands, (Cmds{{107, 0}, {108, 0}, {104, 0}, {110, 0}, {108, 0}, {104, 0}}));
  EXPECT_EQ(manager.leds, (std::vector<std::uint16_t>{0}));
  EXPECT_TRUE(core.IsDevStateKnown());

  manager.clear();
  // A null channel ends the binding with 124, and command 110 carries 124 as its value.
  EXPECT_EQ(core.Attach(nullptr, &manager), 124);
  EXPECT_EQ(manager.commands, (Cmds{{107, 0}, {108, 0}, {110, 124}, {108, 0}, {104, 0}}));

  // Without a GUI control the commands are skipped.
  manager.clear();
  manager.withGui = false;
  EXPECT_EQ(core.Attach(channel.get(), &manager), 0);
  EXPECT_TRUE(manager.commands.empty());
  // A null manager still binds, with no one to report to.
  EXPECT_EQ(core.Attach(channel.get(), nullptr), 0);
}

}  // namespace

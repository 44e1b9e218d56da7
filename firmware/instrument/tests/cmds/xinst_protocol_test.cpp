// The exchange with a coupled instrument, one side at a time: a scripted partner's records
// go in through the coupling callback as the coupling link delivers them, and what this
// side sends comes out of a recording link. Switching the synchronisation on and off in
// both roles, the settings a master sends its new slave, forwarded settings, and the
// re-programming handshake step by step.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/instrument/fastCmd.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

constexpr std::uint8_t kLinkFlag = 1;  // the link asks to skip the update after a dump record

// One record as the test compares it: id, flag and the first 8 value bytes as a double.
struct Rec {
  std::uint16_t id;
  std::uint8_t flag;
  double value;
  bool operator==(const Rec&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.id << " flag " << int{r.flag} << " value " << r.value << "}";
}
double asDouble(const fastCmd_t& f) {
  double v = 0;
  std::memcpy(&v, f.value(0), sizeof v);
  return v;
}
double u16Value(std::uint16_t v) {
  _ALL_TYPE_ a{};
  a.usVal = v;
  return a.dVal;
}

class XInstProtocolTest : public CmdsTest {
 protected:
  // The partner's record through the coupling callback; the records this side sent.
  std::vector<fastCmd_t> partner(const fastCmd_t& rec) {
    sent.clear();
    TCQUEUEOF<CEXE_CMD> q;
    CEXE_CMD c;
    c.id = rec.id();
    c.origin = rec.flag();
    std::memcpy(c.arg.data(), rec.value(0), sizeof c.arg);
    q.AppendItem(c);
    EXPECT_EQ(CouplingAttributeCallback(q, nullptr, 0, kLinkFlag), 0);
    return sent;
  }
  std::vector<fastCmd_t> partner(std::uint16_t id, std::uint8_t origin, _ALL_TYPE_ value = {}) {
    fastCmd_t rec;
    rec.setId(id);
    rec.setFlag(origin);
    rec.setValue0(&value, sizeof value);
    return partner(rec);
  }
  // What a SCPI message made this side send.
  std::vector<fastCmd_t> local(const std::string& msg) {
    sent.clear();
    send(msg);
    return sent;
  }
  static std::vector<Rec> recs(const std::vector<fastCmd_t>& records) {
    std::vector<Rec> out;
    for (const fastCmd_t& f : records) out.push_back({f.id(), f.flag(), asDouble(f)});
    return out;
  }
  static std::vector<std::uint16_t> ids(const std::vector<fastCmd_t>& records) {
    std::vector<std::uint16_t> out;
    for (const fastCmd_t& f : records) out.push_back(f.id());
    return out;
  }
  CXInstCouple& x() { return img().m_xInstCouple; }
};

// A master: the request out, the partner's answer switches it on and sends the dump, its
// settings go out as they change, and switching off is the same exchange with 0.
TEST_F(XInstProtocolTest, MasterRole) {
  send(":FREQ:RAST 1.1e9");
  EXPECT_EQ(recs(local(":XINS:MODE MAST;:XINS:STAT ON")), (std::vector<Rec>{{1503, 2, u16Value(1)}}));
  EXPECT_EQ(send(":XINS:STAT?;:XINS:MODE?"), "OFF;MAST");

  // The dump, then the update the switch requested starts the re-programming handshake.
  std::vector<fastCmd_t> dump = partner(1503, kCmdOriginSync, u16(1));
  ASSERT_GE(dump.size(), 2u);
  EXPECT_EQ(recs({dump.back()}), (std::vector<Rec>{{1500, 2, 0.0}}));
  dump.pop_back();
  EXPECT_EQ(dump.front().id(), 1510);
  EXPECT_EQ(asDouble(dump.front()), 1.1e9);
  EXPECT_EQ(dump.back().id(), 1507);
  EXPECT_EQ(dump.back().flag(), 2);
  for (std::size_t i = 0; i + 1 < dump.size(); ++i) EXPECT_EQ(dump[i].flag(), 3) << dump[i].id();
  EXPECT_EQ(send(":XINS:STAT?;:XINS:MODE?"), "ON;MAST");

  EXPECT_EQ(recs(local(":FREQ:RAST 1.2e9")), (std::vector<Rec>{{1510, 2, 1.2e9}}));
  EXPECT_TRUE(local(":FREQ:RAST 1.2e9").empty());  // unchanged
  EXPECT_TRUE(local(":FREQ:RAST?").empty());
  EXPECT_TRUE(errors().empty());

  EXPECT_EQ(recs(local(":XINS:STAT OFF")), (std::vector<Rec>{{1503, 2, u16Value(0)}}));
  EXPECT_EQ(send(":XINS:STAT?"), "OFF");
  EXPECT_TRUE(partner(1503, kCmdOriginSync, u16(0)).empty());
  EXPECT_EQ(send(":XINS:STAT?;:XINS:MODE?"), "OFF;MAST");
  EXPECT_TRUE(errors().empty());
}

// A slave: the partner's request makes it slave and answers; the settings a real master
// sends run without a hardware update until the last of them, and leave the slave with
// the master's settings; its own users' shared settings are refused; the partner switches
// it off.
TEST_F(XInstProtocolTest, SlaveRole) {
  const std::vector<std::string> shared = {":FREQ:RAST?", ":FREQ?",     ":FUNC:MODE?", ":PULS:PER?",
                                           ":MOD:TYPE?",  ":PATT:MODE?", ":INIT:CONT?"};
  // The dump of a master whose settings differ from the power-up state.
  send(":FREQ:RAST 1.1e9;:FREQ 2e6;:PULS:PER 2e-6;:MOD:TYPE FM;:PATT:MODE PRED;:FUNC:MODE SEQ");
  send(":INIT:CONT OFF");
  ASSERT_TRUE(errors().empty());
  std::vector<std::string> masterAnswers;
  for (const std::string& q : shared) masterAnswers.push_back(send(q));
  send(":XINS:STAT ON");
  std::vector<fastCmd_t> dump = partner(1503, kCmdOriginSync, u16(1));
  ASSERT_GE(dump.size(), 2u);
  dump.pop_back();  // the master's handshake record
  ASSERT_EQ(dump.back().id(), 1507);

  start("C");
  ASSERT_EQ(send(":FREQ:RAST?"), "1.00000000000e+09");
  const std::vector<fastCmd_t> answer = partner(1503, kCmdOriginMaster, u16(1));
  EXPECT_EQ(recs(answer), (std::vector<Rec>{{1503, 5, u16Value(1)}, {1500, 5, 0.0}}));
  EXPECT_EQ(send(":XINS:STAT?;:XINS:MODE?"), "ON;SLAVE");

  rig.fpga.clearLog();
  sent.clear();
  for (std::size_t i = 0; i + 1 < dump.size(); ++i) {
    EXPECT_TRUE(partner(dump[i]).empty()) << dump[i].id();
    EXPECT_TRUE(rig.fpga.writes().empty()) << dump[i].id();
  }
  // The last record runs the update: the re-programming it needs waits for the master
  // (the first step of the handshake).
  EXPECT_EQ(recs(partner(dump.back())), (std::vector<Rec>{{1500, 5, 0.0}}));
  for (std::size_t i = 0; i < shared.size(); ++i) EXPECT_EQ(send(shared[i]), masterAnswers[i]) << shared[i];
  EXPECT_TRUE(errors().empty());

  EXPECT_EQ(recs(local(":FREQ:RAST 1e9")), (std::vector<Rec>{{1500, 5, 0.0}}));  // applied all the same
  EXPECT_EQ(errors(), codes({16}));

  EXPECT_EQ(recs(partner(1503, kCmdOriginMaster, u16(0))), (std::vector<Rec>{{1503, 5, u16Value(0)}}));
  EXPECT_EQ(send(":XINS:STAT?;:XINS:MODE?"), "OFF;MAST");
  EXPECT_TRUE(errors().empty());
}

// The re-programming handshake on one side, step by step against the scripted partner:
// the set-device situation as the update after a step begins and after it, the records
// sent (each once), whether both parts were written again (their sequencer registers), and
// whether their trigger paths were released at the end.
constexpr std::uint16_t kRunEnable = 0x0100;

struct HandshakeStep {
  const char* name;
  std::uint16_t id;      // the partner's record; 0: this side's own update re-programs
  std::uint8_t origin;
  double value;
  int seenByUpdate;      // the situation as the update begins; -1: no update ran
  std::uint16_t after;
  std::vector<Rec> sent;
  bool reprograms;
  bool releases;
};
struct HandshakeScript {
  const char* name;
  std::uint16_t status;  // 1 synchronised master, 2 synchronised slave
  std::int32_t offset;   // :XINS:OFFS before the handshake (a master's fine position)
  std::vector<HandshakeStep> steps;
};

class XInstHandshakeTest : public XInstProtocolTest, public ::testing::WithParamInterface<HandshakeScript> {};

TEST_P(XInstHandshakeTest, Steps) {
  const HandshakeScript& script = GetParam();
  setLinkStatus(script.status);
  if (script.offset != 0) send(":XINS:OFFS " + std::to_string(script.offset));
  int seen = -1;
  instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) {
    if (seen < 0) seen = x().getSetDeviceSituationFlag();
  });
  for (const HandshakeStep& step : script.steps) {
    SCOPED_TRACE(step.name);
    seen = -1;
    rig.fpga.clearLog();
    std::vector<fastCmd_t> out;
    if (step.id == 0) {
      sent.clear();
      instr->updateFlag(1).raise(UPD_COUPLED_SET_DEVICE);
      instr->updateHw();
      out = sent;
    } else {
      _ALL_TYPE_ v{};
      v.dVal = step.value;
      out = partner(step.id, step.origin, v);
    }
    EXPECT_EQ(seen, step.seenByUpdate);
    EXPECT_EQ(x().getSetDeviceSituationFlag(), step.after);
    EXPECT_EQ(recs(out), step.sent);
    for (std::uint16_t bank : {0x1400, 0x1800}) {
      const std::vector<std::uint16_t> run = rig.fpga.writesTo(bank + 0x08);
      EXPECT_EQ(!rig.fpga.writesTo(bank + 0x1C).empty(), step.reprograms) << std::hex << bank;
      EXPECT_EQ(!run.empty() && (run.back() & kRunEnable) != 0, step.releases) << std::hex << bank;
    }
  }
  instr->setUpdatePassWatcher(nullptr);
  EXPECT_EQ(x().getReceiveEnableCmdFlag(), 0);
  EXPECT_TRUE(errors().empty());
}

// Fast-offset steps written by the last step: its partner's value, or the master's own
// fine position when that is positive.
TEST_F(XInstProtocolTest, OffsetExchangeEndsTheHandshake) {
  struct Case {
    std::uint16_t status;
    std::int32_t offset;
    std::uint8_t origin;
    double value;
    std::vector<Rec> sent;
    std::size_t written;  // fast-offset steps written here
  };
  const Case cases[] = {
      {1, -8, kCmdOriginSync, 0, {{1506, 2, 0.0}}, 2},   // fine position 2: applied here
      {1, 8, kCmdOriginSync, 0, {{1506, 2, 2.0}}, 0},    // -2: the slave moves by 2
      {1, 0, kCmdOriginSync, 0, {{1506, 2, 0.0}}, 0},
      {2, 0, kCmdOriginMaster, 3, {}, 3},                 // the slave applies the master's count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.offset));
    start("C");
    setLinkStatus(c.status);
    if (c.offset != 0) send(":XINS:OFFS " + std::to_string(c.offset));
    x().setSetDeviceSituationFlag(c.status == 1 ? 6 : 7);
    rig.fpga.clearLog();
    _ALL_TYPE_ v{};
    v.dVal = c.value;
    EXPECT_EQ(recs(partner(1506, c.origin, v)), c.sent);
    EXPECT_EQ(rig.fpga.writesTo(0x1444).size(), c.written);
    EXPECT_EQ(rig.fpga.writesTo(0x1844).size(), c.written);
    EXPECT_EQ(x().getSetDeviceSituationFlag(), 0);
  }
}

constexpr auto M = kCmdOriginMaster;
constexpr auto S = kCmdOriginSync;

INSTANTIATE_TEST_SUITE_P(
    Sides, XInstHandshakeTest,
    ::testing::Values(
        HandshakeScript{"master_starts",
                        1,
                        0,
                        {
                            {"c: own re-programming", 0, 0, 0, 0, 4, {{1500, 2, 0.0}}, true, false},
                            {"the slave's own request meanwhile", 1500, S, 0, 4, 4, {}, false, false},
                            {"f: the slave re-programmed", 1501, S, 0, 4, 6, {{1501, 2, 0.0}}, false, true},
                            {"h: offset exchange", 1506, S, 0, 0, 0, {{1506, 2, 0.0}}, false, false},
                        }},
        HandshakeScript{"slave_starts_at_the_master",
                        1,
                        0,
                        {
                            {"b and c': the slave asks", 1500, S, 0, 2, 4, {{1500, 2, 0.0}}, true, false},
                            {"f", 1501, S, 0, 4, 6, {{1501, 2, 0.0}}, false, true},
                            {"h", 1506, S, 0, 0, 0, {{1506, 2, 0.0}}, false, false},
                        }},
        HandshakeScript{"enable_before_own_reprogramming",
                        1,
                        0,
                        {
                            {"the slave's enable first", 1501, S, 0, 0, 0, {}, false, false},
                            {"c then f in one update", 0, 0, 0, 0, 6, {{1500, 2, 0.0}, {1501, 2, 0.0}}, true, true},
                            {"h", 1506, S, 0, 0, 0, {{1506, 2, 0.0}}, false, false},
                        }},
        // A setting that needs the parts re-programmed while a handshake is under way is
        // written by a handshake of its own right after it.
        HandshakeScript{"master_reprograms_again_after_the_handshake",
                        1,
                        0,
                        {
                            {"c", 0, 0, 0, 0, 4, {{1500, 2, 0.0}}, true, false},
                            {"a setting changes meanwhile", 0, 0, 0, 4, 4, {}, false, false},
                            {"f", 1501, S, 0, 4, 6, {{1501, 2, 0.0}}, false, true},
                            {"h, then c again", 1506, S, 0, 0, 4, {{1506, 2, 0.0}, {1500, 2, 0.0}}, true, false},
                        }},
        HandshakeScript{"slave_reprograms_again_after_the_handshake",
                        2,
                        0,
                        {
                            {"d and e", 1500, M, 0, 1, 3, {{1501, 5, 0.0}}, true, true},
                            {"a setting changes meanwhile", 0, 0, 0, 3, 3, {}, false, false},
                            {"g", 1501, M, 0, 3, 7, {{1506, 5, 0.0}}, false, false},
                            {"i, then a again", 1506, M, 0, 0, 0, {{1500, 5, 0.0}}, false, false},
                        }},
        HandshakeScript{"slave",
                        2,
                        0,
                        {
                            {"a: own re-programming asks the master", 0, 0, 0, 0, 0, {{1500, 5, 0.0}}, false, false},
                            {"d and e: the master's set-device", 1500, M, 0, 1, 3, {{1501, 5, 0.0}}, true, true},
                            {"g: the master's enable", 1501, M, 0, 3, 7, {{1506, 5, 0.0}}, false, false},
                            {"i: the master's fine position", 1506, M, 2, 0, 0, {}, false, false},
                        }}),
    [](const ::testing::TestParamInfo<HandshakeScript>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cmds_test

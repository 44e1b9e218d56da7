// The coupling link: records to command records, the front-panel lock, one block per
// poll with its answer framed back, and the link without device or callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/remote/CAsrlIntf.h"
#include "firmware/remote/CCoupling.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/tests/PtyPair.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/clock.h"

namespace remote_test {
namespace {

// Builds one 68-byte record: the id in bytes 0–1 in host byte order, the reserved byte at 2, the
// flag at 3, and the first double at 4–11. Every later byte holds its own index, so the eight
// values in bytes 4–67 differ from each other and the memcmp below catches a shifted copy.
std::string Record(std::uint16_t id, std::uint8_t flag, double value0, std::uint8_t reserved = 0) {
  std::string r(CCoupling::kRecordSize, '\0');
  std::memcpy(r.data(), &id, 2);
  r[2] = static_cast<char>(reserved);
  r[3] = static_cast<char>(flag);
  std::memcpy(r.data() + 4, &value0, 8);
  for (std::size_t i = 12; i < r.size(); ++i) r[i] = static_cast<char>(i);
  return r;
}

// What the executor was handed, and the answer it gives.
struct Executed {
  std::vector<std::vector<CEXE_CMD>> calls;
  std::vector<std::uint8_t> flags;
  std::string answer;
};
// These are globals because the executor and lockSystem hooks are plain function pointers and
// cannot capture; SetUp and each case reset them.
Executed g_exec;
int g_locks = 0;

// Drains the queue in order into one call entry. It then copies the canned answer with snprintf,
// which writes nothing when size is 0, so the null answer buffer used at the end of the first test
// is allowed.
std::int32_t RecordingCallback(TCQUEUEOF<CEXE_CMD>& q, signed char* answer, std::uint32_t size, std::uint8_t flag) {
  std::vector<CEXE_CMD> cmds;
  while (q.GetSize() != 0) {
    cmds.push_back(q.ReadData());
    q.Delete();
  }
  g_exec.calls.push_back(cmds);
  g_exec.flags.push_back(flag);
  std::snprintf(reinterpret_cast<char*>(answer), size, "%s", g_exec.answer.c_str());
  return 0;
}

class CouplingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_exec = {};
    g_locks = 0;
    // The manager is created only so the link can reach lockSystem through its external APIs; its
    // text callback just empties the answer.
    manager = CRemIntf::init(
        [](const char*, char* a, unsigned long n) -> long {
          if (n != 0) a[0] = '\0';
          return 0;
        },
        nullptr);
    tREMINTR_APIList_struct api;
    api.lockSystem = []() -> long { return ++g_locks, 0; };
    manager->setExternalAPIs(&api);
    link.setCallback(&RecordingCallback);
  }
  void TearDown() override { CRemIntf::close(); }

  CRemIntf* manager = nullptr;
  CCoupling link;
};

TEST_F(CouplingTest, RecordsBecomeCommands) {
  struct Case {
    const char* name;
    std::string block;
    int count;
    std::vector<std::uint16_t> ids;
    std::vector<std::int32_t> origins;
    std::vector<bool> queries;
    int locks;
  };
  const std::string a = Record(1511, 3, 1.5e9);
  const std::string b = Record(1510, 2, 639270912.0, 0xAB);
  const std::string c = Record(1503, 5, 0.0);
  const std::string q = Record(0xC5F0, 2, 0.0);
  // The reserved byte 0xAB in b does not change the id. A block of 68 + 32 = 100 bytes with count
  // 1 yields one command, and 20 bytes with count 0 yields none. Only the flag-2 records (b and q)
  // lock the panel.
  const std::vector<Case> cases = {
      {"dump record", a, 1, {1511}, {3}, {false}, 0},
      {"forwarded setting locks the panel", b, 1, {1510}, {2}, {false}, 1},
      {"synchronisation step", c, 1, {1503}, {5}, {false}, 0},
      {"query keeps its id", q, 1, {0xC5F0}, {2}, {true}, 1},
      {"two records in one call", a + b, 2, {1511, 1510}, {3, 2}, {false, false}, 1},
      {"100 bytes: one record", a + std::string(32, 'x'), 1, {1511}, {3}, {false}, 0},
      {"shorter than a record", std::string(20, 'x'), 0, {}, {}, {}, 0},
  };
  for (const Case& t : cases) {
    g_exec = {};
    g_locks = 0;
    char answer[16] = "stale";
    EXPECT_EQ(link.sendToParser(t.block.data(), answer, sizeof answer, t.count), 0) << t.name;
    // The executor is called once per sendToParser even when no record was converted.
    ASSERT_EQ(g_exec.calls.size(), 1u) << t.name;
    // The executor's flag is 1 in every case; the record's own flag becomes the command's origin
    // instead.
    EXPECT_EQ(g_exec.flags[0], 1) << t.name;
    const std::vector<CEXE_CMD>& got = g_exec.calls[0];
    ASSERT_EQ(got.size(), t.ids.size()) << t.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, t.ids[i]) << t.name;
      EXPECT_EQ(got[i].origin, t.origins[i]) << t.name;
      EXPECT_EQ(got[i].IsQuery(), t.queries[i]) << t.name;
      // The eight values exactly as the record holds them.
      EXPECT_EQ(std::memcmp(got[i].arg.data(), t.block.data() + 68 * i + 4, 64), 0) << t.name;
    }
    EXPECT_EQ(g_locks, t.locks) << t.name;
  }
  g_exec = {};
  // With a null answer and size 0 the block is still converted, and value0 comes back unchanged in
  // arg[0].dVal.
  link.sendToParser(b.data(), nullptr, 0, 1);
  EXPECT_EQ(g_exec.calls[0][0].arg[0].dVal, 639270912.0);
}

TEST_F(CouplingTest, WithoutCallbackNothingRuns) {
  CCoupling bare;
  char answer[8] = "stale";
  const std::string r = Record(1510, 2, 1e9);
  // Without a callback the call returns -1 and still clears the answer to an empty string.
  EXPECT_EQ(bare.sendToParser(r.data(), answer, sizeof answer, 1), -1);
  EXPECT_STREQ(answer, "");
  EXPECT_TRUE(g_exec.calls.empty());
}

TEST_F(CouplingTest, WithoutDevice) {
  const unsigned char data[4] = {1, 2, 3, 4};
  EXPECT_EQ(link.setDevice(nullptr), -1);
  EXPECT_EQ(link.poll(), -1);
  // A zero-length write succeeds even with no device, while a 4-byte write returns -1, so the
  // length is checked before the device.
  EXPECT_EQ(link.write(data, 4), -1);
  EXPECT_EQ(link.write(data, 0), 0);
  unsigned char buf[8];
  EXPECT_EQ(link.read(buf, sizeof buf), 0);
  std::uint8_t record[CCoupling::kRecordSize]{};
  EXPECT_FALSE(link.writeRecord(record));
  EXPECT_FALSE(link.isOpen());
}

TEST_F(CouplingTest, APortThatDoesNotOpenLeavesTheLinkClosed) {
  TempRoot root;  // no serial port under it
  CAsrlIntf port;
  // setDevice accepts a port that failed to open and returns 0, but the link then reports itself
  // closed.
  EXPECT_EQ(link.setDevice(&port), 0);
  EXPECT_FALSE(port.isOpen());
  EXPECT_FALSE(link.isOpen());
}

TEST_F(CouplingTest, SingleInstanceIsTheRegisteredLink) {
  // init is idempotent and registers the object as ICouplingLink::instance(); close clears that
  // registration.
  CCoupling* first = CCoupling::init();
  EXPECT_EQ(CCoupling::init(), first);
  EXPECT_EQ(ICouplingLink::instance(), first);
  CCoupling::close();
  EXPECT_EQ(ICouplingLink::instance(), nullptr);
  CCoupling::close();  // nothing left: no harm
}

class CouplingOverPortTest : public CouplingTest {
 protected:
  void SetUp() override {
    CouplingTest::SetUp();
    // The pty must be linked before setDevice, since setDevice is what opens the port.
    pty.linkPort();
    ASSERT_EQ(link.setDevice(&port), 0);
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(link.isOpen());
  }
  // Polls until the executor was called `n` times.
  bool pollUntilCalls(std::size_t n) {
    // Each poll handles at most one block, so the wait keeps polling until the executor has been
    // called n times.
    return WaitUntil([&] {
      link.poll();
      return g_exec.calls.size() >= n;
    });
  }

  TempRoot root;
  PtyPair pty;
  CAsrlIntf port;
};

TEST_F(CouplingOverPortTest, OneBlockPerPollAndTheAnswerFramedBack) {
  // Two framed blocks arrive in one write, yet the first poll runs only the first of them.
  pty.send("#268" + Record(1510, 2, 1e9) + "#268" + Record(0xC5F0, 2, 0.0));
  ASSERT_TRUE(pollUntilCalls(1));
  EXPECT_EQ(g_exec.calls.size(), 1u);
  EXPECT_TRUE(link.lastPollHadWork());
  g_exec.answer = "N/A";
  ASSERT_TRUE(pollUntilCalls(2));
  EXPECT_EQ(g_exec.calls[1][0].id, 0xC5F0);
  // The answer "N/A" is framed as '#', one digit, then the length 3.
  EXPECT_EQ(pty.receive(6), "#13N/A");
  // An empty answer sends nothing.
  g_exec.answer.clear();
  pty.send("#268" + Record(1511, 3, 2e9));
  ASSERT_TRUE(pollUntilCalls(3));
  EXPECT_EQ(pty.receive(1, 50), "");
  link.poll();
  // A poll with no input pending reports no work.
  EXPECT_FALSE(link.lastPollHadWork());
}

TEST_F(CouplingOverPortTest, WriteSendsOneBlock) {
  const std::string r = Record(1510, 2, 1e9);
  EXPECT_EQ(link.write(reinterpret_cast<const unsigned char*>(r.data()), r.size()), IF_SUCCESS);
  EXPECT_EQ(pty.receive(72), "#268" + r);
  // A record for the partner: sent as one block and reported as sent.
  std::uint8_t record[CCoupling::kRecordSize];
  std::memcpy(record, r.data(), sizeof record);
  EXPECT_TRUE(link.writeRecord(record));
  EXPECT_EQ(pty.receive(72), "#268" + r);
  port.Close();
  // After the port is closed, writeRecord reports the record as not sent.
  EXPECT_FALSE(link.writeRecord(record));
}

TEST_F(CouplingOverPortTest, ReadWaitsOnTheClock) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  unsigned char buf[CCoupling::kBlockSize];
  EXPECT_EQ(link.read(buf, sizeof buf), -1);
  // A read that gets nothing fails after exactly kReadTries microseconds of virtual time, one
  // microsecond per try.
  EXPECT_EQ(clock.nowUs(), static_cast<std::uint64_t>(CCoupling::kReadTries));
  EXPECT_EQ(link.read(buf, 0), 0);
  pty.send("#15hello");
  ASSERT_TRUE(pty.arrived());
  // "#15hello" delivers only the 5 payload bytes; the header is stripped.
  EXPECT_EQ(link.read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "hello");
}

}  // namespace
}  // namespace remote_test

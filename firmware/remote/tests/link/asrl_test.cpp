// The serial link over a pseudo-terminal pair: reassembly of received blocks, framing of
// sent blocks, the raw port, and the wake-up of a sleeping reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/remote/CAsrlIntf.h"
#include "firmware/remote/tests/PtyPair.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/clock.h"

namespace remote_test {
namespace {

// A payload holding the bytes a terminal would translate or act on.
std::string Payload(std::size_t n) {
  static const char kSpecial[] = {'\r', '\n', 0x11, 0x13, 0x03, 0x00, '#', 0x7F, static_cast<char>(0xFF), 0x1A};
  std::string p;
  for (std::size_t i = 0; i < n; ++i) p += i < sizeof kSpecial ? kSpecial[i] : static_cast<char>('a' + i % 26);
  return p;
}

std::string Frame(const std::string& payload) {
  const std::string count = std::to_string(payload.size());
  return "#" + std::to_string(count.size()) + count + payload;
}

const std::string kSentinel = "end-of-case";

class AsrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pty.linkPort();
    ASSERT_EQ(intf.Init(), IF_SUCCESS);
  }

  // Reads until nothing is left on the port.
  void pump() {
    if (!pty.arrived()) return;
    do intf.GetState();
    while (pty.arrived(0));
  }
  std::vector<std::string> takeAll() {
    std::vector<std::string> got;
    char buf[CAsrlIntf::kBufferSize];
    while ((intf.GetState() & IFC_RECV_MSG) != 0) {
      const long n = intf.Read(buf, sizeof buf);
      got.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // Bytes from the partner, then a pause of the line's time before the next step. During
  // the pause the reader looks at the silent port, unless it is busy elsewhere.
  struct Step {
    std::string bytes;
    std::uint64_t pauseMs = 0;
    bool readerBusy = false;
  };
  // Sends the pieces one at a time (each read before the next comes), then a sentinel
  // block; returns what was queued before the sentinel.
  std::vector<std::string> feed(const std::vector<std::string>& pieces) {
    std::vector<Step> steps;
    for (const std::string& piece : pieces) steps.push_back({piece});
    return feed(steps);
  }
  // The same with pauses, which pass on `pause` (the clock in force).
  std::vector<std::string> feed(const std::vector<Step>& steps, platform::VirtualClock* pause = nullptr) {
    std::vector<std::string> got;
    for (const Step& step : steps) {
      pty.send(step.bytes);
      pump();
      for (std::string& m : takeAll()) got.push_back(std::move(m));
      if (step.pauseMs == 0) continue;
      if (pause != nullptr) pause->advanceMs(step.pauseMs);
      if (!step.readerBusy) {
        for (std::string& m : takeAll()) got.push_back(std::move(m));
      }
    }
    pty.send(Frame(kSentinel));
    EXPECT_TRUE(WaitUntil([&] {
      for (std::string& m : takeAll()) got.push_back(std::move(m));
      return !got.empty() && got.back() == kSentinel;
    }));
    if (!got.empty() && got.back() == kSentinel) got.pop_back();
    return got;
  }

  TempRoot root;
  PtyPair pty;
  CAsrlIntf intf;
};

TEST_F(AsrlTest, ReassemblesBlocksSplitAnywhere) {
  const std::string rec = Payload(68);
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> payloads;
  };
  const std::vector<Case> cases = {
      {"one record", Frame(rec), {rec}},
      {"three records", Frame(Payload(204)), {Payload(204)}},
      {"272 bytes overflow", Frame(Payload(272)), {}},
      {"255 bytes", Frame(Payload(255)), {Payload(255)}},
      {"256 bytes", Frame(Payload(256)), {}},
      {"text before the block", "\r\nnoise" + Frame(rec), {rec}},
      {"malformed header, then a block", "#2X" + Frame(rec), {rec}},
      {"length 0 takes nothing from the next block", "#10" + Frame(rec), {rec}},
      {"two blocks", Frame(rec) + Frame("ab"), {rec, "ab"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(feed({c.stream}), c.payloads) << c.name;
    for (std::size_t at = 1; at < c.stream.size(); ++at) {
      ASSERT_EQ(feed({c.stream.substr(0, at), c.stream.substr(at)}), c.payloads) << c.name << ", split at " << at;
    }
  }
}

// A partner that stops in the middle of a block, or announces more than a block can
// carry, holds the link no longer than the time a block may take: the bad block is dropped
// with one log line and the next one is taken.
class AsrlBrokenPartnerTest : public AsrlTest {
 protected:
  platform::VirtualClock clock;
  platform::ScopedClock useClock{clock};
};

TEST_F(AsrlBrokenPartnerTest, BadBlocksAreDroppedAndTheNextIsTaken) {
  const std::string rec = Payload(68);
  const std::string tail = rec.substr(30);  // no "#" in it
  const std::uint64_t bound = CAsrlIntf::kFrameTimeMs;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> payloads;
    const char* log;  // what the one log line says, or null for none
  };
  const std::vector<Case> cases = {
      {"stale header, then a record", {{"#268", 2000}, {Frame(rec)}}, {rec}, "dropped"},
      {"stale half record, then a record", {{"#268" + rec.substr(0, 30), bound + 1}, {Frame(rec)}}, {rec}, "dropped"},
      {"stale half record, its rest and a record", {{"#268" + rec.substr(0, 30), bound + 1}, {tail + Frame(rec)}},
       {rec}, "dropped"},
      {"stale header digits, then a record", {{"#2", bound + 1}, {Frame(rec)}}, {rec}, "dropped"},
      {"huge length, then a record", {{"#9999999999" + std::string("\0\xff" "ABCDEFGH", 10)}, {Frame(rec)}}, {rec},
       "refused"},
      {"huge length and a record at once", {{"#9999999999" + std::string("\0\xff" "ABCDEFGH", 10) + Frame(rec)}},
       {rec}, "refused"},
      {"one byte more than the buffer", {{"#3257" + std::string(257, 'x') + Frame(rec)}}, {rec}, "refused"},
      {"header split within the bound", {{"#2", bound - 1}, {"68" + rec}}, {rec}, nullptr},
      {"record split within the bound", {{"#268" + rec.substr(0, 30), bound}, {tail}}, {rec}, nullptr},
      // Bytes read late may have come in time: only a silent line counts.
      {"reader busy past the bound", {{"#268" + rec.substr(0, 30), 2000, true}, {tail}}, {rec}, nullptr},
      {"well-formed records", {{Frame(rec), 2000}, {Frame("ab")}}, {rec, "ab"}, nullptr},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(feed(c.steps, &clock), c.payloads) << c.name;
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.log == nullptr) {
      EXPECT_EQ(log, "") << c.name;
    } else {
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
      EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
    }
  }
}

TEST_F(AsrlBrokenPartnerTest, ABlockWaitingForRoomInTheQueueIsNotDropped) {
  std::string stream;
  std::vector<std::string> sent;
  for (int i = 0; i <= CAsrlIntf::kQueueSize; ++i) {
    sent.push_back("block " + std::to_string(i));
    stream += Frame(sent.back());
  }
  ::testing::internal::CaptureStderr();
  pty.send(stream);
  pump();
  ASSERT_EQ(intf.queuedCount(), CAsrlIntf::kQueueSize);
  clock.advanceMs(10 * CAsrlIntf::kFrameTimeMs);
  intf.GetState();
  EXPECT_EQ(takeAll(), sent);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(AsrlTest, FullQueueLeavesTheRestOnThePort) {
  // More blocks than the queue holds, all at once: none is lost, the order stays.
  std::string stream;
  std::vector<std::string> sent;
  for (int i = 0; i < 3 * CAsrlIntf::kQueueSize; ++i) {
    sent.push_back("block " + std::to_string(i));
    stream += Frame(sent.back());
  }
  pty.send(stream);
  ASSERT_TRUE(WaitUntil([&] {
    intf.GetState();
    return intf.queuedCount() == CAsrlIntf::kQueueSize;
  }));
  for (int i = 0; i < 5; ++i) intf.GetState();
  EXPECT_EQ(intf.queuedCount(), CAsrlIntf::kQueueSize);
  std::vector<std::string> got;
  char buf[64];
  ASSERT_TRUE(WaitUntil([&] {
    if ((intf.GetState() & IFC_RECV_MSG) != 0) {
      const long n = intf.Read(buf, sizeof buf);  // one message per turn, as the link takes them
      got.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return got.size() >= sent.size();
  }));
  EXPECT_EQ(got, sent);
}

TEST_F(AsrlTest, ReadOfAMessageLongerThanTheBuffer) {
  pty.send(Frame("0123456789"));
  ASSERT_TRUE(WaitUntil([&] { return (intf.GetState() & IFC_RECV_MSG) != 0; }));
  char buf[8] = "x";
  EXPECT_EQ(intf.Read(buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(intf.Read(buf, sizeof buf), 0);
}

TEST_F(AsrlTest, InitDropsOnlyTheOldestMessage) {
  pty.send(Frame("first") + Frame("second") + Frame("third"));
  ASSERT_TRUE(WaitUntil([&] {
    intf.GetState();
    return intf.queuedCount() == 3;
  }));
  ASSERT_EQ(intf.Init(), IF_SUCCESS);
  EXPECT_EQ(takeAll(), (std::vector<std::string>{"second", "third"}));
}

TEST_F(AsrlTest, WriteFramesOneBlock) {
  struct Case {
    std::string data;
    std::string header;
  };
  for (const Case& c : {Case{"hello", "#15"}, Case{Payload(68), "#268"}, Case{std::string(1023, 'x'), "#41023"}}) {
    ASSERT_EQ(intf.Write(c.data.data(), c.data.size()), IF_SUCCESS);
    EXPECT_EQ(pty.receive(c.header.size() + c.data.size()), c.header + c.data);
  }
  const std::string big(1024, 'x');
  EXPECT_EQ(intf.Write(big.data(), big.size()), IF_ERROR_INV_LENGTH);
  EXPECT_EQ(intf.Write(nullptr, 5), IF_ERROR_INV_PARAMETER);
  EXPECT_EQ(intf.Write("", 0), IF_SUCCESS);
  EXPECT_EQ(pty.receive(1, 50), "");  // nothing went out for those
  intf.Close();
  EXPECT_EQ(intf.Write("hello", 5), IF_FAILED);
}

TEST_F(AsrlTest, InputWakesTheReader) {
  static std::atomic<int> wakes{0};
  wakes = 0;
  intf.setReadyNotify([] { ++wakes; });
  ASSERT_EQ(intf.Init(), IF_SUCCESS);
  pty.send(Frame("ab"));
  ASSERT_TRUE(WaitUntil([] { return wakes.load() >= 1; }));
  // Until the reader has read, the same input raises nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(takeAll(), std::vector<std::string>{"ab"});
  pty.send(Frame("cd"));
  ASSERT_TRUE(WaitUntil([] { return wakes.load() >= 2; }));
  EXPECT_EQ(takeAll(), std::vector<std::string>{"cd"});
}

TEST(AsrlNoPort, WithoutThePortNothingWorks) {
  TempRoot root;
  CAsrlIntf intf;
  EXPECT_EQ(intf.Init(), IF_FAILED);
  EXPECT_FALSE(intf.isOpen());
  EXPECT_EQ(intf.GetState(), 0u);
  EXPECT_EQ(intf.Write("hello", 5), IF_FAILED);
  EXPECT_EQ(intf.GetType(), IFC_TYPE_ASRL);
  EXPECT_STREQ(intf.GetName(), "ASRL");
  EXPECT_EQ(intf.SetBuffer(100), 0);
  EXPECT_EQ(intf.CancelBinDatMode(5), -1);
}

}  // namespace
}  // namespace remote_test

// The UDP request handler without a socket: one table of single datagrams, the answers'
// contents, and firmware downloads as sequences of datagrams.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>

#include "firmware/remote/CUdpRequestHandler.h"
#include "firmware/remote/tests/udp/UdpFakeEnv.h"

namespace {

using namespace udp_test;

// kOwn equals the MAC given to setOwnMac in SetUp, kOther differs from it only in the last byte,
// and kAll is the broadcast address.
constexpr uint8_t kOwn[6] = {0x02, 0x4b, 0x00, 0x12, 0x34, 0x56};
constexpr uint8_t kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kOther[6] = {0x02, 0x4b, 0x00, 0x12, 0x34, 0x57};

class UdpHandlerTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder from mkdtemp, so the download file never outlives the test. The
  // preset fields give the info answer known contents, and 'H' set to "old" shows whether a
  // host-name update reached the store.
  void SetUp() override {
    char tmpl[] = "/tmp/arb-udp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    env = std::make_unique<FakeUdpEnv>(dir.string());
    handler = std::make_unique<CUdpRequestHandler>(*env);
    handler->setOwnMac({0x02, 0x4b, 0x00, 0x12, 0x34, 0x56});
    env->fields = {{'I', "RV5730D"}, {'E', "024B00:123456"}, {'S', "0000001234"}, {'D', "Kavor Electronics"},
                   {'H', "old"}};
  }
  void TearDown() override {
    handler.reset();
    std::filesystem::remove_all(dir);
  }
  // Port 4000 is the one the answers are checked against; passing another port stands for a
  // different sender.
  int feed(const std::vector<uint8_t>& d, uint16_t port = 4000) {
    return handler->handle(d.data(), d.size(), source(port));
  }
  std::string file() const {
    std::ifstream in(dir / "firmware.bin", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool fileExists() const { return std::filesystem::exists(dir / "firmware.bin"); }
  // Fills bytes with seed + 7*i modulo 256, so seed 3 gives 3, 10, 17 and so on. Blocks built with
  // different seeds differ, which exposes misplaced data in the file.
  static std::vector<uint8_t> bytes(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
  }
  // The acknowledged next block of the last answer.
  int lastAck() const {
    // Only a 22-byte answer, one with no data, counts as an acknowledgement, and its block field
    // is returned. sent must not be empty here.
    const auto& b = env->sent.back().bytes;
    return b.size() == 22 ? (b[4] << 8 | b[5]) : -1;
  }

  std::filesystem::path dir;
  std::unique_ptr<FakeUdpEnv> env;
  std::unique_ptr<CUdpRequestHandler> handler;
};

TEST_F(UdpHandlerTest, SingleDatagrams) {
  const auto d = record('D', "Kavor Labs");
  const auto h = record('H', "arbUdp9");
  std::vector<uint8_t> noNul(32, 'x');
  noNul[0] = 'D';
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
    std::optional<std::size_t> answer;  // bytes sent, nullopt: none
    int result;
  };
  // The length field is 1056, which is the 1024 data bytes plus 32 more.
  std::vector<uint8_t> keip1056 = datagram("KEIP", 0, 1056, kOwn, std::vector<uint8_t>(1024, 0));
  std::vector<uint8_t> twoRecords = d;
  twoRecords.insert(twoRecords.end(), h.begin(), h.end());
  // Answer sizes: 630 is the 22-byte header plus 608 bytes (19 slots) of the field image, and 1046
  // is the header plus 1024 bytes of option names. Only the case carrying an H record returns 101;
  // D alone returns 0.
  const Case cases[] = {
      {"empty", {}, std::nullopt, 0},
      {"21 bytes", [] { auto v = datagram("KEID", 0, 0, kAll); v.pop_back(); return v; }(), std::nullopt, 0},
      {"KEID broadcast, header only", datagram("KEID", 0, 0, kAll), 630, 0},
      {"KEID own, length beyond data", datagram("KEID", 7, 900, kOwn), 630, 0},
      {"KEID other MAC", datagram("KEID", 0, 0, kOther), std::nullopt, 0},
      {"KEIP broadcast", datagram("KEIP", 0, 32, kAll, d), std::nullopt, 0},
      {"KEOT broadcast", datagram("KEOT", 0, 0, kAll), std::nullopt, 0},
      {"KEPD broadcast", datagram("KEPD", 0, 0, kAll), std::nullopt, 0},
      {"KEOT own", datagram("KEOT", 3, 0, kOwn), 1046, 0},
      {"KEIP length 0", datagram("KEIP", 0, 0, kOwn, d), std::nullopt, 0},
      {"KEIP length 1056", keip1056, std::nullopt, -1},
      {"KEIP D only", datagram("KEIP", 0, 32, kOwn, d), 630, 0},
      {"KEIP D and H", datagram("KEIP", 0, 64, kOwn, twoRecords), 630, 101},
      {"KEIP length beyond the data", datagram("KEIP", 0, 64, kOwn, d), 630, -1},
      {"KEIP partial record", datagram("KEIP", 0, 33, kOwn, [&] { auto v = d; v.push_back('x'); return v; }()), 630,
       -1},
      {"KEIP record without NUL", datagram("KEIP", 0, 32, kOwn, noNul), 630, -1},
      {"KEIP unknown id", datagram("KEIP", 0, 32, kOwn, record('Z', "1")), 630, -1},
      {"KEIP host name with a blank", datagram("KEIP", 0, 32, kOwn, record('H', "bad name")), 630, -1},
      {"KEIP host name of 32 characters", datagram("KEIP", 0, 32, kOwn, record('H', std::string(31, 'a'))), 630, -1},
      {"unknown code", datagram("KEXX", 0, 0, kOwn), std::nullopt, 0},
  };
  // Each case starts with an empty sent list and 'H' reset. Captured stdout and stderr only keep
  // the handler's logging off the test output, and no single datagram may leave a download
  // running.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env->sent.clear();
    env->fields['H'] = "old";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(feed(c.datagram), c.result);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handler->downloading());
    if (c.answer) {
      ASSERT_EQ(env->sent.size(), 1u);
      EXPECT_EQ(env->sent[0].bytes.size(), *c.answer);
      EXPECT_EQ(env->sent[0].to.sin_port, htons(4000));
      EXPECT_FALSE(env->sent[0].lanLocked);
    } else {
      EXPECT_TRUE(env->sent.empty());
    }
  }
  EXPECT_EQ(env->fields['D'], "Kavor Labs");
  EXPECT_EQ(env->fields['H'], "old");  // the refused names never reached the store
}

TEST_F(UdpHandlerTest, InfoAnswerCarriesTheFieldImage) {
  EXPECT_EQ(feed(datagram("KEID", 0x1234, 5, kAll)), 0);
  ASSERT_EQ(env->sent.size(), 1u);
  const auto& a = env->sent[0].bytes;
  ASSERT_EQ(a.size(), 630u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "KEID");
  EXPECT_EQ(a[4] << 8 | a[5], 0x1234);
  // 0x0260 is 608, so the answer carries 19 of the image's 20 slots. The own MAC replaces the
  // broadcast target, and the request's extra bytes are echoed back.
  EXPECT_EQ(a[6] << 8 | a[7], 0x0260);
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 8, a.begin() + 14), std::vector<uint8_t>(kOwn, kOwn + 6));
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 14, a.begin() + 22), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Reads slot i of the data as a C string: the id letter followed by its value.
  auto recordAt = [&](int i) { return std::string(reinterpret_cast<const char*>(a.data() + 22 + i * 32)); };
  EXPECT_EQ(recordAt(4), "E024B00:123456");
  EXPECT_EQ(recordAt(1), "IRV5730D");
  EXPECT_EQ(recordAt(5), "S0000001234");
  EXPECT_EQ(recordAt(9), "DKavor Electronics");
  // Slot 0 belongs to the blank id, and slot 18 lies past the seventeen ids.
  for (int i : {0, 18}) {
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 22 + i * 32, a.begin() + 22 + (i + 1) * 32), std::vector<uint8_t>(32, 0));
  }

  // "KEIP" answers in the same form with the image after the update.
  env->sent.clear();
  EXPECT_EQ(feed(datagram("KEIP", 9, 32, kOwn, record('H', "arbUdp9"))), 101);
  const auto& b = env->sent.at(0).bytes;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KEID");
  EXPECT_EQ(b[4] << 8 | b[5], 9);
  // H is index 14 in kIdList, so its slot starts at 22 + 14 * 32 = 470.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 22 + 14 * 32)), "HarbUdp9");

  // "KEOT": the option names.
  env->sent.clear();
  EXPECT_EQ(feed(datagram("KEOT", 0, 0, kOwn)), 0);
  const auto& o = env->sent.at(0).bytes;
  // 0x0400 is 1024 bytes: the two names in slots 0 and 1, and zeros after them.
  EXPECT_EQ(o[6] << 8 | o[7], 0x0400);
  EXPECT_STREQ(reinterpret_cast<const char*>(o.data() + 22), "New Output On/Off Algorithm");
  EXPECT_STREQ(reinterpret_cast<const char*>(o.data() + 22 + 32), "Reset USBIntf On Status Err");
  EXPECT_EQ(std::vector<uint8_t>(o.begin() + 22 + 64, o.end()), std::vector<uint8_t>(1024 - 64, 0));

  env->sendFails = true;
  // When the send fails, the option request reports -1.
  EXPECT_EQ(feed(datagram("KEOT", 0, 0, kOwn)), -1);
  EXPECT_EQ(feed(datagram("KEID", 0, 0, kAll)), 0);  // a discovery answer that fails is only logged
}

// The 2500 bytes go in as 1024 + 1024 + 452 in blocks 1 to 3, then an end packet in block 4 with
// length 0xFFFF. The start packet's first four extra bytes carry the size, zero here.
TEST_F(UdpHandlerTest, DownloadOfTwentyFiveHundredBytes) {
  const auto data = bytes(2500, 3);
  EXPECT_EQ(feed(datagram("KEPD", 0, 0, kOwn, {}, {0, 0, 0, 0, 9, 9, 9, 9})), 0);
  EXPECT_TRUE(handler->downloading());
  EXPECT_TRUE(env->sent.empty());  // the start packet is not acknowledged
  EXPECT_EQ(env->locks, 1);
  EXPECT_EQ(env->guiModes, std::vector<int>{0});
  EXPECT_EQ(env->logos, std::vector<int>{23});
  EXPECT_EQ(env->barUpper, 7168000);  // size 0: the default range
  EXPECT_EQ(feed(datagram("KEPD", 1, 1024, kOwn, {data.begin(), data.begin() + 1024})), 0);
  EXPECT_EQ(lastAck(), 2);
  EXPECT_EQ(feed(datagram("KEPD", 2, 1024, kOwn, {data.begin() + 1024, data.begin() + 2048})), 0);
  EXPECT_EQ(lastAck(), 3);
  const std::size_t acks = env->sent.size();
  // A repeated block still returns 0 but produces no second acknowledgement.
  EXPECT_EQ(feed(datagram("KEPD", 2, 1024, kOwn, {data.begin() + 1024, data.begin() + 2048})), 0);  // again
  EXPECT_EQ(env->sent.size(), acks);
  EXPECT_EQ(feed(datagram("KEID", 0, 0, kAll)), 0);  // ignored while downloading
  EXPECT_EQ(env->sent.size(), acks);
  EXPECT_EQ(feed(datagram("KEPD", 3, 452, kOwn, {data.begin() + 2048, data.end()})), 0);
  EXPECT_EQ(lastAck(), 4);
  // The acknowledgement is sent with the LAN lock held, has length 0, and echoes the data
  // datagram's extra bytes rather than the start packet's.
  const auto& ack = env->sent.back();
  EXPECT_TRUE(ack.lanLocked);
  EXPECT_EQ(std::string(ack.bytes.begin(), ack.bytes.begin() + 4), "KEPD");
  EXPECT_EQ(ack.bytes[6] << 8 | ack.bytes[7], 0);
  EXPECT_EQ(std::vector<uint8_t>(ack.bytes.begin() + 14, ack.bytes.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The positions are running byte totals.
  EXPECT_EQ(env->positions, (std::vector<int>{1024, 2048, 2500}));
  const auto end = datagram("KEPD", 4, 0xFFFF, kOwn);
  EXPECT_EQ(feed(end), 100);
  EXPECT_EQ(env->sent.back().bytes, end);  // the end packet is echoed
  EXPECT_FALSE(handler->downloading());
  EXPECT_EQ(file(), std::string(data.begin(), data.end()));
  struct stat st {};
  ::stat((dir / "firmware.bin").c_str(), &st);
  // Only the owner may read and write the finished file.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(env->checkedFiles, std::vector<std::string>{(dir / "firmware.bin").string()});
  EXPECT_EQ(env->guiModes, (std::vector<int>{0, 1}));
  EXPECT_EQ(env->unlocks, 1);
  // At the end the bar is set to its full range, whatever the byte count was.
  EXPECT_EQ(env->positions.back(), env->barUpper);
}

TEST_F(UdpHandlerTest, DownloadSequences) {
  const auto block = bytes(1024, 1);
  struct Case {
    const char* name;
    std::function<void()> steps;
    int last;           // result of the last step
    bool downloading;   // still running afterwards
    std::string file;   // content when the file must exist
    bool fileLeft;
  };
  // The size travels little-endian in extra bytes 0 to 3; 2000000 is 0x001E8480, sent as 0x80,
  // 0x84, 0x1E, 0x00.
  auto start = [&](uint32_t size = 2000000) {
    return feed(datagram("KEPD", 0, 0, kOwn, {},
                         {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
                          static_cast<uint8_t>(size >> 24), 0, 0, 0, 0}));
  };
  // Shared by every case's steps; each case stores in it the result of its final step.
  int last = 0;
  const Case cases[] = {
      {"block 0 restarts",
       [&] {
         start();
         feed(datagram("KEPD", 1, 1024, kOwn, block));
         feed(datagram("KEPD", 0, 0, kOwn));
         feed(datagram("KEPD", 1, 3, kOwn, {7, 8, 9}));
         last = feed(datagram("KEPD", 2, 0xFFFF, kOwn));
       },
       100, false, "\x07\x08\x09", true},
      {"wrong block ignored",
       [&] {
         start();
         last = feed(datagram("KEPD", 5, 3, kOwn, {7, 8, 9}));
       },
       0, true, "", true},
      {"another source ignored",
       [&] {
         start();
         last = feed(datagram("KEPD", 1, 3, kOwn, {7, 8, 9}), 4001);
       },
       0, true, "", true},
      {"another MAC ignored",
       [&] {
         start();
         last = feed(datagram("KEPD", 1, 3, kOther, {7, 8, 9}));
       },
       0, true, "", true},
      {"data shorter than its length ignored",
       [&] {
         start();
         last = feed(datagram("KEPD", 1, 4, kOwn, {7, 8, 9}));
       },
       0, true, "", true},
      {"time-out",
       [&] {
         start();
         feed(datagram("KEPD", 1, 3, kOwn, {7, 8, 9}));
         // The invalid block arrives 29999 ms after the last valid one and must not refresh the
         // timer. The first check may still return 0, but two milliseconds later, at 30001 ms, it
         // must fail and remove the file.
         env->now += 29999;
         feed(datagram("KEPD", 9, 3, kOwn, {7, 8, 9}));  // not valid: does not count
         last = handler->checkTimeout();
         if (last == 0) {
           env->now += 2;
           last = handler->checkTimeout();
         }
       },
       -1, false, "", false},
      {"refused package",
       [&] {
         env->acceptFirmware = false;
         start();
         feed(datagram("KEPD", 1, 3, kOwn, {7, 8, 9}));
         last = feed(datagram("KEPD", 2, 0xFFFF, kOwn));
       },
       -1, false, "", false},
      {"abandoned when the service stops",
       [&] {
         start();
         feed(datagram("KEPD", 1, 3, kOwn, {7, 8, 9}));
         last = handler->abortDownload();
       },
       -1, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop calls SetUp itself for a new folder, environment and handler, and clears them again
    // at the end of each pass.
    SetUp();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.steps();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(handler->downloading(), c.downloading);
    EXPECT_EQ(fileExists(), c.fileLeft);
    if (c.fileLeft) {
      EXPECT_EQ(file(), c.file);
    }
    // Every finished download, whatever its outcome, restores GUI mode 1 and releases as many
    // locks as it took.
    if (!c.downloading) {
      EXPECT_EQ(env->guiModes.back(), 1);
      EXPECT_EQ(env->unlocks, env->locks);
    }
    if (std::string(c.name) == "refused package") {
      // A refused package records exactly one error row.
      EXPECT_EQ(env->rows, std::vector<int>{98});
    }
    handler.reset();
    std::filesystem::remove_all(dir);
  }
}

TEST_F(UdpHandlerTest, StartSizeSetsTheRangeAndProgressWraps) {
  // Sizes from 1024000 to 15360000 become the bar's range; 0, smaller sizes and larger sizes fall
  // back to 7168000. Each size gets its own environment and handler, so no running download
  // carries over.
  for (const auto& [size, range] : std::vector<std::pair<uint32_t, int>>{
           {0, 7168000}, {1023999, 7168000}, {1024000, 1024000}, {15360000, 15360000}, {15360001, 7168000}}) {
    FakeUdpEnv e(dir.string());
    CUdpRequestHandler h(e);
    h.setOwnMac({0x02, 0x4b, 0x00, 0x12, 0x34, 0x56});
    const auto start = datagram("KEPD", 0, 0, kOwn, {},
                                {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24), 0, 0, 0, 0});
    testing::internal::CaptureStdout();
    h.handle(start.data(), start.size(), source(4000));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.barUpper, range) << size;
  }
  testing::internal::CaptureStdout();
  feed(datagram("KEPD", 0, 0, kOwn));
  // With an upper of 1500, the second block's total of 2048 wraps to 2048 - 1500 = 548, and the
  // wrap draws the border once.
  env->barUpper = 1500;  // a bar shorter than the file: the position wraps
  feed(datagram("KEPD", 1, 1024, kOwn, bytes(1024, 0)));
  EXPECT_EQ(env->borders, 0);
  feed(datagram("KEPD", 2, 1024, kOwn, bytes(1024, 0)));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(env->positions, (std::vector<int>{1024, 548}));
  EXPECT_EQ(env->borders, 1);

  // Without a front panel the bar is left alone.
  handler->abortDownload();
  env->gui = false;
  env->positions.clear();
  testing::internal::CaptureStdout();
  feed(datagram("KEPD", 0, 0, kOwn));
  feed(datagram("KEPD", 1, 10, kOwn, bytes(10, 0)));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(env->positions.empty());
}

// Sends one-byte blocks counting up from 1 until the handler stops. The download must be given up
// with -1 and no file, rather than the block number rolling over to 0 and restarting. sent is
// cleared every 1024 blocks to keep memory bounded.
TEST_F(UdpHandlerTest, BlockNumbersNeverWrapIntoARestart) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  feed(datagram("KEPD", 0, 0, kOwn));
  int result = 0;
  for (uint32_t block = 1; block <= 0xFFFF && handler->downloading(); ++block) {
    result = feed(datagram("KEPD", static_cast<uint16_t>(block), 1, kOwn, {static_cast<uint8_t>(block)}));
    if (block % 1024 == 0) env->sent.clear();
  }
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(handler->downloading());
  EXPECT_FALSE(fileExists());
}

TEST_F(UdpHandlerTest, LargeDownloadIsWrittenWhole) {
  testing::internal::CaptureStdout();
  feed(datagram("KEPD", 0, 0, kOwn));
  std::string expected;
  // Every third block has 1000 bytes, so 150 blocks total 50 * 1000 + 100 * 1024 = 152400 bytes,
  // which must reach the file in order.
  for (uint16_t b = 1; b <= 150; ++b) {
    const auto data = bytes(b % 3 == 0 ? 1000 : 1024, static_cast<uint8_t>(b));
    expected.append(data.begin(), data.end());
    ASSERT_EQ(feed(datagram("KEPD", b, static_cast<uint16_t>(data.size()), kOwn, data)), 0);
  }
  EXPECT_EQ(feed(datagram("KEPD", 151, 0xFFFF, kOwn)), 100);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(file(), expected);
}

TEST_F(UdpHandlerTest, FailingWriteRemovesTheFile) {
  // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
  // process.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  feed(datagram("KEPD", 0, 0, kOwn));
  rlimit small = saved;
  // The limit is lowered only after the start packet, to 1500 bytes, below the 2048 bytes written
  // at the end.
  small.rlim_cur = 1500;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_EQ(feed(datagram("KEPD", 1, 1024, kOwn, bytes(1024, 0))), 0);
  EXPECT_EQ(feed(datagram("KEPD", 2, 1024, kOwn, bytes(1024, 0))), 0);
  const int result = feed(datagram("KEPD", 3, 0xFFFF, kOwn));  // the file is written here
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Both limits are restored before any assertion. The failed write must return -1, log an
  // fwrite() error, remove the file and release the lock.
  EXPECT_EQ(result, -1);
  EXPECT_NE(err.find("fwrite() error"), std::string::npos);
  EXPECT_FALSE(handler->downloading());
  EXPECT_FALSE(fileExists());
  EXPECT_EQ(env->unlocks, 1);
}

}  // namespace

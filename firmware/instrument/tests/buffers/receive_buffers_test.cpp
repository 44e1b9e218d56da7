// Receive buffers of binary blocks: word streaming into arbitrary memory, table
// collection with its size limit, the firmware file, and the device-API entries they
// forward to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "platform/instrument_paths.h"

namespace {

// Records what the buffers hand to the device API.
struct Recorder {
  // A function-local static is needed because the device-API entries are plain function pointers,
  // so the lambdas in FullApi cannot capture. SetUp assigns a fresh Recorder, so nothing carries
  // over from one test to the next.
  static Recorder& get() {
    static Recorder r;
    return r;
  }
  // Every 16-bit word forwarded to arbitrary memory, in the order it was sent.
  std::vector<uint16_t> words;
  std::vector<unsigned long> wordCounts;  // per forward
  // Error rows passed to addError, oldest first.
  std::vector<long> rows;
  // The last block forwarded through writeDwlData.
  std::string table;
  int starts = 0;
  int ends = 0;
  // Returned by the fake word forward; a test sets it to -1 to make the forward fail.
  int writeResult = 0;
  // Returned by the fake table forward; a test sets -1 to make the owner refuse the block.
  int tableResult = 0;
};

tBufferDevAPI FullApi() {
  tBufferDevAPI api;
  api.startWrArbMem = [](unsigned long, unsigned long) {
    ++Recorder::get().starts;
    return 0;
  };
  // `words` counts 16-bit words, so 2*words bytes are read. Each pair is joined low byte first, so
  // bytes 0x01,0x02 become 0x0201.
  api.wrArbMemBlock = [](const void* data, unsigned long words) {
    auto& r = Recorder::get();
    const auto* b = static_cast<const unsigned char*>(data);
    for (unsigned long i = 0; i < words; ++i) r.words.push_back(static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)));
    r.wordCounts.push_back(words);
    return r.writeResult;
  };
  api.endWrArbMem = [] {
    ++Recorder::get().ends;
    return 0;
  };
  api.writeDwlData = [](const void* data, unsigned long size) {
    Recorder::get().table.assign(static_cast<const char*>(data), size);
    return Recorder::get().tableResult;
  };
  api.addError = [](long row) { Recorder::get().rows.push_back(row); };
  return api;
}

class BuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever a previous test left in the shared static.
    Recorder::get() = Recorder{};
    api = FullApi();
    SetBufferDevAPI(&api);
    // A directory per process id, so concurrent runs do not share a firmware file.
    // setInstrumentRoot places the firmware file under root/tmp.
    root = std::filesystem::temp_directory_path() / ("arb_buffers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::setInstrumentRoot(root);
  }
  void TearDown() override {
    // A null table restores the instrument's own entries, as EntriesLeftOutAreTheInstrumentsOwn
    // checks.
    SetBufferDevAPI(nullptr);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path firmwareFile() const { return root / "tmp" / "firmware.bin"; }
  int feed(CBuffer& b, const std::string& bytes) {
    return b.WriteBlockToBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

  tBufferDevAPI api;
  std::filesystem::path root;
};

// The same 8 bytes are fed whole, then as pieces of 3, 1 and 4. In the 3-byte piece, 0x0201 is
// forwarded and 0x03 waits for the 0x04 of the next piece. Both ways must yield the same four
// words.
TEST_F(BuffersTest, OddPiecesKeepWordBoundaries) {
  const std::string block = "\x01\x02\x03\x04\x05\x06\x07\x08";
  std::vector<uint16_t> whole;
  {
    CArbitraryMemoryBuffer b;
    ASSERT_EQ(b.PrepareBuffer(8, 1), 0);
    EXPECT_EQ(feed(b, block), 0);
    whole = Recorder::get().words;
  }
  Recorder::get().words.clear();
  CArbitraryMemoryBuffer b;
  ASSERT_EQ(b.PrepareBuffer(8, 1), 0);
  EXPECT_EQ(feed(b, block.substr(0, 3)), 0);
  EXPECT_EQ(feed(b, block.substr(3, 1)), 0);
  EXPECT_EQ(feed(b, block.substr(4, 4)), 0);
  EXPECT_EQ(Recorder::get().words, whole);
  EXPECT_EQ(whole, (std::vector<uint16_t>{0x0201, 0x0403, 0x0605, 0x0807}));
  // EndOfBuffer puts the data buffer type back to 0 even after it was set to 1.
  b.setDataBufferType(1);
  EXPECT_EQ(b.EndOfBuffer(), 0);
  EXPECT_EQ(b.getDataBufferType(), 0);
}

// With 3 bytes, 0x0201 is forwarded and 0x03 is held. End drops the held byte, so the next block's
// 0x0a,0x0b form 0x0b0a instead of pairing with 0x03.
TEST_F(BuffersTest, LastByteOfAnOddBlockIsNeverWritten) {
  CArbitraryMemoryBuffer b;
  ASSERT_EQ(b.PrepareBuffer(3, 1), 0);
  EXPECT_EQ(feed(b, "\x01\x02\x03"), 0);
  EXPECT_EQ(b.EndOfBuffer(), 0);
  EXPECT_EQ(Recorder::get().words, std::vector<uint16_t>{0x0201});
  // A new block starts without the held byte.
  ASSERT_EQ(b.PrepareBuffer(2, 1), 0);
  EXPECT_EQ(feed(b, "\x0a\x0b"), 0);
  EXPECT_EQ(Recorder::get().words.back(), 0x0b0a);
}

TEST_F(BuffersTest, FailedForwardFailsThePiece) {
  CArbitraryMemoryBuffer b;
  ASSERT_EQ(b.PrepareBuffer(4, 1), 0);
  Recorder::get().writeResult = -1;
  // The forward's -1 becomes the result of the piece that triggered it.
  EXPECT_EQ(feed(b, "\x01\x02\x03\x04"), -1);
}

TEST_F(BuffersTest, EntriesLeftOutAreTheInstrumentsOwn) {
  // Only the error entry installed: the others are the dev_ functions, which answer their
  // fallback while no executor exists; nothing is queued for a refusal of their own.
  ASSERT_EQ(gb_pCInstrument, nullptr);
  tBufferDevAPI onlyErrors;
  onlyErrors.addError = api.addError;
  SetBufferDevAPI(&onlyErrors);
  EXPECT_EQ(GetBufferDevAPI().startWrArbMem, &dev_StartWrArbMem);
  EXPECT_EQ(GetBufferDevAPI().writeDwlData, &dev_WriteDwlData);
  CArbitraryMemoryBuffer mem;
  // With no instrument, every arbitrary-memory step fails with -1.
  EXPECT_EQ(mem.PrepareBuffer(8, 1), -1);
  EXPECT_EQ(feed(mem, "\x01\x02"), -1);
  EXPECT_EQ(mem.EndOfBuffer(), -1);
  CTableBuffer table(16);
  // The table buffer only collects locally until its end, so prepare and feed succeed. The failure
  // shows only at EndOfBuffer, when the block is handed to dev_WriteDwlData.
  ASSERT_EQ(table.PrepareBuffer(2, 1), 0);
  EXPECT_EQ(feed(table, "\x01\x02"), 0);
  EXPECT_EQ(table.EndOfBuffer(), -1);
  EXPECT_TRUE(Recorder::get().rows.empty());
  // No entries at all: every one is the instrument's.
  SetBufferDevAPI(nullptr);
  EXPECT_EQ(GetBufferDevAPI().addError, &dev_AddError);
}

TEST_F(BuffersTest, TableSizeLimit) {
  struct Case {
    unsigned long length;
    int result;
    std::vector<long> rows;
  };
  // For a table of size 16, 15 bytes pass and 16 are refused at the end with row 107. Prepare and
  // both feeds still return 0 in the refused case.
  const Case cases[] = {{15, 0, {}}, {16, -1, {107}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Recorder::get().rows.clear();
    CTableBuffer table(16);
    table.setDataBufferType(0);
    ASSERT_EQ(table.PrepareBuffer(c.length, 1), 0);
    const std::string data(c.length, 't');
    EXPECT_EQ(feed(table, data.substr(0, 5)), 0);
    EXPECT_EQ(feed(table, data.substr(5)), 0);
    EXPECT_EQ(table.EndOfBuffer(), c.result);
    EXPECT_EQ(Recorder::get().rows, c.rows);
    // Whether it succeeds or fails, the end leaves an empty, non-overflowed buffer of type 0.
    EXPECT_EQ(table.getReceivedCount(), 0u);
    EXPECT_FALSE(table.hasOverflow());
    EXPECT_EQ(table.getDataBufferType(), 0);
  }
  // Only the 15-byte case reached writeDwlData.
  EXPECT_EQ(Recorder::get().table, std::string(15, 't'));
}

TEST_F(BuffersTest, TableOwnerResultAndShortBlock) {
  CTableBuffer table(CTableBuffer::kDefaultSize);
  // kDefaultSize is 800000 bytes.
  EXPECT_EQ(table.getBuffSize(), 800000u);
  table.setDataBufferType(0);
  ASSERT_EQ(table.PrepareBuffer(4, 1), 0);
  feed(table, "abc");
  // Nothing is forwarded when the block is short.
  EXPECT_EQ(table.EndOfBuffer(), -1);  // one byte short
  EXPECT_EQ(Recorder::get().rows, std::vector<long>{107});
  EXPECT_TRUE(Recorder::get().table.empty());
  Recorder::get().tableResult = -1;
  ASSERT_EQ(table.PrepareBuffer(3, 1), 0);
  feed(table, "xyz");
  EXPECT_EQ(table.EndOfBuffer(), -1);  // the owner refused it
  // The owner received the whole block even though it refused it.
  EXPECT_EQ(Recorder::get().table, "xyz");
}

TEST_F(BuffersTest, FirmwarePackageIsCheckedAtItsEnd) {
  update_test::TestKey key;
  update_test::installKey(root, key);
  const std::string good =
      update_test::makePackage(key, 1, update_test::makeTar({update_test::file("firmware/install.sh", "exit 0\n")}));
  CTableBuffer table(16);
  // Type 1 is set again on every send because each EndOfBuffer resets the type to 0. The announced
  // length may differ from what is fed, which is how a short block is made.
  auto send = [&](const std::string& bytes, unsigned long announced) {
    table.setDataBufferType(1);
    EXPECT_EQ(table.PrepareBuffer(announced, 1), 0);
    feed(table, bytes.substr(0, bytes.size() / 2));
    feed(table, bytes.substr(bytes.size() / 2));
    return table.EndOfBuffer();
  };
  // A good package in two pieces: 100, the file stays, owner-only.
  EXPECT_EQ(send(good, good.size()), 100);
  std::ifstream in(firmwareFile(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), good);
  EXPECT_EQ(std::filesystem::status(firmwareFile()).permissions(), std::filesystem::perms::owner_read |
                                                                        std::filesystem::perms::owner_write);
  EXPECT_TRUE(Recorder::get().rows.empty());
  // A block that ends short: 107, no file.
  EXPECT_EQ(send(good.substr(0, 10), good.size()), -1);
  EXPECT_FALSE(std::filesystem::exists(firmwareFile()));
  // A package that fails its check: 98, no file.
  std::string bad = good;
  // Flipping one bit of byte 5 makes the package fail its check. Stderr is captured so the
  // checker's message stays out of the test output.
  bad[5] = static_cast<char>(bad[5] ^ 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(send(bad, bad.size()), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(firmwareFile()));
  // Rows accumulate across sends: 107 from the short block and 98 from the bad package. The good
  // package added none.
  EXPECT_EQ(Recorder::get().rows, (std::vector<long>{107, 98}));
  // A link planted at the file's name is not followed.
  const auto target = root / "victim";
  std::ofstream(target) << "keep";
  std::filesystem::create_symlink(target, firmwareFile());
  table.setDataBufferType(1);
  // PrepareBuffer refuses when a symbolic link sits at the file name. Reset then clears the
  // buffer, and the link's target keeps its content.
  EXPECT_EQ(table.PrepareBuffer(4, 1), -1);
  table.Reset();
  std::ifstream victim(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
}

}  // namespace

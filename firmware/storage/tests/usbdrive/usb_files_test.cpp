// Files on the drive: names that must stay on it, the catalogue text, the loader's codes
// and the hand-over of a loaded file to the receive buffer.

#include <string>
#include <vector>

#include "firmware/instrument/CBuffer.h"
#include "firmware/remotecore/IntfCodes.h"
#include "firmware/storage/tests/usbdrive/UsbDriveFixture.h"

namespace {

using namespace usbdrive_test;

// The codes are turned into uint32 once so they compare directly with the drive's uint32 results.
constexpr auto kMissing = static_cast<std::uint32_t>(UFD_ERROR_MISSING_MASS_STORAGE);
constexpr auto kOverflow = static_cast<std::uint32_t>(UFD_ERROR_WR_BUF_OVERFLOW);
constexpr auto kMakeDir = static_cast<std::uint32_t>(UFD_ERROR_MAKE_DIR);
constexpr auto kDelFile = static_cast<std::uint32_t>(UFD_ERROR_DEL_FILE);
constexpr auto kNoExt = static_cast<std::uint32_t>(UFD_ERROR_FILE_EXT_NFOUND);
constexpr auto kType = static_cast<std::uint32_t>(UFD_ERROR_NSUP_FILE_TYPE);
constexpr auto kNotFound = static_cast<std::uint32_t>(UFD_ERROR_FILE_NFOUND);
constexpr auto kInvPath = static_cast<std::uint32_t>(UFD_ERROR_INV_PATH);
constexpr auto kTarget = static_cast<std::uint32_t>(UFD_ERROR_INV_TRACE_TYPE);

// Records what a receive buffer is given.
class RecordingBuffer final : public CBuffer {
 public:
  // Records the length and the mode, and returns prepareResult so a test can make the buffer
  // refuse.
  int PrepareBuffer(unsigned long length, bufmode_t mode) override {
    calls.push_back("prepare " + std::to_string(length) + " " + std::to_string(mode));
    return prepareResult;
  }
  int WriteBlockToBuffer(const unsigned char* data, unsigned long length) override {
    calls.push_back("write " + std::to_string(length));
    // Only the last block is kept. The hand-over test expects a single write.
    bytes.assign(reinterpret_cast<const char*>(data), length);
    return 0;
  }
  int EndOfBuffer() override {
    calls.push_back("end");
    return 0;
  }
  void AbortBuffer() override { calls.push_back("abort"); }
  void setDataBufferType(int) override {}
  int GetType() const override { return 0; }

  int prepareResult = 0;
  std::vector<std::string> calls;
  std::string bytes;
};

class UsbFilesTest : public UsbDriveTest {
 protected:
  // The stick is mounted first. outside is a folder under the instrument root but off the stick,
  // holding two files, and the stick's "link" points to it. A name that escaped through the link
  // would reach those files.
  void SetUp() override {
    UsbDriveTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(plugStick());
    outside = platform::instrumentPath("/opt/kavor");
    write(outside + "/x", "keep");
    write(outside + "/w.wav", words({1, 2}));
    std::filesystem::create_directories(onDrive("waves/sub"));
    std::filesystem::create_symlink(outside, onDrive("link"));
  }
  std::string outside;
};

TEST_F(UsbFilesTest, NamesStayOnTheDrive) {
  struct Case {
    const char* name;
    // The expected results of setCurrentDirectory, makeDirectory, deleteFile and loadFile for one
    // name.
    std::uint32_t setDir, makeDir, remove, load;
  };
  // From the current directory "/waves". make-directory runs before delete, so the
  // names it creates are what delete removes.
  const Case cases[] = {
      {"sub", 0, 0, 0, kNoExt},
      {"/top", kInvPath, 0, 0, kNoExt},
      // The extension is what follows the first '.': ".." never names a loadable type.
      {"..", kInvPath, kInvPath, kInvPath, kType},
      {"a/../b", kInvPath, kInvPath, kInvPath, kType},
      {"../../opt/kavor/w.wav", kInvPath, kInvPath, kInvPath, kType},
      {"%2e%2e", kInvPath, 0, 0, kNoExt},  // a plain name
      {"a\nb.wav", kInvPath, kInvPath, kInvPath, kInvPath},
      {"/link/w.wav", kInvPath, kMakeDir, kDelFile, kNotFound},
      {"/link", kInvPath, kMakeDir, 0, kNoExt},  // the link itself goes, not its target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful set moves the current directory, so /waves is restored before and after it.
    // That way every operation resolves the name from the same place.
    ASSERT_EQ(drive->setCurrentDirectory("/waves"), 0u);
    const std::uint32_t setDir = drive->setCurrentDirectory(c.name);
    EXPECT_EQ(setDir, c.setDir);
    // Only "sub" is expected to succeed, and it lands in /waves/sub.
    if (setDir == 0) {
      EXPECT_STREQ(drive->getCurrentDirectory(), "/waves/sub");
    }
    ASSERT_EQ(drive->setCurrentDirectory("/waves"), 0u);
    // "/top" and "%2e%2e" cannot be entered but are created and then deleted. Through
    // "/link/w.wav", creating and deleting are refused with their own codes, and loading reports
    // not found.
    EXPECT_EQ(drive->makeDirectory(c.name), c.makeDir);
    EXPECT_EQ(drive->deleteFile(c.name), c.remove);
    EXPECT_EQ(drive->loadFile(c.name, "AMEM"), c.load);
  }
  // Nothing outside the stick changed. "link" is gone because the "/link" case deleted the link
  // itself.
  EXPECT_EQ(found3::readFile(outside + "/x"), "keep");
  EXPECT_TRUE(std::filesystem::exists(outside + "/w.wav"));
  EXPECT_FALSE(std::filesystem::exists(onDrive("link")));
  // The "sub" case's makeDirectory succeeded on the existing folder and its deleteFile then
  // removed it, so it is made again here.
  std::filesystem::create_directories(onDrive("waves/sub"));
  // Absolute names start at the drive's root; a missing folder is refused.
  EXPECT_EQ(drive->setCurrentDirectory("/waves/sub/"), 0u);
  EXPECT_STREQ(drive->getCurrentDirectory(), "/waves/sub");
  // A refused change leaves the current directory as it was.
  EXPECT_EQ(drive->setCurrentDirectory("nothing"), kInvPath);
  EXPECT_STREQ(drive->getCurrentDirectory(), "/waves/sub");
  EXPECT_EQ(drive->setCurrentDirectory(""), 0u);
  EXPECT_EQ(drive->deleteFile("gone.wav"), kNotFound);
  EXPECT_EQ(drive->makeDirectory("/waves"), 0u);  // already there
}

// After an unplug and one poll, every operation reports the missing drive. getCatalog still
// returns 0 and writes zero counts with "NO CATALOG".
TEST_F(UsbFilesTest, OperationsNeedAMountedDrive) {
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  drive->poll();
  EXPECT_EQ(drive->setCurrentDirectory("waves"), kMissing);
  EXPECT_EQ(drive->makeDirectory("new"), kMissing);
  EXPECT_EQ(drive->deleteFile("waves"), kMissing);
  EXPECT_EQ(drive->copyFile("a", "b"), kMissing);
  EXPECT_EQ(drive->loadFile("a.wav", "AMEM"), kMissing);
  char buf[64];
  EXPECT_EQ(drive->getCatalog(buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "0,0,\"NO CATALOG\"");
}

// Only the folder d and a.wav are expected. b.txt, the names holding a comma or a quote, and both
// links to outside are left out.
TEST_F(UsbFilesTest, CatalogueListsFoldersAndWaveFilesOnly) {
  std::filesystem::remove_all(onDrive("waves"));
  std::filesystem::remove(onDrive("link"));
  std::filesystem::create_directories(onDrive("d"));
  write(onDrive("a.wav"), std::string(4000, 'x'));
  write(onDrive("b.txt"), "text");
  write(onDrive("x,y.wav"), "12");
  write(onDrive("q\"r.wav"), "12");
  std::filesystem::create_directory_symlink(outside, onDrive("out"));
  std::filesystem::create_symlink(outside + "/w.wav", onDrive("l.wav"));

  // The expected text follows the order the directory lists entries in, so the comparison does not
  // depend on the file system's ordering.
  const std::string entries = expectedTopEntries();
  char buf[512];
  std::string out = stdoutOf([&] { EXPECT_EQ(drive->getCatalog(buf, sizeof buf), 0u); });
  const std::string text = buf;
  // The text is "total,avail" followed by entries that each begin with ,". counts is the length of
  // that prefix.
  const std::size_t counts = text.find(",\"");
  ASSERT_NE(counts, std::string::npos) << text;
  EXPECT_EQ(text.substr(counts), entries);
  unsigned long long total = 0, avail = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%llu,%llu", &total, &avail), 2) << text;
  EXPECT_GT(total, 0u);
  EXPECT_GE(total, avail);
  EXPECT_EQ(count(out, "left out"), 1) << out;  // once per listing

  // Buffers too small for the counts, for the first entry, and just large enough.
  const long whole = static_cast<long>(text.size()) + 1;
  // A buffer of exactly counts bytes has no room for the NUL after the counts, so it overflows.
  EXPECT_EQ(drive->getCatalog(buf, static_cast<long>(counts)), kOverflow);
  // With counts+5 bytes the counts fit but the first entry does not. The result is an overflow
  // with output printed, and the buffer is left holding just the counts.
  EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(drive->getCatalog(buf, static_cast<long>(counts) + 5), kOverflow); }).empty(),
            false);
  EXPECT_EQ(std::string(buf), text.substr(0, counts));
  stdoutOf([&] { EXPECT_EQ(drive->getCatalog(buf, whole), 0u); });
  EXPECT_EQ(std::string(buf), text);
  // One byte short of whole overflows, so whole is the exact size needed.
  stdoutOf([&] { EXPECT_EQ(drive->getCatalog(buf, whole - 1), kOverflow); });
  EXPECT_EQ(drive->getCatalog(nullptr, 100), kOverflow);

  // An empty folder.
  ASSERT_EQ(drive->setCurrentDirectory("d"), 0u);
  // In an empty folder, the entries part is a single "NO CATALOG".
  EXPECT_EQ(drive->getCatalog(buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf).substr(counts), ",\"NO CATALOG\"");
}

TEST_F(UsbFilesTest, LoadCodesAndTheHandOver) {
  // The words 0x0000, 0x1FFF and 0xFFFF in an upper-case .WAV file; later cases show the extension
  // is recognised anyway.
  write(onDrive("waves/a.WAV"), words({0x0000, 0x1FFF, 0xFFFF}));
  write(onDrive("waves/t.asc"), "1");
  RecordingBuffer buffer;
  drive->setBufferInterface(&buffer);
  ASSERT_EQ(drive->setCurrentDirectory("waves"), 0u);
  struct Case {
    const char* name;
    const char* target;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"a", "AMEM", kNoExt},       {"a.b.wav", "AMEM", kType}, {"t.asc", "AMEM", kType},
      {"a.WAV", "DMEM", kTarget},  {"a.wav", nullptr, kTarget}, {"missing.wav", "AMEM", kNotFound},
      {"sub.wav", "AMEM", kNotFound},
  };
  // A folder with a wave name is reported not found, like a missing file.
  std::filesystem::create_directories(onDrive("waves/sub.wav"));
  // Every case fails before the buffer is touched: a missing extension, a type from what follows
  // the first '.', an unknown or null target, or a missing file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drive->loadFile(c.name, c.target), c.result);
  }
  // The failures neither called the buffer nor recorded a last loaded file.
  EXPECT_TRUE(buffer.calls.empty());
  EXPECT_STREQ(drive->getLastLoadedFile(), "");

  // The offset is added to each 16-bit word with wraparound: 0x0000→0x2000, 0x1FFF→0x3FFF,
  // 0xFFFF→0x1FFF.
  drive->SetDACOffset(0x2000);
  ASSERT_EQ(drive->loadFile("a.WAV", "AMEM1"), 0u);
  // The buffer is prepared for all 6 bytes in mode 1, given one block, then ended.
  EXPECT_EQ(buffer.calls, (std::vector<std::string>{"prepare 6 1", "write 6", "end"}));
  EXPECT_EQ(buffer.bytes, words({0x2000, 0x3FFF, 0x1FFF}));
  // The recorded name is the full path from the drive's root, even though a relative name was
  // loaded.
  EXPECT_STREQ(drive->getLastLoadedFile(), "/waves/a.WAV");

  // A refused block is abandoned, never ended.
  buffer.calls.clear();
  // With prepare refused, loadFile still returns 0 but calls abort instead of writing.
  buffer.prepareResult = -1;
  ASSERT_EQ(drive->loadFile("/waves/a.WAV", "AMEM"), 0u);
  EXPECT_EQ(buffer.calls, (std::vector<std::string>{"prepare 6 1", "abort"}));
}

// The loader alone.
class LoadFileTest : public ::testing::Test {
 protected:
  // Each call makes a new file f0, f1, … in the temp tree. Cutting off the tree's directory and
  // the slash gives the relative name write() takes.
  std::string file(const std::string& bytes) {
    const std::string path = tree.path("f" + std::to_string(n++));
    tree.write(path.substr(tree.dir().size() + 1), bytes);
    return path;
  }
  found3::TempTree tree;
  int n = 0;
};

TEST_F(LoadFileTest, WordsGetTheOffsetAndShortFilesStayDefined) {
  CLoadFile loader(0);
  // The returned samples are the offset words in little-endian byte order, the same numbers as in
  // the hand-over test.
  EXPECT_EQ(loader.ArbitraryWave(file(words({0x0000, 0x1FFF, 0xFFFF})).c_str(), 0x2000), 0u);
  EXPECT_EQ(loader.samples(), std::vector<std::uint8_t>({0x00, 0x20, 0xFF, 0x3F, 0xFF, 0x1F}));
  EXPECT_EQ(loader.size(), 6u);
  EXPECT_TRUE(loader.isLoaded());

  // A missing file keeps what was loaded.
  EXPECT_EQ(loader.ArbitraryWave(tree.path("none").c_str(), 0), kNotFound);
  EXPECT_EQ(loader.size(), 6u);

  // Five bytes: two words, the fifth byte zero.
  EXPECT_EQ(loader.ArbitraryWave(file(std::string("\x01\x00\x02\x00\x7F", 5)).c_str(), 1), 0u);
  EXPECT_EQ(loader.samples(), std::vector<std::uint8_t>({0x02, 0x00, 0x03, 0x00, 0x00}));
  EXPECT_EQ(loader.size(), 5u);

  // An empty file: size 0, the flag as it was.
  CLoadFile fresh(0);
  // An empty file still returns 0 but leaves the loader empty and not loaded.
  EXPECT_EQ(fresh.ArbitraryWave(file("").c_str(), 0), 0u);
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_FALSE(fresh.isLoaded());
  // A single byte holds no whole word, so the loader stays not loaded even though the call returns
  // 0.
  EXPECT_EQ(fresh.ArbitraryWave(file("\x05").c_str(), 0), 0u);
  EXPECT_FALSE(fresh.isLoaded());  // no whole word
  // Not a regular file.
  EXPECT_EQ(fresh.ArbitraryWave(tree.dir().c_str(), 0), kNotFound);
}

}  // namespace

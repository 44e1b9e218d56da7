/*
 * Checks the file and process helpers: bounded copy, path joining, folder creation, file opening,
 * memory figures, USB probes, close-on-exec, stream redirection and time conversion. TempDirTest
 * gives each test a fresh folder under the system temp directory and removes it afterwards.
 * RedirectTest adds saved copies of descriptors 1 and 2, so a redirecting test can restore the
 * console.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "firmware/foundation/ke_util.h"
#include "platform/instrument_paths.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable string data.
    std::string pattern = (fs::temp_directory_path() / "found1-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing in teardown.
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  static std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// The copy stops at the smallest of dstSize - 1, srcLen and the source length, and is terminated.
// dst[dstSize] staying '#' shows nothing lands past dstSize, and a null source gives empty text.
TEST(SfStrncpy, CopiesWithinBothLimits) {
  struct Case {
    int32_t dstSize;
    const char* src;
    int32_t srcLen;
    int32_t copied;
    const char* text;
  } cases[] = {
      {4, "abcdef", 10, 3, "abc"}, {10, "abcdef", 2, 2, "ab"}, {10, "abc", 10, 3, "abc"},
      {1, "abc", 10, 0, ""},       {10, "abc", 0, 0, ""},      {10, nullptr, 5, 0, ""},
  };
  for (const auto& c : cases) {
    char dst[12];
    std::memset(dst, '#', sizeof(dst));
    EXPECT_EQ(ke_sfStrncpy(dst, c.dstSize, c.src, c.srcLen), c.copied);
    EXPECT_STREQ(dst, c.text);
    EXPECT_EQ(dst[c.dstSize], '#');  // nothing beyond the destination size
  }
  char dst[4] = {'#', '#', '#', '#'};
  // A zero or negative size writes nothing, not even a terminator.
  EXPECT_EQ(ke_sfStrncpy(dst, 0, "abc", 3), 0);
  EXPECT_EQ(ke_sfStrncpy(dst, -5, "abc", 3), 0);
  EXPECT_EQ(dst[0], '#');
}

// A separator ending dir or starting name merges into one '/', a backslash counting there, while
// inner backslashes stay. Null or empty dir gives the name alone, a null name the dir alone, and
// an empty name keeps the trailing '/'.
TEST(MakePath, JoinsWithOneSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"/tmp", "x", "/tmp/x"},     {"/tmp/", "x", "/tmp/x"},   {"/tmp/", "/x", "/tmp/x"},
      {"/tmp", "/x", "/tmp/x"},    {"C:\\a\\", "\\b", "C:\\a/b"}, {"C:\\a", "b\\c", "C:\\a/b\\c"},
      {"/tmp", "\\x", "/tmp/x"},   {nullptr, "x", "x"},        {"", "x", "x"},
      {"/tmp", nullptr, "/tmp"},   {"d", "", "d/"},
  };
  for (const auto& c : cases) {
    char buf[32];
    errno = 0;
    EXPECT_EQ(make_path(c.dir, c.name, buf, sizeof(buf)), static_cast<int32_t>(std::strlen(c.path)));
    EXPECT_STREQ(buf, c.path);
    EXPECT_EQ(errno, 0);
  }
}

TEST(MakePath, CutPathSetsNameTooLong) {
  char buf[8];
  std::memset(buf, '#', sizeof(buf));
  errno = 0;
  // A cut path sets ENAMETOOLONG and keeps what fits, "/tm" here; buf[4] shows nothing past the
  // size is touched.
  EXPECT_EQ(make_path("/tmp", "x", buf, 4), 4);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_STREQ(buf, "/tm");
  EXPECT_EQ(buf[4], '#');

  errno = 0;
  EXPECT_EQ(make_path("/tmp", "xyz", buf, 6), 8);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_STREQ(buf, "/tmp/");

  errno = 0;
  EXPECT_EQ(make_path("/tmp", "x", nullptr, 100), 4);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(TempDirTest, MakeDirCreatesMissingParents) {
  ASSERT_TRUE(fs::create_directory(path("a")));
  // Missing parents are created in turn, and an existing path also returns 0.
  EXPECT_EQ(make_dir(path("a/b/c").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  EXPECT_EQ(make_dir(path("a/b/c").c_str()), 0);           // already there
  EXPECT_EQ(make_dir(path("a\\d/e/").c_str()), 0);         // both separators, trailing one
  // Either layout passes, whether the backslash split the path or stayed in a name.
  EXPECT_TRUE(fs::is_directory(path("a\\d/e")) || fs::is_directory(path("a/d/e")));
}

TEST_F(TempDirTest, MakeDirStopsAtAFile) {
  ASSERT_TRUE(fs::create_directories(path("a")));
  { std::ofstream(path("a/b")) << "x"; }
  // A file in the way fails with -1 and nothing is created below it.
  EXPECT_EQ(make_dir(path("a/b/c").c_str()), -1);
  EXPECT_FALSE(fs::exists(path("a/b/c")));
  EXPECT_TRUE(fs::is_regular_file(path("a/b")));
  EXPECT_EQ(make_dir(nullptr), -1);
  EXPECT_EQ(make_dir(""), -1);
}

TEST_F(TempDirTest, OpenFileJoinsFolderAndName) {
  { std::ofstream(path("f.txt")) << "hello"; }
  // The mode defaults to reading, and the folder's trailing '/' and the name's leading '/' join as
  // one.
  FILE* f = open_file(dir_.c_str(), "f.txt");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);
  EXPECT_STREQ(buf, "hello");
  std::fclose(f);

  f = open_file((dir_.string() + "/").c_str(), "/g.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(path("g.txt")));

  EXPECT_EQ(open_file(dir_.c_str(), "missing.txt"), nullptr);
  EXPECT_EQ(open_file("", "", "r"), nullptr);
  EXPECT_EQ(open_file(nullptr, nullptr), nullptr);
}

TEST(ProcessMemUsage, ReadsSizesInKilobytes) {
  double vm = -1;
  double rss = -1;
  // The virtual size is at least the resident one, and either output pointer may be null.
  process_mem_usage(&vm, &rss);
  EXPECT_GT(vm, 0.0);
  EXPECT_GT(rss, 0.0);
  EXPECT_GE(vm, rss);
  process_mem_usage(nullptr, nullptr);
  process_mem_usage(&vm, nullptr);
  EXPECT_GT(vm, 0.0);
}

TEST_F(TempDirTest, UsbDrivesAreFoldersUnderTheRoot) {
  const fs::path oldRoot = platform::instrumentRoot();
  // The USB checks look for media/disk and media/storage under the instrument root, so the root
  // moves to the temp folder and is restored at the end.
  platform::setInstrumentRoot(dir_);
  EXPECT_EQ(is_external_usb_disk_mounted(), 0);
  EXPECT_EQ(is_internal_usb_disk_mounted(), 0);
  ASSERT_TRUE(fs::create_directories(path("media/disk")));
  EXPECT_EQ(is_external_usb_disk_mounted(), 1);
  EXPECT_EQ(is_internal_usb_disk_mounted(), 0);
  ASSERT_TRUE(fs::create_directories(path("media/storage")));
  EXPECT_EQ(is_internal_usb_disk_mounted(), 1);
  fs::remove(path("media/disk"));
  EXPECT_EQ(is_external_usb_disk_mounted(), 0);

  // Static, so the captureless lambda can reach it and convert to a function pointer.
  static const char* asked = nullptr;
  // A set probe replaces the folder check and receives the mount point. Clearing it brings the
  // folder check back, which no longer finds media/disk.
  set_usb_mount_probe([](const char* mountPoint) {
    asked = mountPoint;
    return 1;
  });
  EXPECT_EQ(is_external_usb_disk_mounted(), 1);
  EXPECT_STREQ(asked, "/media/disk/");
  set_usb_mount_probe(nullptr);
  EXPECT_EQ(is_external_usb_disk_mounted(), 0);
  platform::setInstrumentRoot(oldRoot);
}

TEST(CloexecFlag, SetsAndClears) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_GE(set_cloexec_flag(fds[0], 1), 0);
  EXPECT_NE(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_GE(set_cloexec_flag(fds[0], 0), 0);
  EXPECT_EQ(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC, 0);
  ::close(fds[0]);
  ::close(fds[1]);
  // A closed descriptor makes the call return a negative value.
  EXPECT_LT(set_cloexec_flag(fds[0], 1), 0);
}

// Saves descriptors 1 and 2 and puts them back afterwards.
class RedirectTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Flushing before the swap keeps buffered output out of the wrong file.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = ::dup(STDOUT_FILENO);
    err_ = ::dup(STDERR_FILENO);
  }
  void TearDown() override {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out_, STDOUT_FILENO);
    ::dup2(err_, STDERR_FILENO);
    ::close(out_);
    ::close(err_);
    TempDirTest::TearDown();
  }
  int out_ = -1;
  int err_ = -1;
};

TEST_F(RedirectTest, CreatesTheTargetAndAnnouncesEachStream) {
  const std::string target = path("console.txt");
  // The fourth argument 1 sets FD_CLOEXEC on both descriptors, and each stream announces itself
  // into the target, created with mode 0600. The console is restored before reading, so nothing
  // more enters the file.
  ASSERT_EQ(redirect_std_output(target.c_str(), kRedirectStdout | kRedirectStderr, 0, 1), 0);
  EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(STDERR_FILENO, F_GETFD) & FD_CLOEXEC, 0);
  ::dup2(out_, STDOUT_FILENO);
  ::dup2(err_, STDERR_FILENO);
  EXPECT_EQ(readFile(target), "redirecting stdout to '" + target + "' .. done\nredirecting stderr to '" + target +
                                  "' .. done\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RedirectTest, WritesOverAnExistingFileFromItsStart) {
  const std::string target = path("keep.txt");
  const std::string old(200, '.');
  { std::ofstream(target) << old; }
  // A third argument of 0 overwrites the old 200 bytes from the start without shortening the file,
  // and a fourth of 0 leaves FD_CLOEXEC clear. Passing 1 as the third truncates the file to the
  // announcement.
  ASSERT_EQ(redirect_std_output(target.c_str(), kRedirectStdout, 0, 0), 0);
  ::dup2(out_, STDOUT_FILENO);
  const std::string line = "redirecting stdout to '" + target + "' .. done\n";
  const std::string content = readFile(target);
  ASSERT_EQ(content.size(), old.size());
  EXPECT_EQ(content.substr(0, line.size()), line);
  EXPECT_EQ(::fcntl(STDOUT_FILENO, F_GETFD) & FD_CLOEXEC, 0);

  ASSERT_EQ(redirect_std_output(target.c_str(), kRedirectStdout, 1, 0), 0);
  ::dup2(out_, STDOUT_FILENO);
  EXPECT_EQ(readFile(target), line);
}

TEST_F(RedirectTest, RefusesBadTargetsAndLeavesThePcConsoleAlone) {
  EXPECT_EQ(redirect_std_output(nullptr, kRedirectStdout, 0, 0), -1);
  EXPECT_EQ(redirect_std_output(path("no/such/dir/f").c_str(), kRedirectStdout, 0, 0), -1);
  struct stat before {};
  struct stat after {};
  ASSERT_EQ(::fstat(STDOUT_FILENO, &before), 0);
  // Null and missing-folder targets give -1. /dev/ttyAM0 returns 0 yet descriptor 1 stays on the
  // same inode and device.
  EXPECT_EQ(redirect_std_output("/dev/ttyAM0", kRedirectStdout | kRedirectStderr, 1, 1), 0);
  ASSERT_EQ(::fstat(STDOUT_FILENO, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST(KeTime, FormatsUtcSeconds) {
  char buf[32];
  EXPECT_EQ(ke_strftime(0, "%Y-%m-%d %H:%M:%S", buf, sizeof(buf)), 19u);
  EXPECT_STREQ(buf, "1970-01-01 00:00:00");
  EXPECT_EQ(ke_strftime(1552780800, "%d.%m.%Y", buf, sizeof(buf)), 10u);
  EXPECT_STREQ(buf, "17.03.2019");

  char small[5] = "xxxx";
  // Text that doesn't fit gives 0 and an empty buffer; a null buffer also gives 0.
  EXPECT_EQ(ke_strftime(0, "%Y-%m-%d", small, sizeof(small)), 0u);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(ke_strftime(0, "%Y", nullptr, 10), 0u);

  struct tm tm {};
  const char* end = ke_strptime("Mar 05 2019 12:34:56", "%b %d %Y %T", &tm);
  ASSERT_NE(end, nullptr);
  // The returned pointer is just past the parsed text, and tm_mon counts from 0.
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(tm.tm_mon, 2);
  EXPECT_EQ(tm.tm_sec, 56);
}

TEST(KeTime, CompileTimeStamp) {
  struct tm expect {};
  expect.tm_year = 2019 - 1900;
  expect.tm_mon = 2;
  expect.tm_mday = 5;
  expect.tm_hour = 12;
  expect.tm_min = 34;
  expect.tm_sec = 56;
  expect.tm_isdst = -1;
  // With tm_isdst -1, mktime reads the expected stamp as local time.
  const time_t want = std::mktime(&expect);

  time_t t = 0;
  // Arguments use the __DATE__ and __TIME__ layout, a day below 10 padded with a blank, and the
  // out pointer may be null. An unknown or shifted month name, a time without seconds or a null
  // date give -1.
  EXPECT_EQ(ke_getCompileTimeFrom("Mar  5 2019", "12:34:56", &t), 0);
  EXPECT_EQ(t, want);
  EXPECT_EQ(ke_getCompileTimeFrom("Mar  5 2019", "12:34:56", nullptr), 0);
  EXPECT_EQ(ke_getCompileTimeFrom("Foo  5 2019", "12:34:56", &t), -1);
  EXPECT_EQ(ke_getCompileTimeFrom("arA  5 2019", "12:34:56", &t), -1);  // not a whole month name
  EXPECT_EQ(ke_getCompileTimeFrom("Mar  5 2019", "12:34", &t), -1);
  EXPECT_EQ(ke_getCompileTimeFrom(nullptr, "12:34:56", &t), -1);

  time_t built = 0;
  EXPECT_EQ(ke_getCompileTime(&built), 0);
  // The build stamp must lie after 1500000000 and at most a day past now.
  EXPECT_GT(built, 1500000000);
  EXPECT_LE(built, std::time(nullptr) + 86400);
}

}  // namespace

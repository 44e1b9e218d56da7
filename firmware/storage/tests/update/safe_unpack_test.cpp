// Safe unpacking: what is refused before anything is written, what is written and how.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/storage/SafeUnpack.h"
#include "firmware/storage/tests/update/PackageMaker.h"

namespace update_test {
namespace {

class UnpackTest : public ::testing::Test {
 protected:
  // Each test gets its own directory from mkdtemp, so runs never share files. "parent" is made
  // here because SafeUnpack is given it as the place to create its fresh output directory.
  void SetUp() override {
    char tmpl[] = "/tmp/arb-unpack-XXXXXX";
    // mkdtemp fills in the XXXXXX of tmpl in place, so base takes the generated name only once the
    // call has succeeded. A failure here stops the test.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base = tmpl;
    std::filesystem::create_directories(base / "parent");
  }
  void TearDown() override { std::filesystem::remove_all(base); }

  // Unpacks bytes (with trailing bytes that are not part of the archive).
  UnpackResult unpack(const std::string& archive, const UnpackLimits& limits = {}) {
    // Extra bytes follow the archive while SafeUnpack is told only archive.size(). A passing
    // unpack therefore shows that reading stops at the given length and not at the end of the
    // file.
    writeFile(base / "in.bin", archive + "TRAILING-SIGNATURE");
    const int fd = ::open((base / "in.bin").c_str(), O_RDONLY);
    UnpackResult r = SafeUnpack(fd, archive.size(), (base / "parent").string(), "unpack-", limits);
    ::close(fd);
    return r;
  }
  // Every path below base but the input, relative.
  std::set<std::string> tree() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
      if (e.path().filename() != "in.bin") out.insert(std::filesystem::relative(e.path(), base).string());
    }
    return out;
  }

  std::filesystem::path base;
};

TEST_F(UnpackTest, FilesAndDirectoriesLandInAFreshPrivateDirectory) {
  // The names use a "./" prefix, a doubled slash and no prefix at all, and each is expected to
  // land in the same tree.
  const auto r = unpack(makeTar({dir("./firmware/"), file("./firmware/install.sh", "#!/bin/sh\n", 04755),
                                 file("firmware//data/a.bin", "abc", 0666), file("./top.txt", "t")}));
  ASSERT_TRUE(r.ok()) << r.reason;
  const std::filesystem::path d = r.directory;
  EXPECT_EQ(d.parent_path(), base / "parent");
  EXPECT_EQ(d.filename().string().rfind("unpack-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(d.c_str(), &st), 0);
  // The new directory is expected to be owner-only.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((d / "firmware/install.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);  // only the owner-execute bit is kept
  ASSERT_EQ(::stat((d / "firmware/data/a.bin").c_str(), &st), 0);
  // A 0666 entry comes out 0600: group and other bits are dropped, and there was no owner-execute
  // bit to keep.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_TRUE(std::filesystem::is_regular_file(d / "top.txt"));
  // A plain (not compressed) tar is taken too.
  EXPECT_TRUE(unpack(makeTar({file("x", "1")}, false)).ok());
}

TEST_F(UnpackTest, RefusedArchivesWriteNothing) {
  struct Case {
    const char* what;
    std::vector<TarEntry> entries;
    UnpackLimits limits;
    const char* reason;
  };
  // Both link cases sit beside a real file firmware/a, so their refusal depends on the entry type
  // and not on a missing target.
  const TarEntry symlink = entry("firmware/l", AE_IFLNK, 0777, "/etc");
  const TarEntry hardlink = entry("firmware/h", AE_IFREG, 0644, "firmware/a", true);
  const TarEntry device = entry("dev", AE_IFCHR, 0644);
  const TarEntry fifo = entry("fifo", AE_IFIFO, 0644);
  TarEntry big = file("big", "");
  // big carries no bytes but declares 2000. With the cap {10, 1000}, the expected "more than 1000
  // bytes" shows the declared size is what gets checked.
  big.declaredSize = 2000;
  std::vector<TarEntry> many;
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 0; i < 101; ++i) many.push_back(file("f" + std::to_string(i), "x"));
  ARB_GCC_IGNORE_END
  const Case cases[] = {
      {"../x", {file("../x", "x")}, {}, "'..'"},
      {"a/../../x", {file("a/../../x", "x")}, {}, "'..'"},
      {"/abs", {file("/abs", "x")}, {}, "absolute"},
      {"symbolic link", {file("firmware/a", "x"), symlink}, {}, "link entry"},
      {"hard link", {file("firmware/a", "x"), hardlink}, {}, "link entry"},
      {"character device", {device}, {}, "special entry"},
      {"FIFO", {fifo}, {}, "special entry"},
      {"control character", {file("bad\nname", "x")}, {}, "control character"},
      {"file over a directory entry", {dir("a/"), file("a", "x")}, {}, "used twice"},
      {"file over an implied directory", {file("a/b", "x"), file("a", "y")}, {}, "used twice"},
      {"below a file", {file("a", "x"), file("a/b", "y")}, {}, "below the file"},
      {"101 entries against 100", many, {100, 1 << 20}, "more than 100 entries"},
      {"declared size over the cap", {big}, {10, 1000}, "more than 1000 bytes"},
      {"empty archive", {}, {}, "empty archive"},
  };
  // The tree is taken once. Every refused case must leave it exactly as it was, with no partial
  // output directory left behind.
  const auto before = tree();
  for (const Case& c : cases) {
    const auto r = unpack(makeTar(c.entries), c.limits);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
    auto now = tree();
    EXPECT_EQ(now, before) << c.what;
  }
  // Input that is not an archive, and an empty input, are refused as well; only the outcome is
  // checked here, not the reason.
  EXPECT_FALSE(unpack("not an archive at all").ok());
  EXPECT_FALSE(unpack("").ok());
  EXPECT_EQ(tree(), before);
}

TEST_F(UnpackTest, ByteCapCountsEveryFile) {
  const auto before = tree();
  // Each file alone fits the 10-byte cap, but 6+6=12 exceeds it, so the cap applies to the running
  // total. 5+5=10 passes, so a total equal to the cap is allowed.
  const auto r = unpack(makeTar({file("a", "123456"), file("b", "123456")}), {10, 10});
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(tree(), before);
  const auto ok = unpack(makeTar({file("a", "12345"), file("b", "12345")}), {10, 10});
  EXPECT_TRUE(ok.ok()) << ok.reason;
}

}  // namespace
}  // namespace update_test

// Path and file utilities on temporary trees, with names that a shell would have taken
// apart and links that point out of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/tests/found3/TempTree.h"

namespace {

namespace fs = std::filesystem;
using found3::exists;
using found3::readFile;

// Names that would break or abuse a shell line.
const std::vector<std::string> kOddNames = {"it's here", "two  blanks", "$(touch PWNED)", "`id`", "semi;colon",
                                            "quote\"d", "-rf"};

// Each test gets a fresh temporary tree, and p() turns a path relative to it into a full path.
class PathUtils : public testing::Test {
 protected:
  found3::TempTree tmp_;
  std::string p(const std::string& rel) const { return tmp_.path(rel); }

  // A tree with odd names, a nested folder and a link to a folder outside the tree.
  void buildTree(const std::string& rel) {
    // Each odd name gets its own content, so a copy or move can be checked name by name. "link
    // out" points at the folder outside the tree, and "file link" points at the file in it.
    for (const auto& name : kOddNames) tmp_.write(rel + "/" + name, "data of " + name);
    tmp_.write(rel + "/sub dir/inner '$x'", "inner");
    tmp_.write("outside/precious.txt", "precious");
    fs::create_symlink(p("outside"), p(rel + "/link out"));
    fs::create_symlink(p("outside/precious.txt"), p(rel + "/sub dir/file link"));
  }

  // Run after each operation on a tree. The file behind the links must keep its content, and no
  // file named PWNED may appear, which the name "$(touch PWNED)" would create if a shell ran it.
  void expectOutsideUntouched() {
    EXPECT_EQ(readFile(p("outside/precious.txt")), "precious");
    EXPECT_FALSE(exists(p("PWNED")));
    EXPECT_FALSE(exists(p("outside/PWNED")));
  }

  // Directory order is not defined, so listings are sorted before they are compared.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(PathUtils, StateBits) {
  tmp_.write("file", "x");
  fs::create_directory(p("dir"));
  fs::create_directory(p("sticky"));
  // 01777 sets the sticky bit, which is reported as 0x80 next to the directory bit 0x02.
  ASSERT_EQ(::chmod(p("sticky").c_str(), 01777), 0);
  fs::create_symlink(p("file"), p("link"));
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);

  const struct {
    std::string path;
    uint16_t mask;
    uint16_t expected;
  } cases[] = {
      {p("missing"), 0xFF, 0}, {p("dir"), 0xFF, 0x02}, {p("sticky"), 0xFF, 0x82}, {p("file"), 0x02, 0},
      {p("file"), 0xFF, 0x01}, {p("link"), 0xFF, 0x01},  // stat reports the link's target
      {p("fifo"), 0xFF, 0x10}, {p("dir"), 0xA3, 0x02},
  };
  // errno is preset to 99 to show that GetFileState sets errno to 0 in every case, the missing
  // path included. Mask 0xA3 keeps the directory bit, and mask 0x02 hides the file bit.
  for (const auto& c : cases) {
    errno = 99;
    EXPECT_EQ(CPathUtils::GetFileState(c.path, c.mask), c.expected) << c.path;
    EXPECT_EQ(errno, 0) << c.path;
  }
  // A null path returns 0 and sets errno to EINVAL.
  EXPECT_EQ(CPathUtils::GetFileState(static_cast<const char*>(nullptr), 0xFF), 0);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(PathUtils, MakeDirOfARelativePathWithBackslashes) {
  const fs::path saved = fs::current_path();
  // MakeDir gets a relative path, so the working directory moves into the tree and is restored
  // before any check.
  fs::current_path(tmp_.dir());
  const uint16_t result = CPathUtils::MakeDir("a\\b\\c", 0777);
  fs::current_path(saved);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::is_directory(p("a")));
  EXPECT_TRUE(fs::is_directory(p("a/b")));
  EXPECT_TRUE(fs::is_directory(p("a/b/c")));
  // The backslashes were taken as separators, so no single entry with backslashes in its name was
  // created.
  EXPECT_FALSE(exists(p("a\\b\\c")));
}

TEST_F(PathUtils, MakeDirResults) {
  // A trailing slash is accepted, and a path that already exists also returns 0.
  EXPECT_EQ(CPathUtils::MakeDir(p("x/y/z/"), 0777), 0);
  EXPECT_TRUE(fs::is_directory(p("x/y/z")));
  EXPECT_EQ(CPathUtils::MakeDir(p("x/y/z"), 0777), 0);  // already there

  tmp_.write("a/b", "a file in the way");
  errno = 0;
  // The file a/b blocks the path, so the call returns 85 with errno ENOTDIR and the file keeps its
  // content.
  EXPECT_EQ(CPathUtils::MakeDir(p("a/b/c"), 0777), 85);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(readFile(p("a/b")), "a file in the way");

  EXPECT_EQ(CPathUtils::MakeDir(static_cast<const char*>(nullptr), 0777), 123);
  EXPECT_EQ(errno, EINVAL);

  // doMkdir creates a single level. A file in the way gives -1 and ENOTDIR, and an existing folder
  // counts as success.
  EXPECT_EQ(CPathUtils::doMkdir(p("a/b"), 0777), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(CPathUtils::doMkdir(p("a"), 0777), 0);
  EXPECT_EQ(CPathUtils::doMkdir(p("new"), 0777), 0);
  EXPECT_TRUE(fs::is_directory(p("new")));
}

TEST_F(PathUtils, DeleteDirContentsKeepsTheFolderAndNeverFollowsLinks) {
  buildTree("tree");
  // Only the contents go: the folder stays, and links inside are removed as links while their
  // targets stay.
  EXPECT_EQ(CPathUtils::DeleteDirContents(p("tree")), 0);
  EXPECT_TRUE(fs::is_directory(p("tree")));
  EXPECT_TRUE(fs::is_empty(p("tree")));
  expectOutsideUntouched();

  // A missing folder and a plain file both return 0, and the file is left as it was.
  EXPECT_EQ(CPathUtils::DeleteDirContents(p("missing")), 0);
  EXPECT_EQ(errno, 0);
  tmp_.write("plain", "kept");
  EXPECT_EQ(CPathUtils::DeleteDirContents(p("plain")), 0);
  EXPECT_EQ(readFile(p("plain")), "kept");

  // A link in the folder's place is not a folder: what it points at stays.
  fs::create_symlink(p("outside"), p("dirlink"));
  // With and without a trailing slash, the linked folder outside is left as it was.
  EXPECT_EQ(CPathUtils::DeleteDirContents(p("dirlink")), 0);
  EXPECT_EQ(CPathUtils::DeleteDirContents(p("dirlink/")), 0);
  expectOutsideUntouched();
}

TEST_F(PathUtils, DeleteFileOrDir) {
  buildTree("tree");
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("tree")), 0);
  EXPECT_FALSE(exists(p("tree")));
  expectOutsideUntouched();

  tmp_.write("keep/file", "x");
  // Paths ending in "." and ".." return 0 without removing anything, so keep/file survives.
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("keep/.")), 0);
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("keep/..")), 0);
  EXPECT_EQ(readFile(p("keep/file")), "x");
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("missing")), 0);
  EXPECT_EQ(errno, 0);
  // An empty path is ignored and returns 0.
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(""), 0);

  // A link (also named with a trailing slash) goes, its target stays.
  fs::create_symlink(p("outside"), p("dirlink"));
  // The trailing slash still removes only the link, not the folder it points at.
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("dirlink/")), 0);
  EXPECT_FALSE(exists(p("dirlink")));
  expectOutsideUntouched();

  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("keep/file")), 0);
  EXPECT_FALSE(exists(p("keep/file")));

  // A path through a file cannot be examined.
  EXPECT_EQ(CPathUtils::DeleteFileOrDir(p("outside/precious.txt/x")), 89);
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(PathUtils, ListingMatchesWholeNamesWithoutRegardToCase) {
  for (const auto* name : {"SETUP1", "setup2", "SETUP10", "SETUP3??", "SETUP5?x", "XSETUP6"}) tmp_.write(std::string("d/") + name, "");
  fs::create_directories(p("d/SETUP4"));

  std::vector<std::string> names{"kept"};
  // The pattern must match the whole name and ignores case: setup2 matches, while SETUP10 and
  // XSETUP6 do not. The folder SETUP4 is listed when both flags are false. Names are appended to
  // the list, so "kept" remains.
  EXPECT_EQ(CPathUtils::ListFilesInDir(p("d"), "SETUP[0-9]", false, false, &names), 0);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"SETUP1", "SETUP4", "kept", "setup2"}));

  names.clear();
  EXPECT_EQ(CPathUtils::ListFilesInDir(p("d").c_str(), std::string("SETUP[0-9]"), true, true, &names), 0);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"SETUP1", "SETUP3??", "setup2"}));

  names.clear();
  // A null pattern lists every entry: the six files and the folder SETUP4.
  EXPECT_EQ(CPathUtils::ListFilesInDir(p("d").c_str(), nullptr, false, false, &names), 0);
  EXPECT_EQ(names.size(), 7u);
}

TEST_F(PathUtils, ListingErrorsAreLogged) {
  fs::create_directories(p("d"));
  std::vector<std::string> names;
  testing::internal::CaptureStderr();
  // An invalid pattern and a missing folder both return 115 and log an ERR line, and names stays
  // empty.
  EXPECT_EQ(CPathUtils::ListFilesInDir(p("d"), "SETUP(", false, false, &names), 115);
  EXPECT_EQ(CPathUtils::ListFilesInDir(p("missing"), ".*", false, false, &names), 115);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CPathUtils::ListFilesInDir() (line="), std::string::npos) << err;
  EXPECT_NE(err.find("undefined error ("), std::string::npos) << err;
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
  EXPECT_TRUE(names.empty());
}

TEST_F(PathUtils, CopyOfATreeKeepsNamesAndCopiesLinksAsLinks) {
  buildTree("src");
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("src"), p("dst")), 0);
  for (const auto& name : kOddNames) EXPECT_EQ(readFile(p("dst/" + name)), "data of " + name) << name;
  EXPECT_EQ(readFile(p("dst/sub dir/inner '$x'")), "inner");
  EXPECT_TRUE(fs::is_symlink(p("dst/link out")));
  // Links are copied as links with the same target text, so the copy still points outside rather
  // than holding a copy of what is there.
  EXPECT_EQ(fs::read_symlink(p("dst/link out")), fs::read_symlink(p("src/link out")));
  EXPECT_TRUE(fs::is_symlink(p("dst/sub dir/file link")));
  expectOutsideUntouched();
  // The folder outside still holds only precious.txt, so nothing was written through the links.
  EXPECT_EQ(std::distance(fs::directory_iterator(p("outside")), fs::directory_iterator()), 1);
}

TEST_F(PathUtils, CopyResults) {
  tmp_.write("file", "content");
  // Copying a file onto itself, also under a path containing "./", returns 0 and leaves the
  // content as it was.
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("file"), p("file")), 0);
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("file"), tmp_.dir() + "/./file"), 0);  // the same file, written differently
  EXPECT_EQ(readFile(p("file")), "content");

  errno = 0;
  // A missing source returns 43 with ENOENT and creates nothing.
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("missing"), p("x")), 43);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(exists(p("x")));

  // A file over an existing file, and over a link that points out of the tree.
  tmp_.write("old", "old old old");
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("file"), p("old")), 0);
  EXPECT_EQ(readFile(p("old")), "content");
  tmp_.write("outside/precious.txt", "precious");
  fs::create_symlink(p("outside/precious.txt"), p("trap"));
  // Copying onto a link replaces the link itself with a regular file holding the new content, and
  // the file it pointed at stays.
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("file"), p("trap")), 0);
  EXPECT_FALSE(fs::is_symlink(p("trap")));
  EXPECT_EQ(readFile(p("trap")), "content");
  expectOutsideUntouched();

  // A folder over an existing file replaces the file.
  tmp_.write("dir/a", "A");
  tmp_.write("target", "a file");
  // A folder copied onto an existing file replaces that file.
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("dir"), p("target")), 0);
  EXPECT_EQ(readFile(p("target/a")), "A");

  // A folder blocked by a file on the way.
  errno = 0;
  // With a file as the parent of the destination, a folder copy returns 89 and a file copy 69,
  // both with ENOTDIR.
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("dir"), p("file/sub")), 89);
  EXPECT_EQ(errno, ENOTDIR);
  errno = 0;
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("file"), p("old/sub")), 69);
  EXPECT_EQ(errno, ENOTDIR);

  // A FIFO is not read (that could block for ever).
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("fifo"), p("fifo copy")), 69);
  EXPECT_FALSE(exists(p("fifo copy")));
}

TEST_F(PathUtils, CopyRefusesNestedTrees) {
  tmp_.write("a/file", "keep");
  errno = 0;
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("a"), p("a/inner")), 89);  // would never end
  // EINVAL here sets this refusal apart from a blocked path, which gives the same 89 with ENOTDIR.
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(exists(p("a/inner")));
  EXPECT_EQ(CPathUtils::CopyFileOrDir(p("a/file"), p("a")), 89);  // replacing the target would delete the source
  EXPECT_EQ(readFile(p("a/file")), "keep");
}

TEST_F(PathUtils, Move) {
  // A missing source returns 43 and creates nothing.
  EXPECT_EQ(CPathUtils::MoveFileOrDir(p("missing"), p("x")), 43);
  EXPECT_FALSE(exists(p("x")));

  buildTree("src");
  // The whole tree moves, odd names and links included, and the source is gone afterwards.
  EXPECT_EQ(CPathUtils::MoveFileOrDir(p("src"), p("dst")), 0);
  EXPECT_FALSE(exists(p("src")));
  EXPECT_EQ(readFile(p("dst/$(touch PWNED)")), "data of $(touch PWNED)");
  EXPECT_TRUE(fs::is_symlink(p("dst/link out")));
  expectOutsideUntouched();

  tmp_.write("same", "stays");
  // The double slash names the same file, so the move returns 0 and the file keeps its content.
  EXPECT_EQ(CPathUtils::MoveFileOrDir(p("same"), tmp_.dir() + "//same"), 0);
  EXPECT_EQ(readFile(p("same")), "stays");
}

TEST_F(PathUtils, DeleteFilesFromDirKeepsFoldersAndOtherNames) {
  for (const auto* name : {"a.tmp", "B.TMP", "c.txt", "it's.tmp"}) tmp_.write(std::string("d/") + name, "");
  tmp_.write("d/sub.tmp/inner", "x");
  tmp_.write("outside/precious.txt", "precious");
  fs::create_symlink(p("outside/precious.txt"), p("d/link.tmp"));
  // Whole names are matched without regard to case, so B.TMP goes too. The folder sub.tmp stays
  // although its name matches, and link.tmp is removed as a link while its target stays.
  EXPECT_EQ(CPathUtils::DeleteFilesFromDir(p("d"), ".*\\.tmp"), 0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(p("d"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(sorted(left), (std::vector<std::string>{"c.txt", "sub.tmp"}));
  expectOutsideUntouched();

  testing::internal::CaptureStderr();
  // A missing folder returns 115 and writes an error line to stderr.
  EXPECT_EQ(CPathUtils::DeleteFilesFromDir(p("missing"), ".*"), 115);
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

}  // namespace

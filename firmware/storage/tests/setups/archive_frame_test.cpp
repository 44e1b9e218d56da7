// The archive frame: locking, failures, free space, the cell changed in one step (also
// when the storing process is killed), deletion, unpacking, and the set-up of the root.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "firmware/storage/tests/setups/SetupsFixture.h"

namespace {

using namespace setups_test;
namespace fs = std::filesystem;

// The internal storage folder in the form the store's calls take it, with a trailing slash.
constexpr const char* kInt = "/media/storage/BACKUP/";

// Every path under dir, sorted, so two listings taken at different times compare equal when
// nothing has changed.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A writer of `n` files named <tag><i> holding <tag>.
CStoreRecall::ContentWriterFn filesWriter(const std::string& tag, int n, int usPerFile = 0) {
  // Captures by value so the writer stays valid after this function returns; the optional pause
  // per file makes a store take longer for the kill test.
  return [=](const std::string& work) -> std::uint16_t {
    for (int i = 0; i < n; ++i) {
      writeFile(work + tag + std::to_string(i), tag);
      if (usPerFile > 0) std::this_thread::sleep_for(std::chrono::microseconds(usPerFile));
    }
    return 0;
  };
}

// True when `dir` holds exactly the n files of `tag` and an info file.
bool complete(const std::string& dir, const std::string& tag, int n) {
  if (!fs::is_directory(dir)) return false;
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "INFO.TXT") continue;
    // Any file whose name does not start with the tag, or whose content is not the tag, makes the
    // folder incomplete, so a mix of old and new files is caught.
    if (name.rfind(tag, 0) != 0 || found3::readFile(e.path().string()) != tag) return false;
    ++files;
  }
  return files == n && fs::exists(dir + "/INFO.TXT");
}

class ArchiveFrameTest : public SetupsTest {
 protected:
  CStoreRecall sr;
};

TEST_F(ArchiveFrameTest, StoreReplacesTheCellAndFailuresKeepIt) {
  sr.setContentWriterForTest(filesWriter("old", 3));
  ASSERT_EQ(sr.Store(img(), 2, kInt, 5, nullptr), 0);
  EXPECT_TRUE(complete(backup("SETUP5"), "old", 3));
  sr.setContentWriterForTest(filesWriter("new", 2));
  ASSERT_EQ(sr.Store(img(), 2, kInt, 5, nullptr), 0);
  EXPECT_TRUE(complete(backup("SETUP5"), "new", 2));  // the old files are gone

  // A failing or throwing writer leaves the archive; the rows of the frame.
  sr.setContentWriterForTest([](const std::string&) -> std::uint16_t { return 70; });
  // The writer's own code, 70, becomes the result of the store.
  EXPECT_EQ(sr.Store(img(), 2, kInt, 5, nullptr), 70);
  sr.setContentWriterForTest([](const std::string&) -> std::uint16_t { throw std::runtime_error("boom"); });
  testing::internal::CaptureStderr();
  // A writer that throws is caught, the store returns 90 and an error line naming Store is
  // written.
  EXPECT_EQ(sr.Store(img(), 2, kInt, 5, nullptr), 90);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERR: CStoreRecall::Store() (line="), std::string::npos);
  // After both failures the cell still holds the two new files.
  EXPECT_TRUE(complete(backup("SETUP5"), "new", 2));

  // An operation entered inside another is refused at once.
  std::uint16_t inner = 0;
  // The writer calls into the same store while Store is still running; that inner call gets 119
  // and deletes nothing.
  sr.setContentWriterForTest([&](const std::string&) -> std::uint16_t {
    inner = sr.DeleteSetupArchive(kInt, 5, nullptr);
    return 0;
  });
  EXPECT_EQ(sr.Store(img(), 2, kInt, 6, nullptr), 0);
  EXPECT_EQ(inner, 119);
  EXPECT_TRUE(fs::exists(backup("SETUP5")));

  // Not enough room: 71 and no working folder.
  CStoreRecall::setStatfsForTest([](const char*, struct statfs* s) {
    *s = {};
    s->f_frsize = 4096;
    s->f_bsize = 4096;
    s->f_bavail = 2;  // 8192 bytes, below the 10000 needed
    return 0;
  });
  // TEMP is removed first, so its absence afterwards shows that the refused store made no working
  // folder.
  fs::remove_all(backup("TEMP"));
  EXPECT_EQ(sr.Store(img(), 2, kInt, 7, nullptr), 71);
  EXPECT_FALSE(fs::exists(backup("TEMP")));
  CStoreRecall::setStatfsForTest([](const char*, struct statfs* s) {
    *s = {};
    // f_bsize is left 0 here, so the free space must come from f_frsize times f_bavail: 4096 × 3 =
    // 12288, which is at least the 10000 needed.
    s->f_frsize = 4096;
    s->f_bavail = 3;  // 12288 bytes: enough, though fewer than 10000 blocks of 1 KiB
    return 0;
  });
  sr.setContentWriterForTest(filesWriter("x", 1));
  EXPECT_EQ(sr.Store(img(), 2, kInt, 7, nullptr), 0);
}

TEST_F(ArchiveFrameTest, DeleteTakesEveryCandidate) {
  writeFile(backup("SETUP3/INFO.TXT"), "DATA_TYPE: Wave\n");
  // The compressed archive of the same cell, in lower case, is also a candidate for deletion.
  writeFile(backup("setup3.tgz"), "x");
  // SETUP33 begins with SETUP3 but is a different cell, so it must survive.
  writeFile(backup("SETUP33/INFO.TXT"), "x");
  EXPECT_EQ(sr.DeleteSetupArchive(kInt, 3, nullptr), 0);
  EXPECT_FALSE(fs::exists(backup("SETUP3")));
  EXPECT_FALSE(fs::exists(backup("setup3.tgz")));
  EXPECT_TRUE(fs::exists(backup("SETUP33")));
  EXPECT_EQ(sr.DeleteSetupArchive(kInt, 3, nullptr), 0);  // nothing there
}

TEST_F(ArchiveFrameTest, KilledStoreLeavesTheOldOrTheNewArchive) {
  CStoreRecall::setDurableForTest(false);  // a killed process loses nothing synced or not
  sr.setContentWriterForTest(filesWriter("old", 20));
  ASSERT_EQ(sr.Store(img(), 2, kInt, 5, nullptr), 0);
  const std::string pristine = root.tree().path("pristine");
  // A copy of the old cell, used to put it back after each round in which the kill came too late.
  fs::copy(backup("SETUP5"), pristine, fs::copy_options::recursive);
  // How long one store takes.
  sr.setContentWriterForTest(filesWriter("new", 20, 200));
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(sr.Store(img(), 2, kInt, 8, nullptr), 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  int sawOld = 0;
  // Round k kills the child k/100 of the measured span after the fork, so the kills sweep from the
  // start of a store to its end.
  for (int k = 0; k < 100; ++k) {
    SCOPED_TRACE(k);
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child stores the new files into cell 5 and leaves through _exit, which skips the exit
      // handlers it shares with the test process.
      const std::uint16_t r = sr.Store(img(), 2, kInt, 5, nullptr);
      ::_exit(r == 0 ? 0 : 1);
    }
    std::this_thread::sleep_for(span * k / 100);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The cell as the next operation finds it after its recovery.
    CStoreRecall::RecoverCells(backup(""));
    const bool isOld = complete(backup("SETUP5"), "old", 20);
    const bool isNew = complete(backup("SETUP5"), "new", 20);
    EXPECT_TRUE(isOld || isNew) << "instant " << k;
    // The old cell moved aside in TEMP must not be left there after recovery.
    EXPECT_FALSE(fs::exists(backup("TEMP/SETUP5.old")));
    sawOld += isOld;
    if (isNew) {  // back to the old archive for the next round
      fs::remove_all(backup("SETUP5"));
      fs::copy(pristine, backup("SETUP5"), fs::copy_options::recursive);
    }
  }
  // At least one kill must land before the new cell replaced the old one, so that the old outcome
  // is actually exercised.
  EXPECT_GT(sawOld, 0);
  // Durability is switched back on for later tests.
  CStoreRecall::setDurableForTest(true);
}

// A gzip tar archive at `path` with the given entries (name, text; a text beginning with
// "->" makes a symbolic link, "=>" a hard link).
void makeTgz(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  fs::create_directories(fs::path(path).parent_path());
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  // On failure, FAIL() marks the test failed and returns from this void function.
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(a);
    FAIL() << "cannot write " << path;
  }
  for (const auto& [name, text] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // A text starting with -> becomes a symbolic link to the rest of the text.
    if (text.rfind("->", 0) == 0) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, text.c_str() + 2);
    } else if (text.rfind("=>", 0) == 0) {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_hardlink(e, text.c_str() + 2);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      // Only regular files get a size and data; both kinds of link carry no body.
      archive_entry_set_size(e, static_cast<la_int64_t>(text.size()));
    }
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    if (text.rfind("->", 0) != 0 && text.rfind("=>", 0) != 0) archive_write_data(a, text.data(), text.size());
    archive_entry_free(e);
  }
  // The archive is closed before it is freed, so the gzip trailer is written to the file.
  archive_write_close(a);
  archive_write_free(a);
}

TEST_F(ArchiveFrameTest, CompressedArchivesAreUnpackedSafely) {
  makeTgz(host("/media/disk/SETUP2.TGZ"), {{"SETUP2/INFO.TXT", "DATA_TYPE: Wave\n"}});
  std::string found;
  // SETUP2.TGZ on the disk is unpacked below the given folder, and found receives the host path of
  // the SETUP2 folder inside it.
  EXPECT_EQ(sr.ExtractSetupArchive("/media/disk/", "SETUP2", "/media/storage/BACKUP/TEMP/x/", found), 0);
  EXPECT_EQ(found, host("/media/storage/BACKUP/TEMP/x/SETUP2"));
  EXPECT_EQ(found3::readFile(found + "/INFO.TXT"), "DATA_TYPE: Wave\n");

  // Each set holds one entry that must make the whole extraction fail with 103: a path climbing
  // two levels up, an absolute path, a symbolic link and a hard link.
  const std::vector<std::vector<std::pair<std::string, std::string>>> bad = {
      {{"SETUP2/INFO.TXT", "a"}, {"../../x", "escape"}},
      {{"/abs", "abs"}},
      {{"SETUP2/INFO.TXT", "a"}, {"SETUP2/l", "->/etc/passwd"}},
      {{"SETUP2/INFO.TXT", "a"}, {"SETUP2/h", "=>SETUP2/INFO.TXT"}},
  };
  for (const auto& entries : bad) {
    SCOPED_TRACE(entries.back().first);
    // The disk and TEMP are fresh in each round, so an earlier case leaves nothing behind.
    fs::remove_all(host("/media/disk"));
    makeTgz(host("/media/disk/SETUP2.TGZ"), entries);
    fs::remove_all(host("/media/storage/BACKUP/TEMP"));
    // This listing of the whole tree is compared with one taken afterwards with TEMP left out,
    // which shows that nothing was written outside TEMP.
    const auto before = listing(root.tree().dir());
    testing::internal::CaptureStdout();
    EXPECT_EQ(sr.ExtractSetupArchive("/media/disk/", "SETUP2", "/media/storage/BACKUP/TEMP/x/", found), 103);
    testing::internal::GetCapturedStdout();
    auto after = listing(root.tree().dir());
    // The destination folder is made before anything is read.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [&](const std::string& p) { return p.find("/BACKUP/TEMP") != std::string::npos; }),
                after.end());
    EXPECT_EQ(after, before);
  }
}

TEST_F(ArchiveFrameTest, RootTakesItsUpperCaseNameAndStaleFilesGo) {
  // The upper-case root is removed, so only the mixed-case Backup folder exists.
  fs::remove_all(backup(""));
  writeFile(host("/media/storage/Backup/SETUP3/INFO.TXT"), "DATA_TYPE: Wave\n");
  writeFile(host("/media/storage/Backup/wave12"), "x");
  writeFile(host("/media/storage/Backup/wave7.txt"), "x");
  writeFile(host("/media/storage/Backup/TEMP/x/y"), "x");
  // Clears the once-per-process flag so that Init does its first-time work again.
  CStoreRecall::m_bFirstTimeInitialized = false;
  EXPECT_EQ(sr.Init(nullptr), 0);
  EXPECT_TRUE(fs::is_directory(backup("SETUP3")));
  // The mixed-case folder is gone, and its SETUP3 is found under the upper-case name.
  EXPECT_FALSE(fs::exists(host("/media/storage/Backup")));
  // wave12 is removed while wave7.txt, which has a suffix, stays.
  EXPECT_FALSE(fs::exists(backup("wave12")));
  EXPECT_TRUE(fs::exists(backup("wave7.txt")));
  // TEMP is kept but emptied.
  EXPECT_TRUE(fs::is_empty(backup("TEMP")));
  // Once per process.
  fs::remove_all(backup(""));
  // With the flag now set, a second Init does nothing, so the removed root is not made again.
  EXPECT_EQ(sr.Init(nullptr), 0);
  EXPECT_FALSE(fs::exists(backup("")));
  // A missing root is made.
  CStoreRecall::m_bFirstTimeInitialized = false;
  EXPECT_EQ(sr.Init(nullptr), 0);
  EXPECT_TRUE(fs::is_directory(backup("TEMP")));
}

}  // namespace

// The folders of the archive operations: the backup root's set-up, the temporary
// folders, the candidates of a cell, the cell change in one step and its recovery, and
// moving and unpacking archives.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/SafeUnpack.h"
#include "firmware/storage/UniqueFd.h"
#include "platform/instrument_paths.h"

using namespace instrument_rows;

namespace {

// Set aside in the target's TEMP folder between the two renames of a cell change; RecoverCells
// strips it again, so "SETUP3.old" leads back to the cell "SETUP3".
constexpr const char* kOldSuffix = ".old";

// A null path is resolved as "", so it names the instrument root; the result always ends in '/',
// so callers append names directly.
std::string Host(const char* instrumentPath) {
  return StringUtils::MakeDirPath(platform::instrumentPath(instrumentPath != nullptr ? instrumentPath : ""));
}

bool IsHostFolder(const std::string& host) { return CPathUtils::GetFileState(host, CPathUtils::FS_DIR) != 0; }

// lstat does not follow a link, so a dangling link or a plain file also counts as present; callers
// use this before a rename that must not land on anything.
bool ExistsNoFollow(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

// Works for files and folders alike: an fsync of a folder makes the renames inside it durable. A
// path that cannot be opened is skipped silently.
void SyncPath(const std::string& host) {
  if (!CStoreRecall::durable()) return;
  const UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// Every file below `host` and every folder, synced to the storage.
void SyncTree(const std::string& host) {
  if (!CStoreRecall::durable()) return;
  // O_NOFOLLOW: a link at `host` is neither followed nor synced.
  const UniqueFd fd(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return;
  // fdopendir takes a duplicate, which closedir releases, so `fd` stays open for the folder's own
  // fsync after its children.
  DIR* dir = ::fdopendir(::dup(fd.get()));
  if (dir != nullptr) {
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const std::string child = StringUtils::MakeDirPath(host) + e->d_name;
      struct stat st {};
      // lstat, so links below are skipped rather than followed; only folders and regular files are
      // synced.
      if (::lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        SyncTree(child);
      } else if (S_ISREG(st.st_mode)) {
        SyncPath(child);
      }
    }
    ::closedir(dir);
  }
  ::fsync(fd.get());
}

// Removes trailing '/' and '\', as rename needs, e.g. ".../BACKUP/" becomes ".../BACKUP".
std::string TrimSlash(std::string s) {
  StringUtils::TrimEnd(s, "/\\");
  return s;
}

}  // namespace

// The logger is taken on every call; the set-up itself runs once.
std::uint16_t CStoreRecall::Init(ILogger* logger) {
  m_pLogger = logger;
  if (m_bFirstTimeInitialized) return 0;
  std::uint16_t row = 0;
  // A busy archive lock gives kRowRejected without marking the set-up done, so a later call tries
  // again.
  std::unique_lock lock(m_archiveLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    row = kRowRejected;
  } else {
    try {
      if (IsInInternUsb(kInternalRoot) && is_internal_usb_disk_mounted() == 0) {
        row = kRowNotMounted;
      } else {
        const std::string root = TrimSlash(platform::instrumentPath(kInternalRoot));
        const std::string parent = StringUtils::GetPathRoot(root);
        // A root in another letter case takes the upper-case name through root + "~";
        // each step is a rename on the same storage, and a failed step leaves the only
        // copy where it was.
        if (!IsHostFolder(root)) {
          std::vector<std::string> entries;
          CPathUtils::ListFilesInDir(parent, "BACKUP", false, false, &entries);
          // Only a single variant is renamed, e.g. "Backup" to "BACKUP~" to "BACKUP"; with several
          // variants none is touched and a new root is made below.
          if (entries.size() == 1 && entries[0] != "BACKUP") {
            const std::string step = root + "~";
            // Removes a "~" step left by an earlier cut set-up, so the first rename has a free
            // target.
            CPathUtils::DeleteFileOrDir(step);
            if (std::rename((StringUtils::MakeDirPath(parent) + entries[0]).c_str(), step.c_str()) == 0) {
              SyncPath(parent);
              // The result of this step is not checked; if it fails the folder stays at root +
              // "~", the check below finds no root and a new empty one is made.
              std::rename(step.c_str(), root.c_str());
            }
            SyncPath(parent);
          }
        }
        if (IsHostFolder(root)) {
          // Half-done cell changes are finished before anything else touches the cells.
          RecoverCells(StringUtils::MakeDirPath(root));
          CPathUtils::DeleteFilesFromDir(root.c_str(), "wave[0-9]+");
        } else {
          row = CPathUtils::MakeDir(root, 0777);
        }
        // The internal TEMP is made if missing and emptied, which also discards any working
        // folders left by cut stores.
        if (row == 0) row = ClearInternTempDir(true);
        SyncPath(root);
      }
      // Set whenever the body runs to its end, even with kRowNotMounted, so that case is not
      // retried; only an exception leaves it unset.
      m_bFirstTimeInitialized = true;
    } catch (const std::exception& e) {
      // An exception keeps a row already chosen and otherwise becomes kRowMakeDir; such a failure
      // is logged twice.
      if (row == 0) row = kRowMakeDir;
      LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", "Init", __LINE__, GetErrMsgStr(row), e.what());
    }
  }
  if (row != 0) LOG_ERR("CStoreRecall::%s() (line %d): %s.\n", "Init", __LINE__, GetErrMsgStr(row));
  return row;
}

// Any exception is reported as kRowRejected, while a row returned by the clearing is ignored, so a
// failed clearing still gives 0.
std::uint16_t CStoreRecall::Reset() {
  std::unique_lock lock(m_archiveLock, std::try_to_lock);
  if (!lock.owns_lock()) return kRowRejected;
  try {
    ClearInternTempDir(false);
  } catch (...) {
    return kRowRejected;
  }
  return 0;
}

std::uint16_t CStoreRecall::CreateTempDir(const char* base, bool clearFirst) {
  const std::string tmp = Host(base) + "TEMP/";
  // The working folder is named before it exists, so m_workDir names the intended folder even when
  // its creation fails.
  m_workDir = tmp + StringUtils::GetTmpFileName() + "/";
  // MakeDir's row survives only when TEMP proves to be a folder and is not cleared; anything else
  // at that path gives kRowAssertion.
  std::uint16_t row = CPathUtils::MakeDir(tmp, 0777);
  if (IsHostFolder(tmp)) {
    // Clearing removes everything in TEMP, a "SETUP<n>.old" included.
    if (clearFirst) row = CPathUtils::DeleteDirContents(tmp);
  } else {
    row = kRowAssertion;
  }
  if (row == 0) row = CPathUtils::MakeDir(m_workDir, 0777);
  return row;
}

std::uint16_t CStoreRecall::ClearInternTempDir(bool create) {
  const std::string dir = Host(GetTempDirPath());
  std::uint16_t row = 0;
  // Created only when nothing at all is at that path; a file or link there is left to
  // DeleteDirContents to report.
  if (create && !ExistsNoFollow(dir)) row = CPathUtils::MakeDir(dir, 0777);
  if (row == 0) row = CPathUtils::DeleteDirContents(dir);
  return row;
}

std::uint16_t CStoreRecall::DeleteTempDir(const char* base) {
  const std::string dir = Host(base) + "TEMP";
  if (IsHostFolder(dir)) return CPathUtils::DeleteFileOrDir(dir);
  // Nothing there is success; a file or link named TEMP is kRowInvalidPath.
  return ExistsNoFollow(dir) ? kRowInvalidPath : 0;
}

std::uint16_t CStoreRecall::ValidateArchivDir(const char* path) {
  if (IsInInternUsb(path) && is_internal_usb_disk_mounted() == 0) return kRowNotMounted;
  if (IsInExternUsb(path) && is_external_usb_disk_mounted() == 0) return kRowNotMounted;
  // A path on neither drive is reported as not mounted as well; only a mounted drive reaches the
  // folder check.
  if (!IsInInternUsb(path) && !IsInExternUsb(path)) return kRowNotMounted;
  return IsHostFolder(Host(path)) ? 0 : kRowInvalidPath;
}

void CStoreRecall::SortFilesByTime(const std::string& hostDir, std::vector<std::string>& names) {
  if (names.size() < 2) return;
  const std::time_t now = std::time(nullptr);
  std::vector<std::pair<double, std::string>> keyed;
  for (const std::string& n : names) {
    struct stat st {};
    // Age in seconds since the last change; a name that cannot be examined gets DBL_MAX. Example:
    // a changed 10 s ago, b 5 s ago, c unreadable sorts as b, a, c; equal ages fall back to byte
    // order of the names.
    const double age = ::stat((StringUtils::MakeDirPath(hostDir) + n).c_str(), &st) == 0
                           ? std::difftime(now, st.st_mtime)
                           : DBL_MAX;
    keyed.emplace_back(age, n);
  }
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = keyed[i].second;
}

std::uint16_t CStoreRecall::ListCandidates(const std::string& hostDir, const std::string& name,
                                           std::vector<std::string>* found) {
  // A missing folder gives no candidates and no error; otherwise the first listing's error wins
  // over the second's.
  if (!IsHostFolder(hostDir)) return 0;  // no target folder: no candidate
  std::uint16_t row = CPathUtils::ListFilesInDir(hostDir, name, false, false, found);
  const std::uint16_t r = CPathUtils::ListFilesInDir(hostDir, name + "\\.TGZ", true, false, found);
  return row != 0 ? row : r;
}

void CStoreRecall::RecoverCells(const std::string& hostTarget) {
  const std::string temp = StringUtils::MakeDirPath(hostTarget) + "TEMP/";
  std::vector<std::string> olds;
  CPathUtils::ListFilesInDir(temp, "SETUP[0-9]+\\.old", false, false, &olds);
  for (const std::string& old : olds) {
    const std::string cell = StringUtils::MakeDirPath(hostTarget) + old.substr(0, old.size() - std::strlen(kOldSuffix));
    // The cell is missing only when a store stopped between its two renames. A failed rename back
    // leaves the ".old" for the next recovery.
    if (!ExistsNoFollow(cell)) {
      // A store cut between its two renames: the old archive goes back.
      if (std::rename((temp + old).c_str(), cell.c_str()) == 0) SyncPath(hostTarget);
    } else {
      CPathUtils::DeleteFileOrDir(temp + old);  // the new archive is in place
    }
  }
}

void CStoreRecall::ReplaceCell(const std::string& work, const std::string& hostTarget, const std::string& name) {
  const std::string dir = TrimSlash(work);
  const std::string cell = StringUtils::MakeDirPath(hostTarget) + name;
  // The new content is made durable before it becomes visible under the cell name.
  SyncTree(dir);
  if (!ExistsNoFollow(cell)) {
    if (std::rename(dir.c_str(), cell.c_str()) != 0) throw CError(90, __LINE__, std::strerror(errno));
    SyncPath(hostTarget);
    return;
  }
  // The exchange swaps both names at once; afterwards `dir` holds the old archive, which is
  // deleted only after both folders are synced.
  if (::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, cell.c_str(), RENAME_EXCHANGE) == 0) {
    SyncPath(hostTarget);
    SyncPath(StringUtils::GetPathRoot(dir));
    CPathUtils::DeleteFileOrDir(dir);  // now the old archive
    return;
  }
  // No exchange on this file system: the old archive steps aside first.
  const std::string old = StringUtils::MakeDirPath(hostTarget) + "TEMP/" + name + kOldSuffix;
  // Clears a leftover from an earlier cut store, so the rename below has a free target.
  CPathUtils::DeleteFileOrDir(old);
  // Failing here changes nothing, since the old archive is still in place.
  if (std::rename(cell.c_str(), old.c_str()) != 0) throw CError(90, __LINE__, std::strerror(errno));
  // The set-aside must be durable before the cell is refilled, so that a cut store lets
  // RecoverCells bring it back.
  SyncPath(StringUtils::MakeDirPath(hostTarget) + "TEMP/");
  if (std::rename(dir.c_str(), cell.c_str()) != 0) {
    const int err = errno;
    // The result of this move back is unchecked; a ".old" left behind is returned by RecoverCells
    // when the cell is still missing.
    std::rename(old.c_str(), cell.c_str());
    throw CError(90, __LINE__, std::strerror(err));
  }
  SyncPath(hostTarget);
  CPathUtils::DeleteFileOrDir(old);
}

std::uint16_t CStoreRecall::StoreSetupArchive(const char* srcDir, const char* dstDir, const char* name) {
  const std::uint16_t row = CPathUtils::MakeDir(Host(dstDir), 0777);
  if (row != 0) return row;
  // `name` is appended to both host folders, so the entry keeps its name while it moves.
  return CPathUtils::MoveFileOrDir(Host(srcDir) + name, Host(dstDir) + name);
}

std::uint16_t CStoreRecall::ExtractSetupArchive(const char* srcDir, const char* name, const char* dstDir,
                                                std::string& found) {
  // Stays kRowNotFound until a candidate yields a `name` entry; candidates are tried newest first
  // and the loop stops at the first success.
  std::uint16_t row = kRowNotFound;
  found.clear();
  try {
    const std::string dst = Host(dstDir);
    if (const std::uint16_t r = CPathUtils::MakeDir(dst, 0777); r != 0) throw CError(r, __LINE__, std::strerror(errno));
    const std::string src = Host(srcDir);
    std::vector<std::string> candidates;
    ListCandidates(src, name != nullptr ? name : "", &candidates);
    SortFilesByTime(src, candidates);
    if (candidates.size() > 1) {
      LOG_WRN("CStoreRecall::%s() (line=%d): %u matching archives.\n", __func__, __LINE__,
              static_cast<unsigned>(candidates.size()));
    }
    for (const std::string& c : candidates) {
      if (row == 0) break;
      // Each attempt starts on an empty `dst`, so a failed candidate's files never mix with the
      // next one's.
      if (const std::uint16_t r = CPathUtils::DeleteDirContents(dst); r != 0) {
        throw CError(r, __LINE__, std::strerror(errno));
      }
      const std::string candidate = src + c;
      struct stat st {};
      if (::lstat(candidate.c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        // Unpacked into a private folder first; an archive with a name leaving it, a
        // link or a device is refused whole.
        const UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        const UnpackResult unpacked =
            fd.valid() ? SafeUnpack(fd.get(), static_cast<std::uint64_t>(st.st_size), dst, ".unpack-", UnpackLimits{})
                       : UnpackResult{};
        if (!unpacked.ok()) {
          LOG_WRN("CStoreRecall::%s() (line=%d): '%s' refused: %s.\n", __func__, __LINE__, c.c_str(),
                  unpacked.reason.c_str());
          // Kept unless a later candidate succeeds, so a refused archive is reported rather than
          // "not found".
          row = kRowUncompress;
          continue;
        }
        std::vector<std::string> entries;
        CPathUtils::ListFilesInDir(unpacked.directory, nullptr, false, false, &entries);
        for (const std::string& e : entries) {
          // Each unpacked entry is moved up into `dst`; failed renames are not reported, and the
          // match below decides.
          std::rename((StringUtils::MakeDirPath(unpacked.directory) + e).c_str(), (dst + e).c_str());
        }
        CPathUtils::DeleteFileOrDir(unpacked.directory);
        std::vector<std::string> match;
        // An archive with no top entry named `name` leaves the row as it stood.
        CPathUtils::ListFilesInDir(dst, name, false, false, &match);
        if (!match.empty()) {
          found = dst + match[0];
          row = 0;
        }
      } else if (S_ISDIR(st.st_mode)) {
        // A folder candidate is copied under `name`, whatever letter case it had; links and other
        // entry types are skipped.
        if (CPathUtils::CopyFileOrDir(candidate, dst + name) == 0) {
          found = dst + name;
          row = 0;
        }
      }
    }
  } catch (const CError& e) {
    // A CError without a number counts as not found; any other exception keeps the row as it
    // stood.
    row = e.ErrNum() != 0 ? static_cast<std::uint16_t>(e.ErrNum()) : kRowNotFound;
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", __func__, static_cast<int>(e.Line()), GetErrMsgStr(row),
            e.what());
  } catch (const std::exception& e) {
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row), e.what());
  }
  return row;
}

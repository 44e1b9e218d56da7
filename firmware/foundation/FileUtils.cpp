// Path and file utilities. Trees are deleted with nftw (links not followed, children
// before their folder) and copied entry by entry; no shell is involved, so names with
// quotes, blanks or "$(...)" are only ever names.
#include "firmware/foundation/ke_util.h"
#include "firmware/foundation/FileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <memory>
#include <optional>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"

namespace {

constexpr uint16_t kOk = 0;
constexpr uint16_t kFileNotFound = 43;
constexpr uint16_t kOpenFailed = 69;
constexpr uint16_t kWriteFailed = 70;
constexpr uint16_t kMkdirFailed = 85;
constexpr uint16_t kDeleteFailed = 86;
constexpr uint16_t kInvalidPath = 89;
constexpr uint16_t kReadFailed = 100;
constexpr uint16_t kSaveFailed = 101;
constexpr uint16_t kUndefined = 115;
constexpr uint16_t kIllegalArgument = 123;

// "dir/" names the folder a link "dir" points to; without the trailing separators the
// link itself is examined, so a link is never taken for the folder behind it.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool existsNoFollow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// lstat of a path about to be deleted. Nothing when it exists (st filled); else the
// result of the deletion: done for a missing path (errno cleared), 89 otherwise.
std::optional<uint16_t> examineForDelete(const std::string& path, struct stat& st) {
  if (::lstat(path.c_str(), &st) == 0) return std::nullopt;
  if (errno == ENOENT) {
    errno = 0;
    return kOk;
  }
  return kInvalidPath;
}

std::string joinPath(const std::string& dir, const char* name) { return StringUtils::MakeDirPath(dir) + name; }

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Logs an error caught at the entry of an operation.
void logCaught(const char* operation, const CError& e) {
  LOG_ERR("CPathUtils::%s() (line=%d): %s (%s).\n", operation, static_cast<int>(e.Line()), GetErrMsgStr(kUndefined),
          e.what());
}

void logCaughtUnknown(const char* operation, int line) {
  LOG_ERR("CPathUtils::%s() (line=%d): %s (exception).\n", operation, line, GetErrMsgStr(kUndefined));
}

// ---- tree removal (in place of "rm -r") ---------------------------------------------------

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_DNR) {
    ::rmdir(path);
  } else {
    ::unlink(path);
  }
  return 0;  // go on with the rest, as rm -r does; the caller checks what is left
}

// Removes a tree without following links; what could not be removed stays.
void removeTree(const std::string& path) {
  const int savedErrno = errno;
  ::nftw(path.c_str(), removeEntry, 16, FTW_PHYS | FTW_DEPTH);
  errno = savedErrno;
  ::sync();
}

// ---- directory listing ------------------------------------------------------------------

struct DirCloser {
  void operator()(DIR* d) const {
    if (d != nullptr) ::closedir(d);
  }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder for listing without following a link in its place.
DIR* openDirNoFollow(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return d;
}

// Names of the entries of a folder except "." and "..", in the order the folder gives
// them. False (errno set) when the folder cannot be read.
bool entryNames(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = openDirNoFollow(dir.c_str());
  if (d == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    if (!isDotOrDotDot(e->d_name)) names.emplace_back(e->d_name);
  }
  const int readErr = errno;
  ::closedir(d);
  errno = readErr;
  return readErr == 0;
}

class Regex {
 public:
  ~Regex() {
    if (compiled_) ::regfree(&re_);
  }
  // 0, or the regcomp error with its message.
  int compile(const char* pattern, std::string& message) {
    const int rc = ::regcomp(&re_, pattern, REG_EXTENDED | REG_ICASE);
    if (rc != 0) {
      char text[101];
      ::regerror(rc, &re_, text, sizeof text);
      message = text;
      return rc;
    }
    compiled_ = true;
    return 0;
  }
  regex_t* get() { return &re_; }

 private:
  regex_t re_{};
  bool compiled_ = false;
};

// ---- file copy (in place of "cp") -------------------------------------------------------

// A link in the target's place is removed, never written through.
void dropLinkAt(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(target.c_str());
}

// Copies a symbolic link as a link (its text unchanged; the target is not read).
uint16_t copyLink(const std::string& source, const std::string& target) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlink(source.c_str(), text.data(), text.size());
  if (n < 0) return kReadFailed;
  text.resize(static_cast<std::size_t>(n));
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return kOpenFailed;
    }
    if (::unlink(target.c_str()) != 0) return kOpenFailed;
  }
  return ::symlink(text.c_str(), target.c_str()) == 0 ? kOk : kWriteFailed;
}

// Copies a regular file; the rows of the stream copy.
uint16_t copyRegularFile(const std::string& source, const std::string& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    const int openErr = errno;
    if (!existsNoFollow(source)) {
      errno = openErr != 0 ? openErr : ENOENT;
      return kFileNotFound;
    }
    errno = openErr;
    return kOpenFailed;
  }
  struct stat st {};
  const mode_t mode = (::fstat(in, &st) == 0) ? (st.st_mode & 07777) : 0666;
  dropLinkAt(target);
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    errno = e;
    return kOpenFailed;
  }
  uint16_t result = kOk;
  switch (ke_copy_fd(in, out)) {
    case kCopyFdReadFailed: result = kReadFailed; break;
    case kCopyFdWriteFailed: result = kWriteFailed; break;
    default: break;
  }
  const int errnoBeforeClose = errno;
  const bool outClosed = ::close(out) == 0;
  const bool inClosed = ::close(in) == 0;
  if (result == kOk && (!outClosed || !inClosed)) {
    result = kSaveFailed;
  } else {
    errno = errnoBeforeClose;
  }
  return result;
}

// One of the two paths lies inside the other (or both are the same file): replacing the
// target would destroy the source, or the copy would never end.
enum class Overlap { None, Same, Nested };

// The path with its folders resolved but its last component (which may be a link that
// is copied as a link) kept as it is.
std::filesystem::path resolvedFolderOf(const std::string& path, std::error_code& ec) {
  const std::filesystem::path p(withoutTrailingSlashes(path));
  const std::filesystem::path parent = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  return (std::filesystem::weakly_canonical(parent, ec) / p.filename()).lexically_normal();
}

Overlap overlapOf(const std::string& source, const std::string& target) {
  std::error_code ec1;
  std::error_code ec2;
  const auto s = resolvedFolderOf(source, ec1);
  const auto t = resolvedFolderOf(target, ec2);
  if (ec1 || ec2) return Overlap::None;
  if (s == t) return Overlap::Same;
  const auto inside = [](const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
      if (o->empty()) continue;  // a trailing separator
      if (i == inner.end() || *i != *o) return false;
    }
    return true;
  };
  return (inside(t, s) || inside(s, t)) ? Overlap::Nested : Overlap::None;
}

}  // namespace

// ---- state bits and folders ---------------------------------------------------------------

uint16_t CPathUtils::GetFileState(const char* path, uint16_t mask) {
  errno = 0;
  if (path == nullptr) {
    errno = EINVAL;
    return 0;
  }
  struct stat st {};
  if (::stat(path, &st) != 0) {
    if (errno == ENOENT) errno = 0;
    return 0;
  }
  uint16_t bits = 0;
  if (S_ISREG(st.st_mode)) bits |= FS_FILE;
  if (S_ISDIR(st.st_mode)) {
    bits |= FS_DIR;
    if ((st.st_mode & S_ISVTX) != 0) bits |= FS_STICKY_DIR;
  }
  if (S_ISCHR(st.st_mode)) bits |= FS_CHAR_DEV;
  if (S_ISBLK(st.st_mode)) bits |= FS_BLOCK_DEV;
  if (S_ISFIFO(st.st_mode)) bits |= FS_FIFO;
  if (S_ISLNK(st.st_mode)) bits |= FS_LINK;
  if (S_ISSOCK(st.st_mode)) bits |= FS_SOCKET;
  return bits & mask;
}

uint16_t CPathUtils::GetFileState(const std::string& path, uint16_t mask) { return GetFileState(path.c_str(), mask); }

int CPathUtils::doMkdir(const char* path, mode_t mode) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  struct stat st {};
  if (::stat(path, &st) != 0) {
    if (::mkdir(path, mode) != 0 && errno != EEXIST) return -1;
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

int CPathUtils::doMkdir(const std::string& path, mode_t mode) { return doMkdir(path.c_str(), mode); }

uint16_t CPathUtils::MakeDir(const char* path, mode_t mode) {
  if (path == nullptr) {
    errno = EINVAL;
    return kIllegalArgument;
  }
  std::string p(path);
  for (auto& c : p) {
    if (c == '\\') c = '/';
  }
  for (std::size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
    if (doMkdir(p.substr(0, slash), mode) != 0) return kMkdirFailed;
  }
  return doMkdir(p, mode) != 0 ? kMkdirFailed : kOk;
}

uint16_t CPathUtils::MakeDir(const std::string& path, mode_t mode) { return MakeDir(path.c_str(), mode); }

// ---- deletion -----------------------------------------------------------------------------

uint16_t CPathUtils::DeleteDirContents(const char* dir) {
  uint16_t result = kOk;
  try {
    errno = 0;
    if (dir == nullptr) {
      errno = EINVAL;
      return kInvalidPath;
    }
    const std::string base = withoutTrailingSlashes(dir);
    struct stat st {};
    // lstat: a link to a folder is not a folder here, so nothing behind it is deleted.
    if (const auto missing = examineForDelete(base, st)) return *missing;
    if (!S_ISDIR(st.st_mode)) return kOk;

    DirHandle listing(openDirNoFollow(base.c_str()));
    if (!listing) return kOpenFailed;
    while (result == kOk) {
      errno = 0;
      const dirent* e = ::readdir(listing.get());
      if (e == nullptr) break;
      if (isDotOrDotDot(e->d_name)) continue;
      const std::string path = joinPath(base, e->d_name);
      struct stat entry {};
      if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT) continue;  // vanished meanwhile
        result = kInvalidPath;
        break;
      }
      if (S_ISDIR(entry.st_mode)) {
        removeTree(path);
        if (!existsNoFollow(path)) continue;
        // Whatever the tree removal left is deleted entry by entry, then the listing
        // starts again from the top.
        if (::closedir(listing.release()) != 0) {
          result = kSaveFailed;
          break;
        }
        DeleteDirContents(path.c_str());
        listing.reset(openDirNoFollow(base.c_str()));
        if (!listing) {
          result = kOpenFailed;
          break;
        }
      }
      if (::remove(path.c_str()) != 0 && errno != ENOENT) result = kDeleteFailed;
    }
    if (listing && ::closedir(listing.release()) != 0 && result == kOk) result = kSaveFailed;
  } catch (const CError& e) {
    logCaught(__func__, e);
    if (result == kOk) result = kUndefined;
  } catch (...) {
    logCaughtUnknown(__func__, __LINE__);
    if (result == kOk) result = kUndefined;
  }
  if (result != kOk && errno == 0) errno = EIO;
  return result;
}

uint16_t CPathUtils::DeleteDirContents(const std::string& dir) { return DeleteDirContents(dir.c_str()); }

uint16_t CPathUtils::DeleteFileOrDir(const std::string& given) {
  errno = 0;
  if (given.empty()) return kOk;
  const std::string path = withoutTrailingSlashes(given);
  struct stat st {};
  if (const auto missing = examineForDelete(path, st)) return *missing;
  const std::size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") return kOk;

  if (S_ISDIR(st.st_mode)) {
    removeTree(path);
    if (!existsNoFollow(path)) return kOk;
    const uint16_t r = DeleteDirContents(path);
    if (r != kOk) return r;
  }
  const uint16_t result = ::remove(path.c_str()) == 0 ? kOk : kDeleteFailed;
  ::sync();
  return result;
}

// ---- listing ------------------------------------------------------------------------------

uint16_t CPathUtils::ListFilesInDir(const char* dir, const char* pattern, bool filesOnly, bool trailingQuery,
                                    std::vector<std::string>* files) {
  try {
    errno = 0;
    if (dir == nullptr || files == nullptr) throw CError(kUndefined, __LINE__, std::strerror(EINVAL));
    Regex re;
    if (pattern != nullptr) {
      std::string message;
      if (re.compile(pattern, message) != 0) throw CError(kUndefined, __LINE__, message.c_str());
    }
    DirHandle listing(::opendir(dir));
    if (!listing) throw CError(kUndefined, __LINE__, std::strerror(errno));
    const std::string base(dir);
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(listing.get());
      if (e == nullptr) {
        if (errno != 0) throw CError(kUndefined, __LINE__, std::strerror(errno));
        break;
      }
      if (isDotOrDotDot(e->d_name)) continue;
      struct stat st {};
      if (::stat(joinPath(base, e->d_name).c_str(), &st) != 0) {
        if (errno == ENOENT) continue;  // vanished meanwhile (or a dangling link)
        throw CError(kUndefined, __LINE__, std::strerror(errno));
      }
      if (filesOnly && S_ISDIR(st.st_mode)) continue;
      if (pattern != nullptr) {
        regmatch_t match{};
        const int rc = ::regexec(re.get(), e->d_name, 1, &match, 0);
        if (rc == REG_NOMATCH) continue;
        if (rc != 0) throw CError(kUndefined, __LINE__, "regular expression match failed");
        if (match.rm_so != 0) continue;
        const std::size_t len = std::strlen(e->d_name);
        const auto end = static_cast<std::size_t>(match.rm_eo);
        if (end != len) {
          if (!trailingQuery) continue;
          bool onlyQueries = true;
          for (std::size_t i = end; i < len; ++i) onlyQueries = onlyQueries && e->d_name[i] == '?';
          if (!onlyQueries) continue;
        }
      }
      files->emplace_back(e->d_name);
    }
    errno = 0;
    return kOk;
  } catch (const CError& e) {
    logCaught(__func__, e);
  } catch (...) {
    logCaughtUnknown(__func__, __LINE__);
  }
  if (errno == 0) errno = EIO;
  return kUndefined;
}

uint16_t CPathUtils::ListFilesInDir(const std::string& dir, const char* pattern, bool filesOnly, bool trailingQuery,
                                    std::vector<std::string>* files) {
  return ListFilesInDir(dir.c_str(), pattern, filesOnly, trailingQuery, files);
}

uint16_t CPathUtils::ListFilesInDir(const char* dir, const std::string& pattern, bool filesOnly, bool trailingQuery,
                                    std::vector<std::string>* files) {
  return ListFilesInDir(dir, pattern.c_str(), filesOnly, trailingQuery, files);
}

uint16_t CPathUtils::ListFilesInDir(const std::string& dir, const std::string& pattern, bool filesOnly,
                                    bool trailingQuery, std::vector<std::string>* files) {
  return ListFilesInDir(dir.c_str(), pattern.c_str(), filesOnly, trailingQuery, files);
}

// ---- copy and move ------------------------------------------------------------------------

uint16_t CPathUtils::CopyFileOrDir(const std::string& givenSource, const std::string& givenTarget) {
  errno = 0;
  if (givenSource == givenTarget) return kOk;
  const std::string source = withoutTrailingSlashes(givenSource);
  const std::string target = withoutTrailingSlashes(givenTarget);
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) {
    if (errno == 0) errno = ENOENT;
    return kFileNotFound;
  }
  switch (overlapOf(source, target)) {
    case Overlap::Same:
      errno = 0;
      return kOk;
    case Overlap::Nested:
      errno = EINVAL;
      return kInvalidPath;
    case Overlap::None:
      break;
  }

  if (S_ISDIR(st.st_mode)) {
    uint16_t result = DeleteFileOrDir(target);
    if (result != kOk) return result;
    errno = 0;
    result = MakeDir(target, 0777);
    if (result != kOk) return result;
    result = DeleteDirContents(target);
    if (result != kOk) return result;
    std::vector<std::string> names;
    if (!entryNames(source, names)) {
      ::sync();
      return kOpenFailed;
    }
    for (const auto& name : names) {
      result = CopyFileOrDir(joinPath(source, name.c_str()), joinPath(target, name.c_str()));
      if (result != kOk) break;
    }
    ::sync();
    return result;
  }

  uint16_t result = kOk;
  if (S_ISLNK(st.st_mode)) {
    result = copyLink(source, target);
  } else if (S_ISREG(st.st_mode)) {
    result = copyRegularFile(source, target);
  } else {
    // Devices, FIFOs and sockets are not copied (reading a FIFO could block for ever).
    errno = EINVAL;
    result = kOpenFailed;
  }
  if (result != kOk && errno == 0) errno = EIO;
  ::sync();
  if (!existsNoFollow(target)) {
    if (errno == 0) errno = EIO;
    if (result == kOk) result = kUndefined;
  }
  return result;
}

uint16_t CPathUtils::MoveFileOrDir(const std::string& source, const std::string& target) {
  const uint16_t result = CopyFileOrDir(source, target);
  if (result != kOk || source == target) return result;
  // A copy onto the same file (written differently) must not delete it.
  if (overlapOf(source, target) == Overlap::Same) return kOk;
  return DeleteFileOrDir(source);
}

uint16_t CPathUtils::DeleteFilesFromDir(const char* dir, const char* pattern) {
  uint16_t result = kOk;
  try {
    errno = 0;
    std::vector<std::string> names;
    result = ListFilesInDir(dir, pattern, true, false, &names);
    if (result != kOk) return result;
    const std::string base(dir);
    for (const auto& name : names) {
      if (name == "." || name == "..") continue;
      if (::remove(joinPath(base, name.c_str()).c_str()) != 0) {
        result = kDeleteFailed;
        break;
      }
    }
  } catch (const CError& e) {
    logCaught(__func__, e);
    if (result == kOk) result = kUndefined;
  } catch (...) {
    logCaughtUnknown(__func__, __LINE__);
    if (result == kOk) result = kUndefined;
  }
  if (result != kOk && errno == 0) errno = EIO;
  ::sync();
  return result;
}

uint16_t CPathUtils::DeleteFilesFromDir(const std::string& dir, const char* pattern) {
  return DeleteFilesFromDir(dir.c_str(), pattern);
}

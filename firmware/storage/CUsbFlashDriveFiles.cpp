// Files and folders on the USB drive: the current directory, folders, deletion, the
// catalogue text and the loading of sample files. Every name is reached below the
// mount point without following links (drive_paths).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "firmware/instrument/CBuffer.h"
#include "firmware/remotecore/IntfCodes.h"
#include "firmware/storage/CUsbFlashDrive.h"
#include "firmware/storage/DrivePaths.h"
#include "firmware/storage/UsbDriveLog.h"

namespace {

// The interface's error codes as the std::uint32_t results that the methods below return, where 0
// is success.
constexpr auto kMissingStorage = static_cast<std::uint32_t>(UFD_ERROR_MISSING_MASS_STORAGE);
constexpr auto kBufOverflow = static_cast<std::uint32_t>(UFD_ERROR_WR_BUF_OVERFLOW);
constexpr auto kMakeDir = static_cast<std::uint32_t>(UFD_ERROR_MAKE_DIR);
constexpr auto kDelFile = static_cast<std::uint32_t>(UFD_ERROR_DEL_FILE);
constexpr auto kExtNotFound = static_cast<std::uint32_t>(UFD_ERROR_FILE_EXT_NFOUND);
constexpr auto kUnsupportedType = static_cast<std::uint32_t>(UFD_ERROR_NSUP_FILE_TYPE);
constexpr auto kNoSuchFile = static_cast<std::uint32_t>(UFD_ERROR_FILE_NFOUND);
constexpr auto kInvalidPath = static_cast<std::uint32_t>(UFD_ERROR_INV_PATH);
constexpr auto kInvalidTarget = static_cast<std::uint32_t>(UFD_ERROR_INV_TRACE_TYPE);

// Longest mount point and directory text together.
constexpr std::size_t kMaxDirPath = 256;
// Longest catalogue entry.
constexpr std::size_t kMaxEntry = 255;
// Stands for the listing when the drive is not ready or nothing was listed; its leading comma
// follows the capacity pair like any entry.
constexpr char kNoCatalog[] = ",\"NO CATALOG\"";
// The only FileType id that loadFile accepts.
constexpr std::uint16_t kLoadableType = 1;
// loadFile compares only this many leading characters of its target, so any target that begins
// with this text passes.
constexpr const char* kLoadTarget = "AMEM";

// A name that would break the catalogue's quoting or lines.
bool FitsCatalogue(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == ',' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// A drive path that leaves the drive or holds a control character is refused (and not
// logged as it is).
bool Refused(const char* func, const std::string& drivePath) {
  if (drive_paths::IsSafe(drivePath)) return false;
  LOG_WRN("CUsbFlashDrive::%s(): a name with \"..\" or a control character is refused.\n", func);
  return true;
}

}  // namespace

// Joins name to the current directory as a drive path; a name starting with '/' is taken from the
// drive's root instead. With m_currDir "/waves", "a.wav" gives "/waves/a.wav", "/b.wav" gives
// "/b.wav", and a null or empty name gives "/waves". When nothing remains, as for "/", the result
// is "/".
std::string CUsbFlashDrive::makeDrivePath(const char* name) const {
  const bool fromRoot = name != nullptr && name[0] == '/';
  std::string path = (m_currDir == "/" || fromRoot) ? std::string() : m_currDir;
  if (name != nullptr) {
    const char* rest = fromRoot ? name + 1 : name;
    if (*rest != '\0') {
      path += '/';
      path += rest;
    }
  }
  return path.empty() ? std::string("/") : path;
}

// The root maps to the mount point's host path alone; any other drive path already starts with '/'
// and is appended to it.
std::string CUsbFlashDrive::makePathName(const char* name) const {
  const std::string drivePath = makeDrivePath(name);
  return drivePath == "/" ? mountHostPath() : mountHostPath() + drivePath;
}

// Returns 0 when a folder on the way or the name cannot be reached. The root is stat'ed through
// its own folder descriptor, and a link reports its own mode because it is not followed.
mode_t CUsbFlashDrive::getFileMode(const char* name) const {
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(mountHostPath(), makeDrivePath(name));
  struct stat st {};
  if (!leaf.folder.valid()) return 0;
  if (leaf.name.empty()) return ::fstat(leaf.folder.get(), &st) == 0 ? st.st_mode : 0;
  return ::fstatat(leaf.folder.get(), leaf.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
}

// Returns -1 for the root or for a name that cannot be reached; a link gives the link's own size.
long long CUsbFlashDrive::getFileSize(const char* name) const {
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(mountHostPath(), makeDrivePath(name));
  struct stat st {};
  if (!leaf.folder.valid() || leaf.name.empty()) return -1;
  return ::fstatat(leaf.folder.get(), leaf.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_size : -1;
}

// Matches the text after the first dot against m_pFileTypes, ignoring case. "a.b.wav" is matched
// as "b.wav", and a name without a dot has no type.
const CUsbFlashDrive::FileType* CUsbFlashDrive::findFileType(const char* name) {
  const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
  if (dot == nullptr) return nullptr;
  for (const FileType& t : m_pFileTypes) {
    if (::strcasecmp(dot + 1, t.extension) == 0) return &t;
  }
  return nullptr;
}

// With mask 0 any name passes, and typeName is set only for a known type. A nonzero mask needs a
// known type whose id shares a bit with it; typeName is left untouched when the type is unknown.
bool CUsbFlashDrive::isValidFileType(const char* name, std::uint16_t mask, const char*& typeName) const {
  const FileType* type = findFileType(name);
  if (mask != 0 && (type == nullptr || (type->id & mask) == 0)) return false;
  if (type != nullptr) typeName = type->name;
  return true;
}

std::uint32_t CUsbFlashDrive::setCurrentDirectory(const char* name) {
  // An empty name changes nothing and succeeds, even without a drive.
  if (name == nullptr || *name == '\0') return 0;
  if (!driveReady()) return kMissingStorage;
  // A relative name is joined to the current directory, then one trailing slash is dropped, so
  // "/waves/" becomes "/waves" while "/" stays.
  std::string dir = name[0] == '/' ? std::string(name) : (m_currDir == "/" ? "" : m_currDir) + "/" + name;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (Refused(__func__, dir) || std::strlen(m_mountPoint) + dir.size() > kMaxDirPath) return kInvalidPath;
  // The folder must open, each component a real folder and not a link, before m_currDir is
  // replaced, so a name that cannot be reached is never stored.
  if (!drive_paths::OpenFolder(mountHostPath(), dir).valid()) return kInvalidPath;
  m_currDir = dir;
  return 0;
}

std::uint32_t CUsbFlashDrive::makeDirectory(const char* name) {
  if (!driveReady()) return kMissingStorage;
  const std::string path = makeDrivePath(name);
  if (Refused(__func__, path)) return kInvalidPath;
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(mountHostPath(), path);
  int r = -1;
  // Keeps errno as OpenLeaf left it, so a failed walk is logged with its own cause.
  int err = errno;
  if (leaf.folder.valid() && leaf.name.empty()) {
    r = 0;  // the drive's root
  } else if (leaf.folder.valid()) {
    r = ::mkdirat(leaf.folder.get(), leaf.name.c_str(), 0777);
    err = errno;
    struct stat st {};
    // An existing folder of that name counts as made. An existing file or link of that name does
    // not, because fstatat does not follow it.
    if (r != 0 && err == EEXIST && ::fstatat(leaf.folder.get(), leaf.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      r = 0;
    }
  }
  // After success, the file system holding the folder is flushed.
  if (r == 0) {
    ::syncfs(leaf.folder.get());
    return 0;
  }
  UFD_ERR("mkdir('%s')=%d, errno=%d (%s).\n", path.c_str(), r, err, std::strerror(err));
  return kMakeDir;
}

std::uint32_t CUsbFlashDrive::deleteFile(const char* name) {
  if (!driveReady()) return kMissingStorage;
  // No name would name the current directory itself.
  if (name == nullptr || *name == '\0') return kInvalidPath;
  const std::string path = makeDrivePath(name);
  if (Refused(__func__, path)) return kInvalidPath;
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(mountHostPath(), path);
  struct stat st {};
  bool folder = false;
  int r = -1;
  int err = errno;
  // The name is stat'ed without following links, so a link is removed itself. A folder goes
  // through AT_REMOVEDIR, which succeeds only when it is empty.
  if (leaf.folder.valid() && !leaf.name.empty()) {
    r = ::fstatat(leaf.folder.get(), leaf.name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    err = errno;
    if (r == 0) {
      folder = S_ISDIR(st.st_mode);
      r = ::unlinkat(leaf.folder.get(), leaf.name.c_str(), folder ? AT_REMOVEDIR : 0);
      err = errno;
    }
  } else if (leaf.folder.valid()) {
    err = EBUSY;  // the drive's root
  }
  if (r == 0) {
    ::syncfs(leaf.folder.get());
    getDriveAttribute();
    return 0;
  }
  UFD_ERR("%s('%s') failed. errno=%d (%s).\n", folder ? "rmdir" : "remove", name, err, std::strerror(err));
  // A name missing on the way or at the end gives kNoSuchFile; every other failure, the root
  // included, gives kDelFile.
  return err == ENOENT ? kNoSuchFile : kDelFile;
}

std::uint32_t CUsbFlashDrive::copyFile(const char* /*from*/, const char* /*to*/) {
  return driveReady() ? 0 : kMissingStorage;
}

// Writes "total,free" in bytes, then ,"name,DIR,0" for each folder or ,"name,type,size" for each
// listed file of the current directory. For example, 1000 total and 250 free blocks of 512 bytes
// start the text with "512000,128000".
std::uint32_t CUsbFlashDrive::getCatalog(char* buf, long size) {
  if (buf == nullptr || size <= 0) return kBufOverflow;
  const auto bufSize = static_cast<std::size_t>(size);
  const int n = std::snprintf(buf, bufSize, "%llu,%llu",
                              static_cast<unsigned long long>(m_totalBlocks) * m_blockSize,
                              static_cast<unsigned long long>(m_availBlocks) * m_blockSize);
  // A buffer too small even for the capacity pair is left as an empty string.
  if (n < 0 || static_cast<std::size_t>(n) >= bufSize) {
    buf[0] = '\0';
    return kBufOverflow;
  }
  std::size_t used = static_cast<std::size_t>(n);
  // Copies the text with its terminator only when both fit. With bufSize 10 and 7 characters used,
  // a 2-character text fits exactly (7 + 2 + 1 = 10); a 3-character text is refused and buf is
  // left as it was.
  auto append = [&](const char* text, std::size_t len) {
    if (used + len + 1 > bufSize) return false;
    std::memcpy(buf + used, text, len + 1);
    used += len;
    return true;
  };
  // Without a drive, the capacity pair is followed by the no-catalogue text.
  if (!driveReady()) return append(kNoCatalog, sizeof kNoCatalog - 1) ? 0 : kBufOverflow;

  UniqueFd fd = drive_paths::OpenFolder(mountHostPath(), m_currDir);
  DIR* dir = fd.valid() ? ::fdopendir(fd.get()) : nullptr;
  if (dir == nullptr) return kInvalidPath;
  // The DIR stream now owns the descriptor and closedir closes it; if fdopendir fails, the
  // descriptor stays with fd.
  fd.release();
  std::uint32_t result = 0;
  int appended = 0;
  int leftOut = 0;
  for (;;) {
    // Cleared so that a null from readdir can tell the end of the folder from an error.
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) {
      if (errno != 0) result = kListingErrorBase + static_cast<std::uint32_t>(errno);
      break;
    }
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st {};
    // A link is neither a file nor a folder here.
    if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const char* typeName = nullptr;
    const bool isFolder = S_ISDIR(st.st_mode);
    // Only folders and regular files of a known type allowed by m_catalogMask are listed; links,
    // devices and unknown extensions are passed over. Even with mask 0 a file needs a known type,
    // because typeName must be set.
    if (!isFolder && !(S_ISREG(st.st_mode) && isValidFileType(name, m_catalogMask, typeName) && typeName != nullptr)) {
      continue;
    }
    // Names that would break the quoting are counted here and reported once after the loop.
    if (!FitsCatalogue(name)) {
      ++leftOut;
      continue;
    }
    char entry[kMaxEntry + 1];
    const int len = isFolder ? std::snprintf(entry, sizeof entry, ",\"%s,DIR,0\"", name)
                             : std::snprintf(entry, sizeof entry, ",\"%s,%s,%u\"", name, typeName,
                                             static_cast<unsigned>(st.st_size));
    // An entry longer than kMaxEntry, or one that no longer fits, ends the listing with
    // kBufOverflow; the entries already appended are kept.
    if (len < 0 || static_cast<std::size_t>(len) > kMaxEntry || !append(entry, static_cast<std::size_t>(len))) {
      result = kBufOverflow;
      break;
    }
    ++appended;
  }
  // A close error is reported only when the listing itself succeeded.
  if (::closedir(dir) != 0 && result == 0) result = kListingErrorBase + static_cast<std::uint32_t>(errno);
  if (leftOut > 0) UFD_WRN("%d name(s) holding '\"', ',' or a control character left out.\n", leftOut);
  // An empty listing still gets the no-catalogue text. If that text does not fit, an otherwise
  // good result becomes kBufOverflow.
  if (appended == 0 && result != kBufOverflow && !append(kNoCatalog, sizeof kNoCatalog - 1) && result == 0) {
    result = kBufOverflow;
  }
  return result;
}

std::uint32_t CUsbFlashDrive::loadFile(const char* name, const char* target) {
  if (!driveReady()) return kMissingStorage;
  // The checks run in this order, so a name without a dot gives kExtNotFound before any type,
  // target or path check.
  if (name == nullptr || std::strchr(name, '.') == nullptr) return kExtNotFound;
  const FileType* type = findFileType(name);
  if (type == nullptr || type->id != kLoadableType) return kUnsupportedType;
  if (target == nullptr || std::strncmp(target, kLoadTarget, std::strlen(kLoadTarget)) != 0) return kInvalidTarget;
  const std::string path = makeDrivePath(name);
  if (Refused(__func__, path)) return kInvalidPath;
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(mountHostPath(), path);
  if (!leaf.folder.valid() || leaf.name.empty()) return kNoSuchFile;
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW refuses a link as the last
  // component.
  const int fd = ::openat(leaf.folder.get(), leaf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoSuchFile;
  // An error from the load is returned as it is, before the buffer is touched.
  const std::uint32_t r = LoadFromDescriptor(fd, dacOffset());
  if (r != 0) return r;
  // Without m_pBuffer the samples are only loaded. m_lastLoaded is set either way, even when the
  // buffer write was abandoned.
  if (m_pBuffer != nullptr) {
    // The whole file as one block: every prepared block is ended or abandoned once.
    int status = m_pBuffer->PrepareBuffer(size(), 1);
    if (status == 0) status = m_pBuffer->WriteBlockToBuffer(samples().data(), size());
    if (status == 0) {
      m_pBuffer->EndOfBuffer();
    } else {
      m_pBuffer->AbortBuffer();
    }
  }
  m_lastLoaded = path;
  return 0;
}

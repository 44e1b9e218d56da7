/*
 * Unpacks a tar archive, plain or gzip-compressed, from the first length bytes of a descriptor
 * into a new directory below parentHostDir. The archive is read twice from the same bytes. First,
 * checkHeaders checks every header (count, entry type, name, repeated names and total size)
 * without writing anything; only then is a directory made with mkdtemp, and writeEntries writes
 * each file and folder into it. Each pass has its own Source read with pread at its own offset, so
 * the passes share no file position. On failure result.reason is set and any partly unpacked
 * directory is removed; result.directory is set only on success.
 */
#include "firmware/storage/SafeUnpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace {

// The archive's bytes: [0, length) of the descriptor.
struct Source {
  int fd;
  std::uint64_t length;
  std::uint64_t at = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(64 * 1024);
};

la_ssize_t readSource(archive* a, void* data, const void** out) {
  auto* s = static_cast<Source*>(data);
  // Never reads past length: with length 100000 and 65536 bytes already read, at most 34464 more
  // are requested. A return of 0 tells libarchive the data has ended.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(s->buffer.size(), s->length - s->at));
  if (want == 0) return 0;
  for (;;) {
    const ssize_t n = ::pread(s->fd, s->buffer.data(), want, static_cast<off_t>(s->at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      archive_set_error(a, errno, "read error");
      return -1;
    }
    s->at += static_cast<std::uint64_t>(n);
    *out = s->buffer.data();
    return n;
  }
}

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// Only the gzip filter and the tar format are enabled. A null Reader always comes with reason set.
Reader openReader(Source& source, std::string& reason) {
  Reader a(archive_read_new());
  if (!a) {
    reason = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open(a.get(), &source, nullptr, readSource, nullptr) != ARCHIVE_OK) {
    reason = std::string("not a tar archive: ") + (archive_error_string(a.get()) ? archive_error_string(a.get()) : "");
    return nullptr;
  }
  return a;
}

bool hasControlCharacter(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The entry's name without "./" parts and doubled or trailing slashes; empty for the
// archive's own top ("./"). Sets reason for a name that may not be unpacked.
std::string normalName(const char* raw, std::string& reason) {
  if (raw == nullptr || *raw == '\0') {
    reason = "an entry without a name";
    return "";
  }
  const std::string name = raw;
  if (hasControlCharacter(name)) {
    reason = "an entry name with a control character";
    return "";
  }
  if (name.front() == '/') {
    reason = "an absolute entry name '" + name + "'";
    return "";
  }
  std::string out;
  std::size_t at = 0;
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    // Any ".." component refuses the whole name. "." and empty parts are skipped, so "./a//b/"
    // becomes "a/b".
    if (part == "..") {
      reason = "an entry name with '..': '" + name + "'";
      return "";
    }
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out;
}

// The names seen so far, to refuse a second entry of one name and a file where a
// directory is (or is implied by a longer name).
class NameSet {
 public:
  // Every prefix before a slash is recorded as an implied folder and must not already be a file. A
  // name is refused when it is already a file, when a file takes a folder's name, or when a folder
  // is listed twice; a folder implied earlier may still be listed once. For example, after "a/b" a
  // file "a" is refused but a folder "a/" is not.
  bool add(const std::string& name, bool isDirectory, std::string& reason) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      const std::string parent = name.substr(0, slash);
      if (files_.count(parent) != 0) {
        reason = "'" + name + "' lies below the file '" + parent + "'";
        return false;
      }
      directories_.insert(parent);
    }
    if (files_.count(name) != 0 || (!isDirectory && directories_.count(name) != 0) ||
        (isDirectory && explicitDirectories_.count(name) != 0)) {
      reason = "the name '" + name + "' is used twice";
      return false;
    }
    if (isDirectory) {
      directories_.insert(name);
      explicitDirectories_.insert(name);
    } else {
      files_.insert(name);
    }
    return true;
  }

 private:
  std::set<std::string> files_;
  std::set<std::string> directories_;
  std::set<std::string> explicitDirectories_;
};

// First pass: every header checked, nothing written.
bool checkHeaders(Source& source, const UnpackLimits& limits, std::string& reason) {
  Reader a = openReader(source, reason);
  if (!a) return false;
  NameSet names;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      reason = std::string("a broken archive: ") + (archive_error_string(a.get()) ? archive_error_string(a.get()) : "");
      return false;
    }
    // Counted before any other check, so the skipped top entry counts too.
    if (++entries > limits.maxEntries) {
      reason = "more than " + std::to_string(limits.maxEntries) + " entries";
      return false;
    }
    // Hard and symbolic links are refused outright.
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
      reason = std::string("a link entry '") + (archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "") + "'";
      return false;
    }
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) {
      reason = std::string("a special entry '") + (archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "") +
               "' (neither file nor directory)";
      return false;
    }
    const std::string name = normalName(archive_entry_pathname(entry), reason);
    if (!reason.empty()) return false;
    if (name.empty()) {
      if (type == AE_IFDIR) continue;  // the archive's own top
      reason = "a file entry without a name";
      return false;
    }
    if (!names.add(name, type == AE_IFDIR, reason)) return false;
    if (type == AE_IFREG) {
      const la_int64_t size = archive_entry_size(entry);
      // Written so that it cannot overflow: the room left is maxBytes minus bytes, taken as 0 once
      // bytes reaches maxBytes. With maxBytes 1000 and 900 bytes so far, a file of 150 bytes is
      // refused; a negative size is refused too.
      if (size < 0 || static_cast<std::uint64_t>(size) > limits.maxBytes - std::min(bytes, limits.maxBytes)) {
        reason = "more than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
      }
      bytes += static_cast<std::uint64_t>(size);
    }
  }
  if (entries == 0) {
    reason = "an empty archive";
    return false;
  }
  return true;
}

// Second pass: files and directories below dir.
bool writeEntries(Source& source, const std::string& dir, const UnpackLimits& limits, std::string& reason) {
  Reader a = openReader(source, reason);
  if (!a) return false;
  std::unique_ptr<archive, WriterFree> disk(archive_write_disk_new());
  if (!disk) {
    reason = "out of memory";
    return false;
  }
  // libarchive itself also refuses ".." names, writing through symbolic links and replacing an
  // existing file.
  archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                 ARCHIVE_EXTRACT_NO_OVERWRITE);
  std::uint64_t bytes = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) return true;
    if (r != ARCHIVE_OK) {
      reason = std::string("a broken archive: ") + (archive_error_string(a.get()) ? archive_error_string(a.get()) : "");
      return false;
    }
    std::string problem;
    const std::string name = normalName(archive_entry_pathname(entry), problem);
    const mode_t type = archive_entry_filetype(entry);
    // Each entry's name and type are checked again because the bytes are read anew, and any such
    // entry the first pass would have refused ends the unpacking.
    if (!problem.empty() || archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
        (type != AE_IFREG && type != AE_IFDIR)) {
      reason = "the archive changed between its passes";
      return false;
    }
    if (name.empty()) continue;
    const std::string target = dir + "/" + name;
    // The entry's name is rewritten to lie below dir.
    archive_entry_set_pathname(entry, target.c_str());
    // Folders get 0700 and files get 0600 plus the owner's execute bit from the archive; all other
    // permission bits are dropped.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0700 : (0600 | (archive_entry_perm(entry) & S_IXUSR)));
    r = archive_write_header(disk.get(), entry);
    if (r != ARCHIVE_OK) {
      reason = std::string("cannot write '") + name + "': " + (archive_error_string(disk.get()) ? archive_error_string(disk.get()) : "");
      return false;
    }
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while ((r = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      // Counted from the data actually read, not from the header sizes seen in the first pass.
      bytes += size;
      if (bytes > limits.maxBytes) {
        reason = "more than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
      }
      if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK) {
        reason = std::string("cannot write '") + name + "'";
        return false;
      }
    }
    if (r != ARCHIVE_EOF) {
      reason = std::string("a broken archive: ") + (archive_error_string(a.get()) ? archive_error_string(a.get()) : "");
      return false;
    }
    if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK) {
      reason = std::string("cannot finish '") + name + "'";
      return false;
    }
  }
}

}  // namespace

UnpackResult SafeUnpack(int fd, std::uint64_t length, const std::string& parentHostDir, const std::string& prefix,
                        const UnpackLimits& limits) {
  UnpackResult result;
  Source first{fd, length};
  if (!checkHeaders(first, limits, result.reason)) return result;
  std::string parent = parentHostDir;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X characters in place and creates the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) {
    result.reason = "cannot make the unpack directory: " + std::string(std::strerror(errno));
    return result;
  }
  Source second{fd, length};
  if (!writeEntries(second, pattern, limits, result.reason)) {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing.
    std::filesystem::remove_all(pattern, ec);
    return result;
  }
  result.directory = pattern;
  return result;
}

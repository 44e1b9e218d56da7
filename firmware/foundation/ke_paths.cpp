// Bounded copies, path joining, directory creation and opening files by folder.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "firmware/foundation/ke_util.h"

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

bool isDirectory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 when `path` is a directory or could be made one, -1 otherwise.
int ensureDirectory(const char* path) {
  if (isDirectory(path)) return 0;
  if (::mkdir(path, 0777) == 0) return 0;
  // Someone else may have created it meanwhile.
  if (errno == EEXIST && isDirectory(path)) return 0;
  return -1;
}

}  // namespace

// Stops at whichever comes first: dst full (dstSize - 1 characters), srcLen characters, or src's
// NUL. A null src still leaves an empty, terminated dst. Example: dstSize 4, src "abcdef" and
// srcLen 10 copy "abc" and return 3.
int32_t ke_sfStrncpy(char* dst, int32_t dstSize, const char* src, int32_t srcLen) {
  if (dst == nullptr || dstSize <= 0) return 0;
  int32_t n = 0;
  if (src != nullptr) {
    while (n < dstSize - 1 && n < srcLen && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = '\0';
  return n;
}

int32_t make_path(const char* dir, const char* name, char* buf, uint32_t size) {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';

  // r is dir's full length. The name is appended only when all of dir fitted into buf.
  const int r = dir != nullptr ? std::snprintf(buf, size, "%s", dir) : 0;
  int appended = 0;
  if (name != nullptr && r >= 0 && static_cast<uint32_t>(r) < size) {
    if (r == 0) {
      appended = std::snprintf(buf, size, "%s", name);
    } else {
      char* at = buf + r;
      const uint32_t room = size - static_cast<uint32_t>(r);
      // Keeps exactly one separator at the joint: "a" + "b", "a/" + "b", "a" + "/b" and "a/" +
      // "/b" all give "a/b". Only one leading separator of name is dropped.
      const bool dirEndsInSep = isSep(dir[r - 1]);
      if (!isSep(name[0])) {
        appended = std::snprintf(at, room, dirEndsInSep ? "%s" : "/%s", name);
      } else {
        appended = std::snprintf(at, room, "%s", dirEndsInSep ? name + 1 : name);
      }
    }
  }

  // The sum is taken in 64 bits so that two large lengths cannot overflow the comparison. A cut
  // path is still terminated at size - 1.
  if (r < 0 || appended < 0 || static_cast<int64_t>(r) + appended >= static_cast<int64_t>(size)) {
    errno = ENAMETOOLONG;
    if (size != 0) buf[size - 1] = '\0';
  }

  // One '/' at the joint of directory and name.
  if (r > 0 && static_cast<uint32_t>(r) < size) {
    if (buf[r - 1] == '\\') buf[r - 1] = '/';
    if (buf[r] == '\\') buf[r] = '/';
  }

  if (r < 0) return r;
  if (appended < 0) return appended;
  return r + appended;
}

int make_dir(const char* path) {
  if (path == nullptr || *path == '\0') {
    errno = path == nullptr ? EFAULT : ENOENT;
    return -1;
  }
  if (isDirectory(path)) return 0;

  const std::string whole(path);
  std::string::size_type start = 0;
  for (;;) {
    // Each prefix ending before a separator is ensured in turn, skipping the empty prefix of an
    // absolute path. For "/a/b" that is "/a", then "/a/b" in the final call.
    const auto pos = whole.find_first_of("/\\", start);
    if (pos == std::string::npos) break;
    if (pos != 0 && ensureDirectory(whole.substr(0, pos).c_str()) != 0) return -1;
    start = pos + 1;
  }
  return ensureDirectory(path);
}

FILE* open_file(const char* dir, const char* name, const char* mode) {
  const bool noDir = dir == nullptr || *dir == '\0';
  const bool noName = name == nullptr || *name == '\0';
  if (noDir && noName) return nullptr;

  // The size leaves room for both texts, the joining '/' and the terminator. A result of 0, a
  // negative result or one of at least size means there is no usable path.
  const std::size_t size = (dir ? std::strlen(dir) : 0) + (name ? std::strlen(name) : 0) + 2;
  std::string path(size, '\0');
  const int32_t n = make_path(dir, name, path.data(), static_cast<uint32_t>(size));
  if (n < 1 || static_cast<std::size_t>(n) >= size) return nullptr;
  // A null mode opens for reading.
  return std::fopen(path.c_str(), mode != nullptr ? mode : "r");
}

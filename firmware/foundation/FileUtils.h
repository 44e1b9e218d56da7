#pragma once
// Files and folders of the instrument's file systems: the type of a path as state bits,
// folder creation with parents, listing a folder against a regular expression, and
// deleting, copying and moving files and whole trees.
//
// Everything runs in-process; no shell and no outside tool is involved. Symbolic links
// are never followed when deleting or copying: a link is removed or copied as a link, so
// nothing outside the tree is touched or read. Each operation is followed by sync().
//
// Results are error rows (0 success): 43 "File name not found", 69 "No success to open
// file", 70 "No success to write file", 85 "failed to create directory", 86 "failed to
// delete file", 89 "invalid path", 100 "file-read error", 101 "file-save error", 115
// "undefined error", 123 "illegal argument"; errno tells the cause. The paths are used
// as given (no mapping under the instrument root). Nothing throws.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CPathUtils {
 public:
  CPathUtils() = delete;

  // State bits of GetFileState.
  static constexpr uint16_t FS_FILE = 0x01;
  static constexpr uint16_t FS_DIR = 0x02;
  static constexpr uint16_t FS_CHAR_DEV = 0x04;
  static constexpr uint16_t FS_BLOCK_DEV = 0x08;
  static constexpr uint16_t FS_FIFO = 0x10;
  static constexpr uint16_t FS_LINK = 0x20;
  static constexpr uint16_t FS_SOCKET = 0x40;
  static constexpr uint16_t FS_STICKY_DIR = 0x80;  // with FS_DIR
  static constexpr uint16_t FS_ANY = 0xFF;

  // The state bits of `path` (stat, so a link reports its target) AND `mask`; 0 when the
  // path does not exist (errno 0) or cannot be examined (errno set; 22 for null).
  static uint16_t GetFileState(const char* path, uint16_t mask);
  static uint16_t GetFileState(const std::string& path, uint16_t mask);

  // Creates one folder: 0 when it exists or was made, -1 otherwise (errno 20 when the
  // path is something else).
  static int doMkdir(const char* path, mode_t mode);
  static int doMkdir(const std::string& path, mode_t mode);

  // Creates a folder with its missing parents ('\' counts as '/'): 0, 85, or 123 for null.
  static uint16_t MakeDir(const char* path, mode_t mode);
  static uint16_t MakeDir(const std::string& path, mode_t mode);

  // Deletes everything inside `dir` and keeps `dir`. A missing path or one that is not a
  // folder (a link to a folder included) gives 0 and is left alone.
  static uint16_t DeleteDirContents(const char* dir);
  static uint16_t DeleteDirContents(const std::string& dir);

  // Deletes a file, a link (not its target) or a whole tree. A missing path and a path
  // ending in "." or ".." give 0 and delete nothing.
  static uint16_t DeleteFileOrDir(const std::string& path);

  // Appends the names of the entries of `dir` whose whole name matches `pattern` (POSIX
  // extended, case-insensitive; null lists every entry) to `files` (not cleared). With
  // `filesOnly` folders are skipped; with `trailingQuery` the match may end early when
  // only '?' characters follow. 0, or 115 with an "ERR: " line.
  static uint16_t ListFilesInDir(const char* dir, const char* pattern, bool filesOnly, bool trailingQuery,
                                 std::vector<std::string>* files);
  static uint16_t ListFilesInDir(const std::string& dir, const char* pattern, bool filesOnly,
                                 bool trailingQuery, std::vector<std::string>* files);
  static uint16_t ListFilesInDir(const char* dir, const std::string& pattern, bool filesOnly,
                                 bool trailingQuery, std::vector<std::string>* files);
  static uint16_t ListFilesInDir(const std::string& dir, const std::string& pattern, bool filesOnly,
                                 bool trailingQuery, std::vector<std::string>* files);

  // Copies a file or a tree over `target` (an existing target is replaced). The same
  // path (also when written differently) gives 0 and copies nothing; a target inside the
  // source tree, or a source inside the target, gives 89 (errno 22).
  static uint16_t CopyFileOrDir(const std::string& source, const std::string& target);

  // Copies, then deletes the source.
  static uint16_t MoveFileOrDir(const std::string& source, const std::string& target);

  // Deletes the non-folder entries of `dir` whose whole name matches `pattern`.
  static uint16_t DeleteFilesFromDir(const char* dir, const char* pattern);
  static uint16_t DeleteFilesFromDir(const std::string& dir, const char* pattern);
};

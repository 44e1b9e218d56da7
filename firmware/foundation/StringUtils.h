#pragma once
// Operations on std::string used by setup storage, the data-file commands and the path
// utilities: trimming, case, the parts of a path, prefix and suffix tests, splitting,
// strict number parsing, temporary names and the current time as text.
//
// In-place operations change the string they are given and return it; the others return
// a new value. Number parsing answers an error row: 0 success, 115 ("undefined error")
// for every failure.
#include <cstdint>
#include <string>
#include <vector>

class StringUtils {
 public:
  StringUtils() = delete;

  // Removes the leading / trailing characters that belong to `set`; a string made only
  // of such characters is left unchanged.
  static std::string& TrimStart(std::string& s, const char* set);
  static std::string& TrimEnd(std::string& s, const char* set);
  // Removes leading / trailing white space (isspace); white space only becomes "".
  static std::string& TrimStart(std::string& s);
  static std::string& TrimEnd(std::string& s);
  static std::string& Trim(std::string& s);
  // tolower / toupper of each character; bytes above 127 stay as they are.
  static std::string& ToLower(std::string& s);
  static std::string& ToUpper(std::string& s);

  // The characters after the last '.' anywhere in the path ("" without a '.').
  static std::string GetFileExt(const std::string& path);
  static std::string GetFileExt(const char* path);  // throws std::logic_error for null
  // The characters after the last '/' (the whole path without one).
  static std::string GetFileName(const std::string& path);
  static std::string GetFileName(const char* path);  // throws std::logic_error for null
  // The path up to its last '/', a trailing '/' (not the first character) ignored; ""
  // when there is no such '/' or it is the first character.
  static std::string GetPathRoot(const std::string& path);
  static std::string GetPathRoot(const char* path);  // throws std::logic_error for null
  // The path with a '/' appended when not empty and not already ending in '/'.
  static std::string MakeDirPath(const std::string& path);
  static std::string MakeDirPath(const char* path);  // "" for null

  // Each byte as one wide character (no decoding); "" for null.
  static std::wstring StrToWStr(const char* text);
  // The local time through strftime (80 characters at most); null: "%Y/%m/%d %H:%M:%S".
  static std::string GetCurrTimeStr(const char* format = nullptr);
  // A new bare file name (no folder), unique within the process: six characters of
  // A-Z and 0-9 drawn at random. No file is created; the caller places it in its folder.
  static std::string GetTmpFileName();

  // True when neither text is null and `s` begins / ends with `prefix` / `suffix`. An
  // empty prefix or suffix matches every string.
  static bool IsStrStartWith(const char* s, const char* prefix);
  static bool IsStrEndWith(const char* s, const char* suffix);
  static bool IsStrStartWith(const std::string& s, const char* prefix);
  static bool IsStrEndWith(const std::string& s, const char* suffix);
  static bool IsStrStartWith(const std::string& s, const std::string& prefix);
  static bool IsStrEndWith(const std::string& s, const std::string& suffix);

  // Appends the pieces between separator characters to `parts` (not cleared): no empty
  // pieces from leading or repeated separators, one empty piece after a trailing
  // separator, one empty piece for an empty text.
  static void SplitString(const std::string& s, const char* separators, std::vector<std::string>& parts);

  // 0 when the text holds a number, else 115; `value` gets what the conversion produced
  // (0 for ""). With `whole`, only white space may follow the number. `base` as strtoul.
  // The unsigned and signed forms are 32 bits wide: larger magnitudes are range errors.
  static uint16_t ParseDouble(const std::string& s, double& value, bool whole);
  static uint16_t ParseULong(const std::string& s, uint32_t& value, int base, bool whole);
  static uint16_t ParseLong(const std::string& s, int32_t& value, int base, bool whole);
};

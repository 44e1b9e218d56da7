// String utilities: trimming, case, path parts, prefixes, splitting and strict numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/foundation/StringUtils.h"
#include "firmware/foundation/TextPattern.h"

namespace {

// The set forms strip only characters from the given set, and only at their own end. Chained,
// TrimStart then TrimEnd with "+-" turn "-+a+-" into "a+-" and then into "a".
TEST(StringTrim, SetAndWhiteSpaceForms) {
  std::string s = "___ab";
  EXPECT_EQ(StringUtils::TrimStart(s, "_"), "ab");
  s = "ab;;";
  EXPECT_EQ(StringUtils::TrimEnd(s, ";"), "ab");
  s = "___";  // every character in the set: unchanged
  EXPECT_EQ(StringUtils::TrimStart(s, "_"), "___");
  EXPECT_EQ(StringUtils::TrimEnd(s, "_"), "___");
  s = "-+a+-";
  EXPECT_EQ(StringUtils::TrimEnd(StringUtils::TrimStart(s, "+-"), "+-"), "a");

  // Unlike the set forms above, the whitespace Trim empties a string made only of blanks.
  s = "   ";
  EXPECT_EQ(StringUtils::Trim(s), "");
  // The whitespace forms treat space, tab, carriage return, line feed, vertical tab and form feed
  // as blanks, and keep the blank inside "a b".
  s = " \t a b \r\n";
  EXPECT_EQ(StringUtils::Trim(s), "a b");
  s = "\v x";
  EXPECT_EQ(StringUtils::TrimStart(s), "x");
  s = "x \f";
  EXPECT_EQ(StringUtils::TrimEnd(s), "x");
}

// Only ASCII letters change case; the two bytes above 0x7F, the digit, the dot and the space pass
// through as they are.
TEST(StringCase, AsciiOnly) {
  std::string s = "Setup1.TXT \xC4\xE4";
  EXPECT_EQ(StringUtils::ToLower(s), "setup1.txt \xC4\xE4");
  EXPECT_EQ(StringUtils::ToUpper(s), "SETUP1.TXT \xC4\xE4");
}

TEST(StringPaths, PartsOfAPath) {
  // Each row gives a path with the extension, file name and directory part expected of it. The
  // extension is what follows the last dot, so "file.tar.gz" gives "gz", and a trailing slash
  // leaves an empty file name.
  const struct {
    const char* path;
    const char* ext;
    const char* name;
    const char* root;
  } cases[] = {
      {"/a/b/c", "", "c", "/a/b"},
      {"/a/b/", "", "", "/a"},
      {"/a", "", "a", ""},
      {"abc", "", "abc", ""},
      {"/", "", "", ""},
      {"", "", "", ""},
      {"a/", "", "", ""},
      {"/a.b/c", "b/c", "c", "/a.b"},
      {"file.tar.gz", "gz", "file.tar.gz", ""},
      {"dir/README", "", "README", "dir"},
      {"/media/disk/SETUP1/INFO.TXT", "TXT", "INFO.TXT", "/media/disk/SETUP1"},
  };
  // Both overloads run on every row, so the const char* and std::string forms must give the same
  // three answers.
  for (const auto& c : cases) {
    EXPECT_EQ(StringUtils::GetFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(StringUtils::GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(StringUtils::GetPathRoot(c.path), c.root) << c.path;
    EXPECT_EQ(StringUtils::GetFileExt(std::string(c.path)), c.ext) << c.path;
    EXPECT_EQ(StringUtils::GetFileName(std::string(c.path)), c.name) << c.path;
    EXPECT_EQ(StringUtils::GetPathRoot(std::string(c.path)), c.root) << c.path;
  }
  // A null pointer throws std::logic_error for these three, whereas MakeDirPath below returns an
  // empty string and the prefix tests answer false for null.
  const char* null = nullptr;
  EXPECT_THROW(StringUtils::GetFileExt(null), std::logic_error);
  EXPECT_THROW(StringUtils::GetFileName(null), std::logic_error);
  EXPECT_THROW(StringUtils::GetPathRoot(null), std::logic_error);
}

TEST(StringPaths, DirectoryPaths) {
  // A slash is appended only when the path lacks one and is not empty; empty and null input give
  // an empty string, not "/".
  EXPECT_EQ(StringUtils::MakeDirPath("/tmp"), "/tmp/");
  EXPECT_EQ(StringUtils::MakeDirPath("/tmp/"), "/tmp/");
  EXPECT_EQ(StringUtils::MakeDirPath(""), "");
  EXPECT_EQ(StringUtils::MakeDirPath(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(StringUtils::MakeDirPath(std::string("TEMP")), "TEMP/");
}

TEST(StringTests, PrefixAndSuffix) {
  // Null on either side answers false, while an empty prefix or suffix answers true.
  const char* null = nullptr;
  EXPECT_FALSE(StringUtils::IsStrEndWith(null, "x"));
  EXPECT_FALSE(StringUtils::IsStrStartWith("x", null));
  EXPECT_FALSE(StringUtils::IsStrStartWith(std::string("x"), null));
  EXPECT_FALSE(StringUtils::IsStrEndWith(std::string("x"), null));
  EXPECT_TRUE(StringUtils::IsStrEndWith("abc", ""));
  EXPECT_TRUE(StringUtils::IsStrStartWith("abc", ""));
  EXPECT_TRUE(StringUtils::IsStrStartWith("SETUP12", "SETUP"));
  EXPECT_FALSE(StringUtils::IsStrStartWith("SET", "SETUP"));  // shorter than the prefix
  EXPECT_TRUE(StringUtils::IsStrEndWith("INFO.TXT", ".TXT"));
  EXPECT_FALSE(StringUtils::IsStrEndWith("TXT", ".TXT"));
  EXPECT_FALSE(StringUtils::IsStrEndWith("info.txt", ".TXT"));  // case counts
  EXPECT_TRUE(StringUtils::IsStrStartWith(std::string("abc"), "ab"));
  EXPECT_TRUE(StringUtils::IsStrEndWith(std::string("abc"), std::string("bc")));
  EXPECT_FALSE(StringUtils::IsStrStartWith(std::string("abc"), std::string("abcd")));
}

TEST(StringSplit, PiecesBetweenSeparators) {
  // The rows show the splitting rules. Any character of the separator string splits, and runs of
  // separators act as one. Leading separators yield no piece, a trailing separator yields a final
  // empty piece, and empty text gives one empty piece.
  const struct {
    const char* text;
    const char* separators;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b,", ",", {"a", "b", ""}},
      {"", ",", {""}},
      {",a", ",", {"a"}},
      {"a", ",", {"a"}},
      {"key: value", ": ", {"key", "value"}},
      {"a;b c", "; ", {"a", "b", "c"}},
      {",,,", ",", {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    StringUtils::SplitString(c.text, c.separators, parts);
    EXPECT_EQ(parts, c.pieces) << '"' << c.text << '"';
  }
  std::vector<std::string> kept{"old"};
  StringUtils::SplitString("x", ",", kept);  // appends, does not clear
  EXPECT_EQ(kept, (std::vector<std::string>{"old", "x"}));
}

TEST(StringNumbers, UnsignedAndSigned) {
  // With whole set, only blanks may follow the number: "12x" fails with it and succeeds without,
  // while "12 " passes. Base 0 reads a 0x prefix as hexadecimal and a leading 0 as octal, so "017"
  // gives 15.
  const struct {
    const char* text;
    int base;
    bool whole;
    uint16_t row;
    uint32_t value;
  } unsignedCases[] = {
      {"0", 10, true, 0, 0},
      {"", 10, false, 115, 0},
      {"x", 10, false, 115, 0},
      {"12x", 10, true, 115, 12},
      {"12x", 10, false, 0, 12},
      {"12 ", 10, true, 0, 12},
      {"  7", 10, true, 0, 7},
      {"0x1F", 16, true, 0, 31},
      {"0x1F", 0, true, 0, 31},
      {"017", 0, true, 0, 15},
      {"00", 10, true, 0, 0},
      {" ", 10, false, 115, 0},
      {"-", 10, false, 115, 0},
      {"--1", 10, false, 115, 0},
      {"4294967295", 10, true, 0, 4294967295u},
      {"4294967296", 10, true, 115, 4294967295u},  // beyond 32 bits
      {"-1", 10, true, 0, 4294967295u},            // as strtoul: negated
  };
  for (const auto& c : unsignedCases) {
    // Starting from 99 shows that the output is written on every row, failures included; a failure
    // leaves 0, the parsed prefix or the clamped maximum.
    uint32_t value = 99;
    EXPECT_EQ(StringUtils::ParseULong(c.text, value, c.base, c.whole), c.row) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }

  // Out-of-range text fails and is clamped to the nearest int32_t limit, so "2147483648" gives
  // 2147483647 with 115.
  const struct {
    const char* text;
    bool whole;
    uint16_t row;
    int32_t value;
  } signedCases[] = {
      {"-12", true, 0, -12},
      {"+5", true, 0, 5},
      {"-0", true, 0, 0},
      {"2147483647", true, 0, 2147483647},
      {"2147483648", true, 115, 2147483647},
      {"-2147483648", true, 0, INT32_MIN},
      {"-2147483649", true, 115, INT32_MIN},
      {"5;", true, 115, 5},
      {"abc", false, 115, 0},
  };
  for (const auto& c : signedCases) {
    int32_t value = 99;
    EXPECT_EQ(StringUtils::ParseLong(c.text, value, 10, c.whole), c.row) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(StringNumbers, Doubles) {
  // Overflow fails with HUGE_VAL kept in the output. "-1.5V" stores -1.5 in both modes but fails
  // only when the whole text must be a number.
  const struct {
    const char* text;
    bool whole;
    uint16_t row;
    double value;
  } cases[] = {
      {"0.0", true, 0, 0.0},
      {"1e400", true, 115, HUGE_VAL},
      {" ", true, 115, 0.0},
      {"", true, 115, 0.0},
      {"abc", false, 115, 0.0},
      {"2.5e3", true, 0, 2500.0},
      {"-1.5V", true, 115, -1.5},
      {"-1.5V", false, 0, -1.5},
      {" 3 ", true, 0, 3.0},
  };
  for (const auto& c : cases) {
    double value = 99.0;
    EXPECT_EQ(StringUtils::ParseDouble(c.text, value, c.whole), c.row) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST(StringMisc, WideTextTimeAndTemporaryNames) {
  // Each byte becomes one wide character of the same value, so 0xE9 stays 0xE9; a null pointer
  // gives an empty wide string.
  EXPECT_EQ(StringUtils::StrToWStr("a\xE9"), (std::wstring{L'a', static_cast<wchar_t>(0xE9)}));
  EXPECT_EQ(StringUtils::StrToWStr(nullptr), L"");

  // The default format gives a four-digit year, then two-digit fields joined by slashes and
  // colons; a format argument replaces it, and "%Y" gives four characters.
  EXPECT_TRUE(TextPattern(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)").matches(StringUtils::GetCurrTimeStr()));
  EXPECT_EQ(StringUtils::GetCurrTimeStr("%Y").size(), 4u);

  std::set<std::string> names;
  const TextPattern form("[A-Z0-9]{6}");
  // Two thousand draws must each be six upper-case letters or digits, and none may repeat; ASSERT
  // stops the test at the first bad name.
  for (int i = 0; i < 2000; ++i) {
    const std::string name = StringUtils::GetTmpFileName();
    ASSERT_TRUE(form.matches(name)) << name;
    ASSERT_TRUE(names.insert(name).second) << "repeated " << name;
  }
}

}  // namespace

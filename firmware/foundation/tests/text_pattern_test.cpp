/*
 * Checks TextPattern against std::regex as the reference. For each pattern and text, the wrapper's
 * whole-text match, search, captured groups and replace must agree with regex_match, regex_search
 * and regex_replace. A second test checks that an assigned copy still works after its source is
 * destroyed. It also checks that search fills the groups with the whole match and then each
 * capture, and that a malformed pattern throws std::regex_error.
 */
#include "firmware/foundation/TextPattern.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Each case against std::regex itself: the wrapper must answer as the standard library does.
struct Case {
  const char* pattern;
  const char* text;
};

const Case kCases[] = {
    {R"(\d{4}/\d\d/\d\d)", "2026/12/15"},
    {R"(\d{4}/\d\d/\d\d)", "x2026/12/15"},
    {R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)", "10.1.2.300"},
    {R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)", "10.1.2"},
    {R"re(value="([^"]*)")re", R"(<input value="a b" id="x">)"},
    {R"(a(b)?c)", "ac"},
    {"", ""},
    {"TOKEN", "token=TOKEN&x=TOKEN"},
};

}  // namespace

TEST(TextPatternTest, AnswersAsTheStandardLibrary) {
  for (const Case& c : kCases) {
    const std::regex re(c.pattern);
    const std::string text = c.text;
    const TextPattern p(c.pattern);
    EXPECT_EQ(p.matches(text), std::regex_match(text, re)) << c.pattern << " / " << c.text;
    EXPECT_EQ(p.search(text), std::regex_search(text, re)) << c.pattern << " / " << c.text;

    // The groups vector must hold m.size() entries. An optional group that took no part, as (b)
    // against "ac", compares equal to the empty m[1].str().
    std::smatch m;
    std::vector<std::string> groups;
    EXPECT_EQ(p.matches(text, groups), std::regex_match(text, m, re));
    ASSERT_EQ(groups.size(), m.size()) << c.pattern << " / " << c.text;
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(groups[i], m[i].str());

    EXPECT_EQ(p.search(text, groups), std::regex_search(text, m, re));
    ASSERT_EQ(groups.size(), m.size()) << c.pattern << " / " << c.text;
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_EQ(groups[i], m[i].str());

    // "$&" inserts each whole match, so the TOKEN row wraps both occurrences, since
    // std::regex_replace replaces every match by default.
    EXPECT_EQ(p.replace(text, "<$&>"), std::regex_replace(text, re, "<$&>")) << c.pattern << " / " << c.text;
  }
}

TEST(TextPatternTest, ACopyMatchesAloneAndABadPatternThrows) {
  std::vector<std::string> groups;
  // The source is assigned inside its own block, so it is destroyed before the copy is used.
  TextPattern copy("x");
  {
    const TextPattern original(R"((\w+)=(\d+))");
    copy = original;
  }
  ASSERT_TRUE(copy.search("key=42;", groups));
  EXPECT_EQ(groups, (std::vector<std::string>{"key=42", "key", "42"}));
  EXPECT_FALSE(copy.matches("key=42;"));
  EXPECT_THROW(TextPattern("(unclosed"), std::regex_error);
}

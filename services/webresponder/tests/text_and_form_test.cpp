// Form decoding and escaping.
#include <gtest/gtest.h>

#include "services/webresponder/FormInput.h"
#include "services/webresponder/WebText.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

struct FormCase {
  const char* body;
  std::vector<std::pair<std::string, std::string>> pairs;
};

TEST(FormInput, DecodesPairsAfterSplittingThem) {
  // Percent signs not followed by two hex digits are kept literally, and empty pairs are skipped.
  // %26 and %3D inside a value do not split it, because decoding happens after the split.
  const FormCase cases[] = {
      {"a=%41", {{"a", "A"}}},
      {"a=b+c", {{"a", "b c"}}},
      {"a=%2B1", {{"a", "+1"}}},
      {"a=%", {{"a", "%"}}},
      {"a=%4", {{"a", "%4"}}},
      {"a=%zz", {{"a", "%zz"}}},
      {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a", {{"a", ""}}},
      {"=x", {{"", "x"}}},
      {"v=x%26y%3Dz&w=1", {{"v", "x&y=z"}, {"w", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const FormPairs got = decodeForm(c.body);
    ASSERT_EQ(got.size(), c.pairs.size()) << c.body;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.pairs[i].first) << c.body;
      EXPECT_EQ(got[i].value, c.pairs[i].second) << c.body;
    }
  }
  // A name without '=' gets an empty value and hasEquals false.
  EXPECT_FALSE(decodeForm("a")[0].hasEquals);
}

TEST(FormInput, AFieldNamedTwiceHasNoValue) {
  struct Case {
    const char* body;
    const char* password;  // null: no value
    bool repeated;
  };
  const Case cases[] = {
      {"userName=admin&password=goodpw1&token=t", "goodpw1", false},
      {"password=goodpw1&password=x&token=t", nullptr, true},
      {"password=goodpw1&pass%77ord=x", nullptr, true},
      {"password=goodpw1&password", nullptr, true},
      {"token=t&token=t&password=goodpw1", "goodpw1", true},
      {"userName=admin", nullptr, false},
  };
  for (const auto& c : cases) {
    const FormPairs form = decodeForm(c.body);
    const std::string* value = formValue(form, "password");
    EXPECT_EQ(value == nullptr ? "(none)" : *value, c.password == nullptr ? "(none)" : c.password) << c.body;
    EXPECT_EQ(hasRepeatedName(form), c.repeated) << c.body;
  }
  EXPECT_TRUE(hasControlCharacter(std::string("goodpw1\0x", 9)));
  // NUL and DEL count as control characters. A space and a byte above 0x7f do not.
  EXPECT_TRUE(hasControlCharacter("a\x7f"));
  EXPECT_FALSE(hasControlCharacter("a b-\xe9"));
}

TEST(FormInput, ReadsContentLengthBytesAndRefusesLargeBodies) {
  TestRequest shortBody("/x", "POST", "a=1");
  // CONTENT_LENGTH asks for 10 bytes, but only the 3 available are returned.
  shortBody.params["CONTENT_LENGTH"] = "10";
  EXPECT_EQ(fcgi_read_std_input(shortBody), "a=1");
  TestRequest noLength("/x", "GET");
  EXPECT_EQ(fcgi_read_std_input(noLength), "");
  TestRequest large("/x", "POST", std::string(20000, 'a'));
  // An oversized body gives no value, and nothing is read from the input, so pos stays 0.
  EXPECT_FALSE(fcgi_read_std_input(large).has_value());
  EXPECT_EQ(large.pos, 0u);
}

TEST(WebText, EscapesForEachContext) {
  struct Case {
    const char* in;
    const char* html;
    const char* js;
  };
  const Case cases[] = {
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;", "\\x3cb\\x3e\\x26\\x22\\x27"},
      {"</script>", "&lt;/script&gt;", "\\x3c/script\\x3e"},
      {"a\nb\\", "a\nb\\", "a\\x0ab\\x5c"},
      {"\xe9t\xe9", "\xe9t\xe9", "\\xe9t\\xe9"},
      {"plain 1.2", "plain 1.2", "plain 1.2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeHtml(c.in), c.html);
    // Attribute escaping gives the same output as HTML escaping for each case.
    EXPECT_EQ(escapeAttr(c.in), c.html);
    // In the JavaScript form, markup characters, quotes, newline, backslash and bytes above 0x7f
    // become \x escapes, while plain text passes through unchanged.
    EXPECT_EQ(escapeJsString(c.in), c.js);
  }
}

}  // namespace

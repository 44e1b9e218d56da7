#pragma once
// A compiled regular expression (ECMAScript grammar, as std::regex by default) behind a
// small header: the files that match text against a pattern do not each compile the
// regular-expression templates of the standard library.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextPattern {
 public:
  // Throws std::regex_error for a malformed pattern, as std::regex does.
  explicit TextPattern(std::string_view pattern);
  ~TextPattern();
  TextPattern(const TextPattern&);
  TextPattern& operator=(const TextPattern&);
  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;

  // The whole text matches (std::regex_match).
  bool matches(std::string_view text) const;
  // The whole text matches; `groups` receives the whole match and then each group
  // (empty for a group that took no part), as std::smatch holds them.
  bool matches(std::string_view text, std::vector<std::string>& groups) const;
  // A part of the text matches (std::regex_search): the first match and its groups.
  bool search(std::string_view text) const;
  bool search(std::string_view text, std::vector<std::string>& groups) const;
  // Every match replaced by `format` ($1, $& ...; std::regex_replace).
  std::string replace(std::string_view text, std::string_view format) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

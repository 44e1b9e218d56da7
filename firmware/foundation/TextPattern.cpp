/*
 * Keeps a std::regex in a heap-held Compiled, so the header needs no <regex>. Copying duplicates
 * the compiled expression. Moving hands over the pointer and leaves the source with a null
 * `compiled_`. Every match, search and replace method dereferences that pointer, so a moved-from
 * pattern may only be assigned to or destroyed.
 */
#include "firmware/foundation/TextPattern.h"

#include <iterator>
#include <regex>

struct TextPattern::Compiled {
  std::regex re;
};

namespace {

using Match = std::match_results<std::string_view::const_iterator>;

// The first match of `re` in the text (or the whole text when `whole`), with its groups.
bool findMatch(std::string_view text, const std::regex& re, bool whole, std::vector<std::string>& groups) {
  Match m;
  const bool found = whole ? std::regex_match(text.begin(), text.end(), m, re)
                           : std::regex_search(text.begin(), text.end(), m, re);
  // The groups are cleared on every call. After a failed match `m` is empty, so the vector stays
  // empty.
  groups.clear();
  for (const auto& g : m) groups.emplace_back(g.str());
  return found;
}

}  // namespace

TextPattern::TextPattern(std::string_view pattern)
    : compiled_(std::make_unique<Compiled>(Compiled{std::regex(pattern.begin(), pattern.end())})) {}
TextPattern::~TextPattern() = default;
TextPattern::TextPattern(const TextPattern& other)
    : compiled_(other.compiled_ ? std::make_unique<Compiled>(*other.compiled_) : nullptr) {}
TextPattern& TextPattern::operator=(const TextPattern& other) {
  if (this != &other) compiled_ = other.compiled_ ? std::make_unique<Compiled>(*other.compiled_) : nullptr;
  return *this;
}
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

bool TextPattern::matches(std::string_view text) const {
  return std::regex_match(text.begin(), text.end(), compiled_->re);
}

bool TextPattern::matches(std::string_view text, std::vector<std::string>& groups) const {
  return findMatch(text, compiled_->re, true, groups);
}

bool TextPattern::search(std::string_view text) const {
  return std::regex_search(text.begin(), text.end(), compiled_->re);
}

bool TextPattern::search(std::string_view text, std::vector<std::string>& groups) const {
  return findMatch(text, compiled_->re, false, groups);
}

std::string TextPattern::replace(std::string_view text, std::string_view format) const {
  std::string out;
  // The format is passed as std::string to the regex_replace overload. Text outside the matches is
  // copied through, so a text with no match comes back unchanged.
  std::regex_replace(std::back_inserter(out), text.begin(), text.end(), compiled_->re, std::string(format));
  return out;
}

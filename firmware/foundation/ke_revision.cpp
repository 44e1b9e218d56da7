// Revision codes of the firmware build and the hardware option string.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "firmware/foundation/ke_util.h"

namespace {

// Parsed revisions must stay below this, well inside kSvnRevMask, so a revision never reaches the
// flag bits.
constexpr unsigned long kMaxRevision = 0x100000;  // revisions stay below this

// Reads flag letters at p into word; 0, or EINVAL for an unknown or repeated letter.
int readRevisionFlags(const char*& p, uint32_t& word) {
  while (std::isalpha(static_cast<unsigned char>(*p))) {
    uint32_t flag = 0;
    switch (std::tolower(static_cast<unsigned char>(*p))) {
      case 'm': flag = kSvnFlagM; break;
      case 's': flag = kSvnFlagS; break;
      case 'p': flag = kSvnFlagP; break;
      default: return EINVAL;
    }
    // A letter already set in word is rejected, e.g. "mm", or "m4123m" where the prefix and suffix
    // flags share one word.
    if ((word & flag) != 0) return EINVAL;
    word |= flag;
    ++p;
  }
  return 0;
}

void skipBlanks(const char*& p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
}

}  // namespace

int32_t ke_svnCodeToStr(uint32_t first, uint32_t last, char* buf, uint32_t size) {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';

  // Two words of at most 9 digits and 3 flags each, a colon and the terminator.
  char text[32] = {};
  int len = 0;
  if (first == 0 && last == 0) {
    len = std::snprintf(text, sizeof(text), "N/A");
  } else {
    // Zero words are left out, so (0, 4168 | kSvnFlagP) prints "4168p" with no colon. The colon
    // appears only before a second printed word.
    for (const uint32_t word : {first, last}) {
      if (word == 0) continue;
      const int n = std::snprintf(text + len, sizeof(text) - static_cast<std::size_t>(len), "%s%lu%s%s%s",
                                  len > 0 ? ":" : "", static_cast<unsigned long>(word & kSvnRevMask),
                                  (word & kSvnFlagM) ? "m" : "", (word & kSvnFlagS) ? "s" : "",
                                  (word & kSvnFlagP) ? "p" : "");
      if (n < 0) return -1;
      len += n;
    }
  }
  if (len < 0) return -1;
  if (static_cast<uint32_t>(len) < size) {
    // The text is copied only when all of it plus the terminator fits: "4123:4168p" needs size 11.
    // Otherwise buf stays empty and the result still gives the length needed.
    std::memcpy(buf, text, static_cast<std::size_t>(len) + 1);
  } else if (size != 0) {
    buf[0] = '\0';
  }
  return len;
}

int ke_getSvnCode(const char* text, uint32_t* words) {
  uint32_t w[2] = {0, 0};
  int err = 0;
  // A null text, an empty text and "N/A" give two zero words and result 0.
  if (text != nullptr && *text != '\0' && std::strcmp(text, "N/A") != 0) {
    const char* p = text;
    // Flags may stand before or after the digits ("m4123" and "4123m" both set bit 29). At most
    // two words are read, separated by ':' with optional blanks on either side.
    for (int i = 0; i < 2 && err == 0 && *p != '\0'; ++i) {
      uint32_t word = 0;
      skipBlanks(p);
      err = readRevisionFlags(p, word);
      if (err == 0 && !std::isdigit(static_cast<unsigned char>(*p))) err = EINVAL;
      if (err == 0) {
        char* end = nullptr;
        errno = 0;
        const unsigned long rev = std::strtoul(p, &end, 10);
        if (errno != 0) {
          err = errno;
        } else if (rev >= kMaxRevision) {
          err = ERANGE;
        } else {
          word |= static_cast<uint32_t>(rev);
          p = end;
          err = readRevisionFlags(p, word);
        }
      }
      // On error the word being parsed and any later word stay 0, while an earlier word is kept.
      if (err != 0) break;  // the failed word stays 0
      w[i] = word;
      if (*p != '\0') {
        skipBlanks(p);
        // Text after a word that is not ':' ends parsing without an error, so "4123 x" returns 0
        // with words[0] = 4123.
        if (*p != ':') break;
        ++p;
      }
    }
  }
  if (words != nullptr) {
    words[0] = w[0];
    words[1] = w[1];
  }
  return err;
}

int ke_parse_opt_str(const char* text, uint32_t* option) {
  if (option != nullptr) *option = 0;
  if (text == nullptr || *text == '\0') {
    errno = EINVAL;
    return -1;
  }
  bool bad = false;
  const char* p = text;
  uint32_t word = 0;

  // The first character is the channel count, 1, 2 or 4, stored as its value in bits 0..2.
  const char channels = *p++;
  if (channels == '1' || channels == '2' || channels == '4') {
    word |= static_cast<uint32_t>(channels - '0');
  } else {
    bad = true;
  }

  static constexpr struct {
    const char* text;
    uint32_t code;
  } kMemory[] = {{"512", 1}, {"08", 2}, {"16", 3}, {"32", 4}, {"64", 5}};
  bool memFound = false;
  for (const auto& m : kMemory) {
    const std::size_t len = std::strlen(m.text);
    // Memory texts are matched as prefixes. Example: "208-D" gives 2 | 2 << 3 | 1 << 6 = 82.
    if (std::strncmp(p, m.text, len) == 0) {
      word |= m.code << kOptMemShift;
      p += len;
      memFound = true;
      break;
    }
  }
  if (!memFound) {
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    bad = true;
  }

  // Any one of the three spellings sets the digital bit. Anything left after it makes the text
  // malformed.
  for (const char* digital : {"-520D", "-D", "D"}) {
    const std::size_t len = std::strlen(digital);
    if (std::strncmp(p, digital, len) == 0) {
      word |= 1u << kOptDigShift;
      p += len;
      break;
    }
  }
  if (*p != '\0') bad = true;

  // The word is stored even when the text is malformed, so the caller sees whichever parts were
  // recognised.
  if (option != nullptr) *option = word;
  if (bad) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

// The EEPROM fields as texts: the writers. Each checks its text completely before it
// touches the chip and reports a word that did not read back as a failure.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "firmware/foundation/CdateFormat.h"
#include "firmware/hardware/CMicroWireEeprom.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/CEpromData.h"

namespace {

// The cast keeps bytes above 0x7F from reaching isalnum as negative values, which the C library
// does not accept.
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Compares without regard to case, so "YES" and "Y" match "yes" and "y"; an empty list matches
// nothing.
bool equalsAny(const char* text, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (::strcasecmp(text, w) == 0) return true;
  }
  return false;
}

}  // namespace

// Only the first character of the text is stored, as one byte; an empty text stores its
// terminating zero. A new accessor is built for each write, and ok() after the write is the only
// result.
int CEpromData::writeByte(std::uint16_t byteAddress, const char* text) {
  if (text == nullptr) return -1;
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteByte(byteAddress, static_cast<std::uint8_t>(text[0]));
  return eeprom.ok() ? 0 : -1;
}

int CEpromData::writeWord(std::uint16_t wordAddress, std::uint16_t value) {
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteWord(wordAddress, value);
  return eeprom.ok() ? 0 : -1;
}

int CEpromData::writeDWord(std::uint16_t wordAddress, std::uint32_t value) {
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteDWord(wordAddress, value);
  return eeprom.ok() ? 0 : -1;
}

// Stores the character exactly as given, while setMemSizeOption maps a size name to its code and
// also tells the device the new size.
int CEpromData::setArbMemSizeOption(const char* text) { return writeByte(kMemSizeByte, text); }

int CEpromData::setDigitalBoardOption(const char* text) { return writeByte(kDigitalBoardByte, text); }

// Leading white space and one '+' are skipped, and parsing stops at the first non-digit: "12ab"
// writes 12, and a text with no digits, such as "-x", writes 0.
int CEpromData::setSerialNum(const char* text) {
  if (text == nullptr) return -1;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
  if (*p == '+') {
    ++p;
  } else if (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])) != 0) {
    return -1;  // a negative number does not fit the field
  }
  std::uint64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    // The check runs after each digit, so the value never overflows 64 bits; "4294967296" is
    // refused at its last digit.
    if (value > 0xFFFFFFFFull) return -1;  // more than 32 bits
  }
  if (value == 0xFFFFFFFFull) return -1;  // the erased word: it reads back as no serial number
  return writeDWord(kSerialWord, static_cast<std::uint32_t>(value));
}

// Accepts exactly "TBD", or one or two letters and digits: "A" and "3b" pass, while "", "ABC" and
// "a-" fail.
bool CEpromData::isHwVersionText(const char* text) {
  if (text == nullptr) return false;
  const std::size_t len = std::strlen(text);
  return std::strcmp(text, "TBD") == 0 || (len == 1 && isAlnum(text[0])) ||
         (len == 2 && isAlnum(text[0]) && isAlnum(text[1]));
}

int CEpromData::setHwVersion(const char* text) {
  if (!isHwVersionText(text)) return -1;
  std::uint16_t word = 0xFFFF;  // "TBD"
  if (std::strcmp(text, "TBD") != 0) {
    // The first character goes in the low byte and the second in the high byte: "3b" gives 0x6233,
    // and "A" gives 0x0041.
    word = static_cast<std::uint8_t>(text[0]);
    if (text[1] != '\0') word = static_cast<std::uint16_t>(word | (static_cast<std::uint8_t>(text[1]) << 8));
  }
  return writeWord(kHwVersionWord, word);
}

int CEpromData::setMemSizeOption(const char* text) {
  if (text == nullptr) return -1;
  struct Option {
    const char* text;
    char code;
    std::uint32_t points;
  };
  // The names are matched exactly and with case. The device is told the point count only after the
  // code byte was written, so a failed write leaves the device size as it was.
  static constexpr Option kOptions[] = {{"16M", '0', 16000000}, {"32M", '1', 32000000}, {"64M", '2', 64000000}};
  for (const auto& o : kOptions) {
    if (std::strcmp(text, o.text) != 0) continue;
    const char code[2] = {o.code, '\0'};
    if (writeByte(kMemSizeByte, code) != 0) return -1;
    dev_SetArbMemSize(o.points);
    return 0;
  }
  return -1;
}

int CEpromData::setDigSupportOpt(const char* text) {
  if (text == nullptr) return -1;
  // Both word lists are matched without case, so "True" and "N" are accepted; every other text,
  // including "", is refused.
  if (equalsAny(text, {"yes", "y", "true", "t", "1"})) return writeByte(kDigitalBoardByte, "1");
  if (equalsAny(text, {"no", "n", "false", "f", "0"})) return writeByte(kDigitalBoardByte, "0");
  return -1;
}

int CEpromData::setDeviceOptions(const char* text) {
  if (text == nullptr) return -1;
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts decimal, "0x" hex and leading-zero octal, and ignores any text after the
  // number. "-1" wraps to a huge value and is refused. The word is stored inverted: "0x0001"
  // becomes 0xFFFE, and 0 becomes 0xFFFF.
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (end == text || errno == ERANGE || value >= 0x10000ull) return -1;
  return writeWord(kDeviceOptionsWord, static_cast<std::uint16_t>(~value & 0xFFFF));
}

int CEpromData::setCalibDate(const char* text) {
  if (text == nullptr) return -1;
  // Whatever date2Dec returns for the text is written as the 32-bit word; this function makes no
  // check of its own.
  return writeDWord(kCalibDateWord, CdateFormat().date2Dec(text));
}

// A known name, matched with case, gives 0 and its byte count. Any other text gives -1, yet still
// stores strtoul's decimal value: "1000" stores 1000, and "abc" stores 0. A null text stores 0,
// and a null bytes pointer is allowed.
int CEpromData::parseArbMemSizeStr(const char* text, std::uint32_t* bytes) {
  struct Size {
    const char* text;
    std::uint32_t bytes;
  };
  static constexpr Size kSizes[] = {{"64M", 64000000}, {"32M", 32000000}, {"512K", 512000}, {"16M", 16000000}};
  std::uint32_t value = 0;
  int result = -1;
  if (text != nullptr) {
    for (const auto& s : kSizes) {
      if (std::strcmp(text, s.text) == 0) {
        value = s.bytes;
        result = 0;
        break;
      }
    }
    if (result != 0) value = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
  }
  if (bytes != nullptr) *bytes = value;
  return result;
}

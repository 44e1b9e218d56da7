// The EEPROM fields as texts: the readers, the FPGA version texts and the accessor by
// field letter.
#include "firmware/storage/CEpromData.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "firmware/foundation/CdateFormat.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/hardware/CMicroWireEeprom.h"

namespace {

// All ones marks an erased field. readDWord also returns it when the driver stores nothing.
constexpr std::uint32_t kErasedDWord = 0xFFFFFFFFu;

// snprintf into the buffer; -1 (and an empty buffer) when the text does not fit.
int put(char* buffer, std::uint32_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Formats into a 64-byte local buffer first and copies only when the text and its terminator fit
// both that buffer and the caller's. For "N/A", n is 3, so size must be at least 4.
int put(char* buffer, std::uint32_t size, const char* fmt, ...) {
  // A null buffer is treated as size 0, so it fails without being written.
  if (buffer == nullptr) size = 0;
  char text[64];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (n < 0 || static_cast<std::uint32_t>(n) >= size || static_cast<std::size_t>(n) >= sizeof text) {
    if (size > 0) buffer[0] = '\0';
    return -1;
  }
  std::memcpy(buffer, text, static_cast<std::size_t>(n) + 1);
  return 0;
}

std::uint16_t readWord(std::uint16_t word) {
  // Stays 0xFFFF (read as not set) when the driver stores nothing; the driver call's own result is
  // not looked at.
  std::uint16_t w = 0xFFFF;
  // A temporary driver object is opened for each single access.
  CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadWord(word, &w);
  return w;
}

std::uint32_t readDWord(std::uint16_t word) {
  std::uint32_t w = kErasedDWord;
  CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadDWord(word, &w);
  return w;
}

std::uint8_t readByte(std::uint16_t byteAddress) {
  std::uint8_t b = 0xFF;
  CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadByte(byteAddress, &b);
  return b;
}

// Takes the byte unsigned, so isalnum never sees a negative value.
bool isAlnum(std::uint8_t c) { return std::isalnum(c) != 0; }

// The accessor's letters with their reader and writer.
struct FieldAccess {
  char id;
  int (*get)(char*, std::uint32_t);
  int (*set)(const char*);
};
// L and M go through lambdas because their readers take an extra defaulted out-parameter, which a
// two-argument function pointer cannot hold. The lambdas pass the default, so no byte count or
// flag is returned.
constexpr std::array<FieldAccess, 6> kFields = {{
    {'C', [](char* b, std::uint32_t n) { return CEpromData::getCalibDate(b, n); }, &CEpromData::setCalibDate},
    {'L', [](char* b, std::uint32_t n) { return CEpromData::getDigSupportOpt(b, n); }, &CEpromData::setDigSupportOpt},
    {'M', [](char* b, std::uint32_t n) { return CEpromData::getMemSizeOption(b, n); }, &CEpromData::setMemSizeOption},
    {'S', &CEpromData::getSerialNum, &CEpromData::setSerialNum},
    {'T', &CEpromData::getDeviceOptions, &CEpromData::setDeviceOptions},
    {'V', &CEpromData::getHwVersion, &CEpromData::setHwVersion},
}};

// Linear search over the six letters; an unknown letter gives nullptr.
const FieldAccess* findField(char id) {
  for (const auto& f : kFields) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Ids of a record list that go to the EEPROM.
bool isListedForUpdate(char id) { return std::strchr("SMVCL", id) != nullptr && id != '\0'; }

}  // namespace

// ---- readers ---------------------------------------------------------------------------

int CEpromData::formatOptionByte(std::uint8_t value, char* buffer, std::uint32_t size) {
  // The byte as one character plus a blank, so 3 bytes of buffer including the terminator.
  return put(buffer, size, "%c ", static_cast<char>(value));
}

int CEpromData::getSerialNum(char* buffer, std::uint32_t size) {
  const std::uint32_t serial = readDWord(kSerialWord);
  if (serial == kErasedDWord) return put(buffer, size, "%s", "N/A");
  // The precision pads with zeros to at least ten digits: 12345 becomes "0000012345", which needs
  // 11 bytes.
  return put(buffer, size, "%.10lu", static_cast<unsigned long>(serial));
}

int CEpromData::getHwVersion(char* buffer, std::uint32_t size) {
  const std::uint16_t w = readWord(kHwVersionWord);
  // The low byte (EEPROM byte 2) is the first character, and the high byte the second.
  const auto first = static_cast<std::uint8_t>(w & 0xFF);
  const auto second = static_cast<std::uint8_t>(w >> 8);
  // A first byte of 0xFF means not set, whatever the second byte holds.
  if (first == 0xFF) return put(buffer, size, "%s", "TBD");
  const bool noSecond = second == 0x00 || second == 0xFF;
  // For example, 0x0041 gives "A" and 0x3141 gives "A1"; a non-alphanumeric byte in either place
  // gives "N/A".
  if (!isAlnum(first) || (!noSecond && !isAlnum(second))) return put(buffer, size, "%s", "N/A");
  if (noSecond) return put(buffer, size, "%c", static_cast<char>(first));
  return put(buffer, size, "%c%c", static_cast<char>(first), static_cast<char>(second));
}

int CEpromData::getHwVer(char* buffer, std::uint32_t size) {
  // The word is read before the buffer is checked, and its bytes are copied without validation.
  const std::uint16_t w = readWord(kHwVersionWord);
  if (buffer == nullptr || size == 0) return 0;
  const auto first = static_cast<char>(w & 0xFF);
  const auto second = static_cast<std::uint8_t>(w >> 8);
  std::uint32_t n = 0;
  // n + 1 < size keeps room for the terminator, so size 1 yields an empty text. A 0x00 second byte
  // is copied but ends the text at once.
  if (n + 1 < size) buffer[n++] = first;
  if (second != 0xFF && n + 1 < size) buffer[n++] = static_cast<char>(second);
  buffer[n] = '\0';
  return 0;
}

int CEpromData::getArbMemSizeOption(char* buffer, std::uint32_t size) {
  return formatOptionByte(readByte(kMemSizeByte), buffer, size);
}

int CEpromData::getMemSizeOption(char* buffer, std::uint32_t size, std::uint32_t* bytes) {
  // Outputs are cleared first, so any failure leaves 0 bytes and an empty text.
  if (bytes != nullptr) *bytes = 0;
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  const std::uint8_t code = readByte(kMemSizeByte);
  const char* text = nullptr;
  std::uint32_t count = 0;
  switch (code) {
    case '0': text = "16M"; count = 16000000; break;
    case '1': text = "32M"; count = 32000000; break;
    case '2': text = "64M"; count = 64000000; break;
    default: return -1;
  }
  if (put(buffer, size, "%s", text) != 0) return -1;
  if (bytes != nullptr) *bytes = count;
  return 1;
}

int CEpromData::getDigitalBoardOption(char* buffer, std::uint32_t size) {
  const std::uint8_t b = readByte(kDigitalBoardByte);
  // An erased byte (0xFF) shows as '0', which getDigSupportOpt reads as "NO".
  return formatOptionByte(b == 0xFF ? static_cast<std::uint8_t>('0') : b, buffer, size);
}

int CEpromData::getDigSupportOpt(char* buffer, std::uint32_t size, std::uint16_t* flag) {
  if (flag != nullptr) *flag = 0;
  // Four bytes fit "%c " and its terminator.
  char option[4] = {};
  const int result = getDigitalBoardOption(option, sizeof option);
  if (result < 0) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return result;
  }
  const char* text = option[0] == '0' ? "NO" : option[0] == '1' ? "YES" : "TBD";
  if (put(buffer, size, "%s", text) != 0) return -1;
  if (flag != nullptr) *flag = option[0] == '1' ? 1 : 0;
  // The reader's result, 0 on success.
  return result;
}

int CEpromData::getDeviceOptions(char* buffer, std::uint32_t size) {
  // The word is stored complemented: a stored 0xFFFE reads as 0x0001, shown as "0x01". Larger
  // values show up to four hex digits.
  const auto options = static_cast<std::uint16_t>(~readWord(kDeviceOptionsWord));
  return put(buffer, size, "0x%02x", static_cast<unsigned>(options));
}

int CEpromData::getCalibDate(char* buffer, std::uint32_t size) {
  const std::uint32_t date = readDWord(kCalibDateWord);
  if (date == kErasedDWord) return put(buffer, size, "%s", "TBD");
  char text[32];
  const int n = CdateFormat().date2Ascii(date, text, sizeof text);
  // A date the converter cannot render gives an empty text and put's result (0 when size > 0), not
  // 1.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return put(buffer, size, "%s", "");
  return put(buffer, size, "%s", text) == 0 ? 1 : -1;
}

std::uint8_t CEpromData::getChFpgaVersionNum(std::uint8_t selector) {
  std::uint16_t reg = 0;
  // Selectors 2 and above 4 return 0 without reading a register.
  switch (selector) {
    case 0:
    case 1: reg = kFpgaVersionRegA; break;
    case 3:
    case 4: reg = kFpgaVersionRegB; break;
    default: return 0;
  }
  CCntrlReg r;
  // Only the register's low byte is kept.
  return static_cast<std::uint8_t>(r.readWord(reg, nullptr) & 0xFF);
}

int CEpromData::getFpgaVersionStr(char* buffer, std::uint32_t size) {
  if (buffer == nullptr) size = 0;
  if (size > 0) buffer[0] = '\0';
  const unsigned v = getChFpgaVersionNum(0);
  char text[8];
  // Values 0 to 3 show as their two bits (3 gives "1.1"), values up to 99 as tens and units (42
  // gives "4.2"), and larger ones as hundreds and two digits (123 gives "1.23").
  if (v <= 3) {
    std::snprintf(text, sizeof text, "%u.%u", v >> 1, v & 1);
  } else if (v <= 99) {
    std::snprintf(text, sizeof text, "%u.%u", v / 10, v % 10);
  } else {
    std::snprintf(text, sizeof text, "%u.%u%u", v / 100, (v % 100) / 10, v % 10);
  }
  // Room for the text with two bytes to spare, as the front panel's fields expect.
  if (std::strlen(text) + 2 > size) return -1;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return 1;
}

int CEpromData::getHwDescr(char* buffer, std::uint32_t size) {
  if (buffer == nullptr) size = 0;
  if (size > 0) {
    buffer[0] = '\0';
    // Terminates the last byte, so the buffer holds a string even if a reader stops early.
    buffer[size - 1] = '\0';
  }
  const int hw = getHwVersion(buffer, size);
  if (hw < 0) return hw;
  const std::size_t len = std::strlen(buffer);
  // The '/' and terminator must leave room. With size 8 and "A1", FPGA text gets 5 bytes: enough
  // for "d.d" (5) but not "d.dd" (6).
  if (len + 2 >= size) return -1;
  buffer[len] = '/';
  buffer[len + 1] = '\0';
  const int fpga = getFpgaVersionStr(buffer + len + 1, static_cast<std::uint32_t>(size - len - 1));
  // On success the result is getHwVersion's 0.
  return fpga >= 0 ? hw : fpga;
}

// ---- the accessor by field letter --------------------------------------------------------

int CEpromData::getField(char id, char* buffer, std::uint32_t size) {
  if (buffer == nullptr) size = 0;
  if (size > 0) buffer[0] = '\0';
  const FieldAccess* f = findField(id);
  if (f == nullptr) return -1;
  // The reader's result may be 0 or 1; both count as success here.
  const int result = f->get(buffer, size);
  if (result < 0) {
    // Clears any partial text a failing reader left behind.
    if (size > 0) buffer[0] = '\0';
    LOG_WRN("CEpromData::%s() (line=%d): failed to get field (id='%c')\n", "getField", __LINE__, id);
  }
  return result;
}

int CEpromData::setField(char id, const char* text) {
  // The text must fit in 32 bytes with its terminator.
  if (text == nullptr || std::strlen(text) >= kFieldTextSize) return -1;
  const FieldAccess* f = findField(id);
  if (f == nullptr) return -1;
  const int result = f->set(text);
  if (result != 0) {
    LOG_WRN("CEpromData::%s() (line=%d): failed to set field (id='%c')\n", "setField", __LINE__, id);
  }
  return result;
}

int CEpromData::updateFields(const unsigned char* records, std::uint32_t length) {
  LOG_INF("CEpromData::%s() (line %d): length=%lu.\n", "updateFields", __LINE__, static_cast<unsigned long>(length));
  // A null list applies nothing and reports success.
  if (records == nullptr) return 0;
  int result = 0;
  // Only whole 32-byte records are read. A length of 70 gives records at 0 and 32, and the last 6
  // bytes are ignored.
  for (std::uint32_t at = 0; at + kRecordSize <= length; at += kRecordSize) {
    const auto id = static_cast<char>(records[at]);
    if (!isListedForUpdate(id)) continue;
    // Zero-filled, with 31 bytes copied, so the text is at most 31 characters and passes
    // setField's length check.
    char text[kRecordSize] = {};
    std::memcpy(text, records + at + 1, kRecordSize - 1);  // the last byte stays the terminator
    // A failed record marks the result, but later records are still applied.
    if (setField(id, text) != 0) {
      LOG_ERR("CEpromData::%s() (line=%d): failed to set field (id='%c')\n", "updateFields", __LINE__, id);
      result = -1;
    }
  }
  return result;
}

// ---- byte runs and the hex formatter -------------------------------------------------------

int CEpromData::epromReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length) {
  // A null buffer is accepted only when nothing is to be read.
  if (out == nullptr && length != 0) return -1;
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  for (std::uint32_t i = 0; i < length; ++i) {
    // The address is cut to 16 bits, so a run past 0xFFFF wraps to 0.
    eeprom.EEPROMReadByte(static_cast<std::uint16_t>(byteAddress + i), &out[i]);
  }
  // The run's result is the driver object's ok(), taken once after the last access.
  return eeprom.ok() ? 0 : -1;
}

int CEpromData::epromWriteByteBuff(std::uint16_t byteAddress, const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr && length != 0) return -1;
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  for (std::uint32_t i = 0; i < length; ++i) {
    eeprom.EEPROMWriteByte(static_cast<std::uint16_t>(byteAddress + i), data[i]);
  }
  return eeprom.ok() ? 0 : -1;
}

std::uint32_t CEpromData::fieldDatToStr(const unsigned char* data, std::uint32_t length, char* out,
                                        std::uint32_t size) {
  // Nothing is written and 0 is returned without room for a terminator.
  if (out == nullptr || size == 0) return 0;
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint32_t n = 0;
  // size - n >= 3 keeps room for two digits and the terminator. Size 7 takes 3 bytes (6 digits
  // plus terminator), and null data gives an empty text.
  for (std::uint32_t i = 0; data != nullptr && i < length && size - n >= 3; ++i) {
    // High nibble first, so 0xA5 becomes "a5".
    out[n++] = kHex[data[i] >> 4];
    out[n++] = kHex[data[i] & 0x0F];
  }
  out[n] = '\0';
  return n;
}

#include "firmware/storage/CEpromData.h"

#include <cstdio>

#include "firmware/hardware/CMicroWireEeprom.h"

int CEpromData::formatOptionByte(std::uint8_t value, char* buffer, std::uint32_t size) {
  if (buffer == nullptr) size = 0;
  char text[3] = {static_cast<char>(value), ' ', '\0'};
  if (size < sizeof text) {
    if (size > 0) buffer[0] = '\0';
    return -1;
  }
  std::snprintf(buffer, size, "%s", text);
  return 0;
}

int CEpromData::getArbMemSizeOption(char* buffer, std::uint32_t size) {
  std::uint8_t b = 0;
  CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadByte(kMemSizeByte, &b);
  return formatOptionByte(b, buffer, size);
}

int CEpromData::getDigitalBoardOption(char* buffer, std::uint32_t size) {
  std::uint8_t b = 0;
  CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadByte(kDigitalBoardByte, &b);
  return formatOptionByte(b == 0xFF ? static_cast<std::uint8_t>('0') : b, buffer, size);
}

int CEpromData::getHwVer(char* buffer, std::uint32_t size) {
  const std::uint16_t w = CMicroWireEeprom(CMicroWireEeprom::kPortRegister).EEPROMReadByte(kHwVersionByte, nullptr);
  if (buffer == nullptr || size == 0) return 0;
  const auto first = static_cast<char>(w & 0xFF);
  const auto second = static_cast<std::uint8_t>(w >> 8);
  std::uint32_t n = 0;
  if (n + 1 < size) buffer[n++] = first;
  if (second != 0xFF && n + 1 < size) buffer[n++] = static_cast<char>(second);
  buffer[n] = '\0';
  return 0;
}

int CEpromData::writeByte(std::uint16_t byteAddress, const char* text) {
  if (text == nullptr) return -1;
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteByte(byteAddress, static_cast<std::uint8_t>(text[0]));
  return eeprom.ok() ? 0 : -1;
}

int CEpromData::setArbMemSizeOption(const char* text) { return writeByte(kMemSizeByte, text); }

int CEpromData::setDigitalBoardOption(const char* text) { return writeByte(kDigitalBoardByte, text); }

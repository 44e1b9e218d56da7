#pragma once
// The EEPROM fields of the instrument: serial number, hardware version, memory-size and
// digital-board options, device-option word and calibration date, read and written as
// short texts. Each static accessor opens the MicroWire driver for its one access.
//
// EEPROM bytes used here (byte addresses of the driver): 2 board revision letter, 3 its
// suffix (0xFF or 0x00 = none), 4 memory-size code '0'/'1'/'2', 5 digital-board option
// '0'/'1' (0xFF reads as '0').
#include <cstdint>

class CEpromData {
 public:
  static constexpr std::uint16_t kHwVersionByte = 2;
  static constexpr std::uint16_t kMemSizeByte = 4;
  static constexpr std::uint16_t kDigitalBoardByte = 5;

  // Byte 4 as its character and one blank ("%c "). 0, or -1 when it does not fit (a
  // null buffer has size 0).
  static int getArbMemSizeOption(char* buffer, std::uint32_t size);
  // Byte 5 the same way, 0xFF shown as '0'.
  static int getDigitalBoardOption(char* buffer, std::uint32_t size);
  // The revision text: byte 2, then byte 3 unless it is 0xFF (a 0x00 ends the text).
  // Always 0.
  static int getHwVer(char* buffer, std::uint32_t size);
  // Writes the first character of the text to byte 4 / byte 5. 0; -1 for a null text or
  // when the chip did not take the write.
  static int setArbMemSizeOption(const char* text);
  static int setDigitalBoardOption(const char* text);

 private:
  static int formatOptionByte(std::uint8_t value, char* buffer, std::uint32_t size);
  static int writeByte(std::uint16_t byteAddress, const char* text);
};

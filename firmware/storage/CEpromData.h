#pragma once
// The EEPROM fields of the instrument: serial number, hardware version, memory-size and
// digital-board options, device-option word and calibration date, read and written as
// short texts. The flash parameter store reaches them through the accessor interface by
// their field letters; the options record, the executor and the device API call the
// static readers and writers directly. Each static accessor opens the MicroWire driver
// for its one access, so the driver's process-wide lock covers every access sequence.
//
// EEPROM map (16-bit words; byte addresses of the driver where bytes are used):
//   words 0-1  serial number, unsigned 32 bits, low word first (all ones: none)
//   word 2     hardware version: byte 2 the first character, byte 3 the second
//              (0x00 or 0xFF: none); 0xFFFF: not set
//   word 4     byte 4 memory-size code '0'/'1'/'2' (16M/32M/64M points),
//              byte 5 digital-board option '0'/'1' (0xFF reads as '0')
//   word 6     device-option word, stored as its one's complement
//   words 8-9  calibration date day << 24 | month << 16 | year (all ones: none)
#include <cstdint>

#include "firmware/storage/CEeprom.h"

class CEpromData : public CEeprom {
 public:
  static constexpr std::uint16_t kSerialWord = 0;
  static constexpr std::uint16_t kHwVersionWord = 2;
  static constexpr std::uint16_t kHwVersionByte = 2;
  static constexpr std::uint16_t kMemSizeByte = 4;
  static constexpr std::uint16_t kDigitalBoardByte = 5;
  static constexpr std::uint16_t kDeviceOptionsWord = 6;
  static constexpr std::uint16_t kCalibDateWord = 8;
  // FPGA version registers of the two parts.
  static constexpr std::uint16_t kFpgaVersionRegA = 0x1454;
  static constexpr std::uint16_t kFpgaVersionRegB = 0x1854;
  // A field text, its terminator included, is shorter than this.
  static constexpr std::uint32_t kFieldTextSize = 32;
  // A field record: the id byte, then the text.
  static constexpr std::uint32_t kRecordSize = 32;

  CEpromData() = default;
  ~CEpromData() override = default;

  // ---- accessor by field letter: C calibration date, L digital board, M memory size,
  // S serial number, T device options, V hardware version ----
  int setField(char id, const char* text) override;
  int getField(char id, char* buffer, std::uint32_t size) override;
  // Records with ids S, M, V, C and L go through setField; others (T among them) are
  // passed over.
  int updateFields(const unsigned char* records, std::uint32_t length) override;

  // ---- readers: a terminated text; -1 when it does not fit (a null buffer has size 0)
  // or the field holds no valid value ----
  // "%.10lu", or "N/A" when all 32 bits are set. 0.
  static int getSerialNum(char* buffer, std::uint32_t size);
  // "TBD" when not set, "N/A" for characters other than letters and digits, else the
  // one or two characters. 0.
  static int getHwVersion(char* buffer, std::uint32_t size);
  // The two characters as stored (the second dropped when it is 0xFF or 0x00). Always 0.
  static int getHwVer(char* buffer, std::uint32_t size);
  // Byte 4 as its character and one blank ("%c "). 0.
  static int getArbMemSizeOption(char* buffer, std::uint32_t size);
  // "16M", "32M" or "64M" with the byte count; any other code -1. 1.
  static int getMemSizeOption(char* buffer, std::uint32_t size, std::uint32_t* bytes = nullptr);
  // Byte 5 the same way as byte 4, 0xFF shown as '0'. 0.
  static int getDigitalBoardOption(char* buffer, std::uint32_t size);
  // "NO" (flag 0), "YES" (flag 1), "TBD" (flag 0) for another code; the result of
  // getDigitalBoardOption.
  static int getDigSupportOpt(char* buffer, std::uint32_t size, std::uint16_t* flag = nullptr);
  // "0x%02x" of the complement of word 6. 0.
  static int getDeviceOptions(char* buffer, std::uint32_t size);
  // "TBD" (0) when not set, else "dd-MMM-yyyy" (1); a date out of range shows as
  // 01-JAN-1970.
  static int getCalibDate(char* buffer, std::uint32_t size);
  // The FPGA version of part A as "d.d" or "d.dd": 1; -1 and an empty buffer when the
  // buffer has fewer than 5 (6 for the longer form) bytes.
  static int getFpgaVersionStr(char* buffer, std::uint32_t size);
  // "<hardware version>/<FPGA version>": 0, or the failing reader's result.
  static int getHwDescr(char* buffer, std::uint32_t size);
  // Low byte of an FPGA version register: selector 0 or 1 part A, 3 or 4 part B, else 0.
  static std::uint8_t getChFpgaVersionNum(std::uint8_t selector);

  // ---- writers: 0, or -1 with nothing written (null text, refused text, or a word the
  // chip did not take) ----
  // Leading decimal digits (none: 0); a value above 32 bits is refused.
  static int setSerialNum(const char* text);
  // One or two letters or digits, or "TBD" (word 0xFFFF).
  static int setHwVersion(const char* text);
  // True for a text setHwVersion takes.
  static bool isHwVersionText(const char* text);
  // The first character of the text into byte 4 / byte 5.
  static int setArbMemSizeOption(const char* text);
  static int setDigitalBoardOption(const char* text);
  // Exactly "16M", "32M" or "64M"; the instrument's memory size follows.
  static int setMemSizeOption(const char* text);
  // yes/y/true/t/1 or no/n/false/f/0, any letter case.
  static int setDigSupportOpt(const char* text);
  // A number in C notation (decimal, 0x hexadecimal, leading-zero octal) below 0x10000,
  // stored complemented.
  static int setDeviceOptions(const char* text);
  // "dd-MMM-yyyy" as the date converter reads it, not checked further.
  static int setCalibDate(const char* text);

  // "64M", "32M", "512K", "16M" to their byte counts (0); any other text -1 with its
  // decimal value stored.
  static int parseArbMemSizeStr(const char* text, std::uint32_t* bytes);

  // Byte runs, one byte access at a time: 0, or -1 for a null buffer or a failed access.
  static int epromReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length);
  static int epromWriteByteBuff(std::uint16_t byteAddress, const std::uint8_t* data, std::uint32_t length);
  // Two lower-case hex digits per byte while at least three bytes of room remain; the
  // length written (always terminated when size is not 0).
  static std::uint32_t fieldDatToStr(const unsigned char* data, std::uint32_t length, char* out,
                                     std::uint32_t size);

 private:
  static int formatOptionByte(std::uint8_t value, char* buffer, std::uint32_t size);
  static int writeByte(std::uint16_t byteAddress, const char* text);
  static int writeWord(std::uint16_t wordAddress, std::uint16_t value);
  static int writeDWord(std::uint16_t wordAddress, std::uint32_t value);
};

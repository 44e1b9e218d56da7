#pragma once
// The process-wide device-option word: each bit switches one alternative behaviour of
// the firmware. It is 0 until the flash parameter store sets it from its field 'T'.
#include <cstdint>

inline constexpr std::uint16_t kDevOptNewOutputOnOff = 0x0001;      // "New Output On/Off Algorithm"
inline constexpr std::uint16_t kDevOptResetUsbOnStatusErr = 0x0002; // "Reset USBIntf On Status Err"

void SetDevOpts(std::uint32_t options);
// The word's low 16 bits ANDed with the mask's.
std::uint16_t GetDevBitsOpts(std::uint16_t mask);
// Bits 2 and up: (word >> 2) & 0xFFFF.
std::uint16_t GetDevSubModel();
// For a non-null buffer of 1024 bytes: zeroes it and writes the name of bit n, cut to 31
// characters, at byte 32 n.
void GetDevOptsDesc(char* buffer);

#pragma once
// The error rows that the modulation objects return and log (indices into the firmware's
// error table).
#include <cstdint>

namespace KavorElectronics::WavGen::ModRow {

inline constexpr uint16_t kOk = 0;
inline constexpr uint16_t kCmdNotSupported = 39;    // "Command not supported"
inline constexpr uint16_t kBuildError = 76;         // "Modulation build error"
inline constexpr uint16_t kIllegalTable = 77;       // "Illegal modulation table"
inline constexpr uint16_t kOutOfMemory = 78;        // "modulation out of memory"
inline constexpr uint16_t kFreqRatio = 79;          // "freq ratio out of range"
inline constexpr uint16_t kSettingsConflict = 80;   // "modulations settings conflict"
inline constexpr uint16_t kUndefined = 115;         // "undefined error"
inline constexpr uint16_t kNotImplemented = 116;    // "not implemented"
inline constexpr uint16_t kAssertionFailed = 117;   // "assertion failed"
inline constexpr uint16_t kWriteOverflow = 120;     // "write-buffer overflow"
inline constexpr uint16_t kNotApplicable = 121;     // "data not applicable"
inline constexpr uint16_t kInvalidDataSize = 122;   // "invalid data size"
inline constexpr uint16_t kIllegalArgument = 123;   // "illegal argument"

}  // namespace KavorElectronics::WavGen::ModRow

#pragma once
// The error rows that the pattern objects return and log (indices into the firmware's
// error table).
#include <cstdint>

namespace KavorElectronics::WavGen::PattRow {

inline constexpr uint16_t kOk = 0;
inline constexpr uint16_t kIllegalValue = 18;       // "Illegal parameter value"
inline constexpr uint16_t kMemory = 20;             // "Memory error"
inline constexpr uint16_t kSettingsConflict = 111;  // "pattern/pulse settings conflict"
inline constexpr uint16_t kUndefined = 115;         // "undefined error"
inline constexpr uint16_t kNotImplemented = 116;    // "not implemented"
inline constexpr uint16_t kAssertionFailed = 117;   // "assertion failed"
inline constexpr uint16_t kBufferOverflow = 120;    // "write-buffer overflow"
inline constexpr uint16_t kNotApplicable = 121;     // "data not applicable"
inline constexpr uint16_t kInvalidDataSize = 122;   // "invalid data size"
inline constexpr uint16_t kIllegalArgument = 123;   // "illegal argument"

// The multi-level pattern's own rows.
inline constexpr uint16_t kMlpBaudRateConflict = 81;  // "Multi-level pattern baud-rate conflict."
inline constexpr uint16_t kMlpInvalidList = 83;       // "Multi-level pattern invalid user list."
inline constexpr uint16_t kMlpOutOfMemory = 84;       // "Multi-level pattern out of memory."

}  // namespace KavorElectronics::WavGen::PattRow

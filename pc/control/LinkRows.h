#pragma once
// The error rows that the instrument link answers with (messages in the error table).
#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kRowCommandError = 1;       // "Command error"
inline constexpr std::uint16_t kRowMissingParameter = 7;   // "missing parameter"
inline constexpr std::uint16_t kRowOutOfRange = 17;        // "Data out of range"
inline constexpr std::uint16_t kRowIllegalValue = 18;      // "Illegal parameter value"
inline constexpr std::uint16_t kRowUndefined = 115;        // "undefined error"
inline constexpr std::uint16_t kRowNotImplemented = 116;   // "not implemented"
inline constexpr std::uint16_t kRowAssertion = 117;        // "assertion failed"
inline constexpr std::uint16_t kRowRejected = 119;         // "operation rejected"
inline constexpr std::uint16_t kRowWriteOverflow = 120;    // "write-buffer overflow"
inline constexpr std::uint16_t kRowNotApplicable = 121;    // "data not applicable"
inline constexpr std::uint16_t kRowCommunication = 124;    // "communication error"

}  // namespace pc

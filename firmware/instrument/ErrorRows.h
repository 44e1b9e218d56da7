#pragma once
// The error-table rows that several parts of the instrument queue, by meaning. One
// definition for all, so the files that use them can share a translation unit.
#include <cstdint>

namespace instrument_rows {

inline constexpr std::uint16_t kRowParamNotAllowed = 6;
inline constexpr std::uint16_t kRowSettingsConflict = 16;
inline constexpr std::uint16_t kRowOutOfRange = 17;
inline constexpr std::uint16_t kRowIllegalValue = 18;
inline constexpr std::uint16_t kRowSystemUpdateFailed = 98;
inline constexpr std::uint16_t kRowRemoteIntf = 107;
inline constexpr std::uint16_t kRowUndefined = 115;
inline constexpr std::uint16_t kRowNotImplemented = 116;
inline constexpr std::uint16_t kRowAssertion = 117;
inline constexpr std::uint16_t kRowNotApplicable = 121;
inline constexpr std::uint16_t kRowIllegalArgument = 123;

}  // namespace instrument_rows

/*
 * Gathers error-table row numbers shared across the instrument as named constants. These are the
 * numbers that dev_AddError queues and that the dev_ functions return. None of them is 0, which
 * those functions use for success.
 */
#pragma once
// The error-table rows that several parts of the instrument (executor, image, setup
// storage) queue, by meaning. One definition for all, so the files that use them can
// share a translation unit.
#include <cstdint>

namespace instrument_rows {

inline constexpr std::uint16_t kRowParamNotAllowed = 6;
inline constexpr std::uint16_t kRowSettingsConflict = 16;
inline constexpr std::uint16_t kRowOutOfRange = 17;
inline constexpr std::uint16_t kRowIllegalValue = 18;
inline constexpr std::uint16_t kRowMemory = 28;
inline constexpr std::uint16_t kRowMassStorage = 41;
inline constexpr std::uint16_t kRowNotMounted = 42;
inline constexpr std::uint16_t kRowNotFound = 43;
inline constexpr std::uint16_t kRowOpen = 69;
inline constexpr std::uint16_t kRowWrite = 70;
inline constexpr std::uint16_t kRowSizeOutOfRange = 71;
inline constexpr std::uint16_t kRowIllegalTable = 77;
inline constexpr std::uint16_t kRowMakeDir = 85;
inline constexpr std::uint16_t kRowDeleteFailed = 86;
inline constexpr std::uint16_t kRowInvalidPath = 89;
inline constexpr std::uint16_t kRowStoreFailed = 90;
inline constexpr std::uint16_t kRowRestoreFailed = 91;
inline constexpr std::uint16_t kRowNoUsbDrive = 92;
// Both update functions queue this row on any failure to stage, check or install a package.
inline constexpr std::uint16_t kRowSystemUpdateFailed = 98;
inline constexpr std::uint16_t kRowReadFile = 100;
inline constexpr std::uint16_t kRowSave = 101;
inline constexpr std::uint16_t kRowUncompress = 103;
// The remote-interface API answers most failures of the interface manager, the GPIB interface and
// the keep-alive options with this row.
inline constexpr std::uint16_t kRowRemoteIntf = 107;
inline constexpr std::uint16_t kRowUndefined = 115;
inline constexpr std::uint16_t kRowNotImplemented = 116;
inline constexpr std::uint16_t kRowAssertion = 117;
inline constexpr std::uint16_t kRowAborted = 118;
inline constexpr std::uint16_t kRowRejected = 119;
// 120 and 121 equal kRowBufferOverflow and kRowNoDevice of the remote API and kRowTooLong and
// kRowNoDrive of the USB-drive API; the amplitude queries answer 121 for their all-channel ids.
inline constexpr std::uint16_t kRowOverflow = 120;
inline constexpr std::uint16_t kRowNotApplicable = 121;
inline constexpr std::uint16_t kRowIllegalArgument = 123;

}  // namespace instrument_rows

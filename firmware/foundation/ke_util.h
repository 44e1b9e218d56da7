#pragma once
// Free utility functions of the firmware: byte and word order, bounded copies, path
// joining, directories, process information, descriptor flags, time texts and the
// number/text conversions in the exact forms the instrument uses.
//
// None of these functions throws or logs; they report trouble through their result
// and errno (14 null text, 22 malformed input, 34 out of range, 36 path too long).
// Texts written into a caller's buffer follow snprintf: the result is the length the
// whole text needs and the buffer stays terminated whenever its size is at least 1.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "firmware/foundation/DataDownloadType.h"

// ---- Byte and word order -------------------------------------------------------

// 0: the instrument is little-endian.
int system_is_big_endian();

// The 32-bit value with its four bytes reversed (address word <-> host order).
uint32_t ke_inet_swap(uint32_t value);

// Reads 8 bytes at p (any alignment) and returns them as a double with the two
// 32-bit words exchanged (first word read becomes the second and vice versa).
double ke_swap_double_words(const void* p);

// Converts a double between a remote computer's layout (IEEE little-endian) and the
// instrument's native layout, in either direction. On a PC build both layouts are
// the same and this is a plain (unaligned) read; built with
// ARB_WORD_SWAPPED_DOUBLES it exchanges the two words like the ARM build.
double xchg_win_arm(const void* p);

// ---- Strings and paths ---------------------------------------------------------

// Copies at most dstSize - 1 characters and at most srcLen characters of src (up to
// its NUL) and terminates dst when the end position lies inside it. Returns the
// number of characters copied. dstSize <= 0 writes nothing.
int32_t ke_sfStrncpy(char* dst, int32_t dstSize, const char* src, int32_t srcLen);

// Joins dir and name into buf with exactly one separator between them; returns the
// length of the full path (negative when formatting failed). A cut path sets errno
// to 36. A '\' at the joint becomes '/'; backslashes elsewhere stay.
int32_t make_path(const char* dir, const char* name, char* buf, uint32_t size);

// Creates the directory and all missing parents (mode 0777 before umask). 0 on
// success or when it already exists, -1 when a component could not be created.
int make_dir(const char* path);

// fopen of make_path(dir, name); null when both are empty or the join fails.
FILE* open_file(const char* dir, const char* name, const char* mode = "r");

// ---- Process and system --------------------------------------------------------

// Virtual size and resident set size of the process in kilobytes (from
// "/proc/self/stat"); both pointers are optional and set to 0 first.
void process_mem_usage(double* vm, double* resident);

// 1 when the USB stick ("/media/disk/") or the internal USB storage
// ("/media/storage/") is mounted, else 0. On a PC the drive is a folder under the
// instrument root, mounted while it exists; tests may replace the probe.
int is_external_usb_disk_mounted();
int is_internal_usb_disk_mounted();

// The probe behind the two checks: takes the instrument mount point (e.g.
// "/media/disk") and returns 1 when mounted. Null restores the default.
using UsbMountProbe = int (*)(const char* mountPoint);
void set_usb_mount_probe(UsbMountProbe probe);

// Sets (on != 0) or clears FD_CLOEXEC; returns the final fcntl result, or the
// negative result of the first fcntl reading the flags.
int set_cloexec_flag(int fd, int on);
// Writes all `len` bytes to `fd`, retrying after interruptions and short writes.
// Returns false when a write fails.
bool ke_write_all(int fd, const void* data, size_t len);
// Copies everything readable from `in` to `out` in blocks. kCopyFdOk, or which side
// failed (errno tells why).
enum : int { kCopyFdOk = 0, kCopyFdReadFailed = 1, kCopyFdWriteFailed = 2 };
int ke_copy_fd(int in, int out);

// Sends standard output (bit 0 of which) and/or standard error (bit 1) to a device
// or file; 0 or -1. On a PC build the serial console "/dev/ttyAM0" is left alone (the
// process keeps its own streams) and the call answers 0.
inline constexpr int kRedirectStdout = 1;
inline constexpr int kRedirectStderr = 2;
int redirect_std_output(const char* path, int which, int truncate, int cloexec);

// ---- Time ----------------------------------------------------------------------

// Formats seconds since 1970 as UTC with strftime; returns the length written (0 and
// an empty text when nothing fitted). A null buf counts as size 0.
uint32_t ke_strftime(time_t seconds, const char* format, char* buf, uint32_t size);

// The system library's strptime.
char* ke_strptime(const char* text, const char* format, struct tm* tm);

// The program's build time stamp as seconds since 1970 (local time); 0, or -1 when
// the compiler's date or time text could not be read.
int ke_getCompileTime(time_t* out);

// Same conversion from given date ("Mmm dd yyyy") and time ("hh:mm:ss") texts.
int ke_getCompileTimeFrom(const char* dateText, const char* timeText, time_t* out);

// ---- Number and text conversions -----------------------------------------------

// Rounds half away from zero to 0..14 decimal places; other counts return value.
double ke_round(double value, int32_t digits);

// Digits of value with `digits` places after the point (fcvt) or `digits`
// significant digits (ecvt); no point, no sign. *decpt receives the position of the
// decimal point relative to the first digit, *sign 1 for a negative value.
// ke_fcvt/ke_ecvt share one static 352-byte buffer: main thread only. The _buf forms
// write into the caller's buffer and may be used from any thread.
inline constexpr uint32_t kCvtBufSize = 352;
char* ke_fcvt(double value, int digits, int* decpt, int* sign);
char* ke_ecvt(double value, int digits, int* decpt, int* sign);
char* ke_fcvt_buf(double value, int digits, int* decpt, int* sign, char* buf, uint32_t size);
char* ke_ecvt_buf(double value, int digits, int* decpt, int* sign, char* buf, uint32_t size);

// Base64 (RFC 4648, no line breaks). encode returns 4 * ((length + 2) / 3) and
// writes only when size exceeds that (room for the terminator); a non-zero size
// clears the buffer first. decode returns the decoded length, or length / 4 * 3 when
// the buffer is too small (nothing decoded), or 0 for a length not a multiple of 4.
uint32_t base64_encode(const void* data, uint32_t length, char* buf, uint32_t size);
uint32_t base64_decode(const char* text, void* buf, uint32_t size);

// Address word: the first number of the dotted text in the lowest byte.
int ke_inet_ntoa(uint32_t address, char* buf, uint32_t size);
// 1 on success, 0 with errno 14 (null), 22 (malformed) or 34 (overflow). Each part
// keeps only its low 8 bits ("300.1.1.1" gives 44.1.1.1): this is no validity check.
int ke_inet_aton(const char* text, uint32_t* address);

// Revision words: bits 0..28 revision, bit 29 "m", bit 30 "s", bit 31 "p".
inline constexpr uint32_t kSvnRevMask = 0x1FFFFFFFu;
inline constexpr uint32_t kSvnFlagM = 1u << 29;
inline constexpr uint32_t kSvnFlagS = 1u << 30;
inline constexpr uint32_t kSvnFlagP = 1u << 31;
// "N/A" for two zero words, else e.g. "4123:4168p"; snprintf-style result or -1.
int32_t ke_svnCodeToStr(uint32_t first, uint32_t last, char* buf, uint32_t size);
// Parses a revision text into words[0], words[1] (words may be null); 0, 22 or 34.
int ke_getSvnCode(const char* text, uint32_t* words);

// Option word: bits 0..2 channel count, bits 3..5 memory code (1 "512", 2 "08",
// 3 "16", 4 "32", 5 "64"), bits 6..7 digital option (1 = present).
inline constexpr uint32_t kOptChannelMask = 0x07u;
inline constexpr uint32_t kOptMemShift = 3;
inline constexpr uint32_t kOptMemMask = 0x07u << kOptMemShift;
inline constexpr uint32_t kOptDigShift = 6;
inline constexpr uint32_t kOptDigMask = 0x03u << kOptDigShift;
// 0, or -1 with errno 22; the option word is stored even on error.
int ke_parse_opt_str(const char* text, uint32_t* option);

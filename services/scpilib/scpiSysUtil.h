#pragma once
// System utilities of the service programs: the shared operation log with rotation,
// time stamps, standard-stream redirection, process search and configuration files.
// Close-on-exec and the four-parameter redirection are the firmware foundation's
// (firmware/foundation/ke_util.h).
#include <cstddef>

#include "firmware/foundation/ke_util.h"

// Appends text to the operation log "/log/log.txt" under the instrument root under the
// log's lock, which arbmain's writers take too (CLogUtils::AppendToOprLogLocked); a log
// that holds more than 9999 bytes is first copied to "/log/log_bk.txt" and emptied.
// Returns the bytes written; 0 for an absent or empty text or when the file or its lock
// cannot be had.
int print_to_log_file(const char* text);

// Local time formatted with strftime into buf; the default format (null) is
// "%Y/%m/%d %H:%M:%S". Returns the length.
int get_datetime_str(char* buf, std::size_t size, const char* format = nullptr);

// Flag 1 redirects standard output, flag 2 standard error, to the file or device
// (created when missing). 0 or -1.
int redirect_std_output(const char* path, int flags);

// The process id of the first process (ascending id) under "/proc" of the instrument
// root whose command line's first blank-separated word equals name; -1 when none.
long find_proc_id(const char* name);

// The running program's path followed by ".config"; the buffer is emptied when the
// path is longer than 255 characters or does not fit. Returns the length.
int find_config_file_path(char* buf, std::size_t size, const char* argv0);

// Splits "key = value" in place: *key and *value point into line (both cleared to
// null first); the '=' becomes a terminator and blanks around key and value are cut. A
// line without '=' gives the key alone (value stays null). A line with no terminator
// within `length` bytes loses its last byte to one.
void split_conf_file_line(char* line, int length, char** key, char** value);

#pragma once
// The per-call transport: a blocking connection opened for one command or one batch of
// queries and closed again. Replies are read whole (CScpiReplyFramer) within one second
// (perCallCommand: within the caller's time) and kept up to 255 bytes in the caller's 256-byte buffer, with their line end.
//
// Failures leave the reply buffer empty, send nothing incomplete and give a negative
// result; the caller goes on with its next request.
#include <cstddef>
#include <cstdint>

#include "services/scpilib/scpiSocket.h"

inline constexpr std::size_t kScpiPerCallBufSize = 256;
inline constexpr unsigned kScpiPerCallTimeoutMs = 1000;

// A connection to the instrument's SCPI port, or -1.
int scpi_connect();
void scpi_close(int sock);

// Opens its own connection, sends the command and "\n" (and "SYST:ERR?\n" when the
// command does not end in '?', so the reply is the setting's error-queue entry), reads
// one reply and closes. The bytes read, or -1 (command absent or of 256 characters or
// more, no connection, no reply within the time-out).
int scpi_setCommand(const char* command, char* reply);

namespace scpilib {

// scpi_setCommand with its own wait: the reply is waited for (and a send for progress)
// up to timeoutMs instead of the per-call second. `why` (may be null) receives why no
// reply came (a connection refused or not to be had is Lost), None with the reply or
// when the command was refused.
int perCallCommand(const char* command, char* reply, std::uint32_t timeoutMs, ReplyFailure* why = nullptr);

// A named per-call query on the caller's connection: header + "?\n", one reply; when
// that read fails, "SYST:ERR?\n" and one more read, and then the connection is shut so
// that later queries on it fail at once instead of reading shifted replies. The count
// of the last read, or negative.
int perCallQuery(const char* header, char* reply, int sock);

// A named per-call setting: header, a blank, the value and "\n" (the whole line under
// 256 bytes), with the value checked (scpiSettingValue.h). Reads nothing. 0 or -1.
int perCallSet(const char* header, const char* value, int sock, bool quoted);

}  // namespace scpilib

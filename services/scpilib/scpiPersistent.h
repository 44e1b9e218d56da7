#pragma once
// The persistent transport: one non-blocking connection to the instrument kept open
// between calls, fed by a scanner that takes SCPI text and IEEE-488.2 definite-length
// blocks in chunks of any size and collects the replies of the queries among them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/foundation/CScpiQuoteState.h"
#include "services/scpilib/scpiSocket.h"

// Scanner states.
enum : std::int32_t { kScanText = 0, kScanBlockHeader = 1, kScanBlockPayload = 2 };

// The connection context: the whole state of the persistent transport.
struct ScpiConnCtx {
  char binDatHdr[32];        // '#', the digit count, the length digits, a terminator
  std::uint32_t hdrLen;      // header characters collected so far
  std::uint32_t totDatSz;    // payload length announced by the header
  std::uint32_t datCount;    // payload bytes forwarded so far
  std::int32_t state;        // kScanText, kScanBlockHeader, kScanBlockPayload
  std::int32_t queryFlag;    // a '?' was seen in the message being forwarded
  int sock;                  // -1 while closed
  CScpiQuoteState quotes;    // text: inside a quoted string of the current message
};
extern ScpiConnCtx m_connCtx;

// Collected replies as bytes (NUL bytes kept), with the end offset of each reply.
// Replies that would grow `bytes` beyond `limit` are read whole and dropped
// (`overflow` set), so the connection stays in step.
struct ScpiReplyBuffer {
  std::string bytes;
  std::vector<std::size_t> ends;
  std::size_t limit = 64u * 1024u * 1024u;
  bool overflow = false;
  void clear() {
    bytes.clear();
    ends.clear();
    overflow = false;
  }
};

// Forwards data through the scanner; replies of complete query messages go to the
// reply buffer (C form: back to back, terminated, cleared first). 0, or -1 when a step
// failed or a reply was dropped for want of room.
int set_command(const char* data, std::uint32_t len, char* resp, std::uint32_t respLen);
int set_command(const char* data, std::size_t len, ScpiReplyBuffer& replies);
int scpi_setCommand(const char* data, std::uint32_t len, char* resp, std::uint32_t respLen);

namespace scpilib {
// Why the last set_command went without a reply it waited for: None when every reply
// came. A peer that closed the connection gives set_command an empty reply and 0, so a
// caller that needs every reply asks here; a connection refused or not to be had is Lost.
ReplyFailure persistentFailure();
}  // namespace scpilib

// 0 healthy, -1 closed, else an errno.
int test_connection_sock();
int scpi_testConn();

// Flags of clear_connection.
enum : int { kClearCloseSock = 1, kClearBlockHeader = 2, kClearQueryFlag = 4, kClearAll = 7 };
int clear_connection(int flags);
int close_connection();
int scpi_clearConn();
int scpi_closeConn();

int open_connection();
int scpi_openConn();
int open_socket();
int scpi_OpenSocket();
int close_socket(int sock);
int scpi_CloseSocket(int sock);

// One whole reply into buffer (at most size - 1 bytes, terminated): the count, 0 when
// the peer closed, -1 on failure, time-out (the library's reply deadline) or a reply
// that does not fit (read whole and dropped).
int read_scpi_resp(int sock, char* buffer, std::uint32_t size);
int scpi_ReadResp(int sock, char* buffer, std::uint32_t size);
// Sends all bytes: 0 or -1.
int write_scpi_data(int sock, const char* data, std::uint32_t size, int flags);
int scpi_WriteData(int sock, const char* data, std::uint32_t size, int flags);

// Named query and setting on a given socket, or on a connection of their own for -1.
int get_cmd_value_ex(int sock, const char* header, char* buffer, std::uint32_t size);
int set_cmd_value_ex(int sock, const char* header, const char* value);
int scpi_getAttrVal(const char* header, char* buffer, std::uint32_t size, int sock);
int scpi_setAttrVal(const char* header, const char* value, int sock);
// The same on the persistent connection's socket (a connection of their own while it
// is closed).
int get_cmd_value(const char* header, char* buffer, std::uint32_t size);
int set_cmd_value(const char* header, const char* value);

// Send with an out-of-band handshake: an urgent 's', the data, then a wait for an
// urgent 'a' (time-out in ms; negative waits on, 0 looks once). 0 or -1.
int write_scpi_data_sync(int sock, const char* data, std::uint32_t size, long timeoutMs, int flags);

// The response-terminating character, stored and reported only.
int set_scpi_resp_termchar(int ch);
int get_scpi_resp_termchar();
int scpiLib_SetRespTermChar(int ch);
int scpiLib_GetRespTermChar();

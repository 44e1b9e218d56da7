// Identity fields, hardware version, MAC and GPIB address through the instrument link.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/Core.h"
#include "pc/control/FieldNumbers.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

// Reply buffer for the identity queries; copyText rejects a reply too long for the caller's buffer
// rather than cutting it.
constexpr std::uint32_t kReplySize = 256;

// The identity fields while no instrument is bound.
struct UnboundField {
  char letter;
  const char* text;
};
// ReadFlashParam looks a letter up here only while no channel is open; a letter not listed gives
// -1.
constexpr UnboundField kUnboundFields[] = {
    {'A', "0.0.0.0"},           {'G', "0.0.0.0"}, {'B', "OFF"},     {'C', "TBD"}, {'D', "Kavor Electronics"},
    {'E', "00:00:00:00:00:00"}, {'F', "2.22"},    {'H', "RV5730D"}, {'I', "RV5730D"}, {'M', "16M"},
    {'N', "255.255.255.0"},     {'S', "0000000000"}, {'V', "1.0"},
};
// Saved remote-interface settings: one byte.
constexpr char kUnboundRemoteSettings = 0x10;

// Copies text as "%s" into buf: its length, -1 when it does not fit.
std::int32_t copyText(const char* text, char* buf, std::uint32_t size) {
  const std::size_t n = std::strlen(text);
  // A text of exactly size characters fails too, since the terminating zero needs its own byte;
  // size 0 always fails, so a null buffer is never written.
  if (n >= size) return -1;
  std::memcpy(buf, text, n + 1);
  return static_cast<std::int32_t>(n);
}

}  // namespace

std::int32_t Core::ReadFlashParam(char* buffer, char letter, std::uint32_t size) {
  // A null buffer becomes size 0, so nothing below writes through it; otherwise the buffer is
  // emptied first, and any failure leaves an empty string.
  if (buffer == nullptr) size = 0;
  if (size != 0) buffer[0] = '\0';
  CCommunicator* channel = m_channel;
  if (channel == nullptr || channel->IsClosed() != 0) {
    // 'R' stores its byte only when the buffer holds it and the terminator, but reports length 1
    // either way.
    if (letter == 'R') {
      if (size > 1) {
        buffer[0] = kUnboundRemoteSettings;
        buffer[1] = '\0';
      }
      return 1;
    }
    for (const UnboundField& f : kUnboundFields) {
      if (f.letter == letter) return copyText(f.text, buffer, size);
    }
    return -1;
  }
  // kRowRejected stays when the lock does not test true, so a busy lock is traced and gives -1
  // like a failed query.
  std::uint16_t row = kRowRejected;
  char reply[kReplySize];
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      char query[32];
      // The letter's character code is the line number, e.g. 'A' asks ":TABL:LINE:READ 25,65?".
      std::snprintf(query, sizeof query, ":TABL:LINE:READ %d,%d?", 25, static_cast<int>(letter));
      row = DoQuery(query, reply, sizeof reply);
    }
  }
  if (row != 0) {
    write_trace("ERR: %s() (%d): %s.\n", "Core::ReadFlashParam", __LINE__, GetErrMsgStr(row));
    return -1;
  }
  // Only the text before the first comma is kept; a reply without a comma is kept whole.
  const std::string field(reply, std::strcspn(reply, ","));
  return copyText(field.c_str(), buffer, size);
}

std::int32_t Core::queryText(const char* query, char* buffer, std::int32_t size, const char* func) {
  // A negative size counts as 0, so nothing is written; func names the caller in the trace.
  if (buffer == nullptr || size < 0) size = 0;
  if (size != 0) buffer[0] = '\0';
  std::uint16_t row = kRowRejected;
  char reply[kReplySize];
  {
    CKELock::Try lock(m_lock);
    if (lock) row = DoQuery(query, reply, sizeof reply);
  }
  if (row != 0) {
    write_trace("ERR: %s() (%d): %s.\n", func, __LINE__, GetErrMsgStr(row));
    return -1;
  }
  return copyText(reply, buffer, static_cast<std::uint32_t>(size));
}

std::int32_t Core::GetHwVersion(char* buffer, std::int32_t size) {
  return queryText(":TABL:LINE:READ 27,0?", buffer, size, "Core::GetHwVersion");
}

std::int32_t Core::GetMacAddress(char* buffer, std::int32_t size) {
  return queryText(":SYST:IP:MAC?", buffer, size, "Core::GetMacAddress");
}

std::int32_t Core::GetHwVers(std::uint16_t* revision) {
  // Zeroed first, so any failure leaves revision 0.
  if (revision != nullptr) *revision = 0;
  char version[32];
  const std::int32_t n = GetHwVersion(version, sizeof version);
  // copyText into 32 bytes gives at most 31 characters; an empty or failed read gives -1.
  if (n < 1 || n > 31) return -1;
  static constexpr struct {
    std::string_view text;
    std::uint16_t revision;
  } kRevisions[] = {{"B", 0}, {"B1", 1}, {"C", 2}};
  // The instrument answers its hardware description, the hardware version and the FPGA
  // version joined by "/" ("C/2.5"): the revision is that of the part before the "/".
  const std::string_view text(version, static_cast<std::size_t>(n));
  // Without a "/" find gives npos and the whole text is compared; "C/2.5" gives "C", so revision
  // 2.
  const std::string_view hardware = text.substr(0, text.find('/'));
  for (const auto& r : kRevisions) {
    if (hardware == r.text) {
      if (revision != nullptr) *revision = r.revision;
      return 0;
    }
  }
  // An unknown description returns its positive length with revision 0, set apart from the 0 of a
  // match.
  return n;
}

// The address is sent unchecked; the result is DoCommand's row, or kRowRejected when the lock was
// not taken.
std::uint16_t Core::SetGpibPrimAddress(std::uint8_t address) {
  std::uint16_t row = kRowRejected;
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      char setting[64];
      std::snprintf(setting, sizeof setting, ":SYST:GPIB:ADDR %d", static_cast<int>(address));
      row = DoCommand(setting);
    }
  }
  if (row != 0) write_trace("ERR: %s() (%d): %s.\n", "Core::SetGpibPrimAddress", __LINE__, GetErrMsgStr(row));
  return row;
}

std::uint8_t Core::GetGpibPrimAddress() {
  // Stays 4 when the lock was not taken, the query failed or the reply is not a number from 1 to
  // 31.
  std::uint8_t address = 4;
  std::uint16_t row = kRowRejected;
  {
    CKELock::Try lock(m_lock);
    if (lock) {
      char reply[kReplySize];
      row = DoQuery(":SYST:GPIB:ADDR?", reply, sizeof reply);
      // Base 0, so "010" reads as 8 and "0x1F" as 31.
      const std::optional<long long> v = row == 0 ? SignedField(reply, 0) : std::nullopt;
      if (v && *v >= 1 && *v <= 31) address = static_cast<std::uint8_t>(*v);
    }
  }
  // A reply that parses but lies outside 1 to 31 is not traced; only a failed or skipped query is.
  if (row != 0) {
    write_trace("ERR: %s() (%d): %s.\n", "Core::GetGpibPrimAddress", __LINE__, GetErrMsgStr(kRowRejected));
  }
  return address;
}

}  // namespace pc

// Attribute writes and reads of the instrument link.
#include "pc/control/Core.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/scpi/CInvParserTable.h"
#include "pc/control/AttributeLine.h"
#include "pc/control/LinkRows.h"
#include "pc/control/ScpiReplyParse.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

constexpr std::uint32_t kReplySize = 256;
constexpr std::uint32_t kRunModeReplySize = 64;
constexpr std::uint32_t kAddressTextSize = 32;

void logAttError(const char* func, int line, std::uint16_t id, std::uint16_t row) {
  write_trace("ERR: %s() (line=%d, attId=%u): %s.\n", func, line, static_cast<unsigned>(id), GetErrMsgStr(row));
}

std::uint8_t firstByte(const _ALL_TYPE_& v) { return v.bytes[0]; }

// Copied byte-wise, so the first four bytes are read in host order whatever the alignment of
// `bytes`.
std::uint32_t word32(const _ALL_TYPE_& v) {
  std::uint32_t w;
  std::memcpy(&w, v.bytes, sizeof w);
  return w;
}

const char* addressSetting(std::uint16_t id) {
  // Any id other than address and mask selects the gateway; callers pass only ids isAddressId
  // accepts.
  return id == kAttIpAddress ? ":SYST:IP:ADDR %s" : id == kAttSubnetMask ? ":SYST:IP:MASK %s" : ":SYST:IP:GAT %s";
}

const char* addressQuery(std::uint16_t id) {
  return id == kAttIpAddress ? ":SYST:IP:ADDR?" : id == kAttSubnetMask ? ":SYST:IP:MASK?" : ":SYST:IP:GAT?";
}

bool isAddressId(std::uint16_t id) { return id == kAttIpAddress || id == kAttSubnetMask || id == kAttGateway; }

// The line of a write of an attribute with SCPI header; 0 or the refusing row.
std::uint16_t attributeWriteLine(std::uint16_t id, const _ALL_TYPE_* values, unsigned count, std::string& line) {
  const std::optional<ScpiHeader> header = LookUpScpiHeader(id);
  // An id without header, or more than kMaxAttValues values, is refused before any line is built.
  if (!header || count > kMaxAttValues) return kRowCommandError;
  return BuildAttributeLine(*header, id, values, count, false, line);
}

}  // namespace

std::uint16_t Core::SetAttribute(const S_SetAttArgs* args) {
  // Null arguments count as success and reset the last result.
  if (args == nullptr) {
    m_lastResult = 0;
    return 0;
  }
  if (args->cmdId == kAttHorizontalUnit) {
    // Kept on the PC: nothing is sent, no lock is needed.
    if (args->count != 1 || args->values == nullptr) return kRowMissingParameter;
    const std::uint8_t unit = firstByte(args->values[0]);
    if (unit != 1 && unit != 2) return kRowIllegalValue;
    m_att2003 = unit;
    return 0;
  }
  // A busy link refuses at once with kRowRejected instead of waiting.
  CKELock::Try lock(m_lock);
  if (!lock) {
    m_lastResult = kRowRejected;
    return kRowRejected;
  }
  // Stays kRowUndefined when setAttribute throws, so both the return and the last result report
  // it.
  std::uint16_t row = kRowUndefined;
  try {
    row = setAttribute(*args);
  } catch (const std::exception& e) {
    write_trace("ERR: %s() (line %d): %s (%s).\n", "Core::SetAttribute", __LINE__, GetErrMsgStr(kRowUndefined),
                e.what());
  } catch (...) {
    write_trace("ERR: %s() (line %d): %s (unknown exception).\n", "Core::SetAttribute", __LINE__,
                GetErrMsgStr(kRowUndefined));
  }
  m_lastResult = row;
  return row;
}

std::uint16_t Core::setAttribute(const S_SetAttArgs& args) {
  const std::uint16_t id = args.cmdId;
  // Null values count as none, so the checks below never read through a null pointer.
  const unsigned count = args.values != nullptr ? args.count : 0;
  std::uint16_t row = kRowCommandError;
  std::string line;
  if (id == kAttRunMode) {
    // Indexed by the run mode: 0 continuous, 1 triggered (gate off), 2 gated; a value above 2
    // leaves a command error.
    static constexpr const char* kModes[] = {":INIT:CONT:STATE ON", ":INIT:CONT:STATE OFF; :INIT:GATE:STATE OFF",
                                             ":INIT:CONT:STATE OFF; :INIT:GATE:STATE ON"};
    if (count >= 1 && firstByte(args.values[0]) <= 2) {
      line = kModes[firstByte(args.values[0])];
      row = 0;
    }
  } else if (id == kAttManualTrigger) {
    row = InternalWriteLine(id, line);
  } else if (isAddressId(id)) {
    if (count == 1) {
      char address[kAddressTextSize];
      // The address word becomes dotted text and is then put into the setting's SCPI line.
      ke_inet_ntoa(word32(args.values[0]), address, sizeof address);
      char buf[kReplySize];
      const int n = std::snprintf(buf, sizeof buf, addressSetting(id), address);
      // A formatting error or a cut line leaves the command error in place.
      if (n >= 0 && static_cast<std::size_t>(n) < sizeof buf) {
        line = buf;
        row = 0;
      }
    }
  } else {
    row = attributeWriteLine(id, args.values, count, line);
  }
  // Only failures to build the line are logged here; transaction rows are returned as they come.
  if (row != 0) {
    logAttError("Core::SetAttribute", __LINE__, id, row);
    return row;
  }
  row = DoCommand(line.c_str());
  if (row != 0) return row;
  // A successful write is followed by the device-state read-back, whose row is returned.
  return AfterSetValue(id);
}

std::uint16_t Core::GetAttribute(S_GetAttArgs* args) {
  if (args == nullptr) return 0;
  if (args->cmdId == kAttHorizontalUnit) {
    if (args->text != nullptr && args->textSize != 0) args->text[0] = 0;
    // Without a result slot the read is rejected even though the text was cleared.
    if (args->atts == nullptr || args->nAtts == 0) return kRowRejected;
    args->atts[0].Clear();
    args->atts[0].SetTag(kGenAttU8);
    args->atts[0].SetValue<std::uint8_t>(static_cast<std::uint8_t>(m_att2003.load()));
    return 0;
  }
  // QueryDevRunMode takes the lock itself, so it is called before the lock is tried here.
  if (args->cmdId == kAttRunMode) {
    if (args->atts == nullptr || args->nAtts == 0) return kRowCommandError;
    return QueryDevRunMode(&args->atts[0]);
  }
  // Only entries with scpiId 0 skip the lock; the other internal reads go through getAttribute
  // under it.
  if (const InternalRead* r = FindInternalRead(args->cmdId); r != nullptr && r->scpiId == 0) {
    // The instrument's constant: nothing is asked, no lock is needed.
    if (args->text != nullptr && args->textSize != 0) args->text[0] = 0;
    S_GenAtt* att = args->atts != nullptr && args->nAtts != 0 ? &args->atts[0] : nullptr;
    if (att != nullptr) att->Clear();
    return readInternal(*r, att, args->text, args->text != nullptr ? args->textSize : 0);
  }
  CKELock::Try lock(m_lock);
  if (!lock) return kRowRejected;
  try {
    return getAttribute(*args);
  } catch (const std::exception& e) {
    write_trace("ERR: %s() (line %d): %s (%s).\n", "Core::GetAttribute", __LINE__, GetErrMsgStr(kRowUndefined),
                e.what());
  } catch (...) {
    write_trace("ERR: %s() (line %d): %s (unknown exception).\n", "Core::GetAttribute", __LINE__,
                GetErrMsgStr(kRowUndefined));
  }
  // Reached only after an exception.
  return kRowUndefined;
}

std::uint16_t Core::getAttribute(S_GetAttArgs& args) {
  const std::uint16_t id = args.cmdId;
  const unsigned count = args.values != nullptr ? args.count : 0;
  const unsigned nAtts = args.atts != nullptr ? args.nAtts : 0;
  const std::uint32_t textSize = args.text != nullptr ? args.textSize : 0;
  char* const text = reinterpret_cast<char*>(args.text);
  // All results and the text are cleared first, so a failed read leaves no stale values.
  for (unsigned k = 0; k < nAtts; ++k) args.atts[k].Clear();
  if (textSize != 0) text[0] = '\0';

  if (const InternalRead* r = FindInternalRead(id)) {
    const std::uint16_t row = readInternal(*r, nAtts != 0 ? &args.atts[0] : nullptr, args.text, textSize);
    if (row != 0) logAttError("Core::GetAttribute", __LINE__, id, row);
    return row;
  }
  char reply[kReplySize];
  if (isAddressId(id)) {
    if (nAtts == 0) return kRowCommandError;
    // Tagged before the query, so a failed or empty reply still leaves a U32 result with its
    // cleared value.
    args.atts[0].SetTag(kGenAttU32);
    const std::uint16_t row = DoQuery(addressQuery(id), reply, sizeof reply);
    if (row != 0) return row;
    if (reply[0] != '\0') {
      std::uint32_t address = 0;
      ke_inet_aton(reply, &address);
      args.atts[0].SetValue<std::uint32_t>(address);
    }
    return 0;
  }

  const std::optional<ScpiHeader> header = LookUpScpiHeader(id);
  if (!header || count > kMaxAttValues || nAtts > kMaxAttValues) return kRowCommandError;
  std::uint16_t row = 0;
  std::string line;
  if (CInvParserTable::IsWriteOnly(header->meta)) {
    // A setting without query form gets no answer: the read would wait for nothing.
    row = kRowCommandError;
  } else {
    row = BuildAttributeLine(*header, id, args.values, count, true, line);
  }
  if (row == 0) row = DoQuery(line.c_str(), reply, sizeof reply);
  // Example: textSize 10, reply "1.5,2.0" (7 chars) copies all of it plus the terminator, and the
  // area starts at text + 8 with 2 bytes left; a 12-char reply is cut to 9 and leaves no area.
  if (row == 0 && reply[0] != '\0') {
    // The reply goes into the caller's text buffer, cut when it does not fit; the room
    // behind it takes the text results.
    TextArea area;
    const std::size_t length = std::strlen(reply);
    if (textSize != 0) {
      const std::size_t n = std::min<std::size_t>(length, textSize - 1);
      std::memcpy(text, reply, n);
      text[n] = '\0';
      if (length + 1 < textSize) {
        area.next = text + length + 1;
        area.left = textSize - length - 1;
      }
    }
    if (nAtts != 0) {
      const std::vector<std::string> fields = SplitResponse(reply);
      // The first failing field ends the loop; results without a field, and fields without a
      // result, are left as cleared.
      for (unsigned k = 0; row == 0 && k < nAtts && k < fields.size(); ++k) {
        // A 0 from the special parse takes the field as done; otherwise the descriptor's type at
        // index k decides, and a header without info gives kRowUndefined.
        if (ParseSpecialValue(k, args.atts[k], fields[k], id) == 0) continue;
        row = header->info == nullptr
                  ? kRowUndefined
                  : ParseScpiValue(ScpiDescType(header->info->descriptor[k]), area, args.atts[k], fields[k], id);
      }
    }
  }
  if (row != 0) logAttError("Core::GetAttribute", __LINE__, id, row);
  return row;
}

std::uint16_t Core::QueryDevRunMode(S_GenAtt* result) {
  if (result == nullptr) return kRowCommandError;
  result->Clear();
  // Tagged before the lock, so a rejected call still leaves a U8 result with its cleared value.
  result->SetTag(kGenAttU8);
  CKELock::Try lock(m_lock);
  if (!lock) return kRowRejected;
  char reply[kRunModeReplySize];
  const std::uint16_t row = DoQuery(":INIT:CONT:STATE?; :INIT:GATE:STATE?", reply, sizeof reply);
  if (row == 0 && reply[0] != '\0') {
    const std::string text(reply);
    const std::size_t semicolon = text.find(';');
    std::uint8_t mode = 0;
    // First answer "ON" gives 0; otherwise a second answer "OFF" gives 1 and any other gives 2,
    // e.g. "OFF;ON" is 2; a reply without a semicolon stays 0.
    if (text.substr(0, semicolon) != "ON" && semicolon != std::string::npos) {
      mode = text.substr(semicolon + 1) == "OFF" ? 1 : 2;
    }
    result->SetValue<std::uint8_t>(mode);
  }
  return row;
}

}  // namespace pc

/*
 * Builds one SCPI command line for a command id: LookUpScpiHeader fetches the header text and
 * parameter metadata from the parser table, and BuildAttributeLine appends each formatted value,
 * the first after a space and the rest after commas. For queries it adds " ?". It returns 0 on
 * success, kRowIllegalValue when the formatter refuses a value, and kRowUndefined when anything
 * reaches the line or parameter size limits.
 */
#include "pc/control/AttributeLine.h"

#include "firmware/scpi/CInvParserTable.h"
#include "pc/control/LinkRows.h"
#include "pc/control/ScpiParamFormat.h"

namespace pc {
std::optional<ScpiHeader> LookUpScpiHeader(std::uint16_t cmdId) {
  // Larger than a line, so that a header too long for one is seen whole.
  char buf[2 * kScpiLineSize];
  ScpiHeader h;
  if (!CInvParserTable::GetInstance().GetScpiCmdStr(cmdId, buf, sizeof buf, true, &h.meta, &h.info)) {
    return std::nullopt;
  }
  h.text = buf;
  return h;
}

std::uint16_t BuildAttributeLine(const ScpiHeader& header, std::uint16_t cmdId, const _ALL_TYPE_* values,
                                 unsigned count, bool query, std::string& line) {
  line = header.text;
  if (line.size() >= kScpiLineSize) return kRowUndefined;
  if (values == nullptr) count = 0;
  // Values are appended only when the header declares parameters and some are given; a null values
  // pointer counts as none.
  if (CInvParserTable::NumParams(header.meta) != 0 && count != 0) {
    if (header.info == nullptr) return kRowUndefined;
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
      const int n = FormatScpiParam(values, cmdId, text, i, header.info->descriptor);
      if (n == kFormatRefused) return kRowIllegalValue;
      if (n < 0 || static_cast<std::size_t>(n) >= kScpiParamTextSize) return kRowUndefined;
      // A value that formats to nothing adds neither separator nor text.
      if (text.empty()) continue;
      line += i == 0 ? ' ' : ',';
      line += text;
      if (line.size() >= kScpiLineSize) return kRowUndefined;
    }
  }
  // A line that already ends in '?' is left as it is; otherwise " ?" is appended and the length is
  // checked again.
  if (query && (line.empty() || line.back() != '?')) {
    line += " ?";
    if (line.size() >= kScpiLineSize) return kRowUndefined;
  }
  return 0;
}

}  // namespace pc

// Reads of the internal attributes that the instrument serves itself, through the PC's
// instrument link: the value comes from the query of the SCPI command that answers the same
// value (or is the constant the instrument answers) and is handed to the panel with the tag
// and text of the instrument's own answer.
#include <cstring>
#include <optional>
#include <string>

#include "firmware/scpi/CSwUtilRespond.h"
#include "pc/control/Core.h"
#include "pc/control/FieldNumbers.h"
#include "pc/control/InternalAttributes.h"
#include "pc/control/LinkRows.h"

namespace pc {
namespace {

constexpr std::uint32_t kInternalReplySize = 256;
constexpr float kOutputLoadOhms = 50.0f;

std::optional<std::uint32_t> countOf(const std::string& text) {
  const std::optional<long long> n = SignedField(text, 10);
  if (!n || *n < 0 || *n > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

// The points of "0  N", the answer of the standard waveform's segment 0.
std::optional<std::uint32_t> segmentZeroCount(const std::string& reply) {
  const std::size_t blank = reply.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::optional<std::uint32_t> segment = countOf(reply.substr(0, blank));
  if (!segment || *segment != 0) return std::nullopt;
  return countOf(reply.substr(blank));
}

}  // namespace

std::uint16_t Core::readInternal(const InternalRead& r, S_GenAtt* att, signed char* text, std::uint32_t textSize) {
  if (r.value == InternalValue::Load) {
    CSwUtil::GetFltRespond(kOutputLoadOhms, text, textSize, att, 3, 'f');
    return 0;
  }
  std::string line;
  std::uint16_t row = InternalReadLine(r.id, line);
  char reply[kInternalReplySize];
  if (row == 0) row = DoQuery(line.c_str(), reply, sizeof reply);
  if (row != 0) return row;
  if (r.value == InternalValue::Clock) {
    const std::optional<double> clock = RealField(reply);
    if (!clock) return kRowUndefined;
    CSwUtil::GetDblRespond(*clock, text, textSize, att, 9, 'e');
    return 0;
  }
  const std::optional<std::uint32_t> count = r.segmentZero ? segmentZeroCount(reply) : countOf(reply);
  if (!count) return kRowUndefined;
  CSwUtil::GetU32Respond(*count, text, textSize, att, false);
  return 0;
}

}  // namespace pc

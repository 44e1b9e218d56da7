// Attribute values as front-panel texts, by the attribute's display row and the
// value's type tag.
#include "gui/shell/AttValToStr.h"

#include <cstdio>

#include "gui/shell/AttDispFmtTbl.h"

namespace {

// A float or double of an attribute without a row: "%f", or "%.6g" when that would not
// fit the caller's buffer (large values print hundreds of digits).
int PrintPlain(double value, char* text) {
  if (std::snprintf(text, kNumTextSize, "%f", value) >= kNumTextSize) {
    std::snprintf(text, kNumTextSize, "%.6g", value);
  }
  return 0;
}

int FormatByRow(const ATTDISPFMT& row, const S_GenAtt& value, int c, char* text) {
  const std::uint32_t word = row.word | kFmtCursor;
  switch (value.Tag()) {
    case kGenAttS16:
      return HW_ltostr(value.Value<std::int16_t>(), row.unit, word, c, text);
    case kGenAttU16:  // a choice index: never decorated
      return HW_ltostr(value.Value<std::uint16_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttFloat:
      return HW_ftostr(value.Value<float>(), row.unit, word, c, text);
    case kGenAttDouble:
      return HW_dtostr(value.Value<double>(), row.unit, word, c, text);
    case kGenAttU32:
      return HW_ultostr(value.Value<std::uint32_t>(), row.unit, word, c, text);
    case kGenAttS32:
      return HW_ltostr(value.Value<std::int32_t>(), row.unit, word, c, text);
    default:
      return -1;
  }
}

int FormatPlain(const S_GenAtt& value, int c, char* text) {
  switch (value.Tag()) {
    case kGenAttU8:
      return HW_ltostr(value.Value<std::uint8_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttS16:
      return HW_ltostr(value.Value<std::int16_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttU16:
      return HW_ltostr(value.Value<std::uint16_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttS32:
      return HW_ltostr(value.Value<std::int32_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttU32:
      return HW_ultostr(value.Value<std::uint32_t>(), nullptr, kFmtCursor, c, text);
    case kGenAttFloat:
      return PrintPlain(value.Value<float>(), text);
    case kGenAttDouble:
      return PrintPlain(value.Value<double>(), text);
    default:
      return -1;
  }
}

}  // namespace

int HW_AttValToStr(std::uint16_t id, S_GenAtt* value, int c, char* text) {
  if (value == nullptr) return -1;
  const ATTDISPFMT* row = AttDispFmtFind(id);
  return row != nullptr ? FormatByRow(*row, *value, c, text) : FormatPlain(*value, c, text);
}

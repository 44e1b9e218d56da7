/*
 * Turns the text parameters of a parsed command into typed values in an executable command record.
 * ConvertCommands finds the command-information row for the id. It reads each parameter's
 * conversion type and unit family from that row's descriptor and hands the text to ConvertParam; a
 * qualifier skips conversion and goes to the flag bytes instead. Numeric types pass through
 * ParseNumber, which checks the syntax with a small state machine, maps any unit suffix to an
 * exponent text through UnitExponent and converts with strtod. ConvertParam then range-checks the
 * result for the target width.
 */
#include "firmware/scpi/CCONVERT_COMMAND.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "firmware/scpi/CPARSER_SCPI.h"
#include "firmware/scpi/ScpiChars.h"
#include "firmware/scpi/ScpiTableLookup.h"

namespace {

using scpi::chars::IsDigit;
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Exponent text of a metric prefix.
struct Prefix {
  std::string_view text;
  const char* exponent;  // "" for none
};

// The whole prefix must match exactly, with case counted. The empty prefix matches the entry with
// no exponent, so a bare unit such as "HZ" scales by nothing.
const char* FindPrefix(std::string_view prefix, std::span<const Prefix> list) {
  for (const Prefix& p : list)
    if (p.text == prefix) return p.exponent;
  return nullptr;
}

// Prefixes of frequencies and sample rates (the same list for both).
constexpr Prefix kRatePrefixes[] = {{"", ""},     {"K", "E+3"}, {"M", "E+6"}, {"G", "E+9"}, {"m", "E-3"},
                                    {"U", "E-6"}, {"u", "E-6"}, {"N", "E-9"}, {"n", "E-9"}};
// Prefixes of times: "M" is milli here.
constexpr Prefix kTimePrefixes[] = {{"", ""},     {"K", "E+3"}, {"M", "E-3"}, {"m", "E-3"},  {"U", "E-6"},
                                    {"u", "E-6"}, {"N", "E-9"}, {"n", "E-9"}, {"P", "E-12"}, {"p", "E-12"}};

// Looks the suffix up in the unit family; returns the exponent text that replaces it
// ("" when it has no multiplier) or null when the family does not list it. Upper-case
// forms are what arrives outside quotes; the lower-case forms come from quoted text.
const char* UnitExponent(std::string_view s, uint8_t family) {
  switch (family) {
    case kUnitFrequency: {
      // Millihertz is written without an H, so it would fail the "HZ" test below. "MHZ" does reach
      // that test and reads as mega.
      if (s == "MZ" || s == "Mz") return "E-3";  // millihertz
      if (s.size() < 2 || (s.back() != 'Z' && s.back() != 'z') || s[s.size() - 2] != 'H') return nullptr;
      return FindPrefix(s.substr(0, s.size() - 2), kRatePrefixes);
    }
    case kUnitVoltage:
      if (s == "V") return "";
      if (s == "MV" || s == "mV") return "E-3";
      return nullptr;
    case kUnitTime:
      if (s.empty() || (s.back() != 'S' && s.back() != 's')) return nullptr;
      return FindPrefix(s.substr(0, s.size() - 1), kTimePrefixes);
    case kUnitDegree:
      return s == "D" ? "" : nullptr;
    case kUnitPercent:
      return s == "%" ? "" : nullptr;
    case kUnitSampleRate:
      // A rate needs a prefix followed by "S/S" or "S/s": "MS/S" leaves the prefix "M" and gives
      // E+6.
      if (s.size() < 3 || (s.back() != 'S' && s.back() != 's') || s.substr(s.size() - 3, 2) != "S/") return nullptr;
      return FindPrefix(s.substr(0, s.size() - 3), kRatePrefixes);
    default:
      return nullptr;  // no suffix allowed
  }
}

// Number syntax with an optional unit suffix; the value as a double.
uint16_t ParseNumber(std::string_view text, uint8_t family, double& out) {
  // States: 1 start, 2 after a leading sign or point, 3 integer digits, 4 just after the decimal
  // point, 5 fraction digits, 6 just after 'E', 7 after the exponent sign, 8 exponent digits. The
  // loop stops at the first letter or '%' that starts the suffix.
  int state = 1;
  std::size_t suffix = text.size();
  for (std::size_t i = 0; i < text.size() && suffix == text.size(); ++i) {
    const char c = text[i];
    const bool startsSuffix = IsLetter(c) || c == '%';
    switch (state) {
      case 1:
        if (IsDigit(c)) {
          state = 3;
        } else if (c == '+' || c == '-' || c == '.') {
          state = 2;
        } else {
          return kParserErrDataType;
        }
        break;
      case 2:
        if (!IsDigit(c)) return kParserErrInvalidSuffix;
        state = 3;
        break;
      case 3:  // integer digits
      case 5:  // fraction digits
        if (IsDigit(c)) break;
        // Only an upper-case 'E' opens an exponent. A lower-case 'e' is a letter and starts the
        // suffix instead.
        if (c == '.' && state == 3) {
          state = 4;
        } else if (c == 'E') {
          state = 6;
        } else if (startsSuffix) {
          suffix = i;
        } else {
          return kParserErrDataType;
        }
        break;
      case 4:
        if (!IsDigit(c)) return kParserErrDataType;
        state = 5;
        break;
      case 6:
        if (IsDigit(c)) {
          state = 8;
        } else if (c == '+' || c == '-') {
          state = 7;
        } else {
          return kParserErrDataType;
        }
        break;
      case 7:
        if (!IsDigit(c)) return kParserErrDataType;
        state = 8;
        break;
      case 8:
        if (IsDigit(c)) break;
        if (startsSuffix) {
          suffix = i;
        } else {
          return kParserErrDataType;
        }
        break;
    }
  }
  // The state is checked only when no suffix was found. Ending in state 2 ("+" or ".") is a suffix
  // error; ending after 'E', after its sign or after a bare point is a data-type error.
  if (suffix == text.size()) {
    if (state == 2) return kParserErrInvalidSuffix;
    if (state != 3 && state != 5 && state != 8) return kParserErrDataType;
  }
  const char* exponent = "";
  if (suffix < text.size()) {
    exponent = UnitExponent(text.substr(suffix), family);
    if (exponent == nullptr) return kParserErrInvalidSuffix;
  }
  // The suffix is replaced by its exponent text; the decimal conversion then stops at
  // the first character that cannot continue the number ("1E3KHZ" reads 1E3).
  char buf[64];
  std::string big;
  const char* number = buf;
  // For "10KHZ" in the frequency family the suffix starts at 2, "KHZ" maps to "E+3", and the text
  // to convert becomes "10E+3", which reads as 10000.
  const std::size_t need = suffix + std::strlen(exponent) + 1;
  // The 64-byte stack buffer covers ordinary parameters; a longer text is built in a std::string
  // so that nothing is cut.
  if (need <= sizeof buf) {
    std::memcpy(buf, text.data(), suffix);
    std::strcpy(buf + suffix, exponent);
  } else {
    big.assign(text.substr(0, suffix));
    big += exponent;
    number = big.c_str();
  }
  out = std::strtod(number, nullptr);
  return 0;
}

bool AllOf(std::string_view t, bool (*pred)(char)) {
  for (char c : t)
    if (!pred(c)) return false;
  return true;
}
bool IsIntChar(char c) { return IsDigit(c) || c == '+' || c == '-'; }
bool IsHexChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

}  // namespace

CCONVERT_COMMAND::CCONVERT_COMMAND() : m_inf(GetScpiCmdInfTbl(nullptr)) {}

uint16_t CCONVERT_COMMAND::ConvertCommands(CEXE_CMD* cmd, CASCII_CMD* parsed) const {
  const CMD_INF* inf = scpi::FindScpiCmdInf(cmd->id);
  if (inf == nullptr) {
    cmd->id = kParserErrCommand;
    // The id is replaced by the command error, and no parameter is converted.
    return 65535;
  }
  std::string text;
  // Conversion stops at the first empty field or after kMaxParams fields, so an empty field hides
  // every field after it.
  for (int i = 0; i < CASCII_CMD::kMaxParams && parsed->params[i][0] != 0; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (parsed->qualifiers[i] != kQualNone) {
      // Only the first flag byte keeps its query bit; each other flag byte becomes the bare
      // qualifier.
      cmd->flag[k] = static_cast<uint8_t>((i == 0 ? (cmd->flag[0] & CEXE_CMD::kQueryFlag) : 0) | parsed->qualifiers[i]);
      continue;
    }
    const uint32_t d = inf->descriptor[k];
    const auto type = static_cast<uint8_t>(ScpiDescType(d));
    const uint16_t r = ConvertParam(parsed->params[i], &cmd->arg[k], &cmd->type[k], type,
                                    static_cast<uint8_t>(ScpiDescFamily(d)), &text);
    if (r != 0) {
      // On the first failure the id carries the error and later parameters are not converted. The
      // return value stays 0, so callers read the failure from the id.
      cmd->id = r;
      break;
    }
    // The text comes from the shared string that ConvertParam just filled. It is overwritten for
    // each text parameter, so it has to be stored right away.
    if (type == kConvText) cmd->SetText(i, text);
  }
  return 0;
}

uint16_t CCONVERT_COMMAND::ConvertParam(const char* textIn, _ALL_TYPE_* value, uint8_t* unit, uint8_t type,
                                        uint8_t subType, std::string* textOut) {
  (void)unit;  // unit indications exist only for families the tables do not use
  const std::string_view text = textIn != nullptr ? std::string_view(textIn) : std::string_view();
  if (text.empty()) return kParserErrMissingParameter;
  switch (type) {
    case kConvU8Digit:
    case kConvU8Digit18:
      if (text.size() != 1 || !IsDigit(text[0])) return kParserErrDataType;
      value->ucVal = static_cast<uint8_t>(text[0] - '0');
      return 0;
    case kConvU16Digits:
      if (text.size() > 2 || !AllOf(text, IsDigit)) return kParserErrDataType;
      // Two digits are read as tens and units: "42" gives 42.
      value->usVal = static_cast<uint16_t>(text.size() == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0'));
      return 0;
    case kConvS16: {
      if (!AllOf(text, IsIntChar)) return kParserErrDataType;
      const long v = std::strtol(textIn, nullptr, 10);
      // Only the low 16 bits are kept, read as two's complement: "70000" gives 4464 and "-1" gives
      // -1.
      value->sVal = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(v) & 0xffffu));
      return 0;
    }
    case kConvHex32: {
      if (!AllOf(text, IsHexChar)) return kParserErrDataType;
      const unsigned long long v = std::strtoull(textIn, nullptr, 16);
      // When strtoull overflows it returns its maximum value, which this test also rejects. The
      // digit test admits upper-case hex digits only.
      if (v > 0xffffffffull) return kParserErrDataOutOfRange;
      value->ulVal = static_cast<uint32_t>(v);
      return 0;
    }
    case kConvChar:
      if (text.size() != 1) return kParserErrDataType;
      value->cVal = static_cast<int8_t>(text[0]);
      return 0;
    case kConvU16: {
      if (!AllOf(text, IsIntChar)) return kParserErrDataType;
      const long v = std::strtol(textIn, nullptr, 10);
      if (v < 0 || v > 65535) return kParserErrDataOutOfRange;
      value->usVal = static_cast<uint16_t>(v);
      return 0;
    }
    case kConvText:
      // The parameter split has dropped every ';' that separated commands: a ';' left
      // here was written inside quotes and belongs to the text.
      if (textOut != nullptr) *textOut = std::string(text);
      value->pStr = nullptr;
      return 0;
    case kConvS32Mega: {
      std::string_view digits = text;
      long long factor = 1;
      if (digits.back() == 'M') {
        digits.remove_suffix(1);
        factor = 1000000;
      }
      if (!AllOf(digits, IsIntChar)) return kParserErrDataType;
      const std::string copy(digits);
      const long long v = std::strtoll(copy.c_str(), nullptr, 10);
      // The limit is divided by the factor before any multiplying, so the product cannot overflow.
      // With "M" the largest accepted value is 2147, which becomes 2147000000.
      if (v > std::numeric_limits<int32_t>::max() / factor || v < std::numeric_limits<int32_t>::min() / factor)
        return kParserErrDataOutOfRange;
      value->lVal = static_cast<int32_t>(v * factor);
      return 0;
    }
    case kConvFloat:
    case kConvFloat13:
    case kConvFloat14:
    case kConvDouble:
    case kConvU32Number:
    case kConvS32Number: {
      double d = 0;
      const uint16_t r = ParseNumber(text, subType, d);
      if (r != 0) return r;
      // An overflowing strtod result is infinite and is rejected here rather than converted.
      if (!std::isfinite(d)) return kParserErrDataOutOfRange;
      if (type == kConvDouble) {
        value->dVal = d;
      } else if (type == kConvU32Number) {
        const double t = std::trunc(d);
        if (t > 4294967295.0) return kParserErrDataOutOfRange;
        // Truncation is toward zero and negative values clamp to 0: "-3.7" becomes 0, and
        // "12.9KHZ" in the frequency family becomes 12900.
        value->ulVal = t <= 0 ? 0u : static_cast<uint32_t>(t);
      } else if (type == kConvS32Number) {
        const double t = std::trunc(d);
        if (t > 2147483647.0 || t < -2147483648.0) return kParserErrDataOutOfRange;
        value->lVal = static_cast<int32_t>(t);
      } else {
        if (std::fabs(d) > FLT_MAX) return kParserErrDataOutOfRange;
        value->fVal = static_cast<float>(d);
      }
      return 0;
    }
    default:
      // An unknown conversion type succeeds without writing the value.
      return 0;
  }
}

// The attribute actions of orlenta-link: set, get, raw and error.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/scpi/CInvParserTable.h"
#include "pc/control/AttributeLine.h"
#include "pc/control/LinkRows.h"
#include "pc/control/programs/LinkActions.h"

namespace pc {

// Accepts a whole text in one of three forms: decimal, decimal with a leading '-', or '0x' hex.
// For example, "0x1F" gives 31, "12a" fails on the trailing character, and "-" fails because
// nothing is consumed.
std::optional<long long> integerText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const bool negative = !hex && text[0] == '-';
  char* end = nullptr;
  errno = 0;
  long long v = 0;
  if (negative) {
    v = std::strtoll(text.c_str(), &end, 10);
  } else {
    const unsigned long long u = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // Values above the long long maximum are refused, so the signed cast stays exact;
    // "18446744073709551615" fails here.
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    v = static_cast<long long>(u);
  }
  // errno catches a negative number that overflows strtoll. A nonzero end character means text was
  // left unparsed.
  if (errno != 0 || end == nullptr || *end != '\0' || (hex && end == text.c_str() + 2)) return std::nullopt;
  return v;
}

namespace {

constexpr std::uint32_t kTextSize = 4096;

// strtod must consume the whole text; "1e3" gives 1000 and "1.5V" fails.
std::optional<double> realText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return v;
}

// Clearing raw first leaves the bytes past the value zero: a uint16 choice of 5 leaves bytes 2 and
// up at 0.
template <typename T>
void store(_ALL_TYPE_& v, T value) {
  v.raw = 0;
  std::memcpy(v.bytes, &value, sizeof value);
}

// The range is checked before storing. With max 255, "300" fails; "-1" with a negative min is
// stored as all-ones raw and reads back as -1 in any signed width.
bool storeInteger(_ALL_TYPE_& v, const std::string& text, long long min, long long max) {
  const std::optional<long long> n = integerText(text);
  if (!n || *n < min || *n > max) return false;
  v.raw = static_cast<std::uint64_t>(*n);  // little-endian: the low bytes are the value in any width
  return true;
}

// One VALUE of set (or PARAM of get) by the id and the parameter's descriptor.
bool convertValue(std::uint16_t id, const CMD_INF* info, unsigned index, const std::string& text, _ALL_TYPE_& v) {
  // These ids ignore the table. Run mode and horizontal unit take a byte, and the three LAN ids
  // take a text that ke_inet_aton must accept with result 1.
  if (id == kAttRunMode || id == kAttHorizontalUnit) return storeInteger(v, text, 0, 255);
  if (id == kAttIpAddress || id == kAttSubnetMask || id == kAttGateway) {
    std::uint32_t address = 0;
    if (ke_inet_aton(text.c_str(), &address) != 1) return false;
    store(v, address);
    return true;
  }
  // With no descriptor for this position, the text is first tried as an integer from INT32_MIN to
  // UINT32_MAX, then as a double. "2.5" fails the first try and is stored as a double.
  if (info == nullptr || index >= kMaxAttValues) {
    if (storeInteger(v, text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max())) {
      return true;
    }
    const std::optional<double> d = realText(text);
    if (d) store(v, *d);
    return d.has_value();
  }
  // The descriptor's type sets width and range. Types 4, 13 and 14 store a float, 12 stores a
  // double, and 6 takes exactly one character.
  switch (ScpiDescType(info->descriptor[index])) {
    case 1:
    case 2: {
      unsigned short choice = 0;
      // A zero result stores the choice found by name; otherwise the text must be a number within
      // a byte for type 1 or a word for type 2.
      if (CInvParserTable::GetInstance().StrToChoise(id, text.c_str(), choice) == 0) {
        store(v, choice);
        return true;
      }
      return storeInteger(v, text, 0, ScpiDescType(info->descriptor[index]) == 1 ? 0xFF : 0xFFFF);
    }
    case 3: return storeInteger(v, text, -32768, 32767);
    case 4:
    case 13:
    case 14:
      if (const std::optional<double> d = realText(text)) {
        store(v, static_cast<float>(*d));
        return true;
      }
      return false;
    case 6:
      if (text.size() != 1) return false;
      store(v, text[0]);
      return true;
    case 8: return storeInteger(v, text, 0, 0xFFFF);
    case 11:
      // The value holds a pointer into the word itself. It stays valid only while the word vector
      // that the action captures is alive.
      store(v, text.c_str());
      return true;
    case 12:
      if (const std::optional<double> d = realText(text)) {
        store(v, *d);
        return true;
      }
      return false;
    case 15:
    case 17: return storeInteger(v, text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case 18: return storeInteger(v, text, 0, 0xFF);
    default:  // 5, 7, 16 and codes without a form of their own
      return storeInteger(v, text, 0, std::numeric_limits<std::uint32_t>::max());
  }
}

// Formats a value by its tag. Floats print with 9 significant digits and doubles with 17, enough
// to read back the same value. A 64-bit unsigned value prints as two hex words, low word first:
// 0x0000000100000002 gives "0x00000002 0x00000001".
std::string resultText(const S_GenAtt& a) {
  char buf[64];
  switch (a.Tag()) {
    case kGenAttS8: std::snprintf(buf, sizeof buf, "%d", a.Value<std::int8_t>()); break;
    case kGenAttU8: std::snprintf(buf, sizeof buf, "%u", a.Value<std::uint8_t>()); break;
    case kGenAttS16: std::snprintf(buf, sizeof buf, "%d", a.Value<std::int16_t>()); break;
    case kGenAttU16: std::snprintf(buf, sizeof buf, "%u", a.Value<std::uint16_t>()); break;
    case kGenAttFloat: std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(a.Value<float>())); break;
    case kGenAttDouble: std::snprintf(buf, sizeof buf, "%.17g", a.Value<double>()); break;
    case kGenAttU32: std::snprintf(buf, sizeof buf, "%" PRIu32, a.Value<std::uint32_t>()); break;
    case kGenAttS32: std::snprintf(buf, sizeof buf, "%" PRId32, a.Value<std::int32_t>()); break;
    case kGenAttText: return a.Value<const char*>();
    case kGenAttS64: std::snprintf(buf, sizeof buf, "%" PRId64, a.Value<std::int64_t>()); break;
    case kGenAttU64: {
      const std::uint64_t w = a.Value<std::uint64_t>();
      std::snprintf(buf, sizeof buf, "0x%08X 0x%08X", static_cast<unsigned>(w & 0xFFFFFFFFu),
                    static_cast<unsigned>(w >> 32));
      break;
    }
    default: std::snprintf(buf, sizeof buf, "?"); break;
  }
  return buf;
}

// Attribute ids run from 0 to 65535; "70000" and "-1" both fail.
std::optional<std::uint16_t> idText(const std::string& text) {
  const std::optional<long long> n = integerText(text);
  if (!n || *n < 0 || *n > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

// Converts the words of a set or get into values; false on a bad one.
bool convertValues(std::uint16_t id, const std::vector<std::string>& words, std::vector<_ALL_TYPE_>& values,
                   std::string& why) {
  // The descriptor is looked up once. A null result sends every word down convertValue's untyped
  // path, and the values start zeroed.
  const CMD_INF* info = CInvParserTable::GetInstance().GetCmdInf(id);
  values.assign(words.size(), _ALL_TYPE_{});
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!convertValue(id, info, static_cast<unsigned>(i), words[i], values[i])) {
      why = "value \"" + words[i] + "\" does not fit attribute " + std::to_string(id);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<Action> parseSet(const Words& words, std::string& why) {
  const std::optional<std::uint16_t> id = words.size() >= 2 ? idText(words[1]) : std::nullopt;
  if (!id) {
    why = "set needs an attribute id";
    return std::nullopt;
  }
  // Text values point into the words: the action keeps them.
  auto texts = std::make_shared<const std::vector<std::string>>(words.begin() + 2, words.end());
  std::vector<_ALL_TYPE_> values;
  if (!convertValues(*id, *texts, values, why)) return std::nullopt;
  // The values are copied into the action along with the shared words, so text pointers stored in
  // them stay valid on every run.
  return [id = *id, values, texts](Core& core, std::ostream&) -> int {
    S_SetAttArgs args;
    args.cmdId = id;
    args.values = values.empty() ? nullptr : values.data();
    // count is a byte, so more than 255 values are cut to the first 255.
    args.count = static_cast<std::uint8_t>(std::min<std::size_t>(values.size(), 255));
    return core.SetAttribute(&args);
  };
}

std::optional<Action> parseGet(const Words& words, std::string& why) {
  const std::optional<std::uint16_t> id = words.size() >= 2 ? idText(words[1]) : std::nullopt;
  if (!id) {
    why = "get needs an attribute id";
    return std::nullopt;
  }
  auto params = std::make_shared<std::vector<std::string>>();
  // There is one result slot unless --results gives another count; a count of 0 leaves atts null.
  long long results = 1;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (words[i] == "--results") {
      // --results consumes the next word. In "get 1055 --results 3 2", 3 is the count and "2" is a
      // parameter.
      const std::optional<long long> n = i + 1 < words.size() ? integerText(words[i + 1]) : std::nullopt;
      if (!n || *n < 0 || *n > 255) {
        why = "--results needs a count from 0 to 255";
        return std::nullopt;
      }
      results = *n;
      ++i;
    } else {
      params->push_back(words[i]);
    }
  }
  std::vector<_ALL_TYPE_> values;
  if (!convertValues(*id, *params, values, why)) return std::nullopt;
  return [id = *id, values, params, results](Core& core, std::ostream& out) -> int {
    std::vector<S_GenAtt> atts(static_cast<std::size_t>(results));
    std::vector<signed char> text(kTextSize);
    S_GetAttArgs args;
    args.cmdId = id;
    args.values = values.empty() ? nullptr : values.data();
    args.count = static_cast<std::uint8_t>(std::min<std::size_t>(values.size(), 255));
    args.atts = atts.empty() ? nullptr : atts.data();
    args.nAtts = static_cast<std::uint8_t>(atts.size());
    args.text = text.data();
    args.textSize = static_cast<std::uint32_t>(text.size());
    // The action returns GetAttribute's row. Slots left with tag kGenAttNone are not printed.
    const std::uint16_t row = core.GetAttribute(&args);
    for (const S_GenAtt& a : atts) {
      if (a.Tag() != kGenAttNone) out << static_cast<unsigned>(a.Tag()) << " " << resultText(a) << "\n";
    }
    return row;
  };
}

std::optional<Action> parseRaw(const Words& words, std::string& why) {
  if (words.size() != 2) {
    why = "raw needs one text";
    return std::nullopt;
  }
  return [text = words[1]](Core& core, std::ostream& out) -> int {
    // A text without '?' is sent as a command. With a '?' it is a query, and its reply, up to
    // kTextSize bytes, is printed only when the row is 0.
    if (text.find('?') == std::string::npos) return core.DoCommand(text.c_str());
    std::vector<char> reply(kTextSize);
    const std::uint16_t row = core.DoQuery(text.c_str(), reply.data(), static_cast<std::uint32_t>(reply.size()));
    if (row == 0) out << reply.data() << "\n";
    return row;
  };
}

std::optional<Action> parseError(const Words& words, std::string& why) {
  if (words.size() != 1) {
    why = "error takes no arguments";
    return std::nullopt;
  }
  return [](Core& core, std::ostream& out) -> int {
    const std::uint16_t row = core.ReadDevError();
    // The row read back is the instrument's report; only a failed query fails the action.
    if (row == kRowCommunication && !core.IsLinkOk()) return row;
    // Every other row, 0 included, is printed with its message, and the action succeeds.
    out << row << " " << GetErrMsgStr(row) << "\n";
    return 0;
  };
}

}  // namespace pc

// The instrument actions of orlenta-link: tables, identity fields, hardware version, MAC
// and GPIB address, LAN words.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "gui/shell/DraftTable.h"
#include "pc/control/TableTypes.h"
#include "pc/control/programs/LinkActions.h"
#include "platform/file_bytes.h"

namespace pc {
namespace {

constexpr std::int32_t kTextSize = 256;
constexpr std::uint16_t kDigitalData = 7;

// Writes two lowercase digits per byte, high nibble first; {0x0A, 0xF3} gives "0af3".
std::string hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// A number outside 0 to 65535 and an unknown type both give null with why set, so callers only
// check for null.
const TableType* tableType(const std::string& word, std::string& why) {
  const std::optional<long long> type = integerText(word);
  const TableType* t = type && *type >= 0 && *type <= 0xFFFF ? FindTableType(static_cast<std::uint16_t>(*type))
                                                            : nullptr;
  if (t == nullptr) why = "no table of type \"" + word + "\"";
  return t;
}

// An action that prints a text the link answers with its length, -1 on failure.
std::optional<Action> textAction(const Words& words, std::string& why,
                                 std::int32_t (*read)(Core& core, char* buf, std::int32_t size)) {
  if (words.size() != 1) {
    why = words[0] + " takes no arguments";
    return std::nullopt;
  }
  // A negative length from the read becomes kActionFailed; otherwise the buffer is printed as a C
  // string.
  return [read](Core& core, std::ostream& out) -> int {
    char text[kTextSize];
    if (read(core, text, sizeof text) < 0) return kActionFailed;
    out << text << "\n";
    return 0;
  };
}

}  // namespace

std::optional<Action> parseTableWrite(const Words& words, std::string& why) {
  if (words.size() != 3) {
    why = "table-write needs a type and a file";
    return std::nullopt;
  }
  const TableType* t = tableType(words[1], why);
  if (t == nullptr) return std::nullopt;
  // A type with no write keyword is refused before its file is read.
  if (t->writeKeyword == nullptr) {
    why = "a table of type " + words[1] + " cannot be written";
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes = platform::readFileBytes(words[2]);
  if (!bytes) {
    why = "cannot read \"" + words[2] + "\"";
    return std::nullopt;
  }
  // The file must hold whole rows: 100 bytes of 8-byte rows fails, while 96 bytes gives a count of
  // 12.
  if (bytes->size() % t->rowSize != 0) {
    why = "the file does not hold whole rows of " + std::to_string(t->rowSize) + " bytes";
    return std::nullopt;
  }
  // The bytes are moved into a shared vector, so copies of the action share them instead of
  // copying them.
  auto rows = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  return [t, rows](Core& core, std::ostream&) -> int {
    S_TblWrArgs args;
    args.type = t->type;
    args.data = rows->empty() ? nullptr : rows->data();
    args.itemSize = t->rowSize;
    args.count = static_cast<std::uint32_t>(rows->size() / t->rowSize);
    return core.WriteTable(&args);
  };
}

std::optional<Action> parseTableRead(const Words& words, std::string& why) {
  const TableType* t = words.size() >= 2 ? tableType(words[1], why) : nullptr;
  if (t == nullptr) {
    if (words.size() < 2) why = "table-read needs a type";
    return std::nullopt;
  }
  // As much as the front panel's draft of the type holds.
  long long size = static_cast<long long>(t->rowSize) * DraftTblMaxLen[t->type];
  std::optional<long long> offset;
  // Options come in pairs. An option with no number after it, or a non-number, gets n = -1 and is
  // refused.
  for (std::size_t i = 2; i < words.size(); i += 2) {
    // -1: no number (both options refuse negative ones).
    const long long n = i + 1 < words.size() ? integerText(words[i + 1]).value_or(-1) : -1;
    // --size is capped at 64 MiB. Without it, a type with 16-byte rows and a draft length of 100
    // reads 1600 bytes.
    if (words[i] == "--size" && n >= 0 && n <= 64 * 1024 * 1024) {
      size = n;
    } else if (words[i] == "--offset" && n >= 0 && n <= 0xFFFFFFFFll) {
      offset = n;
    } else {
      why = "table-read takes --size BYTES and --offset N";
      return std::nullopt;
    }
  }
  return [t, size, offset](Core& core, std::ostream& out) -> int {
    // The read offset is set on the core before the read, and only when --offset was given.
    if (offset) core.SetDPodRdOffset(static_cast<std::uint32_t>(*offset));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    S_TblRdArgs args;
    args.type = t->type;
    args.buffer = buffer.empty() ? nullptr : buffer.data();
    args.bufferSize = static_cast<std::uint32_t>(buffer.size());
    const std::uint16_t row = core.ReadTable(&args);
    if (row != 0) return row;
    out << "rows " << args.count << " rowsize " << args.itemSize << "\n";
    // For this type only the first row is printed, cut to the buffer's size.
    if (t->type == kDigitalData) {
      out << hex(buffer.data(), std::min<std::size_t>(args.itemSize, buffer.size())) << "\n";
      return 0;
    }
    // The printed rows are capped by what the buffer holds: a count of 10 with 16-byte rows in a
    // 100-byte buffer prints 6.
    const std::size_t rows = std::min<std::size_t>(args.count, buffer.size() / args.itemSize);
    for (std::size_t r = 0; r < rows; ++r) out << hex(buffer.data() + r * args.itemSize, args.itemSize) << "\n";
    return 0;
  };
}

std::optional<Action> parseFlash(const Words& words, std::string& why) {
  // The single character is passed to ReadFlashParam as its letter.
  if (words.size() != 2 || words[1].size() != 1) {
    why = "flash needs one letter";
    return std::nullopt;
  }
  return [letter = words[1][0]](Core& core, std::ostream& out) -> int {
    char text[kTextSize];
    if (core.ReadFlashParam(text, letter, sizeof text) < 0) return kActionFailed;
    out << text << "\n";
    return 0;
  };
}

std::optional<Action> parseHwVersion(const Words& words, std::string& why) {
  return textAction(words, why, [](Core& core, char* buf, std::int32_t size) { return core.GetHwVersion(buf, size); });
}

std::optional<Action> parseMac(const Words& words, std::string& why) {
  return textAction(words, why, [](Core& core, char* buf, std::int32_t size) { return core.GetMacAddress(buf, size); });
}

std::optional<Action> parseHwVers(const Words& words, std::string& why) {
  if (words.size() != 1) {
    why = "hwvers takes no arguments";
    return std::nullopt;
  }
  return [](Core& core, std::ostream& out) -> int {
    std::uint16_t revision = 0;
    const std::int32_t result = core.GetHwVers(&revision);
    // A negative result fails the action; otherwise the result is printed along with the revision
    // it filled in.
    if (result < 0) return kActionFailed;
    out << result << " " << revision << "\n";
    return 0;
  };
}

std::optional<Action> parseGpib(const Words& words, std::string& why) {
  // With no argument the action reads the primary address; with one argument from 0 to 255 it sets
  // the address.
  if (words.size() == 1) {
    return [](Core& core, std::ostream& out) -> int {
      out << static_cast<unsigned>(core.GetGpibPrimAddress()) << "\n";
      return 0;
    };
  }
  const std::optional<long long> address = words.size() == 2 ? integerText(words[1]) : std::nullopt;
  if (!address || *address < 0 || *address > 255) {
    why = "gpib takes an address from 0 to 255";
    return std::nullopt;
  }
  return [address = static_cast<std::uint8_t>(*address)](Core& core, std::ostream&) -> int {
    return core.SetGpibPrimAddress(address);
  };
}

std::optional<Action> parseLan(const Words& words, std::string& why) {
  if (words.size() != 1) {
    why = "lan takes no arguments";
    return std::nullopt;
  }
  return [](Core& core, std::ostream& out) -> int {
    // A failed query returns its row before any LAN value is read.
    const std::uint16_t row = core.QueryRemIntfInfo();
    if (row != 0) return row;
    std::uint32_t status = 0, ip = 0, mask = 0, gateway = 0;
    core.GetLanState(&status, &ip, &mask, &gateway);
    char a[16], m[16], g[16], line[128];
    ke_inet_ntoa(ip, a, sizeof a);
    ke_inet_ntoa(mask, m, sizeof m);
    ke_inet_ntoa(gateway, g, sizeof g);
    // DHCP prints as 0 or 1 and status prints in hex.
    std::snprintf(line, sizeof line, "dhcp %d ip %s mask %s gateway %s status 0x%X", core.GetDhcpFlag() ? 1 : 0, a,
                  m, g, static_cast<unsigned>(status));
    out << line << "\n";
    return 0;
  };
}

}  // namespace pc

/*
 * Fills, prints and reads back the fields of a setup archive's info file. SetDefault gives the
 * fields of this device and build, FileText turns them into commented "KEY: value" lines, and
 * ParseLine applies one such line back, using LineKey for its key. Reading accepts, in any letter
 * case, the DATA_TYPE and WAVE_DATA_FORMAT names that FileText writes, while ENDIANNESS only
 * reaches the caller's flag.
 */
#include "firmware/storage/SetupArchiveInfo.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "firmware/foundation/StringUtils.h"
#include "firmware/foundation/build_info.h"
#include "firmware/foundation/ke_util.h"

namespace {

constexpr const char* kDefaultVendor = "Kavor Electronics";
constexpr const char* kDefaultModel = "RV5730D";
constexpr std::uint32_t kDefaultModelId = 0x71C35730;
constexpr strcOpt_t kDefaultDataType = 3;
constexpr std::uint32_t kDefaultSampleFormat = 4;  // U12

// Indexed by the low three bits of sampleFormat; FileText and ParseLine share this order, so index
// 4 prints and parses as "U12".
constexpr const char* kFormatNames[] = {"U16", "S16", "U14", "S14", "U12", "S12"};

// The text fields are terminated strings, not fixed-width records: the info file's text
// prints them with %s and nothing stores the fields' bytes. A value is cut at
// kTextSize - 1 characters (and at a NUL inside it) and the rest of the field is zeroed.
void SetText(char (&field)[SetupArchiveInfo::kTextSize], const std::string& text) {
  // A 40-character value keeps its first 31 characters; the fill before the copy leaves field[31]
  // and every byte past the copy zero, which copy() does not write itself.
  const std::string_view value = std::string_view(text.c_str()).substr(0, SetupArchiveInfo::kTextSize - 1);
  std::fill(std::begin(field), std::end(field), '\0');
  value.copy(field, value.size());
}

// Every value other than 0, 1 and 2 prints as "All", so even an out-of-range dataType gives a name
// that ParseLine accepts.
const char* DataTypeName(strcOpt_t type) {
  switch (type) {
    case 1: return "Config";
    case 2: return "Wave";
    case 0: return "None";
    default: return "All";
  }
}

}  // namespace

void SetupArchiveInfo::SetDefault() {
  std::snprintf(vendor, kTextSize, "%s", kDefaultVendor);
  std::snprintf(model, kTextSize, "%s", kDefaultModel);
  modelId = kDefaultModelId;
  std::snprintf(swVersion, kTextSize, "%s", kSwVersion);
  dataType = kDefaultDataType;
  // Starts as U12, with kBigEndianBit added only on a big-endian host: 4 | 0x08 = 0x0C.
  sampleFormat = kDefaultSampleFormat | (system_is_big_endian() != 0 ? kBigEndianBit : 0u);
}

std::string SetupArchiveInfo::FileText(const char* name, const char* date) const {
  char buf[256];
  std::string t;
  // Each line is formatted into buf, so a line longer than 255 characters, such as one with a long
  // name or date, is cut.
  auto line = [&](const char* fmt, auto... args) {
    std::snprintf(buf, sizeof buf, fmt, args...);
    t += buf;
    t += '\n';
  };
  line("# %s meta information", name);
  line("# Creation date: %s", date);
  t += '\n';
  line("DEVICE_VENDER: %s", vendor);
  line("DEVICE_MODEL: %s", model);
  line("DEVICE_MODEL_ID: 0x%lX", static_cast<unsigned long>(modelId));
  line("DEVICE_SW_VER: %s", swVersion);
  t += "\n"
       "# The 'DATA_TYPE' is the type of data to restored.\n"
       "# The choices are:\n"
       "#  - 'Config' (configuration data).\n"
       "#  - 'Wave'   (wave data).\n"
       "#  - 'All'    (both config data and wave data).\n"
       "#  - 'None'   (none).\n"
       "# The default is: 'All'.\n";
  line("DATA_TYPE: %s", DataTypeName(dataType));
  t += "\n"
       "# The 'ENDIANNESS' refers to the wave-data and digital-data.\n"
       "# It can be either 'LITTLE_ENDIAN' (\"Intel-format\") or 'BIG_ENDIAN' (\"Motorola-format\").\n"
       "# The default is: 'LITTLE_ENDIAN')\n";
  line("ENDIANNESS: %s", (sampleFormat & kBigEndianBit) != 0 ? "BIG_ENDIAN" : "LITTLE_ENDIAN");
  t += "\n"
       "# The 'WAVE_DATA_FORMAT' is the format of wave-samples in the (binary) '.wav' files\n"
       "# (those files consists of 16-bits-words, where each word contains single wave-sample).\n"
       "# The choices are: 'U16', 'S16', 'U14', 'S14', 'U12', 'S12'\n"
       "# Where U/S means Signed/Unsigned, and 12/14/16 is the number of bits (out of 16).\n"
       "# For example, 'S14' means that the 14 less-significant bits of each\n"
       "# 16-bits-word represents wave-sample's value as singed integer\n"
       "# (the 14th bit is the sign-bit!).\n"
       "# The default value is: 'U14'.\n";
  // Only bits 0-3 may be set in the low byte: bits 0-2 index kFormatNames and bit 3 is the endian
  // bit. 0x0C gives index 4 and prints "U12"; 0x13 has bit 4 set, and indexes 6 and 7 have no
  // name, so both print "U14".
  const std::uint32_t low = sampleFormat & 0xFF;
  const std::uint32_t number = low & 0x07;
  const bool known = (low & ~0x0Fu) == 0 && number < 6;
  line("WAVE_DATA_FORMAT: %s", known ? kFormatNames[number] : "U14");
  t += '\n';
  return t;
}

std::string SetupArchiveInfo::LineKey(const std::string& line) {
  std::vector<std::string> parts;
  StringUtils::SplitString(line, ":", parts);
  std::string key = parts.empty() ? std::string() : parts[0];
  StringUtils::Trim(StringUtils::ToUpper(key));
  return key;
}

bool SetupArchiveInfo::ParseLine(const std::string& line, bool& bigEndian) {
  std::vector<std::string> parts;
  StringUtils::SplitString(line, ":", parts);
  // A line with no colon, or a value that holds a colon, does not split into exactly two parts and
  // is refused before any field changes.
  if (parts.size() != 2) return false;
  const std::string key = LineKey(line);
  std::string value = parts[1];
  StringUtils::Trim(value);
  std::string upper = value;
  StringUtils::ToUpper(upper);
  if (key == "DEVICE_VENDER") {
    SetText(vendor, value);
  } else if (key == "DEVICE_MODEL") {
    SetText(model, value);
  } else if (key == "DEVICE_SW_VER") {
    SetText(swVersion, value);
  } else if (key == "DEVICE_MODEL_ID") {
    std::uint32_t id = 0;
    // A nonzero result from ParseULong refuses the line, and modelId keeps its value because id is
    // copied only on success.
    if (StringUtils::ParseULong(value, id, 0, true) != 0) return false;
    modelId = id;
  } else if (key == "DATA_TYPE") {
    static constexpr const char* kTypes[] = {"NONE", "CONFIG", "WAVE", "ALL"};
    // 4 marks no match; "ALL" gives 3, the value that DataTypeName prints as "All".
    strcOpt_t type = 4;
    for (strcOpt_t i = 0; i < 4; ++i) {
      if (upper == kTypes[i]) type = i;
    }
    if (type == 4) return false;
    dataType = type;
  } else if (key == "ENDIANNESS") {
    if (upper == "BIG_ENDIAN") {
      bigEndian = true;
    } else if (upper == "LITTLE_ENDIAN") {
      bigEndian = false;
    } else {
      return false;
    }
  } else if (key == "WAVE_DATA_FORMAT") {
    std::uint32_t number = 6;
    for (std::uint32_t i = 0; i < 6; ++i) {
      if (upper == kFormatNames[i]) number = i;
    }
    if (number == 6) return false;
    // Replaces the whole low byte, which also clears kBigEndianBit, and keeps bits 8 and up; "s14"
    // gives index 3.
    sampleFormat = (sampleFormat & ~0xFFu) | number;
  } else {
    return false;
  }
  return true;
}

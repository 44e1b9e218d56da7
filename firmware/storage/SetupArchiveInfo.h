#pragma once
// What a setup archive's info file "INFO.TXT" records: the device that wrote it, what it
// holds and the sample format of its waveform files. The text of the file and its
// tolerant reading (comments, blank lines, keys in any letter case) are here; the archive
// operations write and read the file in their working directory.
#include <cstdint>
#include <string>
#include <vector>

// Content of a setup archive: 0 nothing, 1 configuration, 2 waves, 3 both.
using strcOpt_t = std::uint32_t;

class SetupArchiveInfo {
 public:
  static constexpr std::size_t kTextSize = 32;
  // Bit of the sample format: words stored big-endian.
  static constexpr std::uint32_t kBigEndianBit = 0x08;

  SetupArchiveInfo() { SetDefault(); }
  SetupArchiveInfo(const SetupArchiveInfo& other) = default;
  SetupArchiveInfo& operator=(const SetupArchiveInfo& other) = default;

  void SetDefault();
  void Copy(const SetupArchiveInfo& other) {
    if (this != &other) *this = other;
  }

  // The file's text for the archive `name` ("SETUP3") stored at `date`.
  std::string FileText(const char* name, const char* date) const;
  // One trimmed, non-comment line of the file applied to the fields; false when it is not
  // understood (the fields are unchanged). `bigEndian` collects the ENDIANNESS lines.
  bool ParseLine(const std::string& line, bool& bigEndian);
  // The key of a line as ParseLine reads it, trimmed and in capitals ("DATA_TYPE" of
  // " data_type : All").
  static std::string LineKey(const std::string& line);

  // Terminated strings of at most kTextSize - 1 characters (longer values are cut).
  char vendor[kTextSize];
  char model[kTextSize];
  std::uint32_t modelId;
  char swVersion[kTextSize];
  strcOpt_t dataType;
  std::uint32_t sampleFormat;
};

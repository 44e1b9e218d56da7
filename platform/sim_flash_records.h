#pragma once
// The records of the flash parameter partition, read and written by the tools with code
// of their own (not the store's), so a tool and a test can check what the store left:
// 32-byte spots, byte 0 the field letter (0xFF: empty), bytes 1-31 the text with its
// terminator. Region A (0x00000-0x1FFFF) holds the fields; region B (0x20000-0x3FFFF)
// holds a compaction while one is in progress, closed by a record whose id is '~'.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kFlashSpotSize = 32;
inline constexpr std::uint32_t kFlashRegionSize = 0x20000;
inline constexpr char kFlashCommitId = '~';
// Field letters of the store, in the order of its image.
inline constexpr const char* kFlashFieldLetters = "IMFESCVPDANGBHRTL";

struct FlashFileView {
  std::map<char, std::string> fields;  // newest text of each field (upper-case letter)
  std::uint32_t spotsInUse = 0;        // spots of region A that are not empty
  std::uint32_t regionBSpots = 0;      // spots of region B that are not empty
  bool regionBCommitted = false;       // region B holds a complete compaction
};

// Reads a partition file; nothing when it cannot be read or is shorter than region A.
std::optional<FlashFileView> readFlashFile(const std::string& hostPath);
// Appends records at the first empty spots of region A. False when the file cannot be
// written, a letter is no field letter, a text is over 30 characters or the region is full.
bool appendFlashRecords(const std::string& hostPath, const std::vector<std::pair<char, std::string>>& records);
// A partition of `size` bytes, all erased.
bool blankFlashFile(const std::string& hostPath, std::uint32_t size);

}  // namespace platform

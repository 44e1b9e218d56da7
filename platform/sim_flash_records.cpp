/*
 * Reads and appends partition records directly on a host file. The file is loaded whole; region A
 * is walked spot by spot for each field's newest text, while region B is only counted. Appends
 * edit the loaded bytes and then write them all back.
 */
#include "platform/sim_flash_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "platform/file_bytes.h"

namespace platform {
namespace {

constexpr std::size_t kMaxText = 30;

bool isFieldLetter(char c) {
  // The '\0' test is needed because strchr also matches the string's terminator; letters are
  // accepted in either case.
  return c != '\0' && std::strchr(kFlashFieldLetters, std::toupper(static_cast<unsigned char>(c))) != nullptr;
}

std::optional<std::vector<std::uint8_t>> load(const std::string& path) {
  auto bytes = readFileBytes(path);
  if (!bytes || bytes->size() < kFlashRegionSize) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<FlashFileView> readFlashFile(const std::string& hostPath) {
  const auto bytes = load(hostPath);
  if (!bytes) return std::nullopt;
  FlashFileView view;
  // A later spot overwrites an earlier one in the map, so each letter keeps its newest text.
  for (std::uint32_t at = 0; at + kFlashSpotSize <= kFlashRegionSize; at += kFlashSpotSize) {
    const std::uint8_t id = (*bytes)[at];
    if (id == 0xFF) continue;
    ++view.spotsInUse;
    if (!isFieldLetter(static_cast<char>(id))) continue;
    const char* text = reinterpret_cast<const char*>(&(*bytes)[at + 1]);
    view.fields[static_cast<char>(std::toupper(id))] = std::string(text, strnlen(text, kFlashSpotSize - 1));
  }
  // Region B is scanned only as far as the file reaches.
  for (std::uint32_t at = kFlashRegionSize; at + kFlashSpotSize <= std::min<std::size_t>(bytes->size(), 2 * kFlashRegionSize);
       at += kFlashSpotSize) {
    const std::uint8_t id = (*bytes)[at];
    if (id == 0xFF) continue;
    ++view.regionBSpots;
    if (id == static_cast<std::uint8_t>(kFlashCommitId)) view.regionBCommitted = true;
  }
  return view;
}

bool appendFlashRecords(const std::string& hostPath, const std::vector<std::pair<char, std::string>>& records) {
  auto bytes = load(hostPath);
  if (!bytes) return false;
  std::uint32_t at = 0;
  for (const auto& [id, text] : records) {
    if (!isFieldLetter(id) || text.size() > kMaxText) return false;
    while (at < kFlashRegionSize && (*bytes)[at] != 0xFF) at += kFlashSpotSize;
    if (at >= kFlashRegionSize) return false;
    std::uint8_t spot[kFlashSpotSize] = {};
    spot[0] = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(id)));
    std::memcpy(spot + 1, text.data(), text.size());
    // ANDing into an erased spot leaves exactly the new bytes. A text of at most 30 bytes keeps
    // byte 31 a zero terminator.
    for (std::uint32_t i = 0; i < kFlashSpotSize; ++i) (*bytes)[at + i] &= spot[i];
  }
  // in|out keeps the stream from truncating. A rejected record returns before this point, leaving
  // the file unchanged.
  std::ofstream out(hostPath, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(out.flush());
}

bool blankFlashFile(const std::string& hostPath, std::uint32_t size) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<char> ff(size, static_cast<char>(0xFF));
  out.write(ff.data(), static_cast<std::streamsize>(ff.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace platform

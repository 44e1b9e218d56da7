#pragma once
// Reads back the pictures of the project's PNG writer: 8-bit indexed pictures, their
// indexes exactly as stored and their palette. Tests compare LCD pictures with golden
// ones through it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct IndexedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
  std::vector<std::uint8_t> pixels;                   // width x height indexes, top row first
  friend bool operator==(const IndexedPicture&, const IndexedPicture&) = default;
};

// The picture in the file, or nothing when it cannot be read or is not an 8-bit indexed
// PNG.
std::optional<IndexedPicture> readIndexedPng(const std::string& hostPath);

}  // namespace platform

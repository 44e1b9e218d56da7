#pragma once
// The project's one PNG writer (libpng): 8-bit indexed pictures with their palette (the
// simulated LCD) and 8-bit RGB pictures (the PC control's panel picture), not
// interlaced. Pictures are encoded into memory and written whole through the atomic
// file replace, so a reader never sees part of one.
#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct PngColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The zlib level of every picture written.
inline constexpr int kPngCompressionLevel = 6;

// width x height palette indexes, row after row, top row first; the palette has 1 to 256
// entries. The PNG file's bytes, or "" when the picture cannot be encoded (a size of 0,
// too few pixels, an empty or oversized palette, no memory).
std::string encodeIndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                             std::span<const PngColour> palette);
// width x height pixels of three bytes (red, green, blue), row after row.
std::string encodeRgbPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb);

// Encodes and replaces the file at hostPath (mode 0644); false when either fails, and
// the old file is then left as it was.
bool writeIndexedPng(const std::string& hostPath, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> pixels, std::span<const PngColour> palette);
bool writeRgbPng(const std::string& hostPath, std::uint32_t width, std::uint32_t height,
                 std::span<const std::uint8_t> rgb);

}  // namespace platform

#pragma once
// The front panel's pictures are written in the source as text, one character per pixel
// and one line per row, and turned into constant pixel data when the program is
// compiled: 8-bit palette indexes for the pictures drawn straight into the frame buffer,
// 1 bit per pixel for the kit's two-colour bitmaps. A picture whose rows do not match its
// size, or that uses a character without a colour, does not compile.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/guikit/GUI.h"

namespace bitmap_art {

// The characters of the pictures and the palette indexes they stand for.
struct Key {
  char symbol;
  std::uint8_t index;
};
inline constexpr Key kKeys[] = {
    {'.', 0},    // black
    {'#', 255},  // white
    {'r', 5},    // red
    {'g', 30},   // green
    {'y', 35},   // yellow
    {'o', 59},   // orange
    {'-', 132},  // light gray
    {'d', 125},  // dark gray
    {'m', 128},  // middle gray
    {'b', 239},  // the header's background
    {'l', 196},  // the header's lines
    {'c', 247},  // light blue
    {'n', 220},  // blue
};

constexpr std::uint8_t indexOf(char symbol) {
  for (const Key& k : kKeys) {
    if (k.symbol == symbol) return k.index;
  }
  throw "a picture uses a character without a colour";
}

// Calls put(x, y, symbol) for every pixel of `art`: rows are the lines of the text
// (empty lines are skipped), each exactly W characters, H rows in all.
template <std::size_t W, std::size_t H, typename Put>
constexpr void forEachPixel(std::string_view art, Put put) {
  std::size_t x = 0, y = 0;
  for (const char c : art) {
    if (c == '\n') {
      if (x == 0) continue;
      if (x != W) throw "a row of a picture has the wrong width";
      x = 0;
      ++y;
      continue;
    }
    if (y >= H || x >= W) throw "a picture has too many rows or a row too many pixels";
    put(x++, y, c);
  }
  if (x != 0) {
    if (x != W) throw "a row of a picture has the wrong width";
    ++y;
  }
  if (y != H) throw "a picture has the wrong number of rows";
}

// W x H palette indexes, row after row.
template <std::size_t W, std::size_t H>
consteval std::array<std::uint8_t, W * H> indexes(std::string_view art) {
  std::array<std::uint8_t, W * H> out{};
  forEachPixel<W, H>(art, [&](std::size_t x, std::size_t y, char c) { out[y * W + x] = indexOf(c); });
  return out;
}

// W x H pixels of 1 bit, the first pixel of a row in the top bit of its first byte:
// `one` stands for 1, any other character for 0.
template <std::size_t W, std::size_t H>
consteval std::array<std::uint8_t, (W + 7) / 8 * H> bits(std::string_view art, char one = '#') {
  std::array<std::uint8_t, (W + 7) / 8 * H> out{};
  forEachPixel<W, H>(art, [&](std::size_t x, std::size_t y, char c) {
    if (c == one) out[y * ((W + 7) / 8) + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  });
  return out;
}

// W x H pixels of Bits (1, 2 or 4) bits for a kit bitmap with a palette: the pixel of
// a character is its position in `symbols` (the palette entry), the first pixel of a
// row in the top bits of its first byte.
template <std::size_t W, std::size_t H, std::size_t Bits>
consteval std::array<std::uint8_t, (W * Bits + 7) / 8 * H> packed(std::string_view art, std::string_view symbols) {
  static_assert(Bits == 1 || Bits == 2 || Bits == 4, "1, 2 or 4 bits per pixel");
  if (symbols.size() > (std::size_t{1} << Bits)) throw "more symbols than the pixels can tell apart";
  constexpr std::size_t kBytesPerRow = (W * Bits + 7) / 8;
  std::array<std::uint8_t, kBytesPerRow * H> out{};
  forEachPixel<W, H>(art, [&](std::size_t x, std::size_t y, char c) {
    const std::size_t entry = symbols.find(c);
    if (entry == std::string_view::npos) throw "a picture uses a character without a palette entry";
    const std::size_t bit = x * Bits;
    out[y * kBytesPerRow + bit / 8] |= static_cast<std::uint8_t>(entry << (8 - Bits - bit % 8));
  });
  return out;
}

// The kit's bitmap over 8-bit indexes (no palette: the pixels are the indexes).
template <std::size_t N>
constexpr GUI_BITMAP bitmap8(std::uint16_t width, std::uint16_t height, const std::array<std::uint8_t, N>& pixels) {
  if (N != std::size_t{width} * height) throw "the pixels do not fill the bitmap";
  return {width, height, width, 8, pixels.data(), nullptr};
}

}  // namespace bitmap_art

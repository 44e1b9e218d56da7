// The PNG writer: both picture forms read back by libpng's own reader, and what it
// refuses.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/file_bytes.h"
#include "platform/png_writer.h"

namespace {

// Holds what libpng reports for one picture; the defaults of -1 mark a decode that never got to
// the header.
struct Decoded {
  png_uint_32 width = 0, height = 0;
  int colourType = -1, bitDepth = 0, interlace = -1, paletteSize = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> rows;  // as stored: indexes or RGB
};

// Decodes PNG bytes held in memory, and on any libpng error returns a default Decoded that no real
// picture can equal.
Decoded decode(const std::string& png) {
  Decoded d;
  // The low-level reader: the header, the palette and the rows as stored.
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // The read position within the string, reached from the callback through libpng's io pointer.
  struct Source {
    const std::string* bytes;
    std::size_t at;
  } source{&png, 0};
  // libpng reports errors by jumping back here, including the "short" error raised by the read
  // callback, so everything libpng allocated is freed before returning.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return Decoded{};
  }
  // A capture-free lambda converts to the plain function pointer libpng expects; all of its state
  // goes through the io pointer.
  png_set_read_fn(p, &source, [](png_structp s, png_bytep out, png_size_t n) {
    auto* src = static_cast<Source*>(png_get_io_ptr(s));
    // Reading past the end raises a libpng error rather than copying beyond the string.
    if (src->at + n > src->bytes->size()) png_error(s, "short");
    std::memcpy(out, src->bytes->data() + src->at, n);
    src->at += n;
  });
  png_read_info(p, info);
  png_get_IHDR(p, info, &d.width, &d.height, &d.bitDepth, &d.colourType, &d.interlace, nullptr, nullptr);
  png_colorp plte = nullptr;
  // The palette is copied only when a PLTE chunk exists, so RGB pictures leave it empty.
  if (png_get_PLTE(p, info, &plte, &d.paletteSize) != 0) d.palette.assign(plte, plte + d.paletteSize);
  // With 8-bit samples a row is width bytes when indexed and width*3 when RGB, for example 37*3 =
  // 111 bytes.
  const std::size_t rowBytes = png_get_rowbytes(p, info);
  d.rows.resize(rowBytes * d.height);
  // No transforms are set, so the rows come back as stored and can be compared byte for byte with
  // the input.
  for (png_uint_32 y = 0; y < d.height; ++y) png_read_row(p, d.rows.data() + y * rowBytes, nullptr);
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return d;
}

TEST(PngWriter, IndexedPicturesKeepIndexesAndPalette) {
  constexpr std::uint32_t w = 320, h = 240;
  std::vector<std::uint8_t> pixels(w * h);
  // The row term i / w shifts the pattern on each row, and the mask keeps every index within the
  // 256-entry palette.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / w) & 0xFF);
  std::array<platform::PngColour, 256> palette;
  for (int i = 0; i < 256; ++i) {
    // Entry i is (i, 255-i, i/2), so entry 200 is (200, 55, 100), as checked below.
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)};
  }
  const Decoded d = decode(platform::encodeIndexedPng(w, h, pixels, palette));
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(d.bitDepth, 8);
  EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
  ASSERT_EQ(d.paletteSize, 256);
  EXPECT_EQ(d.palette[200].red, 200);
  EXPECT_EQ(d.palette[200].green, 55);
  EXPECT_EQ(d.palette[200].blue, 100);
  EXPECT_EQ(d.rows, pixels);
}

TEST(PngWriter, RgbPicturesKeepTheirPixels) {
  constexpr std::uint32_t w = 37, h = 11;
  std::vector<std::uint8_t> rgb(w * h * 3);
  // The cast wraps i*13/7 into a byte, so values repeat across the 37x11x3 buffer.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13 / 7);
  const Decoded d = decode(platform::encodeRgbPng(w, h, rgb));
  EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(d.bitDepth, 8);
  EXPECT_TRUE(d.palette.empty());
  EXPECT_EQ(d.rows, rgb);
}

TEST(PngWriter, RefusesWhatIsNoPicture) {
  const std::vector<std::uint8_t> four(4, 1);
  const std::array<platform::PngColour, 2> two{};
  // Each refusal yields an empty string: zero width, 2x3 needing 6 pixels but given 4, an empty
  // palette, and 1x2 RGB needing 6 bytes but given 4.
  EXPECT_EQ(platform::encodeIndexedPng(0, 1, four, two), "");
  EXPECT_EQ(platform::encodeIndexedPng(2, 3, four, two), "");  // too few pixels
  EXPECT_EQ(platform::encodeIndexedPng(2, 2, four, {}), "");
  EXPECT_EQ(platform::encodeRgbPng(1, 2, four), "");
  EXPECT_NE(platform::encodeIndexedPng(2, 2, four, two), "");
}

TEST(PngWriter, WritesWholeFilesOrLeavesTheOldOne) {
  found3::TempTree dir;
  const std::string path = dir.path("picture.png");
  const std::vector<std::uint8_t> rgb(3 * 4, 200);
  ASSERT_TRUE(platform::writeRgbPng(path, 2, 2, rgb));
  const auto first = platform::readFileBytes(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(decode(std::string(first->begin(), first->end())).rows, rgb);
  // The written file's permission bits must be exactly 0644.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  EXPECT_FALSE(platform::writeRgbPng(path, 3, 3, rgb));  // too few pixels
  EXPECT_FALSE(platform::writeRgbPng(dir.path("no/such/folder.png"), 2, 2, rgb));
  // Both failed writes leave the earlier file byte for byte as it was.
  EXPECT_EQ(platform::readFileBytes(path), first);
  // The folder holds only the one picture, so the failing writes left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir()), {}), 1);  // no temporary left
}

}  // namespace

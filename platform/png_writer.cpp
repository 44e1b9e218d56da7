/*
 * Encodes 8-bit indexed and RGB pictures into an in-memory PNG with libpng, and can write the
 * result to a file by atomic replace. Both encoders check the size first and then share
 * encodeInto. That function streams libpng's output into a std::string through a write callback.
 * Any libpng error returns by long jump to the setjmp in encodeInto, which frees the libpng
 * structures; the caller then gets an empty string.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {
namespace {

// libpng passes the encoded bytes here in pieces, and they are appended to the string given as the
// io pointer. An allocation failure is turned into a libpng error only after the catch block has
// ended.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    out->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    failed = true;
  }
  // libpng leaves by a long jump: never from inside a handler.
  if (failed) png_error(png, "out of memory");
}

// Nothing to flush, because the output only goes to memory.
void flushNothing(png_structp) {}

// The libpng calls of one picture. Nothing with a destructor lives in this frame, as a
// libpng error leaves it by a long jump.
bool encodeInto(std::string* out, std::uint32_t width, std::uint32_t height, int colourType,
                const std::uint8_t* rows, std::size_t rowBytes, const png_color* palette, int paletteSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng's long jump on any later error lands here a second time, with a nonzero value, and the
  // structures are freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, flushNothing);
  png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, paletteSize);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  // Row y starts y * rowBytes into the buffer: width bytes per row when indexed, width * 3 when
  // RGB.
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rows + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool sizeFits(std::uint32_t width, std::uint32_t height, std::size_t bytesPerPixel, std::size_t have) {
  // PNG allows no zero size, and dimensions beyond libpng's user limits are refused here rather
  // than during encoding.
  if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) return false;
  // Dividing instead of multiplying means width * height * bytes cannot overflow. For example, 10
  // x 4 RGB needs 120 bytes; with 119 bytes, 119 / 3 / 10 = 3 < 4, so it is refused.
  return have / bytesPerPixel / width >= height;
}

}  // namespace

std::string encodeIndexedPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                             std::span<const PngColour> palette) {
  // A PNG palette holds at most PNG_MAX_PALETTE_LENGTH entries, and at least one is needed.
  if (!sizeFits(width, height, 1, pixels.size()) || palette.empty() || palette.size() > PNG_MAX_PALETTE_LENGTH) {
    return {};
  }
  std::vector<png_color> plte(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) plte[i] = {palette[i].red, palette[i].green, palette[i].blue};
  std::string out;
  // Only a first guess at the encoded size; the string grows past it when needed.
  out.reserve(pixels.size() / 4 + 1024);
  if (!encodeInto(&out, width, height, PNG_COLOR_TYPE_PALETTE, pixels.data(), width, plte.data(),
                  static_cast<int>(plte.size()))) {
    return {};
  }
  return out;
}

std::string encodeRgbPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb) {
  if (!sizeFits(width, height, 3, rgb.size())) return {};
  std::string out;
  out.reserve(rgb.size() / 4 + 1024);
  // The stride is three bytes per pixel, widened to size_t before the multiplication.
  if (!encodeInto(&out, width, height, PNG_COLOR_TYPE_RGB, rgb.data(), std::size_t{width} * 3, nullptr, 0)) return {};
  return out;
}

bool writeIndexedPng(const std::string& hostPath, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> pixels, std::span<const PngColour> palette) {
  const std::string png = encodeIndexedPng(width, height, pixels, palette);
  // An empty result means encoding failed, and the file is then never touched.
  return !png.empty() && replaceFileAtomically(hostPath, png, 0644);
}

bool writeRgbPng(const std::string& hostPath, std::uint32_t width, std::uint32_t height,
                 std::span<const std::uint8_t> rgb) {
  const std::string png = encodeRgbPng(width, height, rgb);
  return !png.empty() && replaceFileAtomically(hostPath, png, 0644);
}

}  // namespace platform

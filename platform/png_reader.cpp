#include "platform/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

// Reads the whole file into `info`; false when libpng reports a damaged file. libpng reports
// by jumping back to the setjmp below, so this function holds no C++ object and changes no
// local after the setjmp: nothing here can be left half-changed or skipped by the jump.
bool readWholePng(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

std::optional<IndexedPicture> readIndexedPng(const std::string& hostPath) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(hostPath.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  IndexedPicture picture;
  bool ok = false;
  // The picture is copied out after the read: the accessors below never jump.
  if (info != nullptr && readWholePng(png, info, file.get())) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
        png_get_PLTE(png, info, &colours, &count) != 0) {
      picture.width = png_get_image_width(png, info);
      picture.height = png_get_image_height(png, info);
      for (int i = 0; i < count; ++i) picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
      png_bytepp rows = png_get_rows(png, info);
      picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
      for (std::uint32_t y = 0; y < picture.height; ++y) picture.pixels.insert(picture.pixels.end(), rows[y], rows[y] + picture.width);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  return picture;
}

}  // namespace platform

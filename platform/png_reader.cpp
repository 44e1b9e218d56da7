#include "platform/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace platform {

std::optional<IndexedPicture> readIndexedPng(const std::string& hostPath) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(hostPath.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  IndexedPicture picture;
  bool ok = false;
  // libpng reports a damaged file by jumping back here; only plain data lives across it.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file.get());
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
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

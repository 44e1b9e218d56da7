// The PNG reader: the writer's indexed pictures come back index for index, and what is
// not such a picture comes back as nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/png_reader.h"
#include "platform/png_writer.h"

namespace {

TEST(PngReader, IndexesAndPaletteAsWritten) {
  found3::TempTree dir;
  std::vector<std::uint8_t> pixels(7 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11 % 3);
  // Entries 0 and 2 look the same: the reader still tells them apart.
  const std::vector<platform::PngColour> palette = {{0, 0, 0}, {255, 128, 1}, {0, 0, 0}};
  ASSERT_TRUE(platform::writeIndexedPng(dir.path("a.png"), 7, 3, pixels, palette));
  const auto picture = platform::readIndexedPng(dir.path("a.png"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 7u);
  EXPECT_EQ(picture->height, 3u);
  EXPECT_EQ(picture->pixels, pixels);
  ASSERT_EQ(picture->palette.size(), 3u);
  EXPECT_EQ(picture->palette[1], (std::array<std::uint8_t, 3>{255, 128, 1}));
}

TEST(PngReader, NothingForOtherFiles) {
  found3::TempTree dir;
  const std::vector<std::uint8_t> rgb(2 * 2 * 3, 7);
  ASSERT_TRUE(platform::writeRgbPng(dir.path("rgb.png"), 2, 2, rgb));
  EXPECT_FALSE(platform::readIndexedPng(dir.path("rgb.png")).has_value());
  EXPECT_FALSE(platform::readIndexedPng(dir.path("missing.png")).has_value());
  const std::string png = platform::encodeIndexedPng(4, 4, std::vector<std::uint8_t>(16, 1), std::vector<platform::PngColour>(2));
  dir.write("cut.png", png.substr(0, png.size() / 2));
  EXPECT_FALSE(platform::readIndexedPng(dir.path("cut.png")).has_value());
  dir.write("text.png", "not a picture");
  EXPECT_FALSE(platform::readIndexedPng(dir.path("text.png")).has_value());
}

}  // namespace

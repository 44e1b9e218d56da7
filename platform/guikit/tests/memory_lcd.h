/*
 * A display for tests that keeps its pixels in memory. Constructing a MemoryLcd points the global
 * hardware list gb_cLCDHalAPIList at its static functions, and each of those forwards to the
 * instance registered in current(). Pixels are stored as 8-bit colour indexes, row-major at y ×
 * 320 + x. lut and lutWrites record writes to the lookup table, and drawModes records every mode
 * change. The instance constructed last receives all calls, and destroying it clears both the
 * registration and the hardware list.
 */
#pragma once
// A test display: the LCD hardware list over a 320 x 240 frame of colour indexes in
// memory, with the lookup table and the draw-mode calls kept for inspection.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/shell/LcdHalApi.h"
#include "platform/guikit/GUI.h"

namespace guikit::testing {

struct MemoryLcd {
  // 320 × 240 colour indexes, all zero at the start.
  std::array<std::uint8_t, 320 * 240> frame{};
  std::array<std::uint32_t, 256> lut{};
  std::vector<int> drawModes;
  int lutWrites = 0;

  // The pointer is a static local of an inline function, so every file that includes this header
  // shares the same one.
  static MemoryLcd*& current() {
    static MemoryLcd* lcd = nullptr;
    return lcd;
  }

  MemoryLcd() {
    current() = this;
    // The eighth entry is left null.
    gb_cLCDHalAPIList = {&setLut, &setPixel, &getPixel, &fillRect, &drawMode, &drawBlock, &drawLine8, nullptr};
  }
  ~MemoryLcd() {
    // Emptying the list means nothing can reach this instance after it is destroyed.
    gb_cLCDHalAPIList = {};
    current() = nullptr;
  }
  MemoryLcd(const MemoryLcd&) = delete;
  MemoryLcd& operator=(const MemoryLcd&) = delete;

  // No bounds check is made, so callers must pass on-screen coordinates.
  std::uint8_t at(int x, int y) const { return frame[static_cast<std::size_t>(y * 320 + x)]; }
  void clear(std::uint8_t index) { frame.fill(index); }

  // The hardware functions take uint16_t coordinates, so a negative position arrives as a large
  // value and fails the < 320 or < 240 test.
  static bool inside(int x, int y) { return x >= 0 && x < 320 && y >= 0 && y < 240; }
  static std::int32_t setLut(std::uint8_t i, std::uint32_t c) {
    current()->lut[i] = c;
    ++current()->lutWrites;
    return 0;
  }
  static void setPixel(std::uint16_t x, std::uint16_t y, std::uint8_t c) {
    if (inside(x, y)) current()->frame[static_cast<std::size_t>(y * 320 + x)] = c;
  }
  // Reading off the screen gives index 0.
  static std::uint8_t getPixel(std::uint16_t x, std::uint16_t y) { return inside(x, y) ? current()->at(x, y) : 0; }
  static void fillRect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::uint8_t c) {
    // Rows stop at 240 and each row's length is cut at the right edge. For example, x = 300 with w
    // = 50 writes 20 bytes per row, and x ≥ 320 writes nothing.
    for (int r = y; r < y + h && r < 240; ++r)
      if (x < 320) std::memset(&current()->frame[static_cast<std::size_t>(r * 320 + x)], c, static_cast<std::size_t>(x + w > 320 ? 320 - x : w));
  }
  static void drawMode(std::uint8_t m) { current()->drawModes.push_back(m); }
  // d is row-major with w bytes per row, and setPixel clips each pixel.
  static void drawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* d, std::uint16_t w, std::uint16_t h) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) setPixel(static_cast<std::uint16_t>(x + c), static_cast<std::uint16_t>(y + r), d[r * w + c]);
  }
  static void drawLine8(std::uint16_t x, std::uint16_t y, const std::uint8_t* p, std::uint16_t n, const std::uint8_t* t) {
    // A null table, or a start point off the screen, draws nothing.
    if (t == nullptr || y >= 240 || x >= 320) return;
    std::uint8_t* out = &current()->frame[static_cast<std::size_t>(y * 320 + x)];
    // Each byte of p indexes the table t, and the run is cut at the right edge: x = 310 with n =
    // 20 writes 10 pixels.
    for (int i = 0, end = x + n > 320 ? 320 - x : n; i < end; ++i) out[i] = t[p[i]];
  }
};

}  // namespace guikit::testing

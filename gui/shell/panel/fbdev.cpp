/*
 * Drives one frame buffer through the platform's frame-buffer device: fbdev_init opens it, maps
 * its memory, reads the screen info and turns console acceleration off, and records all of it in
 * the single static _fb. Every drawing call checks _fb.initialised first, then clips to kWidth
 * columns and _fb.rows rows and writes palette indexes straight into the mapped memory, one byte
 * per pixel, with rows kStride bytes apart. The palette is staged in _fb's red, green and blue
 * arrays and only reaches the device when fbdev_apply_lookup_table runs. fbdev_close unmaps and
 * closes, and later draws do nothing.
 */
#include "gui/shell/panel/fbdev.h"

#include <linux/fb.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/frame_buffer.h"
#include "platform/lcd_format.h"

namespace {

constexpr const char* kDevicePath = "/dev/fb0";
constexpr int kStride = platform::lcd::kWidth;  // fixed, whatever the device reports

struct FrameBuffer {
  int fd = -1;
  bool initialised = false;
  fb_fix_screeninfo fix{};
  fb_var_screeninfo var{};
  std::uint8_t* memory = nullptr;
  std::size_t length = 0;
  // Equals kHeight unless the mapped memory is shorter than kHeight full rows.
  int rows = 0;  // rows of the screen inside the mapped memory
  std::array<std::uint16_t, platform::lcd::kPaletteSize> red{}, green{}, blue{};
  // Filled by fbdev_init from the device's colour map; a failed read leaves them as they were.
  std::array<std::uint16_t, platform::lcd::kPaletteSize> backupRed{}, backupGreen{}, backupBlue{};
  bool drawMode = false;
};

FrameBuffer _fb;

// The visible part [begin, end) of a span of length n from start along an axis of size
// limit; empty when it lies outside.
struct Span {
  int begin;
  int end;
  bool empty() const { return begin >= end; }
};
// Arguments are promoted to int, so a start of 65534 does not wrap: with limit 320 it gives {320,
// 320}, which is empty. When the span is not empty, begin equals start, so callers need no source
// offset.
Span _Clip(int start, int n, int limit) { return {std::min(start, limit), std::min(start + n, limit)}; }

// The ptrdiff_t cast does the multiply in pointer-width arithmetic. It assumes memory is mapped,
// so callers check initialised first.
std::uint8_t* _Row(int y) { return _fb.memory + static_cast<std::ptrdiff_t>(y) * kStride; }

// x and y come from uint16_t, so they are never negative and only the upper bounds need checking.
bool _Inside(int x, int y) { return _fb.initialised && x < platform::lcd::kWidth && y < _fb.rows; }

void _Unmap() {
  platform::frameBufferDevice().unmap(_fb.memory, _fb.length);
  _fb.memory = nullptr;
  _fb.length = 0;
  _fb.rows = 0;
}

void _CloseDevice() {
  platform::frameBufferDevice().closeDevice(_fb.fd);
  _fb.fd = -1;
}

// message is a format that takes the function name and the line. unmap is true only for failures
// after the map succeeded, so memory that was never mapped is not unmapped.
std::uint32_t _Fail(const char* message, int line, bool unmap) {
  dprintf(STDERR_FILENO, message, "fbdev_init", line);
  if (unmap) _Unmap();
  _CloseDevice();
  return FBDEV_ERR_INIT;
}

// Points the map at the three arrays passed in, with no transparency, so the device reads from or
// writes into them directly; they must outlive the returned map.
fb_cmap _Cmap(std::array<std::uint16_t, 256>& r, std::array<std::uint16_t, 256>& g, std::array<std::uint16_t, 256>& b) {
  fb_cmap m{};
  m.start = 0;
  m.len = platform::lcd::kPaletteSize;
  m.red = r.data();
  m.green = g.data();
  m.blue = b.data();
  m.transp = nullptr;
  return m;
}

}  // namespace

extern "C" {

std::uint32_t fbdev_init() {
  platform::IFrameBufferDevice& dev = platform::frameBufferDevice();
  // Re-initialising closes first and clears the screen info, so one descriptor and one mapping are
  // open at a time.
  if (_fb.initialised) {
    fbdev_close();
    _fb.fix = fb_fix_screeninfo{};
    _fb.var = fb_var_screeninfo{};
    _fb.fd = -1;
  }
  // Opened close-on-exec.
  _fb.fd = dev.openDevice();
  // Only this failure reports errno; nothing is open yet, so it returns without _Fail.
  if (_fb.fd < 0) {
    const int err = errno;
    dprintf(STDERR_FILENO, "%s() (line %d): failed to open '%s', errno=%d (%s).\n", "fbdev_init", __LINE__,
            kDevicePath, err, std::strerror(err));
    return FBDEV_ERR_INIT;
  }
  if (dev.getFixedInfo(_fb.fd, &_fb.fix) != 0) {
    return _Fail("%s() (line %d): could not get fixed screen information!\n", __LINE__, false);
  }
  void* base = dev.map(_fb.fd, _fb.fix.smem_len);
  // Both MAP_FAILED and null count as failure.
  if (base == MAP_FAILED || base == nullptr) {
    return _Fail("%s() (line %d): could not map the frame-buffer!\n", __LINE__, false);
  }
  _fb.memory = static_cast<std::uint8_t*>(base);
  _fb.length = _fb.fix.smem_len;
  // A device with less memory than the screen: only the rows it holds are drawn.
  _fb.rows = static_cast<int>(std::min<std::size_t>(platform::lcd::kHeight, _fb.length / kStride));
  if (dev.getVariableInfo(_fb.fd, &_fb.var) != 0) {
    return _Fail("%s() (line %d): could not get variable screen information!\n", __LINE__, true);
  }
  // Only a copy has accel_flags cleared; _fb.var keeps the info as the device reported it.
  fb_var_screeninfo noAcceleration = _fb.var;
  noAcceleration.accel_flags = 0;
  if (dev.putVariableInfo(_fb.fd, noAcceleration) != 0) {
    return _Fail("%s() (line %d): could not disable console acceleration!\n", __LINE__, true);
  }
  fb_cmap backup = _Cmap(_fb.backupRed, _fb.backupGreen, _fb.backupBlue);
  // A failed palette read is logged but does not fail initialisation.
  if (dev.getColourMap(_fb.fd, &backup) != 0) {
    dprintf(STDERR_FILENO, "%s() (line %d): could not retrieve palette for backup!\n", "fbdev_init", __LINE__);
  }
  // Set only after every required step succeeds, so a failed init leaves drawing disabled.
  _fb.initialised = true;
  return 0;
}

std::uint32_t fbdev_close() {
  // Calling it again, or before any init, does nothing and still returns 0.
  if (!_fb.initialised) return 0;
  _Unmap();
  _CloseDevice();
  _fb.initialised = false;
  return 0;
}

// index is 8 bits, so it always falls inside the 256-entry arrays. Per the tests, 0x123456 stages
// {0x4000, 0x2000, 0}. The call never fails.
std::int32_t fbdev_set_color_to_lookup_table(std::uint8_t index, std::uint32_t colour) {
  const platform::lcd::CmapEntry e = platform::lcd::cmapEntry(colour);
  _fb.red[index] = e.red;
  _fb.green[index] = e.green;
  _fb.blue[index] = e.blue;
  return 0;
}

std::uint32_t fbdev_apply_lookup_table() {
  const fb_cmap m = _Cmap(_fb.red, _fb.green, _fb.blue);
  // Also fails while not initialised, with the same log line.
  if (!_fb.initialised || platform::frameBufferDevice().putColourMap(_fb.fd, m) != 0) {
    dprintf(STDERR_FILENO, "%s() (line %d): could not set the palette\n", "fbdev_apply_lookup_table", __LINE__);
    return FBDEV_ERR_PALETTE;
  }
  return 0;
}

std::uint32_t fbdev_set_lookup_table(const std::uint32_t* colours, std::uint32_t count) {
  if (colours != nullptr) {
    // Entries beyond count keep their staged values. With a null colours pointer, the staged
    // palette is applied unchanged.
    const std::uint32_t n = std::min<std::uint32_t>(count, platform::lcd::kPaletteSize);
    for (std::uint32_t i = 0; i < n; ++i) fbdev_set_color_to_lookup_table(static_cast<std::uint8_t>(i), colours[i]);
  }
  return fbdev_apply_lookup_table();
}

void fbdev_set_pixel(std::uint16_t x, std::uint16_t y, std::uint8_t index) {
  if (_Inside(x, y)) _Row(y)[x] = index;
}

std::uint8_t fbdev_get_pixel(std::uint16_t x, std::uint16_t y) { return _Inside(x, y) ? _Row(y)[x] : 0; }

void fbdev_fill_rect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height, std::uint8_t index) {
  if (!_fb.initialised) return;
  const Span cols = _Clip(x, width, platform::lcd::kWidth);
  const Span rows = _Clip(y, height, _fb.rows);
  if (cols.empty() || rows.empty()) return;
  // The stride equals the width, so full-width rows are contiguous and one memset covers all of
  // them.
  if (cols.begin == 0 && cols.end == kStride) {  // whole rows lie one after the other
    std::memset(_Row(rows.begin), index, static_cast<std::size_t>(rows.end - rows.begin) * kStride);
    return;
  }
  for (int r = rows.begin; r < rows.end; ++r) std::memset(_Row(r) + cols.begin, index, cols.end - cols.begin);
}

void fbdev_draw_block(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t width,
                      std::uint16_t height) {
  if (!_fb.initialised || pixels == nullptr) return;
  const Span cols = _Clip(x, width, platform::lcd::kWidth);
  const Span rows = _Clip(y, height, _fb.rows);
  if (cols.empty() || rows.empty()) return;
  for (int r = rows.begin; r < rows.end; ++r) {
    // Rows and columns clip only on the far side, so a non-empty clip starts at (x, y). The source
    // row r - y is therefore found at width bytes per row, and the copy skips the source's clipped
    // tail.
    std::memcpy(_Row(r) + cols.begin, pixels + static_cast<std::size_t>(r - y) * width, cols.end - cols.begin);
  }
}

void fbdev_draw_bit_line_8bpp(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t count,
                              const std::uint8_t* trans) {
  // y is checked here because a line has only one row to clip.
  if (!_fb.initialised || pixels == nullptr || trans == nullptr || y >= _fb.rows) return;
  const Span cols = _Clip(x, count, platform::lcd::kWidth);
  std::uint8_t* row = _Row(y);
  // A column c of the screen reads source byte c - x, which is 0 at cols.begin.
  for (int c = cols.begin; c < cols.end; ++c) row[c] = trans[pixels[c - x]];
}

void fbdev_draw_wfm(std::uint16_t x, const std::uint16_t* ys, std::uint16_t count, std::uint8_t mode,
                    std::uint8_t index) {
  if (!_fb.initialised || ys == nullptr || count < 2) return;
  const bool thick = (mode & 1) != 0;
  // Coordinates are counted without wrapping: what falls off the screen is not drawn.
  const auto put = [index](int col, int row) {
    if (col >= 0 && row >= 0 && col < platform::lcd::kWidth && row < _fb.rows) _Row(row)[col] = index;
  };
  for (int i = 0; i + 1 < count; ++i) {
    const int a = ys[i];
    const int b = ys[i + 1];
    const int column = x + i;
    // A flat step sets two pixels. The thick pixel above is skipped on row 0, so for ys {0, 0}
    // only row 0 is set.
    if (a == b) {
      put(column, a);
      put(column + 1, a);
      if (thick && a != 0) {
        put(column, a - 1);
        put(column + 1, a - 1);
      }
      continue;
    }
    const int n = b > a ? b - a : a - b;
    for (int j = 0; j <= n; ++j) {
      const int row = b > a ? a + j : a - j;
      // The first half of the run, j from 0 to n / 2, goes in column x + i and the rest in x + i +
      // 1. For 10 to 14, n = 4: rows 10 to 12 land in column 100 and rows 13 and 14 in column 101.
      const int col = j <= n / 2 ? column : column + 1;
      put(col, row);
      // Thick adds the pixels above, to the right and above-right of each run pixel.
      if (thick) {
        put(col, row - 1);
        put(col + 1, row);
        put(col + 1, row - 1);
      }
    }
  }
}

void fbdev_draw_mode(std::uint8_t mode) { _fb.drawMode = mode == 1; }

}  // extern "C"

// Declared outside the extern "C" block, so it has C++ linkage.
bool fbdev_draw_mode_is_set() { return _fb.drawMode; }

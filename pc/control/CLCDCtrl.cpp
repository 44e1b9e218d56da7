/*
 * Keeps the PC's LCD as a 320×240 frame of packed pixels guarded by one lock. The kit's 8-bit
 * colour indexes become pixels through a 256-entry palette built once from the kit's 8666
 * conversion. Every drawing entry clips before it writes through fillLocked or putLocked, which
 * expect the lock to be held. DrawStartScreen and StepStartProgress call the change callback that
 * InstallDriver stores, and InstallDriver also sets the kit's LCD HAL list to the PC's. Snapshot
 * copies the frame under the lock, so that painting and PNG export read a stable copy.
 */
#include "pc/control/CLCDCtrl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

#include "gui/shell/LcdHalApi.h"
#include "pc/control/PanelRenderer.h"
#include "pc/control/PcHwApi.h"
#include "pc/control/StartScreen.h"
#include "platform/guikit/LCD.h"

namespace pc {
namespace {

// A kit colour (0x00BBGGRR) as the frame holds it: blue, green, red, 0 in memory order.
std::uint32_t _Pack(std::uint32_t colour) {
  // Example: 0x00112233 (red 0x33, green 0x22, blue 0x11) is stored as the bytes 0x11, 0x22, 0x33,
  // 0, the same on any byte order.
  return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{
      static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
      static_cast<std::uint8_t>(colour), 0});
}

std::uint32_t _Unpack(std::uint32_t pixel) {
  const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(pixel);
  // Reverses _Pack: _Unpack(_Pack(c)) gives back c with its top byte cleared.
  return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

// The kit's palette in the frame's form, one entry per index.
const std::array<std::uint32_t, 256>& _Palette() {
  static const std::array<std::uint32_t, 256> palette = [] {
    std::array<std::uint32_t, 256> p{};
    // Built on first use, one packed colour for each of the 256 indexes.
    for (unsigned i = 0; i < p.size(); ++i) p[i] = _Pack(LCD_Index2Color_8666(i));
    return p;
  }();
  return palette;
}

// Fills pixels with the widest stores the processor offers (chosen once; a plain
// function pointer rather than an indirect function, which would run before the
// sanitizers start).
void _FillWordsPlain(std::uint32_t* first, std::size_t count, std::uint32_t pixel) {
  for (std::size_t i = 0; i < count; ++i) first[i] = pixel;
}

__attribute__((target("avx2"))) void _FillWordsAvx2(std::uint32_t* first, std::size_t count, std::uint32_t pixel) {
  for (std::size_t i = 0; i < count; ++i) first[i] = pixel;
}

void _FillWords(std::uint32_t* first, std::size_t count, std::uint32_t pixel) {
  // The CPU check runs once, on the first fill; every later fill reuses the chosen function.
  static const auto fill = __builtin_cpu_supports("avx2") ? &_FillWordsAvx2 : &_FillWordsPlain;
  fill(first, count, pixel);
}

// One row of index bytes into pixels: the frame, the bytes and the palette never overlap.
void _TranslateRow(std::uint32_t* __restrict target, const std::uint8_t* __restrict source, int count,
                   const std::uint32_t* __restrict palette) {
  // A byte can only be 0 to 255, so it always indexes inside the 256-entry palette.
  for (int c = 0; c < count; ++c) target[c] = palette[source[c]];
}

constexpr long kStartBarX = 30;
constexpr long kStartBarY = 202;
constexpr long kStartBarHeight = 17;
constexpr long kStartBarWidth = 260;
constexpr std::int32_t kStartBarStep = 4;
constexpr std::uint8_t kStartBarColour = 30;

}  // namespace

RgbColour LcdFrame::At(int x, int y) const {
  // Positions off the frame read as the default colour.
  if (x < 0 || y < 0 || x >= kLcdWidth || y >= kLcdHeight) return {};
  const std::uint32_t colour = _Unpack(m_pixels[static_cast<std::size_t>(y * kLcdWidth + x)]);
  return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour >> 16)};
}

void CLCDCtrl::fillLocked(long x, long y, long width, long height, std::uint32_t pixel) {
  const long x0 = std::max(x, 0L), y0 = std::max(y, 0L);
  // Clipped to the frame, e.g. x -5 with width 10 gives columns 0 to 4. An empty or negative span
  // returns at once.
  const long x1 = std::min(x + width, long{kLcdWidth}), y1 = std::min(y + height, long{kLcdHeight});
  if (x0 >= x1 || y0 >= y1) return;
  std::uint32_t* first = &m_frame.m_pixels[static_cast<std::size_t>(y0 * kLcdWidth + x0)];
  const auto count = static_cast<std::size_t>(x1 - x0);
  // A full-width span can only start at column 0, so its rows are contiguous and are filled in one
  // call.
  if (count == kLcdWidth) {  // whole rows lie one after the other
    _FillWords(first, count * static_cast<std::size_t>(y1 - y0), pixel);
    return;
  }
  for (long row = y0; row < y1; ++row) _FillWords(first + (row - y0) * kLcdWidth, count, pixel);
}

void CLCDCtrl::putLocked(long x, long y, std::uint32_t pixel) {
  if (x < 0 || y < 0 || x >= kLcdWidth || y >= kLcdHeight) return;
  m_frame.m_pixels[static_cast<std::size_t>(y * kLcdWidth + x)] = pixel;
}

void CLCDCtrl::DrawStartScreen(bool withFrame) {
  PaintStartScreen(*m_painter, withFrame);
  NotifyChanged();
}

// Clears rows 1 to 239 to index 0; row 0 is left as it is.
void CLCDCtrl::ClearLcd() { m_painter->FillRect(0, 1, kLcdWidth, kLcdHeight - 1, 0); }

void CLCDCtrl::SetPixel(std::uint16_t x, std::uint16_t y, std::uint32_t colour, bool raw) {
  // With `raw` the value is taken as a kit colour and packed directly. Otherwise its low byte is
  // used as a palette index.
  const std::uint32_t pixel = raw ? _Pack(colour) : _Palette()[colour & 0xFF];
  const std::scoped_lock lock(m_frameLock);
  putLocked(x, y, pixel);
}

std::uint8_t CLCDCtrl::GetPixel(std::uint16_t x, std::uint16_t y) {
  if (x >= kLcdWidth || y >= kLcdHeight) return 0;
  std::uint32_t pixel = 0;
  {
    const std::scoped_lock lock(m_frameLock);
    pixel = m_frame.m_pixels[std::size_t{y} * kLcdWidth + x];
  }
  // The index comes from the kit's colour-to-index conversion of the stored colour.
  return ColorToIndex(_Unpack(pixel));
}

void CLCDCtrl::FillRect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                        std::uint8_t index) {
  const std::uint32_t pixel = _Palette()[index];
  const std::scoped_lock lock(m_frameLock);
  fillLocked(x, y, width, height, pixel);
}

void CLCDCtrl::DrawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                         std::uint16_t height) {
  if (indexes == nullptr || x >= kLcdWidth || y >= kLcdHeight) return;
  const auto& palette = _Palette();
  // Only the visible part is drawn, but the source stride stays `width`, so each row of `indexes`
  // starts `width` bytes after the one before.
  const int columns = std::min<int>(width, kLcdWidth - x), rows = std::min<int>(height, kLcdHeight - y);
  const std::scoped_lock lock(m_frameLock);
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t* source = indexes + static_cast<std::size_t>(r) * width;
    std::uint32_t* target = &m_frame.m_pixels[static_cast<std::size_t>(y + r) * kLcdWidth + x];
    _TranslateRow(target, source, columns, palette.data());
  }
}

void CLCDCtrl::DrawBitLine(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                           const std::uint8_t* table) {
  if (bytes == nullptr || table == nullptr || x >= kLcdWidth || y >= kLcdHeight) return;
  const auto& palette = _Palette();
  const int columns = std::min<int>(count, kLcdWidth - x);
  const std::scoped_lock lock(m_frameLock);
  std::uint32_t* target = &m_frame.m_pixels[std::size_t{y} * kLcdWidth + x];
  // Two lookups: `table` maps each byte to a palette index, which is then packed. Bytes past the
  // right edge are not read.
  for (int c = 0; c < columns; ++c) target[c] = palette[table[bytes[c]]];
}

void CLCDCtrl::DrawWfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
                       std::uint8_t index) {
  // Each segment joins two neighbouring values, so fewer than two values draw nothing.
  if (values == nullptr || count < 2 || x >= kLcdWidth) return;
  const std::uint32_t pixel = _Palette()[index];
  const bool thick = (mode & 1) != 0;
  const std::scoped_lock lock(m_frameLock);
  for (long k = 0; k + 1 < count; ++k) {
    const long a = values[k], b = values[k + 1], column = x + k;
    if (column >= kLcdWidth) break;
    if (a == b) {
      // A flat segment is a 2-pixel run at row a. Thick mode adds the row above, unless a is row
      // 0.
      fillLocked(column, a, 2, 1, pixel);
      if (thick && a > 0) fillLocked(column, a - 1, 2, 1, pixel);
      continue;
    }
    const long n = std::labs(b - a);
    // Vertical steps fill the first half in this column and the rest in the next. For a=10, b=15:
    // n=5, so rows 10 to 12 go in `column` and rows 13 to 15 in `column + 1`.
    for (long j = 0; j <= n; ++j) {
      const long row = b > a ? a + j : a - j;
      const long c = j <= n / 2 ? column : column + 1;
      putLocked(c, row, pixel);
      // Thick mode makes each point a 2×2 block reaching up and right; putLocked drops the parts
      // off the frame.
      if (thick) {
        putLocked(c, row - 1, pixel);
        putLocked(c + 1, row, pixel);
        putLocked(c + 1, row - 1, pixel);
      }
    }
  }
}

std::uint32_t CLCDCtrl::IndexToColor(std::uint8_t index) { return LCD_Index2Color_8666(index); }

std::uint8_t CLCDCtrl::ColorToIndex(std::uint32_t colour) {
  // The top byte is cleared before conversion, so packed alpha or padding bits do not change the
  // index.
  return static_cast<std::uint8_t>(LCD_Color2Index_8666(colour & 0xFFFFFF));
}

void CLCDCtrl::NotifyChanged() {
  if (m_changed) m_changed();
}

bool CLCDCtrl::StepStartProgress() {
  {
    const std::scoped_lock lock(m_frameLock);
    // With step 4 and width 260, fills of width 0, 4, …, 260 succeed (66 calls). The next call
    // returns false, and the caller resets the bar.
    if (m_startProgress + kStartBarX > kStartBarX + kStartBarWidth) return false;
    fillLocked(kStartBarX, kStartBarY, m_startProgress, kStartBarHeight, _Palette()[kStartBarColour]);
    m_startProgress += kStartBarStep;
  }
  NotifyChanged();
  return true;
}

void CLCDCtrl::ResetStartProgress() {
  const std::scoped_lock lock(m_frameLock);
  m_startProgress = 0;
  // Fills the whole bar area with index 0, and the next step starts again at width 0.
  fillLocked(kStartBarX, kStartBarY, kStartBarWidth, kStartBarHeight, _Palette()[0]);
}

void CLCDCtrl::InstallDriver(std::function<void()> changed) {
  m_changed = std::move(changed);
  gb_cLCDHalAPIList = PcLcdHalApiList();
}

LcdFrame CLCDCtrl::Snapshot() const {
  LcdFrame copy;
  const std::scoped_lock lock(m_frameLock);
  // The whole frame is copied under the lock, so a draw that is in progress on another thread is
  // not seen half done.
  copy.m_pixels = m_frame.m_pixels;
  return copy;
}

bool WriteLcdPng(const std::string& hostPath, const LcdFrame& frame) {
  RgbCanvas lcd(kLcdWidth, kLcdHeight);
  // Builds an RGB canvas pixel by pixel, then answers with the result of writing the PNG.
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x) lcd.Set(x, y, frame.At(x, y));
  return WritePanelPng(hostPath, lcd);
}

}  // namespace pc

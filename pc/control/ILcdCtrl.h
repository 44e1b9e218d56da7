#pragma once
// The PC control's LCD as the GUI, the manager and the PC GUI control draw on it: a
// 320 x 240 picture of 32-bit pixels. Coordinates are LCD pixels, sizes unsigned 16-bit,
// colours the kit's 0x00BBGGRR words or 8-bit indexes of its fixed palette. Drawing is
// clipped to the picture: what starts outside draws nothing.
#include <cstdint>

namespace pc {

class ILcdCtrl {
 public:
  virtual ~ILcdCtrl() = default;
  // The start screen (the maker's pictures; with the frame the progress line and the
  // start-up message), then the change callback.
  virtual void DrawStartScreen(bool withFrame) = 0;
  // Rows 1 to 239 black (row 0 stays), with a change notification.
  virtual void ClearLcd() = 0;
  // Kept and answered; it changes nothing that is shown.
  virtual void SetBrightness(std::int32_t value) = 0;
  virtual std::int32_t GetBrightness() = 0;
  // One pixel: `colour` is a palette index unless `raw`, then a 0x00BBGGRR colour.
  virtual void SetPixel(std::uint16_t x, std::uint16_t y, std::uint32_t colour, bool raw) = 0;
  // The palette index nearest the pixel's colour; 0 outside.
  virtual std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y) = 0;
  virtual void FillRect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                        std::uint8_t index) = 0;
  // No effect: the PC draws XOR lines as plain ones.
  virtual void SetDrawMode(std::uint8_t mode) = 0;
  // No effect (the palette is fixed); 0.
  virtual std::int32_t SetLutEntry(std::uint8_t index, std::uint32_t colour) = 0;
  // `height` rows of `width` index bytes, packed one after the other.
  virtual void DrawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                         std::uint16_t height) = 0;
  // `count` pixels to the right of (x, y), pixel k in index table[bytes[k]].
  virtual void DrawBitLine(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                           const std::uint8_t* table) = 0;
  // A trace: point k at column x + k, row values[k]; each step a vertical run split
  // between two neighbouring columns; mode bit 0 draws it two pixels thick.
  virtual void DrawWfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
                       std::uint8_t index) = 0;
  virtual std::uint32_t IndexToColor(std::uint8_t index) = 0;
  virtual std::uint8_t ColorToIndex(std::uint32_t colour) = 0;
  // Tells the change callback that the picture changed.
  virtual void NotifyChanged() = 0;
  // One step of the start screen's progress bar (4 pixels wider, from width 0): false
  // once it has reached its full width of 260 pixels.
  virtual bool StepStartProgress() = 0;
  // The start screen's progress bar empty and black again.
  virtual void ResetStartProgress() = 0;
};

}  // namespace pc

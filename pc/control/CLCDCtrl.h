#pragma once
// The PC control's LCD: a 320 x 240 frame of 32-bit pixels (blue, green, red, 0; 1280
// bytes a row, row 0 at the top), black at first. Every primitive clips to the frame and
// holds the frame's lock while it writes, so the window thread's copy (Snapshot) never
// tears one primitive; a copy may still fall between two primitives of one screen.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "pc/control/ILcdCtrl.h"
#include "pc/control/RgbCanvas.h"

namespace pc {

inline constexpr int kLcdWidth = 320;
inline constexpr int kLcdHeight = 240;
inline constexpr std::size_t kLcdBytes = std::size_t{kLcdWidth} * kLcdHeight * 4;  // 307,200

// A copy of the frame.
class LcdFrame {
 public:
  LcdFrame() : m_pixels(std::size_t{kLcdWidth} * kLcdHeight) {}
  // Black outside the frame.
  RgbColour At(int x, int y) const;
  // The 307,200 bytes as the frame holds them.
  std::span<const std::uint8_t> Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(m_pixels.data()), m_pixels.size() * 4};
  }

 private:
  friend class CLCDCtrl;
  std::vector<std::uint32_t> m_pixels;
};

// The frame as an RGB picture written as a PNG (the file replaced whole); false, logged,
// when it cannot be written.
bool WriteLcdPng(const std::string& hostPath, const LcdFrame& frame);

class CLCDCtrl final : public ILcdCtrl {
 public:
  // `painter` is what the start screen is painted through (the view kernel, so that its
  // fills notify); null: this LCD itself.
  explicit CLCDCtrl(ILcdCtrl* painter = nullptr) : m_painter(painter != nullptr ? painter : this) {}
  CLCDCtrl(const CLCDCtrl&) = delete;
  CLCDCtrl& operator=(const CLCDCtrl&) = delete;

  void DrawStartScreen(bool withFrame) override;
  // Through the painter, so the fill notifies once.
  void ClearLcd() override;
  void SetBrightness(std::int32_t value) override { m_brightness = value; }
  std::int32_t GetBrightness() override { return m_brightness; }
  void SetPixel(std::uint16_t x, std::uint16_t y, std::uint32_t colour, bool raw) override;
  std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y) override;
  void FillRect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                std::uint8_t index) override;
  void SetDrawMode(std::uint8_t) override {}
  std::int32_t SetLutEntry(std::uint8_t, std::uint32_t) override { return 0; }
  // Null pixel data or table draws nothing.
  void DrawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                 std::uint16_t height) override;
  void DrawBitLine(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                   const std::uint8_t* table) override;
  // Fewer than two points draw nothing; pixels off the frame (rows outside 0-239, also
  // the extra row above a thick trace) are left out.
  void DrawWfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
               std::uint8_t index) override;
  std::uint32_t IndexToColor(std::uint8_t index) override;
  std::uint8_t ColorToIndex(std::uint32_t colour) override;
  void NotifyChanged() override;
  bool StepStartProgress() override;
  void ResetStartProgress() override;

  // Sets the change callback and fills the kit's LCD hardware list with the PC's
  // entries (they draw through the published view kernel).
  void InstallDriver(std::function<void()> changed);
  // A copy of the frame, taken under its lock.
  LcdFrame Snapshot() const;

 private:
  // Rectangle in signed coordinates, clipped; the caller holds the lock.
  void fillLocked(long x, long y, long width, long height, std::uint32_t pixel);
  void putLocked(long x, long y, std::uint32_t pixel);

  ILcdCtrl* m_painter;
  mutable std::mutex m_frameLock;
  LcdFrame m_frame;
  std::atomic<std::int32_t> m_brightness{255};
  std::int32_t m_startProgress = 0;  // under the frame's lock
  std::function<void()> m_changed;
};

}  // namespace pc

#pragma once
// The stepping of a progress bar, shared by the instrument's bars (straight into its
// frame buffer) and the PC control's (into its LCD copy): the rectangle, the range, the
// share of the range a position fills and the frame with cut corners. What a bar draws
// is handed to its painter as a list of strokes; the painter decides where they land.
#include <cstdint>
#include <span>

#include "firmware/instrument/IGuiCtrl.h"

// One stroke of a bar: a filled rectangle or a single pixel (width and height 1), in
// screen coordinates that may lie off the screen.
struct ProgressStroke {
  bool pixel = false;
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;
  int colour = 0;
};

class CProgressBarBase : public IProgressCtrl {
 public:
  // How a bar whose lower and upper bounds are equal fills: not at all, or whole once
  // the position reaches the upper bound.
  enum class EmptyRange { NeverFilled, FullAtUpper };

  void Init(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, int lower, int upper, int step,
            int background) override;
  void setRange(int lower, int upper) override;
  void getRect(std::int16_t* x0, std::int16_t* y0, std::int16_t* x1, std::int16_t* y1) const override;
  int getLower() const override { return m_lower; }
  int getUpper() const override { return m_upper; }
  int getStep() const override { return m_step; }
  // The percentage is position x 100 / (upper - lower), the lower bound not subtracted
  // (every bar runs from 0); at or beyond the ends the position takes the end. The fill
  // is that share of the inner width (x1 - x0) - 1, rounded, over rows y0 + 2 to y1 - 2;
  // a position of 0 or one below the current position first clears the bar to the
  // background.
  int setPos(int position, int colour) override;
  int getPos() const override { return m_pos; }
  // The background over the whole rectangle, then the frame in `colour`: top and bottom
  // edges, the left edge at x0 - 2, the right edge at x1 and the four corner pixels.
  void drawBorder(int colour) override;

 protected:
  explicit CProgressBarBase(EmptyRange emptyRange) : m_emptyRange(emptyRange) {}
  // Draws the strokes in order; colours are already limited to 0..255.
  virtual void paint(std::span<const ProgressStroke> strokes) = 0;

 private:
  EmptyRange m_emptyRange;
  std::int32_t m_lower = 0;
  std::int32_t m_upper = 100;
  std::int32_t m_step = 1;  // kept and answered, never used for drawing
  std::int32_t m_pos = 0;
  std::int32_t m_bkColour = 0;
  std::int16_t m_x0 = 0;
  std::int16_t m_y0 = 0;
  std::int16_t m_x1 = 0;
  std::int16_t m_y1 = 0;
};

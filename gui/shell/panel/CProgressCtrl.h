#pragma once
// A progress bar drawn straight into the frame buffer through the frame-buffer driver:
// the boot bar of the logo screen and the store bar of the GUI control object. The bar's
// rectangle runs from (x0, y0) to (x1, y1); its fill lies inside a white or gray frame
// with cut corners that reaches from x0 - 2 to x1.
#include <cstdint>

#include "firmware/instrument/IGuiCtrl.h"

class CProgressCtrl final : public IProgressCtrl {
 public:
  // A bar with a log name writes each position it is set to into the log.
  explicit CProgressCtrl(const char* logName = nullptr) : m_logName(logName) {}

  void Init(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, int lower, int upper, int step,
            int background) override;
  void setRange(int lower, int upper) override;
  void getRect(std::int16_t* x0, std::int16_t* y0, std::int16_t* x1, std::int16_t* y1) const override;
  int getLower() const override { return m_lower; }
  int getUpper() const override { return m_upper; }
  int getStep() const override { return m_step; }
  // The filled width is the share of the range (0 % while the range is empty) of the
  // inner width (x1 - x0) - 1, rounded; positions at or beyond the ends take the end.
  int setPos(int position, int colour) override;
  int getPos() const override { return m_pos; }
  void drawBorder(int colour) override;

 private:
  const char* m_logName;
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

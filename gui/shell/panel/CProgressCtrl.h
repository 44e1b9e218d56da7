#pragma once
// A progress bar drawn straight into the frame buffer through the frame-buffer driver:
// the boot bar of the logo screen and the store bar of the GUI control object. The bar's
// rectangle runs from (x0, y0) to (x1, y1); its fill lies inside a white or gray frame
// with cut corners that reaches from x0 - 2 to x1 (see gui/shell/ProgressBar.h).
#include <span>

#include "gui/shell/ProgressBar.h"

class CProgressCtrl final : public CProgressBarBase {
 public:
  // A bar with a log name writes each position it is set to into the log. A bar whose
  // range is empty stays unfilled.
  explicit CProgressCtrl(const char* logName = nullptr)
      : CProgressBarBase(EmptyRange::NeverFilled), m_logName(logName) {}

  int setPos(int position, int colour) override;

 private:
  // Each rectangle reaches the driver with its coordinates clamped to 0..65535, inside
  // one direct drawing.
  void paint(std::span<const ProgressStroke> strokes) override;

  const char* m_logName;
};

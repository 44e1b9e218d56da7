#pragma once
// A progress bar of a build without a front panel: it logs what it is asked to draw,
// with its name ("progress" for the boot bar, "store progress" for the store bar), and
// keeps the positions it was set to.
#include <vector>

#include "firmware/instrument/IGuiCtrl.h"

class HeadlessProgressBar final : public IProgressBar {
 public:
  explicit HeadlessProgressBar(const char* name) : m_name(name) {}

  void Init(int x, int y, int width, int height, int lower, int upper, int step, int background) override;
  void setRange(int lower, int upper) override;
  void setPos(int position, int colour) override;
  void drawBorder(int colour) override;
  int getUpper() const override { return m_upper; }
  int getPos() const override { return m_pos; }

  const std::vector<int>& positions() const { return m_positions; }

 private:
  const char* m_name;
  std::vector<int> m_positions;
  int m_pos = 0;
  int m_upper = 100;
};

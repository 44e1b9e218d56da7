#pragma once
// Test bases of the GUI controller and its progress bars: every operation does nothing
// and answers a neutral value (the bar keeps its range and position, the controller has
// no bars and no command handler). Test doubles override what they record.
#include <cstdint>

#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/NullGuiCtrl.h"

class ProgressCtrlStub : public IProgressCtrl {
 public:
  void Init(std::int16_t, std::int16_t, std::int16_t, std::int16_t, int lower, int upper, int step, int) override {
    lower_ = lower;
    upper_ = upper;
    step_ = step;
  }
  void setRange(int lower, int upper) override {
    lower_ = lower;
    upper_ = upper;
  }
  void getRect(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) const override {}
  int getLower() const override { return lower_; }
  int getUpper() const override { return upper_; }
  int getStep() const override { return step_; }
  int setPos(int position, int) override { return pos_ = position; }
  int getPos() const override { return pos_; }
  void drawBorder(int) override {}

 private:
  int lower_ = 0;
  int upper_ = 100;
  int step_ = 1;
  int pos_ = 0;
};

class GuiCtrlStub : public NullGuiCtrl {};

#pragma once
// One drawing straight into the frame buffer (boot screen, progress bars, symbols): it
// holds the frame lock while it draws, so the LCD's picture never shows half of it, and
// brings the result to the picture when it ends. Scopes nest on one thread: only the
// outermost one locks and flushes.
#include "platform/frame_buffer.h"

class DirectDraw {
 public:
  DirectDraw() {
    if (depth()++ == 0) platform::frameBufferDevice().lockFrame();
  }
  ~DirectDraw() {
    if (--depth() != 0) return;
    platform::IFrameBufferDevice& device = platform::frameBufferDevice();
    device.unlockFrame();
    device.flush();
  }
  DirectDraw(const DirectDraw&) = delete;
  DirectDraw& operator=(const DirectDraw&) = delete;

 private:
  static int& depth() {
    thread_local int d = 0;
    return d;
  }
};

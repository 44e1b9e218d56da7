#pragma once
// What the program and the device API use of the front-panel GUI controller: start-up,
// one GUI step per main-loop turn, the boot progress bar, the start screens, the error
// symbol and the GUI command messages; the store progress bar and the shutdown message.
#include <cstdint>

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  // Places the bar (x, y, width, height in pixels), its range, its step and its
  // background colour.
  virtual void Init(int x, int y, int width, int height, int lower, int upper, int step, int background) = 0;
  virtual void setRange(int lower, int upper) = 0;
  virtual void setPos(int position, int colour) = 0;
  // The bar's frame in the colour.
  virtual void drawBorder(int colour) = 0;
  // The upper end of the range.
  virtual int getUpper() const = 0;
  // The current position.
  virtual int getPos() const = 0;
};

class IGuiCtrl {
 public:
  virtual ~IGuiCtrl() = default;
  // Main window and the screen of the current function mode.
  virtual void startup() = 0;
  // One pass of the GUI; true when it had something to do.
  virtual bool poll() = 0;
  virtual IProgressBar* getProgressBarObject() = 0;
  // The bar of setup stores and recalls; null in a GUI without one.
  virtual IProgressBar* getStoreProgressBarObject() { return nullptr; }
  // The message over the logo screen while a big power-up setup is stored at shutdown.
  virtual void drawShutdownMessage() {}
  virtual void drawErrorSymbol() = 0;
  // flags bit 0 clears the screen first, bit 1 draws the progress bar's frame; picture 0
  // no message, 1 the boot screen's, 3 the firmware update's.
  virtual void drawLogo(std::uint16_t picture, std::uint8_t flags) = 0;
  // Hands a GUI command message to the GUI's handler: its result (0, or 6 for an unknown
  // id), -1 without a handler.
  virtual int sendGuiCmdMsg(std::uint16_t id, long param) = 0;
};

// The GUI controller of the program, null while it does not exist.
extern IGuiCtrl* gb_pGUICtrl;

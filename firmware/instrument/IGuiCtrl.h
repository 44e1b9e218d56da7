#pragma once
// What the program, the device API and the storage services use of the front panel's GUI
// controller: start-up, one GUI step per main-loop turn, the boot and store progress
// bars, the start screens, the error symbol, the shutdown note and the GUI command
// messages. A header of its own, so the PC control can include it.
#include <cstdint>

// A progress bar drawn straight into the frame buffer. Colours are palette indexes; a
// colour outside 0..255 draws nothing.
class IProgressCtrl {
 public:
  virtual ~IProgressCtrl() = default;
  // Places the bar (x, y, width, height in pixels; negative sizes count as their
  // absolute value), its range, its step and its background colour. Draws nothing.
  virtual void Init(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, int lower, int upper,
                    int step, int background) = 0;
  // Draws nothing.
  virtual void setRange(int lower, int upper) = 0;
  // The bar's corners, through each pointer that is not null.
  virtual void getRect(std::int16_t* x0, std::int16_t* y0, std::int16_t* x1, std::int16_t* y1) const = 0;
  virtual int getLower() const = 0;
  virtual int getUpper() const = 0;
  virtual int getStep() const = 0;
  // Moves the bar to `position` of its range in `colour` (a falling position first
  // clears it to the background); the position stored.
  virtual int setPos(int position, int colour) = 0;
  virtual int getPos() const = 0;
  // The bar's background and its frame in `colour`, with cut corners.
  virtual void drawBorder(int colour) = 0;
};

class IGuiCtrl {
 public:
  virtual ~IGuiCtrl() = default;
  // Opens the main window and the screen of the current function mode.
  virtual int startup() = 0;
  // One GUI step: keys, window messages and repaints. 0.
  virtual int poll() = 0;
  // The boot bar: start-up, shutdown, firmware and FPGA updates.
  virtual IProgressCtrl* getProgressBarObject() = 0;
  virtual IProgressCtrl* getProgressBarObject() const = 0;
  // The bar of setup stores and recalls while the instrument runs.
  virtual IProgressCtrl* getStoreProgressBarObject() = 0;
  virtual IProgressCtrl* getStoreProgressBarObject() const = 0;
  // The red strip with "UNKNOWN ERROR!!!" over the top of the screen.
  virtual void drawErrorSymbol() = 0;
  // The note over the logo screen while a big power-up setup is stored at shutdown.
  virtual void drawShutdownMessage() = 0;
  // The logo screen: flags bit 0 clears the screen first, bit 1 draws the boot bar's
  // frame; picture 1 "Starting up...", 2 "Receiving firmware...", 3 "Installing
  // firmware...", any other none.
  virtual void drawLogo(std::uint16_t picture, std::uint8_t flags) = 0;
  // Hands a GUI command message (GuiCmdIds.h) to the GUI's handler: its result, -1
  // without a handler.
  virtual int sendGuiCmdMsg(std::uint16_t id, long param) = 0;
};

// The GUI controller of the program, null while it does not exist.
extern IGuiCtrl* gb_pGUICtrl;

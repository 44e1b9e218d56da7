#pragma once
// The in-process rig of the front-panel tests: the real executor on the simulated
// instrument (simulated FPGA with a factory EEPROM identity, the virtual clock, the
// instrument root), and the GUI control object on a simulated LCD and panel of the rig's
// own. A test starts the GUI, presses keys, runs GUI steps, sends SCPI messages to the
// executor and reads the screen back as pixels, as the kit's text log and as the window
// tree; goldens compare the whole LCD picture with a checked-in one.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "firmware/instrument/DevCallbackTables.h"
#include "platform/clock.h"
#include "platform/fpga/sim_rig.h"
#include "platform/sim_frame_buffer.h"
#include "platform/sim_panel.h"

class CGUICtrl;
class CInstrument;

// One line of text the kit drew: its screen position, font name (as the kit names it,
// e.g. "GUI_Font13B_ASCII") and colours (0xBBGGRR).
struct GuiText {
  std::string text;
  int x, y;
  std::string font;
  std::uint32_t colour, bkColour;
};

class GuiHarness {
 public:
  // The instrument root folder, made when missing; the simulated FPGA, the virtual clock
  // and the executor (started as at power-up) are set up and CGUICtrl::init() has run; the
  // GUI is not started yet. `firmware`: the table startup hands to the main window (null:
  // the instrument's own, dev_GetFwApi()); scpi() always reaches the real executor.
  explicit GuiHarness(const std::string& root, const FwCB* firmware = nullptr);
  ~GuiHarness();
  GuiHarness(const GuiHarness&) = delete;
  GuiHarness& operator=(const GuiHarness&) = delete;

  // IGuiCtrl::startup: the main window opens on the firmware table above and the
  // instrument's hardware table, with the status bar and the screen of the function mode.
  void startup();
  // Hands the GUI the same two tables without a main window: the widget tests draw on a
  // bare desktop.
  void useTables();
  // One key code into the simulated keypad.
  void key(int code);
  // Each key into the keypad followed by one GUI step.
  void press(std::initializer_list<int> codes);
  // IGuiCtrl::poll, once per turn.
  void step(int turns = 1);
  // One message through the executor; the answer without its line end.
  std::string scpi(const std::string& message);
  // The colour index of a pixel of the frame buffer (0 outside the screen).
  int pixel(int x, int y) const;
  // The kit's text log since the last clearTexts().
  const std::vector<GuiText>& texts() const;
  void clearTexts();
  // The kit's window tree.
  std::string tree() const;
  platform::VirtualClock& clock() { return clock_; }

  CGUICtrl& gui() { return *gui_; }
  // Writes the LCD's picture as it is now to a host file.
  bool savePicture(const std::string& hostPath) const;
  // Compares the LCD's picture exactly with a golden picture. On a mismatch the picture
  // is written beside the golden one as "<name>.actual.png" so both can be looked at;
  // with ARB_UPDATE_GOLDEN=1 the golden picture is rewritten instead.
  ::testing::AssertionResult matchesGolden(const std::string& goldenPath) const;

 private:
  std::string previousRoot_;
  platform::VirtualClock clock_;
  platform::ScopedClock clockScope_{clock_};
  platform::SimFrameBuffer lcd_;
  platform::ScopedFrameBufferDevice lcdScope_{lcd_};
  platform::SimPanel panel_;
  platform::ScopedPanelDevice panelScope_{panel_};
  platform::fpga::SimRig rig_;
  std::unique_ptr<CInstrument> instrument_;
  CGUICtrl* gui_ = nullptr;
  mutable std::vector<GuiText> texts_;
};

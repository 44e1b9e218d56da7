#pragma once
// The state of the digital pulse screen, shared by the screen's source and its two pattern
// views (the predefined-pattern view and the composer table). GUI thread only.
#include <array>
#include <cstdint>

#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenFields.h"
#include "gui/shell/MenuItem.h"
#include "gui/shell/MessageBox.h"

void _cbDigitalPulseGen(WM_MESSAGE* msg);

// The ids the screen shows as value labels, in display order, ended by 0.
extern std::uint16_t plsg_tblIDs[21];

namespace pulsegen {

// Views (one bit is set; the composer table is open over the pulse view).
inline constexpr std::uint16_t kViewPulse = 1;
inline constexpr std::uint16_t kViewConfig = 2;
inline constexpr std::uint16_t kViewPredefined = 4;

inline constexpr int kLabels = 18;
inline constexpr int kMenuItems = 18;
inline constexpr int kTextSize = 100;
inline constexpr int kTotalTextSize = 25;

// Composer table types (the draft's table types).
inline constexpr std::uint8_t kTableFast = 4;
inline constexpr std::uint8_t kTableLinear = 5;

// The composer table: the rows in the draft, the current row (1-based, 0 none), the row
// count, the table type, the transition type last read from the instrument, the column
// to select again after a duration edit (0 none) and the linear table's total time.
struct ComposerDraft {
  std::uint8_t* rows = nullptr;
  std::uint32_t current = 0;
  std::uint32_t count = 0;
  std::uint8_t type = kTableFast;
  std::uint8_t transition = kTableFast;
  std::uint8_t reselect = 0;
  double total = 0.0;
};

struct PulseState {
  screens::ScreenCore core;
  std::array<screens::FieldRecord, kLabels> labels{};
  std::array<MENU, kMenuItems + 1> menu{};
  int menuCount = 0;
  MENU titlePulse{};
  MENU titleConfig{};
  MENU titlePattern{};  // "Pattern" or "Pulse\nComposer"
  std::uint16_t view = kViewPulse;
  std::uint8_t variant = 0;  // set while a pattern view is shown (the pattern function)
  std::uint16_t flags = 0;   // pulse mode, level control and transition state
  std::uint8_t percent = 0;
  std::uint8_t loop = 0;     // the predefined view offers "Loop" (triggered run mode)
  WM_HWIN table = 0;         // the composer table's LISTCTRL, 0 while closed
  WM_HWIN totalLabel = 0;    // the linear table's total time
  ComposerDraft draft;
  MBDATA box{};
  char text[kTextSize] = {};
  char totalText[kTotalTextSize] = {};
};

extern PulseState m_Pulse;
const screens::ScreenDesc& pulseDesc();

// Where an attribute's value label stands.
struct LabelPlace {
  std::uint16_t attr;
  int x, y, width;
};

// Shared by the screen and its pattern views.
void deleteLabels();
// The labels of plsg_tblIDs at the places of the view.
void createLabels();
screens::FieldRecord* labelOf(std::uint16_t attr);
// A title level: "Pulse", "Pattern" and "Pulse\nComposer" replace the whole path.
void setTitle(MENU& level, const char* text);
// The screen's MENU shows the first `count` items of the state's menu.
void setMenu(int count);

}  // namespace pulsegen

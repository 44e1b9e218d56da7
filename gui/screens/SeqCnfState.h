#pragma once
// The state of the sequence screen, shared by the screen's source and its table view.
// GUI thread only.
#include <array>
#include <cstdint>

#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenFields.h"
#include "gui/shell/MenuItem.h"
#include "gui/shell/MessageBox.h"

void _cbSeqCnf(WM_MESSAGE* msg);

// The caption of the common-sequence editor (0 when none).
extern WM_HWIN stComSeq;

namespace seqcnf {

// Attributes and GUI-local ids of the screen.
enum : std::uint16_t {
  kAttSampleClock = 1055,
  kAttOffset = 1074,
  kAttSeqAdvance = 1095,
  kAttJumpEvent = 1101,
  kAttSeqSelect = 1103,
  kAttSelectSource = 1104,
  kAttSelectTiming = 1105,
  kAttCommonSeq = 1106,
  kAttOnceCount = 1107,
  kAttSyncLock = 1108,
  kAttSeqReset = 1109,
  kAttAdvAdvance = 1111,
  kAttAdvOnceCount = 1116,
  kAttAdvSyncLock = 1117,
  kAttAdvReset = 1118,
  kAttRunMode = 2000,
  kAttXInstrumentMode = 1007,
  kAttXInstrumentState = 1009,
  kIdConfig = 4200,
  kIdApply = 9000,
  kIdViewTable = 9001,
  kIdCloseTable = 9002,
  kIdLoadTable = 9056,
  kIdGoToStep = 2052,
  kIdInsertStep = 2053,
  kIdDeleteStep = 2054,
  kIdDeleteTable = 2055,
  kIdSelStep = 2056,
  kIdSegNum = 2057,
  kIdRepeat = 2058,
  kIdJumpBit = 2059,
};

// Function modes of the screen (1060).
inline constexpr std::uint16_t kModeNormal = 2;
inline constexpr std::uint16_t kModeAdvanced = 3;

inline constexpr int kMenuItems = 10;
inline constexpr int kFields = 5;  // at most 4 used; a zero handle ends the list
inline constexpr int kTextSize = 100;

// The draft of the table view: the rows in the GUI's draft buffer, the current row
// (1-based, 0 none), the row count and the table type (2 sequences, 3 advanced, 0 none).
struct SeqDraft {
  DWL_SEQ_TBL_INF* rows = nullptr;
  std::uint32_t current = 0;
  std::uint32_t count = 0;
  std::uint8_t type = 0;
};

struct SeqCnfState {
  screens::ScreenCore core;
  std::uint16_t runMode = 0;  // 2000: 0 continuous, 1 triggered, 2 gated
  std::uint8_t seqType = 0;   // 0 Normal (1060 = 2), 1 Advanced (1060 = 3)
  std::uint16_t menuLevel = 1;  // 1 main menu, 2 Config
  WM_HWIN table = 0;          // the table view's LISTCTRL, 0 while closed
  SeqDraft draft;
  std::uint8_t softKey = 0;   // a soft key is on its way to the MENU
  std::array<MENU, kMenuItems> menu{};
  int menuCount = 0;
  std::array<MENU, 2> title{};  // the screen's title; "Config" or "Table"
  std::array<screens::FieldRecord, kFields> fields{};
  char text[kTextSize] = {};
  MBDATA box{};  // the open box of the table view (its text in `text` when it varies)
};

extern SeqCnfState m_SeqCnf;
extern const screens::ScreenDesc kSeqDesc;

// Shared by the screen and its table view.
void buildMenu();
void rebuildMenu();
void pushSecondLevel(const char* name);
void refresh(int flags);

}  // namespace seqcnf

#pragma once
// The state of the modulation screen (function mode 4), shared by the files of the
// screen: the menus, the summary panel with its previews, the keys and editors, and the
// symbol and hop tables. GUI thread only.
#include <array>
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"
#include "gui/screens/ScreenCore.h"
#include "gui/shell/MenuItem.h"

void _cbModCnf(WM_MESSAGE* msg);

namespace modcnf {

// Attributes and screen-local ids of the screen.
enum : std::uint16_t {
  kAttAmplitude = 1,  // placeholder of the entry table: the amplitude of the output coupling
  kAttOffset = 1074,
  kAttType = 1119,
  kAttCarrierFreq = 1120,
  kAttCarrierShape = 1121,
  kAttAmShape = 1123,
  kAttAmFreq = 1124,
  kAttAmDepth = 1125,
  kAttFmDeviation = 1126,
  kAttFmShape = 1127,
  kAttFmFreq = 1128,
  kAttFmMarker = 1129,
  kAttSweepStart = 1130,
  kAttSweepStop = 1131,
  kAttSweepTime = 1132,
  kAttSweepDirection = 1133,
  kAttSweepSpacing = 1134,
  kAttSweepMarker = 1135,
  kAttChirpWidth = 1136,
  kAttChirpRepetition = 1137,
  kAttChirpStart = 1138,
  kAttChirpStop = 1139,
  kAttChirpDirection = 1140,
  kAttChirpSpacing = 1141,
  kAttChirpAmDirection = 1142,
  kAttChirpAmShape = 1143,
  kAttChirpDepth = 1144,
  kAttFskShifted = 1146,
  kAttFskBaud = 1147,
  kAttFskMarker = 1148,
  kAttAskStart = 1150,
  kAttAskShifted = 1151,
  kAttAskBaud = 1152,
  kAttAskMarker = 1153,
  kAttFhopDwellMode = 1155,
  kAttFhopDwellTime = 1156,
  kAttFhopMarker = 1159,
  kAttAhopDwellMode = 1160,
  kAttAhopDwellTime = 1161,
  kAttAhopMarker = 1164,
  kAttPskType = 1165,
  kAttPskStartPhase = 1166,
  kAttPskShiftedPhase = 1167,
  kAttPskMarker = 1169,
  kAttPskBaud = 1170,
  kAttPskCarrier = 1171,
  kAttQamType = 1173,
  kAttQamCarrier = 1174,
  kAttQamBaud = 1175,
  kAttQamMarker = 1177,
  // Screen-local commands.
  kIdTable = 9001,       // open the type's data table or the user symbol table
  kIdCloseTable = 9002,  // close the open table (the cancel key)
  kIdInsertLine = 9050,
  kIdEditLine = 9051,
  kIdDeleteLine = 9052,
  kIdDeleteTable = 9053,
  kIdApplyChanges = 9054,
  kIdSymbolSize = 9055,
  kIdLoadDemo = 9056,
};

// Modulation types (the choice index of 1119).
enum ModType : std::uint8_t {
  kOff = 0,
  kAm = 1,
  kFm = 2,
  kSweep = 3,
  kChirp = 4,
  kFsk = 5,
  kAsk = 6,
  kFhop = 7,
  kAhop = 8,
  kPsk = 9,
  kQam = 10,
  kModTypes = 11,
};

// PSK and QAM types of their own (1165, 1173).
inline constexpr std::uint16_t kPskPlain = 0;
inline constexpr std::uint16_t kPskUser = 7;
inline constexpr std::uint16_t kPskTypes = 8;
inline constexpr std::uint16_t kQamUser = 3;
inline constexpr std::uint16_t kQamTypes = 4;

// The types whose symbols or hops come from a table.
constexpr bool isTableType(std::uint8_t type) { return type >= kFsk && type <= kQam; }

inline constexpr int kMenuItems = 16;
inline constexpr int kLabels = 12;
inline constexpr int kLengthLabel = 7;  // the record of the table-length label of the table types
inline constexpr int kTextSize = 100;

// One value label of the summary panel; a record of width 0 is free.
struct ModLabel {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int32_t width = 0;
  std::uint32_t attr = 0;  // 0: a label without attribute (the table length)
  WM_HWIN handle = 0;
};

// The open symbol or hop table: its rows in the GUI's draft (not owned), the current
// row, the row count and the table type.
struct ModTableDraft {
  std::uint8_t* rows = nullptr;
  std::int32_t current = 0;
  std::int32_t count = 0;
  std::uint8_t type = 0;
};

struct ModCnfState {
  // Frame, main window, client, message box, MENU, the open field editor with its kind
  // and attribute, channel (1002), output coupling (1047), shown (`active`) and ready
  // (`painted`: set by each paint, cleared by a type change).
  screens::ScreenCore core;
  WM_HWIN table = 0;  // the LISTCTRL of an open table, 0 when none
  std::array<ModLabel, kLabels> labels{};
  std::array<MENU, kMenuItems> menu{};
  std::array<MENU, 2> title{};  // "Modulated" and the type text
  std::uint16_t menuCount = 0;
  ModTableDraft draft;
  std::uint8_t type = kOff;
  std::uint8_t sweepDown = 0;     // direction of the sweep preview
  std::uint8_t chirpAmpDown = 0;  // amplitude direction of the chirp preview
  std::uint16_t labelMask = 0;
  std::uint16_t typeAttr = kAttType;
  std::uint16_t symbolSize = 0;  // bits per data symbol
  std::uint8_t userTable = 0;    // 1 while the user symbol table is open
};

extern ModCnfState m_ModCnf;
// Formatted texts of the screen (values, boxes, the table length); kept across openings.
extern char m_ModCnfText[kTextSize];
extern const screens::ScreenDesc kModDesc;

// The choice lists of the screen (null-terminated).
extern const char* const m_plbModTypeFull[];
extern const char* const m_plbNPSK[];
extern const char* const m_plbNQAM[];
extern const char* const m_plbSWPModWfms[];
extern const char* const m_plbAMModWfms[];
extern const char* const m_plbFMModWfmsFull[];
extern const char* const m_plbSWPDir[];
extern const char* const m_plbSWPType[];
extern const char* const m_plbHOPType[];
extern const char* const m_plbCWCtrl[];

// Whole-number reads of the screen's attributes (0 when the read fails).
long readWhole(std::uint16_t id);

}  // namespace modcnf

// The screen's steps, shared by its files.
int _ModCnf_SetAttValue(unsigned short id, S_GenAtt* value);
void _ModCnf_RebuildScreen();
int _ModCnf_ApplyType();
void _ModCnf_BuildMenu();
void _ModCnf_SetTypeText();
// `list`: the texts of a choice list (null: the attribute's own); `flags` the window's
// creation flags (hidden when it replaces another editor, shown by the next paint).
void _ModCnf_OpenFieldEditor(std::uint8_t kind, int windowId, std::uint16_t attr, const char* const* list,
                             int flags = screens::kCreateShown);
void _ModCnf_CloseFieldEditor(int restoreFocus);
int _ModCnf_AfterEdit(std::uint16_t attr);
void _ModCnf_OnMenuCommand(std::uint16_t id);
void _ModCnf_OnListChange(int index);
void _ModCnf_OnKey(WM_MESSAGE* msg);
// The 1165 and 1173 lists' setter and getter: values out of range are refused with row
// 123 before anything is written.
int ModCnf_SetVal(unsigned short id, S_GenAtt* value);
int ModCnf_GetVal(unsigned short id, S_GenAtt* value);

// The summary panel and previews.
void _ModCnf_BuildLabels(std::uint16_t labelMask);
void _ModCnf_DeleteLabels();
void _ModCnf_CreateLabel(int record, const char* text, int windowId);
int _ModCnf_FindLabel(std::uint32_t attr);
void _ModCnf_RefreshLabel(int index);
const char* _ModCnf_ValueText(std::uint16_t attr, long value);
void _ModCnf_PlaceCountLabel(std::uint16_t labelMask, int record);
void _ModCnf_ShowTableLength(long count);
void _ModCnf_LoadPreview(int what, long value);
int _ModCnf_IsSweepDown();
int _ModCnf_IsChirpDown();
void _ModCnf_DrawConstellation(int x, int y, std::uint8_t type);
void _ModCnf_InvalidateWorkArea();
void _ModCnf_Paint();

#pragma once
// The run-mode screen's tables: the fields of each run mode's layout, the attributes of
// its numeric fields, the menu mask, the focus grid and what the paint draws. Kept apart
// from the screen so that the tests read the same tables the screen is built from.
#include <array>
#include <cstdint>

#include "gui/screens/SetupFields.h"
#include "gui/shell/KeyCodes.h"

namespace runmode {

using screens::FieldKind;
using screens::FieldSpec;

// Attributes.
inline constexpr std::uint16_t kAttArmLevel = 1018;
inline constexpr std::uint16_t kAttArmSlope = 1019;
inline constexpr std::uint16_t kAttEnable = 1022;
inline constexpr std::uint16_t kAttEnableSource = 1023;
inline constexpr std::uint16_t kAttCount = 1027;
inline constexpr std::uint16_t kAttDelay = 1028;
inline constexpr std::uint16_t kAttHighPassWidth = 1030;
inline constexpr std::uint16_t kAttHighPassState = 1031;
inline constexpr std::uint16_t kAttLowPassWidth = 1032;
inline constexpr std::uint16_t kAttLowPassState = 1033;
inline constexpr std::uint16_t kAttHoldoff = 1034;
inline constexpr std::uint16_t kAttHoldoffState = 1035;
inline constexpr std::uint16_t kAttTrigLevel = 1036;
inline constexpr std::uint16_t kAttTrigMode = 1037;
inline constexpr std::uint16_t kAttSlope = 1038;
inline constexpr std::uint16_t kAttSource = 1039;
inline constexpr std::uint16_t kAttTimerMode = 1040;
inline constexpr std::uint16_t kAttTimerDelay = 1041;
inline constexpr std::uint16_t kAttTimerTime = 1042;
inline constexpr std::uint16_t kAttImpedance = 1044;
inline constexpr std::uint16_t kAttRunMode = 2000;  // the run mode as the panel sees it

// Run modes (2000) and the values the screen decides by.
inline constexpr int kContinuous = 0;
inline constexpr int kTriggered = 1;
inline constexpr int kGated = 2;
inline constexpr std::uint16_t kSourceExternal = 0;
inline constexpr std::uint16_t kSourceBus = 1;
inline constexpr std::uint16_t kSourceTimer = 2;
inline constexpr std::uint16_t kSourceEvent = 3;
inline constexpr long kSlopeEither = 2;
inline constexpr std::uint16_t kEnableArmed = 1;

inline constexpr int kMaxFields = 13;
inline constexpr int kTrigLeftFields = 6;
inline constexpr int kTrigSourceField = 6;
inline constexpr int kTrigAttrs = 8;

// Choice lists.
inline constexpr const char* m_plbCONTEnable[] = {"Self", "Armed", nullptr};
inline constexpr const char* m_plbCONTSource[] = {"BUS", "EVENT", nullptr};
inline constexpr const char* gb_plbArmSlope[] = {"POS", "NEG", nullptr};
inline constexpr const char* gb_plbTrigMode[] = {"NORM", "OVER", nullptr};
inline constexpr const char* gb_plbTrigINTMode[] = {"TIMER", "DELAY", nullptr};
inline constexpr const char* gb_plbTrigSlope[] = {"POS", "NEG", "EITHER", nullptr};
inline constexpr const char* gb_plbIMP[] = {"50 Ohm", "10kOhm", nullptr};
inline constexpr const char* gb_plbTrigSource[] = {"EXT", "BUS", "INT", "EVENT", nullptr};
inline constexpr const char* gb_plbSTState[] = {"OFF", "ON", nullptr};
inline constexpr const char* gb_plbSlope[] = {"POS", "NEG", nullptr};

constexpr FieldSpec number(int x, int y, int w) {
  return {FieldKind::kNumber, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), 0, 0, nullptr};
}
constexpr FieldSpec choice(int x, int y, int w, std::uint16_t attr, std::uint8_t tag, const char* const* texts) {
  return {FieldKind::kChoice, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
          static_cast<std::int16_t>(w), attr, tag, texts};
}

// A layout: its fields in creation order.
struct Layout {
  std::array<FieldSpec, kMaxFields> fields{};
  int count = 0;
  constexpr const FieldSpec& operator[](std::size_t i) const { return fields[i]; }
};

inline constexpr Layout kContinuousLayout = {{{
                                                 choice(135, 47, 60, kAttEnable, 4, m_plbCONTEnable),
                                                 number(135, 153, 60),
                                                 choice(250, 47, 60, kAttEnableSource, 4, m_plbCONTSource),
                                                 choice(250, 153, 60, kAttArmSlope, 4, gb_plbArmSlope),
                                             }},
                                             4};

inline constexpr Layout kGatedLayout = {{{
                                            number(135, 53, 60),
                                            choice(248, 53, 60, kAttSlope, 4, gb_plbSlope),
                                        }},
                                        2};

// The impedance list replaces the timer field: a later board revision with source EXTernal.
constexpr bool impedanceShown(std::uint16_t source, std::uint16_t boardRev) {
  return boardRev != 0 && source == kSourceExternal;
}

constexpr Layout triggeredLayout(std::uint16_t source, std::uint16_t boardRev) {
  const bool timer = source == kSourceTimer;
  Layout l{{{
               timer ? choice(125, 43, 60, kAttTimerMode, 2, gb_plbTrigINTMode)
                     : choice(125, 43, 60, kAttTrigMode, 4, gb_plbTrigMode),
               number(125, 85, 60),
               choice(125, 105, 60, kAttSlope, 4, gb_plbTrigSlope),
               number(125, 125, 60),
               impedanceShown(source, boardRev) ? choice(125, 145, 64, kAttImpedance, 4, gb_plbIMP)
                                                : number(125, 145, 60),
               number(125, 165, 60),
               choice(247, 43, 60, kAttSource, 4, gb_plbTrigSource),
               choice(204, 91, 40, kAttHighPassState, 2, gb_plbSTState),
               number(247, 91, 60),
               choice(204, 124, 40, kAttLowPassState, 2, gb_plbSTState),
               number(247, 124, 60),
               choice(204, 157, 40, kAttHoldoffState, 2, gb_plbSTState),
               number(247, 157, 60),
           }},
           kMaxFields};
  return l;
}

// The triggered layout's numeric fields in id order (the EDITEX of id 256 + k edits entry k).
constexpr std::array<std::uint16_t, kTrigAttrs> triggeredAttrs(std::uint16_t source, std::uint16_t boardRev) {
  const std::uint16_t delay = source == kSourceTimer ? kAttTimerDelay : kAttDelay;
  if (impedanceShown(source, boardRev))
    return {kAttTrigLevel, delay, kAttCount, kAttHighPassWidth, kAttLowPassWidth, kAttHoldoff, 0, 0};
  return {kAttTrigLevel, delay, kAttTimerTime, kAttCount, kAttHighPassWidth, kAttLowPassWidth, kAttHoldoff, 0};
}

constexpr Layout layoutOf(int mode, std::uint16_t source, std::uint16_t boardRev) {
  if (mode == kTriggered) return triggeredLayout(source, boardRev);
  return mode == kGated ? kGatedLayout : kContinuousLayout;
}

// Option mask and knob step of a numeric field by its attribute.
constexpr std::uint16_t numberMask(std::uint16_t attr) {
  switch (attr) {
    case kAttArmLevel:
    case kAttTrigLevel:
      return 0x418;
    case kAttTimerTime:
    case kAttHighPassWidth:
    case kAttLowPassWidth:
    case kAttHoldoff:
      return 0x110;
    default:
      return 0x10;
  }
}
constexpr int knobStep(std::uint16_t attr) { return attr == kAttDelay || attr == kAttTimerDelay ? 4 : 0; }

// Continuous, Trigger and Gated always; Abort for a continuous channel that is armed.
constexpr std::uint16_t menuMask(int mode, std::uint16_t enableMode) {
  return mode == kContinuous && enableMode == kEnableArmed ? 0xF : 0x7;
}

// On a coupled slave the triggered layout keeps level, delay and count.
constexpr bool slaveKeeps(int field) { return field == 1 || field == 3 || field == 5; }

// A commit of the level or slope of the shown run mode refreshes the status bar.
constexpr bool commitRefreshesStatus(int mode, int field) {
  switch (mode) {
    case kContinuous:
      return field == 1 || field == 3;
    case kTriggered:
      return field == 1 || field == 2 || field == kTrigSourceField;
    default:
      return field == 0 || field == 1;
  }
}

// ---- focus grid ----------------------------------------------------------------------------

// What a move depends on besides the field it starts from.
struct NavState {
  bool slaveLock;
  int rememberedLeft;  // -1 none
  int firstRow;        // 7 or 8
  bool field0Enabled;
};

inline constexpr int kNone = -1;
inline constexpr int kFirstRow = -2;     // the remembered first-row field
inline constexpr int kLeftOr1 = -3;      // the remembered left field, or 1
inline constexpr int kLeftOr3 = -4;      // ..., or 3
inline constexpr int kLeftOr5 = -5;      // ..., or 5
inline constexpr int kZeroOr1 = -6;      // 0, or 1 when 0 is disabled
inline constexpr int kZeroOr2 = -7;      // 0, or 2 when 0 is disabled
inline constexpr int kDownOrSlave3 = -8;  // 2, or 3 under the slave lock
inline constexpr int kDownOrSlave5 = -9;  // 4, or 5 under the slave lock

// Up, Down, Left, Right from each field of the triggered layout.
inline constexpr std::array<std::array<std::int8_t, 4>, kMaxFields> kTriggeredGrid = {{
    {kZeroOr1, 1, kNone, 6},
    {0, kDownOrSlave3, kNone, 7},
    {1, 3, kNone, 7},
    {2, kDownOrSlave5, kNone, 9},
    {3, 5, kNone, 9},
    {4, 5, kNone, 11},
    {6, kFirstRow, kZeroOr2, kNone},
    {6, 9, kLeftOr1, 8},
    {6, 10, 7, kNone},
    {7, 11, kLeftOr3, 10},
    {8, 12, 9, kNone},
    {9, 11, kLeftOr5, 12},
    {10, 12, 11, kNone},
}};
inline constexpr std::array<std::array<std::int8_t, 4>, 4> kContinuousGrid = {{
    {kNone, 1, kNone, 2},
    {0, kNone, kNone, 3},
    {kNone, 3, kZeroOr2, kNone},
    {2, kNone, 1, kNone},
}};
inline constexpr std::array<std::array<std::int8_t, 4>, 2> kGatedGrid = {{
    {kNone, kNone, kNone, 1},
    {kNone, kNone, 0, kNone},
}};

constexpr int direction(int key) {
  switch (key) {
    case keys::kUp:
      return 0;
    case keys::kDown:
      return 1;
    case keys::kLeft:
      return 2;
    case keys::kRight:
      return 3;
    default:
      return -1;
  }
}

// One step of the grid of a run mode: the field a key moves to from `from`, kNone for none.
constexpr int navigate(int mode, int from, int key, const NavState& nav) {
  const int dir = direction(key);
  if (dir < 0 || from < 0) return kNone;
  int rule = kNone;
  if (mode == kTriggered && from < kMaxFields)
    rule = kTriggeredGrid[static_cast<std::size_t>(from)][static_cast<std::size_t>(dir)];
  else if (mode == kContinuous && from < 4)
    rule = kContinuousGrid[static_cast<std::size_t>(from)][static_cast<std::size_t>(dir)];
  else if (mode == kGated && from < 2)
    rule = kGatedGrid[static_cast<std::size_t>(from)][static_cast<std::size_t>(dir)];
  const auto remembered = [&](int fallback) { return nav.rememberedLeft >= 0 ? nav.rememberedLeft : fallback; };
  switch (rule) {
    case kFirstRow:
      return nav.firstRow;
    case kLeftOr1:
      return remembered(1);
    case kLeftOr3:
      return remembered(3);
    case kLeftOr5:
      return remembered(5);
    case kZeroOr1:
      return nav.field0Enabled ? 0 : 1;
    case kZeroOr2:
      return nav.field0Enabled ? 0 : 2;
    case kDownOrSlave3:
      return nav.slaveLock ? 3 : 2;
    case kDownOrSlave5:
      return nav.slaveLock ? 5 : 4;
    default:
      return rule;
  }
}

// ---- paint ---------------------------------------------------------------------------------

struct GroupFrame {
  const char* title;
  int x, y, w, h;
};
struct PaintText {
  const char* text;
  int x, y;
};
struct PaintPlan {
  std::array<GroupFrame, 6> frames;  // a null title ends the list
  std::array<PaintText, 7> labels;   // GUI_Font13B_ASCII, black
  std::array<PaintText, 6> notes;    // GUI_Font6x9, black
};

inline constexpr PaintPlan kContinuousPaint = {
    {{{"Enable Mode", 88, 29, 110, 35},
      {"Enable Source", 205, 29, 110, 35},
      {"Description", 88, 71, 226, 50},
      {"Event Input Controls", 88, 131, 226, 40}}},
    {{{"Enable:", 94, 48}, {"Source:", 208, 48}, {"Level:", 94, 153}, {"Slope:", 208, 153}}},
    {{{" An Event Input signal enables", 92, 87},
      {" waveforms only when Enable Mode is", 92, 101},
      {" 'Armed'and Enable Source is 'Event'", 92, 115}}},
};
inline constexpr PaintPlan kTriggeredPaint = {
    {{{"Trigger Option", 82, 23, 235, 32},
      {"Trig Parameters", 82, 65, 108, 110},
      {"Smart Trig", 195, 65, 122, 110},
      {"> time", 200, 78, 112, 25},
      {"< time", 200, 111, 112, 25},
      {"Holdoff", 200, 144, 112, 25}}},
    {{{"Mode:", 88, 43},
      {"Source:", 204, 43},
      {"Level:", 88, 85},
      {"Slope:", 88, 105},
      {"Delay:", 88, 125},
      {"Count:", 88, 165}}},
    {},
};
inline constexpr PaintPlan kGatedPaint = {
    {{{"Gated Parametors", 88, 29, 226, 50}, {"Description", 88, 87, 226, 85}}},
    {{{"Level:", 94, 53}, {"Slope:", 208, 53}}},
    {{{" Level 'True' - gate open", 92, 103},
      {" Level 'False' - gate closed", 92, 115},
      {" Last waveform always completed ", 92, 141},
      {" except if a remote abort signal  ", 92, 153},
      {" is asserted.", 92, 165}}},
};

constexpr const PaintPlan& paintPlanOf(int mode) {
  return mode == kTriggered ? kTriggeredPaint : mode == kGated ? kGatedPaint : kContinuousPaint;
}

}  // namespace runmode

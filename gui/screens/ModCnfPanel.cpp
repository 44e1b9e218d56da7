// The modulation screen's summary panel: the value labels of the type's settings placed
// on a two-column grid, their captions and group frames, and the paint of the work area.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>

#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/screens/ScreenFields.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"

using namespace modcnf;

namespace {

// Label height in pixels for STATIC_CreateAsChild; all labels share it.
constexpr int kModLabelHeight = 8;
// Window ids are this base plus the record index, for example record 3 gives 603.
constexpr int kModLabelIdBase = 600;
constexpr int kModLabelFlags = 2;
// Grid rows at or below this y are skipped; for example the chirp left column's row 7 is 102 + 12
// * 7 = 186, which falls past it.
constexpr int kModGridBottom = 178;

// A caption of the panel (grey: a table's length).
struct ModCaption {
  const char* text;
  std::int16_t x, y;
  // Grey captions are drawn in a second pass, after the frame and the table legend.
  bool grey;
};
// A group frame.
struct ModFrame {
  const char* title;
  std::int16_t x, y, w, h;
};
struct ModPanelLayout {
  std::span<const ModCaption> captions;
  // The frame's x, y, w and h are passed to GUI_DrawFrame as given.
  ModFrame frame;  // title null: none
};

// The caption rows line up with the labels that _ModCnf_BuildLabels places: for OFF the amplitude
// label is at y 133 and the offset label at 146.
constexpr ModCaption kOffCaptions[] = {
    {"CW:", 196, 133, false}, {"AMPL:", 87, 133, false}, {"OFFS:", 87, 146, false}};
constexpr ModCaption kAmCaptions[] = {{"SHAPE:", 87, 133, false}, {"AMPL:", 87, 159, false},
                                      {"OFFS:", 87, 172, false},  {"DEPTH:", 195, 133, false},
                                      {"FREQ:", 195, 146, false}, {"CW:", 195, 172, false}};
constexpr ModCaption kFmCaptions[] = {{"SHAPE:", 87, 127, false}, {"AMPL:", 87, 153, false},
                                      {"OFFS:", 87, 166, false},  {"CW:", 191, 127, false},
                                      {"DEV:", 191, 140, false},  {"MOD:", 191, 153, false},
                                      {"MARK:", 191, 166, false}};
constexpr ModCaption kSweepCaptions[] = {{"TYPE:", 87, 130, false},   {"DIR:", 87, 143, false},
                                         {"AMPL:", 87, 159, false},   {"OFFS:", 87, 172, false},
                                         {"START:", 181, 130, false}, {"STOP:", 181, 143, false},
                                         {"TIME:", 195, 159, false},  {"MARKER:", 195, 172, false}};
constexpr ModCaption kChirpCaptions[] = {
    {"TYPE:", 87, 114, false},   {"DIR:", 87, 126, false},   {"TYPE:", 87, 138, false},
    {"DIR:", 87, 150, false},    {"AMPL:", 87, 162, false},  {"OFFS:", 87, 174, false},
    {"START:", 179, 114, false}, {"STOP:", 179, 126, false}, {"WIDTH:", 179, 138, false},
    {"REPET:", 179, 150, false}, {"DEPTH:", 179, 162, false}};
constexpr ModCaption kFskCaptions[] = {{"MARKER:", 87, 143, false},    {"AMPL:", 87, 156, false},
                                       {"OFFS:", 87, 172, false},      {"CW:", 182, 143, false},
                                       {"SHIFT:", 182, 156, false},    {"BAUD:", 188, 172, false},
                                       {"SHIFT KEYS:", 208, 120, true}};
constexpr ModCaption kAskCaptions[] = {{"MARKER:", 87, 130, false},    {"BAUD:", 87, 143, false},
                                       {"OFFS:", 87, 169, false},      {"CW:", 207, 133, false},
                                       {"START:", 207, 156, false},    {"SHIFT:", 207, 169, false},
                                       {"SHIFT KEYS:", 208, 120, true}};
constexpr ModCaption kFhopCaptions[] = {{"MARKER:", 87, 143, false}, {"AMPL:", 87, 156, false},
                                        {"OFFS:", 87, 169, false},   {"TYPE:", 189, 156, false},
                                        {"FIXED:", 189, 169, false}, {"HOP STEPS:", 213, 130, true}};
constexpr ModCaption kAhopCaptions[] = {{"MARKER:", 87, 130, false}, {"OFFS:", 87, 169, false},
                                        {"CW:", 87, 143, false},     {"TYPE:", 209, 156, false},
                                        {"FIXED:", 209, 169, false}, {"HOP STEPS:", 213, 130, true}};
constexpr ModCaption kPlainPskCaptions[] = {{"CW:", 207, 120, false},    {"MARKER:", 87, 146, false},
                                            {"BAUD:", 207, 172, false},  {"AMPL:", 87, 159, false},
                                            {"OFFS:", 87, 172, false},   {"START:", 207, 143, false},
                                            {"SHIFT:", 207, 156, false}, {"DATA SYMBOLS:", 87, 133, true}};
constexpr ModCaption kPskCaptions[] = {{"CW:", 207, 159, false},   {"MARKER:", 87, 146, false},
                                       {"RATE:", 207, 172, false}, {"AMPL:", 87, 159, false},
                                       {"OFFS:", 87, 172, false},  {"DATA SYMBOLS:", 207, 146, true}};
constexpr ModCaption kQamCaptions[] = {{"MARKER:", 87, 146, false}, {"CW:", 192, 159, false},
                                       {"RATE:", 192, 172, false},  {"AMPL:", 87, 159, false},
                                       {"OFFS:", 87, 172, false},   {"DATA SYMBOLS:", 192, 146, true}};

// A null title tells _ModCnf_Paint to draw no frame.
constexpr ModFrame kNoFrame = {nullptr, 0, 0, 0, 0};
// By type; PSK other than type 0 uses kPskLayout.
constexpr std::array<ModPanelLayout, kModTypes> kModLayouts = {{
    {kOffCaptions, kNoFrame},
    {kAmCaptions, {"MODULATION", 189, 123, 124, 30}},
    {kFmCaptions, {"FREQUENCY", 184, 117, 128, 56}},
    {kSweepCaptions, {"FREQUENCY", 176, 120, 136, 29}},
    {kChirpCaptions, kNoFrame},
    {kFskCaptions, {"FREQUENCY", 177, 133, 136, 29}},
    {kAskCaptions, {"AMPLITUDE", 201, 146, 112, 29}},
    {kFhopCaptions, {"DWELL TIME", 183, 146, 129, 29}},
    {kAhopCaptions, {"DWELL TIME", 203, 144, 109, 32}},
    {kPlainPskCaptions, {"PHASE", 201, 133, 112, 29}},
    {kQamCaptions, kNoFrame},
}};
// Used for PSK while its type is not kPskPlain: a constellation is drawn in the work area and no
// phase frame appears.
constexpr ModPanelLayout kPskLayout = {kPskCaptions, kNoFrame};

// The marker attribute of each table type and its label's row.
struct ModMarker {
  std::uint16_t attr;
  std::int16_t y;  // -1: the first label's row; -2: 13 above it
};
// Indexed by type, but read only when isTableType holds, so the first five rows are never used.
constexpr std::array<ModMarker, kModTypes> kModMarkers = {{
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {kAttFskMarker, -1},
    {kAttAskMarker, 130},
    {kAttFhopMarker, -2},
    {kAttAhopMarker, 130},
    {kAttPskMarker, 146},
    {kAttQamMarker, 146},
}};

// Reads the PSK type from the hardware on every call.
bool _ModCnf_PlainPsk() { return m_ModCnf.type == kPsk && readWhole(kAttPskType) == kPskPlain; }

// An out-of-range type falls back to the OFF layout, as the menu code does.
const ModPanelLayout& _ModCnf_Layout() {
  const std::uint8_t type = m_ModCnf.type < kModTypes ? m_ModCnf.type : std::uint8_t{kOff};
  if (type == kPsk && !_ModCnf_PlainPsk()) return kPskLayout;
  return kModLayouts[type];
}

// The place of one attribute's label moved from its grid position; false: the entry
// has no label.
bool _ModCnf_AdjustLabel(ModLabel& l) {
  // Shifts or resizes the grid cell for each attribute. For example, the PSK baud label moves 24
  // pixels right and becomes 72 pixels wide.
  const std::uint8_t type = m_ModCnf.type;
  switch (l.attr) {
    case kAttCarrierFreq:
      if (type == kPsk || type == kAsk) {
        l.x += 10;
      } else if (type == kAhop) {
        l.x -= 13;
        l.y -= 3;
        l.width = 92;
      } else if (type == kQam) {
        l.x += 8;
        l.width = 92;
      } else if (type == kFsk) {
        l.y -= 3;
      }
      return true;
    case kAttAmShape:
    case kAttFmShape:
      l.x = 125;
      return true;
    case kAttAmFreq:
    case kAttAmDepth:
      l.x += 18;
      l.width -= 18;
      return true;
    case kAttFmMarker:
      l.x += 7;
      l.width -= 7;
      return true;
    case kAttSweepStart:
    case kAttSweepStop:
      l.x += 3;
      l.y -= 3;
      return true;
    case kAttSweepTime:
    case kAttSweepMarker:
      l.x += 25;
      return true;
    case kAttSweepDirection:
    case kAttSweepSpacing:
    case kAttFskShifted:
      l.y -= 3;
      return true;
    case kAttAskStart:
    case kAttAskShifted:
    case kAttPskStartPhase:
    case kAttPskShiftedPhase:
      l.x += 30;
      l.y -= 3;
      l.width = 60;
      return true;
    case kAttFhopDwellMode:
    case kAttFhopDwellTime:
      l.x += 12;
      l.y -= 3;
      l.width = 84;
      return true;
    case kAttAhopDwellMode:
    case kAttAhopDwellTime:
      l.x += 32;
      l.y -= 3;
      l.width = 64;
      return true;
    case kAttPskBaud:
      l.x += 24;
      l.width = 72;
      return true;
    case kAttQamBaud:
      l.x += 8;
      l.width = 80;
      return true;
    case kAttPskCarrier:
    case kAttQamCarrier:
      // The CW control gets a label only while it reads 0; _ModCnf_ValueText then shows "OFF"
      // there. When it is nonzero, the CW frequency label carries the value instead.
      if (readWhole(static_cast<std::uint16_t>(l.attr)) != 0) return false;
      l.x += type == kQam ? 8 : 12;
      l.width = 92;
      return true;
    case kAttPskType:
    case kAttQamType:
    // The type selectors and the table entries take no grid position, so the next menu entry gets
    // that position.
    case kIdTable:
      return false;
    // Any other attribute keeps its grid cell unchanged.
    default:
      return true;
  }
}

// The next record without a label; the table-length record and ASK's baud record are
// kept for theirs. -1 when none is left.
int _ModCnf_NextFreeLabel() {
  // A record counts as free only while its width is 0, as ModLabel{} leaves it. Labels from an
  // earlier build therefore have to be cleared first, for example by _ModCnf_DeleteLabels.
  const ModCnfState& s = m_ModCnf;
  for (int i = 0; i < kLabels; ++i) {
    if (isTableType(s.type) && i == kLengthLabel) continue;
    // Record 4 is held back for ASK because _ModCnf_BuildLabels later writes the baud label there
    // by number.
    if (s.type == kAsk && i == 4) continue;
    if (s.labels[static_cast<std::size_t>(i)].width == 0) return i;
  }
  return -1;
}

// Fills a record and creates its STATIC with the attribute's value.
void _ModCnf_PutLabel(int record, const ModLabel& place) {
  // When no record is free (-1), the label is not created.
  if (record < 0) return;
  ModLabel& l = m_ModCnf.labels[static_cast<std::size_t>(record)];
  // Any window the record already holds is deleted first, so each record owns at most one window.
  if (l.handle != 0) WM_DeleteWindowEx(l.handle, 0);
  l = place;
  l.handle = 0;
  const char* text = "";
  // Attribute 0 gives an empty label, which _ModCnf_CreateLabel draws grey.
  if (l.attr != 0) {
    text = _ModCnf_ValueText(static_cast<std::uint16_t>(l.attr), -1);
    // Attributes with no choice text fall back to the value string from HW_SCPItostr.
    if (text == nullptr) {
      m_ModCnfText[0] = '\0';
      HW_SCPItostr(static_cast<std::uint16_t>(l.attr), nullptr, 0, m_ModCnfText);
      text = m_ModCnfText;
    }
  }
  _ModCnf_CreateLabel(record, text, kModLabelIdBase + record);
}

// A choice's text in capitals, cut to `length` characters.
const char* _ModCnf_Capitals(const char* text, std::size_t length) {
  std::size_t n = 0;
  for (; text[n] != '\0' && n < length && n + 1 < sizeof m_ModCnfText; ++n)
    m_ModCnfText[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
  m_ModCnfText[n] = '\0';
  return m_ModCnfText;
}

// Called twice per paint, once for each value of grey.
void _ModCnf_DrawCaptions(const ModPanelLayout& layout, bool grey) {
  for (const ModCaption& c : layout.captions)
    if (c.grey == grey) screens::drawSmallText(c.text, c.x, c.y, grey ? screens::kGreyed : screens::kLabelGreen);
}

}  // namespace

// Resetting each record to ModLabel{} also sets width to 0, which frees it for
// _ModCnf_NextFreeLabel.
void _ModCnf_DeleteLabels() {
  for (ModLabel& l : m_ModCnf.labels) {
    if (l.handle != 0) WM_DeleteWindowEx(l.handle, 0);
    l = ModLabel{};
  }
}

// Uses the record's x, y and width as they stand. If creation fails, the handle stays 0, and later
// refresh, find and paint steps skip the record.
void _ModCnf_CreateLabel(int record, const char* text, int windowId) {
  ModCnfState& s = m_ModCnf;
  ModLabel& l = s.labels[static_cast<std::size_t>(record)];
  l.handle = STATIC_CreateAsChild(text, 0, l.x, l.y, l.width, kModLabelHeight, s.core.client, windowId,
                                  kModLabelFlags);
  if (l.handle == 0) return;
  STATIC_SetFont(l.handle, &GUI_Font6x9);
  const GUI_COLOR colour = l.attr != 0 ? screens::kWhite : screens::kGreyed;
  STATIC_SetTextColor(l.handle, 0, colour);  // disabled
  STATIC_SetTextColor(l.handle, 1, colour);  // enabled
  STATIC_SetBkColor(l.handle, 0, screens::kBlack);
}

// Returns the first record that has a window and a matching attribute, or -1 when there is none.
int _ModCnf_FindLabel(std::uint32_t attr) {
  const ModCnfState& s = m_ModCnf;
  for (int i = 0; i < kLabels; ++i) {
    const ModLabel& l = s.labels[static_cast<std::size_t>(i)];
    if (l.handle != 0 && l.attr == attr) return i;
  }
  return -1;
}

// Labels with attribute 0, such as the table length, are skipped here; _ModCnf_ShowTableLength
// updates them.
void _ModCnf_RefreshLabel(int index) {
  if (index < 0 || index >= kLabels) return;
  const ModLabel& l = m_ModCnf.labels[static_cast<std::size_t>(index)];
  if (l.handle == 0 || l.attr == 0) return;
  const char* text = _ModCnf_ValueText(static_cast<std::uint16_t>(l.attr), -1);
  if (text == nullptr) {
    m_ModCnfText[0] = '\0';
    HW_SCPItostr(static_cast<std::uint16_t>(l.attr), nullptr, 0, m_ModCnfText);
    text = m_ModCnfText;
  }
  STATIC_SetText(l.handle, text);
}

// A value of -1 means the current value is read from the hardware. The result may point into
// m_ModCnfText, and nullptr means there is no choice text for the attribute or value.
const char* _ModCnf_ValueText(std::uint16_t attr, long value) {
  const std::uint8_t type = m_ModCnf.type;
  switch (attr) {
    case kAttCarrierFreq:
    case kAttPskCarrier:
    case kAttQamCarrier: {
      // Outside PSK and QAM the carrier counts as on, so these attributes always show the carrier
      // frequency.
      long on = 1;
      if (type == kPsk) on = readWhole(kAttPskCarrier);
      if (type == kQam) on = readWhole(kAttQamCarrier);
      if (on == 0) return _ModCnf_Capitals("OFF", 3);
      m_ModCnfText[0] = '\0';
      HW_SCPItostr(kAttCarrierFreq, nullptr, 0, m_ModCnfText);
      return m_ModCnfText;
    }
    default:
      break;
  }
  struct Choices {
    std::uint16_t attr;
    std::array<const char*, 4> texts;
    std::array<std::uint8_t, 4> lengths;
  };
  // lengths gives the characters kept after capitalising, for example "Logarithmic" with 3 gives
  // "LOG" and "Sine" with 4 gives "SINE".
  static constexpr std::array<Choices, 10> kChoices = {{
      {kAttCarrierShape, {"Sine", "Triangle", "Square", nullptr}, {4, 3, 3, 0}},
      {kAttAmShape, {"Sine", "Triangle", "Square", "Ramp"}, {4, 3, 3, 4}},
      {kAttFmShape, {"Sine", "Triangle", "Square", "Ramp"}, {4, 3, 3, 4}},
      {kAttSweepDirection, {"Up", "Down", nullptr, nullptr}, {2, 4, 0, 0}},
      {kAttChirpDirection, {"Up", "Down", nullptr, nullptr}, {2, 4, 0, 0}},
      {kAttChirpAmDirection, {"Up", "Down", nullptr, nullptr}, {2, 4, 0, 0}},
      {kAttSweepSpacing, {"Linear", "Logarithmic", nullptr, nullptr}, {3, 3, 0, 0}},
      {kAttChirpSpacing, {"Linear", "Logarithmic", nullptr, nullptr}, {3, 3, 0, 0}},
      {kAttChirpAmShape, {"Linear", "Logarithmic", nullptr, nullptr}, {3, 3, 0, 0}},
      {kAttFhopDwellMode, {"Fixed", "Variable", nullptr, nullptr}, {5, 8, 0, 0}},
  }};
  const Choices* found = nullptr;
  // The AHOP dwell mode borrows the FHOP choice texts. If several rows matched, the last one would
  // win.
  for (const Choices& c : kChoices)
    if (c.attr == attr || (attr == kAttAhopDwellMode && c.attr == kAttFhopDwellMode)) found = &c;
  if (found == nullptr) return nullptr;
  if (value == -1) value = readWhole(attr);
  // Values outside 0..3, or slots holding nullptr, return nullptr so that callers use the
  // HW_SCPItostr text.
  if (value < 0 || value >= 4 || found->texts[static_cast<std::size_t>(value)] == nullptr) return nullptr;
  return _ModCnf_Capitals(found->texts[static_cast<std::size_t>(value)],
                          found->lengths[static_cast<std::size_t>(value)]);
}

// Sets only the position. For PSK, the mask 0x1800 marks the non-plain types, because
// _ModCnf_BuildMenu stores kPlainPskLabelMask (0x1D00) for plain PSK.
void _ModCnf_PlaceCountLabel(std::uint16_t labelMask, int record) {
  struct Place {
    std::int16_t x, y;
  };
  Place place{278, 120};  // FSK and ASK
  switch (m_ModCnf.type) {
    case kFhop:
    case kAhop:
      place = {278, 130};
      break;
    case kPsk:
      place = labelMask != 0x1800 ? Place{167, 133} : Place{287, 146};  // PSK type 0 or the others
      break;
    case kQam:
      place = {271, 146};
      break;
    default:
      break;
  }
  ModLabel& l = m_ModCnf.labels[static_cast<std::size_t>(record)];
  l.x = place.x;
  l.y = place.y;
}

// Does nothing for non-table types or when the length label has no window. A count of -1 reads the
// length of the table chosen by type, and for the hop types also by dwell mode.
void _ModCnf_ShowTableLength(long count) {
  const ModCnfState& s = m_ModCnf;
  if (!isTableType(s.type)) return;
  const ModLabel& l = s.labels[kLengthLabel];
  if (l.handle == 0) return;
  if (count == -1) {
    int table = 0;
    switch (s.type) {
      case kFsk:
        table = 14;
        break;
      case kAsk:
        table = 13;
        break;
      case kFhop:
        table = readWhole(kAttFhopDwellMode) != 0 ? 16 : 15;
        break;
      case kAhop:
        table = readWhole(kAttAhopDwellMode) != 0 ? 18 : 17;
        break;
      case kPsk:
        table = 19;
        break;
      default:
        table = 21;
        break;
    }
    count = HW_getTableLen(table);
  }
  // The text goes through m_ModCnfText, so it replaces any earlier value text kept there.
  std::snprintf(m_ModCnfText, sizeof m_ModCnfText, "%ld", count);
  STATIC_SetText(l.handle, m_ModCnfText);
}

// Left column x 119 with width 25 and right column x 215 with width 92, rows 13 pixels apart from
// y 120; FM, chirp and FSK change these starting values.
void _ModCnf_BuildLabels(std::uint16_t labelMask) {
  ModCnfState& s = m_ModCnf;
  const std::uint8_t type = s.type;
  std::array<int, 2> columnX = {119, 215};
  std::array<int, 2> rowY = {120, 120};
  const std::array<int, 2> widths = {25, 92};
  int step = 13;
  if (type == kFm) {
    columnX[1] = 216;
    rowY = {114, 114};
  } else if (type == kChirp) {
    columnX[1] = 217;
    rowY = {102, 114};
    step = 12;
  } else if (type == kFsk) {
    columnX[1] = 221;
  }

  // The grid: each set bit is a position; the menu entries after the type take them in
  // order, an entry without a label leaving its position to the next.
  std::size_t entry = 1;
  int firstY = -1;
  // Example for AM, mask 0x1602: bits 1, 9, 10 and 12 give left y 133 and right y 133, 146 and
  // 172. They take the shape, depth, frequency and CW frequency entries, matching the AM captions.
  for (int bitNo = 0; bitNo < 16 && entry < s.menuCount; ++bitNo) {
    if ((labelMask & (1u << bitNo)) == 0) continue;
    const std::size_t column = bitNo < 8 ? 0 : 1;
    const int y = rowY[column] + step * (bitNo % 8);
    // This moves on to the next position and leaves the current entry for it.
    if (y >= kModGridBottom) continue;
    while (entry < s.menuCount) {
      ModLabel place;
      place.x = static_cast<std::int16_t>(columnX[column]);
      place.y = static_cast<std::int16_t>(y);
      place.width = widths[column];
      place.attr = s.menu[entry++].Id;
      // An entry without a label is used up, but its position stays open for the next entry.
      if (!_ModCnf_AdjustLabel(place)) continue;
      // firstY is the adjusted y of the first label placed; the -1 and -2 marker rows use it.
      if (firstY < 0) firstY = place.y;
      _ModCnf_PutLabel(_ModCnf_NextFreeLabel(), place);
      break;
    }
  }

  // The table types: marker and table length (and ASK's baud rate).
  if (isTableType(type)) {
    const ModMarker& marker = kModMarkers[type];
    ModLabel place;
    place.x = 130;
    place.width = 24;
    place.attr = marker.attr;
    // A -1 marker uses firstY, a -2 marker sits 13 above it, and any other value is an absolute
    // row.
    place.y = static_cast<std::int16_t>(marker.y == -1 ? firstY : marker.y == -2 ? firstY - 13 : marker.y);
    _ModCnf_PutLabel(_ModCnf_NextFreeLabel(), place);
    ModLabel& length = s.labels[kLengthLabel];
    if (length.handle != 0) WM_DeleteWindowEx(length.handle, 0);
    // The length record is rebuilt empty on each build; _ModCnf_ShowTableLength fills in its text
    // later.
    length = ModLabel{};
    length.width = 24;
    _ModCnf_PlaceCountLabel(labelMask, kLengthLabel);
    _ModCnf_CreateLabel(kLengthLabel, "", kModLabelIdBase + kLengthLabel);
    if (type == kAsk) {
      ModLabel baud;
      baud.x = 119;
      baud.y = 143;
      baud.width = 72;
      baud.attr = kAttAskBaud;
      // Written into the record that _ModCnf_NextFreeLabel keeps back for ASK, so no grid label
      // can claim it first.
      _ModCnf_PutLabel(4, baud);
    }
  }

  // Amplitude and offset.
  int y0 = 156;
  if (type == kAm || type == kSweep || type == kPsk || type == kQam) y0 = 159;
  if (type == kOff) y0 = 133;
  if (type == kFm) y0 = 153;
  if (type == kChirp) y0 = 161;
  // ASK and AHOP have no amplitude label.
  if (type != kAsk && type != kAhop) {
    ModLabel amplitude;
    amplitude.x = 119;
    amplitude.y = static_cast<std::int16_t>(y0);
    amplitude.width = 54;
    amplitude.attr = setAmplCmd(s.core.coupling);
    _ModCnf_PutLabel(_ModCnf_NextFreeLabel(), amplitude);
  }
  ModLabel offset;
  offset.x = 119;
  offset.y = static_cast<std::int16_t>(y0 + (type == kFsk ? 16 : 13));
  offset.width = 60;
  offset.attr = kAttOffset;
  _ModCnf_PutLabel(_ModCnf_NextFreeLabel(), offset);
}

void _ModCnf_InvalidateWorkArea() {
  // Covers only the work area, leaving the rest of the client window untouched.
  static constexpr GUI_RECT kWorkArea = {80, 19, 320, 186};
  WM_InvalidateRect(m_ModCnf.core.client, &kWorkArea);
}

void _ModCnf_Paint() {
  ModCnfState& s = m_ModCnf;
  // Nothing is painted while a message box is up.
  if (s.core.messageBox != 0) return;
  screens::paintBegin(s.core, false);
  if (s.table == 0) {
    if (s.type == kQam || (s.type == kPsk && !_ModCnf_PlainPsk())) {
      _ModCnf_DrawConstellation(150, 29, s.type);
      screens::drawSmallText("Q", 189, 27, screens::kGreyed);
      screens::drawSmallText("I", 247, 69, screens::kGreyed);
    } else {
      WFM_Draw();
    }
  }
  // A hidden editor window is shown again on each paint.
  if (s.core.editor != 0 && WM_IsVisible(s.core.editor) == 0) WM_ShowWindow(s.core.editor);
  const ModPanelLayout& layout = _ModCnf_Layout();
  _ModCnf_DrawCaptions(layout, false);
  if (layout.frame.title != nullptr) {
    GUI_SetFont(&GUI_Font6x9);
    GUI_DrawFrame(layout.frame.title, layout.frame.x, layout.frame.y, layout.frame.w, layout.frame.h,
                  screens::kGreyed, screens::kBlack);
  }
  if (s.table != 0) _ModCnf_DrawTableLegend();
  _ModCnf_DrawCaptions(layout, true);
  // When the screen is not active, the label windows and the table are invalidated and painted
  // directly here.
  if (!s.core.active) {
    for (const ModLabel& l : s.labels) {
      if (l.handle == 0) continue;
      WM_InvalidateWindow(l.handle);
      WM_Paint(l.handle);
    }
    if (s.table != 0) {
      WM_InvalidateWindow(s.table);
      WM_Paint(s.table);
    }
  }
  screens::paintEnd(s.core);
}

#pragma once
// The marker screen's layouts: which fields each board kind shows, where, and which
// attribute each numeric field edits; the frames and labels its paint draws. Constant
// data, so the tests read the same tables the screen builds from.
#include <array>
#include <cstdint>

#include "gui/screens/ScreenTables.h"
#include "gui/screens/SetupFields.h"

// The marker screen's field widgets (the marker-2 state list's slot) and their count.
extern WM_HWIN* HMARK2STAT;
extern int marker_field_count;

namespace markers {

inline constexpr std::uint16_t kAttSelect = 1076;  // the marker the others act on, 1 or 2
inline constexpr std::uint16_t kAttDelay = 1077;
inline constexpr std::uint16_t kAttPosition = 1078;
inline constexpr std::uint16_t kAttWidth = 1079;
inline constexpr std::uint16_t kAttSource = 1080;  // 0 INT (the waveform's), 1 RMT (the user's)
inline constexpr std::uint16_t kAttState = 1082;
inline constexpr std::uint16_t kAttHigh = 1083;
inline constexpr std::uint16_t kAttLow = 1084;
inline constexpr long kSourceRemote = 1;

inline constexpr int kMaxMarkerFields = 13;
inline constexpr int kAttrsPerKind = 10;

// The board kind of a board revision: 0 the first (no levels), 1 the second (high
// levels), 2 any later one (high and low levels).
constexpr std::uint8_t boardIndexOf(std::uint16_t revision) { return revision == 0 ? 0 : revision == 1 ? 1 : 2; }

// The attribute of each numeric field by board kind and the field's id - 256.
inline constexpr std::array<std::array<std::uint16_t, kAttrsPerKind>, 3> kMarkerAttrs = {{
    {kAttDelay, kAttPosition, kAttWidth, kAttDelay, kAttPosition, kAttWidth, 0, 0, 0, 0},
    {kAttDelay, kAttPosition, kAttWidth, kAttHigh, kAttDelay, kAttPosition, kAttWidth, kAttHigh, 0, 0},
    {kAttDelay, kAttPosition, kAttWidth, kAttHigh, kAttLow, kAttDelay, kAttPosition, kAttWidth, kAttHigh, kAttLow},
}};

// The option mask of a numeric field: the delay 0x310, the others 0x10.
constexpr std::uint16_t numberMask(std::uint16_t attr) { return attr == kAttDelay ? 0x310 : 0x10; }

struct MarkerField {
  screens::FieldKind kind;
  std::int16_t x, y, w;
  std::int16_t id;      // 256.. numeric, 272.. lists
  std::uint8_t length;  // text length of a numeric field
  std::uint16_t attr;
};

struct MarkerLayout {
  std::array<MarkerField, kMaxMarkerFields> fields{};
  int count = 0;
  int firstMarker2 = 0;    // M: the index of the marker-2 state list
  int firstMarker2Id = 0;  // the id of the first marker-2 numeric field
};

namespace detail {

constexpr MarkerLayout buildLayout(std::uint8_t kind) {
  const int y0 = kind == 0 ? 21 : 0;
  const int x0 = kind == 0 ? 0 : 9;
  const int levels = kind;  // 0, 1 (high) or 2 (high and low)
  MarkerLayout l;
  l.firstMarker2 = 5 + levels;
  l.firstMarker2Id = 256 + l.firstMarker2 - 2;
  l.count = 9 + 2 * levels;
  int n = 0;
  l.fields[n++] = {screens::FieldKind::kChoice, static_cast<std::int16_t>(kind == 0 ? 218 : 198),
                   static_cast<std::int16_t>(kind == 0 ? 44 : 29), static_cast<std::int16_t>(kind == 0 ? 42 : 52), 272,
                   0, kAttSource};
  const int rows[] = {2 * y0 + x0 + 50, 2 * y0 + x0 + 71, 2 * y0 + x0 + 92, 2 * y0 + x0 + 113, x0 + 134, x0 + 155};
  const std::uint8_t lengths[] = {8, 13, 13, 8, 8};
  int id = 256;
  for (int column = 0; column < 2; ++column) {
    const int listX = column == 0 ? 267 : 169;
    const int numberX = column == 0 ? 225 : 127;
    l.fields[n++] = {screens::FieldKind::kChoice, static_cast<std::int16_t>(listX), static_cast<std::int16_t>(rows[0]),
                     42, static_cast<std::int16_t>(273 + column), 0, kAttState};
    for (int k = 0; k < 3 + levels; ++k) {
      l.fields[n++] = {screens::FieldKind::kNumber,
                       static_cast<std::int16_t>(numberX),
                       static_cast<std::int16_t>(rows[k + 1]),
                       84,
                       static_cast<std::int16_t>(id),
                       lengths[k],
                       kMarkerAttrs[kind][static_cast<std::size_t>(id - 256)]};
      ++id;
    }
  }
  return l;
}

}  // namespace detail

inline constexpr std::array<MarkerLayout, 3> kMarkerLayouts = {detail::buildLayout(0), detail::buildLayout(1),
                                                               detail::buildLayout(2)};
constexpr const MarkerLayout& markerLayout(std::uint8_t kind) { return kMarkerLayouts[kind > 2 ? 2 : kind]; }

struct MarkerFrame {
  const char* title;
  std::int16_t x, y, w, h;
};
struct MarkerLabel {
  const char* text;
  std::int16_t x, y;
};
struct MarkerPaint {
  std::array<MarkerFrame, 3> frames;
  std::array<MarkerLabel, 7> labels;
};

namespace detail {

constexpr MarkerPaint buildPaint(std::uint8_t kind) {
  const int y0 = kind == 0 ? 21 : 0;
  const int x0 = kind == 0 ? 0 : 9;
  const auto at = [](int v) { return static_cast<std::int16_t>(v); };
  MarkerPaint p{};
  // The column frames: y = 67 - 2X - X/3, height 3X + X/4 + 100.
  const int top = 67 - 2 * x0 - x0 / 3;
  const int height = 3 * x0 + x0 / 4 + 100;
  int f = 0;
  if (kind == 0) p.frames[static_cast<std::size_t>(f++)] = {"Markers ", 83, 21, 234, 152};
  p.frames[static_cast<std::size_t>(f++)] = {"Marker 1", 221, at(top), 91, at(height)};
  p.frames[static_cast<std::size_t>(f++)] = {"Marker 2", 123, at(top), 91, at(height)};
  p.labels[0] = kind == 0 ? MarkerLabel{"Download Source:", 117, 44} : MarkerLabel{"Download Source:", 86, 29};
  const char* const rows[] = {"State:", "Delay:", "Pos:", "Width:"};
  for (int k = 0; k < 4; ++k)
    p.labels[static_cast<std::size_t>(k + 1)] = {rows[k], 86, at(2 * y0 + x0 + 50 + 21 * k)};
  if (kind >= 1) p.labels[5] = {"High:", 86, at(x0 + 134)};
  if (kind >= 2) p.labels[6] = {"Low:", 86, at(x0 + 155)};
  return p;
}

}  // namespace detail

inline constexpr std::array<MarkerPaint, 3> kMarkerPaints = {detail::buildPaint(0), detail::buildPaint(1),
                                                             detail::buildPaint(2)};
constexpr const MarkerPaint& markerPaint(std::uint8_t kind) { return kMarkerPaints[kind > 2 ? 2 : kind]; }

}  // namespace markers

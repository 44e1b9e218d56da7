#pragma once
// The predefined-pattern view of the digital pulse screen: the multi-level and PRBS
// pattern's parameters as menu entries and value labels, with a picture of the level
// steps.
#include <cstdint>
#include <span>

#include "gui/screens/PulseState.h"

namespace pulsegen {

enum : std::uint16_t {
  kAttPrbsType = 1250,
  kAttBaud = 1251,
  kAttPatternLevels = 1252,
  kAttPatternHigh = 1253,
  kAttPatternLow = 1254,
  kAttLoops = 1255,
  kAttPreamble = 1256,
  kAttLength = 1257,
};

// Enters the view: the pattern function in predefined mode, its menu, picture, title and
// labels.
void openPredefined();
// The view's menu into the screen's items (the loop flag read from the run mode); the
// item count.
int predefinedMenu();
// The view's ids into plsg_tblIDs.
void predefinedIds();
std::span<const LabelPlace> predefinedLabelPlaces();
// The picture of the level count 1252.
void loadLevelPicture();
// The name of the pattern type 1250 ("UNKNOWN" outside the list), upper case.
void patternTypeName(char* text, std::size_t size);
// Opens the field editor of one of the view's attributes; false for another id.
bool openPredefinedEditor(std::uint16_t id, int flags);
// The view's captions and frames (after the picture).
void paintPredefined();

}  // namespace pulsegen

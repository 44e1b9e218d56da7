// The digital pulse screen's predefined-pattern view.
#include "gui/screens/PatternPredef.h"

#include <array>
#include <cctype>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/PatternPictures.h"
#include "gui/screens/PulsComposer.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

namespace pulsegen {

using namespace screens;

namespace {

// Only the triggered mode (1) turns the view's loop entry on.
constexpr std::uint16_t kAttRunMode = 2000;  // 0 continuous, 1 triggered, 2 gated
constexpr long kTriggered = 1;

// The nullptr ends the list for the choice box. kPrbsTypes counts the names before it, so type
// indexes 0 to 6 are valid.
const char* const gb_plbPRBSType[] = {"PRBS7", "PRBS9", "PRBS11", "PRBS15", "PRBS23", "PRBS31", "USER", nullptr};
constexpr long kPrbsTypes = 7;

constexpr std::array<MENU_SOURCE, 8> m_aPredefinedMenu = {{
    {"Type", kAttPrbsType},
    {"High\nLevel", kAttPatternHigh},
    {"Low\nLevel", kAttPatternLow},
    {"Number\nof Levels", kAttPatternLevels},
    {"Baud", kAttBaud},
    {"Length", kAttLength},
    {"Preamble", kAttPreamble},
    {"Loop", kAttLoops},
}};
// The menu has eight entries. 0x7F keeps the first seven and leaves out Loop (bit 7), while 0xFF
// keeps all eight.
constexpr std::uint16_t kWithoutLoop = 0x7F;
constexpr std::uint16_t kWithLoop = 0xFF;

constexpr std::array<LabelPlace, 8> m_aPredefinedPlaces = {{
    {kAttPrbsType, 253, 123, 72},
    {kAttBaud, 120, 123, 90},
    {kAttPatternLevels, 265, 141, 42},
    {kAttPatternHigh, 254, 154, 56},
    {kAttPatternLow, 254, 166, 56},
    {kAttLoops, 149, 141, 50},
    {kAttPreamble, 149, 166, 50},
    {kAttLength, 149, 154, 50},
}};

constexpr int kPictureX = 115;
constexpr int kPictureY = 27;
constexpr std::uint16_t kPictureOptions = 0x1010;
constexpr int kListId = 272;
constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr std::uint16_t kTimeMask = 258;
constexpr std::uint16_t kLevelMask = 1290;

}  // namespace

// Caches the loop flag in s.loop, which predefinedIds and paintPredefined read afterwards. This
// must therefore run before them, as openPredefined does through setMenu.
int predefinedMenu() {
  PulseState& s = m_Pulse;
  s.loop = static_cast<std::uint8_t>(HW_GetWholeValue(kAttRunMode) == kTriggered ? 1 : 0);
  return screens::buildMenu(m_aPredefinedMenu, s.loop != 0 ? kWithLoop : kWithoutLoop,
                            std::span<MENU>(s.menu.data(), kMenuItems), nullptr);
}

// Copies the ids in menu order and drops Loop exactly when the menu drops it. The zero terminator
// means plsg_tblIDs needs room for nine entries.
void predefinedIds() {
  std::size_t n = 0;
  for (const MENU_SOURCE& entry : m_aPredefinedMenu)
    if (entry.id != kAttLoops || m_Pulse.loop != 0) plsg_tblIDs[n++] = entry.id;
  plsg_tblIDs[n] = 0;
}

std::span<const LabelPlace> predefinedLabelPlaces() { return m_aPredefinedPlaces; }

// Level counts 3, 4 and 5 pick their own pictures. Every other value, 2 and out-of-range counts
// included, shows the two-level picture.
void loadLevelPicture() {
  const pattern_pictures::LevelPicture* picture = &wfmprbs2level;
  switch (HW_GetWholeValue(kAttPatternLevels)) {
    case 3:
      picture = &wfmprbs3level;
      break;
    case 4:
      picture = &wfmprbs4level;
      break;
    case 5:
      picture = &wfmprbs5level;
      break;
    default:
      break;
  }
  WFM_LoadWave(picture->samples.data(), static_cast<std::int32_t>(picture->points), kPictureOptions, kPictureX,
               kPictureY);
}

// Copies at most size-1 characters, upper-cased, and always terminates the text. A size of 0
// writes nothing. A type outside 0-6 gives "UNKNOWN".
void patternTypeName(char* text, std::size_t size) {
  if (size == 0) return;
  const long type = HW_GetWholeValue(kAttPrbsType);
  const char* name = type >= 0 && type < kPrbsTypes ? gb_plbPRBSType[type] : "UNKNOWN";
  std::size_t i = 0;
  for (; name[i] != '\0' && i + 1 < size; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  text[i] = '\0';
}

// Closes the composer's windows before switching the function to pattern mode 1. The menu is built
// before predefinedIds so that both see the same loop flag, and the labels are recreated from the
// ids that predefinedIds just wrote.
void openPredefined() {
  PulseState& s = m_Pulse;
  closeComposer();
  writeWhole(att::kFunctionMode, kGenAttU16, 6);
  writeWhole(att::kPatternMode, kGenAttU8, 1);
  s.view = kViewPredefined;
  s.variant = 1;
  setMenu(predefinedMenu());
  loadLevelPicture();
  setTitle(s.titlePattern, "Pattern");
  predefinedIds();
  deleteLabels();
  createLabels();
  WM_InvalidateWindow(s.core.client);
  WM_SetFocus(s.core.menu);
}

// The PRBS type gets a choice list preselected at the current type and bound to the attribute
// accessors. The editor is recorded even when list creation fails (0).
bool openPredefinedEditor(std::uint16_t id, int flags) {
  PulseState& s = m_Pulse;
  if (id == kAttPrbsType) {
    const WM_HWIN list = createChoiceList(s.core, gb_plbPRBSType, 160, 53, 80, 98, kListId, flags,
                                          static_cast<int>(HW_GetWholeValue(kAttPrbsType)));
    if (list != 0) LISTBOXEX_SetExternCtrl(list, id, HW_SetValue, HW_GetValue);
    editorOpened(s.core, list, kEditorChoice, id);
    return true;
  }
  // The enum's ids 1251-1257 cover baud, levels, high, low, loops, preamble and length. Any other
  // id, apart from the type handled above, is refused.
  if (id < kAttBaud || id > kAttLength) return false;
  const bool level = id == kAttPatternHigh || id == kAttPatternLow;
  // High and low levels get the level mask and no label handle. Baud gets the time mask, and the
  // other numeric fields get mask 0 with their label's handle.
  const std::uint16_t mask = level ? kLevelMask : id == kAttBaud ? kTimeMask : 0;
  const FieldRecord* f = level ? nullptr : labelOf(id);
  const WM_HWIN editor = createNumericEditor(s.core, 144, 69, 140, 23, kEditorId, flags, kEditorTextLength, mask, id,
                                             f != nullptr ? f->handle : 0);
  editorOpened(s.core, editor, kEditorNumeric, id);
  return true;
}

// Draws the LOOP caption only when the loop flag is set, so it matches the ids and the menu.
void paintPredefined() {
  const PulseState& s = m_Pulse;
  drawSmallText("BAUD:", 90, 123, kLabelGreen);
  drawSmallText("TYPE:", 222, 123, kLabelGreen);
  drawSmallText("LEVELS:", 222, 141, kLabelGreen);
  drawSmallText("LENGTH:", 95, 154, kLabelGreen);
  drawSmallText("PREAMBLE:", 95, 166, kLabelGreen);
  drawSmallText("HIGH:", 222, 154, kLabelGreen);
  drawSmallText("LOW:", 222, 166, kLabelGreen);
  if (s.loop != 0) drawSmallText("LOOP:", 95, 141, kLabelGreen);
  GUI_SetFont(&GUI_Font6x9);
  GUI_DrawFrame("", 87, 130, 114, 43, kGreyed, kBlack);
  GUI_DrawFrame("", 214, 130, 100, 43, kGreyed, kBlack);
}

}  // namespace pulsegen

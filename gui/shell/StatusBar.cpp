// The status bar.
#include "gui/shell/StatusBar.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "gui/shell/AttBridge.h"
#include "gui/shell/BitmapArt.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "platform/guikit/WIDGET.h"

// Indexed by the trigger source's choice index through GetTriggerSource; an index past the table
// shows "ERR" through entry.
const char* const gb_plbTrigSource[4] = {"EXT", "BUS", "INT", "EVENT"};
// Indexed by the output coupling's choice index in show.
const char* const gb_pzCoupleModes[4] = {"DC", "HV", "LDC", "LHV"};
const char* const gb_plbSource[2] = {"INT", "EXT"};

namespace {

// Run-mode texts by choice index. The same index, kept in bar.runMode, selects the trigger group's
// layout: 0 event input or inter-channels, 1 triggered, 2 gated.
const char* const m_pzRunModes[3] = {"CONT", "TRIG", "GATE"};
[[maybe_unused]] const char* const m_pzRunTypes[3] = {"CONTINUOUS", "TRIGGERED", "GATED"};
const char* const m_pzTrigSlope[3] = {"POSITIVE", "NEGATIVE", "EITHER"};
const char* const m_pzEventSlope[3] = {"POSITIVE", "NEGATIVE", "EITHER"};
// Titles of the first two frames. paint centres each title in its strip, so the trailing spaces of
// the second title move the visible text left of the strip's centre.
const char* const m_pzSBFrameLabels[2] = {"BASE MODE", "SYNC       "};

// Colours of the bar.
constexpr GUI_COLOR kBarColour = 0xFF8020;
// Title strip colour, which is also the value fields' text colour and the sync source field's
// background.
constexpr GUI_COLOR kTitleColour = 0xCE6500;
constexpr GUI_COLOR kBodyColour = 0xD3D3D3;
constexpr GUI_COLOR kWhite = 0xFFFFFF;
constexpr GUI_COLOR kBlack = 0x000000;

// Attributes the bar shows.
enum : std::uint16_t {
  // Attribute ids passed to HW_GetValue; show picks each field's text format by these ids.
  kAttCoupleOffset = 1004,
  kAttCoupleSkew = 1005,
  kAttCoupleState = 1006,
  kAttArmLevel = 1018,
  kAttArmSlope = 1019,
  kAttTrigCount = 1027,
  kAttTrigDelay = 1028,
  kAttTrigLevel = 1036,
  kAttTrigSlope = 1038,
  kAttTrigSource = 1039,
  kAttOutputCoupling = 1047,
  kAttSyncPosition = 1051,
  kAttSyncSource = 1052,
  kAttSyncState = 1053,
  kAttFunctionMode = 1060,
  kAttRefSource = 1064,
  kAttModulationType = 1119,
  // refresh reads this both for the run-mode field's text and to choose the trigger group's
  // layout.
  kAttRunMode = 2000,
};

// The trigger group's rows: label and attribute.
struct TriggerRow {
  const char* label;
  std::uint16_t attribute;
};
// Rows come in pairs that rebuildTriggerGroup takes by subspan: 0-1 trigger level and slope
// (triggered, gated), 2-3 arm level and slope (event input), 4-5 coupling offset and skew
// (inter-channels).
constexpr TriggerRow kTriggerRows[] = {
    {"LEVEL:", kAttTrigLevel}, {"SLOPE:", kAttTrigSlope},     {"LEVEL:", kAttArmLevel},
    {"SLOPE:", kAttArmSlope},  {"OFFSET:", kAttCoupleOffset}, {"SKEW:", kAttCoupleSkew},
};

// Capacity of bar.fields; each layout chosen in rebuildTriggerGroup fills two of them.
constexpr int kMaxTriggerFields = 4;
constexpr int kTriggerLabelSize = 21;  // up to 20 characters
// Width of the trigger frame while it is shown; hideTriggerGroup sets it to 0 so paint skips the
// frame.
constexpr int kTriggerGroupWidth = 132;

// Title and pixel width of one framed group; a width of 0 or less hides it.
struct FrameEntry {
  const char* label;
  int width;
};

struct TriggerField {
  char label[kTriggerLabelSize];
  std::uint32_t attribute;
  // 0 while no window exists; hideTriggerGroup deletes only nonzero handles.
  WM_HWIN handle;
};

// The module's state; SB_InitDialog zeroes it.
struct StatusBar {
  // Top-level frame window; client is its child, which runs _cbStatusBar and owns every value
  // field.
  WM_HWIN frame;
  WM_HWIN parent;
  WM_HWIN client;
  WM_HWIN coupling;
  WM_HWIN runModeField;
  WM_HWIN syncPosition;
  WM_HWIN syncState;
  WM_HWIN syncSource;
  FrameEntry frames[3];
  // Area invalidated when the trigger group is hidden.
  GUI_RECT triggerRect;
  // Title of the trigger frame; frames[2].label points into this buffer, so the title follows each
  // rebuild.
  char triggerLabel[32];
  TriggerField fields[kMaxTriggerFields];
  std::uint16_t fieldCount;
  // -1 until a run-mode read succeeds. A value outside 0 to 2 leaves the trigger group empty after
  // a rebuild.
  std::int32_t runMode;
  // Set by SB_HIDE_TRIGGER. While it is set, a base refresh does not rebuild the trigger group and
  // paint skips the trigger labels.
  std::uint8_t triggerHidden;
  // Only the trigger bit of the last refresh that carried exactly one of them (4, 8 or 16).
  std::uint16_t lastMask;
  std::uint8_t focus;
  // Scratch buffer shared by every field; show builds each text here before STATIC_SetText.
  char text[kNumTextSize];
};

// The one instance, so the module supports a single bar at a time.
StatusBar bar;

// Corners of a title strip, 1 bit per pixel: 0 the bar's colour, 1 the strip's.
constexpr GUI_COLOR kCornerColours[2] = {kBarColour, kTitleColour};
constexpr GUI_PALETTE kCornerPalette = {2, false, kCornerColours};
// 3 by 3 pixels that round the title strip's top-left corner, with the bar's colour outside the
// diagonal.
constexpr auto kCornerLeftPixels = bitmap_art::bits<3, 3>(R"(
..#
.##
###
)");
constexpr auto kCornerRightPixels = bitmap_art::bits<3, 3>(R"(
#..
##.
###
)");
// 3 by 3 pixels, one byte per row, 1 bit per pixel, drawn through the two-entry palette.
constexpr GUI_BITMAP kCornerLeft = {3, 3, 1, 1, kCornerLeftPixels.data(), &kCornerPalette};
constexpr GUI_BITMAP kCornerRight = {3, 3, 1, 1, kCornerRightPixels.data(), &kCornerPalette};

// The entry of a text table, "ERR" past its end (the value comes from the instrument).
const char* entry(std::span<const char* const> table, std::uint32_t index) {
  // index is unsigned, so both entry(gb_pzCoupleModes, 4) and the UINT32_MAX of an unreported
  // source give "ERR".
  return index < table.size() ? table[index] : "ERR";
}

// A real value in the width of its tag.
double realOf(const S_GenAtt& v) {
  // Signed and floating tags convert directly; any other tag falls back to its choice index.
  switch (v.Tag()) {
    case kGenAttFloat:
      return v.Value<float>();
    case kGenAttDouble:
      return v.Value<double>();
    case kGenAttS8:
      return v.Value<std::int8_t>();
    case kGenAttS16:
      return v.Value<std::int16_t>();
    case kGenAttS32:
      return v.Value<std::int32_t>();
    default:
      return HW_ChoiceIndexOf(v);
  }
}

// The attribute's value, none when the instrument refuses the query.
std::optional<S_GenAtt> read(std::uint16_t attribute) {
  S_GenAtt v;
  v.Clear();
  // Any nonzero status from HW_GetValue counts as a refusal, and the value is dropped.
  if (HW_GetValue(attribute, &v) != 0) return std::nullopt;
  return v;
}

// The field's text for the attribute's value; an attribute without a text keeps it.
void show(WM_HWIN field, std::uint32_t attribute, const S_GenAtt& v) {
  char* text = bar.text;
  // The choice index is computed once for all cases; the level, delay and skew cases use realOf
  // instead.
  const std::uint32_t index = HW_ChoiceIndexOf(v);
  switch (attribute) {
    case kAttOutputCoupling:
      std::snprintf(text, kNumTextSize, "%s", entry(gb_pzCoupleModes, index));
      break;
    case kAttRunMode:
      std::snprintf(text, kNumTextSize, "%s", entry(m_pzRunModes, index));
      break;
    case kAttSyncPosition:
      // For example, index 64 shows "64Pts".
      std::snprintf(text, kNumTextSize, "%luPts", static_cast<unsigned long>(index));
      break;
    case kAttSyncState:
    case kAttModulationType:
      std::snprintf(text, kNumTextSize, "%s", index != 0 ? "ON" : "OFF");
      break;
    case kAttSyncSource:
      // Index 1 or 2 shows the first channel pair; any other index, 0 included, shows the second.
      std::snprintf(text, kNumTextSize, "%s", index == 1 || index == 2 ? "[CH1->CH2]" : "[CH3->CH4]");
      break;
    case kAttTrigLevel:
    case kAttArmLevel:
      HW_ftostr(static_cast<float>(realOf(v)), "V", 0x1903, 0, text);
      break;
    case kAttTrigSlope:
      std::snprintf(text, kNumTextSize, "%s", entry(m_pzTrigSlope, index));
      break;
    case kAttArmSlope:
      std::snprintf(text, kNumTextSize, "%s", entry(m_pzEventSlope, index));
      break;
    case kAttTrigCount:
      std::snprintf(text, kNumTextSize, "%lu", static_cast<unsigned long>(index));
      break;
    case kAttTrigDelay:
      HW_dtostr(realOf(v), "s", 0x8308, 0, text);
      break;
    case kAttCoupleSkew:
      HW_dtostr(realOf(v), "s", 0x31303, 0, text);
      break;
    case kAttCoupleOffset:
      // The offset is shown as whole points taken from the choice index.
      HW_ltostr(static_cast<std::int32_t>(index), "Pts", 0x3000, 0, text);
      break;
    case kAttRefSource:
      std::snprintf(text, kNumTextSize, "%s", entry(gb_plbSource, index));
      break;
    default:
      // Returning before STATIC_SetText lets an attribute without a text keep the label's current
      // text.
      return;
  }
  STATIC_SetText(field, text);
}

WM_HWIN createField(int x, int y, int xsize, int ysize, int id) {
  // Created with " " as text, then given the bar's font and title colour.
  const WM_HWIN h = STATIC_CreateAsChild(" ", 0, x, y, xsize, ysize, bar.client, id, WM_CF_SHOW);
  STATIC_SetFont(h, &GUI_Font6x9);
  STATIC_SetTextColor(h, 1, kTitleColour);
  return h;
}

// Deletes every trigger field, clears labels, count and title, and hides the frame with width 0.
// It then invalidates triggerRect so the client repaints that area.
void hideTriggerGroup() {
  for (TriggerField& f : bar.fields) {
    if (f.handle != 0) WM_DeleteWindow(f.handle);
    f.handle = 0;
    f.label[0] = '\0';
  }
  bar.fieldCount = 0;
  bar.triggerLabel[0] = '\0';
  bar.frames[2].width = 0;
  WM_InvalidateRect(bar.client, &bar.triggerRect);
}

void rebuildTriggerGroup() {
  // Always starts from an empty group, so a run mode outside 0 to 2 returns with the frame hidden.
  hideTriggerGroup();
  read(kAttFunctionMode);
  const auto sourceValue = read(kAttTrigSource);
  // A source the instrument does not report shows as unknown.
  const std::uint32_t source = sourceValue ? HW_ChoiceIndexOf(*sourceValue) : UINT32_MAX;
  std::span<const TriggerRow> rows;
  // Modes 1 and 2 share the level and slope rows and differ only in the title, which appends the
  // source name.
  switch (bar.runMode) {
    case 1:
      std::snprintf(bar.triggerLabel, sizeof bar.triggerLabel, "%s [%s]", "TRIGGERED",
                    GetTriggerSource(source));
      rows = std::span(kTriggerRows).subspan(0, 2);
      break;
    case 2:
      std::snprintf(bar.triggerLabel, sizeof bar.triggerLabel, "%s [%s]", "GATED", GetTriggerSource(source));
      rows = std::span(kTriggerRows).subspan(0, 2);
      break;
    case 0: {
      const auto coupled = read(kAttCoupleState);
      // A failed read of the coupling state is treated like state 0 and gives the event-input
      // rows.
      if (!coupled || HW_ChoiceIndexOf(*coupled) == 0) {
        std::snprintf(bar.triggerLabel, sizeof bar.triggerLabel, "%s", "EVENT INPUT");
        rows = std::span(kTriggerRows).subspan(2, 2);
      } else {
        std::snprintf(bar.triggerLabel, sizeof bar.triggerLabel, "%s", "INTER-CHANNELS");
        rows = std::span(kTriggerRows).subspan(4, 2);
      }
      break;
    }
    default:
      return;
  }
  // The frame width comes back only once a layout has been chosen.
  bar.frames[2] = {bar.triggerLabel, kTriggerGroupWidth};
  // The kit font is set so GUI_GetStringWidth measures the label in the 6x9 font; the previous
  // font is restored after the loop.
  const GUI_FONT* previousFont = GUI_SetFont(&GUI_Font6x9);
  int n = 0;
  for (const TriggerRow& row : rows) {
    TriggerField& f = bar.fields[n];
    std::snprintf(f.label, sizeof f.label, "%s", row.label);
    f.attribute = row.attribute;
    // For example, field 0 with a label measuring 36 pixels gets x = 182 + 36 + 13 = 231.
    const int x = 182 + GUI_GetStringWidth(f.label) + (n > 1 ? 137 : 13);
    // Even fields go on row 23 and odd fields on row 36, the rows of the COUPLE and RUN captions.
    const int y = n % 2 == 0 ? 23 : 36;
    f.handle = STATIC_CreateAsChild(" ", 0, x, y, 72, 9, bar.client, SB_ID_TRIGGER_FIELD + n, WM_CF_SHOW);
    STATIC_SetFont(f.handle, &GUI_Font6x9);
    STATIC_SetTextColor(f.handle, 1, kTitleColour);
    // Filled at once; a failed read leaves " ".
    SB_SetFieldFromAttribute(f.handle, f.attribute);
    ++n;
  }
  GUI_SetFont(previousFont);
  bar.fieldCount = static_cast<std::uint16_t>(n);
}

void refresh(unsigned mask) {
  // Base, then sync, then at most one trigger action, in that order.
  if (mask & SB_REFRESH_BASE) {
    SB_SetFieldFromAttribute(bar.coupling, kAttOutputCoupling);
    if (const auto mode = read(kAttRunMode)) {
      show(bar.runModeField, kAttRunMode, *mode);
      // runMode changes only when the read succeeds; otherwise the old layout choice stays.
      bar.runMode = static_cast<std::int32_t>(HW_ChoiceIndexOf(*mode));
    }
    // A base refresh also requests a rebuild, because the run mode may have changed the layout.
    // Mask 1 becomes 17 and rebuilds; mask 9 becomes 25, which holds two trigger bits, so the
    // trigger group is left as it is.
    if (!bar.triggerHidden) mask |= SB_REBUILD_TRIGGER;
  }
  if (mask & SB_REFRESH_SYNC) {
    SB_SetFieldFromAttribute(bar.syncPosition, kAttSyncPosition);
    SB_SetFieldFromAttribute(bar.syncState, kAttSyncState);
    SB_SetFieldFromAttribute(bar.syncSource, kAttSyncSource);
  }
  const unsigned trigger = mask & (SB_REFRESH_TRIGGER | SB_HIDE_TRIGGER | SB_REBUILD_TRIGGER);
  switch (trigger) {
    case SB_HIDE_TRIGGER:
      hideTriggerGroup();
      bar.triggerHidden = 1;
      break;
    case SB_REBUILD_TRIGGER:
      rebuildTriggerGroup();
      bar.triggerHidden = 0;
      break;
    case SB_REFRESH_TRIGGER:
      for (int i = 0; i < bar.fieldCount; ++i)
        SB_SetFieldFromAttribute(bar.fields[i].handle, bar.fields[i].attribute);
      break;
    default:
      return;  // none, or more than one: the last mask stays
  }
  bar.lastMask = static_cast<std::uint16_t>(trigger);
}

void paint() {
  GUI_SetColor(kBarColour);
  // Client coordinates: the whole 320 by 53 strip.
  GUI_FillRect(0, 0, 320, 53);
  GUI_SetFont(&GUI_Font6x9);
  int x = 3;
  for (const FrameEntry& frame : bar.frames) {
    const int w = frame.width;
    // A skipped frame does not advance x; the trigger frame is the last one, so nothing after it
    // moves.
    if (w <= 0) continue;
    GUI_SetColor(kTitleColour);
    // Title strip on rows 4 to 17; the body below starts on row 17 and overlaps the strip's last
    // row.
    GUI_FillRect(x, 4, x + w - 1, 17);
    GUI_DrawBitmap(&kCornerLeft, x, 4);
    GUI_DrawBitmap(&kCornerRight, x + w - 3, 4);
    GUI_SetColor(kWhite);
    GUI_SetBkColor(kTitleColour);
    const GUI_RECT strip = {static_cast<std::int16_t>(x), 4, static_cast<std::int16_t>(x + w - 1), 17};
    GUI_DispStringInRect(frame.label, &strip, GUI_TA_HCENTER | GUI_TA_VCENTER);
    GUI_SetColor(kBodyColour);
    GUI_FillRect(x, 17, x + w - 1, 47);
    // With widths 72, 104 and 132, the frames start at x 3, 78 and 185.
    x += w + 3;
  }
  GUI_SetColor(kBlack);
  GUI_SetBkColor(kBodyColour);
  GUI_DispStringAt("COUPLE:", 10, 23);
  GUI_DispStringAt("RUN:", 10, 36);
  GUI_DispStringAt("POS:", 85, 23);
  GUI_DispStringAt("STATE:", 85, 36);
  if (bar.triggerHidden) return;
  for (int n = 0; n < bar.fieldCount; ++n)
    GUI_DispStringAt(bar.fields[n].label, n < 2 ? 192 : 192 + 90, n % 2 == 0 ? 23 : 36);
}

}  // namespace

const char* GetTriggerSource(std::uint32_t index) { return entry(gb_plbTrigSource, index); }

void SB_SetFieldFromAttribute(WM_HWIN field, std::uint32_t attribute) {
  // Handle 0 is ignored, which covers trigger fields that were never created.
  if (field == 0) return;
  // The id is narrowed to 16 bits for the read, but the full value selects show's case.
  if (const auto v = read(static_cast<std::uint16_t>(attribute))) show(field, attribute, *v);
}

void _cbStatusBar(WM_MESSAGE* msg) {
  switch (msg->id) {
    case msgs::kAttrChanged:
      // The message's data word is the refresh mask.
      refresh(static_cast<unsigned>(msg->data.v));
      return;
    case SB_MSG_GET_LAST_MASK:
      // The answer goes back in the same data word of the message.
      msg->data.v = bar.lastMask;
      return;
    case SB_MSG_TAKE_FOCUS:
      WM_SetFocus(bar.runModeField);
      bar.focus = 1;
      return;
    case WM_PAINT:
      paint();
      return;
    default:
      WM_DefaultProc(msg);
  }
}

// The state is reset first, so no value from an earlier bar carries over.
WM_HWIN SB_InitDialog(WM_HWIN parent) {
  bar = StatusBar{};
  bar.parent = parent;
  // -1 matches no layout in rebuildTriggerGroup until a run mode has been read.
  bar.runMode = -1;
  bar.focus = 1;
  bar.frames[0] = {m_pzSBFrameLabels[0], 72};
  bar.frames[1] = {m_pzSBFrameLabels[1], 104};
  // The trigger frame is painted with an empty title until the first rebuild.
  bar.frames[2] = {bar.triggerLabel, kTriggerGroupWidth};
  // From x 182, three pixels left of where the trigger frame starts at 185, to 316, rows 4 to 53.
  bar.triggerRect = {72 + 104 + 6, 4, 316, 53};

  // A 320 by 53 strip placed at row 187.
  bar.frame = FRAMEWIN_Create("Status bar window", nullptr, WM_CF_SHOW, 0, 187, 320, 53);
  bar.client = bar.frame != 0 ? WM_CreateWindowAsChild(0, 0, 0, 0, bar.frame, WM_CF_SHOW, _cbStatusBar, 2) : 0;
  if (bar.client == 0) {  // the kit is out of memory: no bar, and no fields on the desktop
    WM_DeleteWindow(bar.frame);
    bar.frame = 0;
    return 0;
  }
  bar.coupling = createField(54, 23, 20, 9, SB_ID_COUPLING);
  bar.runModeField = createField(37, 36, 32, 9, SB_ID_RUN_MODE);
  bar.syncPosition = createField(112, 23, 65, 9, SB_ID_SYNC_POSITION);
  bar.syncState = createField(122, 36, 60, 9, SB_ID_SYNC_STATE);
  // This field lies inside the SYNC title strip (rows 7 to 13 of 4 to 17), hence white text on the
  // title colour.
  bar.syncSource = createField(120, 7, 58, 7, SB_ID_SYNC_SOURCE);
  STATIC_SetTextColor(bar.syncSource, 1, kWhite);
  STATIC_SetBkColor(bar.syncSource, 0, kTitleColour);

  // The first refresh is sent directly with mask 3. Since triggerHidden is 0, the base bit adds a
  // rebuild, so the trigger group is built here.
  WM_MESSAGE first{msgs::kAttrChanged, bar.client, bar.client, {0}};
  first.data.v = SB_REFRESH_BASE | SB_REFRESH_SYNC;
  WM__SendMessage(bar.client, &first);
  return bar.client;
}

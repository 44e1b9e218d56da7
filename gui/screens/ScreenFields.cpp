// Display fields: labels and value STATICs.
#include "gui/screens/ScreenFields.h"

#include <algorithm>
#include <cstring>

#include "gui/shell/AttValToStr.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"

namespace screens {

int labelWidth(const char* text) {
  // The caller's font is restored, so measuring during a paint does not change what is drawn next.
  const GUI_FONT* previous = GUI_SetFont(&GUI_Font6x9);
  const int width = GUI_GetStringWidth(text);
  GUI_SetFont(previous);
  return width;
}

void setupField(FieldRecord& f, const char* label, int labelX, int y, int width, std::uint16_t attr) {
  std::memset(f.label, 0, sizeof f.label);
  // The label is cleared first and copied with one byte to spare, so it is always terminated; a
  // longer label is cut to 26 characters.
  std::strncpy(f.label, label, sizeof f.label - 1);
  f.labelX = static_cast<std::int16_t>(labelX);
  f.y = static_cast<std::int16_t>(y);
  // Measured from the cut label. For example, a 5-character label at x 10 in the 6-pixel-wide font
  // puts the value at 10 + 30 + 2 = 42.
  f.valueX = static_cast<std::int16_t>(labelX + labelWidth(f.label) + 2);
  f.width = width;
  f.attr = attr;
  f.handle = 0;
}

WM_HWIN createValueStatic(const ScreenCore& s, int x, int y, int w, int id, GUI_COLOR colour, int height) {
  const WM_HWIN h = STATIC_CreateAsChild("", GUI_TA_LEFT, x, y, w, height, s.client, id, kCreateShown);
  STATIC_SetFont(h, &GUI_Font6x9);
  // The same colour is set for both states, so disabling a field does not change how it looks.
  STATIC_SetTextColor(h, 0, colour);  // disabled
  STATIC_SetTextColor(h, 1, colour);  // enabled
  STATIC_SetBkColor(h, 0, kBlack);
  return h;
}

void formatField(std::uint16_t attr, char* text) {
  // Starts empty, so the text stays empty when the conversion writes nothing.
  text[0] = '\0';
  HW_SCPItostr(attr, nullptr, 0, text);
}

void createField(const ScreenCore& s, FieldRecord& f, int id) {
  f.handle = createValueStatic(s, f.valueX, f.y, f.width, id);
  refreshField(f);
}

void refreshField(const FieldRecord& f) {
  // A field whose STATIC was never created, or was deleted, is skipped.
  if (f.handle == 0) return;
  char text[kNumTextSize];
  formatField(static_cast<std::uint16_t>(f.attr), text);
  STATIC_SetText(f.handle, text);
}

void deleteFields(std::span<FieldRecord> fields, bool repaint) {
  for (FieldRecord& f : fields) {
    if (f.handle != 0) WM_DeleteWindowEx(f.handle, repaint ? 1 : 0);
    // Cleared even for records that had no STATIC, so every record ends with handle 0.
    f.handle = 0;
  }
}

void drawSmallText(const char* text, int x, int y, GUI_COLOR colour) {
  // Sets the global font, colours and alignment and leaves them set for whatever is drawn next.
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetColor(colour);
  GUI_SetBkColor(kBlack);
  GUI_SetTextAlign(GUI_TA_LEFT);
  GUI_DispStringAt(text, x, y);
}

void drawFieldLabels(std::span<const FieldRecord> fields, GUI_COLOR colour) {
  for (const FieldRecord& f : fields)
    if (f.label[0] != '\0') drawSmallText(f.label, f.labelX, f.y, colour);
}

void drawFieldValues(std::span<const FieldRecord> fields) {
  // A STATIC that gives back no text is skipped.
  for (const FieldRecord& f : fields)
    if (f.handle != 0)
      if (const char* text = STATIC_GetText(f.handle); text != nullptr) drawSmallText(text, f.valueX, f.y, kWhite);
}

}  // namespace screens

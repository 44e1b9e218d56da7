#pragma once
// The display fields of a screen: a label drawn by the screen's paint and a STATIC that
// shows the attribute's value (white on black in the 6x9 font, 8 pixels high). While the
// screen is inactive its STATICs are hidden with the frame, so its paint draws their
// texts itself.
#include <cstdint>
#include <span>

#include "gui/screens/ScreenCore.h"

namespace screens {

inline constexpr int kFieldHeight = 8;
inline constexpr int kFieldLabelSize = 27;  // up to 26 characters

struct FieldRecord {
  char label[kFieldLabelSize];
  std::int16_t labelX;
  std::int16_t y;
  std::int16_t valueX;  // label x + the label's width in the 6x9 font + 2
  std::int32_t width;
  std::uint16_t attr;
  WM_HWIN handle;  // 0 ends the list
};

// The pixel width of a text in the 6x9 font.
int labelWidth(const char* text);
// Fills a record: label, positions (value x after the label), width and attribute.
void setupField(FieldRecord& f, const char* label, int labelX, int y, int width, std::uint16_t attr);
// A value STATIC of the screen: white (or `colour`) on black in the 6x9 font, 8 (or `h`)
// high.
WM_HWIN createValueStatic(const ScreenCore& s, int x, int y, int w, int id, GUI_COLOR colour = kWhite,
                          int h = kFieldHeight);
// Creates the field's STATIC and shows the attribute's value in it.
void createField(const ScreenCore& s, FieldRecord& f, int id);
// The attribute's value as the field shows it, into a text of kNumTextSize bytes.
void formatField(std::uint16_t attr, char* text);
// Reads the field's attribute again into its STATIC.
void refreshField(const FieldRecord& f);
// Deletes the STATICs (with a repaint when `repaint`) and clears the handles.
void deleteFields(std::span<FieldRecord> fields, bool repaint);
// Draws a text in the 6x9 font at a position of the selected window.
void drawSmallText(const char* text, int x, int y, GUI_COLOR colour);
// The labels of the fields, in `colour`.
void drawFieldLabels(std::span<const FieldRecord> fields, GUI_COLOR colour);
// The values of the fields as their STATICs hold them, white at the value positions.
void drawFieldValues(std::span<const FieldRecord> fields);

}  // namespace screens

// Drawing of the numeric entry field.
#include "gui/shell/NumEntryPaint.h"

#include <cstring>

#include "gui/shell/NumEntry.h"

namespace numentry {

namespace {

// The left edge of a text of width w drawn at x with the horizontal alignment.
int leftEdge(int align, int x, int w) {
  // For right alignment the text's last pixel lands on x, e.g. x 100 and w 30 give 71; centring
  // puts half the width to the left.
  switch (align & GUI_TA_HORIZONTAL) {
    case GUI_TA_RIGHT: return x - w + 1;
    case GUI_TA_HCENTER: return x - w / 2;
    default: return x;
  }
}

// The cursor is hidden when the field is display-only or while a number is being typed; in edit
// mode it shows only while editing, otherwise only with focus and outside whole-value mode.
bool cursorShown(const EDITEX_Obj* r, bool focus) {
  if ((r->options & EDITEX_MASK_DISPLAY) || r->typed > 0) return false;
  if (r->options & EDITEX_MASK_EDIT_MODE) return r->editing != 0;
  return focus && !(r->options & EDITEX_MASK_WHOLE);
}

}  // namespace

void paint(WM_HWIN h, EDITEX_Obj* r) {
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  // A hidden field is only cleared with the disabled background (slot 3), and nothing else is
  // drawn.
  if (!WM_IsVisible(h)) {
    GUI_SetBkColor(r->bk[3]);
    GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
    return;
  }
  const bool focus = widgets::focused(h);
  const bool on = widgets::enabled(h);
  const bool editMode = (r->options & EDITEX_MASK_EDIT_MODE) != 0;
  const int border = r->border;
  if (border > 0) {
    // The whole client is cleared in slot 2 while editing, else slot 0; the text area cleared
    // below covers the inside, so only the border ring keeps this colour.
    GUI_SetBkColor(r->editing ? r->bk[2] : r->bk[0]);
    GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
  }
  // The text area: the field less its border.
  const GUI_RECT area{static_cast<std::int16_t>(client.x0 + border), static_cast<std::int16_t>(client.y0 + border),
                      static_cast<std::int16_t>(client.x1 - border), static_cast<std::int16_t>(client.y1 - border)};
  GUI_SetClipRect(&area);
  // Colour slot: 3 when disabled, 2 with focus, 1 otherwise; while editing in edit mode with focus
  // it falls back to 1.
  int slot = !on ? 3 : focus ? 2 : 1;
  if (editMode && r->editing && focus) slot = 1;
  GUI_SetBkColor(r->bk[slot]);
  GUI_SetColor(r->textColour[slot]);
  GUI_ClearRect(area.x0, area.y0, area.x1, area.y1);
  // With focus in whole-value mode, or in edit mode before editing starts, the text is shown
  // highlighted: background slot 2, and a background colour (slot 1, or slot 0 when disabled) as
  // the text colour.
  if (focus && ((r->options & EDITEX_MASK_WHOLE) || (editMode && !r->editing))) {
    GUI_SetBkColor(r->bk[2]);
    GUI_SetColor(on ? r->bk[1] : r->bk[0]);
  }

  const int width = client.x1 - client.x0 + 1;
  const int height = client.y1 - client.y0 + 1;
  // The anchor is in client coordinates, 2 pixels inside the border: the left edge, the right edge
  // (width - border - 2) or the middle.
  int x = border + 2;
  if ((r->align & GUI_TA_HORIZONTAL) == GUI_TA_RIGHT)
    x = width - border - 2;
  else if ((r->align & GUI_TA_HORIZONTAL) == GUI_TA_HCENTER)
    x = width / 2;
  int y = area.y0;
  if ((r->align & GUI_TA_VERTICAL) == GUI_TA_VCENTER)
    y = height / 2;
  else if ((r->align & GUI_TA_VERTICAL) == GUI_TA_BOTTOM)
    y = area.y1;
  const char* text = EDITEX__Text(r);
  GUI_SetFont(r->font);
  // The alignment is the kit's, shared by every later paint: restored at the end.
  const int callerAlign = GUI_SetTextAlign(r->align);
  GUI_DispStringAt(text, x, y);

  const int len = static_cast<int>(std::strlen(text));
  // A cursor equal to the text length marks the place after the last character.
  if (cursorShown(r, focus) && r->cursor >= 0 && r->cursor <= len) {
    int left = leftEdge(r->align, x, GUI_GetStringWidth(text));
    // The box starts after the widths of the characters before the cursor, e.g. cursor 2 in "12.5"
    // adds the widths of '1' and '2'.
    for (int i = 0; i < r->cursor; ++i) left += GUI_GetCharWidth(static_cast<unsigned char>(text[i]));
    // A non-fixed cursor takes the width of the marked character; past the end it keeps
    // cursorWidth, and a width of 0 draws no box.
    int w = r->cursorWidth;
    if (r->options & EDITEX_MASK_FIXED_CURSOR) {
      if (w == 0) w = GUI_GetCharWidth(' ');
    } else if (r->cursor < len) {
      w = GUI_GetCharWidth(static_cast<unsigned char>(text[r->cursor]));
    }
    const int fontHeight = GUI_GetFontHeight();
    const int line = GUI_GetLineDistance();
    int top = y;  // the top of the text line, as the kit places it
    if ((r->align & GUI_TA_VERTICAL) == GUI_TA_VCENTER)
      top = y - line / 2;
    else if ((r->align & GUI_TA_VERTICAL) == GUI_TA_BOTTOM)
      top = y - line + 1;
    if (w > 0) GUI_InvertRect(left, top, left + w - 1, top + fontHeight - 1);
  }
  // The clip rectangle set for the text area is also lifted, so later drawing is not confined to
  // this field.
  GUI_SetTextAlign(callerAlign);
  GUI_SetClipRect(nullptr);
}

}  // namespace numentry

// The drawing state: colours, font, alignment, draw mode and the clip.
#include "platform/guikit/kit_state.h"

char GUI_DecChar = '.';

namespace guikit::detail {

// Created on the first call; every drawing file and the window manager share this one instance.
DrawState& state() {
  static DrawState s;
  return s;
}

void resetDrawState() {
  DrawState& s = state();
  // Replacing the whole struct also resets the origin, the window clip and the user clip. The
  // indexes are derived afterwards because the member defaults hold index 0, whatever the default
  // colours map to.
  s = DrawState{};
  s.colourIndex = LCD_Color2Index_8666(s.colour);
  s.bkIndex = LCD_Color2Index_8666(s.bkColour);
  s.font = &GUI_Font13B_ASCII;
  // The clip is recomputed last, from the freshly reset screen and window boxes.
  updateClip();
}

// The clip is the screen, cut by the window's area and then by the user clip rectangle if one is
// set. An empty result makes every draw a no-op.
void updateClip() {
  DrawState& s = state();
  s.clip = intersect(kScreen, s.windowClip);
  if (s.hasUserClip) s.clip = intersect(s.clip, s.userClip);
}

// Only the origin changes here: the clip and any user clip keep the screen positions they already
// have.
void setWindowOrigin(int x, int y) {
  state().originX = x;
  state().originY = y;
}

void setWindowClip(const Box& screenArea) {
  state().windowClip = screenArea;
  updateClip();
}

}  // namespace guikit::detail

using guikit::detail::state;

GUI_COLOR GUI_SetColor(GUI_COLOR colour) {
  const GUI_COLOR old = state().colour;
  // Only the low 24 bits are kept. The index is looked up again only when the colour really
  // changes, because each lookup scans all 256 palette entries.
  colour &= 0xFFFFFF;
  if (colour != old) {
    state().colour = colour;
    state().colourIndex = LCD_Color2Index_8666(colour);
  }
  return old;
}

GUI_COLOR GUI_GetColor() { return state().colour; }

GUI_COLOR GUI_SetBkColor(GUI_COLOR colour) {
  const GUI_COLOR old = state().bkColour;
  colour &= 0xFFFFFF;
  if (colour != old) {
    state().bkColour = colour;
    state().bkIndex = LCD_Color2Index_8666(colour);
  }
  return old;
}

GUI_COLOR GUI_GetBkColor() { return state().bkColour; }

unsigned LCD_GetColorIndex() { return state().colourIndex; }
unsigned LCD_GetBkColorIndex() { return state().bkIndex; }

const GUI_FONT* GUI_SetFont(const GUI_FONT* font) {
  const GUI_FONT* old = state().font;
  // A null font leaves the current font in place, but the old font is still returned.
  if (font != nullptr) state().font = font;
  return old;
}

const GUI_FONT* GUI_GetFont() { return state().font; }

int GUI_SetTextAlign(int align) {
  const int old = state().align;
  state().align = align;
  return old;
}

int GUI_GetTextAlign() { return state().align; }

int GUI_SetDrawMode(int mode) {
  const int old = state().drawMode;
  // Every bit except XOR and TRANS is dropped. The full previous value is returned.
  state().drawMode = mode & (GUI_DRAWMODE_XOR | GUI_DRAWMODE_TRANS);
  return old;
}

int GUI_GetDrawMode() { return state().drawMode; }

// The rectangle is in window coordinates and is converted with the origin in force at this call,
// so a later origin change does not move it. Passing null removes the user clip.
void GUI_SetClipRect(const GUI_RECT* rect) {
  auto& s = state();
  s.hasUserClip = rect != nullptr;
  if (rect != nullptr)
    s.userClip = {rect->x0 + s.originX, rect->y0 + s.originY, rect->x1 + s.originX, rect->y1 + s.originY};
  guikit::detail::updateClip();
}

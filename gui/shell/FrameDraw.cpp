// Frames and dialog borders.
#include "gui/shell/FrameDraw.h"

#include <cstddef>
#include <initializer_list>

namespace {

// The rounded frame in the current colour: x1 = x0 + xsize, y1 = y0 + ysize.
void roundedFrame(int x0, int y0, int xsize, int ysize, int gap, int flags) {
  // The far edges are inclusive, so the frame spans xsize + 1 pixels. GUI_DrawBorder3D passes
  // xsize - 1 to get exactly xsize.
  const int x1 = x0 + xsize;
  const int y1 = y0 + ysize;
  // The top edge leaves a gap for the title: with a title 40 pixels wide, it is open from x0 + 5
  // to x0 + 47, and the title sits at x0 + 7.
  if (gap >= 1) {
    GUI_DrawHLine(y0, x0 + 2, x0 + 4);
    GUI_DrawHLine(y0, x0 + gap + 8, x1 - 2);
    GUI_DrawHLine(y1, x0 + 2, x1 - 2);
  } else if (flags & 1) {
    for (const int y : {y0, y1}) {
      GUI_DrawHLine(y, x0 + 2, x0 + 5);
      GUI_DrawHLine(y, x1 - 5, x1 - 2);
    }
  } else {
    GUI_DrawHLine(y0, x0 + 2, x1 - 2);
    GUI_DrawHLine(y1, x0 + 2, x1 - 2);
  }
  GUI_DrawVLine(x0, y0 + 2, y1 - 2);
  GUI_DrawVLine(x1, y0 + 2, y1 - 2);
  // One diagonal pixel per corner joins edges that stop two pixels short of it, which rounds the
  // corner.
  GUI_DrawPixel(x0 + 1, y0 + 1);
  GUI_DrawPixel(x0 + 1, y1 - 1);
  GUI_DrawPixel(x1 - 1, y0 + 1);
  GUI_DrawPixel(x1 - 1, y1 - 1);
}

int titledFrame(const char* title, int x0, int y0, int xsize, int ysize, GUI_COLOR frameColour,
                GUI_COLOR bkColour, int flags) {
  GUI_SetColor(frameColour);
  GUI_SetBkColor(bkColour);
  // The frame starts half a font height lower, so its top edge passes through the title's middle.
  // The bottom therefore lies at y0 + height / 2 + ysize.
  roundedFrame(x0, y0 + GUI_GetFontHeight() / 2, xsize, ysize, GUI_GetStringWidth(title), flags);
  GUI_DispStringAt(title, x0 + 7, y0);
  return 1;
}

// A corner shape given at the top left corner as spans from (dx, dy), `length` long
// along x (horizontal) or y; drawn mirrored at all four corners of (x0, y0)-(x1, y1).
struct Span {
  int dx;
  int dy;
  int length;
  bool horizontal;
};

template <std::size_t N>
void corners(int x0, int y0, int x1, int y1, const Span (&spans)[N]) {
  for (const Span& s : spans) {
    for (const int right : {0, 1}) {
      for (const int bottom : {0, 1}) {
        // Each span is mirrored. Span {1, 2, 2, false} draws x0 + 1 from y0 + 2 to y0 + 3 at the
        // top left, and x1 - 1 from y1 - 3 to y1 - 2 at the bottom right.
        const int xa = right ? x1 - s.dx : x0 + s.dx;
        const int ya = bottom ? y1 - s.dy : y0 + s.dy;
        const int step = s.length - 1;
        if (s.horizontal)
          GUI_DrawHLine(ya, right ? xa - step : xa, right ? xa : xa + step);
        else
          GUI_DrawVLine(xa, bottom ? ya - step : ya, bottom ? ya : ya + step);
      }
    }
  }
}

// A filled panel whose straight edges start `inset` pixels from each corner.
void dialogPanel(int x0, int y0, int xsize, int ysize, GUI_COLOR borderColour, GUI_COLOR fillColour, int inset) {
  const int x1 = x0 + xsize;
  const int y1 = y0 + ysize;
  GUI_SetColor(fillColour);
  // The fill stops two pixels inside. A one-pixel ring in the fill colour and the outer border
  // both stop `inset` pixels short of each corner; the corner spans close those gaps.
  GUI_FillRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2);
  GUI_DrawHLine(y0 + 1, x0 + inset, x1 - inset);
  GUI_DrawHLine(y1 - 1, x0 + inset, x1 - inset);
  GUI_DrawVLine(x0 + 1, y0 + inset, y1 - inset);
  GUI_DrawVLine(x1 - 1, y0 + inset, y1 - inset);
  GUI_SetColor(borderColour);
  GUI_DrawHLine(y0, x0 + inset, x1 - inset);
  GUI_DrawHLine(y1, x0 + inset, x1 - inset);
  GUI_DrawVLine(x0, y0 + inset, y1 - inset);
  GUI_DrawVLine(x1, y0 + inset, y1 - inset);
}

}  // namespace

int GUI_DrawFrame(const char* title, int x0, int y0, int xsize, int ysize, GUI_COLOR frameColour,
                  GUI_COLOR bkColour) {
  // A null title draws nothing and answers 0, whereas GUI_DrawFrameEx draws an untitled frame.
  if (title == nullptr) return 0;
  return titledFrame(title, x0, y0, xsize, ysize, frameColour, bkColour, 0);
}

int GUI_DrawFrameEx(const char* title, int x0, int y0, int xsize, int ysize, GUI_COLOR frameColour,
                    GUI_COLOR bkColour, int flags) {
  if (title != nullptr) return titledFrame(title, x0, y0, xsize, ysize, frameColour, bkColour, flags);
  GUI_SetColor(frameColour);
  GUI_SetBkColor(bkColour);
  roundedFrame(x0, y0, xsize, ysize, 0, flags);
  return 1;
}

void GUI_DrawBorder3D(int x0, int y0, int xsize, int ysize, GUI_COLOR colour) {
  GUI_SetColor(colour);
  // Flags 0 always draws full top and bottom edges.
  roundedFrame(x0, y0, xsize - 1, ysize - 1, 0, 0);
}

void GUI_DrawDialogBorder4px(int x0, int y0, int xsize, int ysize, GUI_COLOR borderColour, GUI_COLOR fillColour) {
  dialogPanel(x0, y0, xsize, ysize, borderColour, fillColour, 4);
  // The 4-pixel panel needs two spans per corner.
  static constexpr Span kCorner[] = {{1, 2, 2, false}, {2, 1, 2, true}};
  corners(x0, y0, x0 + xsize, y0 + ysize, kCorner);
}

void GUI_DrawDialogBorder(int x0, int y0, int xsize, int ysize, GUI_COLOR borderColour, GUI_COLOR fillColour) {
  dialogPanel(x0, y0, xsize, ysize, borderColour, fillColour, 5);
  // The 5-pixel panel leaves a wider gap, closed by four spans per corner.
  static constexpr Span kCorner[] = {{1, 3, 3, false}, {2, 2, 2, false}, {3, 2, 1, true}, {3, 1, 3, true}};
  corners(x0, y0, x0 + xsize, y0 + ysize, kCorner);
}

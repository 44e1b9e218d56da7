#include "pc/control/PanelPicture.h"

#include "pc/control/ArrowMap.h"
#include "platform/guikit/GUI.h"

namespace pc {
namespace {

// The knob: the disc that fills its rectangle, tested in half pixels from the centre.
void DrawKnob(RgbCanvas& canvas) {
  const int centreX2 = kKnobRect.left + kKnobRect.right, centreY2 = kKnobRect.top + kKnobRect.bottom;
  const int diameter = kKnobRect.right - kKnobRect.left;
  for (int y = kKnobRect.top; y <= kKnobRect.bottom; ++y) {
    for (int x = kKnobRect.left; x <= kKnobRect.right; ++x) {
      const int dx2 = 2 * x - centreX2, dy2 = 2 * y - centreY2;
      if (dx2 * dx2 + dy2 * dy2 <= diameter * diameter) canvas.Set(x, y, kKnobColour);
    }
  }
  for (const std::size_t zone : {kKnobLeftIndex, kKnobRightIndex}) {
    canvas.FillRect(kPanelKeys[zone].rect, kKeyColour);
    canvas.FrameRect(kPanelKeys[zone].rect, kKeyBorderColour);
  }
}

void DrawArrows(RgbCanvas& canvas) {
  for (int row = 0; row < kArrowMapSize; ++row)
    for (int column = 0; column < kArrowMapSize; ++column)
      if (kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)] != kNoArrow)
        canvas.Set(kArrowMapLeft + column, kArrowMapTop + row, kKeyColour);
}

}  // namespace

void DrawKeyLabel(RgbCanvas& canvas, std::size_t index) {
  const PanelKey& key = kPanelKeys[index];
  const int width = key.rect.right - key.rect.left + 1, height = key.rect.bottom - key.rect.top + 1;
  const int textWidth = RgbCanvas::TextWidth(key.label, GUI_Font6x9);
  canvas.DrawText(key.rect.left + (width - textWidth) / 2, key.rect.top + (height - GUI_Font6x9.height) / 2,
                  key.label, GUI_Font6x9, kKeyLabelColour);
}

RgbCanvas DrawPanelPicture() {
  RgbCanvas canvas(kPictureWidth, kPictureHeight, kPanelColour);
  for (std::size_t i = 0; i < kRectangleKeyCount; ++i) {
    canvas.FillRect(kPanelKeys[i].rect, kKeyColour);
    canvas.FrameRect(kPanelKeys[i].rect, kKeyBorderColour);
    DrawKeyLabel(canvas, i);
  }
  DrawKnob(canvas);
  DrawArrows(canvas);
  canvas.FillRect(kLcdRect, kLcdColour);
  return canvas;
}

}  // namespace pc

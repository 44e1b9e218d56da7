#pragma once
// The radio group's circle and dot images: a 13 x 13 circle and a 5 x 5 dot at 4 bits
// per pixel (enabled and disabled), a 12 x 12 circle at 2 bits per pixel whose inside
// takes a colour given at drawing time, and a 4 x 4 dot.
#include "platform/guikit/GUI.h"

namespace radio_images {

struct Images {
  const GUI_BITMAP* circle;
  const GUI_BITMAP* dot;
  int size;  // the circle's width
};

// The larger images in their enabled or disabled look.
Images large(bool enabled);
// The smaller images; `inside` is the colour of the circle's inside.
Images small(bool enabled, GUI_COLOR inside);

}  // namespace radio_images

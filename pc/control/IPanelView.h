#pragma once
// The window the control paints into, as the control sees it: parts of it marked for the
// next paint, without erasing the background. Coordinates are the panel's (picture
// pixels, both edges of a rectangle included).
#include "pc/control/PanelKeyTable.h"

namespace pc {

class IPanelView {
 public:
  virtual ~IPanelView() = default;
  virtual void Invalidate(const KeyRect& rect) = 0;
  virtual void InvalidateAll() = 0;
};

}  // namespace pc

#pragma once
// The layout as the control's view builds it: for the control's own size.
#include "pc/control/CLayout.h"

namespace pc::paneltest {

inline CLayout BuiltLayout() {
  CLayout layout;
  layout.BuildKeyRects(kLayoutWidth, kLayoutHeight);
  return layout;
}

}  // namespace pc::paneltest

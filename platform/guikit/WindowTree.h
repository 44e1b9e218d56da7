#pragma once
// Test access to the window manager: the tree as text and the allocator's fault hook.
#include <string>

#include "platform/guikit/WM.h"

namespace guikit {

// Describes a widget for the dump: its id and texts after the type name.
using WindowDescriber = std::string (*)(WM_HWIN h);

// Names the kind of a window in the dump ("window" unless set).
void setWindowType(WM_HWIN h, const char* typeName, WindowDescriber describe = nullptr);
// The type name of a window, null for no window.
const char* windowType(WM_HWIN h);
// Marks a window as a widget (its extra bytes start with the widget header).
void markWidget(WM_HWIN h);
bool isWidget(WM_HWIN h);

// Narrows the client area of a window by `pixels` at its right edge (attached bars).
void setClientNarrowing(WM_HWIN h, int pixels);
int clientNarrowing(WM_HWIN h);

// One line per window, indented two blanks per depth: handle, parent, screen rectangle,
// visible or hidden, "focus" on the focus window, the type name and the describer's text.
std::string dumpWindowTree();

// The next `count` allocations fail.
void failNextAllocations(int count);
// Live allocations (windows' extra bytes and what widgets allocate).
int liveAllocations();

}  // namespace guikit

#pragma once
// The grid bitmaps of the waveform preview: 8-bit palette indexes, drawn through the
// hardware table a band at a time.
#include <cstdint>

#include "platform/guikit/GUI.h"

extern const std::uint8_t* const acgraph;  // the pixels of bmgraph
extern const GUI_BITMAP bmgraph;           // 199 x 22
extern const GUI_BITMAP bmgraph_pulse;     // 100 x 22, the pulse layout

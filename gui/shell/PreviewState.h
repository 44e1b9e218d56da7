#pragma once
// The waveform preview's one record, shared by the preview's own files (the mode
// screens' preview and the pattern traces); others read it through WFM_GetState.
#include "gui/shell/WavePreview.h"

namespace preview_state {

WFMSTATE& state();
// Sets the placement.
void place(int x0, int y0, int x1, int y1);

}  // namespace preview_state

#pragma once
// The wave composer: the child dialog of the arbitrary-waveform screen that edits the
// instrument's composer settings of the selected channel (shape, points, cycles and one
// shape parameter, low and high level), shows the resulting frequency, period or sample
// clock, and composes the wave into the active segment chunk by chunk. It owns the work
// area while the arbitrary-waveform screen keeps its soft-key column (switched to the
// composer's commands). GUI thread only.
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"
#include "gui/shell/MessageBox.h"
#include "platform/guikit/WM.h"

// The question before all segments are deleted (the arbitrary-waveform screen's and the
// composer's).
extern const MBDATA MBDeleteSegments;

// Opens the composer inside `parent` (the arbitrary-waveform screen's client): the
// composer's client window.
WM_HWIN WC_InitDialog(WM_HWIN parent);
void _cbWaveComposer(WM_MESSAGE* msg);

// The composer's ids: cycles (9037) and duty cycle (9038) stand for the attribute of the
// composer's shape; every other id stands for itself.
inline constexpr std::uint16_t kWcCycles = 9037;
inline constexpr std::uint16_t kWcDutyCycle = 9038;

// The attribute an id stands for with a shape (1179: 0 Sine, 1 Square, 2 Triangle,
// 3 Sinc, 4 Gaussian, 5 Exponential, 6 Random Noise).
constexpr std::uint16_t wcMapAttrId(std::uint16_t id, std::uint16_t shape) {
  constexpr std::uint16_t kCyclesOf[] = {1183, 1185, 1187, 1189, 1191, 1193};
  if (id == kWcCycles) return shape < 6 ? kCyclesOf[shape] : id;
  if (id == kWcDutyCycle) return shape == 1 ? 1186 : shape == 2 ? 1188 : id;
  return id;
}

// The same with the composer's shape, and the attribute bridge over it (the setter,
// formatter and reader its fields are bound with).
std::uint16_t _WC_MapAttrId(std::uint16_t id);
int _WC_SetVal(unsigned short id, S_GenAtt* value);
int _WC_Valtostr(unsigned short id, S_GenAtt* value, int size, char* text);
int _WC_GetVal(unsigned short id, S_GenAtt* value);

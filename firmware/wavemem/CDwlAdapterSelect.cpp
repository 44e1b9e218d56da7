// Choice of the converters when a download starts: one wave converter by mode, sample
// format and doubling, one digital converter by mode, width and doubling.
#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

using Func = CDwlAdapter::AddToBuffFunc;
using A = CDwlAdapter;

// Placement row of a mode: 0 single and zeroed, 1 duplicate, 2 combined; -1 none.
constexpr int PlacementRow(std::uint32_t mode) {
  switch (mode) {
    case DWM_SINGLE:
    case DWM_ZEROED: return 0;
    case DWM_DUPLICATE: return 1;
    case DWM_COMBINED: return 2;
    default: return -1;
  }
}

// [placement][markers + 2 x 14-bit][doubled]
constexpr Func kWaveConverters[3][4][2] = {
    {{&A::AddToWavBuff122, &A::AddToWavBuffB122},
     {&A::AddToWavBuff121, &A::AddToWavBuffB121},
     {&A::AddToWavBuff124, &A::AddToWavBuffB124},
     {&A::AddToWavBuff123, &A::AddToWavBuffB123}},
    {{&A::AddToWavBuff132, &A::AddToWavBuffB132},
     {&A::AddToWavBuff131, &A::AddToWavBuffB131},
     {&A::AddToWavBuff134, &A::AddToWavBuffB134},
     {&A::AddToWavBuff133, &A::AddToWavBuffB133}},
    {{&A::AddToWavBuff222, &A::AddToWavBuffB222},
     {&A::AddToWavBuff221, &A::AddToWavBuffB221},
     {&A::AddToWavBuff224, &A::AddToWavBuffB224},
     {&A::AddToWavBuff223, &A::AddToWavBuffB223}},
};

// [placement][14-bit][doubled]: one entry per word when the wave doubles its words,
// two words averaged into one entry otherwise.
constexpr Func kDigitalConverters[3][2][2] = {
    {{&A::AddWavToDigBuff13, &A::AddWavToDigBuff11}, {&A::AddWavToDigBuff14, &A::AddWavToDigBuff12}},
    {{&A::AddWavToDigBuff23, &A::AddWavToDigBuff21}, {&A::AddWavToDigBuff24, &A::AddWavToDigBuff22}},
    {{&A::AddWavToDigBuff33, &A::AddWavToDigBuff31}, {&A::AddWavToDigBuff34, &A::AddWavToDigBuff32}},
};

}  // namespace

std::uint16_t CDwlAdapter::SelectAddToWavBuffFunc(std::uint16_t flags, std::uint32_t mode, bool doubled) {
  const int row = PlacementRow(mode);
  if (row < 0) return kRowAssertionFailed;
  const int format = ((flags & kDwmMarkers) ? 1 : 0) + ((flags & kDwm14Bit) ? 2 : 0);
  addToWavBuff = kWaveConverters[row][format][doubled ? 1 : 0];
  return 0;
}

std::uint16_t CDwlAdapter::SelectAddWavToDigBuffFunc(bool doubled) {
  const int row = PlacementRow(dwlMode);
  if (row < 0) return kRowIllegalArgument;
  addToDigBuff = kDigitalConverters[row][(dwlFlags & kDwm14Bit) ? 1 : 0][doubled ? 1 : 0];
  return 0;
}

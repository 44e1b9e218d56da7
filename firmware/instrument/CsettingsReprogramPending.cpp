// Interim: the re-programming of a part is being built elsewhere. Until it lands, a
// re-programming logs once that it is not built and writes nothing.
#include <atomic>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/Csettings.h"

namespace {
std::atomic<bool> gLogged{false};
void notBuilt() {
  if (!gLogged.exchange(true)) LOG_WRN_AT("CSettings::", "the re-programming of a part is not built yet.\n");
}
}  // namespace

void Csettings::setDevice(CImageInstr*, std::uint16_t) { notBuilt(); }
void Csettings::setSegment(CImageInstr*) { notBuilt(); }
void Csettings::setSegmentDigital(CImageInstr*) { notBuilt(); }
void Csettings::SetDeviceCouple(CImageInstr*) { notBuilt(); }
void Csettings::SetDeviceCoupleDigital(CImageInstr*) { notBuilt(); }
void Csettings::setNewSclkVal(std::uint16_t, double, std::uint8_t, CImageInstr*) { notBuilt(); }
void Csettings::R7FirstPart(std::uint16_t, CImageInstr*) { notBuilt(); }

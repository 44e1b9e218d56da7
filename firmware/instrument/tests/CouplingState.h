#pragma once
// Puts the image's coupling objects into a state the coupling commands and the partner
// instrument would bring them to: the inter-instrument coupling status 0..4 and the
// channel coupling of the two parts. The channel coupling and the clock flags that
// switching synchronisation on touches are put back, so each can be set alone; the
// settings a master sends its partner on the way are not sent (the link is kept).
#include <cstdint>

#include "firmware/instrument/CImageInstr.h"

namespace coupling_state {

inline void putXInstStatus(CImageInstr& img, std::uint16_t status) {
  CXInstCouple& x = img.m_xInstCouple;
  ICouplingLink* const link = x.link();
  const std::uint16_t parts = img.m_couple.getState();
  Csettings& s = img.m_settings;
  const std::array<std::uint16_t, 2> ref{s.getMustUpRef(0), s.getMustUpRef(1)};
  const std::array<std::uint16_t, 2> sclk{s.getMustUpSclk(0), s.getMustUpSclk(1)};
  if (x.getStatus() == 1 || x.getStatus() == 2) x.turnOffDevicesSynch(&img);
  x.init(0);
  constexpr std::uint16_t kOriginScpi = 0;
  constexpr std::uint16_t kOriginLink = 2;
  switch (status) {
    case 1:
      x.setState(1, kOriginScpi);
      x.turnOnDevicesSynch(&img);
      break;
    case 2:
      x.setMode(1);
      x.setState(1, kOriginLink);
      x.turnOnDevicesSynch(&img);
      break;
    case 3:
    case 4:
      x.setMode(status == 3 ? 2 : 3);
      x.setState(1, kOriginScpi);
      break;
    default: break;
  }
  x.setLink(link);
  img.m_couple.setState(parts);
  for (std::uint16_t p = 0; p < 2; ++p) {
    s.setMustUpRef(p, ref[p]);
    s.setMustUpSclk(p, sclk[p]);
  }
}

inline void putPartsCoupled(CImageInstr& img, std::uint16_t state) { img.m_couple.setState(state); }

}  // namespace coupling_state

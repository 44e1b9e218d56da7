// Board temperature, memory use and the power-up setup at a device shutdown.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"

float CInstrument::ReadTemperature() {
  constexpr float kNoTemperature = -273.15f;
  try {
    if (!CCntrlReg::isWindowOpen()) return kNoTemperature;
    std::array<float, 9> t{};
    for (float& v : t) v = m_image->m_parallel.readTemperature();
    std::sort(t.begin(), t.end());
    return static_cast<float>((t[3] + t[4] + t[5]) / 3.0);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CInstrument::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CInstrument::", "unknown exception.\n");
  }
  return kNoTemperature;
}

int CInstrument::GetOSMemUseageInfo(char* buf, std::uint32_t len) const {
  if (buf == nullptr) len = 0;
  if (len != 0) buf[0] = '\0';
  double vms = 0;
  double rss = 0;
  process_mem_usage(&vms, &rss);
  // The share of the board's memory came from a "top" run through a shell; the sizes
  // alone are reported.
  return std::snprintf(buf, len, "[VMS=%0.1f, RSS=%0.1f]", vms, rss);
}

std::uint16_t CInstrument::StorePwrupSetup() { return m_image->m_storeManag.PwrDownStore(); }

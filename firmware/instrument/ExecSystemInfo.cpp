// Board temperature, memory use and the power-up setup at a device shutdown.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/TopMemShare.h"
#include "platform/command_runner.h"

float CInstrument::ReadTemperature() {
  // This value is returned when the register window is closed or a reading throws.
  constexpr float kNoTemperature = -273.15f;
  try {
    if (!CCntrlReg::isWindowOpen()) return kNoTemperature;
    std::array<float, 9> t{};
    for (float& v : t) v = m_image->m_parallel.readTemperature();
    // Nine readings are sorted and the middle three averaged, which drops the three lowest and
    // three highest. For 20,20,21,21,22,22,23,30,40 this gives (21+22+22)/3 = 21.67.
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
  // A null buffer gets length 0, so snprintf writes nothing and returns the length the text needs,
  // which may exceed len.
  if (buf == nullptr) len = 0;
  if (len != 0) buf[0] = '\0';
  double vms = 0;
  double rss = 0;
  process_mem_usage(&vms, &rss);
  // The share of the board's memory, from the process list ("-b": no terminal).
  double share = 0;
  std::string list;
  if (platform::CommandRunner::instance().runQuiet({"top", "-b", "-n", "1"}, &list) == 0) {
    share = TopMemShare(list, static_cast<long>(::getpid())).value_or(0.0);
  }
  // %MEM is added only when top's output gave this process a positive share.
  if (share > 0) return std::snprintf(buf, len, "[VMS=%0.1f, RSS=%0.1f, %%MEM=%0.1f]", vms, rss, share);
  return std::snprintf(buf, len, "[VMS=%0.1f, RSS=%0.1f]", vms, rss);
}

// The image's store manager saves the setup and its result is passed through.
std::uint16_t CInstrument::StorePwrupSetup() { return m_image->m_storeManag.PwrDownStore(); }

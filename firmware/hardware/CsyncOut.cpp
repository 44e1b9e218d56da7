/*
 * Setters of the sync-output settings, each answering 2 (refused), 0 (already held) or 1 (taken)
 * through storeSetting; init restores the defaults.
 */
#include "firmware/hardware/CsyncOut.h"

#include "firmware/hardware/SettingResult.h"

void CsyncOut::init() {
  syncState = 0;
  syncSource = 0;
  userSource = 1;
  syncType = {0, 0};
  syncTypeTrig = {1, 1};
  syncPosition = {0, 0};
}

std::uint16_t CsyncOut::setState(std::uint8_t s) {
  return storeInRange<std::uint8_t>(syncState, s, 0, 1);
}

std::uint16_t CsyncOut::setSource(std::uint16_t s) {
  if (s < 1 || s > 4) return 2;
  // Channels 1 and 2 select part 0, channels 3 and 4 select part 1, so s = 3 gives part 1. The
  // user channel is stored even when the part stays the same and the result is then 0.
  const std::uint16_t part = s <= 2 ? 0 : 1;
  userSource = s;
  if (part == syncSource) return 0;
  syncSource = part;
  return 1;
}

std::uint16_t CsyncOut::setType(std::uint16_t v, std::uint16_t part) {
  if (part > 1) return 2;
  return storeInRange<std::uint16_t>(syncType[part], v, 0, 1);
}

std::uint16_t CsyncOut::setTypeTrig(std::uint16_t v, std::uint16_t part) {
  if (part > 1) return 2;
  return storeInRange<std::uint16_t>(syncTypeTrig[part], v, 0, 1);
}

std::uint16_t CsyncOut::setPosition(std::uint32_t p, std::uint16_t part) {
  if (part > 1) return 2;
  return storeSetting(syncPosition[part], p, true);
}

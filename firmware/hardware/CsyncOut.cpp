#include "firmware/hardware/CsyncOut.h"

void CsyncOut::init() {
  syncState = 0;
  syncSource = 0;
  userSource = 1;
  syncType = {0, 0};
  syncTypeTrig = {1, 1};
  syncPosition = {0, 0};
}

std::uint16_t CsyncOut::setState(std::uint8_t s) {
  if (s > 1) return 2;
  if (s == syncState) return 0;
  syncState = s;
  return 1;
}

std::uint16_t CsyncOut::setSource(std::uint16_t s) {
  if (s < 1 || s > 4) return 2;
  const std::uint16_t part = s <= 2 ? 0 : 1;
  userSource = s;
  if (part == syncSource) return 0;
  syncSource = part;
  return 1;
}

std::uint16_t CsyncOut::setType(std::uint16_t v, std::uint16_t part) {
  if (v > 1 || part > 1) return 2;
  if (v == syncType[part]) return 0;
  syncType[part] = v;
  return 1;
}

std::uint16_t CsyncOut::setTypeTrig(std::uint16_t v, std::uint16_t part) {
  if (v > 1 || part > 1) return 2;
  if (v == syncTypeTrig[part]) return 0;
  syncTypeTrig[part] = v;
  return 1;
}

std::uint16_t CsyncOut::setPosition(std::uint32_t p, std::uint16_t part) {
  if (part > 1) return 2;
  if (p == syncPosition[part]) return 0;
  syncPosition[part] = p;
  return 1;
}

/*
 * Sizes memory segments for short waves and fills them by copying one period. setSegLen picks a
 * length, and the two prepareShortWaveBuff overloads fill a buffer in place or into a second
 * buffer; neither reads object state.
 */
#include "firmware/waveunits/CArbWaveBase.h"

#include <algorithm>

#include "firmware/instrument/DevApi.h"

std::uint32_t CArbWaveBase::GetArbMemCapacity() { return dev_GetArbMemSize(); }

std::uint32_t CArbWaveBase::setSegLen(std::uint32_t len) {
  // Lengths from 192 on, and 0, need no repetition and come back unchanged.
  if (len >= kMinSegLen || len == 0) return len;
  // Example len 50: ceil(192 / 50) x 50 = 200; then 250, 300 and 350 are not multiples of 16, and
  // 400 is, so 400 is returned.
  std::uint32_t segLen = (kMinSegLen + len - 1) / len * len;  // ceil(192 / len) periods
  while (segLen % kSegLenStep != 0) segLen += len;
  return segLen;
}

void CArbWaveBase::prepareShortWaveBuff(std::uint32_t len, std::uint32_t segLen, std::uint32_t reps,
                                        std::span<std::uint16_t> buf) {
  const std::uint64_t size = buf.size();
  const auto put = [&](std::uint64_t at, std::uint16_t value) {
    if (at < size) buf[at] = value;
  };
  if (len == 0 || len > size) return;
  const std::uint64_t periods = std::uint64_t{reps} * len;
  // The periods 1 .. reps - 1 and the extra one at reps x len.
  for (std::uint64_t at = len; at < periods + len && at < size; at += len) {
    for (std::uint32_t j = 0; j < len; ++j) put(at + j, buf[j]);
  }
  // With len equal to the buffer size, no sample buf[len] exists to serve as the idle value.
  if (std::uint64_t{len} >= size) return;
  const std::uint16_t idle = buf[len];
  for (std::uint64_t at = periods + len; at < periods + segLen && at < size; ++at) buf[at] = idle;
}

void CArbWaveBase::prepareShortWaveBuff(std::uint32_t len, std::uint32_t segLen, std::uint32_t reps,
                                        std::span<const std::uint16_t> src, std::span<std::uint16_t> dst) {
  if (len == 0 || len > src.size()) return;
  // The count of copied samples is clamped to dst, so an oversized reps never writes past it.
  const std::uint64_t periods = std::min<std::uint64_t>(std::uint64_t{reps} * len, dst.size());
  for (std::uint64_t at = 0; at < periods; ++at) dst[at] = src[at % len];
  const std::uint64_t end = std::min<std::uint64_t>(segLen, dst.size());
  for (std::uint64_t at = periods; at < end; ++at) dst[at] = src[0];
}

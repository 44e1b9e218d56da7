// The adapter's staging buffer: two equal parts of 2 x capacity words each.
#include "firmware/wavemem/CDwlAdapter.h"

// A request for the current capacity keeps the allocation and its old words, and only rewinds the
// active part and both fills. Any other size frees first, so n of 0 leaves no buffer, and the new
// 4 x n words hold both parts of 2 x n words each.
void CDwlAdapter::WavBuff::Alloc(std::uint32_t n, DatType type) {
  if (n == capacity) {
    actPart = 0;
    fill = {0, 0};
  } else {
    Free();
    if (n > 0) {
      // Zero-filled, so no stale heap word can ever reach the memory.
      data = std::make_unique<std::uint16_t[]>(4 * static_cast<std::size_t>(n));
      partBytes = 4 * n;
      capacity = n;
    }
  }
  datType = type;
}

void CDwlAdapter::WavBuff::Free() {
  data.reset();
  partBytes = 0;
  capacity = 0;
  actPart = 0;
  fill = {0, 0};
}

std::uint16_t* CDwlAdapter::WavBuff::SubBuff(std::uint16_t part) const {
  if (!data) return nullptr;
  // Part 1 starts partBytes / 2 = 2 x capacity words after part 0; capacity 512 puts it at word
  // 1024.
  return data.get() + static_cast<std::size_t>(part) * (partBytes / sizeof(std::uint16_t));
}

std::uint16_t* CDwlAdapter::WavBuff::GetDatStart(std::uint16_t part, std::uint16_t idx) const {
  std::uint16_t* start = SubBuff(part);
  if (!start) return nullptr;
  switch (datType) {
    case DT_SEPARATE:
      return start + static_cast<std::size_t>(idx) * capacity;
    case DT_COMBINED:
      return idx == 0 ? start + 16 : start;
    default:
      return start;
  }
}

std::uint16_t* CDwlAdapter::WavBuff::GetWrPtr(std::uint16_t idx) const {
  std::uint16_t* start = GetDatStart(actPart, idx);
  if (!start) return nullptr;
  const std::uint32_t f = fill[idx];
  switch (datType) {
    case DT_SEPARATE:
      return start + f;
    case DT_COMBINED:
      // Fill f of a pair index lands in its half of group f / 16: f = 20 gives 32 + 4 = 36 words
      // past the index's start.
      return start + (f / 16) * 32 + f % 16;
    default:
      return start + static_cast<std::size_t>(f) * 2;
  }
}

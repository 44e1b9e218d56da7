#include "firmware/instrument/CCouple.h"

#include <cmath>

#include "firmware/instrument/CouplingOffset.h"

namespace {

// Steps that move the parts past the fine window are taken as a new coarse offset.
constexpr std::int64_t kFineWindow = 79;

using coupling_offset::fits16;

}  // namespace

void CCouple::init(std::uint16_t level) {
  if (level == kKeepLevel) return;
  *this = CCouple(kKeepLevel);
}

std::uint16_t CCouple::setState(std::uint16_t s) {
  if (s > 1) return 2;
  if (s == state) return 0;
  state = s;
  return 1;
}

std::uint16_t CCouple::setSkew(double s) {
  if (!(s >= -kMaxSkew && s <= kMaxSkew)) return 2;
  if (s == skew) return 0;
  skew = s;
  return 1;
}

std::uint16_t CCouple::setOffset(std::int32_t o) { return coupling_offset::store(offset, prevOffset, o); }

std::uint16_t CCouple::coarseOffset(std::int64_t b) {
  const double q = static_cast<double>(b) / 16.0;
  const auto e = static_cast<std::int64_t>(q > 0 ? std::floor(q) : -std::floor(-q + 0.5));
  startAddOffs = static_cast<std::int32_t>(16 * e);
  realFastNb = static_cast<std::int16_t>((b - 16 * e) / 4);  // |b - 16e| <= 15
  fastOffsNb = realFastNb;
  return 1;
}

std::uint16_t CCouple::setHWOffset() {
  // Computed in 64 bits: the offsets reach the memory capacity.
  const std::int64_t b = -static_cast<std::int64_t>(offset);
  // The fine path is chosen by the sum of the new and the previous offset.
  const std::int64_t sum = static_cast<std::int64_t>(offset) + prevOffset;
  if (sum < -kFineWindow || sum > kFineWindow) return coarseOffset(b);
  const std::int64_t n = (b - startAddOffs) / 4;
  const std::int64_t fast = n - realFastNb;
  // A fine position the 16-bit counts cannot hold takes the coarse path.
  if (!fits16(n) || !fits16(fast)) return coarseOffset(b);
  fastOffsNb = static_cast<std::int16_t>(fast);
  realFastNb = static_cast<std::int16_t>(n);
  return 2;
}

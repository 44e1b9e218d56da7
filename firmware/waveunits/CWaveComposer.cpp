/*
 * The composer keeps one set of shape parameters for each of a part's two channels and checks
 * every new value. Setters return 0 when the value is unchanged, 2 when it is out of range, and
 * otherwise store it and return 1. Init resets both slots and the shared point count. The count
 * and finish queries read the channel's writer and answer kNoWriter or false when there is none.
 */
#include "firmware/waveunits/CWaveComposer.h"

#include "firmware/wavemem/IDwlArbMem.h"

namespace {

// The setters' rule: 0 when the value is the stored one, 2 when out of range, else the
// value is stored and 1.
template <typename T>
std::uint16_t SetChecked(T& field, T value, bool inRange) {
  // Equality is tested first, so repeating an out-of-range value still returns 0.
  if (field == value) return 0;
  if (!inRange) return 2;
  field = value;
  return 1;
}

}  // namespace

// When shapeToo is false the shape is kept and every other field returns to its default.
void CWaveComposer::STChannelParams::Reset(bool shapeToo) {
  if (shapeToo) shape = kSine;
  hiLevel = CWaveWriter::MaxUserHiVal;
  loLevel = CWaveWriter::MinUserLoVal;
  cycles.fill(1);
  sqrDutyCycle = 50;
  triDutyCycle = 50;
  sinPhase = 0;
  sincZCross = 8;
  gaussExp = 200;
  expExp = 680.0f;
}

CWaveComposer::CWaveComposer(std::uint32_t part) : m_part(part) {}

CWaveComposer::~CWaveComposer() = default;

void CWaveComposer::Init(std::uint32_t part, ILogger* logger) {
  m_part = part;
  m_logger = logger;
  m_dwlMode = 3;
  m_modeFlags = 0;
  DoResetParams(0, true);
  DoResetParams(1, true);
}

void CWaveComposer::DoResetParams(std::uint8_t index, bool shapeToo) {
  // The point count is shared, so resetting either slot also resets it.
  m_numPoints = kDefaultPoints;
  m_params[index & 1].Reset(shapeToo);
}

std::uint16_t CWaveComposer::SetNumOfPoints(std::uint32_t points) {
  // Zero is accepted. Otherwise the count must be at least kMinPoints and a multiple of 16: 1000
  // fails (remainder 8), while 1008 passes if it reaches kMinPoints.
  return SetChecked(m_numPoints, points, points == 0 || (points >= kMinPoints && points % 16 == 0));
}

std::uint16_t CWaveComposer::SetShape(std::uint16_t shape, std::uint16_t channel) {
  return SetChecked(Params(channel).shape, static_cast<std::int32_t>(shape), shape < kNumShapes);
}

std::uint16_t CWaveComposer::SetNumCycles(std::uint32_t cycles, std::uint16_t shape, std::uint16_t channel) {
  if (shape >= kNumShapes) return 2;
  // Zero cycles are never allowed, and noise takes exactly one.
  const bool inRange = cycles != 0 && (shape != kNoise || cycles == 1);
  return SetChecked(Params(channel).cycles[shape], cycles, inRange);
}

std::uint32_t CWaveComposer::DoGetNumCycles(std::uint16_t shape, std::uint8_t index) const {
  // An unknown shape reads as 0.
  return shape < kNumShapes ? m_params[index & 1].cycles[shape] : 0;
}

std::uint16_t CWaveComposer::SetWavHiLevel(std::int32_t level, std::uint16_t channel) {
  // Each level is checked only against the full user range; hi above lo is not enforced.
  return SetChecked(Params(channel).hiLevel, level,
                    level >= CWaveWriter::MinUserLoVal && level <= CWaveWriter::MaxUserHiVal);
}

std::uint16_t CWaveComposer::SetWavLoLevel(std::int32_t level, std::uint16_t channel) {
  return SetChecked(Params(channel).loLevel, level,
                    level >= CWaveWriter::MinUserLoVal && level <= CWaveWriter::MaxUserHiVal);
}

std::uint16_t CWaveComposer::SetSinPhase(std::int32_t degrees, std::uint16_t channel) {
  // Example: -90 % 360 = -90, then +360 gives 270; 720 gives 0. Every result lies in 0 .. 359.
  std::int32_t reduced = degrees % 360;  // the sign of the dividend
  if (reduced < 0) reduced += 360;
  return SetChecked(Params(channel).sinPhase, reduced, true);
}

std::uint16_t CWaveComposer::SetSqrDutyCycle(std::uint16_t duty, std::uint16_t channel) {
  return SetChecked(Params(channel).sqrDutyCycle, duty, duty <= 100);
}

std::uint16_t CWaveComposer::SetTriDutyCycle(std::uint16_t duty, std::uint16_t channel) {
  return SetChecked(Params(channel).triDutyCycle, duty, duty <= 100);
}

std::uint16_t CWaveComposer::SetSincZCross(std::int32_t crossings, std::uint16_t channel) {
  return SetChecked(Params(channel).sincZCross, crossings, crossings >= 1);
}

std::uint16_t CWaveComposer::SetGaussExp(std::int32_t exponent, std::uint16_t channel) {
  return SetChecked(Params(channel).gaussExp, exponent, exponent >= 1 && exponent <= 5500);
}

std::uint16_t CWaveComposer::SetExponentialExp(float exponent, std::uint16_t channel) {
  // A NaN fails both the equality and the range test, so it returns 2.
  return SetChecked(Params(channel).expExp, exponent, exponent >= -8000.0f && exponent <= 8000.0f);
}

std::uint32_t CWaveComposer::GetCurrCount(std::uint16_t channel) const {
  const auto& w = m_writer[ChanIndex(channel)];
  // A channel without a writer reads kNoWriter.
  return w ? w->CurrPointIdx() : kNoWriter;
}

bool CWaveComposer::IsFinished(std::uint16_t channel) const {
  const auto& w = m_writer[ChanIndex(channel)];
  // A channel without a writer is never finished.
  return w && w->IsFinished();
}

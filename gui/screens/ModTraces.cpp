// The modulation screen's preview pictures, drawn at compile time from the signal each
// one names, and the choice of the two pictures of a type.
#include "gui/screens/ModTraces.h"

#include <array>

#include "gui/screens/ModCnfState.h"
#include "gui/screens/PictureMath.h"

namespace modtraces {

using picture_math::expOf;
using picture_math::kCentre;
using picture_math::kPi;
using picture_math::kTop;
using picture_math::sample;
using picture_math::sinOf;

// Shapes return values from -1 to 1, so kCentre + kFull * v puts 1 at kTop and -1 the same
// distance below the centre.
constexpr double kFull = kTop - kCentre;  // the largest swing around the centre
constexpr int kPoints = kStdPicturePoints;

// The values double as row and column indexes: the carrier-shape tables below are ordered sine,
// triangle, square, and the AM tables are ordered sine, triangle, square, ramp.
enum Shape { kSine = 0, kTriangle = 1, kSquare = 2, kRamp = 3 };

// Takes the part after the point by truncating through long, e.g. 2.75 gives 0.75. Every phase
// this file passes is non-negative, so the result lies in [0, 1).
constexpr double fraction(double cycles) { return cycles - static_cast<double>(static_cast<long>(cycles)); }

// One of the carrier or modulating shapes at a phase in cycles, from -1 to 1; each
// starts at its centre (the square high) and rises.
constexpr double shapeAt(int shape, double cycles) {
  const double f = fraction(cycles);
  switch (shape) {
    case kTriangle:
      // Triangle trace: f 0 gives 0, 0.25 gives 1, 0.5 gives 0, 0.75 gives -1, and it climbs back
      // toward 0 at 1.
      return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4;
    case kSquare:
      return f < 0.5 ? 1.0 : -1.0;
    case kRamp:
      // Ramp rises from 0 to 1 over the first half, then jumps to -1 and rises back toward 0.
      return f < 0.5 ? 2 * f : 2 * f - 2;
    default:
      // Any shape value not listed, including kSine, draws a sine.
      return sinOf(2 * kPi * f);
  }
}

// Samples f at t = i / kPoints, so t runs over [0, 1) and never reaches 1. A shape with whole
// cycles therefore ends one step before it repeats its first sample.
template <class F>
constexpr StdPicture draw(F f) {
  StdPicture p{};
  for (int i = 0; i < kPoints; ++i)
    p[static_cast<std::size_t>(i)] = sample(kCentre + kFull * f(i / double(kPoints)));
  return p;
}

// A plain carrier of eight cycles.
constexpr StdPicture carrier(int shape) {
  // 8 * t gives eight whole cycles over the width.
  return draw([shape](double t) { return shapeAt(shape, 8 * t); });
}

// An AM modulating signal: one period, nine tenths of the swing.
constexpr StdPicture amSignal(int shape) {
  // The 0.9 leaves a margin above and below; the static_assert further down checks the square's
  // first sample against this scale.
  return draw([shape](double t) { return 0.9 * shapeAt(shape, t); });
}

// A carrier of 16 cycles under the envelope of one period of the modulating shape.
constexpr StdPicture amCarrier(int modulation, int shape) {
  // The envelope 0.55 + 0.45 * m runs from 0.1 (m = -1) to 1.0 (m = 1), so the carrier never
  // shrinks to a flat line.
  return draw([=](double t) { return (0.55 + 0.45 * shapeAt(modulation, t)) * shapeAt(shape, 16 * t); });
}

// A carrier swept from 3 to 24 cycles per width (or back).
constexpr StdPicture swept(int shape, bool down) {
  return draw([=](double t) {
    // The cycle rate is the derivative: 3 + 21t going up, from 3 to 24, and 24 - 21t going down.
    // Both directions complete 13.5 cycles in total.
    const double cycles = down ? 24 * t - 10.5 * t * t : 3 * t + 10.5 * t * t;
    return shapeAt(shape, cycles);
  });
}

constexpr StdPicture linearRamp(bool down) {
  // Up runs from -0.9 toward 0.9 and down the reverse; like every draw picture, it stops one step
  // short of the end value.
  return draw([down](double t) { return 0.9 * (down ? 1 - 2 * t : 2 * t - 1); });
}

constexpr double kExpRate = 4.0;
constexpr StdPicture fallingExponential() {
  StdPicture p{};
  for (int i = 0; i < kPoints; ++i) {
    // e is 1 at i = 0 and 0 at i = kPoints - 1, so both ends are hit exactly. Halfway, e = 1 /
    // (e^2 + 1), about 0.12, so the curve has already fallen most of the way.
    const double e = (expOf(kExpRate * (kPoints - 1 - i) / (kPoints - 1)) - 1) / (expOf(kExpRate) - 1);
    // Unlike the centred pictures, this one spans from 1 up to kTop.
    p[static_cast<std::size_t>(i)] = sample(1 + (kTop - 1) * e);
  }
  return p;
}

// A chirp pulse over the middle of the picture: the frequency from 3 to 21 cycles per
// pulse (or back), the amplitude from 15 % to full (or back); flat outside the pulse.
constexpr int kPulseStart = 16;
// The pulse covers samples 16 to 239, 224 samples in all.
constexpr int kPulseEnd = 240;
constexpr StdPicture chirp(int shape, bool down, bool ampDown) {
  StdPicture p{};
  for (int i = 0; i < kPoints; ++i) {
    double v = 0;
    // Samples outside the pulse keep v = 0 and are drawn at the centre.
    if (i >= kPulseStart && i < kPulseEnd) {
      const double t = (i - kPulseStart) / double(kPulseEnd - kPulseStart);
      // The rate is 3 + 18t up and 21 - 18t down; both give 12 cycles across the pulse.
      const double cycles = down ? 21 * t - 9 * t * t : 3 * t + 9 * t * t;
      const double amplitude = ampDown ? 1 - 0.85 * t : 0.15 + 0.85 * t;
      v = amplitude * shapeAt(shape, cycles);
    }
    p[static_cast<std::size_t>(i)] = sample(kCentre + kFull * v);
  }
  return p;
}

// The data bits the keyed pictures show, one per eighth of the picture.
constexpr std::array<int, 8> kBits = {0, 1, 1, 0, 1, 0, 0, 1};
// The number of samples per bit. kBits.size() is 8, so 256 points give 32.
constexpr int kSlot = kPoints / static_cast<int>(kBits.size());

constexpr StdPicture keyingSignal() {
  // t * 8 lies in [0, 8), so the index is 0 to 7. A 1 bit is drawn at +0.8 and a 0 bit at -0.8.
  return draw([](double t) { return kBits[static_cast<std::size_t>(t * kBits.size())] != 0 ? 0.8 : -0.8; });
}

enum class Keying { kFrequency, kAmplitude, kPhase };

// A carrier keyed by the bits: two or four cycles per bit, full or a third of the
// amplitude, or half a cycle of phase; the phase runs on across the bits.
constexpr StdPicture keyed(int shape, Keying keying) {
  StdPicture p{};
  // The phase is accumulated, not computed from i, so a change of rate at a bit edge continues
  // from the current phase instead of jumping.
  double cycles = 0;
  for (int i = 0; i < kPoints; ++i) {
    const bool one = kBits[static_cast<std::size_t>(i / kSlot)] != 0;
    double v = 0;
    switch (keying) {
      case Keying::kFrequency:
        // Each sample is taken before the phase advances, so the picture starts at phase 0.
        v = shapeAt(shape, cycles);
        cycles += (one ? 4.0 : 2.0) / kSlot;
        break;
      case Keying::kAmplitude:
        v = (one ? 1.0 : 0.35) * shapeAt(shape, cycles);
        cycles += 3.0 / kSlot;
        break;
      case Keying::kPhase:
        // Adding half a cycle inverts a sine for 1 bits; the carrier itself runs at two cycles per
        // bit.
        v = shapeAt(shape, cycles + (one ? 0.5 : 0.0));
        cycles += 2.0 / kSlot;
        break;
    }
    p[static_cast<std::size_t>(i)] = sample(kCentre + kFull * v);
  }
  return p;
}

// These are compile-time checks: the sine starts at the centre, 8192, and the square starts high
// at 16383.
static_assert(carrier(kSine)[0] == 8192 && carrier(kSquare)[0] == 16383);
static_assert(amSignal(kSquare)[0] == sample(kCentre + 0.9 * kFull));
// The first bit is 0 and the second is 1, so the signal sits below the centre in slot 0 and above
// it in slot 1.
static_assert(keyingSignal()[0] < 8192 && keyingSignal()[kSlot] > 8192);

// The constellation's background: a dotted grid every 21 pixels around the axes, which
// cross where the middle symbols of the PSK and QAM pictures lie.
constexpr int kAxisX = 49;
constexpr int kAxisY = 52;
constexpr int kGridStep = 21;
constexpr std::uint8_t kAxisIndex = 132;  // light grey
constexpr std::uint8_t kGridIndex = 128;  // middle grey

// Pixels are palette indexes in rows of kConstellationSize; 0 is the default wherever no line is
// drawn.
constexpr std::array<std::uint8_t, kConstellationSize * kConstellationSize> constellationBackground() {
  std::array<std::uint8_t, kConstellationSize * kConstellationSize> p{};
  for (int y = 0; y < kConstellationSize; ++y) {
    for (int x = 0; x < kConstellationSize; ++x) {
      std::uint8_t c = 0;
      // An exact multiple also gives remainder 0 when negative, so grid columns fall at 7, 28, 49,
      // 70 and 91, and grid rows at 10, 31, 52, 73 and 94.
      const bool gridX = (x - kAxisX) % kGridStep == 0;
      const bool gridY = (y - kAxisY) % kGridStep == 0;
      // Vertical grid lines are dotted on every third row, and horizontal ones on every third
      // column.
      if ((gridX && y % 3 == 0) || (gridY && x % 3 == 0)) c = kGridIndex;
      // Written after the grid, so the axes win where they cross it.
      if (x == kAxisX || y == kAxisY) c = kAxisIndex;
      p[static_cast<std::size_t>(y * kConstellationSize + x)] = c;
    }
  }
  return p;
}

// Built once at compile time; acgraph_mod points into it.
constexpr auto kConstellationPixels = constellationBackground();

}  // namespace modtraces

using modtraces::amCarrier;
using modtraces::amSignal;
using modtraces::carrier;
using modtraces::chirp;
using modtraces::keyed;
using modtraces::Keying;
using modtraces::swept;

// The header's extern declarations give these const objects external linkage; the constexpr
// drawers above build each one.
const StdPicture cwFM_SINE = carrier(modtraces::kSine);
const StdPicture cwFM_TRI = carrier(modtraces::kTriangle);
const StdPicture cwFM_SQ = carrier(modtraces::kSquare);

const StdPicture mwAM_sine = amSignal(modtraces::kSine);
const StdPicture mwAM_tri = amSignal(modtraces::kTriangle);
const StdPicture mwAM_square = amSignal(modtraces::kSquare);
const StdPicture mwAM_ramp = amSignal(modtraces::kRamp);

const StdPicture cwAMsinSINE = amCarrier(modtraces::kSine, modtraces::kSine);
const StdPicture cwAMsinTRI = amCarrier(modtraces::kSine, modtraces::kTriangle);
const StdPicture cwAMsinSQ = amCarrier(modtraces::kSine, modtraces::kSquare);
const StdPicture cwAMtriSINE = amCarrier(modtraces::kTriangle, modtraces::kSine);
const StdPicture cwAMtriTRI = amCarrier(modtraces::kTriangle, modtraces::kTriangle);
const StdPicture cwAMtriSQ = amCarrier(modtraces::kTriangle, modtraces::kSquare);
const StdPicture cwAMsqSINE = amCarrier(modtraces::kSquare, modtraces::kSine);
const StdPicture cwAMsqTRI = amCarrier(modtraces::kSquare, modtraces::kTriangle);
const StdPicture cwAMsqSQ = amCarrier(modtraces::kSquare, modtraces::kSquare);
const StdPicture cwAMrampSINE = amCarrier(modtraces::kRamp, modtraces::kSine);
const StdPicture cwAMrampTRI = amCarrier(modtraces::kRamp, modtraces::kTriangle);
const StdPicture cwAMrampSQ = amCarrier(modtraces::kRamp, modtraces::kSquare);

const StdPicture cwSWP_SINEup = swept(modtraces::kSine, false);
const StdPicture cwSWP_SINEd = swept(modtraces::kSine, true);
const StdPicture cwSWP_TRIup = swept(modtraces::kTriangle, false);
const StdPicture cwSWP_TRId = swept(modtraces::kTriangle, true);
const StdPicture cwSWP_SQup = swept(modtraces::kSquare, false);
const StdPicture cwSWP_SQd = swept(modtraces::kSquare, true);

const StdPicture dirSwpLinU = modtraces::linearRamp(false);
const StdPicture dirSwpLinD = modtraces::linearRamp(true);
const StdPicture wfmExpD = modtraces::fallingExponential();

const StdPicture wfmchFrUpAmpUp = chirp(modtraces::kSine, false, false);
const StdPicture wfmchFrUpAmpDwn = chirp(modtraces::kSine, false, true);
const StdPicture wfmchFrDwnAmpUp = chirp(modtraces::kSine, true, false);
const StdPicture wfmchFrDwnAmpDwn = chirp(modtraces::kSine, true, true);
const StdPicture wfmchFrUpAmpUpT = chirp(modtraces::kTriangle, false, false);
const StdPicture wfmchFrUpAmpDwnT = chirp(modtraces::kTriangle, false, true);
const StdPicture wfmchFrDwnAmpUpT = chirp(modtraces::kTriangle, true, false);
const StdPicture wfmchFrDwnAmpDwnT = chirp(modtraces::kTriangle, true, true);
const StdPicture wfmchFrUpAmpUpS = chirp(modtraces::kSquare, false, false);
const StdPicture wfmchFrUpAmpDwnS = chirp(modtraces::kSquare, false, true);
const StdPicture wfmchFrDwnAmpUpS = chirp(modtraces::kSquare, true, false);
const StdPicture wfmchFrDwnAmpDwnS = chirp(modtraces::kSquare, true, true);

const StdPicture cwFsk = keyed(modtraces::kSine, Keying::kFrequency);
const StdPicture wfmcwFSKtr = keyed(modtraces::kTriangle, Keying::kFrequency);
const StdPicture wfmcwFSKsq = keyed(modtraces::kSquare, Keying::kFrequency);
const StdPicture cwAsk = keyed(modtraces::kSine, Keying::kAmplitude);
const StdPicture wfmcwASKtr = keyed(modtraces::kTriangle, Keying::kAmplitude);
const StdPicture wfmcwASKsq = keyed(modtraces::kSquare, Keying::kAmplitude);
const StdPicture cwPsk = keyed(modtraces::kSine, Keying::kPhase);
// The keying signal is also the default modulation picture in _ModCnf_ChoosePreview.
const StdPicture mwFskH = modtraces::keyingSignal();

// Points to kConstellationSize * kConstellationSize palette indexes, which last for the whole
// program.
extern const std::uint8_t* const acgraph_mod = modtraces::kConstellationPixels.data();

namespace {

constexpr std::uint16_t kModCarrierOptions = 8;
constexpr std::uint16_t kModChirpOptions = 16;

// Pictures by carrier shape (sine, triangle, square).
using ByShape = std::array<const StdPicture*, 3>;
// Indexed by the clamped carrier shape.
const ByShape kModPlain = {&cwFM_SINE, &cwFM_TRI, &cwFM_SQ};
// Indexed [modulation shape][carrier shape].
const std::array<ByShape, 4> kModAm = {{{&cwAMsinSINE, &cwAMsinTRI, &cwAMsinSQ},
                                        {&cwAMtriSINE, &cwAMtriTRI, &cwAMtriSQ},
                                        {&cwAMsqSINE, &cwAMsqTRI, &cwAMsqSQ},
                                        {&cwAMrampSINE, &cwAMrampTRI, &cwAMrampSQ}}};
const std::array<const StdPicture*, 4> kModAmSignal = {&mwAM_sine, &mwAM_tri, &mwAM_square, &mwAM_ramp};
// FM uses the standard waveforms' pictures as its modulating signals.
const std::array<const StdPicture*, 4> kModFmSignal = {&wfmSine, &wfmTri, &wfmSquare, &wfmRamp};
// Indexed [down][carrier shape].
const std::array<ByShape, 2> kModSwept = {
    {{&cwSWP_SINEup, &cwSWP_TRIup, &cwSWP_SQup}, {&cwSWP_SINEd, &cwSWP_TRId, &cwSWP_SQd}}};
// By frequency direction, then amplitude direction.
const std::array<std::array<ByShape, 2>, 2> kModChirp = {{
    {{{&wfmchFrUpAmpUp, &wfmchFrUpAmpUpT, &wfmchFrUpAmpUpS},
      {&wfmchFrUpAmpDwn, &wfmchFrUpAmpDwnT, &wfmchFrUpAmpDwnS}}},
    {{{&wfmchFrDwnAmpUp, &wfmchFrDwnAmpUpT, &wfmchFrDwnAmpUpS},
      {&wfmchFrDwnAmpDwn, &wfmchFrDwnAmpDwnT, &wfmchFrDwnAmpDwnS}}},
}};
const ByShape kModFsk = {&cwFsk, &wfmcwFSKtr, &wfmcwFSKsq};
const ByShape kModAsk = {&cwAsk, &wfmcwASKtr, &wfmcwASKsq};

// Any value outside 0 to count - 1 falls back to 0, e.g. -1 or 3 with count 3 gives 0, the sine.
std::size_t _ModCnf_Index(int value, std::size_t count) {
  return value >= 0 && static_cast<std::size_t>(value) < count ? static_cast<std::size_t>(value) : 0;
}

}  // namespace

ModPreviewChoice _ModCnf_ChoosePreview(std::uint8_t type, int carrierShape, int modulation, bool down,
                                       bool ampDown) {
  using namespace modcnf;
  const std::size_t shape = _ModCnf_Index(carrierShape, 3);
  const StdPicture* cw = nullptr;
  // FSK, FHOP, ASK, AHOP, PSK and QAM never replace this, so they all show the keying signal.
  const StdPicture* signal = &mwFskH;
  switch (type) {
    case kAm:
      // A modulation value outside 0 to 3 picks the sine row and the sine signal.
      cw = kModAm[_ModCnf_Index(modulation, 4)][shape];
      signal = kModAmSignal[_ModCnf_Index(modulation, 4)];
      break;
    case kFm:
      cw = kModPlain[shape];
      signal = kModFmSignal[_ModCnf_Index(modulation, 4)];
      break;
    case kSweep:
      // Modulation 0 picks the linear ramp; any other value, negative ones included, picks an
      // exponential.
      cw = kModSwept[down ? 1 : 0][shape];
      if (modulation == 0)
        signal = down ? &dirSwpLinD : &dirSwpLinU;
      else
        signal = down ? &wfmExpD : &wfmExpU;
      break;
    case kChirp:
      // A chirp has no separate modulating signal: a null pointer, 0 points and the chirp's option
      // count.
      return {kModChirp[down ? 1 : 0][ampDown ? 1 : 0][shape]->data(), nullptr, 0, kModChirpOptions};
    case kFsk:
    case kFhop:
      cw = kModFsk[shape];
      break;
    case kAsk:
    case kAhop:
      cw = kModAsk[shape];
      break;
    case kPsk:
      // PSK and QAM ignore the carrier shape and always use a sine picture.
      cw = &cwPsk;
      break;
    case kQam:
      cw = &cwAsk;
      break;
    default:
      // An unknown type gets the plain carrier with the flat wfmDC picture, measured in
      // kDcPicturePoints rather than kStdPicturePoints.
      return {kModPlain[shape]->data(), wfmDC.data(), kDcPicturePoints, kModCarrierOptions};
  }
  // Both pointers refer to pictures defined in this file or the standard set, so the caller may
  // keep them.
  return {cw->data(), signal->data(), kStdPicturePoints, kModCarrierOptions};
}

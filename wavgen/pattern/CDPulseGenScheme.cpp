// The pulse scheme: one period of the pulse as level/dwell sections, its two levels, the
// conflicts between the pulse times and the normalisation to the pattern's least dwell.
#include <cmath>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/pattern/CDPulseGen.h"

namespace KavorElectronics::WavGen {

namespace {

// Level indices used as the from/to pair of each section; CalcWaveScheme stores the base level in
// levels[0] and the pulse level in levels[1].
constexpr uint8_t kBase = 0;
constexpr uint8_t kPulse = 1;

// The time of a pulse quantity: the stored time, or percent x period / 100.
double PulseTime(uint32_t conf, double time, float percent, double period) {
  // Any conf other than PERCent returns the stored time unchanged; with PERCent, 25 % of an 8 µs
  // period gives 25 × 8 / 100 = 2 µs.
  return conf == CDPulseGen::PERCent ? static_cast<double>(percent) * period / 100.0 : time;
}

// RaisedTo lifts a section to at least the minimum dwell m, and NotNegative only clamps it at
// zero.
double RaisedTo(double v, double m) { return v < m ? m : v; }
double NotNegative(double v) { return v < 0.0 ? 0.0 : v; }

// One linear pulse: the leading edge, the top and the trailing edge.
void AddLinearPulse(CDPulseGen::WaveScheme& s, double lead, double top, double trail) {
  // A section is (from level, to level, dwell): base to pulse is the leading edge, pulse to pulse
  // the flat top, pulse to base the trailing edge.
  s.Add(kBase, kPulse, lead);
  s.Add(kPulse, kPulse, top);
  s.Add(kPulse, kBase, trail);
}

}  // namespace

// Every pulse time goes through PulseTime, so confType_ decides for all five at once whether the
// stored time or the percentage of period_ is used.
double CDPulseGen::Width() const { return PulseTime(confType_, widthTm_, widthPct_, period_); }
double CDPulseGen::Delay() const { return PulseTime(confType_, delayTm_, delayPct_, period_); }
double CDPulseGen::DoubleDelay() const { return PulseTime(confType_, doubleDelayTm_, doubleDelayPct_, period_); }
double CDPulseGen::Lead() const { return PulseTime(confType_, leadTm_, leadPct_, period_); }
double CDPulseGen::Trail() const { return PulseTime(confType_, trailTm_, trailPct_, period_); }

// Returns 0 or a conflict row; an unknown pulseMode_ keeps kRowBadPulseMode and leaves only the
// levels set, with no sections.
uint16_t CDPulseGen::CalcWaveScheme(WaveScheme& s) const {
  uint16_t row = kRowBadPulseMode;
  s.Reset();
  // The levels are written before any builder runs, so they are set even when the pulse mode
  // matches no case.
  CalcAdjsutLevels(s.levels[0], s.levels[1]);
  // Every tranState_ other than FAST, SYMMetrical included, takes the linear builders with edge
  // sections.
  const bool fast = tranState_ == FAST;
  switch (pulseMode_) {
    case SINGle:
      row = fast ? CalcFastSinglePulseScheme(s) : CalcLinearSinglePulseScheme(s);
      break;
    case DELayed:
      row = fast ? CalcFastDelayedPulseScheme(s) : CalcLinearDelayedPulseScheme(s);
      break;
    case DOUBle:
      row = fast ? CalcFastDoublePulseScheme(s) : CalcLinearDoublePulseScheme(s);
      break;
    default:
      break;
  }
  // Normalisation also runs after a conflict, so no returned section is shorter than m.
  NormalizeWaveScheme(s);
  return row;
}

// Levels come from levelCtlType_ and then polarity_; with AOFFset, offset 1 and amplitude 2 (or
// -2, since fabs is used) give base 0 and pulse 2. An unknown control type leaves both at 0.
void CDPulseGen::CalcAdjsutLevels(float& base, float& pulse) const {
  double b = 0.0;
  double p = 0.0;
  switch (levelCtlType_) {
    case HLOW:
      b = lowLevel_;
      p = highLevel_;
      break;
    case AOFFset:
      b = static_cast<double>(offset_) - std::fabs(static_cast<double>(amplitude_)) / 2.0;
      p = static_cast<double>(offset_) + std::fabs(static_cast<double>(amplitude_)) / 2.0;
      break;
    case POSitive:
      b = 0.0;
      p = highLevel_;
      break;
    case NEGative:
      b = lowLevel_;
      p = 0.0;
      break;
    default:
      break;
  }
  // COMPlement swaps base and pulse, INVerted negates both (base 0 and pulse 2 become -0 and -2),
  // and any other polarity keeps them.
  if (polarity_ == COMPlement) {
    const double t = b;
    b = p;
    p = t;
  } else if (polarity_ == INVerted) {
    b = -b;
    p = -p;
  }
  base = static_cast<float>(b);
  pulse = static_cast<float>(p);
}

// Each edge dwell is the edge time divided by 0.8, so 8 ns gives 10 ns. The top is w - (lead +
// trail) / 2: width 100, lead 10 and trail 20 give a top of 85. Width 10 with lead = trail = 20
// gives -10, so the top becomes 0 and kRowEdgesOverWidth is returned.
uint16_t CDPulseGen::CalcLinPulseTimes(double& lead, double& top, double& trail) const {
  lead = Lead() / 0.8;
  // SYMMetrical reuses the lead dwell and ignores Trail().
  trail = tranState_ == SYMMetrical ? lead : Trail() / 0.8;
  const double w = Width();
  top = (w + w - lead - trail) / 2.0;
  if (top < 0.0) {
    top = 0.0;
    return kRowEdgesOverWidth;
  }
  return 0;
}

uint16_t CDPulseGen::CalcFastSinglePulseScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  const double w = RaisedTo(Width(), m);
  const double rest = period_ - w;
  s.count = 0;
  s.Add(kPulse, kPulse, w);
  s.Add(kBase, kBase, RaisedTo(rest, m));
  // Only an overrun beyond m is a conflict: with m 1, period 10 and width 10.5, rest is -0.5 and
  // the base section is still raised to 1.
  return rest < -m ? kRowSingleOverPeriod : 0;
}

uint16_t CDPulseGen::CalcFastDelayedPulseScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  const double d = RaisedTo(Delay(), m);
  const double w = RaisedTo(Width(), m);
  const double rest = period_ - d - w;
  s.count = 0;
  s.Add(kBase, kBase, d);
  s.Add(kPulse, kPulse, w);
  // Unlike the single and double fast schemes, rest is only clamped at 0, and normalisation then
  // removes a zero rest section.
  s.Add(kBase, kBase, NotNegative(rest));
  return rest < -m ? kRowSingleOverPeriod : 0;
}

uint16_t CDPulseGen::CalcFastDoublePulseScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  const double w = RaisedTo(Width(), m);
  const double g = RaisedTo(DoubleDelay(), m);
  // With period 10, width 3 and gap 2, rest is 10 - 3 - 2 - 3 = 2.
  const double rest = period_ - w - g - w;
  s.count = 0;
  s.Add(kPulse, kPulse, w);
  s.Add(kBase, kBase, g);
  s.Add(kPulse, kPulse, w);
  s.Add(kBase, kBase, RaisedTo(rest, m));
  return rest < -m ? kRowDoubleOverPeriod : 0;
}

uint16_t CDPulseGen::CalcLinearSinglePulseScheme(WaveScheme& s) const {
  double lead = 0, top = 0, trail = 0;
  uint16_t row = CalcLinPulseTimes(lead, top, trail);
  const double rest = period_ - lead - top - trail;
  // A conflict from CalcLinPulseTimes takes precedence. Here there is no -m tolerance, so period
  // 100 with lead 10, top 85 and trail 20 reports kRowSingleOverPeriod, and the rest section of 0
  // is dropped later.
  if (row == 0 && rest < 0.0) row = kRowSingleOverPeriod;
  s.count = 0;
  AddLinearPulse(s, lead, top, trail);
  s.Add(kBase, kBase, NotNegative(rest));
  return row;
}

uint16_t CDPulseGen::CalcLinearDelayedPulseScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  // In PERCent mode any delay above 0 % counts; in time mode the stored delay must exceed m.
  // Without a delay, the first base section lasts exactly m.
  const bool noDelay = confType_ == PERCent ? !(delayPct_ > 0.0f) : !(delayTm_ > m);
  const double d = noDelay ? m : Delay();
  double lead = 0, top = 0, trail = 0;
  uint16_t row = CalcLinPulseTimes(lead, top, trail);
  const double rest = period_ - d - lead - top - trail;
  // LessOrAlmostEqual lets rest reach -m within its float tolerance before the conflict is
  // reported.
  if (row == 0 && !LessOrAlmostEqual(-m, rest)) row = kRowDelayedOverPeriod;
  s.count = 0;
  s.Add(kBase, kBase, d);
  AddLinearPulse(s, lead, top, trail);
  s.Add(kBase, kBase, NotNegative(rest));
  return row;
}

uint16_t CDPulseGen::CalcLinearDoublePulseScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  // The gap is not raised to m here; a short gap is rounded to m or removed by
  // NormalizeWaveScheme.
  const double g = DoubleDelay();
  double lead = 0, top = 0, trail = 0;
  uint16_t row = CalcLinPulseTimes(lead, top, trail);
  const double rest = period_ - lead - top - trail - g - lead - top - trail;
  if (row == 0 && rest < -m) row = kRowDoubleOverPeriod;
  s.count = 0;
  AddLinearPulse(s, lead, top, trail);
  s.Add(kBase, kBase, g);
  AddLinearPulse(s, lead, top, trail);
  s.Add(kBase, kBase, NotNegative(rest));
  return row;
}

void CDPulseGen::NormalizeWaveScheme(WaveScheme& s) const {
  const double m = consts_.MinPattDwell();
  const uint16_t n = s.count;
  uint16_t i = 0;
  for (uint16_t step = 0; step < n && i < s.count; ++step) {
    // A section shorter than m becomes m when it is at least m / 2, otherwise 0. With m = 1,
    // dwells {0.6, 0.3, 2} become {1, 2}.
    if (s.dwell[i] < m) s.dwell[i] = s.dwell[i] >= m / 2.0 ? m : 0.0;
    if (s.dwell[i] == 0.0) {
      // Removal shifts the tail down one place, so i stays on the moved-in section; step bounds
      // the loop by the starting count while count shrinks.
      for (uint16_t k = i; k + 1 < s.count; ++k) {
        s.dwell[k] = s.dwell[k + 1];
        s.pair[k] = s.pair[k + 1];
      }
      --s.count;
    } else {
      ++i;
    }
  }
}

}  // namespace KavorElectronics::WavGen

// The hardware codes of a part derived from the instrument image: sequencer modes,
// operating mode, trigger source, smart-trigger type and numbers, slope type and jump
// mode. Pure decisions over the image and the cache; no hardware is written.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/Csettings.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

// Mode passed to generatorUnit when the repetition period of the design is asked for.
constexpr std::uint16_t kModulationMode = 4;

// F, R, A and N are the cached function, run and advance modes and the sequencer count of the
// part.
struct SeqInputs {
  std::uint16_t F, R, A;
  std::uint32_t N;
  std::uint16_t C;      // control source (forced 0 in the coupled variant)
  std::uint16_t J;      // jump source
  bool arm;             // arm state on
  bool slave;           // inter-instrument coupling status 2 or 4
  bool onceCountIsOne;  // the test of the F = 3, R = 1/2, A = 1 rows
  bool coupledVariant;
};

// An unmatched result keeps all values zero with matched false.
struct SeqResult {
  bool matched = false;
  std::uint16_t seq = 0;
  std::uint16_t adv = 0;
  std::uint32_t count = 0;
};

SeqResult row(std::uint16_t seq, std::uint16_t adv, std::uint32_t count = 0) { return {true, seq, adv, count}; }

// Maps the inputs to sequencer mode, advanced mode and count; for example F 2, R 1, A 1, N 2 gives
// 19, 2 and count 4, while F 2, R 0, A 1, N 5 gives 15, 3 and count 7.
SeqResult deriveSeqModes(const SeqInputs& in) {
  const bool triggered = in.R == 1 || in.R == 2;
  const bool autoAdvance = in.A == 0 || in.A == 3;
  switch (in.F) {
    case 0: return row(in.R == 2 ? 5 : 1, 2);
    case 1:
      if (in.J != 0) return row(in.R == 2 ? 10 : 9, 2);
      return row(in.R == 2 ? 5 : 1, 2);
    case 2: {
      // Advanced mode 17 needs a non-zero control source outside the coupled variant; otherwise 2.
      const std::uint16_t byC = (!in.coupledVariant && in.C != 0) ? 17 : 2;
      const bool external = !in.coupledVariant && in.C == 1;
      if (in.R == 0) {
        if (external) return row(in.slave ? 13 : 12, 17);
        if (autoAdvance) return row(in.arm ? 13 : 12, byC);
        // A count of 1 stays 1; other counts are written as N + 2.
        if (in.A == 1) return in.N == 1 ? row(14, byC, 1) : row(15, 3, in.N + 2);
        if (in.A == 2) return row(16, byC);
        return {};
      }
      if (triggered) {
        if (external) return row(18, 17);
        if (autoAdvance) return row(17, 2);
        if (in.A == 1) {
          if (in.N == 1) return row(18, 2, 1);
          if (in.N == 2) return row(19, 2, 4);
          return row(20, 2, in.N + 2);
        }
        if (in.A == 2) return row(21, 2);
        return {};
      }
      if (in.R == 3) return row(22, byC);
      return {};
    }
    case 3:
      if (in.R == 0) {
        // Auto advance in continuous function mode 3 picks 26 and 7 when the instrument is a slave
        // or arm is on, else 23 and 6.
        if (autoAdvance) return (in.slave || in.arm) ? row(26, 7) : row(23, 6);
        if (in.A == 1) return in.N == 1 ? row(23, 8, 1) : row(23, 9, in.N + 2);
        if (in.A == 2) return row(23, 10);
        return {};
      }
      if (triggered) {
        if (autoAdvance) return row(23, 11);
        // The coupled variant tests the advanced sequencer's once count, the plain one N == 1.
        if (in.A == 1) return in.onceCountIsOne ? row(24, 12, in.N + 2) : row(25, 13, in.N + 2);
        if (in.A == 2) return row(27, 14);
        return {};
      }
      if (in.R == 3) return row(28, 15);
      return {};
    default: return {};
  }
}

// The count is always written, 0 when no row matched, while sequencer and advanced modes keep the
// caller's values unless a row matched.
void applySeqResult(const SeqResult& r, std::uint16_t* seqMode, std::uint16_t* advSeqMode, std::uint32_t* count) {
  *count = r.count;
  if (!r.matched) return;
  *seqMode = r.seq;
  *advSeqMode = r.adv;
}

bool isTriggeredRun(std::uint16_t r) { return r == 1 || r == 2; }

// The table's inputs for a part. The coupled variant (the following part of coupled
// parts) takes control source 0, the jump source and arm state of part 0, and tests the
// advanced sequencer's own once count.
SeqInputs seqInputsOf(const Csettings& cache, std::uint16_t part, CImageInstr& image, bool coupled) {
  // The coupled variant reads jump source and arm state from part 0.
  const std::uint16_t lead = coupled ? 0 : part;
  SeqInputs in{};
  in.F = cache.m_funcMode[part];
  in.R = cache.m_runMode[part];
  in.A = cache.m_advanceMode[part];
  in.N = cache.m_HWSeqCount[part];
  in.C = coupled ? 0 : image.m_seqInf[part].getControlSource();
  in.J = image.m_segInf[lead].getJumpSource();
  in.arm = image.m_arm[lead].getState() == 1;
  in.slave = image.isXInstSlave();
  in.onceCountIsOne = coupled ? image.m_advSeqInf[part].getOnceCount() == 1 : in.N == 1;
  in.coupledVariant = coupled;
  return in;
}

}  // namespace

// The short-wave and burst-status arguments are ignored.
void Csettings::setHWSeqMode(std::uint16_t part, CImageInstr* image, std::uint16_t* seqMode,
                             std::uint16_t* advSeqMode, std::uint32_t* count, std::uint8_t /*shortWave*/,
                             std::uint16_t /*burstStatus*/) {
  applySeqResult(deriveSeqModes(seqInputsOf(*this, part, *image, false)), seqMode, advSeqMode, count);
}

void Csettings::setHWSeqModeSlave(std::uint16_t part, CImageInstr* image, std::uint16_t* seqMode,
                                  std::uint16_t* advSeqMode, std::uint32_t* count, std::uint8_t /*shortWave*/,
                                  std::uint16_t /*burstStatus*/) {
  applySeqResult(deriveSeqModes(seqInputsOf(*this, part, *image, true)), seqMode, advSeqMode, count);
}

// Returns the hardware operating mode and, for run modes 0 to 3, also sets m_startTrigger; board
// revisions 0 and 1 count as revision B. For example R 1, F 0, board 2 gives 5 with no delay and 7
// with a non-zero delay; an unknown R gives 0 and leaves m_startTrigger.
std::uint16_t Csettings::updateHWOperatingMode(std::uint16_t part, std::uint16_t R, std::uint16_t F,
                                               std::uint32_t delay, std::uint16_t arm, std::uint16_t A,
                                               std::uint16_t C, std::uint16_t B) {
  const bool revB = B == 0 || B == 1;
  const bool sequenced = F == 2 || F == 3;
  switch (R) {
    case 0:
      if (!sequenced) {
        // Continuous plain play with arm on gives code 1 without start trigger; arm off gives 2
        // with one.
        m_startTrigger[part] = arm == 1 ? 0 : 1;
        return arm == 1 ? 1 : 2;
      }
      // Continuous sequenced play always asks for a start trigger.
      m_startTrigger[part] = 1;
      return (A == 0 && arm == 1) ? 1 : 2;
    case 1:
      m_startTrigger[part] = 0;
      if (F == 2 && C == 1) return 11;
      if (sequenced) return A != 0 ? 11 : 12;
      if (revB || delay != 0) return 7;
      return 5;
    case 2:
      m_startTrigger[part] = 0;
      if (sequenced) {
        if (F == 2 && C == 1) return 11;
        if (A == 0) return 12;
        return revB ? 7 : 5;
      }
      return (revB || delay != 0) ? 8 : 6;
    case 3:
      m_startTrigger[part] = 0;
      if (F == 2) return 9;
      if (F == 3) return 11;
      return 10;
    default: return 0;
  }
}

std::uint16_t Csettings::setHWOperatingMode(std::uint16_t part, CImageInstr* image) {
  const std::uint16_t R = m_runMode[part];
  const std::uint16_t F = m_funcMode[part];
  const std::uint16_t A = m_advanceMode[part];
  std::uint16_t arm;
  std::uint16_t C;
  // A slave uses control source 0 and arm on, except for function 2, run 0, advance 0, which takes
  // arm off.
  if (!image->isXInstSlave()) {
    arm = image->m_arm[part].getState();
    C = image->m_seqInf[part].getControlSource();
  } else if (F == 2 && R == 0 && A == 0) {
    arm = 0;
    C = 0;
  } else {
    arm = 1;
    C = 0;
  }
  return updateHWOperatingMode(part, R, F, image->m_operatingMode[part].getDelay(), arm, A, C,
                               image->getMainBoardRev());
}

// For the following coupled part: part 1's run, function and delay, with part 0's advance mode,
// arm state and control source.
std::uint16_t Csettings::setHWOperatingMode(CImageInstr* image) {
  std::uint16_t arm = 1;
  std::uint16_t C = 0;
  if (!image->isXInstSlave()) {
    arm = image->m_arm[0].getState();
    C = image->m_seqInf[0].getControlSource();
  }
  return updateHWOperatingMode(1, m_runMode[1], m_funcMode[1], image->m_operatingMode[1].getDelay(), arm,
                               m_advanceMode[0], C, image->getMainBoardRev());
}

// Returns kNone for any unlisted case and after an exception; the continuous branch reads the arm,
// the triggered branches m_trgSource.
std::uint16_t Csettings::updateHWSourceType(std::uint16_t part, CImageInstr* image) {
  std::uint16_t result = kNone;
  try {
    if (m_runMode[part] == 0) {
      if (image->isXInstSlave()) return 2;
      const Carm& arm = image->m_arm[part];
      if (arm.getState() == 0) return 0;
      if (arm.getSource() == 0) return 8;
      if (arm.getSource() == 1) return 1;
      // An arm source other than 0 or 1 gives kNone.
      return result;
    }
    COperatingMode& op = image->m_operatingMode[part];
    CTrigTimer& timer = op.timer();
    switch (m_trgSource[part]) {
      case 0: return 2;
      case 1: return 8;
      case 3: return 1;
      case 2:
        // Timer mode 1 returns 17 and asks for a start trigger; otherwise the timer number is
        // stored and the code is taken from the timer's range.
        if (timer.getMode() == 1) {
          m_startTrigger[part] = 1;
          return 17;
        }
        op.setHwIntTimerNb(timer.computeInternalTriggerNb());
        return CTrigTimer::internalTrigMode[timer.getRange()];
      case 5: {
        // The design's repetition period; its yes/no answer is not asked for.
        double period = 0.0;
        image->generatorUnit(kModulationMode, part).IsRepTriggerUsed(&period);
        // A period within kMinPeriod to kMaxPeriod stores a timer number from it; otherwise 19 is
        // returned and no number is stored.
        if (period >= CTrigTimer::kMinPeriod && period <= CTrigTimer::kMaxPeriod) {
          op.setHwIntTimerNb(timer.computeInternalTriggerNb(period));
          return CTrigTimer::internalTrigMode[timer.getRange()];
        }
        return 19;
      }
      default: return result;
    }
  } catch (...) {
    reportFailure("updateHWSourceType", __LINE__, image);
  }
  return result;
}

std::uint16_t Csettings::setHWSourceType(std::uint16_t part, CImageInstr* image) {
  return updateHWSourceType(part, image);
}

// Only triggered runs get a type; hold-off wins over the filters, and low pass with high pass
// gives 3.
std::uint16_t Csettings::setSmartTrgType(std::uint16_t part, CImageInstr* image) {
  if (!isTriggeredRun(m_runMode[part])) return 0;
  const COperatingMode& op = image->m_operatingMode[part];
  const bool lowPass = op.smart(COperatingMode::kLowPass).getState() == 1;
  const bool highPass = op.smart(COperatingMode::kHighPass).getState() == 1;
  const bool holdOff = op.smart(COperatingMode::kHoldOff).getState() == 1;
  if (holdOff) return 4;
  if (lowPass) return highPass ? 3 : 1;
  if (highPass) return 2;
  return 0;
}

// Recomputes the numbers of the given type, stores those that differ and returns 1 when any
// changed; types outside 1 to 4 return 0.
std::uint16_t Csettings::setSmartTypeNumbers(std::uint16_t part, std::uint16_t type, CImageInstr* image) {
  COperatingMode& op = image->m_operatingMode[part];
  std::uint16_t changed = 0;
  auto refreshLowPass = [&] {
    const std::uint32_t n = op.smart(COperatingMode::kLowPass).computeDValue();
    if (n != op.getHWSmartLpassNb()) {
      op.setHwSmartLPassNb(n);
      changed = 1;
    }
  };
  auto refreshHighPass = [&] {
    const std::uint32_t n = op.smart(COperatingMode::kHighPass).computeDValue();
    if (n != op.getHWSmartHpassNb()) {
      op.setHwSmartHPassNb(n);
      changed = 1;
    }
  };
  auto refreshHoldOff = [&] {
    const std::uint32_t n = op.smart(COperatingMode::kHoldOff).computeDValue();
    if (n != op.getHWHoldOffNb()) {
      op.setHwHolddOffNb(n);
      changed = 1;
    }
  };
  switch (type) {
    case 1: refreshLowPass(); break;
    case 2: refreshHighPass(); break;
    case 3:
      refreshLowPass();
      refreshHighPass();
      break;
    case 4: refreshHoldOff(); break;
    default: break;
  }
  return changed;
}

std::uint16_t Csettings::setSlopetype(std::uint16_t part, CImageInstr* image) {
  const std::uint16_t R = m_runMode[part];
  const std::uint16_t F = m_funcMode[part];
  if (R == 0) return 3;
  if (R == 3) return (F == 2 || F == 3) ? 0 : 3;
  const COperatingMode& op = image->m_operatingMode[part];
  if (op.smart(COperatingMode::kHoldOff).getState() == 1 || op.smart(COperatingMode::kHighPass).getState() == 1 ||
      op.smart(COperatingMode::kLowPass).getState() == 1) {
    return 2;
  }
  // Slope setting 2 gives slope type 1, any other gives 0.
  return op.getSlope() == 2 ? 1 : 0;
}

std::uint16_t Csettings::setJumpMode(std::uint16_t part, CImageInstr* image) {
  const CsegInf& segs = image->m_segInf[part];
  const CseqInf& seqs = image->m_seqInf[part];
  const bool triggered = isTriggeredRun(m_runMode[part]);
  switch (m_funcMode[part]) {
    // Function mode 0 reads m_HWSeqMode, so that must be derived first.
    case 0: return m_HWSeqMode[part] == 12 ? 2 : 0;
    case 1:
      if (segs.getJumpSource() == 1) return triggered ? 5 : 4;
      return segs.getJumpTimng() == 0 ? 1 : 0;
    case 2:
      if (seqs.getControlSource() == 1) return triggered ? 8 : 6;
      return seqs.getControlTiming() == 0 ? 3 : 2;
    case 3: return 2;
    // Other function modes keep the cached jump mode.
    default: return m_jumpMode[part];
  }
}

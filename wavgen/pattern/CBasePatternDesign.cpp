// The design of a composed pattern: the sample clock, the length of the wave in whole
// passes of the pattern, the held-level builders, the repairs of the line list, the
// validation and the level-to-code conversion. The concrete patterns count the memory
// points of the list and lay out one pass.
//
// A held level of many points becomes one segment of MinSegLen points that the sequencer
// repeats, plus a remainder; the `carry` threaded through the builders is the number of
// points still missing from the last line's segment.
#include <cmath>
#include <exception>
#include <stdexcept>

#include "firmware/foundation/CSwUtil.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/pattern/CBasePattern.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// The smallest multiple of `step` that is not below `bound` (step > 0).
uint32_t SmallestMultipleNotBelow(uint32_t step, uint32_t bound) {
  uint32_t m = bound;
  CSwUtil::makeXmultipleOfY(m, step);
  return m;
}

}  // namespace

// Keeps the repeat count 10 below the sequencer's maximum per line; 0 before Init, which also
// makes DfMaxPointsPerStep 0.
double CBasePattern::DfSeqMaxRepeatsNum() const {
  return consts_ != nullptr ? static_cast<double>(consts_->MaxSeqStepRepeats()) - 10.0 : 0.0;
}

// The most points one line can play by repeating a MinSegLen segment DfSeqMaxRepeatsNum times;
// BuildHeldItem sends longer held levels to BuildLongDcSection. For example, a maximum of 1000010
// repeats and a MinSegLen of 384 give 384000000 points.
double CBasePattern::DfMaxPointsPerStep() const {
  return consts_ != nullptr ? DfSeqMaxRepeatsNum() * consts_->MinSegLen() : 0.0;
}

// A different amplifier type or run flag than the last DesignWave stored calls for a new design
// even when the list and clock are unchanged.
bool CBasePattern::IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const {
  if (runFlag != (runFlag_ ? 1 : 0) || amplType != actAmplId_) return true;
  return designNeeded_;
}

uint8_t CBasePattern::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (ampl != nullptr) *ampl = devOutAmpl_;
  if (offs != nullptr) *offs = devOutOffs_;
  return 3;
}

// Keeps sclk_ and designNeeded_; DesignWave sets both itself after the build.
void CBasePattern::DropDesign() {
  numSegs_ = sumSegsLen_ = buildPass_ = 0;
  steps_.clear();
  chunks_.clear();
}

uint16_t CBasePattern::DesignWave(uint16_t amplType, uint8_t runFlag) {
  uint16_t row = PattRow::kOk;
  if (consts_ == nullptr) {
    row = PattRow::kAssertionFailed;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row), "not initialized");
    designNeeded_ = true;
    // The caller only ever sees kSettingsConflict on failure; the specific row reaches only the
    // log.
    return PattRow::kSettingsConflict;
  }
  if (amplType >= consts_->NumAmplTypes()) {
    row = PattRow::kIllegalArgument;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row),
            "illegal amplifier type");
    designNeeded_ = true;
    return PattRow::kSettingsConflict;
  }
  actAmplId_ = amplType;
  runFlag_ = runFlag != 0;
  // The voltage window drives the amplitude and offset that CalcDacVal uses later; a failure here
  // is only logged and the design goes on with whatever values were written.
  const long amplResult = consts_->CalcAmplSettings(amplType, GetMinVout(), GetMaxVout(), &devOutAmpl_, &devOutOffs_);
  if (amplResult != 0) {
    LOG_ERR("CBasePattern::%s() (line=%d): CalcAmplSettings(actAmplId=%u)=%ld.\n", __func__, __LINE__,
            static_cast<unsigned>(actAmplId_), amplResult);
  }
  try {
    double clock = 0.0;
    if (sclkMode_ == USER) {
      clock = userSclk_;
    } else if (dwellGcd_ > 0.0) {
      clock = 1.0 / dwellGcd_;
    } else {
      // Whole-second dwell times: no clock follows from the GCD.
      row = PattRow::kIllegalArgument;
    }
    // Raises a clock below MinSclk to the smallest whole multiple of itself that reaches MinSclk,
    // so every dwell time still spans a whole number of points. The 0.999 acts as a ceiling with
    // tolerance: 0.4 MHz against a 1 MHz minimum gives k = floor(2.5 + 0.999) = 3 and 1.2 MHz.
    if (row == PattRow::kOk && clock < consts_->MinSclk()) {
      const double k = std::floor(consts_->MinSclk() / clock + 0.999);
      clock = ke_round(k * clock, 12);
      // Rounding can leave the clock a hair below MinSclk; it is snapped up to exactly MinSclk.
      if (clock < consts_->MinSclk() && AlmostEqual(clock, consts_->MinSclk())) clock = consts_->MinSclk();
    }
    uint32_t pattLen = 0, waveLen = 0;
    if (row == PattRow::kOk) {
      if (items_.empty()) {
        // Nothing to play: a design of no segment would pass for a working one.
        row = PattRow::kIllegalValue;
      } else {
        row = CalcBuildParams(clock, pattLen, waveLen);
      }
    }
    // Runs even when an earlier step failed, so a failed design leaves no lines or chunks behind.
    DropDesign();
    if (row == PattRow::kOk) {
      sclk_ = clock;
      const uint32_t minSeg = consts_->MinSegLen();
      uint32_t carry = 0;
      if (waveLen % minSeg != 0) {
        steps_.push_back(PattStep{0, 0, 0, 0, 1});
        carry = minSeg + waveLen % minSeg;
      }
      const float offsLevel = devOutOffs_;
      // One BuildSteps call per pass of the list. With the run flag set, every pass after the
      // first holds the output offset instead of the items' levels. The 64-bit position cannot
      // wrap when adding pattLen.
      for (uint64_t pos = 0; pos < waveLen && row == PattRow::kOk; pos += pattLen) {
        row = BuildSteps(sclk_, carry, buildPass_ != 0 && runFlag_ ? &offsLevel : nullptr);
        ++buildPass_;
      }
    }
    if (row == PattRow::kOk) {
      // Counted before the repairs and again after them, since both repairs add or remove lines.
      // Their own results are ignored; ValidateDesign rejects what they could not repair.
      numSegs_ = static_cast<uint32_t>(steps_.size());
      FixTooShortLastSeqLine();
      FixTooFewSeqLines();
      row = ValidateDesign();
      numSegs_ = static_cast<uint32_t>(steps_.size());
    }
    // Each segment also costs IdlePtsPerSeg points of memory; the 64-bit product keeps the sum
    // from wrapping.
    if (row == PattRow::kOk &&
        sumSegsLen_ + static_cast<uint64_t>(consts_->IdlePtsPerSeg()) * numSegs_ > MaxMemCapacity()) {
      row = PattRow::kMemory;
    }
    if (row != PattRow::kOk) {
      LOG_WRN("CBasePattern::%s() (line=%d) failed: %s.\n", __func__, __LINE__, GetErrMsgStr(row));
    }
  } catch (const std::exception& e) {
    if (row == PattRow::kOk) row = PattRow::kUndefined;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row), e.what());
  } catch (...) {
    if (row == PattRow::kOk) row = PattRow::kUndefined;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (unknown exception).\n", __func__, __LINE__, GetErrMsgStr(row));
  }
  if (row != PattRow::kOk) row = PattRow::kSettingsConflict;
  designNeeded_ = row != PattRow::kOk;
  return row;
}

uint16_t CBasePattern::CalcBuildParams(double& sclk, uint32_t& pattLen, uint32_t& waveLen) const {
  pattLen = waveLen = 0;
  // The negated range test also rejects a NaN clock. On success, sclk returns the possibly
  // multiplied clock.
  if (consts_ == nullptr || !(sclk >= consts_->MinSclk() && sclk <= consts_->MaxSclk())) {
    return PattRow::kIllegalArgument;
  }
  const uint16_t row = CalcTotPulseLen(sclk, pattLen);
  if (row != PattRow::kOk) return row;
  // No item reaches one point at this clock.
  if (pattLen == 0) return PattRow::kIllegalValue;
  const uint32_t ppa = consts_->PtsPerAddr();
  const uint32_t minSeg = consts_->MinSegLen();
  const uint32_t maxPts = consts_->MaxPattNumPts();
  // With g the GcdWithPPA result of the length's remainder modulo ppa, the length is scaled by ppa
  // / g. For ppa 8 and a result of 4 for a 12-point pattern, this gives 24 points.
  const auto ppaMultiple = [&](uint32_t len) {
    const uint32_t g = consts_->GcdWithPPA(ppa != 0 ? len % ppa : len);
    return g != 0 ? ppa / g * len : len;
  };
  waveLen = ppaMultiple(pattLen);
  if (waveLen < minSeg) {
    waveLen = SmallestMultipleNotBelow(waveLen, minSeg);
  } else if (waveLen > maxPts) {
    waveLen = maxPts;
  }
  // Fits n passes into waveLen and raises the clock n-fold, capped so the clock stays within
  // MaxSclk. A pass then takes n times as many points for the same duration.
  uint32_t n = waveLen / pattLen;
  const double maxN = std::floor(consts_->MaxSclk() / sclk);
  if (n > maxN) n = static_cast<uint32_t>(maxN);
  sclk = n * sclk;
  pattLen = n * pattLen;
  // A short pass is repeated to fill a wave of at least 2 * MinSegLen points; a long pass is
  // floored to a ppa multiple and played once.
  if (pattLen < 2 * minSeg) {
    if (ppa != 0 && pattLen % ppa == 0) {
      waveLen = SmallestMultipleNotBelow(pattLen, 2 * minSeg);
    } else {
      waveLen = ppaMultiple(pattLen);
      if (waveLen < 2 * minSeg) waveLen = SmallestMultipleNotBelow(waveLen, 2 * minSeg);
    }
  } else {
    pattLen = consts_->FloorToPpaMult(pattLen);
    waveLen = pattLen;
  }
  return PattRow::kOk;
}

// Below MinSegLen, everything is remainder and there is no chunk. Above DfMaxPointsPerStep, the
// chunk grows to a MinSegLen multiple near numPts / DfSeqMaxRepeatsNum, so the repeats stay within
// the limit. For example, 2 * DfMaxPointsPerStep points give a chunk of about 2 * MinSegLen.
uint16_t CBasePattern::CalcDcPointsNum(double numPts, uint32_t& chunkLen, uint32_t& remainder) const {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  const uint32_t minSeg = consts_->MinSegLen();
  if (numPts < minSeg) {
    chunkLen = 0;
    remainder = static_cast<uint32_t>(numPts);
    return PattRow::kOk;
  }
  chunkLen = minSeg;
  if (numPts > DfMaxPointsPerStep()) {
    chunkLen = static_cast<uint32_t>(numPts / DfSeqMaxRepeatsNum());
    CSwUtil::makeXmultipleOfY(chunkLen, minSeg);
  }
  remainder = static_cast<uint32_t>(std::fmod(numPts, chunkLen));
  return PattRow::kOk;
}

// The chunk is appended at the end of chunks_, so it belongs to the last line only while that
// line's chunks are the last ones stored.
void CBasePattern::AddChunkToLastLine(const SegChunk& chunk) {
  if (steps_.empty()) throw std::out_of_range("points carried into a missing line");
  PattStep& line = steps_.back();
  chunks_.push_back(chunk);
  ++line.numChunks;
  line.length += chunk.length;
  sumSegsLen_ += chunk.length;
}

void CBasePattern::HoldInLastLine(uint32_t take, uint32_t code) {
  if (steps_.empty()) throw std::out_of_range("points carried into a missing line");
  PattStep& line = steps_.back();
  SegChunk* last = line.numChunks > 0 ? &chunks_.at(line.firstChunk + line.numChunks - 1) : nullptr;
  if (last == nullptr || last->slope != 0 || last->startCode != code) {
    AddChunkToLastLine(SegChunk{take, code, 0});
    return;
  }
  last->length += take;
  line.length += take;
  sumSegsLen_ += take;
}

void CBasePattern::AddLine(const SegChunk& chunk, uint32_t repeats) {
  const auto index = static_cast<uint32_t>(steps_.size());
  steps_.push_back(PattStep{index, chunk.length, static_cast<uint32_t>(chunks_.size()), 1, repeats});
  chunks_.push_back(chunk);
  sumSegsLen_ += chunk.length;
}

uint16_t CBasePattern::CheckDesignLimits() const {
  const uint64_t lines = steps_.size();
  const uint64_t idle = consts_ != nullptr ? consts_->IdlePtsPerSeg() : 0;
  if (lines > MaxNumSegs() || lines > MaxSeqLines() || sumSegsLen_ + idle * lines > MaxMemCapacity()) {
    return PattRow::kMemory;
  }
  return PattRow::kOk;
}

// Fills the carry first, then one line of a MinSegLen segment repeated when more than one segment
// remains, then a tail line whose shortfall becomes the new carry. With MinSegLen 384, carry 100
// and 1000 points: 100 go to the last line, a 384-point line repeats 2 times, a 132-point tail
// follows, and the carry becomes 252.
uint16_t CBasePattern::BuildDcSection(uint32_t numPts, uint32_t item, uint32_t& carry, const float* level) {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  const uint32_t code = CalcDacVal(level != nullptr ? *level : items_.at(item).Level());
  const uint32_t minSeg = consts_->MinSegLen();
  uint32_t rest = numPts;
  if (carry > 0 && numPts > 0) {
    const uint32_t take = carry < numPts ? carry : numPts;
    HoldInLastLine(take, code);
    carry -= take;
    rest = numPts - take;
  }
  if (rest > 0) {
    if (rest > minSeg) {
      const uint32_t repeats = rest / minSeg;
      AddLine(SegChunk{minSeg, code, 0}, repeats);
      rest -= minSeg * repeats;
    }
    if (rest == 0) {
      carry = 0;
    } else {
      AddLine(SegChunk{rest, code, 0}, 1);
      carry = minSeg - rest;
    }
  }
  return CheckDesignLimits();
}

// numPts stays a double so counts beyond 32 bits survive until CalcDcPointsNum. One line repeats
// the chunk floor(numPts / chunkLen) times, and the remainder goes through BuildDcSection, which
// also sets the new carry.
uint16_t CBasePattern::BuildLongDcSection(double numPts, uint32_t item, uint32_t& carry, const float* level) {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  const uint32_t code = CalcDacVal(level != nullptr ? *level : items_.at(item).Level());
  if (carry > 0) {
    HoldInLastLine(carry, code);
    numPts -= carry;
    carry = 0;
  }
  uint32_t chunkLen = 0, remainder = 0;
  CalcDcPointsNum(numPts, chunkLen, remainder);
  if (chunkLen == 0) throw std::logic_error("a long held level without a segment length");
  AddLine(SegChunk{chunkLen, code, 0}, static_cast<uint32_t>(numPts / chunkLen));
  if (remainder > 0) {
    const uint16_t row = BuildDcSection(remainder, item, carry, level);
    if (row != PattRow::kOk) return row;
  }
  return CheckDesignLimits();
}

uint16_t CBasePattern::BuildHeldItem(double numPts, uint32_t item, uint32_t& carry, const float* level) {
  if (numPts > DfMaxPointsPerStep()) return BuildLongDcSection(numPts, item, carry, level);
  // Fractions of a point are truncated here.
  return BuildDcSection(static_cast<uint32_t>(numPts), item, carry, level);
}

// A last line shorter than MinSegLen that plays once either joins a previous line that plays once,
// or takes one repeat from a repeating previous line and starts its own segment with that line's
// chunks. The second case stores those points a second time, so sumSegsLen_ grows. This relies on
// the previous line's chunks directly preceding the last line's.
uint16_t CBasePattern::FixTooShortLastSeqLine() {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  if (!IsSequencerUsed() || steps_.empty()) return PattRow::kOk;
  PattStep& last = steps_.back();
  if (last.length >= consts_->MinSegLen()) return PattRow::kOk;
  if (last.repeats != 1 || steps_.size() < 2) return PattRow::kUndefined;
  PattStep& prev = steps_[steps_.size() - 2];
  if (prev.repeats == 1) {
    prev.numChunks += last.numChunks;
    prev.length += last.length;
    steps_.pop_back();
  } else {
    last.firstChunk = prev.firstChunk;
    last.numChunks += prev.numChunks;
    last.length += prev.length;
    --prev.repeats;
    sumSegsLen_ += prev.length;
  }
  return PattRow::kOk;
}

uint16_t CBasePattern::FixTooFewSeqLines() {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  const uint32_t minSteps = consts_->MinSeqSteps();
  if (!IsSequencerUsed() || steps_.size() >= minSteps) return PattRow::kOk;
  auto n = static_cast<uint32_t>(steps_.size());
  for (size_t i = steps_.size(); i-- > 0 && n < minSteps;) {
    if (steps_[i].repeats <= 1) continue;
    const uint32_t k = std::min(steps_[i].repeats - 1, minSteps - n);
    steps_[i].repeats -= k;
    PattStep copy = steps_[i];
    copy.repeats = 1;
    // The lines behind the copies keep playing their own content.
    for (size_t j = i + 1; j < steps_.size(); ++j) steps_[j].segment += k;
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(i) + 1, k, copy);
    sumSegsLen_ += k * copy.length;
    n += k;
  }
  if (n < minSteps && n > 1) {
    const std::vector<PattStep> list = steps_;
    while (steps_.size() < minSteps) {
      for (const PattStep& line : list) {
        steps_.push_back(line);
        sumSegsLen_ += line.length;
      }
    }
  }
  return steps_.size() < minSteps ? PattRow::kUndefined : PattRow::kOk;
}

// Checks the rules the repairs aim for: enough lines when the sequencer is used, and every line at
// least MinSegLen long and a multiple of PtsPerAddr.
uint16_t CBasePattern::ValidateDesign() const {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  if (IsSequencerUsed() && steps_.size() < consts_->MinSeqSteps()) return PattRow::kAssertionFailed;
  const uint32_t ppa = consts_->PtsPerAddr();
  for (const PattStep& line : steps_) {
    if (line.length < consts_->MinSegLen() || (ppa != 0 && line.length % ppa != 0)) {
      return PattRow::kAssertionFailed;
    }
  }
  return PattRow::kOk;
}

// The offset maps to HalfDacMaxVal, and offset ± amplitude / 2 maps to 0 and twice HalfDacMaxVal.
// The result is clamped to 0 .. DacMaxAbsVal and truncated. With offset 1 V, amplitude 1 V and a
// half value of 8191, 1.5 V gives 16382.
uint16_t CBasePattern::CalcDacVal(float level) const {
  if (consts_ == nullptr) return 0;
  const double maxCode = consts_->DacMaxAbsVal();
  const double x = ((static_cast<double>(level) - devOutOffs_) / (devOutAmpl_ / 2.0) + 1.0) * consts_->HalfDacMaxVal();
  // Also a window of no amplitude (no number) gives code 0.
  if (!(x > 0.0)) return 0;
  if (x > maxCode) return static_cast<uint16_t>(maxCode);
  return static_cast<uint16_t>(x);
}

}  // namespace KavorElectronics::WavGen

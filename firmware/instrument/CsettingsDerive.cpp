// The derived settings variables of a part: what it plays (segment or sequence, with
// its place in arbitrary memory), how it is sequenced, its run mode, trigger source and
// sample clock, and the hardware codes computed from them, each compared with the cache.
// Reads the image; writes no hardware.
#include <stdexcept>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

using settings_steps::kMinExtSclk;
using settings_steps::kRetriggerSource;
using settings_steps::kSegJumpMarker;

// The segment and sequence numbers a part plays, stored in m_activeSeg and m_activeSeq and
// compared there to detect changes.
constexpr std::uint16_t kStdSeg = 0;
constexpr std::uint16_t kShortStdSeg = 1;
constexpr std::uint16_t kBurstSeg = 2;
constexpr std::uint16_t kGeneratorSeg = 3;
// userSegmentOf returns this when the active user segment has no defined entry.
constexpr std::uint16_t kUndefinedUserSeg = 32009;
constexpr std::uint16_t kModulationSeg = 32010;
constexpr std::uint16_t kPatternSeq = 1000;
constexpr std::uint16_t kPulseSeq = 1001;
constexpr std::uint16_t kModulationSeq = 1002;
constexpr std::uint16_t kBurstSeq = 1004;

// The function-mode codes returned by getFuncMode and stored in m_funcMode.
constexpr std::uint16_t kModeStandard = 0;
constexpr std::uint16_t kModeUser = 1;
constexpr std::uint16_t kModeSequence = 2;
constexpr std::uint16_t kModeAdvSequence = 3;
constexpr std::uint16_t kModeModulation = 4;
constexpr std::uint16_t kModePulse = 5;
constexpr std::uint16_t kModePattern = 6;

constexpr std::uint16_t kRetriggerOpMode = 7;
constexpr std::uint32_t kRetriggerLead = 80;         // counts taken off the delay, one part
constexpr std::uint32_t kCoupledRetriggerLead = 68;  // the same, coupled parts
// The jump mode after which the trigger slope is zeroed.
constexpr std::uint16_t kJumpTriggered = 5;
// The trigger source set when a modulation design repeats on a trigger.
constexpr std::uint16_t kRepTriggerSource = 5;
// The entry status that counts as defined.
constexpr std::uint16_t kDefined = 1;

bool isSequenced(std::uint16_t funcMode) { return funcMode == kModeSequence || funcMode == kModeAdvSequence; }
// Run modes 0 and 3; the code calls these continuous and gated.
bool isContinuousOrGated(std::uint16_t runMode) { return runMode == 0 || runMode == 3; }
bool followsPartner(const CImageInstr& img) { return img.isXInstSlave(); }

// The user segment the part plays in arbitrary mode without segment jumping.
std::uint16_t userSegmentOf(const CsegInf& table) {
  // A missing entry and an entry not in status 1 both give kUndefinedUserSeg.
  const std::uint16_t s = table.getActiveUserSegment();
  const CRAMSegEntry* e = table.GetRamSegEntry(s);
  return e != nullptr && e->getStatus() == kDefined ? s : kUndefinedUserSeg;
}

// The table entry that stands for segment s: the segment-jump marker has none, so the
// segment the part would play without jumping stands for it.
const CRAMSegEntry& entryOf(const CsegInf& table, std::uint16_t s) {
  // A missing entry throws. Every caller in this file does so inside its try block, so the
  // derivation stops at that point and is reported.
  const std::uint16_t real = s == kSegJumpMarker ? userSegmentOf(table) : s;
  const CRAMSegEntry* e = table.GetRamSegEntry(real);
  if (e == nullptr) throw std::out_of_range("segment beyond the segment table");
  return *e;
}

// The step count k clamped against a segment of L points: at most L/16 - 3 steps, and
// none when the segment is too short for that.
std::uint32_t clampSteps(std::int64_t k, std::uint32_t length) {
  // Example: length 1024 gives 64 - 3 = 61, so k = 5 stays 5 and k = 70 becomes 61. Length 40
  // gives 2 - 3 = -1, so the result is 0.
  const std::int64_t limit = static_cast<std::int64_t>(length / 16) - 3;
  if (limit < 0) return 0;
  return static_cast<std::uint32_t>(k > limit ? limit : k);
}

// The internal-timer delay count less the re-trigger lead, never below 0.
DWORD_FIELDS retriggerNumber(const COperatingMode& op, std::uint32_t lead) {
  // Example: a delay of 100 with lead 80 gives 20, and a delay of 50 gives 0 rather than wrapping
  // around.
  const std::uint32_t count = op.timer().getDelayVal();
  return COperatingMode::computeTrigDelay(count > lead ? count - lead : 0);
}

// The trigger-delay number brought up to date; true when it changed.
bool refreshTrigDelay(COperatingMode& op) {
  // The number is compared by its whole dword with the stored value.
  const DWORD_FIELDS n = op.computeTrigDelay();
  if (n.dw == op.getHWtrigDelVal()) return false;
  op.setHwTrigDelNb(n);
  return true;
}

// change is set to 1 on a difference and never reset to 0, so one flag gathers every field of a
// pass.
template <class T, class V>
void storeChanged(T& field, V value, std::uint16_t& change) {
  if (field != static_cast<T>(value)) {
    field = static_cast<T>(value);
    change = 1;
  }
}

}  // namespace

// Returns the segment or sequence number part p would play, from the image alone. kNone comes back
// for an unknown mode or after a failure.
std::uint16_t Csettings::setHwActiveSeg(std::uint16_t part, CImageInstr* image) {
  std::uint16_t result = kNone;
  try {
    const std::uint16_t p = part & 1;
    const COperatingMode& op = image->m_operatingMode[p];
    const CStdWaveManag& sw = image->m_stdWave[p];
    const std::uint16_t mode = op.getFuncMode();
    switch (mode) {
      case kModeStandard:
        switch (op.getRunMode()) {
          // A triggered standard wave uses the short segment when the wave is short.
          case 1: result = sw.isStdShortWave(0) != 0 ? kShortStdSeg : kStdSeg; break;
          // In run mode 2, a short wave plays the burst segment with burst status 3 and the burst
          // sequence with status 4; anything else plays the standard segment.
          case 2:
            result = kStdSeg;
            if (sw.isStdShortWave(0) != 0) {
              const std::uint16_t status = sw.getShortWaveBurstStatus();
              if (status == 3) result = kBurstSeg;
              if (status == 4) result = kBurstSeq;
            }
            break;
          default: result = kStdSeg; break;
        }
        break;
      case kModeUser:
        // A nonzero jump source gives the segment-jump marker instead of a segment.
        result = image->m_segInf[p].getJumpSource() == 0 ? userSegmentOf(image->m_segInf[p]) : kSegJumpMarker;
        break;
      case kModeSequence:
      case kModeAdvSequence: result = image->m_seqInf[p].getActiveSequencer(); break;
      case kModeModulation:
      case kModePulse:
      case kModePattern: {
        const bool seq = image->generatorUnit(mode, p).IsSequencerUsed();
        if (mode == kModeModulation) result = seq ? kModulationSeq : kModulationSeg;
        if (mode == kModePulse) result = seq ? kPulseSeq : kGeneratorSeg;
        if (mode == kModePattern) result = seq ? kPatternSeq : kGeneratorSeg;
        break;
      }
      default: break;
    }
  } catch (...) {
    reportFailure("setHwActiveSeg", __LINE__, image);
  }
  return result;
}

// Derives part p's function mode, run mode, trigger source, clock and played segment or sequence
// from the image. Returns 1 when the segment, sequence or clock changed; the mode fields are
// overwritten without being counted.
std::uint16_t Csettings::actualizeSettingsVariables(std::uint16_t part, CImageInstr* image) {
  std::uint16_t change = 0;
  try {
    const std::uint16_t p = part & 1;
    const COperatingMode& op = image->m_operatingMode[p];
    const CStdWaveManag& sw = image->m_stdWave[p];
    const CSclk& sclk = image->m_sampleClock;

    // Only the segment number counts as a change; start and length are overwritten without
    // comparison.
    auto takeSeg = [&](std::uint16_t s) {
      storeChanged(m_activeSeg[p], s, change);
      const CRAMSegEntry& e = entryOf(image->m_segInf[p], s);
      m_segStartAdd[p] = e.getStartAdd();
      m_segLength[p] = e.getLength();
    };
    auto takeSeq = [&](std::uint16_t q) { storeChanged(m_activeSeq[p], q, change); };
    // The own clock, or for part 0 on the external source the external clock. A unit
    // without a design gives 0.0: no clock, nothing taken.
    auto takeOwnClock = [&](double own) {
      if (own == 0.0 || m_sclk[p] == own) return;
      m_sclk[p] = own;
      m_mustUpSclk[p] = 1;
      change = 1;
    };
    auto clockRule = [&](double own) {
      // Part 0 on the external source uses the external clock divided by the raster divider, with
      // 0 taken as 1. It is raised to kMinExtSclk when below it. Example: 100e6 with divider 4
      // gives 25e6. This sets m_mustUpSrc, not m_mustUpSclk.
      if (sclk.getSclkSource() == 1 && p == 0) {
        const std::uint16_t divider = sclk.getRasterDivider();
        double ext = sclk.getExtSclkVal() / (divider != 0 ? divider : 1);
        if (ext < kMinExtSclk) ext = kMinExtSclk;
        if (m_sclk[p] != ext) {
          m_sclk[p] = ext;
          m_mustUpSrc[p] = 1;
          change = 1;
        }
        return;
      }
      takeOwnClock(own);
    };
    // A follower gets trigger source 0.
    auto triggerRule = [&] { m_trgSource[p] = followsPartner(*image) ? 0 : op.getSource(); };

    const std::uint16_t mode = op.getFuncMode();
    const std::uint16_t run = op.getRunMode();
    switch (mode) {
      case kModeStandard: {
        clockRule(sw.getSclk());
        triggerRule();
        m_funcMode[p] = kModeStandard;
        const bool isShort = sw.isStdShortWave(0) != 0;
        if (isContinuousOrGated(run)) {
          m_runMode[p] = run;
          m_advanceMode[p] = kNone;
          takeSeg(kStdSeg);
        } else if (run == 1) {
          // A triggered standard wave plays the short segment when the wave is short.
          m_runMode[p] = 1;
          takeSeg(isShort ? kShortStdSeg : kStdSeg);
        } else if (!isShort) {
          // Any other run mode with a long wave becomes run mode 2 on the standard segment.
          m_runMode[p] = 2;
          takeSeg(kStdSeg);
        } else {
          switch (sw.getShortWaveBurstStatus()) {
            case 1:
              m_runMode[p] = 1;
              takeSeg(kStdSeg);
              break;
            case 2:
              m_runMode[p] = 2;
              takeSeg(kStdSeg);
              break;
            case 3:
              m_runMode[p] = 1;
              takeSeg(kBurstSeg);
              break;
            // Burst status 4 turns the standard wave into a sequence of the burst sequence, run
            // once with advance mode 1.
            case 4:
              m_funcMode[p] = kModeSequence;
              takeSeq(kBurstSeq);
              m_runMode[p] = 1;
              m_advanceMode[p] = 1;
              m_HWSeqCount[p] = 1;
              break;
            // An unknown burst status keeps the earlier run mode.
            default: takeSeg(kStdSeg); break;
          }
        }
        break;
      }
      case kModeUser:
        m_funcMode[p] = kModeUser;
        m_runMode[p] = run;
        triggerRule();
        clockRule(sclk.getSclkVal(p));
        // setHwActiveSeg may give the jump marker, and entryOf then takes start and length from
        // the user segment.
        takeSeg(setHwActiveSeg(p, image));
        m_advanceMode[p] = kNone;
        break;
      case kModeSequence: {
        const CseqInf& seq = image->m_seqInf[p];
        m_funcMode[p] = kModeSequence;
        m_runMode[p] = run;
        triggerRule();
        clockRule(sclk.getSclkVal(p));
        takeSeq(setHwActiveSeg(p, image));
        m_advanceMode[p] = seq.getAdvanceMode();
        m_HWSeqCount[p] = seq.getOnceCount();
        break;
      }
      // An advanced sequence stores no segment or sequence number here.
      case kModeAdvSequence: {
        const CadvSeqInf& adv = image->m_advSeqInf[p];
        m_funcMode[p] = kModeAdvSequence;
        m_runMode[p] = run;
        triggerRule();
        clockRule(sclk.getSclkVal(p));
        m_advanceMode[p] = adv.getAdvanceMode();
        m_HWSeqCount[p] = adv.getOnceCount();
        break;
      }
      case kModeModulation: {
        const CWavGenUnit& unit = image->generatorUnit(mode, p);
        clockRule(unit.GetSclk());
        double period = 0.0;  // not used: only whether the design repeats on a trigger
        // A design that repeats on a trigger forces run mode 1 and source 5, without the follower
        // rule.
        if (unit.IsRepTriggerUsed(&period)) {
          m_runMode[p] = 1;
          m_trgSource[p] = kRepTriggerSource;
        } else {
          m_runMode[p] = run;
          m_trgSource[p] = op.getSource();
        }
        if (unit.IsSequencerUsed()) {
          m_funcMode[p] = kModeSequence;
          takeSeq(kModulationSeq);
          m_advanceMode[p] = 0;
          m_HWSeqCount[p] = 1;
        } else {
          m_funcMode[p] = kModeUser;
          takeSeg(kModulationSeg);
        }
        break;
      }
      case kModePulse:
      case kModePattern: {
        const CWavGenUnit& unit = image->generatorUnit(mode, p);
        // Pulse and pattern designs always take their own clock, even when part 0 is on the
        // external source.
        takeOwnClock(unit.GetSclk());
        triggerRule();
        if (unit.IsSequencerUsed()) {
          m_funcMode[p] = kModeSequence;
          m_runMode[p] = run;
          takeSeq(mode == kModePulse ? kPulseSeq : kPatternSeq);
          // Run modes 1 and 2 advance with mode 1; run mode 2 repeats the trigger count, and other
          // modes run once.
          m_advanceMode[p] = run == 1 || run == 2 ? 1 : 0;
          m_HWSeqCount[p] = run == 2 ? op.getTrgCount() : 1;
        } else {
          m_funcMode[p] = kModeUser;
          std::uint32_t burst = 0;
          // A burst count of 2 or more makes this run mode 2.
          m_runMode[p] = unit.ShouldSetBurstCount(&burst) && burst >= 2 ? 2 : run;
          takeSeg(kGeneratorSeg);
        }
        break;
      }
      default: break;
    }
  } catch (...) {
    reportFailure("actualizeSettingsVariables", __LINE__, image);
  }
  return change;
}

// Derives part 1 from part 0's fresh variables for coupled use. n is the start-address offset in
// units of 16, and its sign tells which part leads.
void Csettings::actualizeSettingsVariables(CImageInstr* image) {
  try {
    const CsegInf& table1 = image->m_segInf[1];
    const COperatingMode& op1 = image->m_operatingMode[1];
    const CStdWaveManag& std1 = image->m_stdWave[1];
    const std::int32_t n = image->m_couple.getStartAddOffs() / 16;

    auto takeEntry = [&](std::uint16_t s) {
      const CRAMSegEntry& e = entryOf(table1, s);
      m_segStartAdd[1] = e.getStartAdd();
      m_segLength[1] = e.getLength();
    };
    // A trigger count of 1 gives run mode 1, and any other count gives run mode 2.
    auto triggeredRun = [&] { return op1.getTrgCount() == 1 ? 1 : 2; };
    // Part 1 later by -n memory units when part 0 leads.
    auto standardOffset = [&] {
      if (n >= 0) return;
      // Example: n = -3 and a length of 1024 give k = 3, so the start moves up 3 and the length
      // drops by 48.
      const std::uint32_t k = clampSteps(-static_cast<std::int64_t>(n), m_segLength[1]);
      m_segStartAdd[1] += k;
      m_segLength[1] -= 16 * k;
    };
    // The part that lags starts later in its own segment.
    auto arbitraryOffset = [&] {
      // When n is negative, part 0 is shifted from its own table entry. Otherwise part 1 is
      // shifted by n, and n = 0 moves nothing.
      if (n < 0) {
        const CRAMSegEntry& e0 = entryOf(image->m_segInf[0], m_activeSeg[0]);
        const std::uint32_t k = clampSteps(-static_cast<std::int64_t>(n), e0.getLength());
        m_segStartAdd[0] = e0.getStartAdd() + k;
        m_segLength[0] = e0.getLength() - 16 * k;
      } else {
        const std::uint32_t k = clampSteps(n, m_segLength[1]);
        m_segStartAdd[1] += k;
        m_segLength[1] -= 16 * k;
      }
    };

    switch (m_funcMode[0]) {
      case kModeStandard: {
        const std::uint16_t run0 = m_runMode[0];
        // A continuous or gated run, or a long wave, plays the standard segment on part 1. Only a
        // continuous run (0) takes the offset.
        if (isContinuousOrGated(run0) || std1.isStdShortWave(0) == 0) {
          m_funcMode[1] = kModeStandard;
          m_activeSeg[1] = kStdSeg;
          if (isContinuousOrGated(run0)) {
            m_runMode[1] = run0;
            takeEntry(kStdSeg);
            if (m_runMode[1] == 0) standardOffset();
          } else {
            // A triggered long wave keeps part 1's start and length as they were.
            m_runMode[1] = triggeredRun();
          }
          break;
        }
        // A short wave triggered once plays the short segment.
        if (op1.getTrgCount() == 1) {
          m_funcMode[1] = kModeStandard;
          m_runMode[1] = 1;
          m_activeSeg[1] = kShortStdSeg;
          takeEntry(kShortStdSeg);
          break;
        }
        auto playSeg = [&](std::uint16_t s, std::uint16_t runMode) {
          m_funcMode[1] = kModeStandard;
          m_activeSeg[1] = s;
          m_runMode[1] = runMode;
          takeEntry(s);
        };
        switch (std1.getShortWaveBurstStatus()) {
          case 1: playSeg(kStdSeg, 1); break;
          case 2: playSeg(kStdSeg, 2); break;
          case 3: playSeg(kBurstSeg, 1); break;
          case 4:
            m_activeSeq[1] = kBurstSeq;
            m_advanceMode[1] = 1;
            m_HWSeqCount[1] = 1;
            m_runMode[1] = 1;
            m_funcMode[1] = kModeSequence;
            break;
          // An unknown burst status keeps part 1's run mode.
          default: playSeg(kStdSeg, m_runMode[1]); break;
        }
        break;
      }
      case kModeUser:
        m_funcMode[1] = m_funcMode[0];
        m_runMode[1] = isContinuousOrGated(m_runMode[0]) ? m_runMode[0] : triggeredRun();
        // The jump marker is copied without an entry or an offset.
        if (m_activeSeg[0] == kSegJumpMarker) {
          m_activeSeg[1] = kSegJumpMarker;
          break;
        }
        m_activeSeg[1] = userSegmentOf(table1);
        takeEntry(m_activeSeg[1]);
        // The offset applies only to a continuous run.
        if (m_runMode[1] == 0) arbitraryOffset();
        break;
      case kModeSequence: {
        const CseqInf& seq1 = image->m_seqInf[1];
        m_funcMode[1] = kModeSequence;
        m_runMode[1] = m_runMode[0];
        m_trgSource[1] = m_trgSource[0];
        m_advanceMode[1] = m_advanceMode[0];
        m_activeSeq[1] = seq1.getActiveSequencer();
        m_HWSeqCount[1] = seq1.getOnceCount();
        break;
      }
      case kModeAdvSequence:
        m_funcMode[1] = kModeAdvSequence;
        m_runMode[1] = m_runMode[0];
        m_trgSource[1] = m_trgSource[0];
        m_advanceMode[1] = m_advanceMode[0];
        m_HWSeqCount[1] = image->m_advSeqInf[1].getOnceCount();
        break;
      default: break;
    }
    // Part 1 always ends with part 0's clock, unless an earlier step threw.
    m_sclk[1] = m_sclk[0];
  } catch (...) {
    reportFailure("actualizeSettingsVariables", __LINE__, image);
  }
}

// Refreshes only the played segment or sequence of part p. It returns 1 when the segment, start,
// length or sequence changed.
std::uint16_t Csettings::updateSettingsSeg(std::uint16_t part, CImageInstr* image) {
  std::uint16_t change = 0;
  try {
    const std::uint16_t p = part & 1;
    const std::uint16_t a = setHwActiveSeg(p, image);
    const CStdWaveManag& sw = image->m_stdWave[p];
    auto storeSeg = [&] {
      const CRAMSegEntry& e = entryOf(image->m_segInf[p], a);
      m_activeSeg[p] = a;
      m_segStartAdd[p] = e.getStartAdd();
      m_segLength[p] = e.getLength();
      change = 1;
    };
    const std::uint16_t fm = m_funcMode[p];
    // Both sequence modes store the number as a sequence.
    if (isSequenced(fm)) {
      storeChanged(m_activeSeq[p], a, change);
    } else if (fm == kModeStandard) {
      // A short standard wave in run mode 2 with burst status 4 plays the burst sequence.
      const bool burstSeq = image->m_operatingMode[p].getRunMode() == 2 && sw.isStdShortWave(0) != 0 &&
                            sw.getShortWaveBurstStatus() == 4;
      if (burstSeq) {
        storeChanged(m_activeSeq[p], a, change);
      } else if (m_activeSeg[p] != a) {
        storeSeg();
      }
    } else if (fm == kModeUser) {
      // For the same segment, the start and length are compared; a different segment always counts
      // as a change.
      if (m_activeSeg[p] == a) {
        const CRAMSegEntry& e = entryOf(image->m_segInf[p], a);
        storeChanged(m_segStartAdd[p], e.getStartAdd(), change);
        storeChanged(m_segLength[p], e.getLength(), change);
      } else {
        storeSeg();
      }
    }
    // This is set even when nothing changed, so the call at step 1 runs at most once.
    m_segUpdated = true;
  } catch (...) {
    reportFailure("updateSettingsSeg", __LINE__, image);
  }
  return change;
}

// Derives every hardware code of part p and compares it with the cache. It returns 1 when any of
// them changed.
std::uint16_t Csettings::updateSettingsVariables(std::uint16_t part, std::uint16_t suppress, CImageInstr* image) {
  std::uint16_t change = 0;
  try {
    const std::uint16_t p = part & 1;
    // 1. Derived before and not written yet.
    if (m_varsUpdated) {
      // An earlier pass changed something, so only the segment is refreshed, once, and only when
      // suppress is 0. The return value is always 0.
      if (!m_segUpdated && suppress == 0) updateSettingsSeg(p, image);
      return 0;
    }
    COperatingMode& op = image->m_operatingMode[p];
    const Carm& arm = image->m_arm[p];
    const CStdWaveManag& sw = image->m_stdWave[p];
    // 2, 3.
    change = actualizeSettingsVariables(p, image);
    // This runs first because every later step reads the part's operating mode and source type.
    storeChanged(m_HWOperatingMode[p], setHWOperatingMode(p, image), change);
    storeChanged(m_HWSourceType[p], setHWSourceType(p, image), change);
    if (m_HWSourceType[p] == kRetriggerSource) {
      // 4. The internal timer re-triggers: no trigger-delay number of its own.
      storeChanged(m_HWOperatingMode[p], kRetriggerOpMode, change);
      // The re-trigger number takes off a lead of 80 counts, and operating mode 7 is forced.
      const DWORD_FIELDS n = retriggerNumber(op, kRetriggerLead);
      if (n != op.getHWRetriggerNb()) {
        op.setHwRetriggerNb(n);
        change = 1;
      }
    } else {
      // 5, 6.
      if ((m_HWOperatingMode[p] == 7 || m_HWOperatingMode[p] == 8) && refreshTrigDelay(op)) change = 1;
      // Operating modes 7 and 8 refresh the trigger-delay number. Mode 11, advance mode 2, source
      // 2 and a nonzero delay also flag the number, so programCoupled writes it.
      if (m_HWOperatingMode[p] == 11 && m_advanceMode[p] == 2 && m_HWSourceType[p] == 2 && op.getDelay() != 0) {
        m_mustWriteTrigDel[p] = 1;
        if (refreshTrigDelay(op)) change = 1;
      } else {
        m_mustWriteTrigDel[p] = 0;
      }
    }
    // 7. Slopes.
    if (m_HWOperatingMode[p] == 1 && m_HWSourceType[p] == 1) storeChanged(m_HWEvenSlope[p], arm.getSlope(), change);
    // Modes 1 and 2 do not take the trigger slope. Mode 1 on source 1 takes the arm slope as its
    // even slope.
    if (m_HWOperatingMode[p] != 1 && m_HWOperatingMode[p] != 2 && (m_HWSourceType[p] == 1 || m_HWSourceType[p] == 2)) {
      storeChanged(m_HWTrgSlope[p], op.getSlope(), change);
    }
    // 8. Smart trigger.
    storeChanged(m_smartTrgType[p], setSmartTrgType(p, image), change);
    // The smart-trigger numbers add their own change result.
    change |= setSmartTypeNumbers(p, m_smartTrgType[p], image);
    // 9. Arm of a sequence.
    if (isSequenced(m_funcMode[p])) {
      storeChanged(m_armSource[p], arm.getSource(), change);
      if (m_armSource[p] == 1) storeChanged(m_HWEvenSlope[p], arm.getSlope(), change);
    }
    // 10. Sequencer codes.
    std::uint16_t seqMode = m_HWSeqMode[p];
    // The cached codes seed the outputs, so a code setHWSeqMode does not set stays as it was. A
    // count of 0 means no count.
    std::uint16_t advSeqMode = m_HWAdvSeqMode[p];
    std::uint32_t count = 0;
    setHWSeqMode(p, image, &seqMode, &advSeqMode, &count, static_cast<std::uint8_t>(sw.isStdShortWave(m_funcMode[p])),
                 sw.getShortWaveBurstStatus());
    if (seqMode != m_HWSeqMode[p] || advSeqMode != m_HWAdvSeqMode[p]) {
      m_HWSeqMode[p] = seqMode;
      m_HWAdvSeqMode[p] = advSeqMode;
      change = 1;
    }
    if (count != 0) storeChanged(m_HWSeqCount[p], count, change);
    // 11 - 13.
    storeChanged(m_slopeType[p], setSlopetype(p, image), change);
    // In user mode with the jump marker, the sync mode and sync address keep their last values.
    if (!(m_activeSeg[p] == kSegJumpMarker && m_funcMode[p] == kModeUser)) {
      storeChanged(m_HWsyncMode[p], setHWsyncMode(p, image), change);
      storeChanged(m_syncAdd[p], setSyncAdd(p, image), change);
    }
    storeChanged(m_jumpMode[p], setJumpMode(p, image), change);
    // The zeroed slope is not counted as a change.
    if (m_jumpMode[p] == kJumpTriggered) m_HWTrgSlope[p] = 0;
    // 14.
    m_varsUpdated = change != 0;
  } catch (...) {
    reportFailure("updateSettingsVariables", __LINE__, image);
  }
  return change;
}

// Derives both parts as one coupled instrument from part 0's settings. Most codes are assigned
// without comparison, so the result reports only part 0's own derivation and the few compared
// fields.
std::uint16_t Csettings::updateSettingsVariables(CImageInstr* image) {
  std::uint16_t change = 0;
  try {
    const Carm& arm0 = image->m_arm[0];
    const CStdWaveManag& std0 = image->m_stdWave[0];
    // 1, 2.
    change = actualizeSettingsVariables(0, image);
    // Part 1 is derived after part 0 because it copies part 0's fresh values.
    actualizeSettingsVariables(image);
    m_HWOperatingMode[0] = setHWOperatingMode(0, image);
    // Part 1's operating mode comes from the coupled overload.
    m_HWOperatingMode[1] = setHWOperatingMode(image);
    m_HWSourceType[0] = setHWSourceType(0, image);
    if (m_HWSourceType[0] == kRetriggerSource) {
      // 3.
      for (std::uint16_t p = 0; p < 2; ++p) {
        // On part 0's re-trigger source, both parts use a lead of 68, and the operating modes stay
        // as derived.
        COperatingMode& op = image->m_operatingMode[p];
        op.setHwRetriggerNb(retriggerNumber(op, kCoupledRetriggerLead));
      }
    } else {
      // 4, 5.
      for (std::uint16_t p = 0; p < 2; ++p) {
        COperatingMode& op = image->m_operatingMode[p];
        if (m_HWOperatingMode[p] == 7 || m_HWOperatingMode[p] == 8) op.setHwTrigDelNb(op.computeTrigDelay());
      }
      for (std::uint16_t p = 0; p < 2; ++p) {
        COperatingMode& op = image->m_operatingMode[p];
        // Part 0's source type decides for both parts.
        if (m_HWOperatingMode[p] == 11 && m_advanceMode[p] == 2 && m_HWSourceType[0] == 2 && op.getDelay() != 0) {
          m_mustWriteTrigDel[p] = 1;
          if (refreshTrigDelay(op)) change = 1;
        } else {
          m_mustWriteTrigDel[p] = 0;
        }
      }
    }
    // 6, 7. Slopes of part 0, followed by part 1.
    if (m_HWOperatingMode[0] == 1 && m_HWSourceType[0] == 1) storeChanged(m_HWEvenSlope[0], arm0.getSlope(), change);
    // Only part 0's slopes are derived, and part 1 copies them below.
    if (m_HWOperatingMode[0] != 1 && m_HWOperatingMode[0] != 2 && (m_HWSourceType[0] == 1 || m_HWSourceType[0] == 2)) {
      storeChanged(m_HWTrgSlope[0], image->m_operatingMode[0].getSlope(), change);
    }
    m_HWSourceType[1] = m_HWSourceType[0];
    m_HWTrgSlope[1] = m_HWTrgSlope[0];
    m_HWEvenSlope[1] = m_HWEvenSlope[0];
    // 8, 9.
    m_smartTrgType[0] = setSmartTrgType(0, image);
    // Part 1 has no smart trigger, and its numbers are not computed.
    setSmartTypeNumbers(0, m_smartTrgType[0], image);
    m_smartTrgType[1] = 0;
    if (isSequenced(m_funcMode[0])) {
      storeChanged(m_armSource[0], arm0.getSource(), change);
      if (m_armSource[0] == 1) storeChanged(m_HWEvenSlope[0], arm0.getSlope(), change);
    }
    // 10. Sequencer codes of both parts from part 0's standard wave.
    const auto isShort = static_cast<std::uint8_t>(std0.isStdShortWave(m_funcMode[0]));
    // Part 1's sequencer codes come from the follower variant, with part 0's short-wave data.
    const std::uint16_t burst = std0.getShortWaveBurstStatus();
    setHWSeqMode(0, image, &m_HWSeqMode[0], &m_HWAdvSeqMode[0], &m_HWSeqCount[0], isShort, burst);
    setHWSeqModeSlave(1, image, &m_HWSeqMode[1], &m_HWAdvSeqMode[1], &m_HWSeqCount[1], isShort, burst);
    // 11 - 13.
    m_slopeType[0] = m_slopeType[1] = setSlopetype(0, image);
    // Both parts share one slope type, and a jump-marker segment keeps its sync values.
    for (std::uint16_t p = 0; p < 2; ++p) {
      if (m_activeSeg[p] == kSegJumpMarker) continue;
      m_HWsyncMode[p] = setHWsyncMode(p, image);
      m_syncAdd[p] = setSyncAdd(p, image);
    }
    // Both parts share part 0's jump mode; a triggered jump zeroes both trigger slopes.
    m_jumpMode[0] = m_jumpMode[1] = setJumpMode(0, image);
    if (m_jumpMode[0] == kJumpTriggered) m_HWTrgSlope[0] = m_HWTrgSlope[1] = 0;
  } catch (...) {
    reportFailure("updateSettingsVariables", __LINE__, image);
  }
  return change;
}

/*
 * Implements the digital pulse generator's parameter handling and its design step. Every setter
 * goes through SetChoice or SetNumber, which reject out-of-range values, ignore unchanged ones and
 * otherwise raise the redesign flag. SetParam and GetParam route command ids to those setters and
 * to text responders. DesignWave runs only while that flag or the pattern asks for it: it turns a
 * pulse scheme into level/dwell items for the owned linear pattern, lets the pattern design the
 * samples, and clears the flag only on success. Init must come first, because the defaults and the
 * pattern both read the bound constants.
 */
#include "wavgen/pattern/CDPulseGen.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/Log.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Command ids, one per parameter. GetParam first maps a fast id to one of these through ScpiId,
// and SetParamFrame hands Dispatch the mapped id.
enum : uint16_t {
  kIdConf = 1229,
  kIdDelay = 1230,
  kIdDelayPct = 1231,
  kIdDoubleDelay = 1232,
  kIdDoubleDelayPct = 1233,
  kIdLevelCtl = 1234,
  kIdHigh = 1235,
  kIdLow = 1236,
  kIdAmpl = 1237,
  kIdOffs = 1238,
  kIdMode = 1239,
  kIdPolarity = 1240,
  kIdPeriod = 1241,
  kIdLead = 1242,
  kIdLeadPct = 1243,
  kIdTrail = 1244,
  kIdTrailPct = 1245,
  kIdTranState = 1246,
  kIdWidth = 1247,
  kIdWidthPct = 1248,
};

// A failed design step: its row is already set; the text names the step.
class DesignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

// Without base constants, ResetParams sets every parameter to 0; the qualified call binds to this
// class's Reset.
CDPulseGen::CDPulseGen() { CDPulseGen::Reset(); }

CDPulseGen::CDPulseGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs,
                       uint32_t maxSeqLines, ::ILogger* logger) {
  CDPulseGen::Init(genId, consts, maxMemPts, maxSegs, maxSeqLines, logger);
}

// Order matters here: consts_ is bound before pattern_, whose Init takes it, and Reset runs last
// so that the defaults come from the bound constants.
void CDPulseGen::Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs,
                      uint32_t maxSeqLines, ::ILogger* logger) {
  InitPattNPulsBase(genId, consts, maxMemPts, maxSegs, maxSeqLines, logger);
  consts_.Init(consts);
  pattern_.Init(consts_, MemBounds(), logger);
  Reset();
}

// Also empties the last scheme; the result of setting the clock mode to AUTO is ignored.
void CDPulseGen::Reset() {
  CPattNPulsBase::Reset();
  pattern_.Reset();
  (void)pattern_.SetSclkMode(CBasePattern::AUTO);
  lastScheme_.Reset();
  ResetParams();
}

void CDPulseGen::ResetParams() {
  if (BaseConsts() == nullptr) {
    period_ = delayTm_ = doubleDelayTm_ = leadTm_ = trailTm_ = widthTm_ = 0.0;
    delayPct_ = doubleDelayPct_ = leadPct_ = trailPct_ = widthPct_ = 0.0f;
    lowLevel_ = highLevel_ = amplitude_ = offset_ = 0.0f;
    confType_ = levelCtlType_ = pulseMode_ = polarity_ = tranState_ = 0;
    return;
  }
  const CDPulseConsts& c = consts_;
  period_ = c.DefPulsePeriod();
  delayTm_ = c.DefPulseDelayTm();
  doubleDelayTm_ = c.DefPulseDoublDelayTm();
  leadTm_ = c.DefPulseLeadTm();
  trailTm_ = c.DefPulseTrailTm();
  widthTm_ = c.DefPulseWidthTm();
  delayPct_ = c.DefPulseDelayPct();
  doubleDelayPct_ = c.DefPulseDoublDelayPct();
  leadPct_ = c.DefPulseLeadPct();
  trailPct_ = c.DefPulseTrailPct();
  widthPct_ = c.DefPulseWidthPct();
  lowLevel_ = c.DefPulseLowLevel();
  highLevel_ = c.DefPulseHighLevel();
  amplitude_ = c.DefPulseAmpl();
  offset_ = c.DefPulseOffs();
  confType_ = c.DefPulseConfigType();
  levelCtlType_ = c.DefPulseLevCtlType();
  pulseMode_ = c.DefPulseMode();
  polarity_ = c.DefPulsePolarity();
  tranState_ = c.DefPulseTranState();
}

void CDPulseGen::ClearTempInfo() {
  CPattNPulsBase::ClearTempInfo();
  lastScheme_.Reset();
  pattern_.ClearTempInfo();
}

// A self-copy is skipped. consts_ is not copied, so both objects keep their own constants binding.
void CDPulseGen::CopyInfo(const CDPulseGen& other) {
  if (&other == this) return;
  CopyPattNPulsBaseInfo(other);
  pattern_.CopyInfo(other.pattern_);
  period_ = other.period_;
  delayTm_ = other.delayTm_;
  doubleDelayTm_ = other.doubleDelayTm_;
  leadTm_ = other.leadTm_;
  trailTm_ = other.trailTm_;
  widthTm_ = other.widthTm_;
  delayPct_ = other.delayPct_;
  doubleDelayPct_ = other.doubleDelayPct_;
  leadPct_ = other.leadPct_;
  trailPct_ = other.trailPct_;
  widthPct_ = other.widthPct_;
  lowLevel_ = other.lowLevel_;
  highLevel_ = other.highLevel_;
  amplitude_ = other.amplitude_;
  offset_ = other.offset_;
  confType_ = other.confType_;
  levelCtlType_ = other.levelCtlType_;
  pulseMode_ = other.pulseMode_;
  polarity_ = other.polarity_;
  tranState_ = other.tranState_;
  lastScheme_ = other.lastScheme_;
}

void CDPulseGen::CopyCommonInfo(const IWavGen* other) {
  if (other == nullptr || other == this) return;
  // A cast from the virtual base needs the run-time type.
  if (const auto* gen = dynamic_cast<const CDPulseGen*>(other)) CopyInfo(*gen);
}

// ---- setters --------------------------------------------------------------------------

uint16_t CDPulseGen::SetChoice(uint32_t& member, uint16_t value, uint32_t max) {
  // Example: SetPulseMode(3) exceeds DOUBle (2) and returns 2; setting the current value returns 0
  // and does not ask for a redesign.
  if (value > max) return 2;
  if (value == member) return 0;
  member = value;
  OnParamChanged();
  return 1;
}

template <class T>
uint16_t CDPulseGen::SetNumber(T& member, T value, T min, T max, bool zeroAllowed) {
  // An exact zero bypasses the range check only when zeroAllowed is set, so SetDelayTm(0) is
  // accepted although the minimum is 1e-9. Otherwise, a value that is not finite or that
  // TryFitToRange refuses is rejected with 2.
  if (!(zeroAllowed && value == 0)) {
    // TryFitToRange lets NaN through; no parameter takes it.
    if (!std::isfinite(value) || !TryFitToRange(min, value, max)) return 2;
  }
  // A value AlmostEqual to the stored one is neither stored nor marked for redesign.
  if (AlmostEqual(value, member)) return 0;
  member = value;
  OnParamChanged();
  return 1;
}

uint16_t CDPulseGen::SetPeriod(double v) {
  return SetNumber(period_, v, consts_.MinPulsePeriod(), consts_.MaxPulsePeriod(), false);
}
// Only the delay and double-delay setters, time and percent, pass zeroAllowed = true.
uint16_t CDPulseGen::SetDelayTm(double v) {
  return SetNumber(delayTm_, v, consts_.MinPulseDelayTm(), consts_.MaxPulseDelayTm(), true);
}
uint16_t CDPulseGen::SetDoubleDelayTm(double v) {
  return SetNumber(doubleDelayTm_, v, consts_.MinPulseDoublDelayTm(), consts_.MaxPulseDoublDelayTm(), true);
}
uint16_t CDPulseGen::SetLeadTm(double v) {
  return SetNumber(leadTm_, v, consts_.MinPulseLeadTm(), consts_.MaxPulseLeadTm(), false);
}
uint16_t CDPulseGen::SetTrailTm(double v) {
  return SetNumber(trailTm_, v, consts_.MinPulseTrailTm(), consts_.MaxPulseTrailTm(), false);
}
uint16_t CDPulseGen::SetWidthTm(double v) {
  return SetNumber(widthTm_, v, consts_.MinPulseWidthTm(), consts_.MaxPulseWidthTm(), false);
}
uint16_t CDPulseGen::SetDelayPct(float v) {
  return SetNumber(delayPct_, v, consts_.MinPulseDelayPct(), consts_.MaxPulseDelayPct(), true);
}
uint16_t CDPulseGen::SetDoubleDelayPct(float v) {
  return SetNumber(doubleDelayPct_, v, consts_.MinPulseDoublDelayPct(), consts_.MaxPulseDoublDelayPct(), true);
}
uint16_t CDPulseGen::SetLeadPct(float v) {
  return SetNumber(leadPct_, v, consts_.MinPulseLeadPct(), consts_.MaxPulseLeadPct(), false);
}
uint16_t CDPulseGen::SetTrailPct(float v) {
  return SetNumber(trailPct_, v, consts_.MinPulseTrailPct(), consts_.MaxPulseTrailPct(), false);
}
uint16_t CDPulseGen::SetWidthPct(float v) {
  return SetNumber(widthPct_, v, consts_.MinPulseWidthPct(), consts_.MaxPulseWidthPct(), false);
}
uint16_t CDPulseGen::SetLowLevel(float v) {
  return SetNumber(lowLevel_, v, consts_.MinPulseLowLevel(), consts_.MaxPulseLowLevel(), false);
}
uint16_t CDPulseGen::SetHighLevel(float v) {
  return SetNumber(highLevel_, v, consts_.MinPulseHighLevel(), consts_.MaxPulseHighLevel(), false);
}
uint16_t CDPulseGen::SetAmplitude(float v) {
  return SetNumber(amplitude_, v, consts_.MinPulseAmpl(), consts_.MaxPulseAmpl(), false);
}
uint16_t CDPulseGen::SetOffset(float v) {
  return SetNumber(offset_, v, consts_.MinPulseOffs(), consts_.MaxPulseOffs(), false);
}

// ---- parameters by id -----------------------------------------------------------------

uint16_t CDPulseGen::Dispatch(uint16_t id, const _ALL_TYPE_& v) {
  // Each id reads its own union member: dVal for times, fVal for percentages and levels, usVal for
  // choices and ucVal for the configuration type. An unknown id is rejected with 2.
  switch (id) {
    case kIdConf:
      return SetConfType(v.ucVal);
    case kIdDelay:
      return SetDelayTm(v.dVal);
    case kIdDelayPct:
      return SetDelayPct(v.fVal);
    case kIdDoubleDelay:
      return SetDoubleDelayTm(v.dVal);
    case kIdDoubleDelayPct:
      return SetDoubleDelayPct(v.fVal);
    case kIdLevelCtl:
      return SetLevelCtlType(v.usVal);
    case kIdHigh:
      return SetHighLevel(v.fVal);
    case kIdLow:
      return SetLowLevel(v.fVal);
    case kIdAmpl:
      return SetAmplitude(v.fVal);
    case kIdOffs:
      return SetOffset(v.fVal);
    case kIdMode:
      return SetPulseMode(v.usVal);
    case kIdPolarity:
      return SetPolarity(v.usVal);
    case kIdPeriod:
      return SetPeriod(v.dVal);
    case kIdLead:
      return SetLeadTm(v.dVal);
    case kIdLeadPct:
      return SetLeadPct(v.fVal);
    case kIdTrail:
      return SetTrailTm(v.dVal);
    case kIdTrailPct:
      return SetTrailPct(v.fVal);
    case kIdTranState:
      return SetTransitionState(v.usVal);
    case kIdWidth:
      return SetWidthTm(v.dVal);
    case kIdWidthPct:
      return SetWidthPct(v.fVal);
    default:
      return 2;
  }
}

uint16_t CDPulseGen::SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) {
  // The lambda only dispatches; the row reference it receives is left to SetParamFrame.
  return SetParamFrame(id, value, err, [this](uint16_t scpiId, const _ALL_TYPE_* v, uint16_t&) {
    return Dispatch(scpiId, *v);
  });
}

int CDPulseGen::GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const {
  using namespace CSwUtil;
  // With a null text the size becomes 0, so the responders get no room to write into.
  if (text == nullptr) size = 0;
  id = ScpiId(id);
  uint16_t row = 0;
  int32_t len = 0;
  // Times print with 9 digits in exponent form; percentages and levels both use the 3-decimal
  // fixed form.
  const auto time = [&](double v) { return GetDblRespond(v, text, size, att, 9, 'e'); };
  const auto level = [&](float v) { return GetFltRespond(v, text, size, att, 3, 'f'); };
  const auto choice = [&](uint32_t v) { return GetChoiceRespond(id, static_cast<uint16_t>(v), text, size, att); };
  switch (id) {
    case kIdConf:
      // The configuration type is answered as a boolean: 0 for TIME, 1 for PERCent.
      len = GetBoolRespond(id, static_cast<uint8_t>(confType_), text, size, att);
      break;
    case kIdDelay:
      len = time(delayTm_);
      break;
    case kIdDelayPct:
      len = level(delayPct_);
      break;
    case kIdDoubleDelay:
      len = time(doubleDelayTm_);
      break;
    case kIdDoubleDelayPct:
      len = level(doubleDelayPct_);
      break;
    case kIdLevelCtl:
      len = choice(levelCtlType_);
      break;
    case kIdHigh:
      len = level(highLevel_);
      break;
    case kIdLow:
      len = level(lowLevel_);
      break;
    case kIdAmpl:
      len = level(amplitude_);
      break;
    case kIdOffs:
      len = level(offset_);
      break;
    case kIdMode:
      len = choice(pulseMode_);
      break;
    case kIdPolarity:
      len = choice(polarity_);
      break;
    case kIdPeriod:
      len = time(period_);
      break;
    case kIdLead:
      len = time(leadTm_);
      break;
    case kIdLeadPct:
      len = level(leadPct_);
      break;
    case kIdTrail:
      len = time(trailTm_);
      break;
    case kIdTrailPct:
      len = level(trailPct_);
      break;
    case kIdTranState:
      len = choice(tranState_);
      break;
    case kIdWidth:
      len = time(widthTm_);
      break;
    case kIdWidthPct:
      len = level(widthPct_);
      break;
    default:
      // An unknown id leaves len at 0 and reports an illegal argument through AnswerRow.
      row = PattRow::kIllegalArgument;
      break;
  }
  if (err != nullptr) *err = AnswerRow(row, len, size);
  return len;
}

// ---- design ---------------------------------------------------------------------------

bool CDPulseGen::IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const {
  // True when this generator's own redesign flag is set or when the pattern itself needs a design.
  return RedesignNeeded() || pattern_.IsDesignNeeded(amplType, runFlag);
}

uint8_t CDPulseGen::ShouldSetOutputSettings(float* ampl, float* offs) const {
  // Each of the pattern's device amplitude and offset is written only where a non-null pointer is
  // given.
  if (ampl != nullptr) *ampl = GetDevOutAmpl();
  if (offs != nullptr) *offs = GetDevOutOffs();
  return 3;
}

// Each failing step sets row before it throws, and the handlers below log it. The caller sees only
// 0 or kSettingsConflict, and the redesign flag stays set after a failure.
uint16_t CDPulseGen::DesignWave(uint16_t amplType, uint8_t runFlag) {
  uint16_t row = 0;
  try {
    if (BaseConsts() == nullptr) {
      row = PattRow::kAssertionFailed;
      throw DesignError("not initialized; line: 1408");
    }
    if (amplType >= BaseConsts()->NumAmplTypes()) {
      row = PattRow::kIllegalArgument;
      throw DesignError("illegal amplifier-type; line: 1413");
    }
    // Returning here skips SetRedesign at the end, so the flag is left as it was.
    if (!IsDesignNeeded(amplType, runFlag)) return 0;
    (void)pattern_.SetSclkMode(CBasePattern::AUTO);
    WaveScheme scheme;
    row = CalcWaveScheme(scheme);
    if (row != 0) throw DesignError("CalcWaveScheme() error; line: 1434");
    // The scheme is kept even if a later step fails.
    lastScheme_ = scheme;

    std::vector<digpattdata_t> items;
    const WaveScheme& s = lastScheme_;
    // The first section's from level becomes the start level, and each section adds an item at its
    // to level with its dwell. A zero-dwell item is inserted only where a section starts at a
    // level other than the one the previous section ended on: (0 to 0, d1), (1 to 1, d2) gives L0
    // d1, L1 0.0, L1 d2. The & 1 keeps each index within levels.
    if (s.count > 0) {
      (void)pattern_.SetStartLevel(s.levels[s.pair[0][0] & 1]);
      items.push_back(digpattdata_t::Make(s.levels[s.pair[0][1] & 1], s.dwell[0]));
      for (uint16_t i = 1; i < s.count; ++i) {
        if (s.pair[i][0] != s.pair[i - 1][1]) items.push_back(digpattdata_t::Make(s.levels[s.pair[i][0] & 1], 0.0));
        items.push_back(digpattdata_t::Make(s.levels[s.pair[i][1] & 1], s.dwell[i]));
      }
    }
    uint16_t tableRow = 0;
    // An empty list goes in as a null pointer with count 0. A rejection (2) takes the pattern's
    // table row if it gave one, or kSettingsConflict otherwise.
    const uint16_t r = pattern_.SetPattDat(items.empty() ? nullptr : items.data(),
                                           static_cast<uint32_t>(items.size()), true, &tableRow);
    if (r == 2) {
      row = tableRow != 0 ? tableRow : PattRow::kSettingsConflict;
      throw DesignError("failed at line: 1492");
    }
    row = pattern_.DesignWave(amplType, runFlag);
    if (row != 0) throw DesignError("failed at line: 1498");
  } catch (const std::exception& e) {
    // An exception that came without a row, such as one from the vector, is reported as
    // kUndefined.
    if (row == 0) row = PattRow::kUndefined;
    LOG_ERR("CDPulseGen::%s() (line %d): %s (%s)\n", "DesignWave", 1520, GetErrMsgStr(row), e.what());
  } catch (...) {
    if (row == 0) row = PattRow::kUndefined;
    LOG_ERR("CDPulseGen::%s() (line %d): %s (unknown exception).\n", "DesignWave", 1525, GetErrMsgStr(row));
  }
  const uint16_t result = row == 0 ? 0 : PattRow::kSettingsConflict;
  SetRedesign(result != 0);
  return result;
}

}  // namespace KavorElectronics::WavGen

/*
 * Implements the modulation generator of one channel pair. It keeps the shared settings (active
 * type, carrier frequency and shape) and one modulation object per type. Each setting is stored in
 * the generator and pushed into the active object only when a design is requested, and the
 * resulting failure is folded into a single conflict row. GetActModWave's switch on the active
 * type is the one place that picks the object. Scripts, output settings, trigger use and the
 * script description all pass through it.
 */
#include "wavgen/modulation/CModulatGen.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

CModulatGen::CModulatGen() = default;

CModulatGen::CModulatGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMem, uint32_t maxSegs,
                         uint32_t maxSeqLines, ::ILogger* logger) {
  // Qualified call, so the constructor always runs this class's Init even when a derived class
  // overrides it.
  CModulatGen::Init(genId, consts, maxMem, maxSegs, maxSeqLines, logger);
}

void CModulatGen::Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMem, uint32_t maxSegs,
                       uint32_t maxSeqLines, ::ILogger* logger) {
  genId_ = genId;
  pBaseConsts_ = &consts;
  pLogger_ = logger;
  memBounds_.Init(consts, maxMem, maxSegs, maxSeqLines);
  // The modulation constants bind to this generator's own memory bounds. The bounds must be
  // initialised first, because every forwarded limit reads them.
  modConsts_.Init(memBounds_);
  setupMode_ = 0;
  designNeeded_ = 1;
  actAmplType_ = 0;
  modulatType_ = MT_NONE;
  cwShape_ = 0;
  cwFreq_ = modConsts_.DefCwFreq();
  // The objects are initialised only after the constants are bound, so each stores a pointer to a
  // fully set-up constants object.
  modNone_.Init(modConsts_, logger);
  modAm_.Init(modConsts_, logger);
  modFm_.Init(modConsts_, logger);
  modSweep_.Init(modConsts_, logger);
  modChirp_.Init(modConsts_, logger);
  ampHop_.Init(modConsts_, logger);
  freqHop_.Init(modConsts_, logger);
  ask_.Init(modConsts_, logger);
  fsk_.Init(modConsts_, logger);
  npsk_.Init(modConsts_, logger);
  nqam_.Init(modConsts_, logger);
}

void CModulatGen::Reset() {
  setupMode_ = 0;
  designNeeded_ = 1;
  actAmplType_ = 0;
  modulatType_ = MT_NONE;
  cwShape_ = 0;
  // A generator that was never initialised keeps carrier frequency 0 rather than the default.
  cwFreq_ = pBaseConsts_ != nullptr ? modConsts_.DefCwFreq() : 0.0;
  IModWaveBase* const objects[] = {&modNone_, &modAm_, &modFm_, &modSweep_, &modChirp_, &ampHop_,
                                   &freqHop_, &ask_,   &fsk_,   &npsk_,     &nqam_};
  // Every object returns to its defaults, not just the active one.
  for (IModWaveBase* o : objects) o->ResetInfo();
}

void CModulatGen::ClearModScripts(bool keepActive) {
  // The order of the objects' clearing (frequency hop before FSK and ASK).
  IModWaveBase* const objects[] = {&modNone_, &modAm_, &modFm_, &modSweep_, &modChirp_, &ampHop_,
                                   &freqHop_, &fsk_,   &ask_,   &npsk_,     &nqam_};
  // The active object is looked up before clearing, so that with keepActive only that object keeps
  // its designed state.
  const IModWaveBase* active = GetActModWave();
  for (IModWaveBase* o : objects) {
    if (!keepActive || o != active) o->ClearTempInfo();
  }
  // A partial clear leaves the generator's flag and setup mode alone; only a full clear forces a
  // new design.
  if (!keepActive) {
    designNeeded_ = 1;
    setupMode_ = 0;
  }
}

void CModulatGen::Copy(const CModulatGen& other) {
  if (&other == this) return;
  pBaseConsts_ = other.pBaseConsts_;
  // modConsts_ is not reassigned: it stays bound to this generator's memBounds_, which now holds
  // the other generator's limits.
  memBounds_.Copy(other.memBounds_);
  pLogger_ = other.pLogger_;
  setupMode_ = other.setupMode_;
  designNeeded_ = other.designNeeded_;
  actAmplType_ = other.actAmplType_;
  modulatType_ = other.modulatType_;
  cwShape_ = other.cwShape_;
  cwFreq_ = other.cwFreq_;
  modNone_.CopyInfo(other.modNone_);
  modAm_.CopyInfo(other.modAm_);
  modFm_.CopyInfo(other.modFm_);
  modSweep_.CopyInfo(other.modSweep_);
  modChirp_.CopyInfo(other.modChirp_);
  ampHop_.CopyInfo(other.ampHop_);
  freqHop_.CopyInfo(other.freqHop_);
  ask_.CopyInfo(other.ask_);
  fsk_.CopyInfo(other.fsk_);
  npsk_.CopyInfo(other.npsk_);
  nqam_.CopyInfo(other.nqam_);
}

void CModulatGen::CopyCommonInfo(const IWavGen* other) {
  if (other == nullptr || other == static_cast<const IWavGen*>(this)) return;
  // Only another CModulatGen is copied; any other IWavGen is ignored without an error.
  if (const auto* gen = dynamic_cast<const CModulatGen*>(other)) Copy(*gen);
}

uint16_t CModulatGen::SetArbMemBounds(uint32_t maxMem, uint32_t maxSegs, uint32_t maxSeqLines) {
  const auto rc = static_cast<uint16_t>(memBounds_.SetArbMemProps(maxMem, maxSegs, maxSeqLines));
  // Only a real change (1) invalidates the designs; 0 and 2 leave everything as it was.
  if (rc == 1) ClearTempInfo();
  return rc;
}

void CModulatGen::GetArbMemBounds(uint32_t& maxMem, uint32_t& maxSegs, uint32_t& maxSeqLines) const {
  memBounds_.GetArbMemProps(&maxMem, &maxSegs, &maxSeqLines);
}

// ---- design ----

bool CModulatGen::IsDesignNeeded(uint16_t actAmplType, uint8_t) const {
  // The generator's own flag wins. Otherwise it is the active object's answer, and a missing
  // object always needs a design.
  if (designNeeded_ != 0) return true;
  const IModWaveBase* active = GetActModWave();
  return active == nullptr || active->IsDesginNeeded(actAmplType);
}

uint16_t CModulatGen::PushAndDesign(uint16_t actAmplType) {
  // The objects take the shape at different widths; both copies come from the same stored value.
  const auto shape8 = static_cast<uint8_t>(cwShape_);
  const auto shape16 = static_cast<uint16_t>(cwShape_);
  switch (modulatType_) {
    case MT_NONE:
      // The || short-circuits: when the frequency push is refused, the shape is not pushed and the
      // design does not run.
      if (modNone_.SetCwFreq(cwFreq_) == 2 || modNone_.SetCwShape(shape16) == 2) return ModRow::kSettingsConflict;
      return modNone_.DesignWave(actAmplType);
    case MT_AM:
      if (modAm_.SetCwFreq(cwFreq_) == 2 || modAm_.SetCwShape(shape16) == 2) return ModRow::kSettingsConflict;
      return modAm_.DesignWave(actAmplType);
    case MT_FM:
      if (modFm_.SetCwFreq(cwFreq_) == 2 || modFm_.SetCwShape(shape16) == 2) return ModRow::kSettingsConflict;
      return modFm_.DesignWave(actAmplType);
    // Sweep and chirp get only the shape, because their frequencies are their own parameters.
    case MT_SWEEP:
      if (modSweep_.SetCwShape(shape16) == 2) return ModRow::kSettingsConflict;
      return modSweep_.DesignWave(actAmplType);
    case MT_CHIRP:
      if (modChirp_.SetCwShape(shape16) == 2) return ModRow::kSettingsConflict;
      return modChirp_.DesignWave(actAmplType);
    case MT_FSK:
      // The carrier is the FSK level-0 frequency.
      if (fsk_.SetCwShape(shape8) == 2 || fsk_.SetSymbolLevel(BIT_0, cwFreq_) == 2) return ModRow::kSettingsConflict;
      return fsk_.DesignWave(actAmplType);
    case MT_ASK:
      if (ask_.SetCwFreq(cwFreq_) == 2 || ask_.SetCwShape(shape8) == 2) return ModRow::kSettingsConflict;
      return ask_.DesignWave(actAmplType);
    case MT_NPSK:
      if (npsk_.SetCwFreq(cwFreq_) == 2 || npsk_.SetCwShape(shape8) == 2) return ModRow::kSettingsConflict;
      return npsk_.DesignWave(actAmplType);
    case MT_NQAM:
      if (nqam_.SetCwFreq(cwFreq_) == 2 || nqam_.SetCwShape(shape8) == 2) return ModRow::kSettingsConflict;
      return nqam_.DesignWave(actAmplType);
    // Frequency hop gets only the shape id; amplitude hop also gets the carrier frequency.
    case MT_FHOP:
      if (freqHop_.SetCwShapeId(shape16) == 2) return ModRow::kSettingsConflict;
      return freqHop_.DesignWave(actAmplType);
    case MT_AHOP:
      if (ampHop_.SetCwFreq(cwFreq_) == 2 || ampHop_.SetCwShapeId(shape16) == 2) return ModRow::kSettingsConflict;
      return ampHop_.DesignWave(actAmplType);
  }
  // Reached only for a type value outside the enumeration.
  return ModRow::kNotImplemented;
}

// Validation failures set a reason that is logged once after the branches. Design failures are
// logged as a warning inside them, and every nonzero outcome is reported as the same conflict row.
uint16_t CModulatGen::DesignWave(uint16_t actAmplType, uint8_t) {
  uint16_t row = 0;
  const char* reason = nullptr;
  int line = 0;
  if (pBaseConsts_ == nullptr) {
    row = ModRow::kAssertionFailed;
    reason = "not initialized";
    line = __LINE__;
  } else if (actAmplType >= pBaseConsts_->NumAmplTypes()) {
    row = ModRow::kIllegalArgument;
    reason = "actAmplType";
    line = __LINE__;
  } else {
    // Stored before the design, so ShouldSetOutputSettings clamps with this amplitude type even
    // when the design fails.
    actAmplType_ = actAmplType;
    try {
      row = PushAndDesign(actAmplType);
      if (row != 0) LOG_WRN("CModulatGen::%s() (line %d): failed: %s.\n", "DesignWave", __LINE__, GetErrMsgStr(row));
    } catch (const std::exception& e) {
      // An exception thrown by PushAndDesign leaves row at 0, so it is replaced with kUndefined to
      // keep it from passing as success.
      if (row == 0) row = ModRow::kUndefined;
      LOG_ERR("CModulatGen::%s() (line %d): %s (%s).\n", "DesignWave", __LINE__, GetErrMsgStr(row), e.what());
    } catch (...) {
      if (row == 0) row = ModRow::kUndefined;
      LOG_ERR("CModulatGen::%s() (line %d): %s (unknown exception).\n", "DesignWave", __LINE__, GetErrMsgStr(row));
    }
  }
  if (reason != nullptr) {
    LOG_ERR("CModulatGen::%s() (line %d): %s (%s).\n", "DesignWave", line, GetErrMsgStr(row), reason);
  }
  // For example, an object design answering 76 is logged with its own message and then returned as
  // the conflict row.
  if (row != 0) row = ModRow::kSettingsConflict;
  // The flag follows the final result, so a failed design is retried on the next request.
  designNeeded_ = row != 0 ? 1 : 0;
  return row;
}

IModWaveBase* CModulatGen::GetActModWave() {
  // One switch serves both overloads; the const one is virtual, so overriding it changes both.
  return const_cast<IModWaveBase*>(static_cast<const CModulatGen*>(this)->GetActModWave());
}

const IModWaveBase* CModulatGen::GetActModWave() const {
  switch (GetModulatType()) {
    case MT_NONE: return &modNone_;
    case MT_AM: return &modAm_;
    case MT_FM: return &modFm_;
    case MT_SWEEP: return &modSweep_;
    case MT_CHIRP: return &modChirp_;
    case MT_FSK: return &fsk_;
    case MT_ASK: return &ask_;
    case MT_FHOP: return &freqHop_;
    case MT_AHOP: return &ampHop_;
    case MT_NPSK: return &npsk_;
    case MT_NQAM: return &nqam_;
  }
  return nullptr;
}

bool CModulatGen::IsIQModulatWav() const {
  const IModWaveBase* active = GetActModWave();
  return active != nullptr && active->IsIQModulation();
}

ModScript* CModulatGen::ActiveScript(uint8_t chan) const {
  // The const_cast lets the const GetWavScript and the non-const GetSegsWriter share this lookup.
  auto* active = const_cast<IModWaveBase*>(GetActModWave());
  if (active == nullptr) return nullptr;
  if (active->IsIQModulation()) return active->GetIQModSqript(chan == 1 ? Q : I);
  return active->GetModScript();
}

WriteSegs* CModulatGen::GetSegsWriter(uint8_t chan) { return ActiveScript(chan); }

const IWavScript* CModulatGen::GetWavScript(uint8_t chan) const { return ActiveScript(chan); }

uint8_t CModulatGen::ShouldSetOutputSettings(float* ampl, float* offs) const {
  float amplitude = 0.0f, offset = 0.0f;
  uint8_t mask = 0;
  const IModWaveBase* active = GetActModWave();
  // The object's values are used only when it asks for them; otherwise both outputs are written as
  // 0 with mask 0.
  if (active != nullptr && active->ShouldSetOutputSettings(&amplitude, &offset) != 0) {
    const uint16_t t = actAmplType_;
    // The sign of the amplitude is dropped, and then each value is clamped to its own limits.
    amplitude = std::fabs(amplitude);
    if (amplitude > modConsts_.MaxAmplVpp(t)) amplitude = modConsts_.MaxAmplVpp(t);
    if (amplitude < modConsts_.MinAmplVpp(t)) amplitude = modConsts_.MinAmplVpp(t);
    if (offset > modConsts_.MaxAmplOffs(t)) offset = modConsts_.MaxAmplOffs(t);
    if (offset < modConsts_.MinAmplOffs(t)) offset = modConsts_.MinAmplOffs(t);
    // If amplitude and offset fit separately but not together, the offset is dropped and the full
    // amplitude kept. With a window of 0.75, an amplitude of 1.0 and an offset of 0.4 give 0.5 +
    // 0.4 = 0.9, so the offset becomes 0.
    if (static_cast<double>(amplitude) / 2.0 + std::fabs(static_cast<double>(offset)) >
        std::fabs(static_cast<double>(modConsts_.MaxAmplWin(t)))) {
      offset = 0.0f;
      amplitude = modConsts_.MaxAmplVpp(t);
    }
    mask = 3;
  }
  if (ampl != nullptr) *ampl = amplitude;
  if (offs != nullptr) *offs = offset;
  return mask;
}

bool CModulatGen::IsRepTriggerUsed(double* period) const {
  const IModWaveBase* active = GetActModWave();
  return active != nullptr && active->IsRepTriggerUsed(period);
}

// ---- common settings ----

uint16_t CModulatGen::SetModulatType(uint16_t type) {
  // The equality check comes first, so re-sending the current type answers 0 without any range
  // check.
  if (type == modulatType_) return 0;
  if (type >= kNumModulatTypes) return 2;
  modulatType_ = static_cast<ModulatType>(type);
  return 1;
}

uint16_t CModulatGen::SetCwFreq(double freq) {
  // An almost-equal value answers 0 before validation, so it neither changes the frequency nor
  // raises the design flag.
  if (AlmostEqual(freq, cwFreq_)) return 0;
  double fitted = freq;
  // A non-finite value or one TryFitToRange refuses is rejected; otherwise the possibly fitted
  // value is the one stored.
  if (!std::isfinite(freq) || !TryFitToRange(modConsts_.MinCwFreq(), fitted, modConsts_.MaxCwFreq())) return 2;
  cwFreq_ = fitted;
  designNeeded_ = 1;
  return 1;
}

uint16_t CModulatGen::SetCwShape(uint16_t shape) {
  if (shape == cwShape_) return 0;
  // Unlike SetCwFreq, a changed shape does not raise the design flag, because PushAndDesign pushes
  // it at every design.
  if (shape > 3) return 2;
  cwShape_ = shape;
  return 1;
}

uint16_t CModulatGen::LoadModulatDemo() {
  uint16_t row = 0;
  uint16_t freqRc = 0, shapeRc = 0;
  switch (modulatType_) {
    case MT_NONE:
      // Each case resets the object and then pulls its carrier values into the generator, so the
      // next push hands them back unchanged.
      modNone_.ResetInfo();
      freqRc = SetCwFreq(modNone_.CwFreq());
      shapeRc = SetCwShape(static_cast<uint16_t>(modNone_.CwShape()));
      break;
    case MT_AM:
      modAm_.ResetInfo();
      freqRc = SetCwFreq(modAm_.CwFreq());
      shapeRc = SetCwShape(static_cast<uint16_t>(modAm_.CwShape()));
      break;
    case MT_FM:
      modFm_.ResetInfo();
      freqRc = SetCwFreq(modFm_.CwFreq());
      shapeRc = SetCwShape(static_cast<uint16_t>(modFm_.CwShape()));
      break;
    case MT_SWEEP:
      modSweep_.ResetInfo();
      shapeRc = SetCwShape(static_cast<uint16_t>(modSweep_.CwShape()));
      break;
    case MT_CHIRP:
      modChirp_.ResetInfo();
      shapeRc = SetCwShape(static_cast<uint16_t>(modChirp_.CwShape()));
      break;
    case MT_FSK:
      fsk_.ResetInfo();
      freqRc = SetCwFreq(fsk_.GetSymbolLevel(BIT_0));
      shapeRc = SetCwShape(fsk_.GetCwShape());
      break;
    case MT_ASK:
      ask_.ResetInfo();
      shapeRc = SetCwShape(ask_.GetCwShape());
      break;
    case MT_FHOP:
      // Hop types reload their defaults for their current dwell mode instead of a full reset.
      freqHop_.LoadDefaultParams(freqHop_.GetHopTableDwellMode());
      shapeRc = SetCwShape(freqHop_.GetCwShapeId());
      break;
    case MT_AHOP:
      ampHop_.LoadDefaultParams(ampHop_.GetHopTableDwellMode());
      freqRc = SetCwFreq(ampHop_.GetCwFreq());
      shapeRc = SetCwShape(ampHop_.GetCwShapeId());
      break;
    case MT_NPSK:
      // N-PSK and N-QAM reload defaults for their current modulation type, and their row is kept.
      row = npsk_.LoadDefaultParams(npsk_.GetModType());
      freqRc = SetCwFreq(npsk_.GetCwFreq());
      shapeRc = SetCwShape(npsk_.GetCwShape());
      break;
    case MT_NQAM:
      row = nqam_.LoadDefaultParams(nqam_.GetModType());
      freqRc = SetCwFreq(nqam_.GetCwFreq());
      shapeRc = SetCwShape(nqam_.GetCwShape());
      break;
    default:
      row = ModRow::kUndefined;
      break;
  }
  // A refused carrier value turns into kUndefined only when no row has been recorded already.
  if ((freqRc == 2 || shapeRc == 2) && row == 0) row = ModRow::kUndefined;
  // A design is always needed afterwards, whatever the outcome.
  designNeeded_ = 1;
  return row;
}

uint16_t CModulatGen::SetIqCompatibility(ModulatType type, bool on) {
  // The object's true answer maps to 1, otherwise 0.
  if (type == MT_NPSK) return npsk_.SetIqCompatibility(on) ? 1 : 0;
  if (type == MT_NQAM) return nqam_.SetIqCompatibility(on) ? 1 : 0;
  // Other types cannot switch it on (2); switching off is accepted as no change.
  return on ? 2 : 0;
}

bool CModulatGen::IsHiIqCompatibility(ModulatType type) const {
  if (type == MT_NPSK) return npsk_.IsHiIqCompatibility();
  if (type == MT_NQAM) return nqam_.IsHiIqCompatibility();
  return false;
}

const char* CModulatGen::ModulatTypeToStr(ModulatType type) {
  static constexpr const char* kNames[kNumModulatTypes] = {"MT_NONE", "MT_AM",   "MT_FM",   "MT_SWEEP",
                                                           "MT_CHIRP", "MT_FSK", "MT_ASK",  "MT_FHOP",
                                                           "MT_AHOP",  "MT_NPSK", "MT_NQAM"};
  return type < kNumModulatTypes ? kNames[type] : "??";
}

const char* CModulatGen::GetWavScriptStr(char* buf, uint32_t size) const {
  // Without a usable buffer there is nothing to terminate, so the result is an empty literal.
  if (buf == nullptr || size == 0) return "";
  buf[0] = '\0';
  const char* name = ModulatTypeToStr(modulatType_);
  const IModWaveBase* active = GetActModWave();
  int n = 0;
  // I/Q objects describe both axes only when both scripts exist; otherwise the fallback text
  // applies.
  if (active != nullptr && active->IsIQModulation()) {
    const ModScript* si = active->GetIQModSqript(I);
    const ModScript* sq = active->GetIQModSqript(Q);
    if (si != nullptr && sq != nullptr) {
      n = std::snprintf(buf, size,
                        "%s: [I/Q] sclk=[%0.3g/%0.3g], numSegs=[%lu/%lu], #seqLines=[%lu/%lu], totMem=[%lu/%lu]", name,
                        si->GetSclk(), sq->GetSclk(), static_cast<unsigned long>(si->GetNumSegs()),
                        static_cast<unsigned long>(sq->GetNumSegs()), static_cast<unsigned long>(si->GetNumSeqLines()),
                        static_cast<unsigned long>(sq->GetNumSeqLines()),
                        static_cast<unsigned long>(si->GetTotMemUsed()),
                        static_cast<unsigned long>(sq->GetTotMemUsed()));
    }
  } else if (active != nullptr && active->GetModScript() != nullptr) {
    const ModScript* s = active->GetModScript();
    n = std::snprintf(buf, size, "%s: sclk=%0.3g, numSegs=%lu, #seqLines=%lu, totMem=%lu", name, s->GetSclk(),
                      static_cast<unsigned long>(s->GetNumSegs()), static_cast<unsigned long>(s->GetNumSeqLines()),
                      static_cast<unsigned long>(s->GetTotMemUsed()));
  }
  if (n == 0 && buf[0] == '\0') n = std::snprintf(buf, size, "%s: ??", name);
  // An snprintf error leaves the contents undefined, so the text is emptied.
  if (n < 0) buf[0] = '\0';
  // Guarantees termination even when snprintf truncated the text.
  buf[size - 1] = '\0';
  return buf;
}

}  // namespace KavorElectronics::WavGen

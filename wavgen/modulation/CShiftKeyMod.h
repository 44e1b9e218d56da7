#pragma once
// The shift-keying modulations' common part: the symbol data of CDigModData plus the
// carrier shape, the design-needed flag, the modulation constants and three design
// tolerances (symbol rate and carrier frequency in percent, carrier phase gap in
// degrees), and the IModWaveBase answers every shift-keying modulation gives alike.
#include <cstdint>
#include <exception>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "wavgen/modulation/CDigModData.h"
#include "wavgen/modulation/IModWaveBase.h"
#include "wavgen/modulation/IModulatConsts.h"

namespace KavorElectronics::WavGen {

class CShiftKeyMod : public CDigModData, public virtual IModWaveBase {
 public:
  CShiftKeyMod() = default;
  ~CShiftKeyMod() override = default;

  // The rate checked by ValidateSymbolsRate (its row on a refusal); a change drops the
  // built wave.
  uint16_t SetSymbolsRate(double rate) override;
  // Drops the built wave; a design is needed.
  void OnSymbolsListChanged() override;

  virtual void Init(const IModulatConsts& consts, ::ILogger* logger);
  // Symbol data reset, sine carrier, design needed; with constants the default list of
  // one bit per symbol (the tolerances are the concrete class's), without them the
  // tolerances 2.0, 2.0 and 5.0.
  void ResetInfo() override;
  bool IsDesginNeeded(uint16_t) const override { return designNeeded_; }
  bool IsRepTriggerUsed(double*) const override { return false; }
  // The validated setter: ValidateSymbolsList's row (2), else the store; a change drops
  // the built wave; a store that cannot be made is row 77. The count is taken at full
  // width, so a block longer than the list limits is refused, never cut.
  uint16_t SetSymbolsList(const unsigned char* list, uint32_t count, bool native) override;
  // Takes over the symbol data, the shape, the flag, the constants and the tolerances
  // (floats compared exactly); 1 when anything changed.
  virtual uint16_t CopyShiftKeyModInfo(const CShiftKeyMod& other);

  uint8_t GetCwShape() const { return cwShape_; }
  // Ids 0..3, else 2 with row 123; the design-needed flag is left alone.
  uint16_t SetCwShape(uint8_t shape);
  float GetMaxRateTol() const { return maxRateTol_; }
  float GetMaxFreqTol() const { return maxFreqTol_; }
  float GetMaxPhaseGap() const { return maxPhaseGap_; }
  // The dwell-time deviation that a rate deviation of GetMaxRateTol() percent means:
  // (u / (u + 1)) x 100 with u = rate tolerance / 100.
  float GetMaxDwTmTol() const;
  // A negative (or NaN) tolerance is 2 with row 123; a tighter one needs a design.
  uint16_t SetMaxRateTol(float tol) { return SetTolerance(maxRateTol_, tol); }
  uint16_t SetMaxFreqTol(float tol) { return SetTolerance(maxFreqTol_, tol); }
  // Brought into [0, 360) first; a non-finite gap is 2 with row 123.
  uint16_t SetMaxPhaseGap(float gap);
  const IModulatConsts* Constants() const { return pConstants_; }

 protected:
  uint16_t SetTolerance(float& field, float tol);
  // A carrier frequency setter: 0 when almost equal to `field`; `row` (the frequency
  // check's, 0 to accept) stored and 2; else stored, the built wave dropped, 1.
  uint16_t StoreCwFreq(double& field, double freq, uint16_t row);
  // A switch: false when equal; else stored, the built wave dropped, true.
  template <class T>
  bool StoreSwitch(T& field, T value) {
    if (field == value) return false;
    field = value;
    ClearTempInfo();
    designNeeded_ = true;
    return true;
  }
  // The list checks of the mapped modulations: the list (77), the rate, and a list that
  // lasts longer than 10 s (123); the first failing row.
  uint16_t ValidateTimedList() const;

  // The design frame of the keyed modulations: `validate()` gives the parameter check's
  // row (a refusal leaves the previous wave in the engine); then the built wave is dropped
  // and `build()` gives the engine's row. An exception is row 76, logged as
  // "ERR: <cls>::DesignWave() (line=<n>): Modulation build error.". Success clears the
  // error row and the flag; a failure stores its row and needs a design.
  template <class Validate, class Build>
  uint16_t RunKeyedDesign(const char* cls, Validate&& validate, Build&& build);

  // The design frame of the mapped modulations (N-PSK, N-QAM): `validate()` gives the
  // parameter check's row (a refusal touches nothing else); then every engine's design is
  // dropped and the status starts at 76 ("Modulation build error"); `build()` creates the
  // map and runs the engine and gives the status. An exception keeps 76 and is logged as
  // "ERR: <cls>::DesignWave() (line=<n>): Modulation build error (<text>).", where <text>
  // is the exception's own text for a CError (and, with `anyStdText`, for every standard
  // exception) and "exception" otherwise. A failure drops the engines' designs again and
  // stores its row; success clears the row and the flag.
  template <class Validate, class Build>
  uint16_t RunMappedDesign(const char* cls, bool anyStdText, Validate&& validate, Build&& build);

  uint8_t cwShape_ = 0;
  bool designNeeded_ = true;
  const IModulatConsts* pConstants_ = nullptr;  // not owned
  float maxRateTol_ = 2.0f;
  float maxFreqTol_ = 2.0f;
  float maxPhaseGap_ = 5.0f;
};

template <class Validate, class Build>
uint16_t CShiftKeyMod::RunKeyedDesign(const char* cls, Validate&& validate, Build&& build) {
  constexpr uint16_t kBuildError = 76;
  const auto logFailure = [cls](int line) {
    LOG_ERR("%s::%s() (line=%d): %s.\n", cls, "DesignWave", line, GetErrMsgStr(kBuildError));
  };
  uint16_t rc = kBuildError;
  try {
    rc = validate();
  } catch (...) {
    logFailure(__LINE__);
    rc = kBuildError;
  }
  if (rc != 0) {
    SetLastErr(rc);
    designNeeded_ = true;
    return static_cast<uint16_t>(NormalizeErrCode(rc));
  }
  ClearTempInfo();
  rc = kBuildError;
  try {
    rc = build();
  } catch (...) {
    logFailure(__LINE__);
    rc = kBuildError;
  }
  if (rc == 0) {
    ResetLastErr();
    designNeeded_ = false;
  } else {
    SetLastErr(rc);
    designNeeded_ = true;
  }
  return static_cast<uint16_t>(NormalizeErrCode(rc));
}

template <class Validate, class Build>
uint16_t CShiftKeyMod::RunMappedDesign(const char* cls, bool anyStdText, Validate&& validate, Build&& build) {
  constexpr uint16_t kBuildError = 76;
  const uint16_t row = validate();
  if (row != 0) {
    SetLastErr(row);
    designNeeded_ = true;
    return static_cast<uint16_t>(NormalizeErrCode(row));
  }
  ClearTempInfo();
  uint16_t status = kBuildError;
  const auto logFailure = [cls](int line, const char* text) {
    LOG_ERR("%s::%s() (line=%d): %s (%s).\n", cls, "DesignWave", line, GetErrMsgStr(kBuildError), text);
  };
  try {
    status = build();
  } catch (const CError& e) {
    status = kBuildError;
    logFailure(__LINE__, e.what());
  } catch (const std::exception& e) {
    status = kBuildError;
    logFailure(__LINE__, anyStdText ? e.what() : "exception");
  } catch (...) {
    status = kBuildError;
    logFailure(__LINE__, "exception");
  }
  if (status == 0) {
    ResetLastErr();
    designNeeded_ = false;
  } else {
    ClearTempInfo();
    SetLastErr(status);
    designNeeded_ = true;
  }
  return static_cast<uint16_t>(NormalizeErrCode(status));
}

}  // namespace KavorElectronics::WavGen

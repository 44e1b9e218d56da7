#pragma once
// The common base of the pattern generator and the digital pulse generator: it makes
// each of them a waveform generator of the library (parameters, tables and design) and
// holds what both share - the generator id, the setup mode, the redesign flag, the
// memory bounds bound to the device's base constants and the logger.
//
// Setup mode: 0 off, 1 entered, 2 entered and one parameter set since. While it is not 0
// the hardware update builds no wave of the generator. Every SetParam of a derived
// generator first moves it (1 becomes 2, anything else 0), so after SetSetupMode(1) it
// lasts through exactly one more parameter.
//
// The table and parameter operations here are fallbacks: each writes one line to
// standard error and answers a refusal. The pattern generator overrides all of them; the
// pulse generator overrides SetParam and GetParam, so its table answers are these.
#include <cstdint>

#include "firmware/foundation/Log.h"
#include "wavgen/core/CArbMemBounds.h"
#include "wavgen/core/IBaseConsts.h"
#include "wavgen/modulation/IWavGen.h"
#include "wavgen/modulation/IWavParams.h"

union _ALL_TYPE_;
struct S_GenAtt;

namespace KavorElectronics::WavGen {

class CPattNPulsBase : public virtual IWavParams, public virtual IWavGen {
 public:
  // Rows of the base and of both generators.
  static constexpr uint16_t kRowIllegalArgument = 123;
  static constexpr uint16_t kRowAssertion = 117;
  static constexpr uint16_t kRowUndefined = 115;
  static constexpr uint16_t kRowBufferOverflow = 120;

  CPattNPulsBase() = default;
  CPattNPulsBase(const CPattNPulsBase&) = delete;
  CPattNPulsBase& operator=(const CPattNPulsBase&) = delete;
  ~CPattNPulsBase() override = default;

  // Stores id, constants and logger, binds the memory bounds; setup mode 0, redesign set.
  void InitPattNPulsBase(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs,
                         uint32_t maxSeqLines, ::ILogger* logger);
  // Constants, setup mode, redesign flag, bounds and logger of `other`; the id stays.
  void CopyPattNPulsBaseInfo(const CPattNPulsBase& other);
  unsigned GetGenId() const { return genId_; }
  const IBaseConsts* BaseConsts() const { return consts_; }

  // --- setup mode ---
  bool IsInSetupMode() const override { return setupMode_ != 0; }
  // 2 for a mode other than 0 and 1 (nothing changes); 1 when entering or leaving, else
  // 0; the mode is stored either way.
  uint16_t SetSetupMode(uint8_t mode) override;
  // The same for a command's argument value: null gives 123 and 2; a refused mode 123.
  uint16_t SetSetupMode(const _ALL_TYPE_* value, uint16_t* err);
  uint32_t GetSetupMode() const { return setupMode_; }

  // --- IWavGen ---
  void Reset() override { ResetBase(); }
  void ClearTempInfo() override { ResetBase(); }
  // The bounds' own answer; on 1 the most-derived ClearTempInfo runs first.
  uint16_t SetArbMemBounds(uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines) override;
  void GetArbMemBounds(uint32_t& maxMemPts, uint32_t& maxSegs, uint32_t& maxSeqLines) const override;
  bool IsIQModulatWav() const override { return false; }
  bool IsMarkerDefined() const override { return false; }
  bool IsRepTriggerUsed(double* /*period*/) const override { return false; }

  // --- parameters: value form and fallbacks ---
  // The 8 value bytes the text form records for `id` (zero when it refuses); its row.
  uint16_t GetParam(uint16_t id, _ALL_TYPE_* value) const override;
  int GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const override;
  uint16_t GetTableLineStr(DataDownloadType type, uint32_t line, char* text, uint32_t size) const override;
  const void* GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const override;
  uint16_t SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) override;
  uint16_t UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native, uint16_t& err) override;

 protected:
  // The command id a fast id (1500 to 1596) stands for; other ids unchanged.
  static uint16_t ScpiId(uint16_t id);
  // The frame of a derived SetParam: *err 0, the setup-mode step, the fast id converted,
  // then `set(id, values)` for a value (a null value is row 123); a refusal without a row
  // is 123. `set` answers 0, 1 or 2 and may set the row.
  template <class Set>
  uint16_t SetParamFrame(uint16_t id, const _ALL_TYPE_* value, uint16_t* err, Set&& set) {
    uint16_t row = 0;
    uint16_t result = 2;
    if (err != nullptr) *err = 0;
    StepSetupMode();
    id = ScpiId(id);
    if (value == nullptr) {
      row = kRowIllegalArgument;
    } else {
      result = set(id, value, row);
    }
    if (result == 2 && row == 0) row = kRowIllegalArgument;
    if (err != nullptr) *err = row;
    return result;
  }
  // The row of a query answer of `len` characters for a buffer of `size`: `row` when set,
  // 115 for a negative length, 120 for a text that did not fit.
  static uint16_t AnswerRow(uint16_t row, int32_t len, uint32_t size);

  // The step every derived SetParam takes first: 1 becomes 2, anything else 0.
  void StepSetupMode() { setupMode_ = setupMode_ == 1 ? 2 : 0; }
  void EndSetupMode() { setupMode_ = 0; }
  bool RedesignNeeded() const { return redesign_; }
  void SetRedesign(bool on) { redesign_ = on; }
  CArbMemBounds& MemBounds() { return bounds_; }
  const CArbMemBounds& MemBounds() const { return bounds_; }
  ::ILogger* Logger() const { return logger_; }

 private:
  void ResetBase() {
    setupMode_ = 0;
    redesign_ = true;
  }

  unsigned genId_ = 0;
  uint32_t setupMode_ = 0;
  CArbMemBounds bounds_;
  bool redesign_ = true;
  const IBaseConsts* consts_ = nullptr;  // borrowed
  ::ILogger* logger_ = nullptr;          // borrowed, never used
};

}  // namespace KavorElectronics::WavGen

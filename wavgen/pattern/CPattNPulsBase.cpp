/*
 * Gives the pattern and pulse generators their common state and calls. InitPattNPulsBase binds the
 * id, constants, logger and memory bounds. The setup-mode setters check the mode and report
 * whether it changed. Every table and parameter call that a derived generator leaves alone logs a
 * fallback and refuses. Derived SetParam and query code share ScpiId and AnswerRow, so fast ids
 * and failed text answers map to the same rows in both generators.
 */
#include "wavgen/pattern/CPattNPulsBase.h"

#include <cstring>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/foundation/Log.h"
#include "firmware/scpi/S_GenAtt.h"

namespace KavorElectronics::WavGen {

namespace {

void LogFallback(const char* func, int line) {
  LOG_ERR("CPattNPulsBase::%s() (line %d): fallback (should not get here).\n", func, line);
}

}  // namespace

// Only ids 1500 to 1596 inclusive pass through CFastCmdConverter; 1499 or 1597 comes back as
// given.
uint16_t CPattNPulsBase::ScpiId(uint16_t id) {
  constexpr uint16_t kFirstFastId = 1500;
  constexpr uint16_t kLastFastId = 1596;
  return id >= kFirstFastId && id <= kLastFastId ? CFastCmdConverter::ToScpi(id) : id;
}

// A nonzero row always wins. With row 0, a negative length gives 115 before the cast, and size 0
// skips the overflow test. Example: row 0, len 12, size 12 gives 120; len 11 gives 0.
uint16_t CPattNPulsBase::AnswerRow(uint16_t row, int32_t len, uint32_t size) {
  if (row == 0 && len < 0) return kRowUndefined;
  if (row == 0 && size != 0 && static_cast<uint32_t>(len) >= size) return kRowBufferOverflow;
  return row;
}

void CPattNPulsBase::InitPattNPulsBase(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts,
                                       uint32_t maxSegs, uint32_t maxSeqLines, ::ILogger* logger) {
  genId_ = genId;
  consts_ = &consts;
  logger_ = logger;
  (void)bounds_.Init(consts, maxMemPts, maxSegs, maxSeqLines);
  // ResetBase runs last, so setup mode is 0 and redesign is set whatever the bounds' Init
  // answered.
  ResetBase();
}

void CPattNPulsBase::CopyPattNPulsBaseInfo(const CPattNPulsBase& other) {
  if (&other == this) return;
  consts_ = other.consts_;
  setupMode_ = other.setupMode_;
  redesign_ = other.redesign_;
  bounds_.Copy(other.bounds_);
  logger_ = other.logger_;
}

uint16_t CPattNPulsBase::SetSetupMode(uint8_t mode) {
  if (mode != 0 && mode != 1) return 2;
  // Only on or off is compared. With stored 2 and new mode 1, both count as on, so 0 comes back
  // while the stored mode drops to 1.
  const bool changed = (mode != 0) != (setupMode_ != 0);
  setupMode_ = mode;
  return changed ? 1 : 0;
}

uint16_t CPattNPulsBase::SetSetupMode(const _ALL_TYPE_* value, uint16_t* err) {
  uint16_t row = kRowIllegalArgument;
  uint16_t result = 2;
  if (value != nullptr) {
    result = SetSetupMode(value->ucVal);
    row = result == 2 ? kRowIllegalArgument : 0;
  }
  if (err != nullptr) *err = row;
  return result;
}

uint16_t CPattNPulsBase::SetArbMemBounds(uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines) {
  // A refusal keeps the bounds and every design.
  const int result = bounds_.SetArbMemProps(maxMemPts, maxSegs, maxSeqLines);
  // Answers other than 1 leave the setup mode and redesign flag as they were.
  if (result == 1) ClearTempInfo();
  return static_cast<uint16_t>(result);
}

void CPattNPulsBase::GetArbMemBounds(uint32_t& maxMemPts, uint32_t& maxSegs, uint32_t& maxSeqLines) const {
  bounds_.GetArbMemProps(&maxMemPts, &maxSegs, &maxSeqLines);
}

uint16_t CPattNPulsBase::GetParam(uint16_t id, _ALL_TYPE_* value) const {
  S_GenAtt att{};
  uint16_t err = 0;
  (void)GetParam(id, nullptr, 0, &att, &err);
  if (value != nullptr) std::memcpy(value, att.bytes + S_GenAtt::kValueOffset, S_GenAtt::kValueSize);
  return err;
}

int CPattNPulsBase::GetParam(uint16_t /*id*/, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const {
  LogFallback(__func__, __LINE__);
  if (text != nullptr && size != 0) text[0] = 0;
  if (att != nullptr) att->Clear();
  if (err != nullptr) *err = kRowAssertion;
  return 0;
}

uint16_t CPattNPulsBase::GetTableLineStr(DataDownloadType /*type*/, uint32_t /*line*/, char* text,
                                         uint32_t size) const {
  LogFallback(__func__, __LINE__);
  if (text != nullptr && size != 0) text[0] = 0;
  return kRowAssertion;
}

const void* CPattNPulsBase::GetTable(DataDownloadType /*type*/, uint32_t& count, uint32_t& rowSize) const {
  LogFallback(__func__, __LINE__);
  count = 0;
  rowSize = 1;
  return nullptr;
}

uint16_t CPattNPulsBase::SetParam(uint16_t /*id*/, const _ALL_TYPE_* /*value*/, uint16_t* err) {
  LogFallback(__func__, __LINE__);
  if (err != nullptr) *err = kRowAssertion;
  return 2;
}

uint16_t CPattNPulsBase::UpdateTable(DataDownloadType /*type*/, const void* /*data*/, uint32_t /*len*/,
                                     bool /*native*/, uint16_t& err) {
  LogFallback(__func__, __LINE__);
  err = kRowAssertion;
  return 2;
}

}  // namespace KavorElectronics::WavGen

// The multi-level pattern object: set-up, parameters, the symbol table (whole and in
// chunks), symbol values, DAC codes, the implementation record and the script queries.
#include "wavgen/pattern/CMultiLevelPatt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

// The constants stay unbound until Init. The default seed is the current time in seconds.
CMultiLevelPatt::CMultiLevelPatt() {
  prbsType_ = prbs_.GetPrbsType();
  ResetImplParams(impl_);
  seedSource_ = [] { return static_cast<uint32_t>(std::time(nullptr)); };
}

CMultiLevelPatt::CMultiLevelPatt(const IMLPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger)
    : CMultiLevelPatt() {
  // Only the addresses of consts and bounds are kept, so both must outlive this object; Reset then
  // loads the defaults.
  Init(consts, bounds, logger);
}

CMultiLevelPatt::CMultiLevelPatt(const CMultiLevelPatt& other) : CMultiLevelPatt() { CopyInfo(other); }

void CMultiLevelPatt::Init(const IMLPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) {
  consts_ = &consts;
  bounds_ = &bounds;
  logger_ = logger;
  Reset();
}

void CMultiLevelPatt::SetSeedSource(SeedSource source) {
  // An empty source falls back to the time-based seed, so seedSource_ is never empty.
  seedSource_ = source ? std::move(source) : SeedSource([] { return static_cast<uint32_t>(std::time(nullptr)); });
}

void CMultiLevelPatt::Reset() {
  ClearTempInfo();
  prbs_.Reset();
  prbsType_ = prbs_.GetPrbsType();
  trigRunMode_ = 0;
  outOffs_ = 0.0f;
  lastAmplType_ = 0;
  if (consts_ == nullptr) {
    baudRate_ = 0.0;
    highLevel_ = lowLevel_ = 0.0f;
    prbsListLen_ = preamblePos_ = loopsCount_ = 0;
    numLevelsMode_ = 2;
    outAmpl_ = 0.0f;
    designCleared_ = 1;
    userSymbols_.clear();
    return;
  }
  baudRate_ = consts_->DefBaudRate();
  highLevel_ = consts_->DefHighLevel();
  lowLevel_ = consts_->DefLowLevel();
  prbsListLen_ = consts_->DefPrbsListLen();
  preamblePos_ = consts_->DefPreamblePos();
  loopsCount_ = consts_->DefLoopsCount();
  numLevelsMode_ = static_cast<uint8_t>(consts_->DefNumLevels());
  // Half the larger absolute level: levels 1 and -1 give 0.5.
  outAmpl_ = std::max(std::fabs(highLevel_), std::fabs(lowLevel_)) / 2.0f;
  impl_.sclk = baudRate_;  // the clock answered until a design sets it
  SetDefaultSymbolsList();
}

void CMultiLevelPatt::SetDefaultSymbolsList() {
  const uint32_t d = consts_ != nullptr ? consts_->DefNumSymbols() : 0;
  userSymbols_.assign(d, 0);
  // The default list holds ASCII digits alternating '0' and '1'; eight symbols give "01010101".
  for (uint32_t i = 0; i < d; ++i) userSymbols_[i] = (i % 2 == 0) ? '0' : '1';
}

void CMultiLevelPatt::ClearDesign() {
  // Drops only the computed layout and sequence table; impl_ and designCleared_ are left to
  // ClearTempInfo.
  symbolsPerSeg_ = numFullSegs_ = numFullSteps_ = remSymbols_ = symbolMask_ = 0;
  remValues_.clear();
  wholeList_[0] = wholeList_[1] = WholeListSegParams{};
  wholeListReg_[0] = wholeListReg_[1] = 0;
  seqTable_.clear();
}

void CMultiLevelPatt::ClearTempInfo() {
  ResetImplParams(impl_);
  ClearDesign();
  designCleared_ = 1;
}

void CMultiLevelPatt::CopyInfo(const CMultiLevelPatt& other) {
  if (&other == this) return;
  // seedSource_, outAmpl_, outOffs_, lastAmplType_ and stage_ are not copied and keep the target's
  // own values.
  consts_ = other.consts_;
  bounds_ = other.bounds_;
  logger_ = other.logger_;
  baudRate_ = other.baudRate_;
  highLevel_ = other.highLevel_;
  lowLevel_ = other.lowLevel_;
  prbsType_ = other.prbsType_;
  prbs_.CopyInfo(other.prbs_);
  prbsListLen_ = other.prbsListLen_;
  preamblePos_ = other.preamblePos_;
  loopsCount_ = other.loopsCount_;
  numLevelsMode_ = other.numLevelsMode_;
  trigRunMode_ = other.trigRunMode_;
  impl_ = other.impl_;
  symbolsPerSeg_ = other.symbolsPerSeg_;
  numFullSegs_ = other.numFullSegs_;
  numFullSteps_ = other.numFullSteps_;
  remSymbols_ = other.remSymbols_;
  symbolMask_ = other.symbolMask_;
  remValues_ = other.remValues_;
  wholeList_[0] = other.wholeList_[0];
  wholeList_[1] = other.wholeList_[1];
  wholeListReg_[0] = other.wholeListReg_[0];
  wholeListReg_[1] = other.wholeListReg_[1];
  seqTable_ = other.seqTable_;
  designCleared_ = other.designCleared_;
  userSymbols_ = other.userSymbols_;
}

// ---- parameters ----

template <class T>
uint16_t CMultiLevelPatt::SetIfChanged(T& field, T value) {
  // Returns 0 when unchanged and 1 when changed. The design is cleared only when one exists, and
  // ClearTempInfo then sets impl_.sclk from the already updated baudRate_.
  if (field == value) return 0;
  field = value;
  if (designCleared_ != 1) ClearTempInfo();
  return 1;
}

uint16_t CMultiLevelPatt::SetNumLevelsMode(uint16_t levels) {
  // 2 also means no constants are bound.
  if (consts_ == nullptr || levels < consts_->MinNumLevels() || levels > consts_->MaxNumLevels()) return 2;
  return SetIfChanged(numLevelsMode_, static_cast<uint8_t>(levels));
}

uint16_t CMultiLevelPatt::SetBaudRate(double baud) {
  if (consts_ == nullptr || !std::isfinite(baud) ||
      !TryFitToRange(consts_->MinBaudRate(), baud, consts_->MaxBaudRate())) {
    return 2;
  }
  // A near-equal value counts as unchanged, so SetIfChanged's exact comparison only sees real
  // changes.
  if (AlmostEqual(baud, baudRate_)) return 0;
  const uint16_t result = SetIfChanged(baudRate_, baud);
  // Without a design SetIfChanged skips ClearTempInfo, so the clock is updated here.
  if (result == 1) impl_.sclk = baudRate_;  // without a design the clock answered is the baud rate
  return result;
}

uint16_t CMultiLevelPatt::SetHighLevel(float level) {
  if (consts_ == nullptr || !std::isfinite(level) || !TryFitToRange(consts_->MinLevel(), level, consts_->MaxLevel())) {
    return 2;
  }
  if (AlmostEqual(level, highLevel_)) return 0;
  return SetIfChanged(highLevel_, level);
}

uint16_t CMultiLevelPatt::SetLowLevel(float level) {
  if (consts_ == nullptr || !std::isfinite(level) || !TryFitToRange(consts_->MinLevel(), level, consts_->MaxLevel())) {
    return 2;
  }
  if (AlmostEqual(level, lowLevel_)) return 0;
  return SetIfChanged(lowLevel_, level);
}

uint16_t CMultiLevelPatt::SetPrbsListLen(uint32_t len) {
  if (consts_ == nullptr || len < consts_->MinPrbsListLen() || len > consts_->MaxPrbsListLen()) return 2;
  return SetIfChanged(prbsListLen_, len);
}

uint16_t CMultiLevelPatt::SetPreamblePos(uint32_t pos) {
  if (consts_ == nullptr || pos < consts_->MinPreamblePos() || pos > consts_->MaxPreamblePos()) return 2;
  return SetIfChanged(preamblePos_, pos);
}

uint16_t CMultiLevelPatt::SetLoopsCount(uint32_t loops) {
  if (consts_ == nullptr || loops < consts_->MinLoopsCount() || loops > consts_->MaxLoopsCount()) return 2;
  return SetIfChanged(loopsCount_, loops);
}

uint16_t CMultiLevelPatt::SetPrbsType(uint16_t type) {
  // kUserList is the highest type accepted; only types below it re-initialise the generator, while
  // kUserList reads userSymbols_.
  if (type > kUserList) return 2;
  const uint16_t result = SetIfChanged(prbsType_, static_cast<uint32_t>(type));
  if (result == 1 && type < kUserList) prbs_.Init(type);
  return result;
}

uint16_t CMultiLevelPatt::SetTrigRunMode(uint8_t mode) {
  if (mode > 1) return 2;
  return SetIfChanged(trigRunMode_, mode);
}

const uint8_t* CMultiLevelPatt::GetUserSymbols(uint32_t* count) const {
  if (count != nullptr) *count = static_cast<uint32_t>(userSymbols_.size());
  // An empty list gives nullptr together with a count of 0.
  return userSymbols_.empty() ? nullptr : userSymbols_.data();
}

// ---- the symbol table ----

uint16_t CMultiLevelPatt::SetUserSymbols(const uint8_t* data, uint32_t len, uint16_t* err) {
  uint16_t row = PattRow::kOk;
  uint16_t result = 0;
  try {
    if (consts_ == nullptr) {
      row = PattRow::kAssertionFailed;
      LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (%s)\n", __func__, __LINE__, GetErrMsgStr(row), "not initialized");
    } else {
      // Null data is treated as zero length, so it fails the length check unless zero symbols are
      // allowed.
      if (data == nullptr) len = 0;
      if (len < consts_->MinNumSymbols() || len > consts_->MaxNumSymbols()) {
        // Row 83 is the one logged here as an illegal list length.
        row = 83;
        result = 2;
        LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (%s)\n", __func__, __LINE__, GetErrMsgStr(row),
                "Illegal list length");
      } else if (len != userSymbols_.size() || std::memcmp(userSymbols_.data(), data, len) != 0) {
        std::vector<uint8_t> list(data, data + len);  // the old list stays if this fails
        // Only a list that differs replaces the old one and clears the design; an identical list
        // returns 0 and keeps the design.
        userSymbols_.swap(list);
        ClearTempInfo();
        result = 1;
      }
    }
  } catch (...) {
    row = PattRow::kUndefined;
    result = 2;
    LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (unknown exception).\n", __func__, __LINE__, GetErrMsgStr(row));
  }
  if (err != nullptr) *err = row;
  return result;
}

uint16_t CMultiLevelPatt::GetUserSymbolsListItemStr(uint32_t index, char* buf, uint32_t size) const {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';
  // index is 1-based; 0 or an index past the end gives kNotApplicable, with buf emptied whenever
  // it has room.
  if (index == 0 || index > userSymbols_.size()) return PattRow::kNotApplicable;
  // Room is needed for the symbol byte and the terminator.
  if (size < 2) return PattRow::kBufferOverflow;
  buf[0] = static_cast<char>(userSymbols_[index - 1]);
  buf[1] = '\0';
  return PattRow::kOk;
}

// Downloads arrive one byte per item into stage_, and userSymbols_ is only replaced by
// EndDownload. A total length outside the symbol range returns 83 before anything is allocated.
uint16_t CMultiLevelPatt::PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) {
  if (ctx == nullptr || consts_ == nullptr || ctx->dataType != DDT_PATT_PREDEF_DATA) return PattRow::kAssertionFailed;
  ctx->progress = 0;
  itemSize = 1;
  second = 1;
  if (ctx->totalLength < consts_->MinNumSymbols() || ctx->totalLength > consts_->MaxNumSymbols()) return 83;
  try {
    stage_ = Stage{};
    stage_.bytes.assign(ctx->totalLength, 0);
    stage_.arrived.assign(ctx->totalLength, false);
    stage_.active = true;
  } catch (const std::exception& e) {
    stage_ = Stage{};
    LOG_ERR("CMultiLevelPatt::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
    return PattRow::kUndefined;
  } catch (...) {
    stage_ = Stage{};
    LOG_ERR("CMultiLevelPatt::%s() (line=%d): exception.\n", __func__, __LINE__);
    return PattRow::kUndefined;
  }
  ctx->progress = 1;
  return PattRow::kOk;
}

uint16_t CMultiLevelPatt::DwonloadItemsChunk(const uint8_t* data, uint32_t len, uint32_t offset, DwlContext* ctx) {
  if (ctx == nullptr || consts_ == nullptr || ctx->dataType != DDT_PATT_PREDEF_DATA || (len > 0 && data == nullptr) ||
      !stage_.active) {
    return PattRow::kAssertionFailed;
  }
  const size_t size = stage_.bytes.size();
  // Checking len ≤ size first lets offset > size - len run without unsigned wrap-around: with size
  // 8 and len 3, offsets 0 to 5 pass.
  if (len > size || offset > size - len) {
    // progress is set to 2 only once a download has started.
    if (ctx->progress != 0) ctx->progress = 2;
    LOG_WRN("CMultiLevelPatt::%s() (line %d): %s.\n", __func__, __LINE__, GetErrMsgStr(83));
    return 83;
  }
  std::memcpy(stage_.bytes.data() + offset, data, len);
  // Chunks may overlap or repeat: later bytes overwrite earlier ones, and numArrived counts each
  // byte once.
  for (uint32_t i = offset; i < offset + len; ++i) {
    if (!stage_.arrived[i]) {
      stage_.arrived[i] = true;
      ++stage_.numArrived;
    }
  }
  return PattRow::kOk;
}

uint16_t CMultiLevelPatt::EndDownload(DwlContext* ctx) {
  if (ctx == nullptr || consts_ == nullptr || ctx->dataType != DDT_PATT_PREDEF_DATA || !stage_.active) {
    return PattRow::kAssertionFailed;
  }
  // stage_ is emptied before the checks, so every EndDownload ends the staging, whether it fails
  // or not.
  Stage stage = std::move(stage_);
  stage_ = Stage{};
  // Every byte must have arrived and the size must still match totalLength; otherwise 83 is
  // returned and the list stays.
  if (stage.bytes.size() != ctx->totalLength || stage.numArrived != stage.bytes.size()) {
    if (ctx->progress != 0) ctx->progress = 2;
    return 83;
  }
  // An identical download keeps the existing design.
  if (stage.bytes != userSymbols_) {
    userSymbols_ = std::move(stage.bytes);
    ClearTempInfo();
  }
  return PattRow::kOk;
}

uint16_t CMultiLevelPatt::AbortDownload(DwlContext* ctx, bool /*restore*/) {
  if (ctx == nullptr || consts_ == nullptr || ctx->dataType != DDT_PATT_PREDEF_DATA) return PattRow::kAssertionFailed;
  // Nothing of the abandoned download reached the list: it stays, restore or not.
  stage_ = Stage{};
  return PattRow::kOk;
}

// ---- what the channel needs ----

uint8_t CMultiLevelPatt::ShouldSetOutputSettings(float* ampl, float* offs) const {
  // Returns 3 after filling whichever pointers are non-null; returns 0, writing nothing, when no
  // constants are bound.
  if (consts_ == nullptr) return 0;
  if (ampl != nullptr) *ampl = outAmpl_;
  if (offs != nullptr) *offs = outOffs_;
  return 3;
}

bool CMultiLevelPatt::ShouldSetOnceCount(uint32_t* count) const {
  // kNone in impl_ marks that no count is to be set.
  if (impl_.onceCount == kNone) return false;
  if (count != nullptr) *count = impl_.onceCount;
  return true;
}

bool CMultiLevelPatt::ShouldSetBurstCount(uint32_t* count) const {
  if (impl_.burstCount == kNone) return false;
  if (count != nullptr) *count = impl_.burstCount;
  return true;
}

bool CMultiLevelPatt::IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const {
  // A design is needed when the run flag or amplitude type differs from the stored ones, or when
  // no design exists.
  return runFlag != trigRunMode_ || amplType != lastAmplType_ || designCleared_ != 0;
}

// ---- symbols, codes, the implementation record ----

uint8_t CMultiLevelPatt::DecodeSymbolByte(uint8_t byte) const {
  uint8_t v = 0;
  // '0' to '4' map to 0 to 4 and '-' to kIdle; any other byte gives 0. A value not below
  // numLevelsMode_ becomes kIdle, so '3' with three levels is idle.
  if (byte >= '0' && byte <= '4') {
    v = static_cast<uint8_t>(byte - '0');
  } else if (byte == '-') {
    v = kIdle;
  }
  return v >= numLevelsMode_ ? kIdle : v;
}

uint8_t CMultiLevelPatt::GetUserSymbol(uint32_t pos) const {
  // A position past the end decodes byte 0, which gives symbol 0.
  return DecodeSymbolByte(pos < userSymbols_.size() ? userSymbols_[pos] : 0);
}

uint8_t CMultiLevelPatt::GetNextPrbsSymbol() {
  // Draws one bit for two levels, two bits for three or four, and three for five, first bit most
  // significant; with three levels, bits 1 and 1 give 3, which becomes kIdle.
  uint32_t v = prbs_.GenerateNextBit();
  if (numLevelsMode_ > 2) v = (v << 1) | prbs_.GenerateNextBit();
  if (numLevelsMode_ > 4) v = (v << 1) | prbs_.GenerateNextBit();
  return v >= numLevelsMode_ ? kIdle : static_cast<uint8_t>(v);
}

void CMultiLevelPatt::CalcDacVals(uint16_t* dacVals) const {
  if (consts_ == nullptr || dacVals == nullptr) return;
  // The full code span is 0 to m.
  const double m = static_cast<uint16_t>(consts_->DacMaxAbsVal());
  const uint16_t mid = consts_->DacMidLevel();
  double lo = 0.0, hi = m;
  const float d = std::fabs(highLevel_ - lowLevel_);
  const float minVpp = consts_->MinVpp();
  // A swing below MinVpp narrows the span around its middle: m 1000, swing 0.05 and MinVpp 0.1
  // give r 0.5, so lo is 250 and hi is 750.
  if (d < minVpp) {
    const double r = static_cast<double>(d) / minVpp;
    lo = std::max(0.0, m * (1.0 - r) / 2.0);
    hi = std::min(m, m * (1.0 + r) / 2.0);
  }
  // Symbol 0 takes the low code, or the high code when highLevel_ is below lowLevel_.
  const double c0 = highLevel_ < lowLevel_ ? hi : lo;
  const double top = highLevel_ < lowLevel_ ? lo : hi;
  const auto code = [](double x) { return static_cast<uint16_t>(x); };
  dacVals[0] = code(c0);
  // Entries past the last level, up to index 5, get the mid-level code.
  for (int i = 1; i < 6; ++i) dacVals[i] = mid;
  switch (numLevelsMode_) {
    case 2:
      dacVals[1] = code(top);
      break;
    case 3:
      dacVals[1] = code((c0 + top) / 2);
      dacVals[2] = code(top);
      break;
    case 4:
      // The steps are even and truncated: c0 250 and top 750 give 416 and 583.
      dacVals[1] = code((2 * c0 + top) / 3);
      dacVals[2] = code((c0 + 2 * top) / 3);
      dacVals[3] = code(top);
      break;
    case 5:
      dacVals[1] = code((3 * c0 + top) / 4);
      dacVals[2] = code((c0 + top) / 2);
      dacVals[3] = code((c0 + 3 * top) / 4);
      dacVals[4] = code(top);
      break;
    default:
      break;
  }
}

void CMultiLevelPatt::ResetImplParams(ImplParams& p) const {
  // The DAC codes stay as they are.
  ImplParams fresh;
  // The DAC codes are carried into the fresh record, and sclk restarts at the baud rate.
  std::copy(std::begin(p.dacVals), std::end(p.dacVals), std::begin(fresh.dacVals));
  fresh.sclk = baudRate_;
  p = fresh;
}

void CMultiLevelPatt::InitImplParams(ImplParams& p) const {
  ResetImplParams(p);
  // The symbol count is the user list length for kUserList, otherwise prbsListLen_.
  p.numSymbols = prbsType_ == kUserList ? static_cast<uint32_t>(userSymbols_.size()) : prbsListLen_;
  CalcDacVals(p.dacVals);
}

const char* CMultiLevelPatt::GetImplDescrptStr(char* buf, uint32_t size) const {
  // Returns "" without a buffer. Otherwise buf is returned, truncated by snprintf to size, empty
  // for an unknown implMode or a formatting error.
  if (buf == nullptr || size == 0) return "";
  buf[0] = '\0';
  int n = 0;
  switch (impl_.implMode) {
    case 0:
      n = std::snprintf(buf, size, "implMode=NONE, sclk=%0.3g", impl_.sclk);
      break;
    case 1:
    case 2:
      n = std::snprintf(buf, size,
                        "implMode=%sSeg (%c, %lu), symbolLen=%lu, sclk=%0.3g, #segs=%lu, #seqLines=%lu, burstCount=%lu",
                        impl_.implMode == 1 ? "One" : "Short", impl_.layoutTag != 0 ? impl_.layoutTag : '0',
                        static_cast<unsigned long>(impl_.factor), static_cast<unsigned long>(impl_.symbolLen),
                        impl_.sclk, static_cast<unsigned long>(impl_.numSegs),
                        static_cast<unsigned long>(impl_.numSeqLines), static_cast<unsigned long>(impl_.burstCount));
      break;
    case 3:
      n = std::snprintf(buf, size, "ImplMode=1-SymbolPerStep, smbolLen=%lu, sclk=%0.3g, onceCount=%lu",
                        static_cast<unsigned long>(impl_.symbolLen), impl_.sclk,
                        static_cast<unsigned long>(impl_.onceCount));
      break;
    case 4:
      n = std::snprintf(buf, size, "ImplMode=%lu-SymbolPerStep (+ %lu remSymbols), smbolLen=%lu, sclk=%0.3g, onceCount=%lu",
                        static_cast<unsigned long>(impl_.factor), static_cast<unsigned long>(remSymbols_),
                        static_cast<unsigned long>(impl_.symbolLen), impl_.sclk,
                        static_cast<unsigned long>(impl_.onceCount));
      break;
    default:
      break;
  }
  if (n < 0) buf[0] = '\0';
  return buf;
}

// ---- the script ----

uint32_t CMultiLevelPatt::GetTotMemUsed() const {
  const uint32_t idle = consts_ != nullptr ? consts_->IdlePtsPerSeg() : 0;
  // Each segment costs its length plus IdlePtsPerSeg idle points.
  return impl_.sumSegsLen + GetNumSegs() * idle;
}

uint32_t CMultiLevelPatt::GetSegmentLen(uint32_t seg) const {
  // Gives 0 without a design or for a segment past numSegs. Modes 1 and 2 read wholeList_, mode 3
  // gives one symbol per segment, and mode 4 gives full segments of symbolsPerSeg_ symbols and a
  // last one of remSymbols_ (4 × 16 gives 64 points).
  if (designCleared_ == 1 || seg >= impl_.numSegs) return 0;
  switch (impl_.implMode) {
    case 1:
    case 2:
      return seg < 2 ? wholeList_[seg].segLen : 0;
    case 3:
      return impl_.symbolLen;
    case 4:
      return seg < numFullSegs_ ? symbolsPerSeg_ * impl_.symbolLen : remSymbols_ * impl_.symbolLen;
    default:
      return 0;
  }
}

bool CMultiLevelPatt::GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const {
  // An out-of-range line zeroes all outputs and returns false.
  if (line >= seqTable_.size()) {
    seg = repeats = 0;
    flag = 0;
    return false;
  }
  seg = seqTable_[line].segment();
  repeats = seqTable_[line].repeatCount();
  flag = seqTable_[line].jump();
  return true;
}

// No marker information is given: always false, outputs untouched.
bool CMultiLevelPatt::GetMarkerInfo(uint32_t*, uint32_t*, uint32_t*, uint32_t*) const { return false; }

}  // namespace KavorElectronics::WavGen

// The design of a multi-level pattern, the layouts of one and of several symbols per
// sequence step, and the segment writing of every layout.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "firmware/foundation/ErrorTable.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/MlpDesignError.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Multiplies in 64 bits and saturates to UINT32_MAX when the product wrapped (checked by dividing
// back) or needs more than 32 bits. A zero b gives 0. Example: 6 x 0x40000000 = 0x180000000, which
// gives UINT32_MAX.
uint32_t SaturatedProduct(uint64_t a, uint64_t b) {
  const uint64_t p = a * b;
  return b != 0 && (p / b != a || p > UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(p);
}

}  // namespace

// Checks the arguments, keeps a still-valid design, or else builds a new one: amplitude settings,
// a fresh record, a PRBS seed, the clock and layout choice, the layout itself and a final check.
// Every failure is thrown, logged by one of the two handlers and answered with kSettingsConflict,
// with the design marked dropped.
uint16_t CMultiLevelPatt::DesignWave(uint16_t amplType, uint8_t runFlag) {
  try {
    if (consts_ == nullptr) throw MlpDesignError(PattRow::kAssertionFailed, "not initialized");
    if (SetTrigRunMode(runFlag) == 2) throw MlpDesignError(PattRow::kIllegalArgument, "bTrigRunMode");
    if (amplType >= consts_->NumAmplTypes()) throw MlpDesignError(PattRow::kIllegalArgument, "actAmplType");
    // Same amplitude type and a record that still passes the check: nothing is redone, and the
    // PRBS generator is neither reseeded nor restarted.
    if (designCleared_ == 0 && amplType == lastAmplType_ && ValidateImplParams(impl_) == PattRow::kOk) {
      return PattRow::kOk;
    }
    // Marked dropped before any work, so a throw anywhere below leaves no half-built design
    // counted as valid.
    designCleared_ = 1;
    lastAmplType_ = amplType;
    const long ampl = consts_->CalcAmplSettings(amplType, lowLevel_, highLevel_, &outAmpl_, &outOffs_);
    // A nonzero answer from the amplitude settings is only logged; the design goes on.
    if (ampl != 0) {
      LOG_ERR("CMultiLevelPatt::%s() (line %d): CalcAmplSettings(actAmplType=%u)=%ld.\n", __func__, __LINE__,
              static_cast<unsigned>(amplType), ampl);
    }
    ClearDesign();
    InitImplParams(impl_);
    // Only PRBS types take a seed, and a new one is drawn for every redesign. Calling an empty
    // seed source throws std::bad_function_call, which lands in the catch-all handler.
    if (prbsType_ < kUserList) prbs_.SetRandSeed(seedSource_());
    uint16_t row = CalcSclkAndImplMode(impl_.sclk, impl_.implMode, impl_.symbolLen, impl_.factor);
    if (row != PattRow::kOk) throw MlpDesignError(row, "failed at line 439");
    if (impl_.symbolLen == 0 || impl_.factor == 0) {
      throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 444");
    }
    switch (impl_.implMode) {
      case 1:
      case 2:
        row = DesignWithSegOfWholeList();
        break;
      case 3:
        row = DesignWithSingleSymbolPerSeg();
        break;
      case 4:
        row = DesignWithMultiSymbolsPerSeg();
        break;
      // Any other mode leaves row at kOk, so only ValidateImplParams can reject it.
      default:
        break;
    }
    if (row != PattRow::kOk) throw MlpDesignError(row, "failed at line 464");
    row = ValidateImplParams(impl_);
    if (row != PattRow::kOk) throw MlpDesignError(row, "failed at line 471");
    designCleared_ = 0;
    return PattRow::kOk;
  } catch (const MlpDesignError& e) {
    LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(e.Row()), e.what());
  } catch (...) {
    LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (unknown exception).\n", __func__, __LINE__,
            GetErrMsgStr(PattRow::kUndefined));
  }
  designCleared_ = 1;
  return PattRow::kSettingsConflict;
}

// Rethrows the captured exception to sort it. A design error gives back its own row, and anything
// else gives kUndefined. The layouts return that row, and DesignWave throws it on.
uint16_t CMultiLevelPatt::LayoutFailed(const char* func, int line, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const MlpDesignError& e) {
    LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (%s)\n", func, line, GetErrMsgStr(e.Row()), e.what());
    return e.Row();
  } catch (...) {
    LOG_ERR("CMultiLevelPatt::%s() (line %d): %s (unknown exception).\n", func, line,
            GetErrMsgStr(PattRow::kUndefined));
    return PattRow::kUndefined;
  }
}

// For a PRBS type k is ignored, and each call advances the generator. The symbols therefore come
// out in call order, so callers must draw them in list order.
uint8_t CMultiLevelPatt::SymbolAt(uint32_t k) { return prbsType_ == kUserList ? GetUserSymbol(k) : GetNextPrbsSymbol(); }

// Builds six segments, one per symbol value 0 to 5 with idle included, each symbolLen points of
// that value's code. Each list entry becomes one sequence line whose segment is the symbol value,
// repeated factor times.
uint16_t CMultiLevelPatt::DesignWithSingleSymbolPerSeg() {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  try {
    const uint32_t ppa = consts_->PtsPerAddr();
    // The segment must meet the minimum length and the address granularity, and the repeat count
    // must fit one sequence step.
    if (impl_.symbolLen < consts_->MinSegLen() || (ppa != 0 && impl_.symbolLen % ppa != 0) ||
        impl_.factor > consts_->MaxSeqStepRepeats()) {
      throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2079");
    }
    const uint32_t n = impl_.numSymbols;
    impl_.numSegs = 6;
    impl_.numSeqLines = n;
    // Example: symbolLen 64 gives sumSegsLen 384.
    impl_.sumSegsLen = SaturatedProduct(6, impl_.symbolLen);
    // Only the comparisons with 1 and MinSeqSteps matter: saturated, never wrapped.
    impl_.numSteps = SaturatedProduct(impl_.factor, n);
    impl_.onceCount = loopsCount_;
    // Restarts the generator from its first value before the list is drawn.
    if (prbsType_ < kUserList) prbs_.GenerateInitVal();
    seqTable_.clear();
    seqTable_.reserve(n);
    for (uint32_t i = 0; i < n; ++i) seqTable_.push_back(DWL_SEQ_TBL_INF::make(impl_.factor, SymbolAt(i), 0));
    // The preamble as in the several-symbols layout with one symbol per line.
    if (preamblePos_ >= 1 && preamblePos_ - 1 < seqTable_.size()) seqTable_[preamblePos_ - 1].setJump(1);
    return PattRow::kOk;
  } catch (...) {
    return LayoutFailed(__func__, __LINE__, std::current_exception());
  }
}

// Packs m symbols of bps bits each into one number, first symbol in the lowest bits, and that
// number is the step's segment index. So 2^(m*bps) segments cover every combination, and one more
// segment, index numFullSegs_, holds the remainder.
uint16_t CMultiLevelPatt::DesignWithMultiSymbolsPerSeg() {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  try {
    const uint32_t n = impl_.numSymbols;
    const uint32_t m = impl_.factor;
    const uint32_t bps = GetBitsPerSymbol();
    const uint32_t ppa = consts_->PtsPerAddr();
    const uint32_t minSeg = consts_->MinSegLen();
    const uint64_t symbolLen = impl_.symbolLen;
    // Keeps the shift 1u << (m * bps) below 32 bits.
    if (m == 0 || bps * m >= 32) throw MlpDesignError(PattRow::kMlpOutOfMemory, "failed at line 2181");
    symbolsPerSeg_ = m;
    numFullSegs_ = 1u << (m * bps);
    numFullSteps_ = n / m;
    remSymbols_ = n % m;
    // Folds one full step into the remainder, so the remainder holds m to 2m - 1 symbols. Example:
    // n = 10, m = 4 gives 2 steps and 2 left, which becomes 1 step and 6 left. With n < m there is
    // no full step, and the remainder is all n symbols.
    if (remSymbols_ > 0 && numFullSteps_ > 0) {
      --numFullSteps_;
      remSymbols_ += m;
    }
    const auto badLen = [&](uint64_t len) { return len < minSeg || (ppa != 0 && len % ppa != 0); };
    if (badLen(m * symbolLen)) throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2163");
    if (remSymbols_ > 0 && badLen(remSymbols_ * symbolLen)) {
      throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2170");
    }
    const uint64_t sum = (static_cast<uint64_t>(m) * numFullSegs_ + remSymbols_) * symbolLen;
    const uint64_t segs = numFullSegs_ + (remSymbols_ > 0 ? 1u : 0u);
    const uint64_t lines = numFullSteps_ + (remSymbols_ > 0 ? 1u : 0u);
    // Every segment also costs IdlePtsPerSeg points, and the sums are 64-bit, so an oversized
    // design is rejected rather than wrapped.
    if (segs > MaxNumSegs() || lines > MaxSeqLines() || sum + segs * consts_->IdlePtsPerSeg() > MaxMemCapacity()) {
      throw MlpDesignError(PattRow::kMlpOutOfMemory, remSymbols_ > 0 ? "failed at line 2194" : "failed at line 2181");
    }
    impl_.sumSegsLen = static_cast<uint32_t>(sum);
    impl_.numSegs = static_cast<uint32_t>(segs);
    impl_.numSeqLines = static_cast<uint32_t>(lines);
    impl_.onceCount = loopsCount_;
    impl_.numSteps = impl_.numSeqLines;
    // Every bit but the low bps bits; the writer takes value & ~symbolMask_ as the current symbol.
    symbolMask_ = ~((1u << bps) - 1u);
    if (prbsType_ < kUserList) prbs_.GenerateInitVal();
    // An idle symbol is packed as a code that has no level where there is one (3 of 3
    // levels, 5 of 5 levels; both play the mid code); with 2 or 4 levels there is none.
    const uint32_t idleCode = numLevelsMode_ == 3 ? 3u : numLevelsMode_ == 5 ? 5u : 0xFFu;
    seqTable_.clear();
    seqTable_.reserve(lines);
    uint32_t k = 0;
    for (uint32_t i = 0; i < numFullSteps_; ++i) {
      uint32_t seg = 0;
      for (uint32_t j = 0; j < m; ++j, ++k) {
        uint32_t v = SymbolAt(k);
        if (v == kIdle) {
          if (idleCode == 0xFFu) throw MlpDesignError(PattRow::kMlpInvalidList, "idle symbol in a full step");
          v = idleCode;
        }
        // Example: 4 levels (bps 2), m = 3, symbols 1, 2, 3 give 1 | 2 << 2 | 3 << 4 = 57.
        seg |= v << (j * bps);
      }
      seqTable_.push_back(DWL_SEQ_TBL_INF::make(1, static_cast<uint16_t>(seg), 0));
    }
    remValues_.clear();
    if (remSymbols_ > 0) {
      // The remainder's symbols are drawn now, right after the full steps', and kept: a
      // second write of the segment plays the same symbols.
      for (uint32_t j = 0; j < remSymbols_; ++j) remValues_.push_back(SymbolAt(n - remSymbols_ + j));
      seqTable_.push_back(DWL_SEQ_TBL_INF::make(1, static_cast<uint16_t>(numFullSegs_), 0));
    }
    // The preamble is set only where its position starts a step; otherwise no line is flagged.
    if (preamblePos_ >= 1 && (preamblePos_ - 1) % m == 0 && (preamblePos_ - 1) / m < seqTable_.size()) {
      seqTable_[(preamblePos_ - 1) / m].setJump(1);
    }
    return PattRow::kOk;
  } catch (...) {
    return LayoutFailed(__func__, __LINE__, std::current_exception());
  }
}

// ---- segment writing ----

uint16_t CMultiLevelPatt::DacOf(uint32_t value) const {
  // A packed code without a symbol value plays the mid code, as the idle value does.
  return value < 6 ? impl_.dacVals[value] : consts_->DacMidLevel();
}

// Writes as many points of segment segIdx_ as the sink takes: first the idle prefix when the
// context asks for one, then the segment's data. It answers the count written by this call and
// sets the finished bit once both parts are done.
uint32_t CMultiLevelPatt::WriteSegmentChunk(SegWrCtx& ctx) {
  if (consts_ == nullptr || !ctx.IsInitialized() || ctx.pWriter_ == nullptr ||
      ctx.pOwner_ != static_cast<WriteSegs*>(this)) {
    ctx.SetErrorBit();
    return 0;
  }
  const uint32_t len = GetSegmentLen(ctx.segIdx_);
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? consts_->IdlePtsPerSeg() : 0;
  const auto complete = [&] { return ctx.nWritten_ >= len && ctx.nPrefixWritten_ >= prefixLen; };
  if (complete()) {
    ctx.SetFinishedBit();
    return 0;
  }
  // The prefix must be complete before any data, so data already begun with prefix still pending
  // is an error.
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ > 0) {
    ctx.SetErrorBit();
    return 0;
  }
  uint32_t count = 0;
  switch (impl_.implMode) {
    case 1:
    case 2:
      count = WrWholeListSegChunk(ctx, len, prefixLen);
      break;
    case 3:
      count = WrSingleSymbolSegChunk(ctx, len, prefixLen);
      break;
    case 4:
      count = WrMultiSymbolsSegChunk(ctx, len, prefixLen);
      break;
    // Any other mode writes nothing and returns 0.
    default:
      break;
  }
  if (complete()) ctx.SetFinishedBit();
  return count;
}

// The whole segment, prefix included, is the single DAC code of its symbol value, the segment
// index.
uint32_t CMultiLevelPatt::WrSingleSymbolSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen) {
  const uint16_t code = DacOf(ctx.segIdx_);
  return WithSink(*ctx.pWriter_, [&](auto sink) {
    uint32_t n = 0;
    for (; ctx.nPrefixWritten_ < prefixLen && !sink.IsFull(); ++ctx.nPrefixWritten_, ++n) sink.Write(code);
    for (; ctx.nWritten_ < len && !sink.IsFull(); ++ctx.nWritten_, ++n) sink.Write(code);
    return n;
  });
}

uint32_t CMultiLevelPatt::WrMultiSymbolsSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen) {
  const bool remainder = ctx.segIdx_ >= numFullSegs_;
  // The cursor lives in the context between chunks. It is rebuilt whenever no data has been
  // written yet, which also covers a prefix split over several chunks.
  MultiCursor c = ctx.LoadEngineData<MultiCursor>();
  if (ctx.nWritten_ == 0) {
    c = MultiCursor{remainder ? (remValues_.empty() ? uint32_t{kIdle} : remValues_[0]) : ctx.segIdx_, 0, 0,
                    GetBitsPerSymbol()};
  }
  const uint32_t symbolLen = impl_.symbolLen;
  const uint32_t count = WithSink(*ctx.pWriter_, [&](auto sink) {
    uint32_t n = 0;
    // Remainder segments take the code of the drawn symbol. Full segments take the lowest bps bits
    // of the packed value, which shifts right after each symbol.
    const auto current = [&] { return DacOf(remainder ? c.value : c.value & ~symbolMask_); };
    // The prefix plays the code of the segment's first symbol.
    const uint16_t first = current();
    for (; ctx.nPrefixWritten_ < prefixLen && !sink.IsFull(); ++ctx.nPrefixWritten_, ++n) sink.Write(first);
    while (ctx.nWritten_ < len && !sink.IsFull()) {
      const uint16_t code = current();
      // Stops at the end of the symbol or of the segment. A sink that fills mid-symbol leaves
      // c.point there, and the next chunk resumes from it.
      const uint32_t todo = std::min(symbolLen - c.point, len - ctx.nWritten_);
      uint32_t k = 0;
      for (; k < todo && !sink.IsFull(); ++k) sink.Write(code);
      c.point += k;
      ctx.nWritten_ += k;
      n += k;
      if (c.point >= symbolLen) {
        c.point = 0;
        ++c.symbol;
        if (remainder) {
          // Past the drawn symbols the remainder plays idle.
          c.value = c.symbol < remValues_.size() ? remValues_[c.symbol] : uint32_t{kIdle};
        } else {
          c.value >>= c.bps;
        }
      }
    }
    return n;
  });
  // Saves the position for the next chunk of this segment.
  ctx.StoreEngineData(c);
  return count;
}

}  // namespace KavorElectronics::WavGen

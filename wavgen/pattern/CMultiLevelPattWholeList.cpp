// The whole-list layouts of a multi-level pattern (the list, repeated, in one segment,
// plus at most one more segment) and their segment writer.
//
// Variants: continuous 'E' (no preamble) and 'D' (segment 1 plays the list from the
// preamble on, the last line jumps); triggered 'A' (fewer loops than copies in a
// segment), 'C' (loops not a multiple of the copies) and 'B' (a multiple: a burst).
#include <algorithm>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/MlpDesignError.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

// Splits a segment of len points into whole passes over the list from symbol first to the end,
// then whole extra symbols, then leftover points. With symbolLen 4, numSymbols 10, first 3 and len
// 100, a pass is 28 points, giving 3 passes and 16 points over: 4 extra symbols and 0 extra
// points. If first is at or past the end, or symbolLen is 0, only segLen and firstSymbol are set.
void CMultiLevelPatt::CalcWholeListSegParams(uint32_t len, const ImplParams& p, WholeListSegParams& rec,
                                             uint32_t first) const {
  rec = WholeListSegParams{};
  rec.segLen = len;
  rec.firstSymbol = first;
  const uint64_t pass = static_cast<uint64_t>(p.symbolLen) * (p.numSymbols > first ? p.numSymbols - first : 0);
  if (pass == 0 || p.symbolLen == 0) return;
  rec.numPasses = static_cast<uint32_t>(len / pass);
  const uint64_t e = len % pass;
  rec.extraSymbols = static_cast<uint32_t>(e / p.symbolLen);
  rec.extraPoints = static_cast<uint32_t>(e % p.symbolLen);
}

// Picks one of five layouts from the run mode, the preamble and the loops. It fills impl_, both
// segment records and the sequence table, and for PRBS types saves the generator register at each
// segment's first symbol. Returns kOk, or the row LayoutFailed makes from any exception thrown on
// the way.
uint16_t CMultiLevelPatt::DesignWithSegOfWholeList() {
  if (consts_ == nullptr) return PattRow::kAssertionFailed;
  try {
    const uint64_t n = impl_.numSymbols;
    const uint64_t l = impl_.symbolLen;
    const uint64_t copies = impl_.factor;
    const uint64_t loops = loopsCount_;
    const uint64_t p = preamblePos_;
    const uint64_t ppa = consts_->PtsPerAddr() != 0 ? consts_->PtsPerAddr() : 1;
    const uint64_t idle = consts_->IdlePtsPerSeg();
    const uint64_t minSeg = consts_->MinSegLen();
    const uint64_t mem = MaxMemCapacity();
    const uint64_t maxRepeats = consts_->MaxSeqStepRepeats();
    const auto bad = [&](uint64_t len) { return len % ppa != 0 || len < minSeg; };
    const auto ceilPpa = [&](uint64_t len) { return CeilDivOrZero(len, ppa) * ppa; };
    // Lengths beyond 32 bits fail the memory check of the validation.
    const auto store = [&](uint64_t len) {
      return len <= UINT32_MAX ? static_cast<uint32_t>(len) : static_cast<uint32_t>(UINT32_MAX / ppa * ppa);
    };
    const auto line = [&](uint32_t seg, uint32_t repeats, uint8_t jump) {
      seqTable_.push_back(DWL_SEQ_TBL_INF::make(repeats, static_cast<uint16_t>(seg), jump));
    };
    // The table and both records are emptied before any check, so a layout that throws leaves
    // nothing of the previous design.
    seqTable_.clear();
    wholeList_[0] = wholeList_[1] = WholeListSegParams{};
    // Layout E is one segment of copies passes, played by three identical lines; 3 copies of 10
    // symbols of 4 points make 120 points.
    if (trigRunMode_ == 0 && (p == 0 || p >= n)) {
      const uint64_t sum = copies * n * l;
      if (bad(sum)) throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2559");
      if (sum + idle > mem) throw MlpDesignError(PattRow::kMlpOutOfMemory, "failed at line 2564");
      impl_.layoutTag = 'E';
      impl_.sumSegsLen = store(sum);
      impl_.onceCount = loopsCount_;
      impl_.numSegs = 1;
      impl_.numSeqLines = impl_.numSteps = 3;
      CalcWholeListSegParams(impl_.sumSegsLen, impl_, wholeList_[0], 0);
      for (int i = 0; i < 3; ++i) line(0, 1, 0);
    } else if (trigRunMode_ == 0) {
      const uint64_t lenA = n * l * copies;
      uint64_t lenB = l * (n - p);
      // Multiplying by ppa / GcdWithPPA(lenB) makes lenB a multiple of ppa that still holds whole
      // passes from the preamble. With l 4, n 10, p 3 and ppa 32, the 28 points become 224 when
      // GcdWithPPA returns 4.
      if (lenB % ppa != 0) lenB *= ppa / consts_->GcdWithPPA(static_cast<unsigned long long>(lenB));
      // A whole-number factor keeps the ppa multiple; with a minimum of 384, 224 becomes 448,
      // which CalcWholeListSegParams splits into 16 passes from symbol 3.
      if (lenB < minSeg) lenB *= CeilDivOrZero(minSeg, lenB);
      if (bad(lenA) || bad(lenB)) throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2510");
      if (lenA + lenB + 2 * idle > mem) throw MlpDesignError(PattRow::kMlpOutOfMemory, "failed at line 2515");
      impl_.layoutTag = 'D';
      impl_.sumSegsLen = store(lenA + lenB);
      impl_.onceCount = loopsCount_;
      impl_.numSegs = 2;
      impl_.numSeqLines = impl_.numSteps = 3;
      CalcWholeListSegParams(store(lenA), impl_, wholeList_[0], 0);
      CalcWholeListSegParams(store(lenB), impl_, wholeList_[1], static_cast<uint32_t>(p));
      line(0, 1, 0);
      line(1, 1, 0);
      line(1, 1, 1);
    } else if (loops < copies) {
      // Layout A has no length or memory check. The loops are rounded up to whole addresses, then
      // to the minimum length, and the record counts the added points as extra symbols. With one
      // loop of 40 points, ppa 32 and a minimum of 384, 64 becomes 384: 9 passes and 6 extra
      // symbols.
      uint64_t sum = ceilPpa(loops * n * l);
      sum *= CeilDivOrZero(minSeg, sum);
      impl_.layoutTag = 'A';
      impl_.numSteps = 1;
      impl_.burstCount = 1;
      impl_.sumSegsLen = store(sum);
      impl_.numSegs = impl_.numSeqLines = 1;
      CalcWholeListSegParams(impl_.sumSegsLen, impl_, wholeList_[0], 0);
      line(0, 1, 0);
    } else if (loops % copies != 0) {
      // q full plays of segment 0 and r more copies in segment 1; 7 loops of 3 copies give q 2 and
      // r 1.
      const uint64_t q = loops / copies;
      const uint64_t r = loops % copies;
      const uint64_t lenA = n * l * copies;
      const uint64_t lenB = ceilPpa(n * l * r);
      if (bad(lenA) || bad(lenB)) throw MlpDesignError(PattRow::kAssertionFailed, "failed at line 2399");
      if (lenA + lenB + 2 * idle > mem) throw MlpDesignError(PattRow::kMlpOutOfMemory, "failed at line 2404");
      if (q <= 1) throw MlpDesignError(PattRow::kUndefined, "failed at line 2409");
      impl_.layoutTag = 'C';
      impl_.numSteps = static_cast<uint32_t>(q + 1);
      impl_.onceCount = 1;
      impl_.sumSegsLen = store(lenA + lenB);
      impl_.numSegs = 2;
      CalcWholeListSegParams(store(lenA), impl_, wholeList_[0], 0);
      CalcWholeListSegParams(store(lenB), impl_, wholeList_[1], 0);
      // Below the limit the first play gets its own line and the rest share one. Otherwise the
      // repeats are split into lines of at most maxRepeats: q 10 with maxRepeats 4 gives 4, 4 and
      // 2, then segment 1 once.
      if (q <= maxRepeats) {
        line(0, 1, 0);
        line(0, static_cast<uint32_t>(q - 1), 0);
      } else {
        for (uint64_t i = 0; i < q / maxRepeats; ++i) line(0, static_cast<uint32_t>(maxRepeats), 0);
        if (q % maxRepeats > 0) line(0, static_cast<uint32_t>(q % maxRepeats), 0);
      }
      line(1, 1, 0);
      impl_.numSeqLines = static_cast<uint32_t>(seqTable_.size());
    } else {
      impl_.layoutTag = 'B';
      impl_.numSteps = 1;
      // Each trigger plays the segment loops / copies times; 6 loops of 3 copies make a burst of
      // 2.
      impl_.burstCount = static_cast<uint32_t>(loops / copies);
      impl_.sumSegsLen = store(copies * n * l);
      impl_.numSegs = impl_.numSeqLines = 1;
      CalcWholeListSegParams(impl_.sumSegsLen, impl_, wholeList_[0], 0);
      line(0, 1, 0);
    }
    // The register at each segment's first symbol, so that a pass restarts at once.
    if (prbsType_ < kUserList) {
      for (uint32_t s = 0; s < impl_.numSegs && s < 2; ++s) {
        prbs_.InitBitsBuff();
        // Replays firstSymbol symbols from the state InitBitsBuff sets, so segment 1 of layout D
        // stores the register after p symbols and every other segment the starting one.
        for (uint32_t k = 0; k < wholeList_[s].firstSymbol; ++k) GetNextPrbsSymbol();
        wholeListReg_[s] = prbs_.Register();
      }
      prbs_.InitBitsBuff();
    }
    return PattRow::kOk;
  } catch (...) {
    return LayoutFailed(__func__, __LINE__, std::current_exception());
  }
}

// Sets the cursor to the segment's first symbol. For a PRBS the saved register is restored before
// SymbolAt reads, so each pass repeats the same symbols.
void CMultiLevelPatt::RestartWholeListPass(uint32_t seg, WholeListCursor& c) {
  c.index = wholeList_[seg].firstSymbol;
  if (prbsType_ < kUserList) prbs_.SetRegister(wholeListReg_[seg]);
  c.symbol = SymbolAt(c.index);
}

// Writes up to len points of the current segment, resuming from the cursor kept in ctx, and stops
// when the segment is done or the sink is full. Prefix points repeat the first symbol's code. They
// count in the return value but not in nWritten_, which drives the walk through passes, extra
// symbols and tail points.
uint32_t CMultiLevelPatt::WrWholeListSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen) {
  const uint32_t seg = ctx.segIdx_ < 2 ? ctx.segIdx_ : 0;
  const WholeListSegParams& rec = wholeList_[seg];
  const uint32_t n = impl_.numSymbols;
  const uint32_t l = impl_.symbolLen;
  WholeListCursor c = ctx.LoadEngineData<WholeListCursor>();
  if (ctx.nWritten_ == 0) {
    c = WholeListCursor{};
    RestartWholeListPass(seg, c);
  }
  const uint32_t count = WithSink(*ctx.pWriter_, [&](auto sink) {
    uint32_t written = 0;
    const uint16_t first = DacOf(c.symbol);
    for (; ctx.nPrefixWritten_ < prefixLen && !sink.IsFull(); ++ctx.nPrefixWritten_, ++written) sink.Write(first);
    // Writes up to `want` points of the current symbol; the points written.
    const auto run = [&](uint32_t want) {
      const uint32_t todo = std::min(want, len - ctx.nWritten_);
      const uint16_t code = DacOf(c.symbol);
      uint32_t k = 0;
      for (; k < todo && !sink.IsFull(); ++k) sink.Write(code);
      ctx.nWritten_ += k;
      written += k;
      return k;
    };
    while (ctx.nWritten_ < len && !sink.IsFull()) {
      if (c.pass < rec.numPasses) {
        c.passPoint += run(l - c.passPoint);
        if (c.passPoint < l) continue;
        c.passPoint = 0;
        if (++c.index < n) {
          c.symbol = SymbolAt(c.index);
        } else if (++c.pass <= rec.numPasses) {
          RestartWholeListPass(seg, c);
        }
      } else if (c.extra < rec.extraSymbols) {
        c.extraPoint += run(l - c.extraPoint);
        if (c.extraPoint < l) continue;
        c.extraPoint = 0;
        ++c.extra;
        // extraSymbols is below n - firstSymbol, so the index stays in the list and the tail
        // points take the symbol after the extra ones.
        if (++c.index < n) c.symbol = SymbolAt(c.index);
      } else {
        const uint32_t k = run(rec.extraPoints - c.tailPoint);
        c.tailPoint += k;
        // No point written while the sink has room means the record ran out before len. A record
        // left at zero for an empty list or a zero symbol length fails here on its first point.
        if (k == 0 && !sink.IsFull()) {
          ctx.SetErrorBit();  // a record that does not add up to the segment
          break;
        }
      }
    }
    return written;
  });
  ctx.StoreEngineData(c);
  return count;
}

}  // namespace KavorElectronics::WavGen

#pragma once
// Stand-ins for the generator units' tests and benchmark: a generator whose designs are
// hand-written scripts (each segment a counter pattern), scripts with the faults a unit
// must survive, and a memory writer that records every call.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/GccWarnings.h"
#include "firmware/wavemem/IDwlArbMem.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/core/tests/wavcore/test_script.h"
#include "wavgen/modulation/IWavGen.h"
#include "wavgen/modulation/IWavParams.h"

namespace genunit_test {

namespace wg = KavorElectronics::WavGen;
using wg::testing::Ramp;

// A test script with more faults: chunks capped at `maxChunk` samples, a chunk that
// writes nothing and leaves the segment open, and segment lengths reported short.
class FaultyScript : public wg::testing::TestScript {
 public:
  uint32_t maxChunk = 0;      // 0: no cap
  int stallAtChunk = -1;      // this chunk writes nothing and finishes nothing
  uint32_t reportShortBy = 0; // GetSegmentLen answers this much less than the samples
  uint32_t phantomLines = 0;  // sequence lines announced that cannot be read
  int stallCalls = 0;

  uint32_t GetNumSeqLines() const override { return TestScript::GetNumSeqLines() + phantomLines; }

  uint32_t GetSegmentLen(uint32_t seg) const override {
    const uint32_t len = TestScript::GetSegmentLen(seg);
    return len >= reportShortBy ? len - reportShortBy : 0;
  }
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override {
    if (stallCalls++ == stallAtChunk) return 0;
    if (maxChunk == 0) return TestScript::WriteSegmentChunk(ctx);
    Capped capped(*ctx.pWriter_, maxChunk);
    wg::ISamplesWriter* const own = ctx.pWriter_;
    ctx.pWriter_ = &capped;
    const uint32_t k = TestScript::WriteSegmentChunk(ctx);
    ctx.pWriter_ = own;
    return k;
  }

 private:
  class Capped : public wg::ISamplesWriter {
   public:
    Capped(wg::ISamplesWriter& to, uint32_t cap) : to_(to), left_(cap) {}
    void WriteNextSample(uint16_t s) override {
      to_.WriteNextSample(s);
      --left_;
    }
    bool IsFull() const override { return left_ == 0 || to_.IsFull(); }

   private:
    wg::ISamplesWriter& to_;
    uint32_t left_;
  };
};

// A script of `n` segments of the given lengths, segment i counting up from 0x100 * (i + 1).
inline void Fill(FaultyScript& s, const std::vector<uint32_t>& lengths) {
  s.segs.clear();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    s.segs.push_back(Ramp(static_cast<uint16_t>(0x100 * (i + 1)), lengths[i]));
  }
}

// A generator of the waveform library's kind whose design is the scripts the test sets.
class FakeGen : public virtual wg::IWavParams, public virtual wg::IWavGen, public IDwlDatManag {
 public:
  // The design: the single script, or I and Q with `iq`.
  FaultyScript single, scriptI, scriptQ;
  bool iq = false;
  bool designNeeded = true;
  bool designed = false;
  uint16_t designRow = 0;
  bool designThrows = false;
  bool markerDefined = false;
  uint8_t outputMask = 0;
  float ampl = 0.0f, offs = 0.0f;
  bool burstNeeded = false, onceNeeded = false;
  uint32_t burstCount = 0, onceCount = 0;
  bool repTrigger = false;
  double repPeriod = 0.0;
  int repThrows = 0;  // 1: a standard exception, 2: anything else
  uint16_t boundsAnswer = 0;
  bool setupMode = false;
  uint16_t setParamAnswer = 1;
  int tableAnswer = -1;  // -1: 1 for a table with data, else 0
  uint16_t tableRow = 0;
  bool tableNative = false;  // what the last table write said of its rows
  std::vector<std::string> calls;
  std::vector<uint16_t> setParamIds;
  // What Init passed.
  unsigned genId = 0xFFFF;
  uint32_t maxMem = 0, maxSegs = 0, maxSeqLines = 0;
  // Kinds' extras.
  bool iqCompat9 = false, iqCompat10 = false;
  int copiedFrom = 0;  // the `tag` of the generator whose state was copied
  int tag = 0;
  std::vector<std::string> pattCalls;

  // --- IWavGen ---
  void Init(unsigned id, const wg::IBaseConsts&, uint32_t mem, uint32_t segs, uint32_t lines, ::ILogger*) override {
    genId = id;
    maxMem = mem;
    maxSegs = segs;
    maxSeqLines = lines;
    calls.push_back("Init");
  }
  void Reset() override { calls.push_back("Reset"); }
  void ClearTempInfo() override {
    designed = false;
    designNeeded = true;
    calls.push_back("ClearTempInfo");
  }
  void CopyCommonInfo(const IWavGen* other) override {
    calls.push_back(other == this ? "CopyCommonInfo(self)" : "CopyCommonInfo");
  }
  uint16_t SetArbMemBounds(uint32_t mem, uint32_t segs, uint32_t lines) override {
    calls.push_back("SetArbMemBounds(" + std::to_string(mem) + "," + std::to_string(segs) + "," +
                    std::to_string(lines) + ")");
    return boundsAnswer;
  }
  void GetArbMemBounds(uint32_t& mem, uint32_t& segs, uint32_t& lines) const override {
    mem = maxMem;
    segs = maxSegs;
    lines = maxSeqLines;
  }
  bool IsDesignNeeded(uint16_t, uint8_t) const override { return designNeeded; }
  uint16_t DesignWave(uint16_t amplType, uint8_t runFlag) override {
    calls.push_back("DesignWave(" + std::to_string(amplType) + "," + std::to_string(runFlag) + ")");
    if (designThrows) throw std::runtime_error("design blew up");
    if (designRow != 0) return designRow;
    designed = true;
    designNeeded = false;
    return 0;
  }
  bool IsIQModulatWav() const override { return designed && iq; }
  bool IsTrigRunModeRelevant() const override { return false; }
  bool IsMarkerDefined() const override { return markerDefined; }
  wg::WriteSegs* GetSegsWriter(uint8_t chan) override { return script(chan); }
  const wg::IWavScript* GetWavScript(uint8_t chan) const override {
    return const_cast<FakeGen*>(this)->script(chan);
  }
  uint8_t ShouldSetOutputSettings(float* a, float* o) const override {
    if ((outputMask & 1) != 0) *a = ampl;
    if ((outputMask & 2) != 0) *o = offs;
    return outputMask;
  }
  bool ShouldSetOnceCount(uint32_t* count) const override {
    if (onceNeeded) *count = onceCount;
    return onceNeeded;
  }
  bool ShouldSetBurstCount(uint32_t* count) const override {
    if (burstNeeded) *count = burstCount;
    return burstNeeded;
  }
  bool IsRepTriggerUsed(double* period) const override {
    if (repThrows == 1) throw std::runtime_error("no design");
    if (repThrows == 2) throw 42;
    if (repTrigger) *period = repPeriod;
    return repTrigger;
  }

  // --- IWavParams ---
  bool IsInSetupMode() const override { return setupMode; }
  int GetParam(uint16_t id, signed char*, uint32_t, S_GenAtt*, uint16_t* err) const override {
    if (err != nullptr) *err = 0;
    return id;
  }
  uint16_t GetParam(uint16_t id, _ALL_TYPE_* value) const override {
    value->usVal = id;
    return 0;
  }
  uint16_t GetTableLineStr(DataDownloadType type, uint32_t line, char*, uint32_t) const override {
    return static_cast<uint16_t>(type + line);
  }
  const void* GetTable(DataDownloadType, uint32_t& count, uint32_t& rowSize) const override {
    count = 7;
    rowSize = 8;
    return this;
  }
  uint16_t SetSetupMode(uint8_t mode) override { return mode > 1 ? 2 : 0; }
  uint16_t SetParam(uint16_t id, const _ALL_TYPE_*, uint16_t* err) override {
    setParamIds.push_back(id);
    if (err != nullptr) *err = 0;
    return setParamAnswer;
  }
  uint16_t UpdateTable(DataDownloadType, const void*, uint32_t len, bool native, uint16_t& err) override {
    tableNative = native;
    err = tableRow;
    if (tableAnswer >= 0) return static_cast<uint16_t>(tableAnswer);
    return len != 0 ? 1 : 0;
  }

  // --- IDwlDatManag (its table downloads) ---
  uint16_t PreDownload(DwlContext*, uint32_t& itemSize, uint32_t& itemsPerChunk) override {
    itemSize = itemsPerChunk = 1;
    return 0;
  }
  uint16_t DwonloadItemsChunk(const uint8_t*, uint32_t, uint32_t, DwlContext*) override { return 0; }
  uint16_t EndDownload(DwlContext*) override { return 0; }
  uint16_t AbortDownload(DwlContext*, bool) override { return 0; }

  // --- the kinds' own calls ---
  uint16_t SetIqCompatibility(unsigned type, bool on) {
    bool* sw = type == 9 ? &iqCompat9 : type == 10 ? &iqCompat10 : nullptr;
    if (sw == nullptr) return on ? 2 : 0;
    if (*sw == on) return 0;
    *sw = on;
    return 1;
  }
  void CopyAll(const FakeGen& other) { copiedFrom = other.tag; }
  uint16_t DefineDcPattItem(uint32_t item, float level, double dwell) {
    return pattItem("dc+", item, level, dwell);
  }
  uint16_t DefineLinPattItem(uint32_t item, float level, double dwell) {
    return pattItem("lin+", item, level, dwell);
  }
  uint16_t DeleteDcPattItem(uint32_t item) { return pattItem("dc-", item, 0, 0); }
  uint16_t DeleteLinPattItem(uint32_t item) { return pattItem("lin-", item, 0, 0); }

 private:
  FaultyScript* script(uint8_t chan) {
    if (!designed) return nullptr;
    if (chan == IWavGen::kSingleScript) return iq ? nullptr : &single;
    if (!iq) return nullptr;
    return chan == 0 ? &scriptI : chan == 1 ? &scriptQ : nullptr;
  }
  uint16_t pattItem(const char* what, uint32_t item, float level, double dwell) {
    pattCalls.push_back(std::string(what) + std::to_string(item) + "/" + std::to_string(level) + "/" +
                        std::to_string(dwell));
    return 1;
  }
};

// A memory writer that records every call and can refuse any of them.
class RecordingMem : public IDwlArbMem {
 public:
  struct Block {
    uint16_t chan;
    uint32_t n;
    bool hasA, hasB, sameAddress;
    std::vector<uint16_t> a, b;  // the samples of each pointer given
  };
  std::vector<std::string> calls;
  std::vector<Block> blocks;
  std::vector<uint32_t> lengths;  // of the last prepareSegTable
  bool lengthsNull = false;
  std::vector<DWL_SEQ_TBL_INF> rows;  // of the last writeSeqTable
  bool rowsNull = false;
  std::vector<uint16_t> modeWords;  // of each prepareDownloadSeg
  // Refusals: the row of the call (the n-th prepareDownloadSeg / downloadBlock from 0).
  uint16_t segTableRow = 0, seqTableRow = 0, prepRow = 0, blockRow = 0;
  int prepFailAt = -1, blockFailAt = -1;
  bool throwOnBlock = false;
  bool keepSamples = true;

  uint16_t prepareSegTable(uint16_t chan, uint16_t mode, uint16_t n, uint16_t first, const uint32_t* lens) override {
    lengthsNull = lens == nullptr;
    lengths.assign(lens, lens == nullptr ? lens : lens + n);
    std::string s = "prepareSegTable(" + std::to_string(chan) + "," + std::to_string(mode) + "," +
                    std::to_string(n) + "," + std::to_string(first) + ",{";
    ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
    for (uint32_t i = 0; i < lengths.size(); ++i) s += (i != 0 ? "," : "") + std::to_string(lengths[i]);
    ARB_GCC_IGNORE_END
    calls.push_back(s + "})");
    return segTableRow;
  }
  uint16_t prepareDownloadSeg(uint16_t chan, uint16_t seg, uint32_t len, uint16_t mode) override {
    calls.push_back("prepareDownloadSeg(" + std::to_string(chan) + "," + std::to_string(seg) + "," +
                    std::to_string(len) + "," + std::to_string(mode) + ")");
    modeWords.push_back(mode);
    return static_cast<int>(modeWords.size()) - 1 == prepFailAt ? prepRow : 0;
  }
  uint16_t downloadBlock(uint16_t chan, uint32_t n, const uint16_t* a, const uint16_t* b) override {
    calls.push_back("downloadBlock(" + std::to_string(chan) + "," + std::to_string(n) + ")");
    if (throwOnBlock) throw std::runtime_error("port fault");
    Block blk{chan, n, a != nullptr, b != nullptr, a == b, {}, {}};
    if (keepSamples) {
      if (a != nullptr) blk.a.assign(a, a + n);
      if (b != nullptr) blk.b.assign(b, b + n);
    }
    blocks.push_back(std::move(blk));
    return static_cast<int>(blocks.size()) - 1 == blockFailAt ? blockRow : 0;
  }
  uint16_t downloadDigitalBlock(uint16_t, uint32_t, const uint32_t*) override {
    calls.push_back("downloadDigitalBlock");
    return 0;
  }
  void endDownload(uint16_t chan, uint16_t code) override {
    calls.push_back("endDownload(" + std::to_string(chan) + "," + std::to_string(code) + ")");
  }
  uint16_t writeSeqTable(uint16_t chan, uint16_t seq, const DWL_SEQ_TBL_INF* t, uint32_t count) override {
    rowsNull = t == nullptr;
    rows.assign(t, t == nullptr ? t : t + count);
    calls.push_back("writeSeqTable(" + std::to_string(chan) + "," + std::to_string(seq) + "," +
                    std::to_string(count) + ")");
    return seqTableRow;
  }

  // The calls whose text starts with `prefix`.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
};

}  // namespace genunit_test

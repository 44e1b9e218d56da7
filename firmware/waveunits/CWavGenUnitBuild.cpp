// A build of the generator unit: design, segment table, segment data, system sequence.
#include <array>
#include <stdexcept>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/CWavGenUnit.h"
#include "firmware/waveunits/GenUnitGuard.h"

namespace {
// This is the highest segment-table number a sequence row may name, so m_firstSeg plus a script
// segment still fits the 16-bit row field. Example: 32010 + 33525 = 65535 passes; one more fails.
constexpr std::uint32_t kMaxSegNumber = 65535;
// The segment count must stay below this so the cast to 16 bits for prepareSegTable keeps the
// value.
constexpr std::uint32_t kMaxTableSegs = 65536;
}  // namespace

// A null script never matches, and a script always matches itself. Otherwise every count, the
// total length, sequencer use and the clock must match, then each segment length and each sequence
// line's segment, repeats and flag. A failing GetSeqLine on either side counts as a mismatch.
bool CWavGenUnit::CanSynchronize(const IWavScript* a, const IWavScript* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  if (a->GetNumSegs() != b->GetNumSegs()) return false;
  if (a->GetSumSegsLen() != b->GetSumSegsLen()) return false;
  if (a->GetNumSeqLines() != b->GetNumSeqLines()) return false;
  if (a->IsSequencerUsed() != b->IsSequencerUsed()) return false;
  if (a->GetSclk() != b->GetSclk()) return false;  // exactly the same clock
  // The counts of a serve for both scripts because they were found equal above.
  const std::uint32_t n = a->GetNumSegs();
  for (std::uint32_t i = 0; i < n; ++i) {
    if (a->GetSegmentLen(i) != b->GetSegmentLen(i)) return false;
  }
  const std::uint32_t lines = a->GetNumSeqLines();
  for (std::uint32_t line = 0; line < lines; ++line) {
    std::uint32_t segA = 0, repA = 0, segB = 0, repB = 0;
    std::uint8_t flagA = 0, flagB = 0;
    if (!a->GetSeqLine(line, segA, repA, flagA)) return false;
    if (!b->GetSeqLine(line, segB, repB, flagB)) return false;
    if (segA != segB || repA != repB || flagA != flagB) return false;
  }
  return true;
}

// The same pointer, or two nulls, agree, while a single null disagrees. For both the burst and
// once counts, the two must agree on whether the count is set and, when it is set, on its value.
// Example: unset with count 3 against unset with 0 agrees.
bool CWavGenUnit::TestConistency(const IWavGen* g, const IWavGen* d) {
  if (g == d) return true;
  if (g == nullptr || d == nullptr) return false;
  const auto agree = [](bool needG, std::uint32_t countG, bool needD, std::uint32_t countD) {
    return needG == needD && (!needG || countG == countD);
  };
  std::uint32_t countG = 0, countD = 0;
  bool needG = g->ShouldSetBurstCount(&countG);
  bool needD = d->ShouldSetBurstCount(&countD);
  if (!agree(needG, countG, needD, countD)) return false;
  // Both counts restart at 0 so the once query begins like the burst query did.
  countG = countD = 0;
  needG = g->ShouldSetOnceCount(&countG);
  needD = d->ShouldSetOnceCount(&countD);
  return agree(needG, countG, needD, countD);
}

// Each failing step stores a code in err and throws to leave the guarded body. Afterwards the
// result decides m_rebuild.
std::uint16_t CWavGenUnit::CreateWave(std::uint16_t channel, IDwlArbMem& mem, std::uint16_t amplType,
                                      std::uint8_t runFlag, std::uint8_t segTableMode) {
  const std::uint16_t result = genunit::RunGuarded("CreateWave", __LINE__, [&](std::uint16_t& err) {
    // 1. The channel.
    if (!IsValidChanNo(channel)) {
      err = kRowAssertion;
      throw std::runtime_error("illegal channel-number");
    }
    // 2. The generator of the channel and its partner.
    std::uint32_t mode = m_pairMode;
    const std::uint32_t g = GetGenIdx(channel);
    const std::uint32_t d = GetDualGenIdx(g);
    IWavGen* gen = GetWavGen(g);
    IWavGen* dual = GetWavGen(d);
    // There is one slot per generator, read through g and d; scripts[g] is the channel's own
    // script.
    std::array<WriteSegs*, 2> scripts{};
    m_curGen = g;
    // 3. A pair in double mode falls back when there is no partner of its own, or when
    //    the partner plays an I/Q pair itself.
    if (mode == DWM_DOUBLE) {
      if (g == d) {
        mode = DWM_DUPLICATE;
      } else if (dual->IsIQModulatWav()) {
        mode = DWM_ZEROED;
      }
    }
    // 4. The design.
    if (gen->IsDesignNeeded(amplType, runFlag)) {
      err = gen->DesignWave(amplType, runFlag);
      if (err != 0) throw std::runtime_error("DesignWave() error at line 360");
    }
    // 5. The scripts: I and Q of an I/Q design, else the single script.
    if (gen->IsIQModulatWav()) {
      // An I/Q design plays in double mode whatever the pair mode, with both scripts taken from
      // the own generator.
      mode = DWM_DOUBLE;
      scripts[0] = gen->GetSegsWriter(0);
      scripts[1] = gen->GetSegsWriter(1);
      if (!CanSynchronize(scripts[0], scripts[1])) {
        // Only the slot that is not g is cleared, so the own generator keeps its own half.
        // Example: g = 1 keeps scripts[1].
        scripts[g == 0 ? 1 : 0] = nullptr;
        mode = DWM_ZEROED;
        LOG_WRN("CWavGenUnit::%s() (line=%d): cannot sync I/Q channels.\n", "CreateWave", __LINE__);
      }
    } else {
      scripts[g] = gen->GetSegsWriter(IWavGen::kSingleScript);
    }
    // 6. A two-generator pair builds the partner as well; a partner that fails leaves
    //    the own script alone in the zeroed mode.
    if (mode == DWM_DOUBLE && scripts[d] == nullptr) {
      std::uint16_t dualErr = 0;
      // A partner that needs no design keeps dualErr at 0 and uses its present script.
      if (dual->IsDesignNeeded(amplType, runFlag)) dualErr = dual->DesignWave(amplType, runFlag);
      if (dualErr != 0) {
        mode = DWM_ZEROED;
        LOG_WRN("CWavGenUnit::%s() (line=%d): dual-unit build error (%s).\n", "CreateWave", __LINE__,
                GetErrMsgStr(dualErr));
      } else {
        scripts[d] = dual->GetSegsWriter(IWavGen::kSingleScript);
        if (!TestConistency(gen, dual) || !CanSynchronize(scripts[0], scripts[1])) {
          scripts[d] = nullptr;
          mode = DWM_ZEROED;
          LOG_WRN("CWavGenUnit::%s() (line=%d): cannot be sync dual-unit.\n", "CreateWave", __LINE__);
        }
      }
    }
    // 7. Something to write.
    WriteSegs* const own = scripts[g];
    // Double mode needs both slots; every mode needs the own one.
    if (own == nullptr || (mode == DWM_DOUBLE && (scripts[0] == nullptr || scripts[1] == nullptr))) {
      err = kRowAssertion;
      throw std::runtime_error("failed at line: 429");
    }
    // 8. The segment table of the unit's range.
    const std::uint32_t n = own->GetNumSegs();
    // A count that is too large stores the code without throwing; the check after the else throws
    // for it.
    if (n >= kMaxTableSegs) {
      err = kRowAssertion;
    } else {
      std::vector<std::uint32_t> lengths(n);
      for (std::uint32_t i = 0; i < n; ++i) lengths[i] = own->GetSegmentLen(i);
      err = mem.prepareSegTable(channel, segTableMode, static_cast<std::uint16_t>(n), m_firstSeg,
                                n != 0 ? lengths.data() : nullptr);
    }
    if (err != 0) throw std::runtime_error("prepareSegTable() error at line 455");
    // 9. The samples.
    if (mode == DWM_DOUBLE) {
      err = DwlSegsNormalMode(channel, scripts[0], scripts[1], m_firstSeg, mem);
    } else {
      err = DwlSegsNonNormalMode(channel, own, mode, m_firstSeg, mem);
    }
    if (err != 0) throw std::runtime_error("failed to download segments at line 481");
    // 10. The system sequence, when the design plays through the sequencer.
    if (own->IsSequencerUsed()) {
      const std::uint32_t k = own->GetNumSeqLines();
      std::vector<DWL_SEQ_TBL_INF> rows(k, DWL_SEQ_TBL_INF{});
      for (std::uint32_t i = 0; i < k; ++i) {
        std::uint32_t seg = 0, repeats = 0;
        std::uint8_t flag = 0;
        // The 64-bit sum cannot wrap. Example: m_firstSeg 32010 plus seg 40000 = 72010, which
        // exceeds the limit, so the loop stops with kRowAssertion.
        if (!own->GetSeqLine(i, seg, repeats, flag) || std::uint64_t{m_firstSeg} + seg > kMaxSegNumber) {
          err = kRowAssertion;
          break;
        }
        // Rows are shifted by m_firstSeg, since script segment 0 is table segment m_firstSeg.
        rows[i] = DWL_SEQ_TBL_INF::make(repeats, static_cast<std::uint16_t>(m_firstSeg + seg), flag);
      }
      if (err == 0) err = mem.writeSeqTable(channel, m_sysSeq, k != 0 ? rows.data() : nullptr, k);
      if (err != 0) throw std::runtime_error("failed to write sequencer table at line 516");
    }
  });
  // 11.
  m_rebuild = result != 0;
  return result;
}

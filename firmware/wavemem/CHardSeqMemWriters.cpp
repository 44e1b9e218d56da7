// Sequence and advanced-sequence lines written through the table port of a bank.
#include <optional>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CHardSeqMem.h"

namespace {

constexpr std::uint16_t kBanks = 3;
constexpr std::uint16_t kSeqWriteMode = 11;   // sequencer mode while lines are written
constexpr std::uint16_t kSeqRunMode = 12;     // sequencer mode after the lines
constexpr std::uint16_t kAdvWriteMode = 5;    // advanced-sequencer mode while lines are written
constexpr std::uint16_t kAdvRunMode = 2;      // advanced-sequencer mode after the lines
constexpr std::uint16_t kLoadPulseBit = 0x0100;  // +0x10: latches the start of the table
constexpr std::uint16_t kAdvLoadPulseBit = 0x0008;  // +0x24: the same for the advanced table

// One line about to be written: the step it comes from (1-based) and its words.
struct PendingLine {
  std::uint32_t step;
  std::uint32_t first;   // start address, or the target line of an advanced line
  std::uint32_t second;  // end address (sequence lines)
  std::uint32_t count;
  std::uint16_t flags;
};

// The part whose tables and segments a bank uses: bank 2 is the digital copy of part 0.
std::uint16_t partOfBank(std::uint16_t bank) { return bank == 1 ? 1 : 0; }

// Puts the next-to-last flag on the next-to-last line that is written and the sync
// flag on the line of the sync step, or on the next line written after it (the last
// one when none follows). A sync step of 0 marks no line.
void markLines(std::vector<PendingLine>& lines, std::uint32_t sync, std::uint16_t nextToLastFlag,
               std::uint16_t syncFlag) {
  if (lines.size() >= 2) lines[lines.size() - 2].flags |= nextToLastFlag;
  if (sync == 0 || lines.empty()) return;
  for (PendingLine& line : lines) {
    if (line.step >= sync) {
      line.flags |= syncFlag;
      return;
    }
  }
  lines.back().flags |= syncFlag;
}

// The lines of a list's steps in list order (i = 1, 2, ...); lineOf gives the line of a
// step, or nothing for a step that writes no line. The sync step is hwSyncStep, or n - 1
// when that is above the n steps; the flags of the next-to-last and the sync step are
// placed on lines that are written. Nothing for an empty list (logged in op's name).
template <class LineOf>
std::optional<std::vector<PendingLine>> collectLines(const char* op, const SeqStepList& list, std::uint32_t hwSyncStep,
                                                     std::uint16_t nextToLastFlag, std::uint16_t syncFlag,
                                                     LineOf lineOf) {
  if (list.getHeadPtr() == nullptr) {
    LOG_WRN("CHardSeqMem::%s() (line=%d): RamInf->getHeadPtr() is NULL\n", op, __LINE__);
    return std::nullopt;
  }
  const std::uint32_t n = list.GetSize();
  const std::uint32_t sync = hwSyncStep > n ? n - 1 : hwSyncStep;
  std::vector<PendingLine> lines;
  lines.reserve(n);
  std::uint32_t i = 1;
  for (const SeqStepList::NODE* node = list.getHeadPtr(); node != nullptr && i <= n; node = node->next, ++i) {
    if (std::optional<PendingLine> line = lineOf(node->data)) {
      line->step = i;
      lines.push_back(*line);
    }
  }
  markLines(lines, sync, nextToLastFlag, syncFlag);
  return lines;
}

void writeRegs(CparalleleInfProg& par, std::uint16_t bank, std::initializer_list<std::uint16_t> offsets) {
  for (std::uint16_t off : offsets) {
    if (CCntrlReg* r = par.reg(bank, off)) r->writeWord();
  }
}

// Sets and clears one bit of a bank register, writing it each time.
void pulseBit(CparalleleInfProg& par, std::uint16_t bank, std::uint16_t offset, std::uint16_t mask) {
  CCntrlReg* r = par.reg(bank, offset);
  if (r == nullptr) return;
  r->setBits(mask);
  r->writeWord();
  r->clearBits(mask);
  r->writeWord();
}

}  // namespace

void CHardSeqMem::stopForTableWrite(std::uint16_t bank, CImageInstr* image, bool coupledRule) {
  CparalleleInfProg& par = image->m_parallel;
  if (bank == 2) {
    par.setHwArbTrigMode(2, 3, 0, 0, 0, 1);
    return;
  }
  if (coupledRule && image->m_couple.getState() == 1) par.resetCS2D8(1);
  image->m_settings.prepHw4Settings(bank, image);
}

// ------------------------------------------------------------------ sequence lines

namespace {

// After the start record and the stop: address flip-flops, sequencer mode 11, the load
// pulse, and the jump and announce registers.
void prepareSequenceLines(CparalleleInfProg& par, std::uint16_t bank) {
  par.setHwTrgAddrFF(bank, 1, 1);
  par.setHwAddrFF(bank, 2, 1);
  par.setHWSeqMode(bank, kSeqWriteMode, 1);
  pulseBit(par, bank, 0x10, kLoadPulseBit);
  writeRegs(par, bank, {0x20, 0x50});
}

}  // namespace

void CHardSeqMem::writeSequencer(std::uint16_t bank, std::uint16_t seqIdx, CImageInstr* image) {
  if (image == nullptr || bank >= kBanks) return;
  const CseqInf& tables = image->m_seqInf[partOfBank(bank)];
  writeSequencerAt(bank, tables.getSeqStatus(seqIdx).getStartAdd(), tables.getSeqList(seqIdx), image);
}

void CHardSeqMem::writeSequencerAt(std::uint16_t bank, std::uint16_t startLine, const SeqStepList& list,
                                   CImageInstr* image) {
  if (image == nullptr || bank >= kBanks) return;
  CparalleleInfProg& par = image->m_parallel;
  par.writeHWSeqStartAddr(bank, startLine);
  stopForTableWrite(bank, image, true);
  prepareSequenceLines(par, bank);
  writeSequencerInf(bank, list, image);
  par.setHWSeqMode(bank, kSeqRunMode, 1);
}

int CHardSeqMem::writeSequencerInf(std::uint16_t bank, const SeqStepList& list, CImageInstr* image) {
  if (image == nullptr || bank >= kBanks) return -1;
  const CsegInf& segs = image->m_segInf[partOfBank(bank)];
  const auto lines = collectLines(
      __func__, list, hwSyncStep, kSeqNextToLast, kSeqSync, [&segs](const CRAMSeqEntry& step) -> std::optional<PendingLine> {
        const CRAMSegEntry* seg = segs.GetRamSegEntry(step.getSegNb());
        if (seg == nullptr || !seg->isDefined()) return std::nullopt;  // no line; the step still counts
        const LineCount lc = seqLineCount(step.getRepeat());
        const std::uint32_t start = seg->getStartAdd();
        const std::uint16_t flags = lc.flags | (step.getJumpFlag() != 0 ? kSeqJump : 0);
        return PendingLine{0, start, start + seg->getLength() / 16 - 1, lc.count, flags};
      });
  if (!lines) return -1;
  for (const PendingLine& l : *lines) image->m_parallel.writeHWSegSeqInf(bank, l.first, l.second, l.count, l.flags);
  return 0;
}

int CHardSeqMem::WriteSeqDirect(std::uint16_t bank, std::uint16_t startLine, CImageInstr* image,
                                const DWL_SEQ_TBL_INF* table, std::uint32_t count) {
  if (bank >= kBanks || image == nullptr || (table == nullptr && count > 0) ||
      static_cast<std::uint32_t>(startLine) + count > kLastLine) {
    LOG_ERR("CHardSeqMem::%s() failed at line %d (actPart=%u, startAddr=%u, tableLen=%lu).\n", __func__, __LINE__,
            static_cast<unsigned>(bank), static_cast<unsigned>(startLine), static_cast<unsigned long>(count));
    return -1;
  }
  CparalleleInfProg& par = image->m_parallel;
  par.writeHWSeqStartAddr(bank, startLine);
  stopForTableWrite(bank, image, true);
  prepareSequenceLines(par, bank);
  const int result = WriteSeqInfDirect(bank, image, table, count);
  par.setHWSeqMode(bank, kSeqRunMode, 1);
  return result;
}

int CHardSeqMem::WriteSeqInfDirect(std::uint16_t bank, CImageInstr* image, const DWL_SEQ_TBL_INF* table,
                                   std::uint32_t count) {
  int errLine = 0;
  std::uint32_t i = 0;
  if (bank >= kBanks || image == nullptr || (table == nullptr && count > 0) || count > kLastLine) {
    errLine = __LINE__;
  } else {
    const std::uint32_t sync = hwSyncStep > count ? count : hwSyncStep;
    const CsegInf& segs = image->m_segInf[partOfBank(bank)];
    for (i = 1; i <= count; ++i) {
      const DWL_SEQ_TBL_INF& r = table[i - 1];
      const CRAMSegEntry* seg = segs.GetRamSegEntry(r.segment());
      if (seg == nullptr || !seg->isDefined()) {
        errLine = __LINE__;
        break;
      }
      const LineCount lc = seqLineCount(r.repeatCount());
      std::uint16_t flags = lc.flags;
      if (r.jumpFlag()) flags |= kSeqJump;
      if (i + 1 == count) flags |= kSeqNextToLast;
      if (i == sync) flags |= kSeqSync;
      const std::uint32_t start = seg->getStartAdd();
      image->m_parallel.writeHWSegSeqInf(bank, start, start + seg->getLength() / 16 - 1, lc.count, flags);
    }
  }
  if (errLine == 0) return 0;
  LOG_ERR("CHardSeqMem::%s() (line %d): errLine=%d, actPart=%u, tableLen=%lu, lineNb=%lu.\n", __func__, __LINE__,
          errLine, static_cast<unsigned>(bank), static_cast<unsigned long>(count), static_cast<unsigned long>(i));
  return -1;
}

// ------------------------------------------------------------------ advanced lines

void CHardSeqMem::writeAdvSequencer(std::uint16_t bank, CImageInstr* image) {
  if (image == nullptr || bank >= kBanks) return;
  CparalleleInfProg& par = image->m_parallel;
  stopForTableWrite(bank, image, false);
  par.setHwTrgAddrFF(bank, 1, 1);
  par.setHwAddrFF(bank, 2, 1);
  par.setHWAdvSeqMode(bank, kAdvWriteMode, 1);
  writeRegs(par, bank, {0x20, 0x50});
  pulseBit(par, bank, 0x24, kAdvLoadPulseBit);
  writeAdvSequencerInf(bank, image->m_advSeqInf[partOfBank(bank)].getList(), image);
  par.setHWAdvSeqMode(bank, kAdvRunMode, 1);
}

int CHardSeqMem::writeAdvSequencerInf(std::uint16_t bank, const SeqStepList& list, CImageInstr* image) {
  if (image == nullptr || bank >= kBanks) return -1;
  const CseqInf& tables = image->m_seqInf[partOfBank(bank)];
  const auto lines = collectLines(
      __func__, list, hwSyncStep, kAdvNextToLast, kAdvSync, [&tables](const CRAMSeqEntry& step) -> std::optional<PendingLine> {
        const std::uint16_t seqNb = step.getSegNb();
        if (seqNb < 1 || seqNb > CseqInf::kNumSeqs) return std::nullopt;
        const CSeqStatus& target = tables.getSeqStatus(static_cast<std::uint16_t>(seqNb - 1));
        if (target.getStatus() != SEQ_WRITTEN) return std::nullopt;  // no line; the step still counts
        const LineCount lc = advLineCount(step.getRepeat());
        const std::uint16_t flags = lc.flags | (step.getJumpFlag() != 0 ? kAdvJump : 0);
        return PendingLine{0, target.getStartAdd(), 0, lc.count, flags};
      });
  if (!lines) return -1;
  for (const PendingLine& l : *lines) {
    image->m_parallel.writeHWAdvSeqInf(bank, static_cast<std::uint16_t>(l.first), l.count, l.flags);
  }
  return 0;
}

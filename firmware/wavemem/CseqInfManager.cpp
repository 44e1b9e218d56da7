// The sequence manager: which sequences must be written, where they go in the part's
// hardware sequence table, and the external-jump table of start lines.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CseqInf.h"

namespace {

constexpr std::uint16_t kModulationFuncMode = 4;  // the function mode of the modulation units
constexpr std::uint16_t kExtJumpSequences = 255;
constexpr std::uint16_t kExtJumpSeqMode = 4;
constexpr std::uint16_t kExtJumpAdvMode = 16;
constexpr std::uint16_t kExtJumpDoneBit = 0x0040;  // +0x10 bit 6, left set

// Returns true when a table of size lines starting at start ends at or before
// CHardSeqMem::kLastLine; for example, start 100 and size 20 fit only when kLastLine is at least
// 120, and the sum is taken in 32 bits.
bool fits(std::uint32_t start, std::uint32_t size) { return start + size <= CHardSeqMem::kLastLine; }

}  // namespace

// Decides a placement without changing any state. A sequence with fewer than kMinSteps steps is
// never written. A never-written sequence goes after the used lines, or forces a full rewrite when
// it does not fit. A must-write sequence keeps its place while its size is within its reserved
// lines. Any other status gives N0_WRITE_SEQ.
ESeqWrMode2 CseqInf::seqWriteManager(std::uint16_t seqIdx, CImageInstr* /*image*/) const {
  const CSeqStatus& st = m_status.at(seqIdx);
  const std::uint32_t size = m_lists[seqIdx].GetSize();
  switch (st.getStatus()) {
    case SEQ_NEVER_WRITE:
      if (size < kMinSteps) return N0_WRITE_SEQ;
      return fits(nextFreeLine, size) ? WRITE_SEQ_NEW_PLACE : WRITE_ALL_SEQ;
    case SEQ_MUST_WRITE:
      if (size < kMinSteps) return N0_WRITE_SEQ;
      // For example, 10 reserved lines and 8 steps reuse the place, and the reservation stays at
      // 10.
      if (size <= st.getMaxLines()) return WRITE_SEQ_SAME_PLACE_1;
      // Only the last sequence placed has free lines after it, so only it may grow past its
      // reservation, counted from its own start.
      if (seqIdx == lastWriteSeq) return fits(st.getStartAdd(), size) ? WRITE_SEQ_SAME_PLACE_2 : WRITE_ALL_SEQ;
      return fits(nextFreeLine, size) ? WRITE_SEQ_NEW_PLACE : WRITE_ALL_SEQ;
    default:
      return N0_WRITE_SEQ;
  }
}

// Updates the start line, line counts and nextFreeLine for a decision and writes nothing. For
// example, nextFreeLine 40 and size 12 under NEW_PLACE give start 40, nextFreeLine 52, and this
// sequence becomes lastWriteSeq.
void CseqInf::place(std::uint16_t s, ESeqWrMode2 decision) {
  CSeqStatus& st = m_status[s];
  const std::uint16_t size = m_lists[s].GetSize();
  switch (decision) {
    case WRITE_SEQ_SAME_PLACE_1:
      st.setLineNb(size);
      break;
    case WRITE_SEQ_SAME_PLACE_2:
      st.setMaxLines(size);
      st.setLineNb(size);
      nextFreeLine = static_cast<std::uint16_t>(st.getStartAdd() + size);
      break;
    case WRITE_SEQ_NEW_PLACE:
      st.setMaxLines(size);
      st.setLineNb(size);
      st.setStartAdd(nextFreeLine);
      nextFreeLine = static_cast<std::uint16_t>(nextFreeLine + size);
      lastWriteSeq = s;
      break;
    default:
      break;
  }
}

void CseqInf::writeToPart(std::uint16_t part, std::uint16_t s, CImageInstr* image) {
  // These are the part's own tables (the digital bank takes part 0's).
  const std::uint16_t line = m_status[s].getStartAdd();
  writeSequencerAt(part, line, m_lists[s], image);
  if (part == 0) writeSequencerAt(2, line, m_lists[s], image);
}

// Returns 1 when lines were written and the status became SEQ_WRITTEN, and 0 when nothing was
// written.
int CseqInf::writeOneSequence(std::uint16_t part, std::uint16_t s, CImageInstr* image) {
  CSeqStatus& st = m_status[s];
  const ESeqWrMode2 decision = seqWriteManager(s, image);
  switch (decision) {
    case N0_WRITE_SEQ:
    case WRITE_ADV_SEQ:
      return 0;
    case WRITE_SEQ_SAME_PLACE_1:
    case WRITE_SEQ_SAME_PLACE_2:
    case WRITE_SEQ_NEW_PLACE:
      place(s, decision);
      writeToPart(part, s, image);
      st.setStatus(SEQ_WRITTEN);
      return 1;
    case WRITE_ALL_SEQ: {
      // No room after the used lines: only this sequence, from line 0; every other one
      // must find a new place.
      resetwriteStatus();
      lastWriteSeq = kModulationSeqIdx;
      const std::uint16_t size = m_lists[s].GetSize();
      st.setMaxLines(size);
      st.setLineNb(size);
      st.setStartAdd(0);
      writeToPart(part, s, image);
      nextFreeLine = size;
      st.setStatus(SEQ_WRITTEN);
      return 1;
    }
  }
  return 0;
}

// Runs in two passes: first it reserves lines for every user sequence that needs writing and marks
// it SEQ_MUST_WRITE2, then it writes those marked. Returns 1 when anything was written and 0
// otherwise, including when checkSequencersStatus fails.
int CseqInf::writeAllSequences(std::uint16_t part, CImageInstr* image) {
  if (!checkSequencersStatus()) return 0;
  // First pass: every placement.
  bool rewriteAll = false;
  // Stops at the first WRITE_ALL_SEQ; the placements made before it are then replaced by the
  // repack.
  for (std::uint16_t s = 0; s < kNumUserSeqs && !rewriteAll; ++s) {
    const ESeqWrMode2 decision = seqWriteManager(s, image);
    switch (decision) {
      case WRITE_SEQ_SAME_PLACE_1:
      case WRITE_SEQ_SAME_PLACE_2:
      case WRITE_SEQ_NEW_PLACE:
        place(s, decision);
        m_status[s].setStatus(SEQ_MUST_WRITE2);
        break;
      case WRITE_ALL_SEQ:
        rewriteAll = true;
        break;
      default:
        break;
    }
  }
  if (rewriteAll) {
    // The table is full: every defined sequence again, packed from line 0.
    nextFreeLine = 0;
    lastWriteSeq = kModulationSeqIdx;
    for (std::uint16_t j = 0; j < kNumUserSeqs; ++j) {
      CSeqStatus& st = m_status[j];
      // Relies on the status order: statuses at or below SEQ_DELETED are skipped. For example,
      // sizes 10 and 6 get starts 0 and 10, and nextFreeLine ends at 16.
      if (st.getStatus() <= SEQ_DELETED) continue;
      const std::uint16_t size = m_lists[j].GetSize();
      st.setMaxLines(size);
      st.setLineNb(size);
      st.setStartAdd(nextFreeLine);
      // hwSyncStep takes each sequence's own sync step before that sequence's lines are written.
      hwSyncStep = st.getSyncStep();
      writeToPart(part, j, image);
      nextFreeLine = static_cast<std::uint16_t>(nextFreeLine + size);
      st.setStatus(SEQ_WRITTEN);
    }
    return 1;
  }
  // Second pass: the lines of every sequence placed.
  int written = 0;
  for (std::uint16_t s = 0; s < kNumUserSeqs; ++s) {
    CSeqStatus& st = m_status[s];
    if (st.getStatus() != SEQ_MUST_WRITE2) continue;
    hwSyncStep = st.getSyncStep();
    writeToPart(part, s, image);
    st.setStatus(SEQ_WRITTEN);
    written = 1;
  }
  return written;
}

// Returns a negated row on error, 0 when nothing was written and 1 when lines were written; a size
// check of -2 writes nothing.
int CseqInf::seqManager(std::uint16_t part, std::uint16_t mode, CImageInstr* image) {
  const int size = checkSequencersSize();
  if (size == -1) return -static_cast<int>(kRowTooManySteps);
  if (size == -2) return 0;
  switch (mode) {
    case WRITE_ACTIVE_SEQUENCER:
      hwSyncStep = m_status[activeSequencer].getSyncStep();
      return writeOneSequence(part, activeSequencer, image);
    case WRITE_ALL_SEQUENCERS:
      return writeAllSequences(part, image);
    case WRITE_MODULATION_SEQ:
    case WRITE_PATTERN_SEQ:
    case WRITE_DPULSE_SEQ: {
      const std::uint16_t s = mode == WRITE_MODULATION_SEQ ? kModulationSeqIdx
                              : mode == WRITE_PATTERN_SEQ  ? kPatternSeqIdx
                                                           : kDPulseSeqIdx;
      // The chosen sequence is forced to SEQ_NEVER_WRITE, so seqWriteManager places it after the
      // used lines or triggers a full rewrite.
      resetwriteStatus();
      lastWriteSeq = s;
      m_status[s].setStatus(SEQ_NEVER_WRITE);
      hwSyncStep = mode == WRITE_MODULATION_SEQ
                       ? modulationSyncStep(part, static_cast<std::uint16_t>(part + 2), image)
                       : std::uint16_t{1};
      return writeOneSequence(part, s, image);
    }
    default:
      return -static_cast<int>(kRowIllegalValue);
  }
}

// Asks the part's modulation unit for marker info. When the answer is 3, it returns the marker
// step plus 1, for example step 0 gives 1. A step above 0xFFFE, or any other answer, gives 1.
std::uint16_t CseqInf::modulationSyncStep(std::uint16_t part, std::uint16_t channel, CImageInstr* image) {
  if (image == nullptr) return 1;
  std::uint32_t step[2] = {0, 0};
  std::uint32_t segment[2] = {0, 0};
  std::uint32_t position[2] = {0, 0};
  const std::uint16_t answer = image->generatorUnit(kModulationFuncMode, part).GetMarkerInfo(channel, nullptr, step,
                                                                                            segment, position);
  if (answer == 3 && step[0] <= 0xFFFE) return static_cast<std::uint16_t>(step[0] + 1);
  return 1;
}

// For bank 0 to 2: sets both sequencing modes, writes registers 0x20 and 0x50, then one start line
// for each of the 255 sequences in order. Sequences not written get sequence 0's start line.
// Register 0x10's done bit is set and written last.
void CseqInf::writeExtJumpInf(std::uint16_t bank, CImageInstr* image) {
  if (image == nullptr || bank > 2) return;
  CparalleleInfProg& par = image->m_parallel;
  par.setHWSeqMode(bank, kExtJumpSeqMode, 1);
  par.setHWAdvSeqMode(bank, kExtJumpAdvMode, 1);
  for (std::uint16_t off : {std::uint16_t{0x20}, std::uint16_t{0x50}}) {
    if (CCntrlReg* r = par.reg(bank, off)) r->writeWord();
  }
  const std::uint16_t firstLine = m_status[0].getStartAdd();
  for (std::uint16_t s = 0; s < kExtJumpSequences; ++s) {
    const CSeqStatus& st = m_status[s];
    par.writeHWSeqStartAddrExt(bank, st.getStatus() == SEQ_WRITTEN ? st.getStartAdd() : firstLine);
  }
  if (CCntrlReg* r10 = par.reg(bank, 0x10)) {
    r10->setBits(kExtJumpDoneBit);
    r10->writeWord();
  }
}

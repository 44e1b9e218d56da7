// Sequence and advanced-sequence commands: the steps of the part's sequences and of its
// advanced sequence, which sequence is active, how the sequencers advance and how a new
// sequence is selected. The table blocks of :SEQ:DATA, :SEQ:DATA:ALL and :ASEQ:DATA only
// select their transfer here; the block itself ends in WrDwlData.
#include <cinttypes>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Command ids that both doSequenceCommand and doSequenceQuery switch on. Each "Fast" id shares its
// case with the plain id of the same setting, so the two forms act and answer alike.
enum : std::uint16_t {
  kIdSeqAdvance = 1095,
  kIdSeqData = 1096,
  kIdSeqDataAll = 1097,
  kIdSeqDefine = 1098,
  kIdSeqDelete = 1099,
  kIdSeqDeleteAll = 1100,
  kIdSeqLength = 1102,
  kIdSeqSelect = 1103,
  kIdSeqSelectSource = 1104,
  kIdSeqSelectTiming = 1105,
  kIdSeqSelectCouple = 1106,
  kIdSeqOnceCount = 1107,
  kIdSeqSync = 1108,
  kIdSeqReset = 1109,
  kIdSeqType = 1110,
  kIdAdvSeqAdvance = 1111,
  kIdAdvSeqData = 1112,
  kIdAdvSeqDefine = 1113,
  kIdAdvSeqDelete = 1114,
  kIdAdvSeqLength = 1115,
  kIdAdvSeqOnceCount = 1116,
  kIdAdvSeqSync = 1117,
  kIdAdvSeqReset = 1118,
  kFastSeqAdvance = 1537,
  kFastSeqSelectTiming = 1538,
  kFastAdvSeqAdvance = 1541,
};

// Passed to AddError when a set form of :SEQ:LENGTH, :SEQ:TYPE or :ASEQ:LENGTH arrives, because
// those ids can only be read.
constexpr std::uint16_t kRowQueryOnly = 1;
// Raised by the couple select when the two parts are not coupled.
constexpr std::uint16_t kRowUncoupled = 16;
using instrument_rows::kRowOutOfRange;
using instrument_rows::kRowIllegalValue;
using instrument_rows::kRowNotApplicable;
// stepAnswer subtracts this offset again, so a step defined with user segment 5 is stored as table
// entry 7 and its query answers 5.
constexpr std::uint16_t kUserSegOffset = 2;  // user segment n is table entry n + 2
// Step numbers from 1 up to this value delete one step. Step 0 clears the whole active sequence,
// and any larger number is refused as out of range.
constexpr std::uint16_t kLastStepToDelete = 0xBFFF;
// Values of a sequence's control source. When the source is external, table edits request
// UPD_SEQ_SELECT instead of UPD_SEQ_TABLE.
constexpr std::uint16_t kSourceBus = 0;
constexpr std::uint16_t kSourceExternal = 1;
// :SEQ:TYPE? answers 1 when the setting part's function mode equals this value, and 0 otherwise.
constexpr std::uint16_t kFuncModeAdvSequence = 3;

// User sequence numbers are 1-based. The couple select stores n - 1 as the sequencer index.
bool isUserSeq(std::uint16_t n) { return n >= 1 && n <= CseqInf::kNumUserSeqs; }

// The answer of a step query: "step,segment or sequence,repeats,jump flag".
void stepAnswer(CInstrument::QueryOut& out, const CRAMSeqEntry* e, std::uint16_t segOffset) {
  if (e == nullptr) {
    out.notApplicable(kRowNotApplicable, __LINE__);  // no step of that number
    return;
  }
  // The segment column is the stored entry minus segOffset. Sequence steps pass kUserSegOffset,
  // while advanced steps pass 0 and answer their stored number unchanged.
  out.printf("%d,%d,%" PRIu32 ",%d", static_cast<int>(e->getStep()), static_cast<int>(e->getSegNb() - segOffset),
             e->getRepeat(), static_cast<int>(e->getJumpFlag()));
}

}  // namespace

// Marks the part's sequence table for writing to external memory and requests a select update
// (external source) or a table update. It also marks the same part's advanced sequence as
// must-write and requests its table update. The part index is masked to 0 or 1.
void CInstrument::sequenceWriteRequest(std::uint16_t part) {
  CseqInf& seq = m_image->m_seqInf[part & 1];
  SUPDATE_FLAG& f = m_updFlag[part & 1];
  seq.setMustWriteExtMem(1);
  f.raise(seq.getControlSource() == kSourceExternal ? UPD_SEQ_SELECT : UPD_SEQ_TABLE);
  m_image->m_advSeqInf[part & 1].getStatus().setStatus(SEQ_MUST_WRITE);
  f.raise(UPD_ASEQ_TABLE);
}

// Returns false only for ids it does not own. Refused values still return true, with the error
// queued through AddError. Advance, source, timing and reset work on the setting part;
// definitions, deletes, select, once counts and sync work on the active part.
bool CInstrument::doSequenceCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t sp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  CseqInf& seq = img.m_seqInf[ap];
  CadvSeqInf& adv = img.m_advSeqInf[ap];
  // Bound once before the switch, so it is the status of the sequencer that was active when the
  // command arrived.
  CSeqStatus& activeStatus = seq.getSeqStatus(seq.getActiveSequencer());
  const _ALL_TYPE_& a = cmd.arg[0];
  // The usual shape of a setter's result: 2 refused with the row, 1 changed.
  auto changed = [this](std::uint16_t r, std::uint16_t row) {
    if (r == 2) AddError(row);
    return r == 1;
  };
  // A step defined: 2 out of range, 1 stored, any other non-zero result the list's row.
  auto stepStored = [this](std::uint16_t r) {
    if (r == 2) {
      AddError(kRowOutOfRange);
    } else if (r != 0 && r != 1) {
      AddError(r);
    }
    return r == 1;
  };

  // The three table-block cases only choose the download type and break out of the switch, which
  // reaches the mode assignment after it. Every other case returns before that point.
  switch (cmd.id) {
    case kIdSeqData: m_dwlParms.type = DDT_SEQ_TBL; break;
    case kIdSeqDataAll: m_dwlParms.type = DDT_ALL_SEQ_TBL; break;
    case kIdAdvSeqData: m_dwlParms.type = DDT_ASEQ_TBL; break;
    case kIdSeqAdvance:
    case kFastSeqAdvance:
      // On a change, the new value is passed as its 2 bytes to forwardSetting after the settings
      // update is raised for the setting part.
      if (changed(img.m_seqInf[sp].setAdvanceMode(a.usVal), kRowIllegalValue)) {
        m_updFlag[sp].raise(UPD_SETTINGS_VARS);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    case kIdSeqDefine: {
      // Single steps name user segments 1 to 31998 (table entries up to 32000).
      const std::uint32_t segNb = static_cast<std::uint32_t>(cmd.arg[1].usVal) + kUserSegOffset;
      const bool userSeg = cmd.arg[1].usVal != 0 && segNb <= CseqInf::kMaxSingleStepSegNb;
      const std::uint16_t r =
          userSeg ? seq.defineNewEntry(a.usVal, static_cast<std::uint16_t>(segNb), cmd.arg[2].ulVal, cmd.arg[3].ucVal)
                  : 2;
      if (stepStored(r)) {
        activeStatus.onStepEdited();
        sequenceWriteRequest(ap);
      }
      return true;
    }
    case kIdSeqDelete:
      // Step 0 clears the whole list of the active sequencer in the active part and marks that
      // sequence deleted.
      if (a.usVal == 0) {
        seq.clearList(seq.getActiveSequencer());
        activeStatus.onSequenceDeleted();
        sequenceWriteRequest(ap);
      } else if (a.usVal <= kLastStepToDelete) {
        // The step goes from the setting part's table (the sequence active in the active part).
        CseqInf& target = img.m_seqInf[sp];
        const std::uint16_t s = seq.getActiveSequencer();
        CSeqStatus& status = target.getSeqStatus(s);
        // A non-zero result from deleteStep marks the sequence edited, and zero sets it to
        // SEQ_DELETED. Either way the setting part's tables are requested for writing.
        if (target.deleteStep(s, a.usVal) != 0) {
          status.onStepEdited();
        } else {
          status.setStatus(SEQ_DELETED);
        }
        sequenceWriteRequest(sp);
      } else {
        AddError(kRowOutOfRange);
      }
      return true;
    case kIdSeqDeleteAll:
      // Only the advanced sequence is marked must-write here. No sequence-table write request is
      // raised.
      seq.deleteUserSeqs();
      adv.getStatus().setStatus(SEQ_MUST_WRITE);
      m_updFlag[ap].raise(UPD_ASEQ_TABLE);
      return true;
    case kIdSeqSelect:
      // When the newly active sequence is already SEQ_WRITTEN and the control source is the bus, a
      // UPD_SEQ_CHANGE is enough. Otherwise the whole table update is requested.
      if (changed(seq.setActiveSequencer(a.usVal), kRowOutOfRange)) {
        const bool inMemory = seq.getSeqStatus(seq.getActiveSequencer()).getStatus() == SEQ_WRITTEN;
        m_updFlag[ap].raise(inMemory && seq.getControlSource() == kSourceBus ? UPD_SEQ_CHANGE : UPD_SEQ_TABLE);
      }
      return true;
    case kIdSeqSelectSource:
      if (ctx.linkStatus != 0) return true;  // a coupled instrument selects as its master does
      if (changed(img.m_seqInf[sp].setControlSource(a.usVal), kRowIllegalValue)) {
        // With the bus as source, a device update is requested for the setting part. Any other
        // source requests a select update, on both parts when they are coupled.
        if (img.m_seqInf[sp].getControlSource() == kSourceBus) {
          m_updFlag[sp].raise(UPD_SET_DEVICE);
        } else if (ctx.partsCoupled) {
          raiseBoth(UPD_SEQ_SELECT);
        } else {
          m_updFlag[sp].raise(UPD_SEQ_SELECT);
        }
      }
      return true;
    case kIdSeqSelectTiming:
    case kFastSeqSelectTiming:
      if (changed(img.m_seqInf[sp].setControlTiming(a.usVal), kRowIllegalValue)) {
        m_updFlag[sp].raise(UPD_SETTINGS_VARS);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    case kIdSeqSelectCouple: {
      if (!ctx.partsCoupled) {
        AddError(kRowUncoupled);
        return true;
      }
      const std::uint16_t seqA = a.usVal;
      const std::uint16_t seqB = cmd.arg[1].usVal;
      if (!isUserSeq(seqA) || !isUserSeq(seqB)) {
        AddError(kRowOutOfRange);
        return true;
      }
      // Part 0 takes the first argument and part 1 the second, each minus 1. For example,
      // arguments 2 and 5 set sequencers 1 and 4.
      img.m_seqInf[0].setActiveSequencerDirect(static_cast<std::uint16_t>(seqA - 1));
      img.m_seqInf[1].setActiveSequencerDirect(static_cast<std::uint16_t>(seqB - 1));
      const bool bothWritten = img.m_seqInf[0].getSeqStatus(seqA - 1).getStatus() == SEQ_WRITTEN &&
                               img.m_seqInf[1].getSeqStatus(seqB - 1).getStatus() == SEQ_WRITTEN;
      // Only when both chosen sequences are written and part 0 is bus-controlled does a single
      // coupled-change request go to part 1. Otherwise both parts get a table update.
      if (bothWritten && img.m_seqInf[0].getControlSource() == kSourceBus) {
        m_updFlag[1].raise(UPD_SEQ_CHANGE_COUPLED);
      } else {
        raiseBoth(UPD_SEQ_TABLE);
      }
      return true;
    }
    case kIdSeqOnceCount:
      if (changed(seq.setOnceCount(a.ulVal), kRowOutOfRange)) m_updFlag[ap].raise(UPD_SETTINGS_VARS);
      return true;
    case kIdSeqSync:
      if (changed(activeStatus.setSyncStep(a.usVal), kRowOutOfRange)) {
        // Works like sequenceWriteRequest for the active part, but leaves the advanced sequence
        // untouched.
        seq.setMustWriteExtMem(1);
        activeStatus.onStepEdited();
        m_updFlag[ap].raise(seq.getControlSource() == kSourceExternal ? UPD_SEQ_SELECT : UPD_SEQ_TABLE);
      }
      return true;
    case kIdSeqReset:
      m_updFlag[sp].raise(UPD_SEQ_RESET);
      return true;
    case kIdSeqLength:
    case kIdSeqType:
    case kIdAdvSeqLength:
      AddError(kRowQueryOnly);
      return true;
    case kIdAdvSeqAdvance:
    case kFastAdvSeqAdvance:
      if (changed(img.m_advSeqInf[sp].setAdvanceMode(a.usVal), kRowIllegalValue)) {
        m_updFlag[sp].raise(UPD_SETTINGS_VARS);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    case kIdAdvSeqDefine:
      // The advanced step's second argument is stored as given, with no segment offset added.
      if (stepStored(adv.defineNewEntry(a.usVal, cmd.arg[1].usVal, cmd.arg[2].ulVal, cmd.arg[3].ucVal))) {
        adv.getStatus().onStepEdited();
        m_updFlag[ap].raise(UPD_ASEQ_TABLE);
      }
      return true;
    case kIdAdvSeqDelete:
      // Removes every advanced step. The argument is not used.
      adv.deleteAll();
      m_updFlag[ap].raise(UPD_ASEQ_TABLE);
      return true;
    case kIdAdvSeqOnceCount:
      if (changed(adv.setOnceCount(a.ulVal), kRowOutOfRange)) m_updFlag[ap].raise(UPD_SETTINGS_VARS);
      return true;
    case kIdAdvSeqSync:
      if (changed(adv.getStatus().setSyncStep(a.usVal), kRowOutOfRange)) {
        adv.getStatus().onStepEdited();
        m_updFlag[ap].raise(UPD_ASEQ_TABLE);
      }
      return true;
    case kIdAdvSeqReset:
      m_updFlag[sp].raise(UPD_ASEQ_RESET);
      return true;
    default:
      return false;
  }
  m_dwlParms.mode = DAT_SRC_PC;  // the table block announced above follows
  return true;
}

// Returns false for ids it does not own. Advance, source, timing and type read the setting part,
// while steps, lengths, select, once counts and sync read the active part.
bool CInstrument::doSequenceQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t qp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  const CseqInf& seq = img.m_seqInf[ap];
  const CadvSeqInf& adv = img.m_advSeqInf[ap];
  const SeqStepList& active = seq.getSeqList(seq.getActiveSequencer());
  // Each helper formats into out.buf and out.len, and out.take consumes the result.
  auto choice = [&](std::uint16_t id, std::uint16_t v) {
    out.take(GetChoiceRespond(id, v, out.buf, out.len, out.att()));
  };
  auto uint = [&](std::uint16_t v) { out.take(GetUIntRespond(v, out.buf, out.len, out.att())); };
  auto u16 = [&](std::uint16_t v) { out.take(GetU16Respond(v, out.buf, out.len, out.att(), false)); };
  auto u32 = [&](std::uint32_t v) { out.take(GetU32Respond(v, out.buf, out.len, out.att(), false)); };

  switch (cmd.id) {
    case kIdSeqAdvance:
    case kFastSeqAdvance: choice(kIdSeqAdvance, img.m_seqInf[qp].getAdvanceMode()); return true;
    // findStep returns null for an unknown step number, and stepAnswer then answers not
    // applicable.
    case kIdSeqDefine: stepAnswer(out, findStep(active, cmd.arg[0].usVal), kUserSegOffset); return true;
    case kIdSeqLength: uint(active.GetSize()); return true;
    case kIdSeqSelect: uint(seq.getUserActiveSequencer()); return true;
    case kIdSeqSelectSource: choice(kIdSeqSelectSource, img.m_seqInf[qp].getControlSource()); return true;
    case kIdSeqSelectTiming:
    case kFastSeqSelectTiming: choice(kIdSeqSelectTiming, img.m_seqInf[qp].getControlTiming()); return true;
    case kIdSeqSelectCouple:
      // Answers part 0's active sequence followed by part 1's, whichever part is active.
      out.take(GetUIntRespondEx(img.m_seqInf[0].getUserActiveSequencer(), img.m_seqInf[1].getUserActiveSequencer(),
                                out.buf, out.len, out.att()));
      return true;
    case kIdSeqOnceCount: u32(seq.getOnceCount()); return true;
    case kIdSeqSync: u16(seq.getSeqStatus(seq.getActiveSequencer()).getSyncStep()); return true;
    case kIdSeqType: uint(img.m_operatingMode[qp].getFuncMode() == kFuncModeAdvSequence ? 1 : 0); return true;
    case kIdAdvSeqAdvance:
    case kFastAdvSeqAdvance: choice(kIdAdvSeqAdvance, img.m_advSeqInf[qp].getAdvanceMode()); return true;
    case kIdAdvSeqDefine: stepAnswer(out, findStep(adv.getList(), cmd.arg[0].usVal), 0); return true;
    case kIdAdvSeqLength: uint(adv.getList().GetSize()); return true;
    case kIdAdvSeqOnceCount: u32(adv.getOnceCount()); return true;
    case kIdAdvSeqSync: u16(adv.getStatus().getSyncStep()); return true;
    case kIdSeqData:
    case kIdSeqDataAll:
    case kIdAdvSeqData:  // a table block has no query form
    case kIdSeqDelete:
    case kIdSeqDeleteAll:
    case kIdSeqReset:
    case kIdAdvSeqDelete:
    // These ids return true after queuing the not-applicable answer. Unknown ids return false
    // instead.
    case kIdAdvSeqReset: out.notApplicable(kRowNotApplicable, __LINE__); return true;
    default: return false;
  }
}

// Settings and queries of the user segments of a part's arbitrary memory: define,
// delete, select, how segments are switched, memory use, and the announcement of
// waveform and segment-table blocks.
#include <cinttypes>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Command ids shared by doTraceCommand and doTraceQuery; each switch handles these ids and returns
// false for any other id.
enum : std::uint16_t {
  kIdTraceData = 1216,
  kIdTraceDefine = 1217,
  kIdTraceLast = 1219,
  kIdTraceFree = 1220,
  kIdTraceDelete = 1221,
  kIdTraceDeleteAll = 1222,
  kIdTracePoints = 1223,
  kIdTraceSelect = 1224,
  kIdTraceSelectSource = 1225,
  kIdTraceSelectTiming = 1226,
  kIdTraceSelectCouple = 1227,
  kIdSegmentData = 1228,
  kFastTraceSelectTiming = 1536,
};

// User segments are numbered 1 to 32000 and are stored kUserSegEntryOffset entries further on:
// user segment 5 is table entry 7, and going back from entry 7 gives 5 again.
constexpr std::uint16_t kFirstUserSegNo = 1;
constexpr std::uint16_t kLastUserSeg = 32000;
constexpr std::uint16_t kUserSegEntryOffset = 2;  // user segment n is table entry n + 2
constexpr std::uint16_t kJumpSrcBus = 0;
constexpr std::uint16_t kJumpSrcExternal = 1;
constexpr std::uint16_t kRowLengthNot16 = 67;

// The range check is inclusive at both ends, so 0 and 32001 fail and 1 and 32000 pass.
bool isUserSeg(std::uint32_t n) { return n >= kFirstUserSegNo && n <= kLastUserSeg; }

}  // namespace

// Only bit 0 of `part` picks the part. The sequence info's write status is reset before
// UPD_SEQ_TABLE is raised, so the next hardware update writes the sequence table out again for the
// new segment layout.
void CInstrument::segmentTableChanged(std::uint16_t part) {
  CImageInstr& img = *m_image;
  SUPDATE_FLAG& f = m_updFlag[part & 1];
  img.m_seqInf[part & 1].resetwriteStatus();
  f.raise(UPD_SEQ_TABLE);
  advancedSequenceToRewrite(part);
}

// Returns true for every id it owns, even when the setting is refused through AddError. The
// segment table is that of the active part, while jump source and jump timing are read and set on
// the setting part's table.
bool CInstrument::doTraceCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t sp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  CsegInf& table = img.m_segInf[ap];
  SUPDATE_FLAG& f = m_updFlag[ap];
  const _ALL_TYPE_& a = cmd.arg[0];
  // After a definition or deletion: the external-jump table, the sequences and the
  // advanced sequence of the active part follow the new layout.
  auto tableChanged = [&] {
    // With the external jump source the jump table refers to segments, so it must be written again
    // after any change in the layout.
    if (img.m_segInf[sp].getJumpSource() == kJumpSrcExternal) f.raise(UPD_SEG_JUMP_TABLE);
    segmentTableChanged(ap);
  };

  switch (cmd.id) {
    // The data commands only record the kind and source of the next download; the data itself
    // arrives later through the download path.
    case kIdTraceData:
      m_dwlParms.type = DDT_ARB_WAVE;
      m_dwlParms.mode = DAT_SRC_PC;
      return true;
    case kIdSegmentData:
      m_dwlParms.type = DDT_SEG_TBL;
      m_dwlParms.mode = DAT_SRC_PC;
      return true;
    case kIdTraceDefine: {
      if (!isUserSeg(a.usVal)) {
        AddError(17);
        return true;
      }
      // defineEntry answers with an error row, 0 for success. Defining user segment 5 writes table
      // entry 7.
      const std::uint16_t row =
          table.defineEntry(static_cast<std::uint16_t>(a.usVal + kUserSegEntryOffset), cmd.arg[1].ulVal);
      if (row != 0) AddError(row);
      // A length that is not a multiple of 16 is reported, but the segment is defined
      // all the same: the tables that name it must follow.
      if (row == 0 || row == kRowLengthNot16) {
        table.setMustWriteExtMem(1);
        tableChanged();
      }
      return true;
    }
    case kIdTraceDelete:
      if (!isUserSeg(a.usVal)) {
        AddError(17);
        return true;
      }
      // A number with no entry still marks the table for writing and raises the change requests.
      if (CRAMSegEntry* e = table.GetRamSegEntry(a.usVal + kUserSegEntryOffset)) e->deleteEntry();
      table.setMustWriteExtMem(1);
      tableChanged();
      return true;
    case kIdTraceDeleteAll:
      table.initUserTable(4);
      tableChanged();
      return true;
    case kIdTraceSelect:
      if (!isUserSeg(a.usVal)) {
        AddError(17);
        return true;
      }
      table.setActiveUserSegment(static_cast<std::uint16_t>(a.usVal + kUserSegEntryOffset));
      // Only with the bus jump source is the selection applied at once, by raising the segment
      // change and both marker requests. With another source no request is raised here.
      if (img.m_segInf[sp].getJumpSource() == kJumpSrcBus) {
        f.raise(UPD_SEG_CHANGE);
        f.raise(UPD_MARKERS_CH0);
        f.raise(UPD_MARKERS_CH1);
      }
      return true;
    case kIdTraceSelectSource: {
      if (ctx.linkStatus != 0) return true;  // a coupled instrument switches as its master does
      // Result 2 is a refused value and 1 a changed source; any other result raises nothing.
      const std::uint16_t r = img.m_segInf[sp].setJumpSource(a.usVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        if (img.m_segInf[sp].getJumpSource() == kJumpSrcBus) {
          m_updFlag[sp].raise(UPD_SET_DEVICE);
        } else if (ctx.partsCoupled) {
          // Coupled parts both get the jump table request.
          raiseBoth(UPD_SEG_JUMP_TABLE);
        } else {
          m_updFlag[sp].raise(UPD_SEG_JUMP_TABLE);
        }
      }
      return true;
    }
    case kIdTraceSelectTiming:
    case kFastTraceSelectTiming: {
      // Same result convention as the jump source; a changed timing is also forwarded as one byte
      // through forwardSetting.
      const std::uint16_t r = img.m_segInf[sp].setJumpTiming(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        m_updFlag[sp].raise(UPD_SETTINGS_VARS);
        forwardSetting(ctx, &a.ucVal, 1);
      }
      return true;
    }
    case kIdTraceSelectCouple: {
      // segA is for part 0 and segB for part 1. Both are checked before either is set, so a bad
      // second number leaves both parts unchanged.
      if (!ctx.partsCoupled) {
        AddError(16);
        return true;
      }
      const std::uint16_t segA = a.usVal;
      const std::uint16_t segB = cmd.arg[1].usVal;
      if (!isUserSeg(segA) || !isUserSeg(segB)) {
        AddError(17);
        return true;
      }
      img.m_segInf[0].setActiveUserSegment(static_cast<std::uint16_t>(segA + kUserSegEntryOffset));
      img.m_segInf[1].setActiveUserSegment(static_cast<std::uint16_t>(segB + kUserSegEntryOffset));
      const CRAMSegEntry* entryA = img.m_segInf[0].GetRamSegEntry(segA + kUserSegEntryOffset);
      const CRAMSegEntry* entryB = img.m_segInf[1].GetRamSegEntry(segB + kUserSegEntryOffset);
      // The selections stay even when a segment is undefined. The coupled change is requested only
      // on part 1's flags, and only when both entries exist and are defined and part 0 uses the
      // bus jump source.
      if (entryA != nullptr && entryB != nullptr && entryA->isDefined() && entryB->isDefined() &&
          img.m_segInf[0].getJumpSource() == kJumpSrcBus) {
        m_updFlag[1].raise(UPD_SEG_CHANGE_COUPLED);
        m_updFlag[1].raise(UPD_MARKERS_CH0);
        m_updFlag[1].raise(UPD_MARKERS_CH1);
      }
      return true;
    }
    case kIdTraceLast:
    case kIdTraceFree:
    case kIdTracePoints:
      // These ids exist only as queries; as commands they are refused with row 1.
      AddError(1);  // query only
      return true;
    default:
      return false;
  }
}

// Answers the trace queries with the same part choice as doTraceCommand: jump settings from the
// setting part, segment data from the active part.
bool CInstrument::doTraceQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t qp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  const CsegInf& table = img.m_segInf[ap];
  // A length as text (the answer already written) with its low 16 bits in a tag-4 value.
  auto lengthTag = [&](std::uint32_t len) {
    if (S_GenAtt* att = out.att()) {
      att->SetTag(kGenAttU16);
      att->SetValue(static_cast<std::uint16_t>(len & 0xFFFF));
    }
  };

  switch (cmd.id) {
    case kIdTraceData:
    case kIdSegmentData:
      out.notApplicable(121, __LINE__);
      return true;
    case kIdTraceDefine: {
      const std::uint16_t n = cmd.arg[0].usVal;
      std::uint32_t len = 0;
      // Number 0 answers the active part's standard waveform length. An undefined user segment
      // answers length 0, for example "5  0".
      if (n == 0) {
        len = img.m_stdWave[ap].getWaveLen();
      } else if (isUserSeg(n)) {
        const CRAMSegEntry* e = table.GetRamSegEntry(n + kUserSegEntryOffset);
        len = e != nullptr ? e->getLength() : 0;
      } else {
        out.notApplicable(17, __LINE__);  // beyond the user segments
        return true;
      }
      out.printf("%d  %" PRIu32, static_cast<int>(n), len);
      lengthTag(len);
      return true;
    }
    case kIdTraceLast:
      // The last defined table entry is turned back into a user number, entry 7 giving 5.
      out.take(GetS16Respond(static_cast<std::int16_t>(table.getLastDefinedSegment() - kUserSegEntryOffset),
                             out.buf, out.len, out.att()));
      return true;
    case kIdTraceFree:
      out.take(GetU32Respond(table.getFreeArbMem(), out.buf, out.len, out.att(), false));
      return true;
    case kIdTracePoints: {
      // Points of the selected segment, or 0 when it has no entry.
      const CRAMSegEntry* e = table.GetRamSegEntry(table.getActiveUserSegment());
      const std::uint32_t len = e != nullptr ? e->getLength() : 0;
      out.printf("%" PRIu32, len);
      lengthTag(len);
      return true;
    }
    case kIdTraceSelect:
      out.take(GetUIntRespond(static_cast<std::uint16_t>(table.getActiveUserSegment() - kUserSegEntryOffset),
                              out.buf, out.len, out.att()));
      return true;
    case kIdTraceSelectSource:
      out.take(GetChoiceRespond(cmd.id, img.m_segInf[qp].getJumpSource(), out.buf, out.len, out.att()));
      return true;
    case kIdTraceSelectTiming:
    case kFastTraceSelectTiming:
      // Any nonzero timing answers 1. The fast id answers under kIdTraceSelectTiming, so both ids
      // give the same form.
      out.take(GetBoolRespond(kIdTraceSelectTiming, img.m_segInf[qp].getJumpTimng() != 0 ? 1 : 0, out.buf,
                              out.len, out.att()));
      return true;
    case kIdTraceSelectCouple:
      // Answers both parts' selected segments whether or not the parts are coupled.
      out.take(GetUIntRespondEx(
          static_cast<std::uint16_t>(img.m_segInf[0].getActiveUserSegment() - kUserSegEntryOffset),
          static_cast<std::uint16_t>(img.m_segInf[1].getActiveUserSegment() - kUserSegEntryOffset), out.buf,
          out.len, out.att()));
      return true;
    default:
      return false;
  }
}

// Settings and queries of the channel coupling (the two parts run as one) and of the
// coupling with a second instrument, with the records the partner sends over the
// coupling link: the set-device handshake, the enable, the synchronisation state, the
// fast-offset exchange, the partner's mode update and skew.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/wavemem/CSeqStatus.h"

namespace {

// Command identifiers. The 1004–1015 values are user settings and queries, and the 15xx values are
// records that arrive from the partner over the coupling link. Commands 1011–1014 are accepted
// with no action, and queries 1010–1014 answer not applicable.
enum : std::uint16_t {
  kIdCoupleOffset = 1004,
  kIdCoupleSkew = 1005,
  kIdCoupleState = 1006,
  kIdXMode = 1007,
  kIdXOffset = 1008,
  kIdXState = 1009,
  kIdXNull = 1010,
  kIdXPrepare = 1011,
  kIdXFuncC = 1014,
  kIdXSkew = 1015,
  kFastSetDevice = 1500,
  kFastEnable = 1501,
  kFastSynchState = 1503,
  kFastOffsetExchange = 1506,
  kFastModeUpdate = 1507,
  kFastXOffset = 1509,
  kFastXSkew = 1584,
};

// Link states compared with ctx.linkStatus: none, this unit leads, and this unit follows. The skew
// command also checks the states 3 and 4, which have no name here.
constexpr std::uint16_t kLinkOff = 0;
constexpr std::uint16_t kLinkMaster = 1;
constexpr std::uint16_t kLinkSlave = 2;
// Destination argument that sendIntCmd uses to address the partner.
constexpr std::uint8_t kToSlave = 2;
// The null command writes only values up to this limit. A larger value is dropped with no row
// queued.
constexpr std::uint16_t kMaxNull = 127;
constexpr std::uint16_t kNullBank = 2;
constexpr std::uint16_t kRowConflict = 16;
constexpr std::uint16_t kRowRange = 17;
constexpr std::uint16_t kRowIllegal = 18;
constexpr std::uint16_t kRowDevice = 19;
constexpr std::uint16_t kRowNotSupported = 39;
using instrument_rows::kRowNotApplicable;

// True only for records whose origin is the master or sync side of the link. A fast record of any
// other origin fails this test.
bool fromPartner(std::int32_t origin) { return origin == kCmdOriginMaster || origin == kCmdOriginSync; }

}  // namespace

// For part 0 with a nonzero sample clock source, the clock source of part 0 is marked for rewrite
// instead of the part's sample clock. Every other case marks the given part's sample clock.
void CInstrument::markSclkForRewrite(std::uint16_t part) {
  Csettings& s = m_image->m_settings;
  if (part == 0 && m_image->m_sampleClock.getSclkSource() != 0) {
    s.setMustUpSrc(0, 1);
  } else {
    s.setMustUpSclk(part, 1);
  }
}

// Makes part 1 follow part 0's mode by raising the table updates part 1 lacks. Mode 2 raises the
// sequence table if part 1's active sequence is unwritten, and mode 3 does the same for the
// advanced sequence. Mode 1 with jump source 1 raises the segment jump table. A standard waveform
// is raised if part 1 is in mode 0. The coupled set-device update is raised last.
void CInstrument::followPartZero() {
  CImageInstr& img = *m_image;
  const std::uint16_t mode0 = img.m_operatingMode[0].getFuncMode();
  if (mode0 == 2 && img.m_seqInf[1].getSeqStatus(img.m_seqInf[1].getActiveSequencer()).getStatus() != SEQ_WRITTEN) {
    m_updFlag[1].raise(UPD_SEQ_TABLE);
  }
  if (mode0 == 3 && img.m_advSeqInf[1].getStatus().getStatus() != SEQ_WRITTEN) m_updFlag[1].raise(UPD_ASEQ_TABLE);
  if (img.m_segInf[0].getJumpSource() == 1 && mode0 == 1) m_updFlag[1].raise(UPD_SEG_JUMP_TABLE);
  if (img.m_operatingMode[1].getFuncMode() == 0) m_updFlag[1].raise(UPD_STD_WAVE);
  markSclkForRewrite(0);
  m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
}

// State 0 clears the coupling bit, sets up both parts again and rewrites both sample clocks. Any
// other state sets the bit and makes part 1 follow part 0. The LAN guard is held for these writes.
void CInstrument::switchPartsCoupling(std::uint16_t state) {
  CImageInstr& img = *m_image;
  LanAccGuard lan;
  if (state == 0) {
    img.m_parallel.resetCS0D6(1);
    raiseBoth(UPD_SET_DEVICE);
    markSclkForRewrite(0);
    img.m_settings.setMustUpSclk(1, 1);
  } else {
    img.m_parallel.setCS0D6(1);
    followPartZero();
  }
}

// Acts only when setHWOffset returns 2 and this unit is master. A positive count is written to
// this unit's hardware. Zero or a negative count is negated and sent to the slave, so a count of
// -3 sends 3.0.
void CInstrument::writeXOffsetAsMaster(ExecContext& ctx) {
  CXInstCouple& x = m_image->m_xInstCouple;
  if (x.setHWOffset() != 2 || ctx.linkStatus != kLinkMaster) return;
  const std::int16_t n = x.getFastOffsNb();
  if (n > 0) {
    m_image->m_parallel.writeXsynchFastOffset(n);
  } else {
    x.sendIntCmd(kFastXOffset, -static_cast<double>(n), kToSlave);
  }
}

// Returns false only for an id it does not handle. A setter result of 2 queues a range or illegal
// row, a result of 1 means the value changed and starts the hardware follow-up, and any other
// result does nothing more.
bool CInstrument::doCoupleCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  CCouple& couple = img.m_couple;
  CXInstCouple& x = img.m_xInstCouple;
  const _ALL_TYPE_& a = cmd.arg[0];
  // Reduces the part to 0 or 1 so it can index m_updFlag. For example, part 3 gives 1.
  const std::uint16_t sp = ctx.settingPart & 1;
  switch (cmd.id) {
    case kIdCoupleOffset: {
      const std::uint16_t r = couple.setOffset(a.lVal);
      if (r == 2) AddError(kRowRange);
      if (r == 1) m_updFlag[1].raise(UPD_COUPLE_OFFSET);
      return true;
    }
    case kIdCoupleSkew: {
      const std::uint16_t r = couple.setSkew(a.dVal);
      if (r == 2) AddError(kRowRange);
      // The skew reaches hardware only while the coupling state is on.
      if (r == 1 && couple.getState() == 1) m_updFlag[sp].raise(UPD_COUPLE_SKEW);
      return true;
    }
    case kIdCoupleState: {
      // While any link state is active, the parts coupling is left unchanged and no row is queued.
      if (ctx.linkStatus != kLinkOff) return true;
      const std::uint16_t r = couple.setState(a.usVal);
      if (r == 2) AddError(kRowIllegal);
      if (r == 1) switchPartsCoupling(a.usVal);
      return true;
    }
    case kIdXMode: {
      if (ctx.linkStatus != kLinkOff) {
        AddError(kRowConflict);
        return true;
      }
      const std::uint16_t r = x.setMode(a.usVal);
      if (r == 2) AddError(kRowIllegal);
      if (r == 1 && a.usVal == 1) x.initComm();
      return true;
    }
    case kIdXOffset:
    case kFastXOffset: {
      // A slave stores nothing here. Only a value from the master is written to hardware, and a
      // local command is dropped silently.
      if (ctx.linkStatus == kLinkSlave) {
        if (cmd.origin == kCmdOriginMaster) img.m_parallel.writeXsynchFastOffset(static_cast<std::int16_t>(a.dVal));
        return true;
      }
      // The fast record carries its value as a double, while the user command carries it as a
      // long.
      const std::uint16_t r = x.setOffset(cmd.id == kFastXOffset ? static_cast<std::int32_t>(a.dVal) : a.lVal);
      if (r == 2) AddError(kRowRange);
      if (r == 1) writeXOffsetAsMaster(ctx);
      return true;
    }
    case kIdXState: {
      const std::uint16_t r = x.setState(a.usVal, static_cast<std::uint16_t>(cmd.origin));
      if (r == 2) AddError(kRowIllegal);
      if (r == CXInstCouple::kRoleRefused) AddError(kRowConflict);
      if (r != 1) return true;
      // In modes below 2, a failed synchronisation start drops the state back and queues the
      // device row.
      if (x.getMode() < 2) {
        if (x.initiateSynch(&img) != 0) {
          x.dropState();
          AddError(kRowDevice);
        }
        return true;
      }
      LanAccGuard lan;
      if (a.usVal == 1) {
        x.turnOnDevicesSynch(&img);
        followPartZero();
      } else {
        // Switching off rewrites both sample clocks and both reference settings.
        x.turnOffDevicesSynch(&img);
        markSclkForRewrite(0);
        img.m_settings.setMustUpSclk(1, 1);
        raiseBoth(UPD_SET_DEVICE);
        img.m_settings.setMustUpRef(0, 1);
        img.m_settings.setMustUpRef(1, 1);
      }
      return true;
    }
    case kIdXNull:
      if (a.usVal <= kMaxNull) {
        LanAccGuard lan;
        img.m_parallel.setHWCompensation(kNullBank, a.usVal);
      }
      return true;
    case kIdXSkew: {
      const std::uint16_t r = x.setSkew(a.dVal);
      if (r == 2) AddError(kRowRange);
      if (r != 1) return true;
      // The master sends the negated skew to the slave. States 3 and 4 apply the negated skew to
      // this unit's own delay, so 2e-9 becomes -2e-9.
      if (ctx.linkStatus == kLinkMaster) {
        x.sendIntCmd(kFastXSkew, -a.dVal, kToSlave);
      } else if (ctx.linkStatus == 3 || ctx.linkStatus == 4) {
        img.m_xInstSkewDelay.sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, -a.dVal), 0, &img);
      }
      return true;
    }
    case kFastSetDevice:
      if (!fromPartner(cmd.origin)) {
        AddError(kRowNotSupported);
        return true;
      }
      // The set-device handshake runs in two directions. A slave hearing from the master raises
      // the update once and sets the flag to 1. A master hearing from the sync side raises it,
      // sets the flag to 2 and forwards the record to the slave. While the flag is nonzero,
      // further records are ignored.
      if (cmd.origin == kCmdOriginMaster && ctx.linkStatus == kLinkSlave && x.getSetDeviceSituationFlag() == 0) {
        m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
        x.setSetDeviceSituationFlag(1);
      }
      if (cmd.origin == kCmdOriginSync && ctx.linkStatus == kLinkMaster && x.getSetDeviceSituationFlag() == 0) {
        m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
        x.setSetDeviceSituationFlag(2);
        x.sendIntCmd(kFastSetDevice, 0, kToSlave);
      }
      return true;
    case kFastEnable:
      if (!fromPartner(cmd.origin)) {
        AddError(kRowNotSupported);
        return true;
      }
      m_updFlag[0].raise(UPD_XINST_ENABLE);
      x.setReceiveEnableCmdFlag(1);
      return true;
    case kFastSynchState:
      synchStateFromPartner(cmd);
      return true;
    case kFastOffsetExchange:
      // The master answers the sync side with the same rule as writeXOffsetAsMaster, but sends 0
      // after a local write. Clearing the flag ends the set-device handshake. The slave writes the
      // value it receives and clears its flag.
      if (cmd.origin == kCmdOriginSync && ctx.linkStatus == kLinkMaster) {
        const std::int16_t n = x.getRealfastNb();
        if (n < 1) {
          x.sendIntCmd(kFastOffsetExchange, -static_cast<double>(n), kToSlave);
        } else {
          img.m_parallel.writeXsynchFastOffset(n);
          x.sendIntCmd(kFastOffsetExchange, 0, kToSlave);
        }
        x.setSetDeviceSituationFlag(0);
      } else if (cmd.origin == kCmdOriginMaster && ctx.linkStatus == kLinkSlave) {
        img.m_parallel.writeXsynchFastOffset(static_cast<std::int16_t>(a.dVal));
        if (x.getSetDeviceSituationFlag() != 0) x.setSetDeviceSituationFlag(0);
      }
      return true;
    case kFastModeUpdate:
      // Only a master record updates the modes. Any other origin is ignored silently.
      if (cmd.origin != kCmdOriginMaster) return true;
      raiseFuncModeUpdates(0, img.m_operatingMode[0].getFuncMode(), true, false);
      raiseBoth(UPD_RUN_MODE);
      return true;
    case kFastXSkew:
      // The slave applies the skew as received, because the master has already negated it.
      if (cmd.origin == kCmdOriginMaster && ctx.linkStatus == kLinkSlave) {
        img.m_xInstSkewDelay.sendNewDelay(CDelays::computeDelayNumber(std::int16_t{0}, a.dVal), 0, &img);
      }
      return true;
    default:
      if (cmd.id >= kIdXPrepare && cmd.id <= kIdXFuncC) return true;  // accepted and ignored
      return false;
  }
}

// A master record is stored through setState. If it changed, synchronisation starts (its result is
// not checked), devices switch on or off under the LAN guard, and every reference and clock is
// rewritten. A sync record of 0 or 1 only switches the devices, and both kinds raise set-device.
// Any other origin is refused.
void CInstrument::synchStateFromPartner(const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  CXInstCouple& x = img.m_xInstCouple;
  const std::uint16_t value = cmd.arg[0].usVal;
  Csettings& s = img.m_settings;
  if (cmd.origin == kCmdOriginMaster) {
    const std::uint16_t r = x.setState(value, kCmdOriginMaster);
    if (r == 2) AddError(kRowIllegal);
    if (r != 1) return;
    x.initiateSynch(&img);
    {
      LanAccGuard lan;
      if (value == 1) {
        x.turnOnDevicesSynch(&img);
      } else {
        x.turnOffDevicesSynch(&img);
      }
    }
    raiseBoth(UPD_SET_DEVICE);
    for (std::uint16_t p = 0; p < 2; ++p) {
      s.setMustUpRef(p, 1);
      s.setMustUpSclk(p, 1);
    }
    return;
  }
  if (cmd.origin != kCmdOriginSync) {
    AddError(kRowNotSupported);
    return;
  }
  if (value > 1) {
    AddError(kRowIllegal);
  } else {
    LanAccGuard lan;
    if (value == 1) {
      x.turnOnDevicesSynch(&img);
    } else {
      x.turnOffDevicesSynch(&img);
    }
  }
  raiseBoth(UPD_SET_DEVICE);
}

// The context is unused. Each answer is formatted by CSwUtil into out.buf and handed to out.take.
bool CInstrument::doCoupleQuery(ExecContext& /*ctx*/, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t id = cmd.id;
  switch (id) {
    case kIdCoupleOffset: out.take(GetS32Respond(img.m_couple.getOffset(), out.buf, out.len, out.att())); return true;
    case kIdCoupleSkew:
      out.take(GetDblRespond(img.m_couple.getSKew(), out.buf, out.len, out.att(), 6, 'e'));
      return true;
    case kIdCoupleState:
      // The state answers 1 only when it equals 1.
      out.take(GetBoolRespond(id, img.m_couple.getState() == 1 ? 1 : 0, out.buf, out.len, out.att()));
      return true;
    case kIdXMode: out.take(GetChoiceRespond(id, img.m_xInstCouple.getMode(), out.buf, out.len, out.att())); return true;
    case kIdXOffset:
      out.take(GetS32Respond(img.m_xInstCouple.getOffset(), out.buf, out.len, out.att()));
      return true;
    case kIdXState:
      // Any nonzero link status answers 1.
      out.take(GetChoiceRespond(id, img.m_xInstCouple.getStatus() != 0 ? 1 : 0, out.buf, out.len, out.att()));
      return true;
    case kIdXSkew:
      out.take(GetDblRespond(img.m_xInstCouple.getSKew(), out.buf, out.len, out.att(), 6, 'e'));
      return true;
    default:
      if (id >= kIdXNull && id <= kIdXFuncC) {
        out.notApplicable(kRowNotApplicable, __LINE__);
        return true;
      }
      return false;
  }
}

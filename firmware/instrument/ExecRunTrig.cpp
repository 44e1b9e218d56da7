// Settings and queries of the run mode, the trigger input, the arm (event) input, abort
// and enable, and the internal trigger timer.
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Ids with a fast alias share its case; ids without an alias are reached only through their SCPI
// id.
enum : std::uint16_t {
  kIdAbort = 1016,
  kIdArmEcl = 1017,
  kIdArmLevel = 1018,
  kIdArmSlope = 1019,
  kIdArmTtl = 1020,
  kIdEnable = 1021,
  kIdInitContEnable = 1022,
  kIdInitContEnableSource = 1023,
  kIdInitCont = 1024,
  kIdGate = 1025,
  kIdTrigImmediate = 1026,
  kIdTrigCount = 1027,
  kIdTrigDelay = 1028,
  kIdTrigEcl = 1029,
  kIdHighPassWidth = 1030,
  kIdHighPassState = 1031,
  kIdLowPassWidth = 1032,
  kIdLowPassState = 1033,
  kIdHoldoff = 1034,
  kIdHoldoffState = 1035,
  kIdTrigLevel = 1036,
  kIdTrigMode = 1037,
  kIdTrigSlope = 1038,
  kIdTrigSource = 1039,
  kIdTimerMode = 1040,
  kIdTimerDelay = 1041,
  kIdTimerTime = 1042,
  kIdTrigTtl = 1043,
  kIdTrigImpedance = 1044,
  kIdSeqJumpEvent = 1101,
  // fast aliases
  kFastAbort = 1517,
  kFastEnable = 1518,
  kFastInitContEnable = 1520,
  kFastInitContEnableSource = 1521,
  kFastTrigSource = 1522,
  kFastInitCont = 1526,
  kFastGate = 1527,
  kFastHighPassWidth = 1528,
  kFastHighPassState = 1529,
  kFastLowPassWidth = 1530,
  kFastLowPassState = 1531,
  kFastHoldoff = 1532,
  kFastHoldoffState = 1533,
  kFastSeqJumpEvent = 1540,
};

// Levels of the ECL and TTL presets; they are stored as the arm or trigger level and turned into
// part A's train bits.
constexpr float kEclLevel = -1.3f;
constexpr float kTtlLevel = 1.6f;
// Lower limits for the smart-trigger widths; each width is capped at kMaxSmartWidth.
constexpr double kMinFilterWidth = 1e-8;
constexpr double kMinHoldoff = 1e-7;
constexpr double kMaxSmartWidth = 2.0;
// Link status of a slave. A slave refuses the TTL arm preset with row 16 and ignores enable-source
// and jump-event changes. On Enable it only clears its abort flag.
constexpr std::uint16_t kLinkSlave = 2;
// Function mode in which a run-mode change also requests a pattern-wave update.
constexpr std::uint16_t kFuncModePattern = 6;
// Input impedance value whose query answers N/A.
constexpr std::uint16_t kImpedanceUnknown = 2;

}  // namespace

// Sends the context's fast-command record to the coupled instrument only when fwdCode is 1. A
// non-zero size first copies the argument into the record; abort and enable pass n = 0 and send it
// as it stands.
void CInstrument::forwardSetting(ExecContext& ctx, const void* arg, std::size_t n) {
  if (ctx.fwdCode != 1) return;
  if (n != 0) ctx.fast.setValue0(arg, n);
  // A record without fast id is shared but never sent.
  m_image->m_xInstCouple.sendIntCmd(&ctx.fast);
}

// Most settings act on the setting part. Trigger count and delay use the active part, and the
// trigger level, impedance and all four level presets use part A's train and update flag 0.
bool CInstrument::doRunTrigCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t sp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  SUPDATE_FLAG& spFlag = m_updFlag[sp];
  const _ALL_TYPE_& a = cmd.arg[0];
  Carm& arm = img.m_arm[sp];
  COperatingMode& mode = img.m_operatingMode[sp];

  // The usual shape of a case: refused -> row, changed -> requests (and forwarding).
  auto refused = [this](std::uint16_t r, long row) {
    if (r == 2) AddError(row);
    return r == 1;
  };
  // A smart-trigger width or state of the setting part.
  auto smartWidth = [&](int which, double min) {
    CTrgSmart& s = mode.smart(which);
    // The hold-off passes a fourth argument, 0.0, that the filter widths leave out.
    const std::uint16_t r = which == COperatingMode::kHoldOff ? s.setDValue(a.dVal, min, kMaxSmartWidth, 0.0)
                                                               : s.setDValue(a.dVal, min, kMaxSmartWidth);
    if (!refused(r, 17)) return;
    // The hardware count of each width (the hold-off's too) is left to the update's
    // derive step: it writes the registers only when it finds the count changed.
    spFlag.raise(UPD_SETTINGS_VARS);
    forwardSetting(ctx, &a.dVal, sizeof a.dVal);
  };
  auto smartState = [&](int which) {
    // State changes request the settings-variables update and are forwarded with one byte.
    if (!refused(mode.smart(which).setState(a.ucVal), 18)) return;
    spFlag.raise(UPD_SETTINGS_VARS);
    forwardSetting(ctx, &a.ucVal, 1);
  };
  // Presets store the level without checking the result and always request the part-train update,
  // even for an unchanged level.
  auto armFixedLevel = [&](float level) {
    arm.setLevel(level);
    img.m_trainPartA.computeEventLevelBits(level, 0);
    m_updFlag[0].raise(UPD_PART_TRAIN);
  };
  auto trigFixedLevel = [&](float level) {
    img.m_operatingMode[0].setLevel(level);
    img.m_trainPartA.computeTrigLevelBits(level, 0);
    m_updFlag[0].raise(UPD_PART_TRAIN);
  };

  switch (cmd.id) {
    case kIdAbort:
    case kFastAbort:
      // Abort is never refused; it is forwarded without an argument.
      spFlag.raise(UPD_ABORT);
      forwardSetting(ctx, nullptr, 0);
      return true;
    case kIdArmEcl:
      armFixedLevel(kEclLevel);
      return true;
    case kIdArmLevel:
      if (refused(arm.setLevel(a.fVal), 17)) {
        img.m_trainPartA.computeEventLevelBits(a.fVal, 0);
        m_updFlag[0].raise(UPD_PART_TRAIN);
      }
      return true;
    case kIdArmSlope:
      if (refused(arm.setSlope(a.usVal), 18)) spFlag.raise(UPD_EVENT_SLOPE);
      return true;
    case kIdArmTtl:
      if (ctx.linkStatus == kLinkSlave) {
        AddError(16);
      } else {
        armFixedLevel(kTtlLevel);
      }
      return true;
    case kIdEnable:
    case kFastEnable: {
      Csettings& s = img.m_settings;
      // A slave clears the abort-arrived flag and does nothing else. A master acts only when an
      // abort has arrived: it clears the flag, forwards, and requests a bus trigger.
      if (ctx.linkStatus == kLinkSlave) {
        s.resetAbordArrivedFlag(sp);
      } else if (s.getAbortArrivedFlag(sp)) {
        s.resetAbordArrivedFlag(sp);
        forwardSetting(ctx, nullptr, 0);
        spFlag.raise(UPD_BUS_TRIGGER);
      }
      return true;
    }
    case kIdInitContEnable:
    case kFastInitContEnable:
      // Arm state changes request the settings-variables update and are forwarded with two bytes.
      if (refused(arm.setState(a.usVal), 18)) {
        spFlag.raise(UPD_SETTINGS_VARS);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    case kIdInitContEnableSource:
    case kIdSeqJumpEvent:
    case kFastInitContEnableSource:
    case kFastSeqJumpEvent:
      // A slave ignores these silently, without a row.
      if (ctx.linkStatus == kLinkSlave) return true;
      if (refused(arm.setTempSource(a.usVal), 18)) {
        spFlag.raise(UPD_TRIG_ARM_SOURCE);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    case kIdInitCont:
    case kFastInitCont:
      if (refused(mode.SetInitContState(a.ucVal), 18)) {
        // Run-mode changes request field 1 of the setting part's flags; the trigger count requests
        // field 2.
        spFlag.setRunModeField(1);
        forwardSetting(ctx, &a.ucVal, 1);
        // In pattern mode the pattern wave is requested as well.
        if (mode.getFuncMode() == kFuncModePattern) spFlag.raise(UPD_PATTERN_WAVE);
      }
      return true;
    case kIdGate:
    case kFastGate: {
      const std::uint16_t r = mode.SetGateState(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else {
        // The gate is applied again even when unchanged.
        spFlag.setRunModeField(1);
        forwardSetting(ctx, &a.ucVal, 1);
      }
      return true;
    }
    case kIdTrigImmediate:
      // A bus trigger is requested with no check and is not forwarded.
      spFlag.raise(UPD_BUS_TRIGGER);
      return true;
    case kIdTrigCount: {
      // Count and delay are set on the active part, and their queries read the active part too.
      const std::uint16_t r = img.m_operatingMode[ap].SetTrgCount(a.ulVal);
      if (r == 2) {
        AddError(17);
      } else {
        // A count is requested again even when unchanged.
        m_updFlag[ap].setRunModeField(2);
      }
      return true;
    }
    case kIdTrigDelay:
      // Delay changes are not forwarded to a coupled instrument.
      if (refused(img.m_operatingMode[ap].setDelay(a.ulVal), 17)) m_updFlag[ap].raise(UPD_SETTINGS_VARS);
      return true;
    case kIdTrigEcl:
      trigFixedLevel(kEclLevel);
      return true;
    case kIdTrigTtl:
      // Unlike the TTL arm preset, the TTL trigger preset has no slave check.
      trigFixedLevel(kTtlLevel);
      return true;
    case kIdHighPassWidth:
    case kFastHighPassWidth:
      // Filter widths share the 1e-8 lower limit; the hold-off uses 1e-7.
      smartWidth(COperatingMode::kHighPass, kMinFilterWidth);
      return true;
    case kIdHighPassState:
    case kFastHighPassState:
      smartState(COperatingMode::kHighPass);
      return true;
    case kIdLowPassWidth:
    case kFastLowPassWidth:
      smartWidth(COperatingMode::kLowPass, kMinFilterWidth);
      return true;
    case kIdLowPassState:
    case kFastLowPassState:
      smartState(COperatingMode::kLowPass);
      return true;
    case kIdHoldoff:
    case kFastHoldoff:
      smartWidth(COperatingMode::kHoldOff, kMinHoldoff);
      return true;
    case kIdHoldoffState:
    case kFastHoldoffState:
      smartState(COperatingMode::kHoldOff);
      return true;
    case kIdTrigLevel:
      // The trigger level always belongs to part 0 and part A's train, whatever the setting part.
      if (refused(img.m_operatingMode[0].setLevel(a.fVal), 17)) {
        img.m_trainPartA.computeTrigLevelBits(a.fVal, 0);
        m_updFlag[0].raise(UPD_PART_TRAIN);
      }
      return true;
    case kIdTrigMode:
      // A trigger mode change requests no update; only a refusal has a visible effect.
      refused(mode.setMode(a.usVal), 18);
      return true;
    case kIdTrigSlope:
      if (refused(mode.setSlope(a.usVal), 18)) spFlag.raise(UPD_TRIG_SLOPE);
      return true;
    case kIdTrigSource:
    case kFastTrigSource:
      // Trigger source changes are not forwarded, unlike the arm source.
      if (refused(mode.SetTempSource(a.usVal), 18)) spFlag.raise(UPD_TRIG_ARM_SOURCE);
      return true;
    case kIdTimerMode:
      if (refused(mode.timer().setMode(a.ucVal), 18)) spFlag.raise(UPD_SETTINGS_VARS);
      return true;
    case kIdTimerDelay:
      if (refused(mode.timer().setDelayVal(a.ulVal), 17)) spFlag.raise(UPD_SETTINGS_VARS);
      return true;
    case kIdTimerTime:
      // The timer time is checked against the main board revision; a change requests the
      // internal-timer update rather than the settings variables.
      if (refused(mode.timer().setTimeVal(a.dVal, img.getMainBoardRev()), 17)) spFlag.raise(UPD_INT_TIMER);
      return true;
    case kIdTrigImpedance: {
      // Main board revision 0 refuses the impedance with row 39, and the query answers N/A for it.
      if (img.getMainBoardRev() == 0) {
        AddError(39);
        return true;
      }
      COperatingMode& mode0 = img.m_operatingMode[0];
      if (refused(mode0.setInputImpedance(a.ucVal), 18)) {
        LanAccGuard lan;
        // The train is written with the value read back from part 0, under the LAN access guard.
        img.m_trainPartA.setTrigInpImp(mode0.getInputImpedance(), 1);
      }
      return true;
    }
    default:
      return false;
  }
}

// Queries read the same parts as the settings: the setting part, the active part for count and
// delay, and part 0 for trigger level and impedance.
bool CInstrument::doRunTrigQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t qp = ctx.settingPart & 1;  // the query part
  const Carm& arm = img.m_arm[qp];
  const COperatingMode& mode = img.m_operatingMode[qp];
  const COperatingMode& active = img.m_operatingMode[ctx.activePart & 1];
  const std::uint16_t id = cmd.id;
  auto boolean = [&](std::uint8_t v) { out.take(GetBoolRespond(id, v, out.buf, out.len, out.att())); };
  auto choice = [&](std::uint16_t v) { out.take(GetChoiceRespond(id, v, out.buf, out.len, out.att())); };
  auto u32 = [&](std::uint32_t v) { out.take(GetU32Respond(v, out.buf, out.len, out.att(), false)); };
  auto smartWidth = [&](int which) {
    out.take(GetDblRespond(mode.smart(which).getDValue(), out.buf, out.len, out.att(), 6, 'e'));
  };

  switch (id) {
    case kIdArmLevel:
      // The arm level is formatted with 'f', the trigger level with 'e'.
      out.take(GetFltRespond(arm.getLevel(), out.buf, out.len, out.att(), -1, 'f'));
      return true;
    case kIdArmSlope:
      choice(arm.getSlope());
      return true;
    case kIdInitContEnable:
      choice(arm.getState());
      return true;
    case kIdInitContEnableSource:
    case kIdSeqJumpEvent:
    case kFastInitContEnableSource:
    case kFastSeqJumpEvent:
      choice(arm.getSource());
      return true;
    case kIdInitCont:
    case kFastInitCont:
      boolean(mode.getInitContState());
      return true;
    case kIdGate:
    case kFastGate:
      boolean(mode.getGateState());
      return true;
    case kIdTrigCount:
      u32(active.getTrgCount());
      return true;
    case kIdTrigDelay:
      u32(active.getDelay());
      return true;
    case kIdHighPassWidth:
    case kFastHighPassWidth:
      smartWidth(COperatingMode::kHighPass);
      return true;
    case kIdLowPassWidth:
    case kFastLowPassWidth:
      smartWidth(COperatingMode::kLowPass);
      return true;
    case kIdHoldoff:
    case kFastHoldoff:
      smartWidth(COperatingMode::kHoldOff);
      return true;
    case kIdHighPassState:
    case kFastHighPassState:
      boolean(mode.smart(COperatingMode::kHighPass).getState());
      return true;
    case kIdLowPassState:
    case kFastLowPassState:
      boolean(mode.smart(COperatingMode::kLowPass).getState());
      return true;
    case kIdHoldoffState:
    case kFastHoldoffState:
      boolean(mode.smart(COperatingMode::kHoldOff).getState());
      return true;
    case kIdTrigLevel:
      out.take(GetFltRespond(img.m_operatingMode[0].getLevel(), out.buf, out.len, out.att(), 3, 'e'));
      return true;
    case kIdTrigMode:
      choice(mode.getMode());
      return true;
    case kIdTrigSlope:
      choice(mode.getSlope());
      return true;
    case kIdTrigSource:
    case kFastTrigSource:
      choice(mode.getSource());
      return true;
    case kIdTimerMode:
      boolean(mode.timer().getMode());
      return true;
    case kIdTimerDelay:
      u32(mode.timer().getDelayVal());
      return true;
    case kIdTimerTime:
      out.take(GetDblRespond(mode.timer().getTimeVal(), out.buf, out.len, out.att(), -1, 'e'));
      return true;
    case kIdTrigImpedance: {
      const std::uint16_t imp = img.m_operatingMode[0].getInputImpedance();
      // Answers N/A with row 121 for board revision 0 or an unknown impedance (2).
      if (img.getMainBoardRev() == 0 || imp == kImpedanceUnknown) {
        out.notApplicable(121, __LINE__);
      } else {
        choice(imp);
      }
      return true;
    }
    // Action-only and preset headers have nothing to answer: N/A with row 121.
    case kIdAbort:
    case kIdArmEcl:
    case kIdArmTtl:
    case kIdEnable:
    case kIdTrigImmediate:
    case kIdTrigEcl:
    case kIdTrigTtl:
      out.notApplicable(121, __LINE__);
      return true;
    default:
      return false;
  }
}

// Settings and queries of the sample clock (value, source, raster divider, external
// clock), the reference oscillator and the function mode of a part.
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

enum : std::uint16_t {
  kIdSclk = 1055,
  kIdSclkSource = 1056,
  kIdRasterDivider = 1057,
  kIdExtSclk = 1058,
  kIdFuncMode = 1060,
  kIdRefSource = 1064,
  kIdExtRefFreq = 1065,
  // fast aliases
  kFastFuncMode = 1508,
  kFastSclk = 1510,
  kFastSclkSource = 1512,
  kFastRasterDivider = 1513,
  kFastExtSclk = 1596,
};

enum : std::uint16_t {
  kModeStandard = 0,
  kModeUser = 1,
  kModeSequence = 2,
  kModeAdvSequence = 3,
  kModeModulation = 4,
  kModePattern = 6,
};

constexpr std::uint8_t kStdRebuildBothChannels = 0x06;
constexpr std::uint16_t kSourceExternal = 1;
constexpr std::uint16_t kBoardRevC = 2;

// Both marker requests of a part (the two-bit marker field written as 3).
void raiseMarkers(SUPDATE_FLAG& f) {
  f.raise(UPD_MARKERS_CH0);
  f.raise(UPD_MARKERS_CH1);
}

}  // namespace

// Called when the reference source or the external reference frequency changes. It puts both DDS
// channels in power mode 0, raises r on both parts and marks the reference and sample clock of
// both parts for reprogramming, whatever the coupling.
void CInstrument::referenceChange(SUpdateRequest r) {
  CImageInstr& img = *m_image;
  img.m_dds.setDDSPowerMode(0, 0);
  img.m_dds.setDDSPowerMode(1, 0);
  raiseBoth(r);
  Csettings& s = img.m_settings;
  s.setMustUpRef(0, 1);
  s.setMustUpRef(1, 1);
  s.setMustUpSclk(0, 1);
  s.setMustUpSclk(1, 1);
}

// Turns a new function mode into the update requests that rebuild its output. Coupled parts get
// requests on both parts and uncoupled ones only on part p. Modes other than standard, user,
// sequence and advanced sequence raise nothing here. sourceTests only affects the coupled branch;
// the uncoupled branch always tests the external source.
void CInstrument::raiseFuncModeUpdates(std::uint16_t p, std::uint16_t newMode, bool coupled, bool sourceTests) {
  CImageInstr& img = *m_image;
  IFuncModeUnits& units = *m_funcModeUnits;
  SUPDATE_FLAG& f = m_updFlag[p & 1];
  if (coupled) {
    switch (newMode) {
      case kModeStandard:
        for (std::uint16_t q = 0; q < 2; ++q) units.setStdWaveChannelFlags(q, kStdRebuildBothChannels);
        raiseBoth(UPD_STD_WAVE);
        raiseMarkers(m_updFlag[0]);
        raiseMarkers(m_updFlag[1]);
        break;
      case kModeUser:
        m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
        raiseMarkers(m_updFlag[0]);
        raiseMarkers(m_updFlag[1]);
        // In coupled mode part 0's jump source decides for both parts.
        if (sourceTests && img.m_segInf[0].getJumpSource() == kSourceExternal) raiseBoth(UPD_SEG_JUMP_TABLE);
        break;
      case kModeSequence:
        // With the source tests on, an external control source on part 0 selects sequence-select
        // updates for both parts; otherwise the sequence table is rebuilt.
        raiseBoth(sourceTests && img.m_seqInf[0].getControlSource() == kSourceExternal ? UPD_SEQ_SELECT
                                                                                   : UPD_SEQ_TABLE);
        raiseMarkers(m_updFlag[0]);
        raiseMarkers(m_updFlag[1]);
        m_updFlag[0].raise(UPD_COUPLED_SET_DEVICE);
        break;
      case kModeAdvSequence:
        raiseBoth(UPD_ASEQ_TABLE);
        raiseBoth(UPD_SET_DEVICE);
        raiseMarkers(m_updFlag[0]);
        raiseMarkers(m_updFlag[1]);
        break;
      default:
        break;
    }
  } else {
    switch (newMode) {
      case kModeStandard:
        // Uncoupled, only part p's standard waveform flags are set, with the same channel flags
        // the coupled branch gives each part.
        units.setStdWaveChannelFlags(p, kStdRebuildBothChannels);
        f.raise(UPD_STD_WAVE);
        raiseMarkers(f);
        break;
      case kModeUser:
        f.raise(UPD_SET_DEVICE);
        raiseMarkers(f);
        if (img.m_segInf[p].getJumpSource() == kSourceExternal) f.raise(UPD_SEG_JUMP_TABLE);
        break;
      case kModeSequence:
        f.raise(img.m_seqInf[p].getControlSource() == kSourceExternal ? UPD_SEQ_SELECT : UPD_SEQ_TABLE);
        f.raise(UPD_SET_DEVICE);
        raiseMarkers(f);
        break;
      case kModeAdvSequence:
        f.raise(UPD_ASEQ_TABLE);
        f.raise(UPD_SET_DEVICE);
        raiseMarkers(f);
        break;
      default:
        break;
    }
  }
}

// Applies a new function mode to the setting part. setFuncMode returns 2 when refused, which
// queues row 18, and 0 when nothing changed; both stop here. A result of 3 additionally refreshes
// amplitude and offset, depending on the mode being left.
void CInstrument::changeFuncMode(ExecContext& ctx, const CEXE_CMD& cmd) {
  IFuncModeUnits& units = *m_funcModeUnits;
  CImageInstr& img = *m_image;
  const std::uint16_t p = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  COperatingMode& mode = img.m_operatingMode[p];
  SUPDATE_FLAG& f = m_updFlag[p];

  const std::uint16_t oldMode = mode.getFuncMode();
  const std::uint16_t r = mode.setFuncMode(cmd.arg[0].usVal);
  if (r == 2) {
    AddError(18);
    return;
  }
  if (r == 0) return;
  if (r == 3) {
    // Leaving modulation or pattern refreshes amplitude and offset on both channels. Leaving
    // standard refreshes only DC-shaped channels. Example: old mode standard with only channel 1
    // DC raises amplOffs(1) alone.
    if (oldMode >= kModeModulation) {
      f.raise(UPD_AMPL_OFFS_CH0);
      f.raise(UPD_AMPL_OFFS_CH1);
    } else if (oldMode == kModeStandard) {
      // A DC standard waveform was produced by the offset alone.
      for (std::uint16_t ch = 0; ch < 2; ++ch) {
        if (units.stdWaveShape(p, ch) == IFuncModeUnits::kShapeDc) f.raise(SUPDATE_FLAG::amplOffs(ch));
      }
    }
  }
  // Leaving a mode above advanced sequence clears the user segments and sequences of the active
  // part, which may differ from the setting part, and requests a dummy wave there.
  if (oldMode > kModeAdvSequence) {
    units.clearUserSegmentsAndSequences(ap);
    m_updFlag[ap].raise(UPD_DUMMY_WAVE);
  }
  const std::uint16_t newMode = mode.getFuncMode();
  // The accepted mode is read back from the setting part and mirrored onto the other part when the
  // parts are coupled.
  if (ctx.partsCoupled) img.m_operatingMode[p ^ 1].setFuncModeVal(newMode);

  raiseFuncModeUpdates(p, newMode, ctx.partsCoupled, true);
  onChangeActFuncModule(p, oldMode, p, newMode);
  // The two raw bytes of the mode argument are forwarded only after all local updates are raised.
  forwardSetting(ctx, &cmd.arg[0].usVal, 2);
}

bool CInstrument::doClockCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  CSclk& sclk = img.m_sampleClock;
  const std::uint16_t sp = ctx.settingPart & 1;
  const _ALL_TYPE_& a = cmd.arg[0];
  // Setting the device: both parts of a coupled pair (requested on part 1), else one part.
  auto setDevice = [&](std::uint16_t part) {
    if (ctx.partsCoupled) {
      m_updFlag[1].raise(UPD_COUPLED_SET_DEVICE);
    } else {
      m_updFlag[part].raise(UPD_SET_DEVICE);
    }
  };

  switch (cmd.id) {
    case kIdSclk:
    case kFastSclk: {
      // The sample clock value is kept per setting part, so with coupled parts it is written to
      // part 0.
      const std::uint16_t r = sclk.setSclkVal(a.dVal, sp);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        setDevice(sp);
        forwardSetting(ctx, &a.dVal, sizeof a.dVal);
      }
      return true;
    }
    case kIdSclkSource:
    case kFastSclkSource: {
      const std::uint16_t r = sclk.setSclkSource(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        forwardSetting(ctx, &a.ucVal, 1);
        // With an external source only the external clock update is raised, on part 0. Switching
        // to the internal source needs a device setup and a sample clock reprogram of part 0
        // instead.
        if (sclk.getSclkSource() == kSourceExternal) {
          m_updFlag[0].raise(UPD_EXT_SCLK);
        } else {
          setDevice(0);
          img.m_settings.setMustUpSclk(0, 1);
        }
      }
      return true;
    }
    case kIdRasterDivider:
    case kFastRasterDivider: {
      // The divider is held as a temporary value; the external clock update on part 0 applies it.
      const std::uint16_t r = sclk.setTempRasterDivider(a.usVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        m_updFlag[0].raise(UPD_EXT_SCLK);
        forwardSetting(ctx, &a.usVal, 2);
      }
      return true;
    }
    case kIdExtSclk:
    case kFastExtSclk: {
      const std::uint16_t r = sclk.setTempExtSclkVal(a.dVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        m_updFlag[0].raise(UPD_EXT_SCLK);
        forwardSetting(ctx, &a.dVal, sizeof a.dVal);
      }
      return true;
    }
    case kIdFuncMode:
    case kFastFuncMode:
      changeFuncMode(ctx, cmd);
      return true;
    case kIdRefSource: {
      const std::uint16_t r = sclk.setRefOsc(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        referenceChange(UPD_DDS_REF);
      }
      return true;
    }
    case kIdExtRefFreq: {
      std::uint16_t r = 0;
      // Revision C and later validate the frequency. Older boards accept only 0, which never
      // counts as a change, so nothing is reprogrammed.
      if (img.getMainBoardRev() >= kBoardRevC) {
        r = sclk.setExtRefValue(a.usVal);
      } else {
        r = a.usVal == 0 ? 0 : 2;  // older boards take a 10 MHz reference only
      }
      if (r == 2) {
        AddError(17);
      } else if (r == 1 && sclk.getRefOsc() == kSourceExternal) {
        sclk.setDDSRefVal();
        referenceChange(UPD_SET_DEVICE);
      }
      return true;
    }
    default:
      return false;
  }
}

bool CInstrument::doClockQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const CSclk& sclk = img.m_sampleClock;
  // The setting part is queried, so coupled parts report part 0's sample clock and function mode.
  const std::uint16_t qp = ctx.settingPart & 1;
  const std::uint16_t id = cmd.id;
  auto choice = [&](std::uint16_t v) { out.take(GetChoiceRespond(id, v, out.buf, out.len, out.att())); };
  auto boolean = [&](std::uint8_t v) { out.take(GetBoolRespond(id, v, out.buf, out.len, out.att())); };

  switch (id) {
    case kIdSclk:
    case kFastSclk:
      out.take(GetDblRespond(sclk.getSclkVal(qp), out.buf, out.len, out.att(), 11, 'e'));
      return true;
    case kIdSclkSource:
    case kFastSclkSource:
      boolean(sclk.getSclkSource());
      return true;
    case kIdRasterDivider:
    case kFastRasterDivider:
      choice(sclk.getRasterDivider());
      return true;
    case kIdExtSclk:
    case kFastExtSclk:
      out.take(GetDblRespond(sclk.getExtSclkVal(), out.buf, out.len, out.att(), 9, 'e'));
      return true;
    case kIdFuncMode:
    case kFastFuncMode:
      choice(img.m_operatingMode[qp].getFuncMode());
      return true;
    case kIdRefSource:
      boolean(sclk.getRefOsc());
      return true;
    case kIdExtRefFreq:
      choice(sclk.getExtRefValue());
      return true;
    default:
      return false;
  }
}

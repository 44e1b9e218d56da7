// Settings and queries of the output relays, the output coupling (voltage range) and the
// sync output. Output state and coupling are written to the hardware inside the command.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCalib.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Setting and query ids of this group; the two All ids act on every output and have no query form,
// so their queries answer N/A with row 121.
enum : std::uint16_t {
  kIdOutput = 1045,
  kIdOutputAll = 1046,
  kIdCoupling = 1047,
  kIdCouplingAll = 1048,
  kIdSyncFunction = 1049,
  kIdSyncFunctionTrig = 1050,
  kIdSyncPosition = 1051,
  kIdSyncSource = 1052,
  kIdSyncState = 1053,
};

// Count of outputs; AfterSetOutputState ignores channels outside 0 to 3, and the coupling loop
// writes each of them.
constexpr int kChannels = 4;

// Firmware channels 0 and 1 belong to part 0, 2 and 3 to part 1.
constexpr std::uint16_t partOfChannelIndex(std::uint16_t ch) { return ch < 2 ? 0 : 1; }

}  // namespace

// Pushes one channel's stored output state to hardware. Without the kDevOptNewOutputOnOff option
// it sets the channel's state bit in its part's train; with it, the amplitude and offset data are
// rewritten. The LEDs follow in both cases. Exceptions are only logged, so a failing channel does
// not stop the caller's loop.
void CInstrument::AfterSetOutputState(int channel) {
  CImageInstr& img = *m_image;
  if (channel < 0 || channel >= kChannels) return;
  try {
    COutput& out = img.m_output[static_cast<std::size_t>(channel)];
    const std::uint8_t state = out.getOutpState();
    if (GetDevBitsOpts(kDevOptNewOutputOnOff) == 0) {
      // Channel 0 sets the CH2 bit and channel 1 the CH1 bit; likewise channel 2 sets CH4 and
      // channel 3 sets CH3.
      switch (channel) {
        case 0: img.m_trainPartA.setOutputStateBitCH2(state, 1); break;
        case 1: img.m_trainPartA.setOutputStateBitCH1(state, 1); break;
        case 2: img.m_trainPartB.setOutputStateBitCH4(state, 1); break;
        default: img.m_trainPartB.setOutputStateBitCH3(state, 1); break;
      }
    } else {
      out.setHardAmpOffsData(state, static_cast<std::uint16_t>(channel), &img);
    }
    img.m_parallel.setOutputLeds(static_cast<std::uint16_t>(channel), state, 1);
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", "AfterSetOutputState", __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", "AfterSetOutputState", __LINE__);
  }
}

// Reads the output's voltage-limit class back and writes it as the amplifier type, then passes
// class + 1 to the baseline trimmer write, so class 0 gives 1. Only the output index is masked to
// 0..3. Callers hold a LanAccGuard.
void CInstrument::writeOutputCoupling(std::uint16_t channel) {
  CImageInstr& img = *m_image;
  const std::uint8_t cls = img.m_output[channel & 3].getVoltLimitCal();
  img.m_parallel.setHWAmplType(channel, cls, 1);
  img.m_calib.writeAmplBaseLineTrimmerValue(channel, static_cast<std::uint16_t>(cls + 1), &img);
}

void CInstrument::onChangeActFuncModule(std::uint16_t oldPart, std::uint16_t oldMode, std::uint16_t newPart,
                                        std::uint16_t newMode) {
  m_funcModeUnits->onChangeActFuncModule(*this, oldPart, oldMode, newPart, newMode);
}

bool CInstrument::doOutputCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t sp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t fw = img.getFirmwareActiveChannel() & 3;
  const _ALL_TYPE_& a = cmd.arg[0];
  CsyncOut& sync = img.m_syncOut;
  // Shared tail of the sync cases: a result of 2 queues the given row. A result of 1 requests the
  // sync-output update for the setting part. For source and state, whose setters take no part, it
  // also requests it for the other part.
  auto syncChanged = [&](std::uint16_t r, long row, bool bothParts) {
    if (r == 2) {
      AddError(row);
    } else if (r == 1) {
      m_updFlag[sp].raise(UPD_SYNC_OUT);
      if (bothParts) m_updFlag[sp ^ 1].raise(UPD_SYNC_OUT);
    }
  };

  switch (cmd.id) {
    case kIdOutput: {
      const std::uint16_t r = img.m_output[fw].setOutputState(a.ucVal);
      if (r == 2) {
        AddError(18);
      } else if (r == 1) {
        // The state write runs between resetCS2D8 and setCS2D8 of the channel's part, with the LAN
        // access guard held throughout.
        const std::uint16_t part = partOfChannelIndex(fw);
        LanAccGuard lan;
        img.m_parallel.resetCS2D8(part);
        AfterSetOutputState(fw);
        img.m_parallel.setCS2D8(part);
      }
      return true;
    }
    case kIdOutputAll: {
      std::uint16_t r = 0;
      // Results are OR-ed over all four outputs, so r above 1 means some output refused (2 alone,
      // or 3 mixed with a change); then row 18 is queued and no hardware is written.
      for (auto& out : img.m_output) r = static_cast<std::uint16_t>(r | out.setOutputState(a.ucVal));
      if (r > 1) {
        AddError(18);
      } else if (r == 1) {
        LanAccGuard lan;
        for (std::uint16_t part = 0; part < 2; ++part) {
          img.m_parallel.resetCS2D8(part);
          // Within each part the odd channel is written before the even one.
          AfterSetOutputState(2 * part + 1);
          AfterSetOutputState(2 * part);
          img.m_parallel.setCS2D8(part);
        }
      }
      return true;
    }
    case kIdCoupling: {
      const std::uint16_t r = img.m_output[fw].setVoltLimit(a.usVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        {
          LanAccGuard lan;
          writeOutputCoupling(fw);
        }
        m_updFlag[ap].raise(SUPDATE_FLAG::amplOffs(img.getfirmwareActiveChanPart()));
        const std::uint16_t mode = img.m_operatingMode[ap].getFuncMode();
        // The active part's current function mode is passed as both the old and the new mode.
        onChangeActFuncModule(ap, mode, ap, mode);
      }
      return true;
    }
    case kIdCouplingAll: {
      std::uint16_t r = 0;
      for (auto& out : img.m_output) r = static_cast<std::uint16_t>(r | out.setVoltLimit(a.usVal));
      if (r > 1) {
        AddError(18);
      } else if (r == 1) {
        {
          LanAccGuard lan;
          // Each of the four channels is written, not only those whose limit changed.
          for (std::uint16_t ch = 0; ch < kChannels; ++ch) writeOutputCoupling(ch);
        }
        raiseBoth(UPD_AMPL_OFFS_CH0);
        raiseBoth(UPD_AMPL_OFFS_CH1);
        for (std::uint16_t part = 0; part < 2; ++part) {
          const std::uint16_t mode = img.m_operatingMode[part].getFuncMode();
          onChangeActFuncModule(part, mode, part, mode);
        }
      }
      return true;
    }
    case kIdSyncFunction:
      syncChanged(sync.setType(a.usVal, sp), 17, false);
      return true;
    case kIdSyncFunctionTrig:
      syncChanged(sync.setTypeTrig(a.usVal, sp), 17, false);
      return true;
    case kIdSyncPosition:
      // Any point is taken here; the hardware update checks it against the segment.
      syncChanged(sync.setPosition(a.ulVal, sp), 17, false);
      return true;
    case kIdSyncSource:
      // Source and state refusals queue row 18; type and position refusals queue row 17.
      syncChanged(sync.setSource(a.usVal), 18, true);
      return true;
    case kIdSyncState:
      syncChanged(sync.setState(a.ucVal), 18, true);
      return true;
    default:
      return false;
  }
}

// Sync answers read the setting part; output state and coupling read the firmware active channel.
bool CInstrument::doOutputQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t qp = ctx.settingPart & 1;
  const COutput& output = img.m_output[img.getFirmwareActiveChannel() & 3];
  const CsyncOut& sync = img.m_syncOut;
  const std::uint16_t id = cmd.id;
  auto choice = [&](std::uint16_t v) { out.take(GetChoiceRespond(id, v, out.buf, out.len, out.att())); };
  auto boolean = [&](std::uint8_t v) { out.take(GetBoolRespond(id, v, out.buf, out.len, out.att())); };

  switch (id) {
    case kIdOutput:
      boolean(output.getOutpState());
      return true;
    case kIdCoupling:
      choice(output.getVoltLimit());
      return true;
    case kIdSyncFunction:
      choice(sync.getType(qp));
      return true;
    case kIdSyncFunctionTrig:
      choice(sync.getTypeTrig(qp));
      return true;
    case kIdSyncPosition:
      // The position is answered as an unsigned 32-bit number, not as a choice.
      out.take(GetU32Respond(sync.getPosition(qp), out.buf, out.len, out.att(), false));
      return true;
    case kIdSyncSource:
      choice(sync.getUserSource());
      return true;
    case kIdSyncState:
      boolean(sync.getState());
      return true;
    case kIdOutputAll:
    case kIdCouplingAll:
      out.notApplicable(121, __LINE__);
      return true;
    default:
      return false;
  }
}

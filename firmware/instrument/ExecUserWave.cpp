// Settings and queries of the built-in user waveforms of a part (the shape and cycle
// count of the active channel) and the user's settings of remote waveform downloads
// (download mode and wave resolution).
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Command ids shared by doUserWaveCommand and doUserWaveQuery.
enum : std::uint16_t {
  kIdWaveResolution = 1001,
  kIdUserShape = 1062,
  kIdUserCycles = 1063,
  kIdDownloadMode = 1218,
};

}  // namespace

// Shape and cycle count belong to one channel of the active part: bit 0 of the firmware's active
// channel picks it.
bool CInstrument::doUserWaveCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t ch = img.getfirmwareActiveChanPart() & 1;
  const _ALL_TYPE_& a = cmd.arg[0];

  switch (cmd.id) {
    case kIdUserShape: {
      CUserWaveManag& manag = img.m_userWave[ap];
      // Result 2 refuses the shape; any other result installs the waveform data that the image
      // gives for the shape number.
      if (manag.setActiveWaveShape(a.usVal, ch) == 2) {
        AddError(17);
        return true;
      }
      // Every accepted shape counts as a change: the segment is built again.
      manag.setWaveShapePtr(ch, img.setUserActiveWavePtr(a.usVal));
      m_updFlag[ap].raise(UPD_USER_WAVE);
      return true;
    }
    case kIdUserCycles: {
      // Only result 1, a changed count, raises the user wave request; an unchanged count raises
      // nothing.
      const std::uint16_t r = img.m_userWave[ap].setCycle(a.usVal, ch);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        m_updFlag[ap].raise(UPD_USER_WAVE);
      }
      return true;
    }
    case kIdWaveResolution:
      // Resolution and download mode raise no update. StartWrArbMem reads them when the next
      // waveform download starts, to build its mode word.
      if (img.m_userExtWave.SetWaveResolution(a.ucVal) == 2) AddError(18);
      return true;
    case kIdDownloadMode:
      if (img.m_userExtWave.setUserDownloadMode(a.usVal) == 2) AddError(18);
      return true;
    default:
      return false;
  }
}

bool CInstrument::doUserWaveQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t ch = img.getfirmwareActiveChanPart() & 1;

  switch (cmd.id) {
    case kIdUserShape:
      out.take(GetChoiceRespond(cmd.id, img.m_userWave[ap].getActiveWaveShape(ch), out.buf, out.len, out.att()));
      return true;
    case kIdUserCycles:
      out.take(GetUIntRespond(img.m_userWave[ap].getCycle(ch), out.buf, out.len, out.att()));
      return true;
    case kIdWaveResolution:
      // The enum values are cast to a 16-bit choice index for the answer.
      out.take(GetChoiceRespond(cmd.id, static_cast<std::uint16_t>(img.m_userExtWave.GetWaveResolution()), out.buf,
                                out.len, out.att()));
      return true;
    case kIdDownloadMode:
      out.take(GetChoiceRespond(cmd.id, static_cast<std::uint16_t>(img.m_userExtWave.getUserDownloadMode()),
                                out.buf, out.len, out.att()));
      return true;
    default:
      return false;
  }
}

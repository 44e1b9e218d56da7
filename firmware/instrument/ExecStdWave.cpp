// Settings and queries of the standard waveform of a part: its frequency, the shapes of
// its two channels and the sample clock its last build chose.
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Ids shared by doStdWaveCommand and doStdWaveQuery. The fast frequency id shares the plain
// frequency's case in both.
enum : std::uint16_t {
  kIdStdFreq = 1054,
  kIdStdSclk = 1059,
  kIdStdShape = 1061,
  kFastStdFreq = 1511,
};

}  // namespace

// Frequency changes the setting part, and shape changes the active part's active channel. Returns
// false only for unknown ids.
bool CInstrument::doStdWaveCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t sp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;
  const _ALL_TYPE_& a = cmd.arg[0];

  switch (cmd.id) {
    case kIdStdFreq:
    case kFastStdFreq: {
      // A result of 2 queues the error, and 1 means the frequency changed. On a change, the wave
      // update is raised on both parts when they are coupled and on the setting part otherwise,
      // and the double is forwarded. Any other result does nothing.
      const std::uint16_t r = img.m_stdWave[sp].setFreq(a.dVal);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        if (ctx.partsCoupled) {
          raiseBoth(UPD_STD_WAVE);
        } else {
          m_updFlag[sp].raise(UPD_STD_WAVE);
        }
        forwardSetting(ctx, &a.dVal, sizeof a.dVal);
      }
      return true;
    }
    case kIdStdShape: {
      CStdWaveManag& manag = img.m_stdWave[ap];
      const std::uint16_t ch = img.getfirmwareActiveChanPart() & 1;
      const std::uint16_t r = manag.setActiveWaveShape(a.usVal, ch);
      if (r == 2) {
        AddError(17);
      } else if (r == 1) {
        // The channel's shape pointer is re-pointed to the image's wave for the new shape before
        // the rebuild is requested.
        manag.setWaveShapePtr(ch, img.setActiveWavePtr(a.usVal));
        // A change to or from DC: the level of the channel comes from amplitude and offset.
        if (manag.getNeedRestoreAmplOffsValue(ch) != 0) {
          m_updFlag[ap].raise(SUPDATE_FLAG::amplOffs(ch));
          // Cleared after the amplitude and offset request, so the next shape change raises it
          // again only if the manager sets the flag once more.
          manag.resetNeedRestoreAmplOffsValue(ch);
        }
        m_updFlag[ap].raise(UPD_STD_WAVE);
      }
      return true;
    }
    case kIdStdSclk:
      AddError(1);  // query only
      return true;
    default:
      return false;
  }
}

// Frequency and sample clock come from the setting part, and the shape from the active part's
// active channel.
bool CInstrument::doStdWaveQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t qp = ctx.settingPart & 1;
  const std::uint16_t ap = ctx.activePart & 1;

  switch (cmd.id) {
    case kIdStdFreq:
    case kFastStdFreq:
      out.take(GetDblRespond(img.m_stdWave[qp].getFreq(), out.buf, out.len, out.att(), 11, 'e'));
      return true;
    case kIdStdSclk:
      out.take(GetDblRespond(img.m_stdWave[qp].getSclk(), out.buf, out.len, out.att(), 9, 'e'));
      return true;
    case kIdStdShape:
      out.take(GetChoiceRespond(kIdStdShape,
                                img.m_stdWave[ap].getActiveWaveShape(img.getfirmwareActiveChanPart() & 1),
                                out.buf, out.len, out.att()));
      return true;
    default:
      return false;
  }
}

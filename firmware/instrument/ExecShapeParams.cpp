// Settings and queries of the standard shapes' parameters of the active firmware channel
// (phases, duty cycle, ramp times, sinc crossings, Gaussian and exponential constants, DC
// level). A change rebuilds the standard wave only while the channel plays that shape.
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

enum : std::uint16_t {
  kIdSinePhase = 1085,
  kIdTrianglePhase = 1086,
  kIdSquareDuty = 1087,
  kIdRampDelay = 1088,
  kIdRampRise = 1089,
  kIdRampFall = 1090,
  kIdSincCrossings = 1091,
  kIdGaussConst = 1092,
  kIdExpConst = 1093,
  kIdDcLevel = 1094,
};

// Standard-shape numbers whose parameters the settings change.
enum : std::uint16_t {
  kShapeSine = 0,
  kShapeTriangle = 1,
  kShapeSquare = 2,
  kShapeSinc = 4,
  kShapeGauss = 5,
  kShapeExp = 6,
  kShapeDc = 8,
};

// The ramp-check request of a user channel 1..4.
constexpr SUpdateRequest kRampCheck[4] = {UPD_RAMP_CH1, UPD_RAMP_CH2, UPD_RAMP_CH3, UPD_RAMP_CH4};

}  // namespace

bool CInstrument::doShapeParamCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CImageInstr& img = *m_image;
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t fc = img.getFirmwareActiveChannel() & 3;
  const std::uint16_t ch = img.getfirmwareActiveChanPart() & 1;
  const _ALL_TYPE_& a = cmd.arg[0];
  CStdWaveManag& manag = img.m_stdWave[ap];
  SUPDATE_FLAG& flags = m_updFlag[ap];

  // What a change requests: a shape test rebuilds the wave when the channel plays that
  // shape; the ramp check asks the update to check the channel's ramp times, whatever
  // the shape; the DC test applies the level through amplitude and offset.
  enum class Effect { kShapeTest, kRampCheck, kDcTest };
  std::uint16_t r = 0;
  Effect effect = Effect::kShapeTest;
  std::uint16_t shape = 0;
  switch (cmd.id) {
    case kIdSinePhase:
      r = img.m_sine.setPhase(a.fVal, fc);
      shape = kShapeSine;
      break;
    case kIdTrianglePhase:
      r = img.m_triangle.setPhase(a.fVal, fc);
      shape = kShapeTriangle;
      break;
    case kIdSquareDuty:
      r = img.m_square.setDutyCycle(a.fVal, fc);
      shape = kShapeSquare;
      break;
    case kIdRampDelay:
      r = img.m_ramp.setTempDelay(a.fVal, fc);
      effect = Effect::kRampCheck;
      break;
    case kIdRampRise:
      r = img.m_ramp.setTempRise(a.fVal, fc);
      effect = Effect::kRampCheck;
      break;
    case kIdRampFall:
      r = img.m_ramp.setTempFall(a.fVal, fc);
      effect = Effect::kRampCheck;
      break;
    case kIdSincCrossings:
      r = img.m_sinc.setZeroCrossNum(a.usVal, fc);
      shape = kShapeSinc;
      break;
    case kIdGaussConst:
      r = img.m_gauss.setGaussConst(a.usVal, fc);
      shape = kShapeGauss;
      break;
    case kIdExpConst:
      r = img.m_exponent.setExpConst(a.sVal, fc);
      shape = kShapeExp;
      break;
    case kIdDcLevel:
      r = img.m_dc.setLevel(a.fVal, fc);
      effect = Effect::kDcTest;
      shape = kShapeDc;
      break;
    default:
      return false;
  }
  if (r == 2) {
    AddError(17);
    return true;
  }
  if (r != 1) return true;
  const bool plays = manag.getActiveWaveShape(ch) == shape;
  switch (effect) {
    case Effect::kShapeTest:
      if (plays) {
        manag.addUpdateFlags(ch == 0 ? CStdWaveManag::kRebuildCh0 : CStdWaveManag::kRebuildCh1);
        flags.raise(UPD_STD_WAVE);
      }
      break;
    case Effect::kRampCheck:
      flags.raise(kRampCheck[(ctx.userChannel - 1) & 3]);
      break;
    case Effect::kDcTest:
      if (plays) flags.raise(SUPDATE_FLAG::amplOffs(ch));
      break;
  }
  return true;
}

bool CInstrument::doShapeParamQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  const CImageInstr& img = *m_image;
  const std::uint16_t fc = img.getFirmwareActiveChannel() & 3;
  const auto real = [&](float v) { out.take(GetFltRespond(v, out.buf, out.len, out.att(), 3, 'f')); };

  switch (cmd.id) {
    case kIdSinePhase:
      real(img.m_sine.getPhase(fc));
      return true;
    case kIdTrianglePhase:
      real(img.m_triangle.getPhase(fc));
      return true;
    case kIdSquareDuty:
      real(img.m_square.getDutyCycle(fc));
      return true;
    case kIdRampDelay:
      real(img.m_ramp.getDelay(fc));
      return true;
    case kIdRampRise:
      real(img.m_ramp.getRise(fc));
      return true;
    case kIdRampFall:
      real(img.m_ramp.getFall(fc));
      return true;
    case kIdSincCrossings:
      out.take(GetUIntRespond(img.m_sinc.getZeroCrossNum(fc), out.buf, out.len, out.att()));
      return true;
    case kIdGaussConst:
      out.take(GetUIntRespond(img.m_gauss.getGaussConst(fc), out.buf, out.len, out.att()));
      return true;
    case kIdExpConst:
      out.take(GetSIntRespond(img.m_exponent.getExpConst(fc), out.buf, out.len, out.att()));
      return true;
    case kIdDcLevel:
      real(img.m_dc.getLevel(fc));
      return true;
    default:
      return false;
  }
}

// Settings and queries of the wave composer of the active part for the user channel,
// and the composition step of :COMP:UPDate: start, one chunk per step, end.
#include "firmware/foundation/ErrorTable.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/waveunits/CWaveComposer.h"

namespace {

enum : std::uint16_t {
  kIdShape = 1179,
  kIdPoints = 1180,
  kIdLow = 1181,
  kIdHigh = 1182,
  kIdSinCycles = 1183,
  kIdSinPhase = 1184,
  kIdSqrCycles = 1185,
  kIdSqrDuty = 1186,
  kIdTriCycles = 1187,
  kIdTriDuty = 1188,
  kIdSincCycles = 1189,
  kIdSincZCross = 1190,
  kIdGaussCycles = 1191,
  kIdGaussExp = 1192,
  kIdExpCycles = 1193,
  kIdExpExp = 1194,
  kIdUpdate = 1195,
};

// The shape whose cycle count a cycle command sets: 1183 sine (0) .. 1193 exponential (5).
constexpr bool isCyclesId(std::uint16_t id) { return id >= kIdSinCycles && id <= kIdExpCycles && (id - kIdSinCycles) % 2 == 0; }
// Used only after isCyclesId. Example: 1187 gives (1187 - 1183) / 2 = 2. Odd offsets such as 1184
// (sine phase) are not cycle ids.
constexpr std::uint16_t cyclesShape(std::uint16_t id) { return static_cast<std::uint16_t>((id - kIdSinCycles) / 2); }

// The separate buffer layout: one channel's samples per block.
constexpr std::uint32_t kSeparateLayout = 0x200;

}  // namespace

// The id range check lets ids outside 1179..1195 pass to the next handler cheaply. Any setter
// result of 2 queues row 18, while kIdUpdate reports its own rows.
bool CInstrument::doComposerCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  if (cmd.id < kIdShape || cmd.id > kIdUpdate) return false;
  CWaveComposer& comp = m_image->m_wavCmpsr[ctx.activePart & 1];
  const std::uint16_t ch = ctx.userChannel;
  const _ALL_TYPE_& a = cmd.arg[0];
  std::uint16_t r = 0;
  if (isCyclesId(cmd.id)) {
    r = comp.SetNumCycles(a.ulVal, cyclesShape(cmd.id), ch);
  } else {
    switch (cmd.id) {
      case kIdShape: r = comp.SetShape(a.usVal, ch); break;
      // The point count is checked against the arbitrary memory capacity before the composer sees
      // it.
      case kIdPoints: r = a.ulVal > GetArbMemCapacity() ? 2 : comp.SetNumOfPoints(a.ulVal); break;
      case kIdLow: r = comp.SetWavLoLevel(a.lVal, ch); break;
      case kIdHigh: r = comp.SetWavHiLevel(a.lVal, ch); break;
      // The phase arrives unsigned and is converted to signed 32-bit.
      case kIdSinPhase: r = comp.SetSinPhase(static_cast<std::int32_t>(a.ulVal), ch); break;
      case kIdSqrDuty: r = comp.SetSqrDutyCycle(a.usVal, ch); break;
      case kIdTriDuty: r = comp.SetTriDutyCycle(a.usVal, ch); break;
      case kIdSincZCross: r = comp.SetSincZCross(a.lVal, ch); break;
      case kIdGaussExp: r = comp.SetGaussExp(a.lVal, ch); break;
      // The value arrives as a signed number: converted, never reinterpreted.
      case kIdExpExp: r = comp.SetExponentialExp(static_cast<float>(a.lVal), ch); break;
      case kIdUpdate: composeStep(ctx, a.ulVal); return true;
      default: return false;
    }
  }
  if (r == 2) AddError(18);
  return true;
}

// Count 0 starts a new composition of the active user segment. Any other count must equal the
// composer's current count, or row 17 is queued and nothing is composed. Every accepted call
// composes one chunk. When the wave is finished it is closed and the device setup and wave markers
// are requested.
void CInstrument::composeStep(const ExecContext& ctx, std::uint32_t count) {
  CImageInstr& img = *m_image;
  const std::uint16_t part = ctx.activePart & 1;
  const std::uint16_t ch = ctx.userChannel;
  CWaveComposer& comp = img.m_wavCmpsr[part];
  IDwlArbMem& mem = img.m_dwlAdapter;
  std::uint32_t row = 0;
  if (count == 0) {
    const std::uint16_t seg = img.m_segInf[part].getActiveUserSegment();
    // The download mode is combined with flag bits: 0x1000 for wave resolution 1, 0x8000 for data
    // format 1, and 0x4000 when the channel's marker source is 1.
    auto mode = static_cast<std::uint16_t>(img.m_userExtWave.getUserDownloadMode());
    if (img.m_userExtWave.GetWaveResolution() == 1) mode |= 0x1000;
    if (img.m_dwlAdapter.GetDataFormat() == 1) mode |= 0x8000;
    // User channels 2 and 4 take their markers from the part's second control.
    if (img.m_markers[part][CWaveComposer::ChanIndex(ch)].getSource() == 1) mode |= 0x4000;
    // Every composer result goes through NormalizeErrCode, so 0 means continue and anything else
    // is queued as an error row.
    row = NormalizeErrCode(comp.StartComposeWave(ch, seg, mode, mem, kSeparateLayout));
  } else if (comp.GetCurrCount(ch) != count) {
    row = 17;
  }
  if (row == 0) row = NormalizeErrCode(comp.ComposeNextChunk(ch, mem));
  if (row == 0 && comp.IsFinished(ch)) {
    row = NormalizeErrCode(comp.EndComposeWave(ch, mem));
    if (row == 0) {
      m_updFlag[part].raise(UPD_SET_DEVICE);
      requestWaveMarkers(part);
    }
  }
  if (row != 0) AddError(static_cast<long>(row));
}

bool CInstrument::doComposerQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  // Uses the same id range as the command handler; the kIdUpdate query reports the current count,
  // which the next step must send back.
  if (cmd.id < kIdShape || cmd.id > kIdUpdate) return false;
  const CWaveComposer& comp = m_image->m_wavCmpsr[ctx.activePart & 1];
  const std::uint16_t ch = ctx.userChannel;
  if (isCyclesId(cmd.id)) {
    out.take(GetU32Respond(comp.GetNumCycles(cyclesShape(cmd.id), ch), out.buf, out.len, out.att(), false));
    return true;
  }
  switch (cmd.id) {
    case kIdShape:
      out.take(GetChoiceRespond(kIdShape, static_cast<std::uint16_t>(comp.GetShape(ch)), out.buf, out.len, out.att()));
      return true;
    case kIdPoints: out.take(GetU32Respond(comp.GetNumOfPoints(), out.buf, out.len, out.att(), false)); return true;
    case kIdLow: out.take(GetS32Respond(comp.GetWavLoLevel(ch), out.buf, out.len, out.att())); return true;
    case kIdHigh: out.take(GetS32Respond(comp.GetWavHiLevel(ch), out.buf, out.len, out.att())); return true;
    case kIdSinPhase: out.take(GetS32Respond(comp.GetSinPhase(ch), out.buf, out.len, out.att())); return true;
    case kIdSqrDuty: out.take(GetU16Respond(comp.GetSqrDutyCycle(ch), out.buf, out.len, out.att(), false)); return true;
    case kIdTriDuty: out.take(GetU16Respond(comp.GetTriDutyCycle(ch), out.buf, out.len, out.att(), false)); return true;
    case kIdSincZCross: out.take(GetS32Respond(comp.GetSincZCross(ch), out.buf, out.len, out.att())); return true;
    case kIdGaussExp: out.take(GetS32Respond(comp.GetGaussExp(ch), out.buf, out.len, out.att())); return true;
    case kIdExpExp:
      out.take(GetFltRespond(comp.GetExponentialExp(ch), out.buf, out.len, out.att(), 3, 'f'));
      return true;
    case kIdUpdate: out.take(GetU32Respond(comp.GetCurrCount(ch), out.buf, out.len, out.att(), false)); return true;
    default: return false;
  }
}

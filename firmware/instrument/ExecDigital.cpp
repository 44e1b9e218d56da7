// Settings and queries of the two digital output pods (digital-board option), and the
// selection of the digital data and pod-table transfers.
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Pod command identifiers 1196–1213. Id 1198 exists only as a query, and 1211 has neither a
// command nor a query form.
enum : std::uint16_t {
  kIdClock = 1196,
  kIdPort = 1197,
  kIdPortPresent = 1198,
  kIdState = 1199,
  kIdData = 1200,
  kIdParams = 1201,
  kIdBitState = 1202,
  kIdBitDelay = 1203,
  kIdBitHigh = 1204,
  kIdBitLow = 1205,
  kIdDelay = 1206,
  kIdDelayMode = 1207,
  kIdDigHigh = 1208,
  kIdDigLow = 1209,
  kIdLevelMode = 1210,
  kIdLine = 1211,  // a header without a case: the default branches answer it
  kIdDigOffset = 1212,
  kIdDigReset = 1213,
};

// Highest bit number a bit query accepts. For example, bit 33 answers not applicable.
constexpr std::uint16_t kLastQueryBit = 32;

}  // namespace

bool CInstrument::doDigitalCommand(ExecContext&, const CEXE_CMD& cmd) {
  // Returns false for ids outside the range, for the query-only 1198 and for 1211, so that other
  // handlers answer them.
  if (cmd.id < kIdClock || cmd.id > kIdDigReset || cmd.id == kIdPortPresent || cmd.id == kIdLine) return false;
  if (cmd.id == kIdData) {  // digital data needs no digital board
    m_dwlParms.type = DDT_DIG_OUT_DATA;
    m_dwlParms.mode = DAT_SRC_PC;
    return true;
  }
  // Every other command needs digital option 1. Without it, row 116 is queued, and returning true
  // stops other handlers from trying the id.
  if (GetDevDigitalOpt() != 1) {
    AddError(116);
    return true;
  }
  CDigitalPodManag& pods = m_image->m_digitalPods;
  const _ALL_TYPE_& a = cmd.arg[0];
  const _ALL_TYPE_& b = cmd.arg[1];
  std::uint16_t r = 0;
  switch (cmd.id) {
    case kIdClock: r = pods.setClkRate(a.ucVal); break;
    case kIdPort: r = pods.selectPort(a.usVal); break;
    case kIdState: r = pods.setBitOutputState(0, a.ucVal); break;
    // Selects the pod-table transfer and leaves r at 0, so no row can follow.
    case kIdParams:
      m_dwlParms.type = DDT_CH_PARAM_TBL;
      m_dwlParms.mode = DAT_SRC_PC;
      break;
    // The bit commands: the bit is the first value, the setting the second.
    case kIdBitState: r = pods.setBitOutputState(a.usVal, b.ucVal); break;
    case kIdBitDelay: r = pods.setDelayLineVal(b.dVal, a.usVal); break;
    case kIdBitHigh: r = pods.setHighLevel(b.fVal, a.usVal); break;
    case kIdBitLow: r = pods.setLowLevel(b.fVal, a.usVal); break;
    case kIdDelay: r = pods.setDelayLineVal(a.dVal, 0); break;
    case kIdDelayMode: r = pods.setDelayMode(a.ucVal, m_image.get()); break;
    case kIdDigHigh: r = pods.setHighLevel(a.fVal, 0); break;
    case kIdDigLow: r = pods.setLowLevel(a.fVal, 0); break;
    case kIdLevelMode: r = pods.setLevelMode(a.usVal); break;
    // The read offset is stored with no result to check.
    case kIdDigOffset: SetDPodGuiRdOffset(a.ulVal); break;
    case kIdDigReset: r = pods.resetParamTable(); break;
    default: return false;
  }
  // Only a setter result of 2 queues row 18. Every other result is taken as accepted.
  if (r == 2) AddError(18);
  return true;
}

bool CInstrument::doDigitalQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  switch (cmd.id) {
    // Only these ids have a query form. The data, table, line and reset ids return false.
    case kIdClock: case kIdPort: case kIdPortPresent: case kIdState: case kIdBitState: case kIdBitDelay:
    case kIdBitHigh: case kIdBitLow: case kIdDelay: case kIdDelayMode: case kIdDigHigh: case kIdDigLow:
    case kIdLevelMode: case kIdDigOffset:
      break;
    default:
      return false;  // no query form: the default branch answers
  }
  // The four bit queries take the bit from the first argument. Every other query reads bit 0, so
  // the delay query answers the same as a bit delay query on bit 0.
  const bool bitQuery = cmd.id >= kIdBitState && cmd.id <= kIdBitLow;
  const std::uint16_t bit = bitQuery ? cmd.arg[0].usVal : 0;
  // With no board, or with a bit above 32, the query answers row 121 as not applicable.
  if (GetDevDigitalOpt() != 1 || bit > kLastQueryBit) {
    out.notApplicable(121, __LINE__);
    return true;
  }
  const CDigitalPodManag& pods = m_image->m_digitalPods;
  switch (cmd.id) {
    case kIdClock: out.take(GetChoiceRespond(kIdClock, pods.getClkRate(), out.buf, out.len, out.att())); break;
    case kIdPort: out.take(GetChoiceRespond(kIdPort, pods.getSelectedPod(), out.buf, out.len, out.att())); break;
    case kIdPortPresent:
      out.take(GetU8Respond(pods.isPodExist() ? 1 : 0, out.buf, out.len, out.att(), false));
      break;
    case kIdState:
    case kIdBitState:
      // Any nonzero output state answers 1.
      out.take(GetBoolRespond(cmd.id, static_cast<std::uint8_t>(pods.getBitOutputState(bit) != 0), out.buf, out.len,
                              out.att()));
      break;
    case kIdBitDelay:
    case kIdDelay:
      // Delays are written in exponent form with 9 digits, while levels below use fixed form with
      // 3.
      out.take(GetDblRespond(pods.getDelayLineVal(bit), out.buf, out.len, out.att(), 9, 'e'));
      break;
    case kIdBitHigh:
    case kIdDigHigh:
      out.take(GetFltRespond(pods.getHighLevel(bit), out.buf, out.len, out.att(), 3, 'f'));
      break;
    case kIdBitLow:
    case kIdDigLow:
      out.take(GetFltRespond(pods.getLowLevel(bit), out.buf, out.len, out.att(), 3, 'f'));
      break;
    case kIdDelayMode:
      out.take(GetChoiceRespond(kIdDelayMode, pods.getDelayMode(), out.buf, out.len, out.att()));
      break;
    case kIdLevelMode:
      out.take(GetChoiceRespond(kIdLevelMode, pods.getLevelMode(), out.buf, out.len, out.att()));
      break;
    case kIdDigOffset: out.take(GetU32Respond(GetDPodGuiRdOffset(), out.buf, out.len, out.att(), false)); break;
    default: break;
  }
  return true;
}

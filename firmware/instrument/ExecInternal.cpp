// The error query, the parser-error ids, the internal ids of the front panel and the
// names of command ids for log lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Handles the ids that are not handled elsewhere: the error query, the parser-error ids (each only
// queues its row) and the front panel's internal ids. The internal ids set or read the run mode,
// the horizontal unit, the download parameters and figures of the segments and of the standard
// wave for the setting or active part. Each do* method returns false for an id it does not own, so
// its caller can try the next handler. GetCmdName gives a name for log lines from one static
// buffer, so each call overwrites the text of the previous one.
constexpr std::uint16_t kIdErrorQuery = 1270;
// Asked for by getSetAttribute after the batch, and answered the same way as 1270.
constexpr std::uint16_t kIdDeferredErrorQuery = 9998;

// Parser-error ids and the rows they stand for.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 8> kParserErrorRows = {{
    {9990, 7},   // missing parameter
    {9991, 12},  // invalid suffix
    {9992, 17},  // data out of range
    {9993, 5},   // data type error
    {9994, 6},   // parameter not allowed
    {9996, 4},   // invalid separator
    {9997, 3},   // syntax error
    {9999, 1},   // command error
}};

// Names of the internal ids.
constexpr std::array<std::pair<std::uint16_t, const char*>, 27> kInternalNames = {{
    {2000, "CC_RUN_MODE"},          {2001, "GUI_STD_WFM_PTS"},       {2002, "GUI_OUTPUT_LOAD"},
    {2003, "GUI_HUNIT"},            {2010, "GUI_STD_SCLK"},          {2020, "GUI_SEGM_DEF"},
    {2021, "GUI_SEGM_LAST"},        {2022, "GUI_ARB_MEM_FREE"},      {2023, "GUI_MANUAL_TRG"},
    {2024, "GUI_PULSE_ERR"},        {2050, "GUI_SEQ_RELOAD"},        {2051, "GUI_SEQ_MAX_STEPS"},
    {2052, "GUI_SEQ_GO2STEP"},      {2053, "GUI_SEQ_INS_STEP"},      {2054, "GUI_SEQ_DEL_STEP"},
    {2055, "GUI_SEQ_DEL_TBL"},      {2056, "GUI_SEQ_SEL_STEP"},      {2057, "GUI_SEQ_SEG_NUM"},
    {2058, "GUI_SEQ_REPEAT"},       {2059, "GUI_SEQ_JUMP_BIT"},      {2060, "GUI_SEQ_TYPE"},
    {2061, "GUI_DIG_OUT_RD_OFFSET"}, {2062, "GUI_DIG_OUT_PARAM"},    {2064, "GUI_PATT_COMP_LIN_DATA"},
    {2065, "GUI_PATT_COMP_FAST_DATA"}, {2300, "GUI_OUTPUT_COUPLING_OBSOLETE"}, {4003, "GUI_STD_PERIOD"},
}};

// GetCmdName only renames 2120..2122; the other ids here are run by doInternalCommand and
// doInternalQuery.
enum : std::uint16_t {
  kIdRunMode = 2000,
  kIdStdWavePoints = 2001,
  kIdOutputLoad = 2002,
  kIdHUnit = 2003,
  kIdStdSclk = 2010,
  kIdSegDef = 2020,
  kIdSegLast = 2021,
  kIdArbMemFree = 2022,
  kIdManualTrigger = 2023,
  kIdDigOutParam = 2062,
  kIdPattLinData = 2064,
  kIdPattFastData = 2065,
  kIdLanAddress = 2120,
  kIdLanMask = 2121,
  kIdLanGateway = 2122,
  // Shares the run-mode handling of 2000. Its value lies in 1500..1596, which a coupled slave
  // refuses from a local sender.
  kIdRunModeFast = 1519,
  kIdStdPeriod = 4003,  // the standard waveform's period, the front panel's view of 1054
  kIdStdFreq = 1054,
};

}  // namespace

// ---- the error query ---------------------------------------------------------------------

bool CInstrument::doSystemCommand(ExecContext&, const CEXE_CMD& cmd) {
  if (cmd.id != kIdErrorQuery) return false;
  // Setting the error query only queues row 1.
  AddError(1);  // the error query has no setting
  return true;
}

bool CInstrument::doSystemQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  if (cmd.id != kIdErrorQuery && cmd.id != kIdDeferredErrorQuery) return false;
  answerErrorQuery(out);
  return true;
}

// ---- parser errors and internal ids ------------------------------------------------------------

bool CInstrument::doInternalCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  // A parser-error id only queues its row; 9997, for example, adds row 3.
  for (const auto& [id, row] : kParserErrorRows) {
    if (cmd.id == id) {
      AddError(row);
      return true;
    }
  }
  switch (cmd.id) {
    case kIdRunMode:
    case kIdRunModeFast: {
      const std::uint16_t r = m_image->m_operatingMode[ctx.settingPart & 1].setRunMode(cmd.arg[0].usVal);
      // A refused run mode queues row 18 and is not forwarded.
      if (r == 2) {
        AddError(18);
        return true;
      }
      if (r == 1) {
        m_updFlag[ctx.settingPart & 1].raise(UPD_RUN_MODE);
        // A changed run mode requests the normal update and drops any pending forced one.
        m_updFlag[ctx.settingPart & 1].clear(UPD_RUN_MODE_FORCE);
      }
      // The coupled instrument gets the run mode also when it did not change here.
      forwardSetting(ctx, &cmd.arg[0].usVal, sizeof cmd.arg[0].usVal);
      return true;
    }
    case kIdHUnit:
      // Only 1 and 2 are accepted; any other value queues row 17.
      if (cmd.arg[0].ulVal == 1 || cmd.arg[0].ulVal == 2) {
        m_guiInfo.hUnit = cmd.arg[0].ulVal;
      } else {
        AddError(17);
      }
      return true;
    case kIdManualTrigger:
      // A manual trigger is not requested while the link status is 2.
      if (ctx.linkStatus != 2) m_updFlag[ctx.settingPart & 1].raise(UPD_MANUAL_TRIGGER);
      return true;
    case kIdDigOutParam:
      // Without a digital board, row 116 is queued. With one, only the download parameters are
      // set, selecting the channel parameter table in PC format.
      if (GetDevDigitalOpt() == 1) {
        m_dwlParms.type = DDT_GUI_CH_PARAM_TBL;
        m_dwlParms.mode = DAT_SRC_PC;
      } else {
        AddError(116);  // no digital board
      }
      return true;
    case kIdStdPeriod: {
      // A period is the frequency 1 / p, set as 1054 is set: its range, its update
      // requests, the coupled pair and the forwarding to a coupled instrument.
      const double period = cmd.arg[0].dVal;
      // Infinite, NaN, zero and negative periods are refused before the division. A period of
      // 0.001 becomes a frequency of 1000, run through doCommand as 1054.
      if (!std::isfinite(period) || period <= 0.0) {
        AddError(17);
        return true;
      }
      CEXE_CMD frequency = cmd;
      frequency.id = kIdStdFreq;
      frequency.arg[0].dVal = 1.0 / period;
      doCommand(frequency);
      return true;
    }
    // These ids can only be read, so setting one queues row 1.
    case kIdStdWavePoints:
    case kIdOutputLoad:
    case kIdStdSclk:
    case kIdSegDef:
    case kIdSegLast:
    case kIdArbMemFree:
      AddError(1);
      return true;
    default:
      return false;
  }
}

bool CInstrument::doInternalQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  switch (cmd.id) {
    case kIdRunMode:
      out.take(CSwUtil::GetUIntRespond(m_image->m_operatingMode[ctx.activePart & 1].getGUIRunMode(), out.buf,
                                       out.len, out.att()));
      return true;
    case kIdOutputLoad:
      // The output load is always answered as 50.0 with 3 digits.
      out.take(CSwUtil::GetFltRespond(50.0f, out.buf, out.len, out.att(), 3, 'f'));
      return true;
    case kIdHUnit:
      out.take(CSwUtil::GetU8Respond(static_cast<std::uint8_t>(m_guiInfo.hUnit), out.buf, out.len, out.att(), false));
      return true;
    case kIdPattLinData:
      // These queries answer nothing; they only select the pattern table and the native format.
      m_dwlParms.type = DDT_LIN_PATTERN_TBL;
      m_dwlParms.mode = DAT_SRC_NATIVE;
      return true;
    case kIdPattFastData:
      m_dwlParms.type = DDT_FAST_PATTERN_TBL;
      m_dwlParms.mode = DAT_SRC_NATIVE;
      return true;
    case kIdSegDef: {
      const CsegInf& table = m_image->m_segInf[ctx.settingPart & 1];
      const CRAMSegEntry* e = table.GetRamSegEntry(table.getActiveUserSegment());
      // A missing or undefined active segment is reported as length 0.
      out.take(CSwUtil::GetU32Respond(e != nullptr && e->isDefined() ? e->getLength() : 0, out.buf, out.len,
                                      out.att(), false));
      return true;
    }
    case kIdSegLast: {
      // Two less than the last defined segment, shown as 1 when that gives 0. For example, 5 gives
      // 3, and 2 gives 0, shown as 1.
      const std::uint16_t last = m_image->m_segInf[ctx.settingPart & 1].getLastDefinedSegment() - 2;
      out.take(CSwUtil::GetU16Respond(last == 0 ? 1 : last, out.buf, out.len, out.att(), false));
      return true;
    }
    case kIdArbMemFree:
      out.take(CSwUtil::GetU32Respond(m_image->m_segInf[ctx.settingPart & 1].getFreeArbMem(), out.buf, out.len,
                                      out.att(), false));
      return true;
    case kIdStdWavePoints:
      out.take(CSwUtil::GetU32Respond(m_image->m_stdWave[ctx.settingPart & 1].getWaveLen(), out.buf, out.len,
                                      out.att(), false));
      return true;
    case kIdStdSclk:
      out.take(CSwUtil::GetDblRespond(m_image->m_stdWave[ctx.settingPart & 1].getSclk(), out.buf, out.len,
                                      out.att(), 9, 'e'));
      return true;
    case kIdStdPeriod:
      // Derived as the reciprocal of the standard wave's frequency, in exponent form with 11
      // digits.
      out.take(CSwUtil::GetDblRespond(1.0 / m_image->m_stdWave[ctx.settingPart & 1].getFreq(), out.buf, out.len,
                                      out.att(), 11, 'e'));
      return true;
    default:
      return false;
  }
}

// ---- names ------------------------------------------------------------------------------------

const char* CInstrument::GetCmdName(std::uint16_t id) {
  static char name[32];
  switch (id) {
    // The numeric LAN ids are named after their text forms 1288..1290, and the deferred error
    // query after 1270.
    case kIdLanAddress:
      id = 1288;
      break;
    case kIdLanMask:
      id = 1289;
      break;
    case kIdLanGateway:
      id = 1290;
      break;
    case kIdDeferredErrorQuery:
      id = kIdErrorQuery;
      break;
    default:
      break;
  }
  if (id > 1999) {
    const auto it = std::find_if(kInternalNames.begin(), kInternalNames.end(),
                                 [id](const auto& e) { return e.first == id; });
    std::snprintf(name, sizeof name, "%s", it != kInternalNames.end() ? it->second : "???");
    return name;
  }
  if (!CInvParserTable::GetInstance().GetScpiCmdStr(id, name, sizeof name, true, nullptr, nullptr)) {
    std::snprintf(name, sizeof name, "%s", "??");
  }
  return name;
}

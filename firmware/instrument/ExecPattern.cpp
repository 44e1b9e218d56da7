// Settings and queries of the pattern generator of the active part: its parameters, the
// items of the two composed tables and the announcements of whole-table blocks.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/CInstrument.h"

namespace {

using instrument_rows::kRowIllegalValue;
using instrument_rows::kRowNotApplicable;

enum : std::uint16_t {
  kIdFirst = 1249,
  kIdPredefData = 1258,
  kIdFastData = 1260,
  kIdFastDefine = 1261,
  kIdFastDelete = 1262,
  kIdLinDefine = 1264,
  kIdLinDelete = 1265,
  kIdLinData = 1266,
  kIdLast = 1268,
  kFastFirst = 1586,
  kFastLast = 1595,
};

// Parameters: 1249-1257, 1259, 1263, 1267, 1268 and their fast ids.
bool isParameter(std::uint16_t id) {
  if (id >= kFastFirst && id <= kFastLast) return true;
  if (id < kIdFirst || id > kIdLast) return false;
  switch (id) {
    case kIdPredefData:
    case kIdFastData:
    case kIdFastDefine:
    case kIdFastDelete:
    case kIdLinDefine:
    case kIdLinDelete:
    case kIdLinData:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool CInstrument::doPatternCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  const std::uint16_t ap = ctx.activePart & 1;
  const std::uint16_t ch = ctx.userChannel;
  CPattGenUnit& unit = m_image->m_patt[ap];
  const _ALL_TYPE_* v = cmd.arg.data();

  if (isParameter(cmd.id)) {
    setGenParam(ctx, cmd, unit, UPD_PATTERN_WAVE);
    return true;
  }

  std::uint16_t r = 0;
  switch (cmd.id) {
    case kIdFastDefine:
      r = unit.DefineDcPattItem(ch, v[0].usVal, v[1].fVal, v[2].dVal);
      break;
    case kIdFastDelete:
      r = unit.DeleteDcPattItem(ch, v[0].usVal);
      break;
    case kIdLinDefine:
      r = unit.DefineLinPattItem(ch, v[0].usVal, v[1].fVal, v[2].dVal);
      break;
    case kIdLinDelete:
      r = unit.DeleteLinPattItem(ch, v[0].usVal);
      break;
    case kIdPredefData:
      m_dwlParms.type = DDT_PATT_PREDEF_DATA;
      m_dwlParms.mode = DAT_SRC_PC;
      return true;
    case kIdFastData:
      m_dwlParms.type = DDT_FAST_PATTERN_TBL;
      m_dwlParms.mode = DAT_SRC_PC;
      return true;
    case kIdLinData:
      m_dwlParms.type = DDT_LIN_PATTERN_TBL;
      m_dwlParms.mode = DAT_SRC_PC;
      return true;
    default:
      return false;
  }
  // Items are never forwarded to a coupled instrument.
  if (r == 1) {
    m_updFlag[ap].raise(UPD_PATTERN_WAVE);
  } else if (r == 2) {
    AddError(kRowIllegalValue);
  }
  return true;
}

bool CInstrument::doPatternQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  if (!isParameter(cmd.id)) {
    // The keyword tree has query forms of the fast table and of both item definitions;
    // nothing answers them.
    if (cmd.id == kIdFastData || cmd.id == kIdFastDefine || cmd.id == kIdLinDefine) {
      out.notApplicable(kRowNotApplicable, __LINE__);
      return true;
    }
    return false;
  }
  queryGenParam(ctx, cmd, m_image->m_patt[ctx.activePart & 1], out);
  return true;
}

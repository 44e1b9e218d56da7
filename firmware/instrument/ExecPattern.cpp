// Settings and queries of the pattern generator of the active part: its parameters, the
// items of the two composed tables and the announcements of whole-table blocks.
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/S_GenAtt.h"

namespace {

constexpr std::uint16_t kRowIllegalValue = 18;
constexpr std::uint16_t kRowNotApplicable = 121;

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
    std::uint16_t row = 0;
    const std::uint16_t r = unit.SetParam(ch, cmd.id, v, &row);
    if (r == 1) {
      m_updFlag[ap].raise(UPD_PATTERN_WAVE);
      forwardSetting(ctx, &v[0], sizeof v[0]);
    } else if (r == 2 && row == 0) {
      row = kRowIllegalValue;
    }
    if (row != 0) AddError(row);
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
  const CPattGenUnit& unit = m_image->m_patt[ctx.activePart & 1];
  std::uint16_t row = 0;
  out.take(unit.GetParam(ctx.userChannel, cmd.id, out.buf, out.len, out.att(), &row));
  if (row != 0) out.note(row, __LINE__);
  if (out.count <= 0 || (out.len != 0 && out.buf[0] == 0)) out.text("N/A");
  return true;
}

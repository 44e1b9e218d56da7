// Settings and queries of the digital pulse generator of the active part: ids 1229 to
// 1248 and the fast ids 1570 to 1583.
#include "firmware/instrument/CInstrument.h"

namespace {

bool isPulseId(std::uint16_t id) { return (id >= 1229 && id <= 1248) || (id >= 1570 && id <= 1583); }

}  // namespace

bool CInstrument::doPulseCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  if (!isPulseId(cmd.id)) return false;
  setGenParam(ctx, cmd, m_image->m_dPuls[ctx.activePart & 1], UPD_DPULSE_WAVE);
  return true;
}

bool CInstrument::doPulseQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  if (!isPulseId(cmd.id)) return false;
  queryGenParam(ctx, cmd, m_image->m_dPuls[ctx.activePart & 1], out);
  return true;
}

// The parameter commands of the generator units (pulse, pattern): the unit of the active
// part takes the value, a change requests the part's wave and goes to a coupled
// instrument, a refusal is queued; a query answers the unit's text.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {
using instrument_rows::kRowIllegalValue;
}  // namespace

void CInstrument::setGenParam(ExecContext& ctx, const CEXE_CMD& cmd, CWavGenUnit& unit, SUpdateRequest wave) {
  const std::uint16_t ap = ctx.activePart & 1;
  std::uint16_t row = 0;
  const std::uint16_t r = unit.SetParam(ctx.userChannel, cmd.id, cmd.arg.data(), &row);
  if (r == 1) {
    m_updFlag[ap].raise(wave);
    forwardSetting(ctx, &cmd.arg[0], sizeof cmd.arg[0]);
  } else if (r == 2 && row == 0) {
    row = kRowIllegalValue;
  }
  if (row != 0) AddError(row);
}

void CInstrument::queryGenParam(ExecContext& ctx, const CEXE_CMD& cmd, const CWavGenUnit& unit, QueryOut& out) {
  std::uint16_t row = 0;
  out.take(unit.GetParam(ctx.userChannel, cmd.id, out.buf, out.len, out.att(), &row));
  if (row != 0) out.note(row, __LINE__);
  if (out.count <= 0 || (out.len != 0 && out.buf[0] == 0)) out.text("N/A");
}

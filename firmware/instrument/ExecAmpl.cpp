// Settings and queries of the amplitude of each output range and of the offset, for the
// active channel or for all four. The setters keep pending values; the hardware update
// checks and applies them, and the queries answer what it applied last.
#include <array>

#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

enum : std::uint16_t {
  kIdAmplDc = 1066,
  kIdAmplDcAll = 1067,
  kIdAmplHv = 1068,
  kIdAmplHvAll = 1069,
  kIdAmplLdc = 1070,
  kIdAmplLdcAll = 1071,
  kIdAmplLhv = 1072,
  kIdAmplLhvAll = 1073,
  kIdOffset = 1074,
  kIdOffsetAll = 1075,
};

// What one of the ten ids addresses: an output range (kOffset for the offset), all
// channels or the active one, and the numbers that the case itself puts in for MIN and
// MAX (none where the qualifier resolver alone resolves them).
constexpr std::uint8_t kOffset = 0xFF;
struct SAmplCmd {
  std::uint16_t id;
  std::uint8_t range;
  bool all;
  bool minMaxHere;
  float min;
  float max;
};
constexpr std::array<SAmplCmd, 10> kAmplCmds = {{
    {kIdAmplDc, 0, false, false, 0.0f, 0.0f},
    {kIdAmplHv, 1, false, false, 0.0f, 0.0f},
    {kIdAmplLdc, 2, false, true, 0.025f, 1.0f},
    {kIdAmplLhv, 3, false, true, 0.025f, 2.0f},
    {kIdOffset, kOffset, false, true, -1.0f, 1.0f},
    {kIdAmplDcAll, 0, true, true, 0.05f, 2.0f},
    {kIdAmplHvAll, 1, true, true, 0.05f, 4.0f},
    {kIdAmplLdcAll, 2, true, true, 0.025f, 1.0f},
    {kIdAmplLhvAll, 3, true, true, 0.025f, 2.0f},
    {kIdOffsetAll, kOffset, true, true, -1.0f, 1.0f},
}};

const SAmplCmd* findAmplCmd(std::uint16_t id) {
  for (const SAmplCmd& c : kAmplCmds) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::uint16_t setPending(COutput& out, const SAmplCmd& c, float v) {
  return c.range == kOffset ? out.setTempOffs(v) : out.setTempAmpl(v, c.range);
}

}  // namespace

bool CInstrument::doAmplCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  const SAmplCmd* c = findAmplCmd(cmd.id);
  if (c == nullptr) return false;
  CImageInstr& img = *m_image;
  float v = cmd.arg[0].fVal;
  if (c->minMaxHere) {
    const std::uint8_t q = cmd.Qualifier(0);
    if (q == kQualMin) v = c->min;
    if (q == kQualMax) v = c->max;
  }
  if (!c->all) {
    const std::uint16_t r = setPending(img.m_output[img.getFirmwareActiveChannel() & 3], *c, v);
    if (r == 2) {
      AddError(17);
    } else if (r == 1) {
      m_updFlag[ctx.activePart & 1].raise(SUPDATE_FLAG::amplOffs(img.getfirmwareActiveChanPart()));
    }
    return true;
  }
  std::uint16_t r = 0;
  for (COutput& out : img.m_output) r = static_cast<std::uint16_t>(r | setPending(out, *c, v));
  if (r >= 2) {
    AddError(17);  // channels that took the value keep it
  } else if (r == 1) {
    raiseBoth(UPD_AMPL_OFFS_CH0);
    raiseBoth(UPD_AMPL_OFFS_CH1);
  }
  return true;
}

bool CInstrument::doAmplQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  const SAmplCmd* c = findAmplCmd(cmd.id);
  if (c == nullptr) return false;
  if (c->all) {
    out.notApplicable(121, __LINE__);
    return true;
  }
  const COutput& output = m_image->m_output[m_image->getFirmwareActiveChannel() & 3];
  const float v = c->range == kOffset ? output.getOffs() : output.getAmpl(c->range);
  out.take(CSwUtil::GetFltRespond(v, out.buf, out.len, out.att(), -1, 'f'));
  return true;
}

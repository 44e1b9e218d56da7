// One line of a table or of the instrument information as text (:TABLe:LINE:READ?): the
// kind of line and its number come from the query's two arguments, one table maps each
// kind to the owner that writes the text.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/LeBytes.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

constexpr std::uint16_t kIdTableLineRead = 1269;

using instrument_rows::kRowUndefined;
using instrument_rows::kRowNotImplemented;
constexpr std::uint16_t kRowOverflow = 120;
using instrument_rows::kRowNotApplicable;
using instrument_rows::kRowIllegalArgument;

// Line kinds beyond the download data types.
enum : std::uint16_t {
  kKindFlashField = 25,
  kKindLxiAttribute = 26,
  kKindHwVersion = 27,
  kKindDevState = 28,
  kKindLogFirst = 200,
  kKindLogLast = 203,
  kKindOsMemory = 204,
};

// Function modes whose generator units own the pattern and the modulation tables.
constexpr std::uint16_t kFuncModeModulation = 4;
constexpr std::uint16_t kFuncModePattern = 6;

// Words of the digital data in one line.
constexpr std::size_t kDigLineWords = 64;
// Pod parameter lines: the count line 0, then 14 lines per selected pod.
constexpr std::uint32_t kPodLines = 14;
// Flash fields that a line number may name, by their letter's code.
constexpr const char kFlashFieldLetters[] = "DISFMEHBANGRLTCVP";
// LAN identification attributes 0 MAC, 1 address, 2 netmask, 3 gateway.
constexpr std::uint32_t kLxiAttributes = 4;

struct LineRequest {
  CInstrument& instr;
  std::uint16_t kind;
  std::uint32_t line;
  std::uint16_t part;
  std::uint16_t channel;
  char* text;
  std::uint32_t size;
};

// A text formatted here, or a length given back by a device or log function, must fit.
std::uint16_t fitLength(long length, std::uint32_t size) {
  return length < 0 || static_cast<unsigned long>(length) >= size ? kRowOverflow : 0;
}

std::uint16_t format(const LineRequest& r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::uint16_t format(const LineRequest& r, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(r.text, r.size, fmt, ap);
  va_end(ap);
  return fitLength(n, r.size);
}

std::uint16_t sequenceLine(const LineRequest& r) {
  const CseqInf& seq = r.instr.image().m_seqInf[r.part & 1];
  return seq.GetSeqLineStr(seq.getActiveSequencer(), r.line, r.text, r.size);
}

std::uint16_t advSequenceLine(const LineRequest& r) {
  return r.instr.image().m_advSeqInf[r.part & 1].GetAdvSeqLineStr(r.line, r.text, r.size);
}

// A table of a generator unit: the line text of the part's unit of that function mode
// for the channel.
std::uint16_t generatorLine(const LineRequest& r, std::uint16_t funcMode) {
  const CWavGenUnit& unit = r.instr.image().generatorUnit(funcMode, r.part);
  return unit.GetTableLineStr(r.channel, static_cast<DataDownloadType>(r.kind), r.line, r.text, r.size);
}

std::uint16_t patternLine(const LineRequest& r) { return generatorLine(r, kFuncModePattern); }
std::uint16_t modulationLine(const LineRequest& r) { return generatorLine(r, kFuncModeModulation); }

// The first 64 words of the digital data at the front panel's read offset, their bytes
// (little-endian words) in Base64.
std::uint16_t digitalDataLine(const LineRequest& r) {
  if (r.instr.GetDevDigitalOpt() != 1) return kRowNotApplicable;
  std::array<std::uint32_t, kDigLineWords> words{};
  const std::uint16_t row = r.instr.ReadDigDatChunk(words.data(), kDigLineWords);
  if (row != 0) return row;  // 121 without a defined digital segment
  std::array<std::uint8_t, 4 * kDigLineWords> bytes{};
  for (std::size_t i = 0; i < words.size(); ++i) LePut32(bytes.data() + 4 * i, words[i]);
  const std::uint32_t n = base64_encode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), r.text, r.size);
  return fitLength(n, r.size);
}

std::uint16_t podParameterLine(const LineRequest& r) {
  if (r.instr.GetDevDigitalOpt() != 1) return kRowNotApplicable;
  const CDigitalPodManag& pods = r.instr.image().m_digitalPods;
  const std::uint32_t lines = pods.getSelectedPod() == CDigitalPodManag::kBothPods ? 2 * kPodLines : kPodLines;
  if (r.line == 0) return format(r, "%u", static_cast<unsigned>(lines));
  if (r.line > lines) return kRowNotApplicable;
  const S_DigPodDwellEntry& e = pods.getParamTable(static_cast<std::uint16_t>(r.line));
  return format(r, "%0.3g,%0.3f,%0.3f,%d", e.delay, static_cast<double>(e.high), static_cast<double>(e.low),
                static_cast<int>(e.state));
}

std::uint16_t flashFieldLine(const LineRequest& r) {
  if (r.line == 0 || r.line > 0xFF || std::strchr(kFlashFieldLetters, static_cast<int>(r.line)) == nullptr) {
    return kRowNotApplicable;
  }
  return fitLength(dev_ReadFlashParam(static_cast<char>(r.line), r.text, r.size), r.size);
}

std::uint16_t lxiAttributeLine(const LineRequest& r) {
  if (r.line >= kLxiAttributes) return kRowNotApplicable;
  return fitLength(dev_GetLxiAttribute(static_cast<std::int32_t>(r.line), r.text, static_cast<std::int32_t>(r.size)),
                   r.size);
}

std::uint16_t hwVersionLine(const LineRequest& r) {
  return fitLength(dev_GetHwVersion(r.text, static_cast<std::int32_t>(r.size)), r.size);
}

std::uint16_t devStateLine(const LineRequest& r) { return r.instr.GetDevState(r.text, r.size); }

std::uint16_t logLine(const LineRequest& r) {
  const int kind = r.kind - kKindLogFirst;
  return CLogUtils::GetLogLine(r.line, r.text, r.size, kind) == 0 ? 0 : kRowNotApplicable;
}

std::uint16_t osMemoryLine(const LineRequest& r) {
  return fitLength(r.instr.GetOSMemUseageInfo(r.text, r.size), r.size);
}

using LineFn = std::uint16_t (*)(const LineRequest&);
struct KindRange {
  std::uint16_t first;
  std::uint16_t last;
  LineFn fn;
};

// Every kind not listed here has no line text.
constexpr KindRange kKinds[] = {
    {DDT_SEQ_TBL, DDT_SEQ_TBL, sequenceLine},
    {DDT_ASEQ_TBL, DDT_ASEQ_TBL, advSequenceLine},
    {DDT_FAST_PATTERN_TBL, DDT_PATT_PREDEF_DATA, patternLine},
    {DDT_DIG_OUT_DATA, DDT_DIG_OUT_DATA, digitalDataLine},
    {DDT_CH_PARAM_TBL, DDT_GUI_CH_PARAM_TBL, podParameterLine},
    {DDT_ASK_TBL, DDT_NQAM_USR_TBL, modulationLine},
    {kKindFlashField, kKindFlashField, flashFieldLine},
    {kKindLxiAttribute, kKindLxiAttribute, lxiAttributeLine},
    {kKindHwVersion, kKindHwVersion, hwVersionLine},
    {kKindDevState, kKindDevState, devStateLine},
    {kKindLogFirst, kKindLogLast, logLine},
    {kKindOsMemory, kKindOsMemory, osMemoryLine},
};

LineFn lineFunction(std::uint16_t kind) {
  for (const auto& k : kKinds) {
    if (kind >= k.first && kind <= k.last) return k.fn;
  }
  return nullptr;
}

}  // namespace

std::uint16_t CInstrument::GetTableLineStr(const CEXE_CMD* cmd, std::uint16_t part, std::uint16_t channel,
                                           signed char* text, std::uint32_t size) {
  if (cmd == nullptr) return kRowIllegalArgument;
  if (text == nullptr) size = 0;
  char* out = reinterpret_cast<char*>(text);
  if (size != 0) out[0] = '\0';
  std::uint16_t row = 0;
  try {
    const LineRequest r{*this, cmd->arg[0].usVal, cmd->arg[1].ulVal, part, channel, out, size};
    const LineFn fn = lineFunction(r.kind);
    row = fn != nullptr ? fn(r) : kRowNotImplemented;
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", "GetTableLineStr", __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", "GetTableLineStr", __LINE__);
  }
  if (row == kRowNotApplicable) {
    if (size < 3) return kRowUndefined;
    std::memcpy(out, "NA", 3);
    return 0;
  }
  if (row != 0 && size != 0) out[0] = '\0';
  return row;
}

bool CInstrument::doTableLineQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out) {
  if (cmd.id != kIdTableLineRead) return false;
  const std::uint16_t row = GetTableLineStr(&cmd, ctx.settingPart, ctx.userChannel, out.buf, out.len);
  if (row == 0) {
    out.count =
        out.len != 0 ? static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(out.buf))) : 0;
  } else {
    out.notApplicable(row, __LINE__);
  }
  return true;
}

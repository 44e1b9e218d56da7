// IEEE-488.2 common commands, the instrument reset and the identification.
#include <cstdio>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/LanAccGuard.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/remotecore/CIEEE4882.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

constexpr const char* kManufacturer = "Kavor Electronics";
constexpr const char* kModel = "RV5730D";
constexpr const char* kFirmwareVersion = "2.25";
constexpr std::uint32_t kBlankSerial = 0xFFFFFFFFu;

enum : std::uint16_t {
  kIdReset = 1326,
  kIdCls = 1327,
  kIdEse = 1328,
  kIdOpc = 1329,
  kIdSre = 1330,
  kIdEsr = 1331,
  kIdIdn = 1332,
  kIdOpt = 1333,
  kIdStb = 1334,
  kIdTst = 1335,
  kIdRst = 1336,
  kIdTrg = 1337,
};

}  // namespace

// A reset reloads the image and requests a dummy wave on both parts.
void CInstrument::resetInstrument() {
  reinitImage();
  raiseBoth(UPD_DUMMY_WAVE);
}

bool CInstrument::doCommonCommand(ExecContext& ctx, const CEXE_CMD& cmd) {
  CIEEE4882& status = *CIEEE4882::GetInstance();
  switch (cmd.id) {
    case kIdReset:
    // Both reset ids share the same path.
    case kIdRst:
      resetInstrument();
      return true;
    case kIdCls: {
      std::lock_guard<std::mutex> lock(m_errMutex);
      currErrBuff().Clear();
      status.OnCommandCLS();
      return true;
    }
    case kIdEse:
      status.SetESEReg(cmd.arg[0].usVal);  // a refused value changes nothing, silently
      return true;
    case kIdOpc:
      status.OnCommandOPC();
      return true;
    case kIdSre:
      status.SetSREReg(cmd.arg[0].usVal);
      return true;
    case kIdEsr:
    case kIdStb:
    case kIdTst:
      // These ids are accepted as settings with no effect; their answers come from doCommonQuery.
      return true;
    case kIdIdn:
    case kIdOpt:
      // Identification and options sent as settings are refused with row 1.
      AddError(1);
      return true;
    case kIdTrg:
      // The bus trigger is raised on the setting part, which is part 0 when the parts are coupled.
      m_updFlag[ctx.settingPart & 1].raise(UPD_BUS_TRIGGER);
      return true;
    default:
      return false;
  }
}

bool CInstrument::doCommonQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  CIEEE4882& status = *CIEEE4882::GetInstance();
  // The status answers are decimal numbers, as IEEE 488.2 wants them.
  constexpr bool kDecimal = false;
  switch (cmd.id) {
    case kIdEse:
      out.take(GetU16Respond(status.GetESEReg(), out.buf, out.len, out.att(), kDecimal));
      return true;
    case kIdOpc:
      // Always answers 1, whatever the state.
      out.take(GetU8Respond(1, out.buf, out.len, out.att(), kDecimal));
      return true;
    case kIdSre:
      out.take(GetU16Respond(status.GetSREReg(), out.buf, out.len, out.att(), kDecimal));
      return true;
    case kIdEsr:
      out.take(GetU16Respond(status.GetESRReg(), out.buf, out.len, out.att(), kDecimal));
      return true;
    case kIdIdn:
      answerIdentification(out);
      return true;
    case kIdOpt:
      answerOptions(out);
      return true;
    case kIdStb: {
      // CalcSTB is told whether the error queue of the current sender is empty.
      const std::uint8_t stb = status.CalcSTB(GetErrorCount(m_currSender) == 0, true);
      out.take(GetU8Respond(stb, out.buf, out.len, out.att(), kDecimal));
      return true;
    }
    case kIdTst:
      // Always answers 0; no test is run.
      out.take(GetU16Respond(0, out.buf, out.len, out.att(), kDecimal));
      return true;
    default:
      return false;
  }
}

// Formats the identification into buf and returns snprintf's full length, or -1 when there is no
// serial reader or no serial. A null buf counts as zero length, so snprintf only measures. The
// all-ones serial is printed as 0, and the serial is zero-padded to ten digits. Example: serial
// 1234 prints as 0000001234.
int CInstrument::prepareIDNResponse(char* buf, std::uint32_t len) {
  if (buf == nullptr) len = 0;
  if (len != 0) buf[0] = '\0';
  std::optional<std::uint32_t> serial;
  if (m_readSerial) serial = m_readSerial();
  if (!serial) return -1;
  const std::uint32_t number = *serial == kBlankSerial ? 0 : *serial;
  return std::snprintf(buf, len, "%s,%s,%010lu,%s", kManufacturer, kModel, static_cast<unsigned long>(number),
                       kFirmwareVersion);
}

void CInstrument::answerIdentification(QueryOut& out) {
  const int n = prepareIDNResponse(reinterpret_cast<char*>(out.buf), out.len);
  if (n < 0) {
    // Without the register window no EEPROM can be read: no serial number to report.
    out.notApplicable(116, __LINE__);
    return;
  }
  // count takes the full formatted length whenever the buffer has room, and 0 when its length is
  // 0.
  out.count = out.len != 0 ? n : 0;
}

void CInstrument::answerOptions(QueryOut& out) {
  std::optional<OptionTexts> opts;
  if (m_readOptions) opts = m_readOptions();
  if (!opts) {
    // Without the register window the option fields cannot be read.
    out.notApplicable(116, __LINE__);
    return;
  }
  // The memory field is 32 when memSize starts with '1' and 16 otherwise; D is added when
  // digitalBoard starts with '1'. Example: both fields "1" give the parsed text "432D" and the
  // answer "4032D".
  const char* memory = !opts->memSize.empty() && opts->memSize[0] == '1' ? "32" : "16";
  const char* digital = !opts->digitalBoard.empty() && opts->digitalBoard[0] == '1' ? "D" : "";
  if (S_GenAtt* att = out.att()) {
    // The option word of the front panel: the options text behind the channel count of
    // this four-channel instrument, parsed as the option grammar wants it.
    char text[8];
    std::snprintf(text, sizeof text, "4%s%s", memory, digital);
    std::uint32_t word = 0;
    ke_parse_opt_str(text, &word);
    CSwUtil::GetU32Respond(word, nullptr, 0, att, false);
  }
  // The printed answer puts a 0 after the channel count, which the parsed text does not have.
  out.printf("%d0%s%s", 4, memory, digital);
}

void CInstrument::answerErrorQuery(QueryOut& out) {
  std::uint16_t row = 0;
  {
    std::lock_guard<std::mutex> lock(m_errMutex);
    // The oldest row is popped under the error lock. The attribute gets the normalized code, while
    // the text is printed from the raw row.
    row = currErrBuff().PopFirst();
  }
  if (S_GenAtt* att = out.att()) {
    att->SetTag(kGenAttU16);
    att->SetValue<std::uint16_t>(static_cast<std::uint16_t>(NormalizeErrCode(row)));
  }
  if (out.buf == nullptr || out.len == 0) {
    out.count = 0;
    return;
  }
  out.count = PrintErrMsg(row, reinterpret_cast<char*>(out.buf), out.len);
}

// The system information commands: software version, model, FPGA revision, revision
// code and board temperature. (Work in progress: the identity fields, options and
// calibration commands follow.)
#include <cstdint>
#include <cstdlib>

#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/scpi/S_GenAtt.h"
#include "firmware/storage/CEpromData.h"

namespace {

enum : std::uint16_t {
  kIdVersion = 1272,
  kIdModel = 1274,
  kIdFpgaRevision = 1279,
  kIdSvn = 1281,
  kIdTemperature = 1285,
};

constexpr const char* kVersionText = "2.25";
constexpr const char* kModelText = "RV5730D";
constexpr const char* kSvnText = "7132";
constexpr std::uint8_t kGenAttSvnWords = 11;  // two 32-bit words: the front panel's system screen reads them
constexpr std::uint16_t kRowCommandError = 1;

// "v/100.(v mod 100)/10 v mod 10" of an FPGA version number (25 gives "0.25").
void FormatFpgaRevision(std::uint8_t v, char (&text)[5]) {
  text[0] = static_cast<char>('0' + v / 100);
  text[1] = '.';
  text[2] = static_cast<char>('0' + (v % 100) / 10);
  text[3] = static_cast<char>('0' + v % 10);
  text[4] = '\0';
}

}  // namespace

bool CInstrument::doSysInfoCommand(ExecContext&, const CEXE_CMD& cmd) {
  switch (cmd.id) {
    case kIdVersion:
    case kIdModel:
    case kIdSvn:
    case kIdTemperature:
      AddError(kRowCommandError);
      return true;
    default:
      return false;
  }
}

bool CInstrument::doSysInfoQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  switch (cmd.id) {
    case kIdVersion:
      // The text stays as it is; the tag holds its number.
      out.take(CSwUtil::GetFltRespond(static_cast<float>(std::strtod(kVersionText, nullptr)), nullptr, 0, out.att(), 3, 'f'));
      out.text(kVersionText);
      return true;
    case kIdModel:
      out.printf("%s", kModelText);
      return true;
    case kIdFpgaRevision: {
      const std::uint8_t v = CEpromData::getChFpgaVersionNum(0);
      char text[5];
      FormatFpgaRevision(v, text);
      if (S_GenAtt* att = out.att()) {
        att->SetTag(kGenAttU8);
        att->SetValue<std::uint8_t>(static_cast<std::uint8_t>(v % 100));
      }
      out.printf("%s", text);
      return true;
    }
    case kIdSvn: {
      if (S_GenAtt* att = out.att()) {
        std::uint32_t words[2] = {0, 0};
        ke_getSvnCode(kSvnText, words);
        att->SetTag(kGenAttSvnWords);
        att->SetValue<std::uint64_t>(words[0] | (static_cast<std::uint64_t>(words[1]) << 32));
      }
      out.printf("%s", kSvnText);
      return true;
    }
    case kIdTemperature:
      out.take(CSwUtil::GetFltRespond(ReadTemperature(), out.buf, out.len, out.att(), 3, 'f'));
      return true;
    default:
      return false;
  }
}

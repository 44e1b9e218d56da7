// The system information commands: software version, build time, model, FPGA revision,
// revision code and board temperature; the identity fields production writes into the
// EEPROM (calibration date, serial number, hardware version); the memory-size and
// digital-board options; the download record switch.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/CdateFormat.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CMicroWireEeprom.h"

#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CDevOpts.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/scpi/S_GenAtt.h"
#include "firmware/storage/CEpromData.h"

namespace {

// Command ids this file answers. doSysInfoCommand and doSysInfoQuery switch on them and return
// false for any other id.
enum : std::uint16_t {
  kIdLocal = 1271,
  kIdVersion = 1272,
  kIdCalibrationDate = 1273,
  kIdSerial = 1275,
  kIdHwVersion = 1276,
  kIdModel = 1274,
  kIdArbMemOption = 1277,
  kIdDigitalOption = 1278,
  kIdFpgaRevision = 1279,
  kIdBuildTime = 1280,
  kIdSvn = 1281,
  kIdTemperature = 1285,
  kIdDownloadRecord = 1287,
};

// Fixed texts for the queries. The version text is also read as a float for its tag, and kSvnText
// is handed to ke_getSvnCode for the tag's two words.
constexpr const char* kVersionText = "2.25";
constexpr const char* kModelText = "RV5730D";
constexpr const char* kSvnText = "7132";
constexpr std::uint16_t kRowCommandError = 1;
using instrument_rows::kRowOutOfRange;
using instrument_rows::kRowIllegalValue;
constexpr std::uint16_t kRowEepromWrite = 36;
using instrument_rows::kRowNotImplemented;
using instrument_rows::kRowAssertion;
using instrument_rows::kRowNotApplicable;
constexpr std::uint16_t kRefused = 2;  // result of an option or switch setter
// Double words of the EEPROM.
constexpr std::uint16_t kSerialWord = 0;
constexpr std::uint16_t kCalibrationDateWord = 8;
// A double word that holds this value counts as never written. readEepromDWord starts from it, and
// the queries replace it with a default.
constexpr std::uint32_t kErased = 0xFFFFFFFFu;

// A serial number text as atol reads it (blanks, a sign, digits; none gives 0), refused
// when the number does not fit an unsigned 32-bit word or is the word of an erased
// EEPROM (all ones), which reads back as no serial number.
std::optional<std::uint32_t> parseSerial(const char* text) {
  // A null text reads as empty, which has no digits and gives 0.
  const char* p = text != nullptr ? text : "";
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  // The sign is consumed and remembered, and only a minus sign changes the outcome below.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint64_t v = 0;
  bool digits = false;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    digits = true;
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    // Parsing stops as soon as the value passes 32 bits, so the 64-bit total never overflows
    // however many digits follow. "4294967296" is refused here.
    if (v > kErased) return std::nullopt;
  }
  // A minus sign is allowed only on zero: "-0" and a bare "-" give 0, while "-5" is refused.
  if (negative && digits && v != 0) return std::nullopt;
  // "4294967295" fits in 32 bits but equals kErased. Stored, it would read back as no serial
  // number, so it is refused.
  if (v == kErased) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// The option a text selects: 0 or 1 by its first characters, kRefused for any other.
struct OptionWord {
  const char* word;
  std::uint16_t option;
};
// Matching is by prefix and in table order, so "32MB" selects 1 and "YESS" selects 1. An empty
// text matches no word and gives kRefused.
constexpr OptionWord kArbMemWords[] = {{"16M", 0}, {"32M", 1}};
constexpr OptionWord kDigitalWords[] = {{"NO", 0}, {"YES", 1}};
template <std::size_t N>
std::uint16_t optionOfText(const char* text, const OptionWord (&words)[N]) {
  if (text == nullptr) return kRefused;
  for (const OptionWord& w : words) {
    // Only as many characters as the word has are compared, so any longer text that starts with
    // the word matches.
    if (std::strncmp(text, w.word, std::strlen(w.word)) == 0) return w.option;
  }
  return kRefused;
}
// The list is null-terminated and in option order. It serves the choice response and names the
// stored memory option in the log.
const char* kArbMemChoices[] = {"16M", "32M", nullptr};

// The build-time text as seconds, read as if it were universal time: nullopt when it
// does not parse.
std::optional<std::int32_t> buildTimeSeconds(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::tm tm{};
  // The text must give a month abbreviation, day, year and hh:mm:ss in that order. A null result
  // means it did not parse.
  if (ke_strptime(text, "%b %d %Y %T", &tm) == nullptr) return std::nullopt;
  // Daylight saving is forced off, so mktime applies no summer shift.
  tm.tm_isdst = 0;
  const std::time_t local = std::mktime(&tm);
  // mktime reads the fields as local time, and timezone (seconds west of UTC) undoes that shift.
  // With timezone 3600, the epoch's first second makes mktime give 3600, and 3600 - 3600 = 0.
  return static_cast<std::int32_t>(local - timezone);
}

// Writes a double word of the EEPROM: false when the driver saw the write fail.
bool writeEepromDWord(std::uint16_t word, std::uint32_t value) {
  // A driver object on the register port is built for each access, and its ok() after the write is
  // the result.
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  eeprom.EEPROMWriteDWord(word, value);
  return eeprom.ok();
}

std::uint32_t readEepromDWord(std::uint16_t word) {
  CMicroWireEeprom eeprom(CMicroWireEeprom::kPortRegister);
  // The value starts as kErased, so a read that stores nothing looks like an erased word.
  std::uint32_t value = kErased;
  eeprom.EEPROMReadDWord(word, &value);
  return value;
}

void setU32Tag(S_GenAtt* att, std::uint32_t value) {
  if (att == nullptr) return;
  att->SetTag(kGenAttU32);
  att->SetValue<std::uint32_t>(value);
}

// "v/100.(v mod 100)/10 v mod 10" of an FPGA version number (25 gives "0.25").
void FormatFpgaRevision(std::uint8_t v, char (&text)[5]) {
  // Only the hundreds digit of v goes before the point: 125 gives "1.25" and 7 gives "0.07". Since
  // a u8 is at most 255, each position stays a single digit.
  text[0] = static_cast<char>('0' + v / 100);
  text[1] = '.';
  text[2] = static_cast<char>('0' + (v % 100) / 10);
  text[3] = static_cast<char>('0' + v % 10);
  text[4] = '\0';
}

}  // namespace

// Only settable fields are written here. Every id of this file returns true, even after an error
// was queued, and any other id returns false.
bool CInstrument::doSysInfoCommand(ExecContext&, const CEXE_CMD& cmd) {
  switch (cmd.id) {
    case kIdCalibrationDate: {
      // The date text is turned into the stored number. The log converts that number back to text,
      // so it shows what the EEPROM holds.
      const std::uint32_t date = CdateFormat().date2Dec(cmd.arg[0].pStr);
      if (!writeEepromDWord(kCalibrationDateWord, date)) {
        LOG_ERR("CInstrument::%s() (line %d): failed to store the calibration date.\n", "doCommand", __LINE__);
        AddError(kRowEepromWrite);
      } else {
        char text[32] = "";
        CdateFormat().date2Ascii(date, text, sizeof text);
        LOG_INF("CInstrument::%s() (line %d): calibration date stored: %s (0x%08lX).\n", "doCommand", __LINE__, text,
                static_cast<unsigned long>(date));
      }
      return true;
    }
    case kIdHwVersion: {
      const char* text = cmd.arg[0].pStr;
      // The text is checked before the EEPROM is touched, and a nonzero setHwVersion result is a
      // store failure.
      if (!CEpromData::isHwVersionText(text)) {
        AddError(kRowIllegalValue);
      } else if (CEpromData::setHwVersion(text) != 0) {
        LOG_ERR("CInstrument::%s() (line %d): failed to store the hardware version.\n", "doCommand", __LINE__);
        AddError(kRowEepromWrite);
      } else {
        LOG_INF("CInstrument::%s() (line %d): hardware version stored: %s.\n", "doCommand", __LINE__, text);
      }
      return true;
    }
    case kIdSerial: {
      // A refused serial (no 32-bit value, negative, or the erased word) queues out of range, and
      // nothing is written.
      const std::optional<std::uint32_t> serial = parseSerial(cmd.arg[0].pStr);
      if (!serial) {
        AddError(kRowOutOfRange);
      } else if (!writeEepromDWord(kSerialWord, *serial)) {
        LOG_ERR("CInstrument::%s() (line %d): failed to store the serial number.\n", "doCommand", __LINE__);
        AddError(kRowEepromWrite);
      } else {
        LOG_INF("CInstrument::%s() (line %d): serial number stored: %lu.\n", "doCommand", __LINE__,
                static_cast<unsigned long>(*serial));
      }
      return true;
    }
    case kIdArbMemOption:
      // true selects the memory option and false the digital option. A text matching no word
      // passes kRefused to the setter.
      changeOption(true, optionOfText(cmd.arg[0].pStr, kArbMemWords));
      return true;
    case kIdDigitalOption:
      changeOption(false, optionOfText(cmd.arg[0].pStr, kDigitalWords));
      return true;
    case kIdDownloadRecord:
      // The argument goes to the download adapter as it is, and only a kRefused result queues an
      // error.
      if (m_image->m_dwlAdapter.SetArbMemInFlashEn(cmd.arg[0].ucVal) == kRefused) AddError(kRowIllegalValue);
      return true;
    case kIdLocal:
      LOG_WRN("CInstrument::%s() (line %d): command id=%u (%s) not implemented.\n", "doCommand", __LINE__,
              static_cast<unsigned>(cmd.id), GetCmdName(cmd.id));
      AddError(kRowNotImplemented);
      return true;
    // These fields can only be queried, so setting them is a command error.
    case kIdVersion:
    case kIdModel:
    case kIdBuildTime:
    case kIdSvn:
    case kIdTemperature:
      AddError(kRowCommandError);
      return true;
    default:
      return false;
  }
}

// A kRefused result queues an illegal value. Otherwise the EEPROM store is checked, the choice is
// logged, and a result of 1 reinitializes the image.
void CInstrument::changeOption(bool memory, std::uint16_t option) {
  const char* field = memory ? "memory option" : "digital option";
  const std::uint16_t result = memory ? SetArbMemOpt(option, true) : SetDevDigitalOpt(option, true);
  if (result == kRefused) {
    AddError(kRowIllegalValue);
    return;
  }
  // The setter has already run, so a failed store keeps the new option in memory but skips the log
  // and the reinitialization.
  if (m_image->m_devOpts.LastOptStoreFailed()) {
    LOG_ERR("CInstrument::%s() (line %d): failed to store the %s.\n", "doCommand", __LINE__, field);
    AddError(kRowEepromWrite);
    return;
  }
  LOG_INF("CInstrument::%s() (line %d): %s stored: %s%s.\n", "doCommand", __LINE__, field,
          memory ? kArbMemChoices[option] : kDigitalWords[option].word, result == 1 ? " (changed)" : "");
  // A new memory size or digital board: every setting back to its default.
  if (result == 1) reinitImage();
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
    case kIdCalibrationDate: {
      const std::uint32_t date = readEepromDWord(kCalibrationDateWord);
      // This default text is used when the word is erased. The tag still gets the raw word,
      // kErased included.
      char text[32] = "01-JAN-1900";
      if (date != kErased) CdateFormat().date2Ascii(date, text, sizeof text);
      setU32Tag(out.att(), date);
      out.printf("%s", text);
      return true;
    }
    case kIdHwVersion: {
      char text[32] = "";
      // The tag holds the main-board revision from the device options, separate from the EEPROM
      // text. A negative getHwVersion result prints "N/A".
      if (S_GenAtt* att = out.att()) {
        std::uint16_t rev = 0;
        CDevOpts::GetMainBoardRev(&rev);
        att->SetTag(kGenAttU16);
        att->SetValue<std::uint16_t>(rev);
      }
      if (CEpromData::getHwVersion(text, sizeof text) < 0) {
        out.text("N/A");
      } else {
        out.printf("%s", text);
      }
      return true;
    }
    case kIdSerial: {
      std::uint32_t serial = readEepromDWord(kSerialWord);
      // An erased word reports as 0. The text is zero-padded to ten digits, so 123 prints as
      // "0000000123".
      if (serial == kErased) serial = 0;
      setU32Tag(out.att(), serial);
      out.printf("%.10lu", static_cast<unsigned long>(serial));
      return true;
    }
    case kIdFpgaRevision: {
      // This is channel FPGA 0's number. The tag keeps only v % 100, so 125 tags as 25 while the
      // text reads "1.25".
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
        // words[0] fills the low 32 bits of the tag and words[1] the high 32 bits.
        att->SetTag(kGenAttU64);  // the two words the front panel's system screen reads
        att->SetValue<std::uint64_t>(words[0] | (static_cast<std::uint64_t>(words[1]) << 32));
      }
      out.printf("%s", kSvnText);
      return true;
    }
    case kIdTemperature:
      out.take(CSwUtil::GetFltRespond(ReadTemperature(), out.buf, out.len, out.att(), 3, 'f'));
      return true;
    case kIdBuildTime: {
      // A missing function and a null result both give an empty text, which fails to parse.
      const char* text = m_buildTime ? m_buildTime() : nullptr;
      if (text == nullptr) text = "";
      if (const std::optional<std::int32_t> seconds = buildTimeSeconds(text)) {
        if (S_GenAtt* att = out.att()) {
          att->SetTag(kGenAttS32);
          att->SetValue<std::int32_t>(*seconds);
        }
      } else {
        // A text that does not parse notes an assertion row and gets no tag, but it is still
        // printed.
        out.note(kRowAssertion, __LINE__);
      }
      out.printf("%s", text);
      return true;
    }
    case kIdArbMemOption:
      out.take(CSwUtil::GetChoiceRespond(GetDevArbMemOpt(), out.buf, out.len, out.att(), kArbMemChoices));
      return true;
    case kIdDigitalOption:
      // Any nonzero option answers YES.
      out.take(CSwUtil::GetBoolRespond(static_cast<std::uint8_t>(GetDevDigitalOpt() != 0 ? 1 : 0), out.buf, out.len,
                                       out.att(), "NO", "YES"));
      return true;
    case kIdDownloadRecord:
      out.take(CSwUtil::GetBoolRespond(cmd.id, static_cast<std::uint8_t>(m_image->m_dwlAdapter.GetArbMemInFlashEn() != 0),
                                       out.buf, out.len, out.att()));
      return true;
    case kIdLocal:
      // The local field has no value to report and answers not applicable.
      out.notApplicable(kRowNotApplicable, __LINE__);
      return true;
    default:
      return false;
  }
}

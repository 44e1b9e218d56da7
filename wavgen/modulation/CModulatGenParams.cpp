// The modulation generator's parameter commands: one table row per command id, with the
// width of the value the setter reads, the receiver, what a change drops and the answer
// form; a generic SetParam/GetParam over the table.
#include <algorithm>
#include <array>
#include <cstring>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/scpi/S_GenAtt.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

// Holds the per-command table and the helpers that ParamValueWidth, SetParam and GetParam share.
// Each row's lambdas act directly on a CModulatGen, so a new parameter needs one row here and no
// new branch in those methods. All members are static, and the struct is never instantiated.
struct ModulatParamAccess {
  // The part of the 8-byte value a setter reads.
  enum class Val : uint8_t { kNone, kDouble, kFloat, kU8, kU16 };
  // The answer form: e9 "%.9e" (tag 6); f2 "%.2f" of a double (tag 6); f2/f3 of a float
  // (tag 5); the short choice name (tag 4); the choice of value != 0 (tag 2); "%lu" (tag 7).
  enum class Ans : uint8_t { kNone, kE9, kF2, kF2Float, kF3Float, kChoice, kBoolChoice, kU32 };

  // Widens the union member named by the row to a double, so every setter and getter goes through
  // one argument type. kNone, or a value outside the switch, yields 0.0. For example, a kU8 row
  // whose ucVal is 1 passes 1.0, which the on/off rows then test as v != 0. 8-bit and 16-bit
  // integers and floats all fit a double exactly, so nothing is lost on the way in.
  static double Read(Val v, const _ALL_TYPE_& value) {
    switch (v) {
      case Val::kDouble: return value.dVal;
      case Val::kFloat: return static_cast<double>(value.fVal);
      case Val::kU8: return value.ucVal;
      case Val::kU16: return value.usVal;
      case Val::kNone: break;
    }
    return 0.0;
  }

  using Gen = CModulatGen;
  // A row's value field decides two things: which union member Read takes, and the byte width
  // ParamValueWidth reports. Its answer field decides which CSwUtil formatter Answer calls.
  struct Row {
    uint16_t id;
    Val value;
    // The receiver: 0 unchanged, 1 changed, 2 rejected.
    uint16_t (*set)(Gen&, double);
    // What a change drops (null: nothing).
    void (*clear)(Gen&);
    Ans answer;
    // The getter widens to double. Answer narrows the result again to float, uint16_t, uint8_t or
    // uint32_t, according to the answer form.
    double (*get)(const Gen&);
  };

  // Rows that drop nothing on a change point here, because SetParam calls clear on every change
  // its setter reports, with no null test.
  static void ClearNothing(Gen&) {}

  // Searches a function-local static table, built on first use, for the first row whose id
  // matches, and returns nullptr if none does. Ids are not contiguous: 1122 is absent because
  // SetParam handles it before searching, and so are 1149, 1154 and others. For example, id 1125
  // finds the AM depth row, which reads fVal and answers as a two-decimal float.
  static const Row* Find(uint16_t id) {
    // Rows 1165 and 1173 return 2 for values above 7 and above 3 before casting to the enum, so an
    // out-of-range enum never reaches the setter. Rows 1171 and 1174 turn any nonzero value into
    // CW_ON and map the setter's bool to 1 or 0, so they never report 2. The first row drops mod
    // scripts with true and the CW frequency row with false, while the CW shape row only raises
    // designNeeded_. Marker rows read 16 bits but pass them to SetMarker as uint32_t.
    static const Row kRows[] = {
        {1119, Val::kU16, [](Gen& g, double v) { return g.SetModulatType(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.ClearModScripts(true); }, Ans::kChoice, [](const Gen& g) { return double(g.modulatType_); }},
        {1120, Val::kDouble, [](Gen& g, double v) { return g.SetCwFreq(v); }, [](Gen& g) { g.ClearModScripts(false); },
         Ans::kE9, [](const Gen& g) { return g.cwFreq_; }},
        {1121, Val::kU16, [](Gen& g, double v) { return g.SetCwShape(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.designNeeded_ = 1; }, Ans::kChoice, [](const Gen& g) { return double(g.cwShape_); }},
        {1123, Val::kU16, [](Gen& g, double v) { return g.modAm_.SetMwShape(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modAm_.ClearTempInfo(); }, Ans::kChoice, [](const Gen& g) { return double(g.modAm_.MwShape()); }},
        {1124, Val::kDouble, [](Gen& g, double v) { return g.modAm_.SetMwFreq(v); },
         [](Gen& g) { g.modAm_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modAm_.MwFreq(); }},
        {1125, Val::kFloat, [](Gen& g, double v) { return g.modAm_.SetModDepth(v); },
         [](Gen& g) { g.modAm_.ClearTempInfo(); }, Ans::kF2Float, [](const Gen& g) { return g.modAm_.ModDepth(); }},
        {1126, Val::kDouble, [](Gen& g, double v) { return g.modFm_.SetMaxFreqDeviation(v); },
         [](Gen& g) { g.modFm_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modFm_.MaxFreqDeviation(); }},
        {1127, Val::kU16, [](Gen& g, double v) { return g.modFm_.SetMwShape(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modFm_.ClearTempInfo(); }, Ans::kChoice, [](const Gen& g) { return double(g.modFm_.MwShape()); }},
        {1128, Val::kDouble, [](Gen& g, double v) { return g.modFm_.SetMwFreq(v); },
         [](Gen& g) { g.modFm_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modFm_.MwFreq(); }},
        {1129, Val::kDouble, [](Gen& g, double v) { return g.modFm_.SetMarkedFreq(v); }, ClearNothing, Ans::kE9,
         [](const Gen& g) { return g.modFm_.MarkedFreq(); }},
        {1130, Val::kDouble, [](Gen& g, double v) { return g.modSweep_.SetStartFreq(v); },
         [](Gen& g) { g.modSweep_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modSweep_.StartFreq(); }},
        {1131, Val::kDouble, [](Gen& g, double v) { return g.modSweep_.SetStopFreq(v); },
         [](Gen& g) { g.modSweep_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modSweep_.StopFreq(); }},
        {1132, Val::kDouble, [](Gen& g, double v) { return g.modSweep_.SetModPeriod(v); },
         [](Gen& g) { g.modSweep_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modSweep_.ModPeriod(); }},
        {1133, Val::kU8, [](Gen& g, double v) { return g.modSweep_.SetFreqDirect(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modSweep_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modSweep_.FreqDirect()); }},
        {1134, Val::kU8, [](Gen& g, double v) { return g.modSweep_.SetFreqSpacing(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modSweep_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modSweep_.FreqSpacing()); }},
        {1135, Val::kDouble, [](Gen& g, double v) { return g.modSweep_.SetMarkedFreq(v); }, ClearNothing, Ans::kE9,
         [](const Gen& g) { return g.modSweep_.MarkedFreq(); }},
        {1136, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetModPeriod(v); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modChirp_.ModPeriod(); }},
        {1137, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetRepeatTime(v); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modChirp_.RepeatTime(); }},
        {1138, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetStartFreq(v); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modChirp_.StartFreq(); }},
        {1139, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetStopFreq(v); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.modChirp_.StopFreq(); }},
        {1140, Val::kU8, [](Gen& g, double v) { return g.modChirp_.SetFreqDirect(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modChirp_.FreqDirect()); }},
        {1141, Val::kU8, [](Gen& g, double v) { return g.modChirp_.SetFreqSpacing(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modChirp_.FreqSpacing()); }},
        {1142, Val::kU8, [](Gen& g, double v) { return g.modChirp_.SetAmDirect(static_cast<uint8_t>(v)); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modChirp_.AmDirect()); }},
        {1143, Val::kU8, [](Gen& g, double v) { return g.modChirp_.SetAmSpacing(static_cast<uint8_t>(v)); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kBoolChoice,
         [](const Gen& g) { return double(g.modChirp_.AmSpacing()); }},
        {1144, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetAmDepth(v); },
         [](Gen& g) { g.modChirp_.ClearTempInfo(); }, Ans::kF2, [](const Gen& g) { return g.modChirp_.AmDepth(); }},
        {1145, Val::kDouble, [](Gen& g, double v) { return g.modChirp_.SetMarkedFreq(v); }, ClearNothing, Ans::kE9,
         [](const Gen& g) { return g.modChirp_.MarkedFreq(); }},
        {1146, Val::kDouble, [](Gen& g, double v) { return g.fsk_.SetSymbolLevel(BIT_1, v); },
         [](Gen& g) { g.fsk_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.fsk_.GetSymbolLevel(BIT_1); }},
        {1147, Val::kDouble, [](Gen& g, double v) { return g.fsk_.SetSymbolsRate(v); },
         [](Gen& g) { g.fsk_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.fsk_.GetSymbolsRate(); }},
        {1148, Val::kU16, [](Gen& g, double v) { return g.fsk_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.fsk_.GetMarker()); }},
        {1150, Val::kFloat, [](Gen& g, double v) { return g.ask_.SetSymbolLevel(BIT_0, v); },
         [](Gen& g) { g.ask_.ClearTempInfo(); }, Ans::kF3Float, [](const Gen& g) { return g.ask_.GetSymbolLevel(BIT_0); }},
        {1151, Val::kFloat, [](Gen& g, double v) { return g.ask_.SetSymbolLevel(BIT_1, v); },
         [](Gen& g) { g.ask_.ClearTempInfo(); }, Ans::kF3Float, [](const Gen& g) { return g.ask_.GetSymbolLevel(BIT_1); }},
        {1152, Val::kDouble, [](Gen& g, double v) { return g.ask_.SetSymbolsRate(v); },
         [](Gen& g) { g.ask_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.ask_.GetSymbolsRate(); }},
        {1153, Val::kU16, [](Gen& g, double v) { return g.ask_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.ask_.GetMarker()); }},
        {1155, Val::kU16, [](Gen& g, double v) { return g.freqHop_.SetHopTableDwellMode(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.freqHop_.ClearTempInfo(); }, Ans::kChoice,
         [](const Gen& g) { return double(g.freqHop_.GetHopTableDwellMode()); }},
        {1156, Val::kDouble, [](Gen& g, double v) { return g.freqHop_.SetFixedDwellTime(v); },
         [](Gen& g) { g.freqHop_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.freqHop_.GetFixedDwellTime(); }},
        {1159, Val::kU16, [](Gen& g, double v) { return g.freqHop_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.freqHop_.GetMarker()); }},
        {1160, Val::kU16, [](Gen& g, double v) { return g.ampHop_.SetHopTableDwellMode(static_cast<uint16_t>(v)); },
         [](Gen& g) { g.ampHop_.ClearTempInfo(); }, Ans::kChoice,
         [](const Gen& g) { return double(g.ampHop_.GetHopTableDwellMode()); }},
        {1161, Val::kDouble, [](Gen& g, double v) { return g.ampHop_.SetFixedDwellTime(v); },
         [](Gen& g) { g.ampHop_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.ampHop_.GetFixedDwellTime(); }},
        {1164, Val::kU16, [](Gen& g, double v) { return g.ampHop_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.ampHop_.GetMarker()); }},
        {1165, Val::kU16,
         [](Gen& g, double v) -> uint16_t { return v > 7 ? 2 : g.npsk_.SetModType(static_cast<NpskMod_t>(v)); },
         [](Gen& g) { g.npsk_.ClearTempInfo(); }, Ans::kChoice, [](const Gen& g) { return double(g.npsk_.GetModType()); }},
        {1166, Val::kDouble, [](Gen& g, double v) { return g.npsk_.SetSymbolLevel(BIT_0, v); },
         [](Gen& g) { g.npsk_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.npsk_.GetSymbolLevel(BIT_0); }},
        {1167, Val::kDouble, [](Gen& g, double v) { return g.npsk_.SetSymbolLevel(BIT_1, v); },
         [](Gen& g) { g.npsk_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.npsk_.GetSymbolLevel(BIT_1); }},
        {1169, Val::kU16, [](Gen& g, double v) { return g.npsk_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.npsk_.GetMarker()); }},
        {1170, Val::kDouble, [](Gen& g, double v) { return g.npsk_.SetSymbolsRate(v); },
         [](Gen& g) { g.npsk_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.npsk_.GetSymbolsRate(); }},
        {1171, Val::kU8,
         [](Gen& g, double v) -> uint16_t { return g.npsk_.SetCwCtrl(v != 0 ? CW_ON : CW_OFF) ? 1 : 0; },
         [](Gen& g) { g.npsk_.ClearTempInfo(); }, Ans::kBoolChoice, [](const Gen& g) { return double(g.npsk_.GetCwCtrl()); }},
        {1173, Val::kU16,
         [](Gen& g, double v) -> uint16_t { return v > 3 ? 2 : g.nqam_.SetModType(static_cast<NqamMod_t>(v)); },
         [](Gen& g) { g.nqam_.ClearTempInfo(); }, Ans::kChoice, [](const Gen& g) { return double(g.nqam_.GetModType()); }},
        {1174, Val::kU8,
         [](Gen& g, double v) -> uint16_t { return g.nqam_.SetCwCtrl(v != 0 ? CW_ON : CW_OFF) ? 1 : 0; },
         [](Gen& g) { g.nqam_.ClearTempInfo(); }, Ans::kBoolChoice, [](const Gen& g) { return double(g.nqam_.GetCwCtrl()); }},
        {1175, Val::kDouble, [](Gen& g, double v) { return g.nqam_.SetSymbolsRate(v); },
         [](Gen& g) { g.nqam_.ClearTempInfo(); }, Ans::kE9, [](const Gen& g) { return g.nqam_.GetSymbolsRate(); }},
        {1177, Val::kU16, [](Gen& g, double v) { return g.nqam_.SetMarker(static_cast<uint32_t>(v)); }, ClearNothing,
         Ans::kU32, [](const Gen& g) { return double(g.nqam_.GetMarker()); }},
    };
    // The search is linear, so with duplicate ids the earlier row wins.
    const auto* it = std::find_if(std::begin(kRows), std::end(kRows), [id](const Row& r) { return r.id == id; });
    return it != std::end(kRows) ? it : nullptr;
  }

  // Reads the current value through the row's getter and formats it according to the row's answer
  // form, returning the formatter's result. The choice and on/off forms pass the row id, so the
  // response can be tied to the names of that command's choices. kNone writes nothing and returns
  // 0. For example, an AM depth of 50 comes back from get as 50.0 and is formatted as a float with
  // 2 decimals.
  static int Answer(const Row& r, const Gen& g, signed char* text, uint32_t size, S_GenAtt* att) {
    const double v = r.get(g);
    switch (r.answer) {
      case Ans::kE9: return CSwUtil::GetDblRespond(v, text, size, att, 9, 'e');
      case Ans::kF2: return CSwUtil::GetDblRespond(v, text, size, att, 2, 'f');
      case Ans::kF2Float: return CSwUtil::GetFltRespond(static_cast<float>(v), text, size, att, 2, 'f');
      case Ans::kF3Float: return CSwUtil::GetFltRespond(static_cast<float>(v), text, size, att, 3, 'f');
      case Ans::kChoice: return CSwUtil::GetChoiceRespond(r.id, static_cast<uint16_t>(v), text, size, att);
      // Any nonzero stored value answers as choice 1, so a stored 2 answers the same as 1.
      case Ans::kBoolChoice: return CSwUtil::GetBoolRespond(r.id, static_cast<uint8_t>(v != 0.0), text, size, att);
      case Ans::kU32: return CSwUtil::GetU32Respond(static_cast<uint32_t>(v), text, size, att, false);
      case Ans::kNone: break;
    }
    return 0;
  }
};

namespace {

// This command id is absent from the table. SetParam loads the demo for it instead of setting a
// value, while ParamValueWidth returns 0 and GetParam reports it as not supported.
constexpr uint16_t kLoadDemo = 1122;

// Ids 1500 through 1596 inclusive are converted with CFastCmdConverter::ToScpi, and every other id
// passes through unchanged. This lets both numberings reach the same table row.
uint16_t ScpiId(uint16_t id) { return id >= 1500 && id <= 1596 ? CFastCmdConverter::ToScpi(id) : id; }

}  // namespace

// Returns the number of bytes the caller must fill in the value for this command: 1, 2, 4 or 8. It
// returns 0 for unknown ids, for the demo id and for kNone rows. For example, 1133 is kU8, so the
// width is 1.
uint8_t CModulatGen::ParamValueWidth(uint16_t id) {
  const ModulatParamAccess::Row* r = ModulatParamAccess::Find(ScpiId(id));
  if (r == nullptr) return 0;
  switch (r->value) {
    case ModulatParamAccess::Val::kU8: return 1;
    case ModulatParamAccess::Val::kU16: return 2;
    case ModulatParamAccess::Val::kFloat: return 4;
    case ModulatParamAccess::Val::kDouble: return 8;
    case ModulatParamAccess::Val::kNone: break;
  }
  return 0;
}

// Accepts only 0 or 1, and anything above 1 is rejected with 2. It returns 1 only when the on/off
// state flips, so a nonzero value counts as on. For example, if setupMode_ is 2 and
// SetSetupMode(1) is called, the mode was already on, so it returns 0 and stores 1.
uint16_t CModulatGen::SetSetupMode(uint8_t mode) {
  if (mode > 1) return 2;
  const bool wasIn = setupMode_ != 0;
  setupMode_ = mode;
  return (mode != 0) != wasIn ? 1 : 0;
}

// Returns 0 if unchanged, 1 if changed and 2 if rejected, and writes the error row (0 for none) to
// err when err is non-null. The steps run in a fixed order: convert the id, clear err, step the
// setup mode, then dispatch.
uint16_t CModulatGen::SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) {
  id = ScpiId(id);
  if (err != nullptr) *err = 0;
  // A setup mode of 1 becomes 2, and anything else, 2 included, becomes 0. So after
  // SetSetupMode(1), the first SetParam sees mode 2 and the next one clears it. This happens even
  // when the command is rejected or unknown.
  setupMode_ = setupMode_ == 1 ? 2 : 0;
  uint16_t row = 0;
  uint16_t rc = 2;
  // LoadModulatDemo returns 0 on success, which makes rc 1 and asks for a redesign. A nonzero
  // return leaves rc at 2 and becomes the error row itself.
  if (id == kLoadDemo) {
    row = LoadModulatDemo();
    if (row == 0) {
      rc = 1;
      designNeeded_ = 1;
    }
  } else if (const ModulatParamAccess::Row* r = ModulatParamAccess::Find(id)) {
    // A missing value is rejected with rc 2 and kIllegalArgument, and the setter is never called.
    if (value == nullptr) {
      row = ModRow::kIllegalArgument;
    } else {
      // clear runs only when the setter reports 1, so an unchanged or rejected value keeps the
      // derived data it depends on.
      rc = r->set(*this, ModulatParamAccess::Read(r->value, *value));
      if (rc == 1) r->clear(*this);
    }
  } else {
    row = ModRow::kCmdNotSupported;
  }
  // A rejection that carries no row of its own reports kIllegalArgument. For example, id 1165 with
  // value 9 makes the lambda return 2 with row 0, so err becomes kIllegalArgument. The object's
  // own last error is not read here.
  if (rc == 2 && row == 0) row = ModRow::kIllegalArgument;
  if (err != nullptr) *err = row;
  return rc;
}

// Returns the formatter's length and writes the error row to err. A null text forces size 0, and a
// size of 0 hands the formatter a null buffer, so only the length and att are produced.
int CModulatGen::GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const {
  if (text == nullptr) size = 0;
  id = ScpiId(id);
  uint16_t row = 0;
  int len = 0;
  if (const ModulatParamAccess::Row* r = ModulatParamAccess::Find(id)) {
    len = ModulatParamAccess::Answer(*r, *this, size != 0 ? text : nullptr, size, att);
  } else {
    row = ModRow::kCmdNotSupported;
  }
  // A negative length means the formatter failed. A length equal to or above a nonzero size counts
  // as overflow: with size 8, len 8 gives kWriteOverflow, while len 7 gives 0.
  if (row == 0 && len < 0) row = ModRow::kUndefined;
  if (row == 0 && size != 0 && len >= 0 && static_cast<uint32_t>(len) >= size) row = ModRow::kWriteOverflow;
  if (err != nullptr) *err = row;
  return len;
}

// Runs the text form with no buffer only to fill att, then copies the binary value out of att at
// S_GenAtt::kValueOffset. The five-argument form is called through the IGetWavParams interface.
uint16_t CModulatGen::GetParam(uint16_t id, _ALL_TYPE_* value) const {
  S_GenAtt att{};
  uint16_t row = 0;
  const IGetWavParams& self = *this;
  const int len = self.GetParam(ScpiId(id), nullptr, 0, &att, &row);
  if (len < 0) row = ModRow::kUndefined;
  // The copy happens whatever the row is. For an unknown id, Answer never runs, so the
  // zero-initialized att leaves every value byte at 0.
  if (value != nullptr) std::memcpy(value->bytes, att.bytes + S_GenAtt::kValueOffset, sizeof value->bytes);
  return row;
}

}  // namespace KavorElectronics::WavGen

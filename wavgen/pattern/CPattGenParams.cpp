// The pattern generator's parameters by command id and its tables by download type.
#include <cstdio>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "wavgen/pattern/CPattGen.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// Bytes per row of the composed tables; UpdateTable divides the byte length by it, so a trailing
// partial row is dropped.
constexpr uint32_t kPattRowSize = sizeof(digpattdata_t);

}  // namespace

// The values of a command: v[0] first argument, v[1] second, v[2] third.
uint16_t CPattGen::Dispatch(uint16_t id, const _ALL_TYPE_* v, uint16_t& row) {
  // kIdPredefData, kIdFastData and kIdLinData have no case here and, like unknown ids, set
  // kIllegalArgument and answer 2.
  switch (id) {
    case kIdMode:
      return SetPattMode(v[0].usVal);
    case kIdPrbsType:
      return SetMlpPrbsType(v[0].usVal);
    case kIdBaud:
      return SetMlpBaud(v[0].dVal);
    case kIdLevels:
      return SetMlpNumLevelsMode(v[0].usVal);
    case kIdHighLevel:
      return SetMlpHiLevel(v[0].fVal);
    case kIdLowLevel:
      return SetMlpLoLevel(v[0].fVal);
    case kIdLoops:
      return SetMlpLoopsCount(v[0].ulVal);
    case kIdPreamble:
      return SetMlpPreamblePos(v[0].ulVal);
    case kIdLength:
      return SetMlpPrbsListLen(v[0].ulVal);
    case kIdTransType:
      return SetCompPattType(v[0].usVal);
    case kIdFastDefine:
      return DefineDcPattItem(v[0].usVal, v[1].fVal, v[2].dVal);
    case kIdFastDelete:
      return DeleteDcPattItem(v[0].usVal);
    case kIdLinStart:
      return SetLinPattStartLevel(v[0].fVal);
    case kIdLinDefine:
      return DefineLinPattItem(v[0].usVal, v[1].fVal, v[2].dVal);
    case kIdLinDelete:
      return DeleteLinPattItem(v[0].usVal);
    case kIdResolution:
      return SetCompSclkRes(v[0].dVal);
    // The resolution type is the composed clock mode, AUTO or USER.
    case kIdResolutionType:
      return SetCompSclkMode(v[0].usVal);
    default:
      row = PattRow::kIllegalArgument;
      return 2;
  }
}

uint16_t CPattGen::SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) {
  return SetParamFrame(id, value, err, [this](uint16_t scpiId, const _ALL_TYPE_* v, uint16_t& row) {
    const uint16_t result = Dispatch(scpiId, v, row);
    // A new active pattern keeps its design; the others drop theirs.
    if (result == 1 && (scpiId == kIdMode || (scpiId == kIdTransType && pattMode_ == COMPosed))) {
      // A transition change in predefined mode clears nothing, since neither composed pattern is
      // active then.
      ClearTempPattInfo(true);
    }
    return result;
  });
}

// The id goes through ScpiId before the switch. The define, delete and table ids have no case, so
// they answer kIllegalArgument with length 0. A null text buffer is treated as size 0.
int CPattGen::GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const {
  using namespace CSwUtil;
  if (text == nullptr) size = 0;
  id = ScpiId(id);
  uint16_t row = 0;
  int32_t len = 0;
  switch (id) {
    case kIdMode:
      len = GetChoiceRespond(id, pattMode_, text, size, att);
      break;
    case kIdPrbsType:
      len = GetChoiceRespond(id, static_cast<uint16_t>(GetMlpPrbsType()), text, size, att);
      break;
    case kIdBaud:
      len = GetDblRespond(GetMlpBaud(), text, size, att, 9, 'e');
      break;
    case kIdLevels:
      len = GetChoiceRespond(id, GetMlpNumLevelsMode(), text, size, att);
      break;
    case kIdHighLevel:
      len = GetFltRespond(GetMlpHiLevel(), text, size, att, 3, 'f');
      break;
    case kIdLowLevel:
      len = GetFltRespond(GetMlpLoLevel(), text, size, att, 3, 'f');
      break;
    case kIdLoops:
      len = GetU32Respond(GetMlpLoopsCount(), text, size, att, false);
      break;
    case kIdPreamble:
      len = GetU32Respond(GetMlpPreamblePos(), text, size, att, false);
      break;
    case kIdLength:
      len = GetU32Respond(GetMlpPrbsListLen(), text, size, att, false);
      break;
    case kIdTransType:
      len = GetChoiceRespond(id, transType_, text, size, att);
      break;
    case kIdLinStart:
      len = GetFltRespond(GetLinPattStartLevel(), text, size, att, 3, 'f');
      break;
    case kIdResolution:
      len = GetDblRespond(GetCompSclkRes(), text, size, att, 9, 'e');
      break;
    case kIdResolutionType:
      len = GetChoiceRespond(id, sclkMode_, text, size, att);
      break;
    default:
      row = PattRow::kIllegalArgument;
      break;
  }
  // err is optional; AnswerRow combines the row with the answer length and the buffer size.
  if (err != nullptr) *err = AnswerRow(row, len, size);
  return len;
}

// Replaces a whole table from len bytes; native is passed on only to the composed tables.
uint16_t CPattGen::UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native, uint16_t& err) {
  // Setup mode ends before any table changes, even for a type that is then refused.
  EndSetupMode();
  err = 0;
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
      return dcPatt_.SetPattDat(static_cast<const digpattdata_t*>(data), len / kPattRowSize, native, &err);
    case DDT_LIN_PATTERN_TBL:
      return linPatt_.SetPattDat(static_cast<const digpattdata_t*>(data), len / kPattRowSize, native, &err);
    case DDT_PATT_PREDEF_DATA:
      // Predefined symbols take the raw byte length, one byte per symbol as GetTable reports.
      return mlPatt_.SetUserSymbols(static_cast<const uint8_t*>(data), len, &err);
    default:
      err = PattRow::kIllegalArgument;
      return 0;
  }
}

const void* CPattGen::GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const {
  // Defaults for an unknown type: no rows of one byte and a null table.
  count = 0;
  rowSize = 1;
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
    case DDT_LIN_PATTERN_TBL: {
      rowSize = kPattRowSize;
      const CBasePattern& p = type == DDT_FAST_PATTERN_TBL ? static_cast<const CBasePattern&>(dcPatt_) : linPatt_;
      return p.GetPattDat(&count);
    }
    case DDT_PATT_PREDEF_DATA:
      return mlPatt_.GetUserSymbols(&count);
    default:
      return nullptr;
  }
}

uint16_t CPattGen::GetTableLineStr(DataDownloadType type, uint32_t line, char* text, uint32_t size) const {
  // A null buffer counts as size 0, and the buffer starts empty, so a refused request leaves an
  // empty string.
  if (text == nullptr) size = 0;
  if (size != 0) text[0] = '\0';
  if (type != DDT_FAST_PATTERN_TBL && type != DDT_LIN_PATTERN_TBL && type != DDT_PATT_PREDEF_DATA) {
    return PattRow::kIllegalArgument;
  }
  // Index 0 answers the row count in decimal. A count of 1234 needs a size of at least 5; size 4
  // gives kBufferOverflow because snprintf reports 4 characters.
  if (line == 0) {
    uint32_t count = 0;
    uint32_t rowSize = 0;
    (void)GetTable(type, count, rowSize);
    const int n = std::snprintf(text, size, "%lu", static_cast<unsigned long>(count));
    return n < 0 || static_cast<uint32_t>(n) >= size ? PattRow::kBufferOverflow : 0;
  }
  // Rows from 1 go to the owning pattern; the default case is the predefined symbol list.
  switch (type) {
    case DDT_FAST_PATTERN_TBL:
      return dcPatt_.GetPattDatItemStr(line, text, size);
    case DDT_LIN_PATTERN_TBL:
      return linPatt_.GetPattDatItemStr(line, text, size);
    default:
      return mlPatt_.GetUserSymbolsListItemStr(line, text, size);
  }
}

}  // namespace KavorElectronics::WavGen

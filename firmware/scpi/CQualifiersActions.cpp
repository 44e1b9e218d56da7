/*
 * Applies the qualifiers MIN, MAX, DEF and RANGE that the parser marked on a command.
 * doQualifierActions finds the command id's row in one of three id-sorted tables: numeric limits,
 * choice lists or indexed parameter groups. It loads the row's default, minimum and maximum into
 * the three _ALL_TYPE_ slots with Load, then either writes the chosen slot into the command's
 * argument for a set or formats it into the answer buffer for a query. The slots are shared state,
 * so each Load must come right before the set or query that reads them. Lookups are binary
 * searches, which is why the tables' order is checked at compile time.
 */
#include "firmware/scpi/CQualifiersActions.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/scpi/QualifierTablesData.h"

namespace {

using scpi_data::kQualChoiceRows;
using scpi_data::kQualIgnoredIds;
using scpi_data::kQualIndexRows;
using scpi_data::kQualNoValueIds;
using scpi_data::kQualNumericRows;

// The order must be strictly ascending, so a duplicate id fails as well, and FindRow's lower_bound
// then finds at most one row per id.
template <typename Row>
constexpr bool SortedById(const Row* rows, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (rows[i - 1].id >= rows[i].id) return false;
  return true;
}
constexpr bool SortedIds(const uint16_t* ids, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (ids[i - 1] >= ids[i]) return false;
  return true;
}
// Pinning the row counts makes any change in a table's size fail the build.
static_assert(std::size(kQualNumericRows) == 117, "numeric qualifier rows");
static_assert(std::size(kQualIndexRows) == 7, "index qualifier rows");
static_assert(std::size(kQualChoiceRows) == 92, "choice qualifier rows");
static_assert(SortedById(kQualNumericRows, std::size(kQualNumericRows)), "numeric rows ascending by id");
static_assert(SortedById(kQualIndexRows, std::size(kQualIndexRows)), "index rows ascending by id");
static_assert(SortedById(kQualChoiceRows, std::size(kQualChoiceRows)), "choice rows ascending by id");
static_assert(SortedIds(kQualNoValueIds, std::size(kQualNoValueIds)), "ids without values ascending");
static_assert(SortedIds(kQualIgnoredIds, std::size(kQualIgnoredIds)), "ignored ids ascending");

// Returns the row with exactly this id, or null when there is none.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], uint16_t id) {
  const Row* it = std::lower_bound(std::begin(rows), std::end(rows), id, [](const Row& r, uint16_t v) { return r.id < v; });
  return (it != std::end(rows) && it->id == id) ? it : nullptr;
}

template <std::size_t N>
bool Contains(const uint16_t (&ids)[N], uint16_t id) {
  return std::binary_search(std::begin(ids), std::end(ids), id);
}

// Argument 0's flag also carries the query bit, which is masked off here; the other arguments'
// flags are the qualifier codes as they stand.
constexpr uint8_t QualCode(const CEXE_CMD& cmd, int i) {
  return i == 0 ? static_cast<uint8_t>(cmd.flag[0] & ~CEXE_CMD::kQueryFlag) : cmd.flag[static_cast<std::size_t>(i)];
}

// Text assembled from pieces within a buffer: what does not fit is cut (the buffer stays
// terminated) and the length of the whole text is counted.
class Joined {
 public:
  // A null buffer gets size 0, so nothing is written, but lengths are still counted.
  Joined(signed char* buf, uint32_t size) : m_buf(reinterpret_cast<char*>(buf)), m_size(buf != nullptr ? size : 0) {
    if (m_size != 0) m_buf[0] = 0;
  }
  void Append(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // A character is stored only while one byte stays free for the terminator, but every
      // character is counted; example: size 4 and 'ABCDE' leave 'ABC' and a length of 5.
      if (m_len + 1 < m_size) {
        m_buf[m_len] = s[i];
        m_buf[m_len + 1] = 0;
      }
      ++m_len;
    }
  }
  void Append(const char* s) { Append(s, std::strlen(s)); }
  int32_t Length() const { return static_cast<int32_t>(m_len); }

 private:
  char* m_buf;
  uint32_t m_size;
  std::size_t m_len = 0;
};

}  // namespace

CQualifiersActions::CQualifiersActions(CapacitySource capacity) : m_capacity(std::move(capacity)) {}

// Only ASCII letters change case; a null text is ignored.
void CQualifiersActions::toLowerBuf(char* text, uint32_t length) {
  if (text == nullptr) return;
  for (uint32_t i = 0; i < length; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

void CQualifiersActions::Load(uint8_t type, double def, double min, double max) {
  // raw is set to 0 before the typed member is written; an unknown type leaves only that 0.
  auto store = [type](_ALL_TYPE_& slot, double v) {
    slot.raw = 0;
    switch (type) {
      case kQualDbl: slot.dVal = v; break;
      case kQualFlt: slot.fVal = static_cast<float>(v); break;
      case kQualU16: slot.usVal = static_cast<uint16_t>(v); break;
      case kQualS16: slot.sVal = static_cast<int16_t>(v); break;
      case kQualU32: slot.ulVal = static_cast<uint32_t>(v); break;
      case kQualS32: slot.lVal = static_cast<int32_t>(v); break;
      // A choice default is a list index, stored like a 16-bit unsigned value.
      case kQualChoice: slot.usVal = static_cast<uint16_t>(v); break;
      default: break;
    }
  };
  store(m_def, def);
  store(m_min, min);
  store(m_max, max);
}

template <typename T>
static T SlotAs(const _ALL_TYPE_& s) {
  if constexpr (std::is_same_v<T, double>) return s.dVal;
  if constexpr (std::is_same_v<T, float>) return s.fVal;
  if constexpr (std::is_same_v<T, int32_t>) return s.lVal;
  if constexpr (std::is_same_v<T, uint32_t>) return s.ulVal;
  if constexpr (std::is_same_v<T, int16_t>) return s.sVal;
  if constexpr (std::is_same_v<T, uint16_t>) return s.usVal;
}

template <typename T>
int CQualifiersActions::performSetParam(uint8_t qualifier, T* arg) const {
  // Returns 1 when the DEF, MIN or MAX slot was written, and 0 for a null argument or any other
  // qualifier such as RANGE.
  if (arg == nullptr) return 0;
  switch (qualifier) {
    case kQualDef: *arg = SlotAs<T>(m_def); return 1;
    case kQualMin: *arg = SlotAs<T>(m_min); return 1;
    case kQualMax: *arg = SlotAs<T>(m_max); return 1;
    default: return 0;
  }
}
template int CQualifiersActions::performSetParam<double>(uint8_t, double*) const;
template int CQualifiersActions::performSetParam<float>(uint8_t, float*) const;
template int CQualifiersActions::performSetParam<int32_t>(uint8_t, int32_t*) const;
template int CQualifiersActions::performSetParam<uint32_t>(uint8_t, uint32_t*) const;
template int CQualifiersActions::performSetParam<int16_t>(uint8_t, int16_t*) const;
template int CQualifiersActions::performSetParam<uint16_t>(uint8_t, uint16_t*) const;

int32_t CQualifiersActions::QuerySlot(uint8_t type, const _ALL_TYPE_& slot, signed char* answer, uint32_t size,
                                      int precision, char letter) const {
  // Only the floating types use precision and letter; choice and unknown types give 0 characters.
  switch (type) {
    case kQualDbl: return CSwUtil::GetDblRespond(slot.dVal, answer, size, nullptr, precision, letter);
    case kQualFlt: return CSwUtil::GetFltRespond(slot.fVal, answer, size, nullptr, precision, letter);
    case kQualU16: return CSwUtil::GetU16Respond(slot.usVal, answer, size, nullptr, false);
    case kQualS16: return CSwUtil::GetS16Respond(slot.sVal, answer, size, nullptr);
    case kQualU32: return CSwUtil::GetU32Respond(slot.ulVal, answer, size, nullptr, false);
    case kQualS32: return CSwUtil::GetS32Respond(slot.lVal, answer, size, nullptr);
    default: return 0;
  }
}

int32_t CQualifiersActions::QueryRange(uint8_t type, signed char* answer, uint32_t size, int precision,
                                       char letter) const {
  Joined out(answer, size);
  // The answer is 'def,min,max', each value formatted into its own piece first; a negative or
  // oversized count from the formatter is clamped to 0..63 characters.
  for (const _ALL_TYPE_* slot : {&m_def, &m_min, &m_max}) {
    if (slot != &m_def) out.Append(",");
    signed char piece[64];
    const int32_t n = QuerySlot(type, *slot, piece, sizeof piece, precision, letter);
    out.Append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(std::clamp<int32_t>(n, 0, sizeof piece - 1)));
  }
  // The length counts the whole text, including any part that did not fit.
  return out.Length();
}

int32_t CQualifiersActions::QueryByType(uint8_t type, uint8_t qualifier, signed char* answer, uint32_t size,
                                        int precision, char letter) const {
  switch (qualifier) {
    case kQualDef: return QuerySlot(type, m_def, answer, size, precision, letter);
    case kQualMin: return QuerySlot(type, m_min, answer, size, precision, letter);
    case kQualMax: return QuerySlot(type, m_max, answer, size, precision, letter);
    case kQualRange: return QueryRange(type, answer, size, precision, letter);
    default: return 0;
  }
}

int32_t CQualifiersActions::performQueryU16(uint8_t q, signed char* answer, uint32_t size) const {
  return QueryByType(kQualU16, q, answer, size, -1, 'g');
}
int32_t CQualifiersActions::performQueryS16(uint8_t q, signed char* answer, uint32_t size) const {
  return QueryByType(kQualS16, q, answer, size, -1, 'g');
}
int32_t CQualifiersActions::performQueryU32(uint8_t q, signed char* answer, uint32_t size) const {
  return QueryByType(kQualU32, q, answer, size, -1, 'g');
}
int32_t CQualifiersActions::performQueryS32(uint8_t q, signed char* answer, uint32_t size) const {
  return QueryByType(kQualS32, q, answer, size, -1, 'g');
}
int32_t CQualifiersActions::performQueryFlt(uint8_t q, signed char* answer, uint32_t size, int precision,
                                            char letter) const {
  return QueryByType(kQualFlt, q, answer, size, precision, letter);
}
int32_t CQualifiersActions::performQueryDbl(uint8_t q, signed char* answer, uint32_t size, int precision,
                                            char letter) const {
  return QueryByType(kQualDbl, q, answer, size, precision, letter);
}

bool CQualifiersActions::SetByType(uint8_t type, uint8_t qualifier, _ALL_TYPE_* arg) const {
  switch (type) {
    case kQualDbl: return performSetParam(qualifier, &arg->dVal) != 0;
    case kQualFlt: return performSetParam(qualifier, &arg->fVal) != 0;
    case kQualU16: return performSetParam(qualifier, &arg->usVal) != 0;
    case kQualS16: return performSetParam(qualifier, &arg->sVal) != 0;
    case kQualU32: return performSetParam(qualifier, &arg->ulVal) != 0;
    case kQualS32: return performSetParam(qualifier, &arg->lVal) != 0;
    default: return false;
  }
}

int32_t CQualifiersActions::performChoice(uint8_t qualifier, signed char* answer, uint32_t size, uint16_t cmdId,
                                          uint16_t* arg, uint16_t halfList) const {
  const CInvParserTable& inv = CInvParserTable::GetInstance();
  // Without a buffer the call is a set, and DEF then writes the default index into arg.
  const bool query = answer != nullptr && size != 0;
  char* text = reinterpret_cast<char*>(answer);
  switch (qualifier) {
    case kQualDef:
      if (!query) {
        if (arg != nullptr) *arg = m_def.usVal;
        return 0;
      }
      return inv.ChoiseToStr(cmdId, m_def.usVal, text, size, true);
    case kQualMin:
    case kQualMax:
      return kNoValues;
    case kQualRange: {
      if (!query) return kNoValues;
      const CHOISE_PARAM* list = inv.GetScpiCmdParamChoice(cmdId);
      if (list == nullptr) return kUnknownId;
      const int32_t n = inv.ChoiseToStr(cmdId, m_def.usVal, text, size, false);
      if (n < 0) return n;
      uint32_t len = static_cast<uint32_t>(n);
      // The default's name opens the list, and every name is lowercased.
      toLowerBuf(text, len);
      int count = 0;
      while (count < kScpiMaxChoices && list->value[count][0] != 0) ++count;
      if (halfList == 1) count /= 2;
      for (int i = 0; i < count; ++i) {
        const char* name = list->name[i];
        const uint32_t nameLen = static_cast<uint32_t>(::strnlen(name, sizeof list->name[i]));
        if (nameLen == 0) continue;
        // Each name needs its comma plus one byte for the terminator; if that does not fit, the
        // range fails rather than being cut.
        if (nameLen + 1 >= size - len) return kRangeTooLong;
        text[len] = ',';
        std::memcpy(text + len + 1, name, nameLen);
        toLowerBuf(text + len + 1, nameLen);
        len += nameLen + 1;
        text[len] = 0;
      }
      return static_cast<int32_t>(len);
    }
    default:
      return 0;
  }
}

int32_t CQualifiersActions::doQualifierActions(CEXE_CMD* cmd, signed char* answer, uint32_t size,
                                               uint16_t boardRev, uint16_t digitalOpt, uint16_t queryMode,
                                               uint16_t* failRow) {
  // failRow stays 0 unless a hardware row is reported below.
  if (failRow != nullptr) *failRow = 0;
  if (cmd == nullptr) return 0;
  bool any = false;
  // Nothing is done when no argument carries a qualifier.
  for (int i = 0; i < CEXE_CMD::kMaxArgs; ++i) any = any || QualCode(*cmd, i) != kQualNone;
  if (!any) return 0;
  const bool query = queryMode != 0;
  // A query needs a buffer, and RANGE can only be queried.
  if (query && (answer == nullptr || size == 0)) return kNoValues;
  const uint8_t q0 = QualCode(*cmd, 0);
  if (!query && q0 == kQualRange) return kNoValues;
  const uint16_t id = cmd->id;
  // The order of checks matters: unknown ids are rejected before the ignored list, which returns 0
  // and leaves the command untouched, and before the list of ids without values.
  if (id < kScpiFirstCmdId || id > kScpiLastCmdId) return kUnknownId;
  if (id >= 1179 && id <= 1195) return kUnknownId;
  if (Contains(kQualIgnoredIds, id)) return 0;
  if (Contains(kQualNoValueIds, id)) return kNoValues;

  // Features that depend on the main board and the digital option.
  int32_t hwRow = 0;
  // Each condition names a different id, so at most one applies. A set returns the row code; a
  // query also reports it through failRow and answers 'N/A' when four bytes fit.
  if (id == 1044 && boardRev == 0) hwRow = kRowNotImplemented;
  if (id == 1083 && boardRev == 0) hwRow = kRowNotSupported;
  if (id == 1084 && boardRev <= 1) hwRow = kRowNotSupported;
  if (id == 1206 && digitalOpt != 1) hwRow = kRowNotImplemented;
  if (hwRow != 0) {
    if (!query) return hwRow;
    if (failRow != nullptr) *failRow = static_cast<uint16_t>(hwRow);
    if (size > 3) std::memcpy(answer, "N/A", 4);
    return kHardwareMissing;
  }

  const uint32_t capacity = Capacity();
  // The capacity flags replace a row's limits; example: with a capacity of 100 and both flags, min
  // and max become -100 and 100.
  auto load = [&](uint8_t type, double def, double min, double max, uint8_t flags) {
    if (flags & kQualMinIsMinusCapacity) min = -static_cast<double>(capacity);
    if (flags & kQualMaxIsCapacity) max = static_cast<double>(capacity);
    Load(type, def, min, max);
  };

  if (const QualLimitRow* r = FindRow(kQualNumericRows, id)) {
    double max = r->max;
    // This id's maximum drops to 2 on boards with revision 0 or 1.
    if (id == 1042 && boardRev <= 1) max = 2;
    load(r->type, r->def, r->min, max, r->flags);
    if (query) return QueryByType(r->type, q0, answer, size, r->precision, r->letter);
    // A set writes the chosen slot into argument 0 and fails when the qualifier is not DEF, MIN or
    // MAX.
    return SetByType(r->type, q0, &cmd->arg[0]) ? 0 : kRowIllegalArgument;
  }

  if (const QualChoiceRow* r = FindRow(kQualChoiceRows, id)) {
    // Only the default matters for choices, because performChoice refuses MIN and MAX.
    Load(kQualChoice, r->def, 0, 0);
    return performChoice(q0, query ? answer : nullptr, query ? size : 0, id, &cmd->arg[0].usVal, r->half ? 1 : 0);
  }

  if (const QualIndexRow* r = FindRow(kQualIndexRows, id)) {
    // A set applies each parameter's own qualifier with that parameter's limits, loaded just
    // before, and fails only when no parameter was written. A choice parameter counts only for
    // DEF, the one qualifier performChoice writes.
    if (!query) {
      bool written = false;
      for (int i = 0; i < r->count; ++i) {
        const QualIndexParam& p = r->param[i];
        const uint8_t q = QualCode(*cmd, i);
        load(p.type, p.def, p.min, p.max, p.flags);
        _ALL_TYPE_& arg = cmd->arg[static_cast<std::size_t>(i)];
        if (p.type == kQualChoice) {
          performChoice(q, nullptr, 0, id, &arg.usVal, (p.flags & kQualHalfList) ? 1 : 0);
          written = written || q == kQualDef;
        } else {
          written = SetByType(p.type, q, &arg) || written;
        }
      }
      return written ? 0 : kRowIllegalArgument;
    }
    const QualIndexParam& index = r->param[0];
    // A query for DEF, MIN or MAX puts nothing in the answer; it sets the index in argument 0 (1,
    // or the index parameter's maximum) and returns 0.
    switch (q0) {
      case kQualDef:
      case kQualMin:
        cmd->arg[0].usVal = 1;
        return 0;
      case kQualMax:
        cmd->arg[0].usVal = static_cast<uint16_t>(index.max);
        return 0;
      case kQualRange: {
        // RANGE joins each parameter's range with ';', and a choice list that fails stops the
        // answer with its error.
        Joined out(answer, size);
        for (int i = 0; i < r->count; ++i) {
          const QualIndexParam& p = r->param[i];
          if (i > 0) out.Append(";");
          load(p.type, p.def, p.min, p.max, p.flags);
          signed char piece[200];
          int32_t n;
          if (p.type == kQualChoice) {
            n = performChoice(kQualRange, piece, sizeof piece, id, nullptr, (p.flags & kQualHalfList) ? 1 : 0);
            if (n < 0) return n;
          } else {
            n = QueryRange(p.type, piece, sizeof piece, p.precision, p.letter);
          }
          out.Append(reinterpret_cast<const char*>(piece),
                     static_cast<std::size_t>(std::clamp<int32_t>(n, 0, sizeof piece - 1)));
        }
        return out.Length();
      }
      default:
        return 0;
    }
  }
  // An id found in no table has no qualifier values.
  return kNoValues;
}

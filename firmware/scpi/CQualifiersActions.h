#pragma once
// Resolves the qualifiers DEF, MIN, MAX and RANGE of a command record from the limits of
// its parameters (QualifierTablesData.h):
//  - in a setting the qualified argument is replaced by the value, so the command then
//    runs as if the number had been sent;
//  - in a query the value (or default, minimum and maximum for RANGE) is written as the
//    answer, or, for a command whose first parameter is an index, the index is replaced
//    by its first or last value so that the normal query answers for that entry.
#include <cstdint>
#include <functional>

#include "firmware/foundation/CEXE_CMD.h"

class CQualifiersActions {
 public:
  // Results of a query (a positive result is the answer's length, 0 means that the
  // normal query runs).
  static constexpr int32_t kNoValues = -1;        // no qualifier values, MIN/MAX of a choice, no buffer
  static constexpr int32_t kUnknownId = -2;       // id outside the tables, choice without list
  static constexpr int32_t kRangeTooLong = -3;    // the RANGE names of a choice do not fit
  static constexpr int32_t kHardwareMissing = -5; // the feature needs hardware that is not there
  // Rows returned by a setting.
  static constexpr int32_t kRowIllegalArgument = 123;
  static constexpr int32_t kRowNotImplemented = 116;
  static constexpr int32_t kRowNotSupported = 39;

  // The arbitrary-memory capacity in points (the device API's dev_GetArbMemSize);
  // read at each call. Without a source the capacity is 0.
  using CapacitySource = std::function<uint32_t()>;

  explicit CQualifiersActions(CapacitySource capacity = {});
  void SetCapacitySource(CapacitySource capacity) { m_capacity = std::move(capacity); }

  // queryMode 1: query, 0: setting. In a setting `answer` is null and `size` 0, and the
  // result is 0, a row (123 nothing to write; 116 or 39 missing hardware) or negative.
  // In a query the result is the answer's length (> 0), 0 (nothing answered: the normal
  // query runs) or negative (failed). For a query that needs missing hardware the answer
  // is "N/A", the result kHardwareMissing and `failRow` (when given) receives the row
  // (116 "not implemented" or 39 "Command not supported").
  int32_t doQualifierActions(CEXE_CMD* cmd, signed char* answer, uint32_t size, uint16_t boardRev,
                             uint16_t digitalOpt, uint16_t queryMode, uint16_t* failRow = nullptr);

  // DEF, MIN or MAX copy the default, minimum or maximum slot into *arg and give
  // non-zero; any other code writes nothing and gives 0. T is the slot's type.
  template <typename T>
  int performSetParam(uint8_t qualifier, T* arg) const;

  // DEF, MIN, MAX: the selected slot; RANGE: default, minimum and maximum joined by ",".
  // The result is the length of the whole answer (the buffer keeps what fits); any other
  // code writes nothing and gives 0.
  int32_t performQueryU16(uint8_t qualifier, signed char* answer, uint32_t size) const;
  int32_t performQueryS16(uint8_t qualifier, signed char* answer, uint32_t size) const;
  int32_t performQueryU32(uint8_t qualifier, signed char* answer, uint32_t size) const;
  int32_t performQueryS32(uint8_t qualifier, signed char* answer, uint32_t size) const;
  int32_t performQueryFlt(uint8_t qualifier, signed char* answer, uint32_t size, int precision, char letter) const;
  int32_t performQueryDbl(uint8_t qualifier, signed char* answer, uint32_t size, int precision, char letter) const;

  // A choice parameter (the default slot holds the default choice value). With an
  // answer buffer it answers (DEF: the short name; RANGE: the default's long name and
  // the list's names, lower case), without one DEF writes the default into *arg.
  int32_t performChoice(uint8_t qualifier, signed char* answer, uint32_t size, uint16_t cmdId, uint16_t* arg,
                        uint16_t halfList) const;

  static void toLowerBuf(char* text, uint32_t length);

 private:
  int32_t QueryRange(uint8_t type, signed char* answer, uint32_t size, int precision, char letter) const;
  int32_t QuerySlot(uint8_t type, const _ALL_TYPE_& slot, signed char* answer, uint32_t size, int precision,
                    char letter) const;
  int32_t QueryByType(uint8_t type, uint8_t qualifier, signed char* answer, uint32_t size, int precision,
                      char letter) const;
  bool SetByType(uint8_t type, uint8_t qualifier, _ALL_TYPE_* arg) const;
  void Load(uint8_t type, double def, double min, double max);
  uint32_t Capacity() const { return m_capacity ? m_capacity() : 0; }

  _ALL_TYPE_ m_def{};
  _ALL_TYPE_ m_min{};
  _ALL_TYPE_ m_max{};
  CapacitySource m_capacity;
};

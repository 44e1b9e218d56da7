#pragma once
// Row types of the qualifier limit tables (QualifierTablesData.h): for each command id
// whose parameters are numbers or choices, the default, minimum and maximum that DEF,
// MIN, MAX and RANGE stand for, with the type and answer format of the parameter.
#include <cstdint>

// Type of a qualified parameter (the slot width) and how its answer is formatted.
enum QualType : uint8_t {
  kQualDbl,     // double, answered with the row's precision and letter
  kQualFlt,     // float, answered with the row's precision and letter
  kQualU16,     // "%u"
  kQualS16,     // "%d"
  kQualU32,     // "%lu"
  kQualS32,     // "%ld"
  kQualChoice,  // choice value; DEF answers the short name, RANGE the names
};

// Limits that follow the installed arbitrary-memory capacity.
inline constexpr uint8_t kQualMinIsMinusCapacity = 0x01;
inline constexpr uint8_t kQualMaxIsCapacity = 0x02;
// RANGE of a choice names only the first half of its list (word and number forms).
inline constexpr uint8_t kQualHalfList = 0x04;

// One numeric single-parameter command. Limits are written as decimal literals and
// stored into the slot in the parameter's own type (a float limit as a float).
struct QualLimitRow {
  uint16_t id;
  QualType type;
  int8_t precision;  // -1: the formatter's default
  char letter;       // format letter of floating answers
  double def;
  double min;
  double max;
  uint8_t flags;
};

// One parameter of a command whose first parameter is an index.
struct QualIndexParam {
  QualType type;
  int8_t precision;
  char letter;
  double def;
  double min;
  double max;
  uint8_t flags;
};

struct QualIndexRow {
  uint16_t id;
  uint8_t count;
  QualIndexParam param[4];
};

// One choice command: the default choice value; RANGE of half the list or all of it.
struct QualChoiceRow {
  uint16_t id;
  uint16_t def;
  bool half;
};

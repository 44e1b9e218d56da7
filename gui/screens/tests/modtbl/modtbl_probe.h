#pragma once
// What the modulation tables' tests share: panel keys, and the current row's cell texts
// through the table's model.
#include <string>

#include "gui/screens/ModTables.h"

namespace modtbl_test {

// Panel keys.
inline constexpr int kCancel = 8;
inline constexpr int kEnter = 13;
inline constexpr int kKnobDown = 22;
inline constexpr int kKnobUp = 23;
inline constexpr int kSoft1 = 32, kSoft2 = 33, kSoft3 = 34, kSoft4 = 35;
inline constexpr int kTableId = 576;

inline std::string cellText(std::uint16_t id) {
  char text[32] = {};
  ModCnf_Valtostr(id, nullptr, 0, text);
  return text;
}

}  // namespace modtbl_test

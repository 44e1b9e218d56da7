#pragma once
// What the modulation tables' tests share: the current row's cell texts through the
// table's model.
#include <string>

#include "gui/screens/ModTables.h"

namespace modtbl_test {

inline std::string cellText(std::uint16_t id) {
  char text[32] = {};
  ModCnf_Valtostr(id, nullptr, 0, text);
  return text;
}

}  // namespace modtbl_test

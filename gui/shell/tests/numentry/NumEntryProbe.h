#pragma once
// What the numeric entry tests read of a field: its text and its editing state.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/NumEntry.h"

namespace numentry_test {

inline std::string fieldText(WM_HWIN h) {
  char buffer[64] = "";
  EDITEX_GetText(h, buffer, sizeof buffer);
  return buffer;
}

inline EDITEX_STATE fieldState(WM_HWIN h) {
  EDITEX_STATE s{};
  EXPECT_TRUE(EDITEX__GetState(h, &s));
  return s;
}

}  // namespace numentry_test

// Answers of two values (the selections of both coupled parts) read through the
// attribute bridge on the real executor: a screen that asks for one value gets the first
// one, written inside its one record, and a screen that asks for two gets both.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/testing/GuiHarness.h"

namespace {

TEST(TwoValueReads, OneValueReadStaysInsideItsRecord) {
  found3::TempTree root;
  GuiHarness gui(root.dir());
  gui.useTables();
  // Both parts with segments 1 and 2, part 1 on segment 2 and sequence 2, the parts
  // coupled.
  gui.scpi(":TRAC:DEF 1,192;:TRAC:DEF 2,192;:INST:SEL 3;:TRAC:DEF 1,192;:TRAC:DEF 2,192;:TRAC:SEL 2;:SEQ:SEL 2");
  gui.scpi(":INST:SEL 1;:INST:COUP:STAT ON");
  ASSERT_EQ(gui.scpi(":INST:COUP:STAT?"), "ON");

  struct Case {
    std::uint16_t id;
    const char* query;
  };
  for (const Case& c : {Case{1227, ":TRAC:SEL:COUP?"}, Case{1106, ":SEQ:SEL:COUP?"}}) {
    SCOPED_TRACE(c.query);
    unsigned first = 0, second = 0;
    const std::string answer = gui.scpi(c.query);
    ASSERT_EQ(std::sscanf(answer.c_str(), "%u,%u", &first, &second), 2) << answer;

    // A lone record on the heap: a second value written behind it is an overflow that
    // AddressSanitizer reports.
    const auto one = std::make_unique<S_GenAtt>();
    one->Clear();
    EXPECT_EQ(HW_GetValue(c.id, one.get()), 0);
    EXPECT_EQ(one->Tag(), kGenAttU16);
    EXPECT_EQ(one->Value<std::uint16_t>(), first);

    std::array<S_GenAtt, 2> two{};
    EXPECT_EQ(HW_GetValueEx(c.id, two.data(), 2), 0);
    EXPECT_EQ(two[0].Value<std::uint16_t>(), first);
    EXPECT_EQ(two[1].Tag(), kGenAttU16);
    EXPECT_EQ(two[1].Value<std::uint16_t>(), second);
  }
}

}  // namespace

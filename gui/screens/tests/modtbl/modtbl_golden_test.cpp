// The pictures of three open tables on the instrument, each compared with its golden
// picture: the FSK table with its legend, the frequency-hop table with variable dwell
// (three columns, 226 wide), the QAM user symbol table and the 16PSK data table with the
// phases of its symbols.
#include <gtest/gtest.h>

#include <string>

#include "gui/screens/tests/mod/mod_probe.h"
#include "gui/screens/tests/modtbl/modtbl_probe.h"

namespace modtbl_test {
namespace {

using mod_test::screenWidget;
using mod_test::startModulation;
using screen_rig::Backend;
using screen_rig::ScreenRig;

struct GoldenCase {
  const char* name;
  std::initializer_list<std::string> commands;
  int openKey;
  int width;  // of the table control
};

TEST(ModTablesGolden, OpenTablesMatchTheirPictures) {
  const GoldenCase cases[] = {
      {"mod_table_fsk", {":MOD:TYPE FSK"}, kSoft2, 110},
      {"mod_table_fhop_var", {":MOD:TYPE FHOP", ":FHOP:DWEL:MODE VAR"}, kSoft2, 226},
      {"mod_table_qam_user", {":MOD:TYPE QAM", ":QAM:TYPE USER"}, kSoft4, 212},
      {"mod_table_16psk", {":MOD:TYPE PSK", ":PSK:TYPE 16PSK"}, kSoft3, 120},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    startModulation(rig, c.commands);
    rig.keys({c.openKey});
    if (std::string(c.name) == "mod_table_qam_user") {
      rig.keys({kSoft3});  // "Symbol\nSize" 2: four symbols
      rig.type("2");
      rig.keys({kEnter, kEnter});
    }
    rig.runUntilIdle();
    const auto table = screenWidget(rig, kTableId);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->x1 - table->x0 + 1, c.width);
    EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + c.name + ".png"));
  }
}

}  // namespace
}  // namespace modtbl_test

// The draft tables on the real executor of the simulated instrument: a PSK symbol table
// read into the draft, edited, written back and read again; counts and types the draft
// refuses; types without a draft.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/testing/GuiHarness.h"

namespace {

class DraftOnTheInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.useTables();
    DT_SetEnable(1);
  }
  void TearDown() override { DT_SetEnable(0); }

  // The instrument's table of a type, read through the firmware table as it is now.
  static std::vector<std::uint8_t> instrumentTable(std::uint16_t type) {
    std::vector<std::uint8_t> bytes(4096);
    S_TblRdArgs args;
    args.type = type;
    args.buffer = bytes.data();
    args.bufferSize = static_cast<std::uint32_t>(bytes.size());
    EXPECT_EQ(GUI_GetFwCB()->ReadTable(&args), 0);
    bytes.resize(std::size_t{args.count} * args.itemSize);
    return bytes;
  }
  // The time a notice of the row takes in the header (0: the row is not shown).
  static std::uint32_t noticeMs(std::uint32_t row) {
    std::int32_t kind = 0;
    std::uint32_t ms = 0;
    std::uint8_t symbol = 0;
    return GUI_GetFwCB()->GetErrDispParams(row, &kind, &ms, &symbol) ? ms : 0;
  }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
};

TEST_F(DraftOnTheInstrument, APskSymbolTableEditedInTheDraftReachesTheInstrument) {
  std::uint32_t rows = 0, rowSize = 0, maxRows = 0;
  auto* symbols = static_cast<std::uint8_t*>(HW_getDraftTable(DDT_PSK_TBL, &rows, &rowSize, &maxRows));
  ASSERT_NE(symbols, nullptr);
  EXPECT_EQ(rowSize, 1u);
  EXPECT_EQ(maxRows, 256u);

  const std::vector<std::uint8_t> edited{0, 1, 1, 0, 1, 0, 0, 1};
  std::copy(edited.begin(), edited.end(), symbols);
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 8, 1), 0);
  EXPECT_EQ(instrumentTable(DDT_PSK_TBL), edited);

  const std::vector<std::uint8_t> ask = instrumentTable(DDT_ASK_TBL);
  ASSERT_NE(HW_getDraftTable(DDT_ASK_TBL, nullptr, nullptr, nullptr), nullptr);
  symbols = static_cast<std::uint8_t*>(HW_getDraftTable(DDT_PSK_TBL, &rows, nullptr, nullptr));
  ASSERT_NE(symbols, nullptr);
  ASSERT_EQ(rows, 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(symbols, symbols + rows), edited);

  // Another type than the draft's: refused, shown, and the instrument's table stays.
  const std::uint64_t before = gui.clock().nowMs();
  EXPECT_EQ(HW_updateTable(DDT_ASK_TBL, 4, 1), 123);
  EXPECT_EQ(gui.clock().nowMs() - before, noticeMs(123));
  EXPECT_EQ(instrumentTable(DDT_ASK_TBL), ask);
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 257, 0), 123);
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 256, 0), 0);
}

TEST_F(DraftOnTheInstrument, TypesWithoutADraftAndThePodTable) {
  std::uint32_t rows = 7;
  const std::uint64_t before = gui.clock().nowMs();
  EXPECT_EQ(HW_getDraftTable(DDT_SEG_TBL, &rows, nullptr, nullptr), nullptr);
  EXPECT_EQ(rows, 0u);
  ASSERT_NE(noticeMs(116), 0u);
  EXPECT_EQ(gui.clock().nowMs() - before, noticeMs(116));  // row 116 was shown

  // The pod table is always the panel's type 9.
  HW_getDraftTable(DDT_CH_PARAM_TBL, &rows, nullptr, nullptr);
  EXPECT_EQ(HW_updateTable(DDT_CH_PARAM_TBL, rows, 1), 123);
  EXPECT_EQ(HW_updateTable(DDT_GUI_CH_PARAM_TBL, rows, 0), 0);
}

TEST_F(DraftOnTheInstrument, TheLinearComposerTableGoesBackWithItsStartLevel) {
  gui.scpi(":PATT:COMP:LIN:STAR 0.25");
  std::uint32_t rows = 0;
  auto* draft = static_cast<std::uint8_t*>(HW_getDraftTable(DDT_LIN_PATTERN_TBL, &rows, nullptr, nullptr));
  ASSERT_NE(draft, nullptr);
  ASSERT_GE(rows, 1u);
  float start = 0.0f;
  std::memcpy(&start, draft + DraftLinPattRow::kStart, sizeof start);
  EXPECT_EQ(start, 0.25f);

  const float edited = -0.75f;
  std::memcpy(draft + DraftLinPattRow::kStart, &edited, sizeof edited);
  const std::vector<std::uint8_t> before = instrumentTable(DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(HW_updateTable(DDT_LIN_PATTERN_TBL, rows, 1), 0);
  EXPECT_EQ(std::stod(gui.scpi(":PATT:COMP:LIN:STAR?")), -0.75);
  EXPECT_EQ(instrumentTable(DDT_LIN_PATTERN_TBL), before);  // levels and times as they were
}

}  // namespace

// The digital outputs screen's bit table: the header and first column by the modes, the
// bit numbers of the ports, the cells' ranges and the refusal notice, the delays in
// picoseconds on the panel and in seconds on the instrument, "Apply\nChanges" and
// "Reset\nTable".
#include "gui/screens/tests/digout/digout_probe.h"

#include <numeric>
#include <string>

#include "platform/clock.h"

namespace digout_test {
namespace {

using namespace digout;

// The LISTCTRL's current row (0-based) and column.
int tableField(const ScreenRig& rig, const char* key) {
  const auto t = screenWidget(rig, kTableId);
  return t ? t->field(key) : -1;
}

// The instrument's line of a pod row: "delay,high,low,state".
std::string podLine(ScreenRig& rig, int row) { return rig.scpi(":TABL:LINE:READ 8," + std::to_string(row) + "?"); }
std::string lastField(const std::string& line) { return line.substr(line.rfind(',') + 1); }

// "Edit\nBit" in the open table: the typed number's row becomes the current row.
void editBit(ScreenRig& rig, const std::string& bit) {
  rig.keys({33});
  rig.type(bit);
  rig.keys({13, 13});
  rig.runUntilIdle();
}

// A clock that notes each wait of the header's notices with a pixel of the title strip
// drawn meanwhile (the GUI waits on the rig's clock while a notice shows; the wait may
// come in two parts when the LCD's picture waits out its gap between writes first).
class NoticeWatch final : public platform::IClock {
 public:
  explicit NoticeWatch(ScreenRig& rig) : rig_(rig) { platform::setClock(this); }
  ~NoticeWatch() override { platform::setClock(&rig_.clock()); }
  std::uint64_t nowMs() const override { return rig_.clock().nowMs(); }
  void sleepMs(std::uint32_t ms) override {
    waits.push_back(ms);
    strip.push_back(rig_.pixel(150, 10));
    rig_.clock().sleepMs(ms);
  }
  std::uint32_t waited() const { return std::accumulate(waits.begin(), waits.end(), 0u); }
  std::vector<std::uint32_t> waits;
  std::vector<int> strip;

 private:
  ScreenRig& rig_;
};

// The first column (the leftmost the current cell reaches) and the delay column's
// editor by the modes: only Enable with none separate, from Delay (stepping 5 ps) with
// only the delays separate, from Low otherwise; with only the levels separate the delay
// cells are not edited.
TEST(DigoutTable, HeaderAndFirstColumnByModes) {
  struct Case {
    const char* level;
    const char* delay;
    int column;
    bool delayEdited;
  };
  for (const Case c : {Case{"COMM", "COMM", 4, false}, Case{"COMM", "SEP", 3, true}, Case{"SEP", "COMM", 1, false},
                       Case{"SEP", "SEP", 1, true}}) {
    SCOPED_TRACE(std::string("levels ") + c.level + ", delay " + c.delay);
    const std::string level = std::string(":DIG:VOLT:MOD ") + c.level;
    const std::string delay = std::string(":DIG:DEL:MOD ") + c.delay;
    InstrumentScreen s({level.c_str(), delay.c_str(), ":DIG:PORT 1"});
    s->keys({33});
    s->runUntilIdle();
    ASSERT_NE(table(*s), 0);
    EXPECT_EQ(tableField(*s, "column"), c.column);
    EXPECT_EQ(LISTCTRL_GetItemCount(table(*s)), 14);
    const auto t = screenWidget(*s, kTableId);
    EXPECT_EQ(t->x0, 87);
    EXPECT_EQ(t->y0, 26);
    EXPECT_EQ(t->x1 - t->x0 + 1, 227);
    EXPECT_EQ(t->y1 - t->y0 + 1, 152);
    EXPECT_TRUE(s->focused() && s->focused()->type == "MENU");
    // Row 3's delay cell: Enter, one knob step, Enter.
    editBit(*s, "3");
    for (int i = 0; i < 4; ++i) s->keys({kLeft});
    EXPECT_EQ(tableField(*s, "column"), c.column) << "no cell left of the first";
    for (int i = c.column; i < 3; ++i) s->keys({kRight});
    if (c.column > 3) continue;
    ASSERT_EQ(tableField(*s, "column"), 3);
    s->keys({13});
    s->runUntilIdle();
    EXPECT_EQ(tableField(*s, "editor") != 0, c.delayEdited);
    if (!c.delayEdited) continue;
    s->keys({kKnob, 13});
    s->runUntilIdle();
    EXPECT_EQ(modelNumber(kIdCurrentRow), 3);
    EXPECT_EQ(modelNumber(kIdDelayPs), 5);
  }
}

// Bit numbers: port 1's 1-14, port 2's 17-30, with both ports 15 and 16 the last row of
// port 1; a number of no row is refused and the row stays.
TEST(DigoutTable, BitNumbersSelectTheirRows) {
  struct Case {
    const char* port;
    int rows;
    std::vector<std::pair<int, int>> bits;  // bit -> row, 0 refused
  };
  const std::vector<Case> cases = {
      {"1", 14, {{1, 1}, {14, 14}, {15, 0}, {17, 0}, {0, 0}}},
      {"2", 14, {{17, 1}, {30, 14}, {1, 1}, {16, 0}, {31, 0}}},
      {"BOTH", 28, {{14, 14}, {15, 14}, {16, 14}, {17, 15}, {20, 18}, {30, 28}, {31, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + c.port);
    const std::string port = std::string(":DIG:PORT ") + c.port;
    InstrumentScreen s({port.c_str()});
    s->keys({33});
    s->runUntilIdle();
    ASSERT_EQ(LISTCTRL_GetItemCount(table(*s)), c.rows);
    for (const auto& [bit, row] : c.bits) {
      ASSERT_EQ(setModel(kIdCurrentRow, 5), 0);
      EXPECT_EQ(setModel(kIdEditBit, bit), row == 0 ? 115 : 0) << bit;
      EXPECT_EQ(modelNumber(kIdCurrentRow), row == 0 ? 5 : row) << bit;
      // The row shows the number that selects it.
      if (row != 0 && bit != 15 && bit != 16 && !(std::string(c.port) == "2" && bit < 17)) {
        EXPECT_EQ(modelText(kIdEditBit), std::to_string(bit));
      }
    }
  }
}

// "Edit\nBit" 20 with both ports: row 18 is current and the table has the focus; its
// Enable cell toggled and applied changes the instrument's line 18.
TEST(DigoutTable, EditBitThenEnableAndApply) {
  InstrumentScreen s({":DIG:PORT BOTH", ":DIG:VOLT:MOD COMM", ":DIG:DEL:MOD COMM"});
  const std::string before = podLine(*s, 18);
  s->keys({33});
  editBit(*s, "20");
  EXPECT_EQ(modelNumber(kIdCurrentRow), 18);
  EXPECT_EQ(tableField(*s, "current"), 18);
  EXPECT_TRUE(s->focused() && s->focused()->id == kTableId);
  EXPECT_EQ(screenWidget(*s, kMenuId)->field("sel"), 1);
  EXPECT_FALSE(screenWidget(*s, 256)) << "the bit editor is closed";
  s->keys({13, kKnob, 13});
  s->runUntilIdle();
  EXPECT_EQ(podLine(*s, 18), before) << "nothing goes out before Apply";
  s->keys({32});
  s->runUntilIdle();
  const std::string after = podLine(*s, 18);
  EXPECT_NE(lastField(after), lastField(before));
  EXPECT_EQ(after.substr(0, after.rfind(',')), before.substr(0, before.rfind(',')));
}

// The cells' ranges: a refusal shows the out-of-range notice for 2 seconds, answers 115
// and leaves the row as it was.
TEST(DigoutTable, CellRangesAndTheRefusalNotice) {
  InstrumentScreen s({":DIG:PORT BOTH"}, true);
  s->keys({33});
  s->runUntilIdle();
  ASSERT_EQ(setModel(kIdCurrentRow, 2), 0);
  struct Case {
    unsigned short id;
    double value;
    bool taken;
  };
  const Case cases[] = {
      {kIdLow, -2, true},      {kIdLow, 1.5, true},      {kIdLow, -2.1, false},    {kIdLow, 1.6, false},
      {kIdHigh, 2, true},      {kIdHigh, -1.5, true},    {kIdHigh, 2.1, false},    {kIdHigh, -1.6, false},
      {kIdDelayPs, 2000, true}, {kIdDelayPs, -2000, true}, {kIdDelayPs, 2001, false}, {kIdDelayPs, -2001, false},
      {kIdDelayPs, 10.5, false}, {kIdEnable, 1, true},     {kIdEnable, 2, false},    {9000, 1, false},
      {kIdCurrentRow, 29, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " = " + std::to_string(c.value));
    const double was = modelNumber(c.id);
    NoticeWatch watch(*s);
    const int strip = s->pixel(150, 10);
    EXPECT_EQ(setModel(c.id, c.value), c.taken ? 0 : 115);
    if (c.id != 9000) {
      EXPECT_EQ(modelNumber(c.id), c.taken ? c.value : was);
    }
    if (c.taken) {
      EXPECT_TRUE(watch.waits.empty());
    } else {
      EXPECT_EQ(watch.waited(), 2000u);
      ASSERT_FALSE(watch.strip.empty());
      for (const int during : watch.strip) EXPECT_NE(during, strip) << "the notice is drawn over the title";
      EXPECT_EQ(s->pixel(150, 10), strip) << "and the title is back after it";
    }
  }
  // Without a current row no cell is written.
  ASSERT_EQ(setModel(kIdCurrentRow, 0), 0);
  EXPECT_EQ(setModel(kIdLow, 0), 115);
}

// 2001 ps typed into a delay cell: the notice, and the row keeps its delay.
TEST(DigoutTable, TypedDelayOutOfRangeIsRefused) {
  InstrumentScreen s({":DIG:PORT BOTH", ":DIG:VOLT:MOD COMM", ":DIG:DEL:MOD SEP"}, true);
  s->keys({33});
  editBit(*s, "2");
  ASSERT_EQ(tableField(*s, "column"), 3);
  const std::string before = podLine(*s, 2);
  NoticeWatch watch(*s);
  s->keys({13});
  s->type("2001");
  s->keys({13, 13});
  s->runUntilIdle();
  EXPECT_EQ(watch.waited(), 2000u);
  EXPECT_EQ(modelNumber(kIdDelayPs), 0);
  s->keys({32});
  s->runUntilIdle();
  EXPECT_EQ(podLine(*s, 2), before);
}

// The instrument keeps seconds, the panel shows and takes whole picoseconds.
TEST(DigoutTable, DelaysArePicosecondsOnThePanelAndSecondsOnTheInstrument) {
  InstrumentScreen s({":DIG:PORT 1", ":DIG:DEL:MOD SEP", ":DIG:BIT1:DEL 1e-10"});
  EXPECT_EQ(s->scpi(":SYST:ERR?"), "0, No error");
  s->keys({33});
  s->runUntilIdle();
  ASSERT_EQ(setModel(kIdCurrentRow, 1), 0);
  EXPECT_EQ(modelText(kIdDelayPs), "+100");
  EXPECT_EQ(modelNumber(kIdDelayPs), 100);
  ASSERT_EQ(setModel(kIdCurrentRow, 2), 0);
  ASSERT_EQ(setModel(kIdDelayPs, 150), 0);
  ASSERT_EQ(setModel(kIdCurrentRow, 3), 0);
  ASSERT_EQ(setModel(kIdDelayPs, 2000), 0);
  s->keys({32});
  s->runUntilIdle();
  EXPECT_EQ(podLine(*s, 1).substr(0, podLine(*s, 1).find(',')), "1e-10");
  EXPECT_EQ(podLine(*s, 2).substr(0, podLine(*s, 2).find(',')), "1.5e-10");
  EXPECT_EQ(podLine(*s, 3).substr(0, podLine(*s, 3).find(',')), "2e-09");
  EXPECT_EQ(modelNumber(kIdDelayPs), 2000) << "the draft keeps its picoseconds after Apply";
}

// "Reset\nTable": No keeps the draft; Yes writes 1213 and reads the table anew.
TEST(DigoutTable, ResetAsksFirst) {
  InstrumentScreen s({":DIG:PORT 1"});
  s->keys({33});
  s->runUntilIdle();
  ASSERT_EQ(setModel(kIdCurrentRow, 1), 0);
  ASSERT_EQ(setModel(kIdLow, -1), 0);
  s->keys({34});
  s->runUntilIdle();
  const auto box = s->widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, 112);
  EXPECT_EQ(box->y0, 57);
  EXPECT_TRUE(box->focus);
  s->clearCalls();
  s->keys({13});  // No is selected first
  s->runUntilIdle();
  EXPECT_FALSE(s->widgetOfType("MESSAGEBOX"));
  EXPECT_TRUE(s->fw().sets(kAttReset).empty());
  ASSERT_EQ(setModel(kIdCurrentRow, 1), 0);
  EXPECT_EQ(modelNumber(kIdLow), -1);
  EXPECT_TRUE(s->focused() && s->focused()->type == "MENU");

  s->keys({34, kLeft, 13});
  s->runUntilIdle();
  ASSERT_EQ(s->fw().sets(kAttReset).size(), 1u);
  ASSERT_NE(table(*s), 0);
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Digital Pattern", "Table"}));
  ASSERT_EQ(setModel(kIdCurrentRow, 1), 0);
  EXPECT_EQ(modelNumber(kIdLow), 0) << "the reset table read anew";
}

// 205 after a remote session: the table view reads the instrument's table anew (edits
// not applied are gone) under the same title; the control view shows the new modes.
TEST(DigoutTable, ReloadReadsTheInstrumentAnew) {
  InstrumentScreen s({":DIG:PORT 1", ":DIG:VOLT:MOD COMM"});
  s->keys({33});
  s->runUntilIdle();
  ASSERT_EQ(setModel(kIdCurrentRow, 2), 0);
  ASSERT_EQ(setModel(kIdLow, -1.5), 0);
  s->scpi(":DIG:BIT2:LOW 1");
  sendToScreen(*s, 205);
  s->runUntilIdle();
  ASSERT_NE(table(*s), 0);
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Digital Pattern", "Table"}));
  ASSERT_EQ(setModel(kIdCurrentRow, 2), 0);
  EXPECT_EQ(modelNumber(kIdLow), 1);
  s->keys({8});
  s->runUntilIdle();
  s->scpi(":DIG:VOLT:MOD SEP");
  sendToScreen(*s, 205);
  s->runUntilIdle();
  const auto f = controls(*s);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[1].field("sel"), 1);
  EXPECT_FALSE(screen_rig::fieldEnabled(f[4]));
}

// A reset the instrument refuses leaves the table and its draft as they are.
TEST(DigoutTable, RefusedResetLeavesTheTable) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), {1055, 1060}, {});
  rig.fw().set(1278, screen_rig::u8(1));
  rig.fw().set(1197, screen_rig::u16(0));
  rig.fw().set(1198, screen_rig::u8(1));
  for (const std::uint16_t id : {1199, 1207, 1210}) rig.fw().set(id, screen_rig::u16(0));
  for (const std::uint16_t id : {1206, 1208, 1209}) rig.fw().set(id, screen_rig::f64(0));
  screen_rig::FakeFirmware::Table t;
  t.itemSize = DigPodRow::kSize;
  t.bytes.assign(14 * DigPodRow::kSize, 0);
  rig.fw().tables[9] = t;
  rig.fw().refuseSet(kAttReset, 18);
  rig.start();
  rig.keys({136});
  rig.runUntilIdle();
  rig.keys({34});
  rig.runUntilIdle();
  rig.keys({33});
  rig.runUntilIdle();
  const WM_HWIN before = table(rig);
  ASSERT_NE(before, 0);
  ASSERT_EQ(LISTCTRL_GetItemCount(before), 14);
  ASSERT_EQ(setModel(kIdCurrentRow, 4), 0);
  ASSERT_EQ(setModel(kIdHigh, 1.25), 0);
  rig.keys({34, kLeft, 13});
  rig.runUntilIdle();
  EXPECT_EQ(rig.fw().sets(kAttReset).size(), 1u);
  EXPECT_EQ(table(rig), before);
  EXPECT_EQ(modelNumber(kIdHigh), 1.25);
}

}  // namespace
}  // namespace digout_test

// A full page of the sequence table repainted on the LCD (titles, 8 rows of 4 cells, the
// highlighted cell and the scroll bar), beside BM_MemsetFrame (draw_bench.cpp) in the
// same run: run with --benchmark_filter='MemsetFrame|SequenceTable'.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "gui/shell/ListCtrl.h"
#include "gui/shell/bench/bench_lcd.h"

namespace {

// The current-row attribute round-trips through this variable: the table writes it with setRow and
// reads it with getRow.
std::uint32_t row = 1;

int setRow(unsigned short, S_GenAtt* v) {
  row = v->Value<std::uint32_t>();
  return 0;
}

// Fills the value as an unsigned 32-bit attribute, the type setRow reads back.
int getRow(unsigned short, S_GenAtt* v) {
  v->Clear();
  v->SetTag(kGenAttU32);
  v->SetValue(row);
  return 0;
}

// Writes each cell's text into consecutive slots of TextSize bytes, at most four columns; e.g. row
// 3 gives 3, 103, 30 and 1.
void rowTexts(const LCCOLUMN* columns, char* texts, int count) {
  const std::uint32_t values[] = {row, row + 100, 10 * row, row % 2};
  for (int c = 0; c < count && c < 4; ++c) {
    // snprintf is bounded by the column's TextSize, so a long number is cut off instead of
    // spilling into the next slot.
    std::snprintf(texts, static_cast<std::size_t>(columns[c].TextSize), "%u", values[c]);
    texts += columns[c].TextSize;
  }
}

const char* const kJump[] = {"0", "1", nullptr};
const LCCOLUMN kColumns[] = {
    {"Step", 37, 6, 2056, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Segment\nNumber", 56, 10, 2057, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Repeat\nCount", 64, 10, 2058, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Jump\nFlag", 46, 10, 2059, LCCOLUMN_FLAG_CHOICE, kJump},
};
const LCHEADER kHeader{kColumns, 4,       22,       12,      2,      2056,   -1,
                       0x13,     nullptr, rowTexts, nullptr, setRow, getRow, nullptr};

void BM_SequenceTablePage(benchmark::State& state) {
  bench::Lcd lcd;
  // A selected row 12 of 40 and the focus make the page paint the highlighted cell and the scroll
  // bar; the first GUI_Exec paints once before timing starts.
  const WM_HWIN table = LISTCTRL_CreateAsChild(&kHeader, 8, 27, 240, 150, 0, 700, WM_CF_SHOW);
  LISTCTRL_SetItemCount(table, 40);
  LISTCTRL_SelItem(table, 12);
  WM_SetFocus(table);
  GUI_Exec();
  for (auto _ : state) {
    // Each iteration invalidates the whole table and runs the kit, so one pass is one full page
    // repaint.
    WM_InvalidateWindow(table);
    GUI_Exec();
    benchmark::ClobberMemory();
  }
  WM_DeleteWindow(table);
}
BENCHMARK(BM_SequenceTablePage);

}  // namespace

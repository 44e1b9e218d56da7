// What a repaint costs: a whole-screen fill and a screen full of text, each beside a
// memset of the frame's 76,800 bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/guikit/GUI.h"
#include "gui/shell/bench/bench_lcd.h"
#include "gui/shell/bench/frame_memset.h"

namespace {

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

void BM_FillScreen(benchmark::State& state) {
  bench::Lcd lcd;
  unsigned c = 0;
  for (auto _ : state) {
    GUI_SetColor(LCD_Index2Color_8666(++c & 0x7F));
    GUI_FillRect(0, 0, 319, 239);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillScreen);

// 18 lines of 53 characters in GUI_Font13B_ASCII, cells painted (normal mode).
void BM_TextScreen(benchmark::State& state) {
  bench::Lcd lcd;
  GUI_SetFont(&GUI_Font13B_ASCII);
  std::vector<std::string> lines;
  for (int l = 0; l < 18; ++l) {
    std::string s;
    for (int i = 0; i < 53; ++i) s += static_cast<char>(33 + (l * 53 + i) % 94);
    lines.push_back(s);
  }
  for (auto _ : state) {
    for (int l = 0; l < 18; ++l) GUI_DispStringAt(lines[static_cast<std::size_t>(l)].c_str(), 1, l * 13);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextScreen);

}  // namespace

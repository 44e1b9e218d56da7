// A full repaint of a screen's window tree (a frame, its client and 38 children that
// fill their rectangles) beside a memset of the frame's 76,800 bytes in the same run.
#include <benchmark/benchmark.h>

#include "platform/guikit/WM.h"
#include "gui/shell/bench/bench_lcd.h"

namespace {

void fills(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  GUI_RECT r;
  WM_GetClientRect(msg->target, &r);
  GUI_SetColor(LCD_Index2Color_8666(static_cast<unsigned>(msg->target) & 0x7F));
  GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
}

void BM_RepaintTreeOf40(benchmark::State& state) {
  bench::Lcd lcd;
  const WM_HWIN frame = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, fills);
  const WM_HWIN client = WM_CreateWindowAsChild(0, 0, 0, 0, frame, WM_CF_SHOW, fills);
  for (int i = 0; i < 38; ++i)
    WM_CreateWindowAsChild((i % 4) * 80, (i / 4) * 24, 78, 22, client, WM_CF_SHOW, fills);
  GUI_Exec();
  for (auto _ : state) {
    WM_InvalidateWindow(frame);
    GUI_Exec();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RepaintTreeOf40);

}  // namespace

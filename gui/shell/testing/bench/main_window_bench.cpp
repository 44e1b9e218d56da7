// The main window as a user sees it, on the real executor of the simulated instrument: a
// full repaint (header, empty work area, status bar with its groups) beside a memset of
// the frame's 76,800 bytes, and the idle GUI step (nothing to do) beside an empty poll()
// system call, each pair in the same run.
#include <benchmark/benchmark.h>
#include <poll.h>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/Header.h"
#include "gui/shell/bench/frame_memset.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/WM.h"

namespace {

void BM_FrameMemset(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_FrameMemset);

// The GUI started as at power-up, its first picture painted; the harness's record of the
// text drawn is off, as in arbmain.
struct StartedGui {
  StartedGui() {
    guikit::setTextLog(false);
    gui.startup();
    DT_SetEnable(1);
    gui.step();
  }
  found3::TempTree root;
  GuiHarness gui{root.dir()};
};

void BM_MainWindowRepaint(benchmark::State& state) {
  StartedGui started;
  for (auto _ : state) {
    WM_InvalidateWindow(WM_GetDesktopWindow());
    GUI_Exec();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MainWindowRepaint)->Unit(benchmark::kMicrosecond);

void BM_EmptyPollCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(::poll(nullptr, 0, 0));
}
BENCHMARK(BM_EmptyPollCall);

void BM_IdleGuiStep(benchmark::State& state) {
  StartedGui started;
  CGUICtrl& gui = started.gui.gui();
  for (auto _ : state) benchmark::DoNotOptimize(gui.poll());
}
BENCHMARK(BM_IdleGuiStep);

}  // namespace

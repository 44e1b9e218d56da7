// Filling the whole screen through the frame-buffer driver, beside a plain memset of the
// same 76,800 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/bench/frame_memset.h"
#include "gui/shell/panel/fbdev.h"
#include "platform/lcd_format.h"
#include "platform/sim_frame_buffer.h"

namespace {

// Baseline: a plain memset over one frame's bytes, for comparison with the driver's full-screen
// fill below.
void BM_FillScreenMemset(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_FillScreenMemset);

// The driver writes into a simulated frame buffer, installed as the device for this scope, under a
// temporary root; the benchmark is skipped if fbdev_init fails.
void BM_FillScreenDriver(benchmark::State& state) {
  found3::ScopedRoot root;
  platform::SimFrameBuffer fb;
  platform::ScopedFrameBufferDevice scope(fb);
  if (fbdev_init() != 0) {
    state.SkipWithError("no frame buffer");
    return;
  }
  // The index changes on every iteration and wraps after 255, so no two fills in a row write the
  // same value.
  std::uint8_t index = 0;
  for (auto _ : state) {
    fbdev_fill_rect(0, 0, platform::lcd::kWidth, platform::lcd::kHeight, ++index);
    // Keeps the compiler from dropping the frame writes as unused.
    benchmark::ClobberMemory();
  }
  // Each iteration fills the whole screen, so the bytes processed are iterations times
  // kFrameBytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * platform::lcd::kFrameBytes);
  fbdev_close();
}
BENCHMARK(BM_FillScreenDriver);

}  // namespace

// The wave composer's update on the real executor of the simulated instrument: a
// 1,000,000-point composition run by "Update Segment" on the panel (the composer's loop,
// the attribute bridge and the progress text painted on the LCD) beside the same
// composition driven directly through the executor's front-panel door (1195 written with
// the count read back, no GUI) on the same instrument, each in points per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/Header.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/TextLog.h"

namespace {

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint16_t kAttUpdate = 1195;
constexpr std::uint32_t kNoComposition = 0xFFFFFFFFu;

// The arbitrary mode with a segment of the composition's length, as at power-up
// otherwise; the harness's record of the text drawn is off, as in arbmain.
struct Instrument {
  Instrument() {
    guikit::setTextLog(false);
    gui.scpi(":FUNC:MODE USER;:TRAC:DEF 1," + std::to_string(kPoints) + ";:TRAC:SEL 1;:COMP:POINT " +
             std::to_string(kPoints));
  }
  bool finished() { return gui.scpi(":COMP:UPD?;:SYST:ERR?") == "4294967295;0, No error"; }
  found3::TempTree root;
  GuiHarness gui{root.dir()};
};

void PerPoint(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints);
}

std::uint16_t writeCount(std::uint32_t count) {
  _ALL_TYPE_ value{};
  value.ulVal = count;
  S_SetAttArgs args;
  args.cmdId = kAttUpdate;
  args.values = &value;
  args.count = 1;
  return dev_SetAttribute(&args);
}

std::uint32_t readCount() {
  S_GenAtt answer;
  answer.Clear();
  S_GetAttArgs args;
  args.cmdId = kAttUpdate;
  args.atts = &answer;
  args.nAtts = 1;
  if (dev_GetAttribute(&args) != 0) return kNoComposition;
  return answer.Value<std::uint32_t>();
}

// The composition as a remote program would drive it, without the panel.
void BM_ComposeDirect(benchmark::State& state) {
  Instrument inst;
  for (auto _ : state) {
    std::uint32_t count = 0;
    while (writeCount(count) == 0) {
      const std::uint32_t next = readCount();
      if (next == kNoComposition || next <= count) break;
      count = next;
    }
  }
  if (!inst.finished()) state.SkipWithError("the composition did not end");
  PerPoint(state);
}
BENCHMARK(BM_ComposeDirect)->Unit(benchmark::kMillisecond);

// "Update Segment" pressed in the open composer: one GUI step runs the whole loop.
void BM_ComposeThroughPanel(benchmark::State& state) {
  Instrument inst;
  inst.gui.startup();
  DT_SetEnable(1);
  inst.gui.step();
  inst.gui.press({19, 19, 19, 19, 34});  // the column to "Wave Composer", which opens
  if (inst.gui.tree().find("\"Wave Composer window\"") == std::string::npos) {
    state.SkipWithError("the composer did not open");
    return;
  }
  for (auto _ : state) inst.gui.press({33});
  if (!inst.finished()) state.SkipWithError("the composition did not end");
  PerPoint(state);
}
BENCHMARK(BM_ComposeThroughPanel)->Unit(benchmark::kMillisecond);

}  // namespace

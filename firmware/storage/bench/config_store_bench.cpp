// A configuration store (the setup script's 644 queries through the device API and the
// real executor, the two sequence files of 1000 blocks each) beside writing the same
// bytes with one fwrite per line, in the same run. Times in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/bench/StoreBenchRig.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/instrument_paths.h"

namespace {

using storage_bench::kBackup;
using storage_bench::QuietStdio;

constexpr unsigned short kCell = 3;

// A board of revision C, with a few steps in a sequence of each part, so the files hold
// step lines.
struct Rig : storage_bench::StoreBenchRig {
  Rig() : StoreBenchRig(Board()) {
    for (const char* msg : {":INST:SEL 1;:TRAC:DEF 1,192;:SEQ:DEF 0,1,10,0;:SEQ:DEF 1,1,2,0",
                            ":INST:SEL 3;:TRAC:DEF 1,192;:SEQ:DEF 0,1,3,0"}) {
      std::vector<char> answer(256, 0);
      SendToParser(msg, answer.data(), 255);
    }
  }
  static platform::fpga::FactoryIdentity Board() {
    platform::fpga::FactoryIdentity id;
    id.hwVersion = "C";
    return id;
  }

  std::uint16_t store() {
    QuietStdio quiet;  // the log lines of the steps go to /dev/null
    return recall.Store(instr->image(), 1, kBackup, kCell, nullptr);
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

std::vector<std::string> storedLines() {
  std::vector<std::string> lines;
  for (const char* name : {"SETUP.TXT", "SEQ1.TXT", "SEQ2.TXT"}) {
    const std::string text =
        found3::readFile(platform::instrumentPath(std::string(kBackup) + "SETUP3/" + name));
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::size_t next = end == std::string::npos ? text.size() : end + 1;
      lines.push_back(text.substr(at, next - at));
      at = next;
    }
  }
  return lines;
}

void BM_ConfigStore(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    if (rig.store() != 0) state.SkipWithError("the store failed");
  }
  state.counters["bytes"] = static_cast<double>(
      std::filesystem::file_size(platform::instrumentPath(std::string(kBackup) + "SETUP3/SETUP.TXT")));
}
BENCHMARK(BM_ConfigStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SameBytesOneFwritePerLine(benchmark::State& state) {
  Rig& rig = TheRig();
  if (rig.store() != 0) {
    state.SkipWithError("the store failed");
    return;
  }
  const std::vector<std::string> lines = storedLines();
  const std::string path = platform::instrumentPath("/media/storage/BACKUP/PLAIN.TXT");
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (const std::string& l : lines) std::fwrite(l.data(), 1, l.size(), f);
    std::fclose(f);
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_SameBytesOneFwritePerLine)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

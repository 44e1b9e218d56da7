// Store and recall of a whole setup (configuration and waveform memory) with 0, 1, 16 and
// 64 M points in one segment of channels 1 and 2, on the simulated memory, beside writing
// the same bytes as the W files take with one write(2) per 32 bytes (16 words, as the store
// writes them) and with one write(2), in the same run. Run it with TMPDIR on a tmpfs: the
// instrument root is a temporary folder. Counters: the W files' bytes per second, and for
// a store the peak of the bytes below the backup folder (the old archive plus the new one
// in TEMP).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/instrument/CInstrument.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/bench/StoreBenchRig.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "platform/fpga/eeprom_image.h"
#include "platform/instrument_paths.h"

namespace {

using storage_bench::kBackup;
using storage_bench::QuietStdio;

constexpr unsigned short kCell = 2;
constexpr strcOpt_t kAll = 3;

std::uint64_t TreeBytes(const std::string& dir) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  }
  return bytes;
}

// Samples the bytes below the backup folder at every progress report.
class DiskWatch : public IProgressMonitor {
 public:
  explicit DiskWatch(std::string dir) : m_dir(std::move(dir)) {}
  bool OnStartOperation(const OprInf&) override { return look(); }
  bool OnEndOperation() override { return look(); }
  bool OnStartSubProc(double, double) override { return look(); }
  bool OnSubProcProg(double) override { return look(); }
  bool OnOperationErr(unsigned short) override { return true; }
  bool IsCanceled() const override { return false; }
  std::uint64_t peak = 0;

 private:
  bool look() {
    peak = std::max(peak, TreeBytes(m_dir));
    return true;
  }
  std::string m_dir;
};

// An instrument of 64 M points per channel on the simulated FPGA, below a temporary root.
struct Rig : storage_bench::StoreBenchRig {
  Rig() : StoreBenchRig(Board()) {}
  static platform::fpga::FactoryIdentity Board() {
    platform::fpga::FactoryIdentity id;
    id.memoryOption = '2';
    return id;
  }

  // One segment of `points` on channels 1 and 2 (none for 0), filled with a ramp.
  void load(std::uint32_t points) {
    if (points == loaded) return;
    CImageInstr& image = instr->image();
    for (CsegInf& segs : image.m_segInf) segs.initUserTable(4);
    loaded = points;
    if (points == 0) return;
    CDwlAdapter& dwl = image.m_dwlAdapter;
    if (dwl.prepareSegTable(1, 0, 1, 3, &points) != 0 || dwl.prepareDownloadSeg(1, 3, points, DWM_COMBINED) != 0) {
      throw std::runtime_error("segment not defined");
    }
    std::vector<std::uint16_t> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint16_t>(i * 7 & 0x0FFF);
    for (std::uint64_t left = 2ull * points; left > 0;) {
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, block.size()));
      if (dwl.downloadBlock(1, n, block.data(), nullptr) != 0) throw std::runtime_error("download failed");
      left -= n;
    }
    dwl.endDownload(1, DWL_END_LAST);
  }

  std::uint16_t store(IProgressMonitor* monitor = nullptr) {
    QuietStdio quiet;  // the log lines of the steps go to /dev/null
    return recall.Store(instr->image(), kAll, kBackup, kCell, monitor);
  }
  std::uint16_t restore() {
    QuietStdio quiet;  // the log lines of the steps go to /dev/null
    return recall.Restore(instr->image(), kAll, kBackup, kCell, nullptr);
  }

  std::uint32_t loaded = 0xFFFFFFFF;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

std::uint64_t WavBytes(std::uint32_t points) { return 4ull * points; }  // two files of 2 bytes a point

void Points(benchmark::internal::Benchmark* b) {
  for (const std::int64_t m : {0, 1, 16, 64}) b->Arg(m);
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->UseRealTime();
}

std::uint32_t PointsOf(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(0) * 1000000); }

void SetRate(benchmark::State& state, std::uint64_t bytes) {
  state.counters["wav_bytes_per_s"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate);
}

// The rig with a segment of the benchmark's size, stored once in the cell (before a timed
// store the cell holds an archive of the same size); false, with the error given to the
// benchmark, when that store failed.
bool StoredOnce(benchmark::State& state, Rig& rig, std::uint32_t points) {
  rig.load(points);
  if (rig.store() == 0) return true;
  state.SkipWithError("the store failed");
  return false;
}

void BM_StoreAll(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::uint32_t points = PointsOf(state);
  if (!StoredOnce(state, rig, points)) return;
  DiskWatch watch(platform::instrumentPath(kBackup));
  for (auto _ : state) {
    if (rig.store(&watch) != 0) state.SkipWithError("the store failed");
  }
  SetRate(state, WavBytes(points));
  state.counters["peak_disk_MB"] = static_cast<double>(watch.peak) / 1e6;
}
BENCHMARK(BM_StoreAll)->Apply(Points);

void BM_RecallAll(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::uint32_t points = PointsOf(state);
  if (!StoredOnce(state, rig, points)) return;
  for (auto _ : state) {
    if (rig.restore() != 0) state.SkipWithError("the recall failed");
  }
  rig.loaded = 0xFFFFFFFF;  // the recall rebuilt the tables
  SetRate(state, WavBytes(points));
}
BENCHMARK(BM_RecallAll)->Apply(Points);

// The W files' bytes with one write(2) per `piece` bytes (0: one write).
void WriteBytes(benchmark::State& state, std::size_t piece) {
  const std::uint64_t bytes = WavBytes(PointsOf(state));
  const std::string path = platform::instrumentPath("/media/storage/BACKUP/PLAIN.WAV");
  std::vector<char> data(bytes, 'w');
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::size_t step = piece == 0 ? std::max<std::size_t>(data.size(), 1) : piece;
    for (std::uint64_t at = 0; at < bytes; at += step) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(step, bytes - at));
      if (::write(fd, data.data() + at, n) != static_cast<ssize_t>(n)) state.SkipWithError("write failed");
    }
    ::close(fd);
  }
  std::filesystem::remove(path);
  SetRate(state, bytes);
}

void BM_Write32BytePieces(benchmark::State& state) { WriteBytes(state, 32); }
BENCHMARK(BM_Write32BytePieces)->Apply(Points);

void BM_WriteOnce(benchmark::State& state) { WriteBytes(state, 0); }
BENCHMARK(BM_WriteOnce)->Apply(Points);

}  // namespace

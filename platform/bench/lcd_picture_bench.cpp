// The LCD picture of a busy frame (every row different): encoded, and written to the
// instrument root as the simulated LCD writes it, beside zlib's compress2 of the same
// 76,800 bytes at the writer's level.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/instrument_paths.h"
#include "platform/lcd_format.h"
#include "platform/png_writer.h"

namespace {

// A screen full of small detail: 16 colours, no two rows alike.
std::vector<std::uint8_t> busyFrame() {
  std::vector<std::uint8_t> f(platform::lcd::kFrameBytes);
  std::uint32_t seed = 12345;
  for (int y = 0; y < platform::lcd::kHeight; ++y) {
    for (int x = 0; x < platform::lcd::kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      f[y * platform::lcd::kWidth + x] = static_cast<std::uint8_t>(((seed >> 16) & 0x0F) + (y & 0x30));
    }
  }
  return f;
}

std::array<platform::PngColour, 256> lcdPalette() {
  std::array<platform::PngColour, 256> p{};
  for (int i = 0; i < 256; ++i) {
    const auto e = platform::lcd::cmapEntry(platform::lcd::paletteColour(static_cast<std::uint8_t>(i)));
    p[i] = {platform::lcd::displayLevel(e.red), platform::lcd::displayLevel(e.green),
            platform::lcd::displayLevel(e.blue)};
  }
  return p;
}

void BM_LcdFrameCompress2(benchmark::State& state) {
  const auto frame = busyFrame();
  std::vector<Bytef> out(compressBound(frame.size()));
  for (auto _ : state) {
    uLongf n = out.size();
    compress2(out.data(), &n, frame.data(), frame.size(), platform::kPngCompressionLevel);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * platform::lcd::kFrameBytes);
}
BENCHMARK(BM_LcdFrameCompress2)->Unit(benchmark::kMicrosecond);

void BM_LcdPictureEncode(benchmark::State& state) {
  const auto frame = busyFrame();
  const auto palette = lcdPalette();
  for (auto _ : state) {
    auto png = platform::encodeIndexedPng(platform::lcd::kWidth, platform::lcd::kHeight, frame, palette);
    benchmark::DoNotOptimize(png.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * platform::lcd::kFrameBytes);
}
BENCHMARK(BM_LcdPictureEncode)->Unit(benchmark::kMicrosecond);

// The whole write: encoded, then the atomic replace of "/sim/lcd.png" (with its fsync).
void BM_LcdPictureWrite(benchmark::State& state) {
  found3::ScopedRoot root;
  const auto frame = busyFrame();
  const auto palette = lcdPalette();
  const std::string path = platform::instrumentPathForWrite("/sim/lcd.png");
  for (auto _ : state) {
    if (!platform::writeIndexedPng(path, platform::lcd::kWidth, platform::lcd::kHeight, frame, palette)) {
      state.SkipWithError("cannot write the picture");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * platform::lcd::kFrameBytes);
}
BENCHMARK(BM_LcdPictureWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

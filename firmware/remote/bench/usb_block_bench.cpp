// A 1 MB definite-length block through the USB-TMC interface's SetBuffer, from the
// driver stand-in's receive window into a receive buffer that only counts, beside memcpy
// of the same bytes in the same run (bytes_per_second of both rows; their ratio is the
// figure). The stand-in places each slice in the window as the driver would; the
// interface hands the window on without copying.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/CBuffer.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CUsbIntf.h"
#include "platform/usbtmc/usbtmc.h"

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

class CountingBuffer final : public CBuffer {
 public:
  int PrepareBuffer(unsigned long, bufmode_t) override {
    count = 0;
    return 0;
  }
  int WriteBlockToBuffer(const unsigned char* data, unsigned long len) override {
    benchmark::DoNotOptimize(data);
    count += len;
    return 0;
  }
  int EndOfBuffer() override { return 0; }
  void AbortBuffer() override { count = 0; }
  void setDataBufferType(int) override {}
  int GetType() const override { return 0; }
  unsigned long count = 0;
};

const std::string& BlockBytes() {
  static const std::string data = [] {
    std::string d(kBlock, '\0');
    for (std::size_t i = 0; i < kBlock; ++i) d[i] = static_cast<char>(i * 131 % 251);
    return d;
  }();
  return data;
}

void BM_Memcpy1MB(benchmark::State& state) {
  std::vector<char> dst(kBlock);
  const std::string& src = BlockBytes();
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBlock);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Memcpy1MB);

void BM_UsbSetBuffer1MB(benchmark::State& state) {
  platform::usbtmc::Host& host = platform::usbtmc::attachHost();
  CRemIntf manager(
      [](const char*, char* a, unsigned long n) -> long {
        if (n != 0) a[0] = '\0';
        return 0;
      },
      nullptr);
  CUsbIntf usb("Kavor Electronics", "RV5730D", "0000000001", 0x71C35730, nullptr, &manager);
  if (usb.Init() != IF_SUCCESS) {
    state.SkipWithError("the interface does not open");
    return;
  }
  CountingBuffer buffer;
  const std::string message = "#71048576" + BlockBytes();
  char header[64];
  for (auto _ : state) {
    state.PauseTiming();
    host.send(message);
    while ((usb.GetState() & IFC_RECV_MSG) == 0) {
    }
    usb.Read(header, sizeof header);  // the header line the worker queued
    manager.setActIOBuff(&buffer);
    state.ResumeTiming();
    if (usb.SetBuffer(kBlock) != 0 || buffer.count != kBlock) {
      state.SkipWithError("the block did not arrive whole");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
  usb.Close();
  platform::usbtmc::detachHost();
}
BENCHMARK(BM_UsbSetBuffer1MB);

}  // namespace


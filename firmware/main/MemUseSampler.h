#pragma once
// Takes the memory-use text that crash reports name (CInstrument::GetOSMemUseageInfo,
// which runs the process-list tool and may take a good part of a second on a busy
// machine) on a thread of its own: once at start, then every period. The main loop only
// picks the latest text up, so the remote interfaces, the drives and the front panel are
// never left waiting for the tool.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class MemUseSampler {
 public:
  using Sample = std::function<std::string()>;

  // Starts the thread, which calls `sample` at once and then every `period`.
  MemUseSampler(Sample sample, std::chrono::milliseconds period);
  // Stops the thread; a sample being taken is finished first.
  ~MemUseSampler();
  MemUseSampler(const MemUseSampler&) = delete;
  MemUseSampler& operator=(const MemUseSampler&) = delete;

  // True once for each sample taken since the last call; `text` then receives it.
  bool takeNew(std::string& text);

 private:
  void run(const std::stop_token& stop);

  const Sample m_sample;
  const std::chrono::milliseconds m_period;
  std::mutex m_mutex;
  std::condition_variable_any m_wake;  // stop requests
  std::string m_latest;
  std::uint64_t m_taken = 0;  // samples taken
  std::uint64_t m_seen = 0;   // samples handed out by takeNew
  std::jthread m_thread;      // last: started once everything above exists
};

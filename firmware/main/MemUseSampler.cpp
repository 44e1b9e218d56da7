/*
 * Runs the sample function on its own jthread, once at start and then once per period, and hands
 * the newest text to takeNew. One mutex guards the text and both counters. takeNew reports a
 * sample only when the taken count has moved past the seen count.
 */
#include "firmware/main/MemUseSampler.h"

#include <sys/prctl.h>

#include <exception>
#include <utility>

#include "firmware/foundation/Log.h"

MemUseSampler::MemUseSampler(Sample sample, std::chrono::milliseconds period)
    : m_sample(std::move(sample)), m_period(period), m_thread([this](std::stop_token stop) { run(stop); }) {}

MemUseSampler::~MemUseSampler() {
  m_thread.request_stop();  // wakes the wait below
  m_thread.join();
}

bool MemUseSampler::takeNew(std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_seen == m_taken) return false;
  m_seen = m_taken;
  text = m_latest;
  return true;
}

void MemUseSampler::run(const std::stop_token& stop) {
  ::prctl(PR_SET_NAME, "MemUseSampler", 0, 0, 0);  // crash reports name the thread
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!stop.stop_requested()) {
    // The lock is released while sampling, so a slow sample never blocks takeNew.
    lock.unlock();
    std::string text;
    bool taken = false;
    try {
      text = m_sample();
      taken = true;
    } catch (const std::exception& e) {
      LOG_ERR("MemUseSampler::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    } catch (...) {
      LOG_ERR("MemUseSampler::%s() (line %d): unknown exception.\n", __func__, __LINE__);
    }
    lock.lock();
    if (taken) {  // a failed sample keeps the last text
      m_latest = std::move(text);
      ++m_taken;
    }
    // The predicate is always false, so the wait ends only when the period runs out or a stop is
    // requested.
    m_wake.wait_for(lock, stop, m_period, [] { return false; });
  }
}

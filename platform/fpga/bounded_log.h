#pragma once
// An ordered record that keeps the newest entries up to a capacity, so a long-running
// simulated instrument cannot grow without bound. Entries keep their running number.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform::fpga {

template <typename T>
class BoundedLog {
 public:
  explicit BoundedLog(std::size_t capacity = 1u << 20) : capacity_(capacity == 0 ? 1 : capacity) {}

  void push(T entry) {
    entries_.push_back(std::move(entry));
    ++total_;
    while (entries_.size() > capacity_) {
      entries_.pop_front();
      ++dropped_;
    }
  }
  void clear() {
    entries_.clear();
    dropped_ = 0;
  }
  void setCapacity(std::size_t capacity) {
    capacity_ = capacity == 0 ? 1 : capacity;
    while (entries_.size() > capacity_) {
      entries_.pop_front();
      ++dropped_;
    }
  }
  std::vector<T> snapshot() const { return {entries_.begin(), entries_.end()}; }
  std::size_t size() const { return entries_.size(); }
  // Entries pushed since construction, and entries lost to the capacity since the last clear.
  std::uint64_t total() const { return total_; }
  std::uint64_t dropped() const { return dropped_; }
  const std::deque<T>& entries() const { return entries_; }

 private:
  std::size_t capacity_;
  std::deque<T> entries_;
  std::uint64_t total_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace platform::fpga

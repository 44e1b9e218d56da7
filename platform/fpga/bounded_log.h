#pragma once
// An ordered record that keeps the newest entries up to a capacity, so a long-running
// simulated instrument cannot grow without bound. Entries keep their running number.
//
// The entries live in a ring that grows up to the capacity and is then overwritten
// oldest first, so a full record costs one assignment per entry (no allocation). It
// iterates from the oldest to the newest entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace platform::fpga {

template <typename T>
class BoundedLog {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const BoundedLog* log, std::size_t index) : log_(log), index_(index) {}
    reference operator*() const { return (*log_)[index_]; }
    pointer operator->() const { return &(*log_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++index_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const BoundedLog* log_ = nullptr;
    std::size_t index_ = 0;
  };

  explicit BoundedLog(std::size_t capacity = 1u << 20) : capacity_(capacity == 0 ? 1 : capacity) {}

  void push(T entry) { emplace(std::move(entry)); }
  // Builds the entry in its place from the arguments of one of T's initialisers.
  template <typename... Args>
  void emplace(Args&&... args) {
    ++total_;
    if (ring_.size() < capacity_) {
      ring_.push_back(T{std::forward<Args>(args)...});
      return;
    }
    ring_[head_] = T{std::forward<Args>(args)...};
    head_ = head_ + 1 == ring_.size() ? 0 : head_ + 1;
    ++dropped_;
  }
  // Pushes make(0) .. make(n - 1) in order, as n calls of push would (entries that
  // would be pushed out by later ones of the same run are not made at all).
  template <typename Make>
  void pushRun(std::size_t n, Make&& make) {
    std::size_t i = 0;
    if (n > capacity_) {
      i = n - capacity_;  // counted as pushed and at once pushed out again
      total_ += i;
      dropped_ += i;
    }
    while (i < n && ring_.size() < capacity_) {
      ring_.push_back(make(i++));
      ++total_;
    }
    while (i < n) {
      const std::size_t chunk = std::min(n - i, ring_.size() - head_);
      T* dst = ring_.data() + head_;
      for (std::size_t k = 0; k < chunk; ++k) dst[k] = make(i + k);
      head_ = head_ + chunk == ring_.size() ? 0 : head_ + chunk;
      total_ += chunk;
      dropped_ += chunk;
      i += chunk;
    }
  }
  void clear() {
    ring_.clear();
    head_ = 0;
    dropped_ = 0;
  }
  void setCapacity(std::size_t capacity) {
    capacity_ = capacity == 0 ? 1 : capacity;
    if (head_ == 0 && ring_.size() <= capacity_) return;
    std::vector<T> kept;
    const std::size_t keep = ring_.size() < capacity_ ? ring_.size() : capacity_;
    kept.reserve(keep);
    for (std::size_t i = ring_.size() - keep; i < ring_.size(); ++i) kept.push_back(std::move(at(i)));
    dropped_ += ring_.size() - keep;
    ring_ = std::move(kept);
    head_ = 0;
  }
  std::vector<T> snapshot() const { return {begin(), end()}; }
  std::size_t size() const { return ring_.size(); }
  bool empty() const { return ring_.empty(); }
  // Entries pushed since construction, and entries lost to the capacity since the last clear.
  std::uint64_t total() const { return total_; }
  std::uint64_t dropped() const { return dropped_; }
  // The entries, oldest first.
  const BoundedLog& entries() const { return *this; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, ring_.size()}; }
  // The i-th entry from the oldest.
  const T& operator[](std::size_t i) const { return ring_[slot(i)]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[ring_.size() - 1]; }

 private:
  std::size_t slot(std::size_t i) const {
    const std::size_t s = head_ + i;
    return s < ring_.size() ? s : s - ring_.size();
  }
  T& at(std::size_t i) { return ring_[slot(i)]; }

  std::size_t capacity_;
  std::vector<T> ring_;
  std::size_t head_ = 0;  // the oldest entry once the ring is full
  std::uint64_t total_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace platform::fpga

#pragma once
// First-in first-out queue of the firmware: the commands of one message, the parser's
// text commands.
//
// The first 16 elements live in a ring inside the object, so a short message needs no
// heap. The 17th element moves the whole queue into a heap deque, which then holds the
// queue's elements for the rest of its life (also when it becomes empty).
// T must be default-constructible and copyable. No lock: one thread at a time.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

template <typename T>
class TCQUEUEOF {
 public:
  static constexpr uint32_t kRingSize = 16;

  TCQUEUEOF() = default;
  TCQUEUEOF(const TCQUEUEOF& other)
      : m_ring(other.m_ring),
        m_head(other.m_head),
        m_count(other.m_count),
        m_deque(other.m_deque ? std::make_unique<std::deque<T>>(*other.m_deque) : nullptr) {}
  TCQUEUEOF& operator=(const TCQUEUEOF& other) {
    if (this != &other) {
      TCQUEUEOF copy(other);
      swap(copy);
    }
    return *this;
  }
  TCQUEUEOF(TCQUEUEOF&&) noexcept = default;
  TCQUEUEOF& operator=(TCQUEUEOF&&) noexcept = default;
  ~TCQUEUEOF() = default;

  // Appends a copy at the back. Always 0.
  long AppendItem(T item) {
    if (m_deque) {
      m_deque->push_back(std::move(item));
    } else if (m_count < kRingSize) {
      m_ring[(m_head + m_count) % kRingSize] = std::move(item);
      ++m_count;
    } else {
      auto d = std::make_unique<std::deque<T>>();
      for (uint32_t i = 0; i < m_count; ++i) d->push_back(m_ring[(m_head + i) % kRingSize]);
      d->push_back(std::move(item));
      m_deque = std::move(d);
      m_count = 0;
      m_head = 0;
    }
    return 0;
  }

  // A copy of the front element; a default element when the queue is empty.
  T ReadData() const {
    if (m_deque) return m_deque->empty() ? T{} : m_deque->front();
    return m_count != 0 ? m_ring[m_head] : T{};
  }

  // Removes the front element; nothing on an empty queue.
  void Delete() {
    if (m_deque) {
      if (!m_deque->empty()) m_deque->pop_front();
      return;
    }
    if (m_count == 0) return;
    m_ring[m_head] = T{};  // drop what the element holds
    --m_count;
    m_head = (m_count == 0) ? 0 : (m_head + 1) % kRingSize;
  }

  // Number of elements.
  uint32_t GetSize() const { return m_deque ? static_cast<uint32_t>(m_deque->size()) : m_count; }

  // True once the queue has moved to the heap.
  bool UsesHeap() const { return m_deque != nullptr; }

  void swap(TCQUEUEOF& other) noexcept {
    std::swap(m_ring, other.m_ring);
    std::swap(m_head, other.m_head);
    std::swap(m_count, other.m_count);
    std::swap(m_deque, other.m_deque);
  }

 private:
  std::array<T, kRingSize> m_ring{};
  uint32_t m_head = 0;
  uint32_t m_count = 0;
  std::unique_ptr<std::deque<T>> m_deque;
};

#pragma once
// A plain resizable heap array (bytes, doubles, pairs of doubles, pattern items).
// Elements are trivially copyable: a resize that keeps the contents copies bytes.
// No bound checks on element access. No lock: one thread at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class CTArray {
  static_assert(std::is_trivially_copyable_v<T>, "CTArray copies its elements bytewise");

 public:
  CTArray() = default;
  // n elements with undefined contents; n = 0 gives an empty array. A failed allocation
  // throws std::bad_alloc.
  explicit CTArray(uint32_t n) {
    if (n > 0) {
      m_data.reset(new T[n]);
      m_length = n;
    }
  }
  CTArray(const CTArray& other) : CTArray(other.m_length) {
    if (m_length > 0) std::memcpy(m_data.get(), other.m_data.get(), sizeof(T) * m_length);
  }
  CTArray& operator=(const CTArray& other) {
    if (this != &other) {
      CTArray copy(other);
      std::swap(m_data, copy.m_data);
      std::swap(m_length, copy.m_length);
    }
    return *this;
  }
  CTArray(CTArray&& other) noexcept
      : m_data(std::move(other.m_data)), m_length(std::exchange(other.m_length, 0)) {}
  CTArray& operator=(CTArray&& other) noexcept {
    m_data = std::move(other.m_data);
    m_length = std::exchange(other.m_length, 0);
    return *this;
  }
  virtual ~CTArray() = default;

  uint32_t Length() const { return m_length; }

  T& operator[](int i) { return m_data[static_cast<std::size_t>(i)]; }
  const T& operator[](int i) const { return m_data[static_cast<std::size_t>(i)]; }

  T* DatPtr(uint32_t i) { return m_data.get() + i; }
  const T* DatPtr(uint32_t i) const { return m_data.get() + i; }

  // Changes the length to n. With keep, the first min(old, n) elements stay at the
  // front. n equal to the length does nothing. A failed allocation leaves the old block
  // (keep) or an empty array (no keep). Never throws.
  void Resize(uint32_t n, bool keep) noexcept {
    if (n == m_length) return;
    if (!keep) {
      m_data.reset();
      m_length = 0;
    }
    if (n > 0) {
      std::unique_ptr<T[]> block(new (std::nothrow) T[n]);
      if (!block) return;
      if (keep && m_length > 0) {
        std::memcpy(block.get(), m_data.get(), sizeof(T) * std::min(m_length, n));
      }
      m_data = std::move(block);
    } else {
      m_data.reset();
    }
    m_length = n;
  }

 private:
  std::unique_ptr<T[]> m_data;
  uint32_t m_length = 0;
};

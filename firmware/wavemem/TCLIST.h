#pragma once
// A doubly linked list of entries whose nodes come from a node pool shared by all lists
// of one owner, so that adding a step never calls the heap. The pool lays its nodes out
// in at most four sub-arrays: the first is allocated when the pool is sized, the others
// when a node of theirs is first needed; with allocate-on-demand they are freed again
// whenever every node of the pool is back.
//
// Insertions copy the entry into a node and answer an error row: 0, 28 ("memory
// allocation error") when the list holds 0xFFFF entries, has no pool or the pool has no
// node left, 117 ("assertion failed") when the list is found inconsistent. The entry
// type provides operator==(std::uint16_t) (its key) and operator=(std::uint16_t) (0
// gives the all-zero entry).
//
// A pool's Reset makes every node available again without touching the lists that still
// point into it: their owner empties them (Clear) before using them again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

template <class T>
class TCLIST {
 public:
  static constexpr std::uint16_t kRowOk = 0;
  static constexpr std::uint16_t kRowNoMemory = 28;
  static constexpr std::uint16_t kRowAssertion = 117;
  static constexpr std::uint16_t kMaxEntries = 0xFFFF;

  struct NODE {
    NODE* next = nullptr;
    NODE* prev = nullptr;
    T data{};
  };

  class NodesPool {
   public:
    static constexpr std::size_t kSubArrays = 4;

    NodesPool() = default;
    virtual ~NodesPool() { DeallocNodes(); }
    NodesPool(const NodesPool&) = delete;
    NodesPool& operator=(const NodesPool&) = delete;

    // n / 4.0 + 1.0, truncated: the length of every sub-array but a shorter last one.
    static std::uint32_t CalcSubArrayMaxLen(std::uint32_t n) {
      return static_cast<std::uint32_t>(static_cast<double>(n) / 4.0 + 1.0);
    }

    // Frees what the pool held and lays out n nodes. With `preallocate` every sub-array
    // is allocated now and kept; otherwise only the first, and allocate-on-demand is on.
    void AllocNodes(std::uint32_t n, bool preallocate) {
      DeallocNodes();
      m_allocOnDemand = !preallocate;
      if (n == 0) return;
      const std::uint32_t maxLen = CalcSubArrayMaxLen(n);
      std::uint32_t laidOut = 0;
      for (std::size_t k = 0; k < kSubArrays && laidOut < n; ++k) {
        const std::uint32_t len = std::min(maxLen, n - laidOut);
        m_len[k] = len;
        if (!m_allocOnDemand || k == 0) m_arrays[k] = std::make_unique<NODE[]>(len);
        laidOut += len;
      }
      m_capacity = laidOut;
      m_fresh = laidOut;
    }

    // A node with null links, or null when the pool is exhausted (or a sub-array that
    // is needed cannot be allocated).
    NODE* ObtainNode() {
      NODE* node = nullptr;
      if (m_free != nullptr && m_returned != 0) {
        node = m_free;
        m_free = node->next;
        if (m_free != nullptr) m_free->prev = nullptr;
        --m_returned;
      } else if (m_fresh != 0 && m_fresh <= m_capacity) {
        std::uint32_t i = m_capacity - m_fresh;
        std::size_t k = 0;
        while (k < kSubArrays && i >= m_len[k]) i -= m_len[k++];
        if (k == kSubArrays) return nullptr;
        if (!m_arrays[k]) {
          m_arrays[k].reset(new (std::nothrow) NODE[m_len[k]]());
          if (!m_arrays[k]) return nullptr;
        }
        node = &m_arrays[k][i];
        --m_fresh;
      } else {
        return nullptr;
      }
      node->next = nullptr;
      node->prev = nullptr;
      return node;
    }

    // Takes a node back (last returned, first handed out again). Ignored for a null
    // node or while no node is in use.
    void PutBackNode(NODE* node) {
      if (node == nullptr || IsFull()) return;
      node->next = m_free;
      node->prev = nullptr;
      if (m_free != nullptr) m_free->prev = node;
      m_free = node;
      ++m_returned;
      if (m_allocOnDemand && IsFull()) Reset();
    }

    // Every node available again; with allocate-on-demand sub-arrays 1 to 3 are freed.
    void Reset() {
      m_free = nullptr;
      m_returned = 0;
      m_fresh = m_capacity;
      if (m_allocOnDemand) {
        for (std::size_t k = 1; k < kSubArrays; ++k) m_arrays[k].reset();
      }
    }

    void DeallocNodes() {
      for (std::size_t k = 0; k < kSubArrays; ++k) {
        m_arrays[k].reset();
        m_len[k] = 0;
      }
      m_capacity = 0;
      m_free = nullptr;
      m_returned = 0;
      m_fresh = 0;
    }

    // No node in use.
    bool IsFull() const { return m_returned + m_fresh == m_capacity; }

    std::uint32_t capacity() const { return m_capacity; }
    // Nodes that ObtainNode can still hand out.
    std::uint32_t availableNodes() const { return m_returned + m_fresh; }
    bool allocOnDemand() const { return m_allocOnDemand; }
    std::uint32_t subArrayLen(std::size_t k) const { return k < kSubArrays ? m_len[k] : 0; }
    bool isSubArrayAllocated(std::size_t k) const { return k < kSubArrays && m_arrays[k] != nullptr; }
    // The index of a node of this pool (counting through the sub-arrays), -1 for any
    // other pointer.
    std::int64_t nodeIndex(const NODE* node) const {
      std::int64_t base = 0;
      for (std::size_t k = 0; k < kSubArrays; ++k) {
        const NODE* first = m_arrays[k].get();
        if (first != nullptr && node >= first && node < first + m_len[k]) return base + (node - first);
        base += m_len[k];
      }
      return -1;
    }

   private:
    std::uint32_t m_capacity = 0;
    bool m_allocOnDemand = true;
    std::array<std::uint32_t, kSubArrays> m_len{};
    std::array<std::unique_ptr<NODE[]>, kSubArrays> m_arrays;
    NODE* m_free = nullptr;
    std::uint32_t m_returned = 0;
    std::uint32_t m_fresh = 0;
  };

  TCLIST() = default;
  ~TCLIST() { Clear(); }
  TCLIST(const TCLIST&) = delete;
  TCLIST& operator=(const TCLIST&) = delete;

  // Empties the list (nodes back to its old pool) and attaches `pool`.
  void init(NodesPool* pool) {
    Clear();
    m_pool = pool;
  }

  // Returns every node to the pool (unless the pool has none in use, as after its
  // Reset) and leaves the list empty.
  void Clear() {
    if (m_pool != nullptr && !m_pool->IsFull()) {
      NODE* node = m_head;
      while (node != nullptr) {
        NODE* next = node->next;  // read before the pool may reuse or free the node
        m_pool->PutBackNode(node);
        node = next;
      }
    }
    m_head = m_last = m_cur = nullptr;
    m_count = 0;
  }

  std::uint16_t InsertItemHead(const T& entry) {
    std::uint16_t row = kRowOk;
    NODE* node = newNode(entry, row);
    if (node == nullptr) return row;
    node->next = m_head;
    if (m_head != nullptr) m_head->prev = node;
    m_head = node;
    if (++m_count == 1) m_last = m_cur = node;
    return kRowOk;
  }

  std::uint16_t InsertItemAtEnd(const T& entry) {
    std::uint16_t row = kRowOk;
    NODE* node = newNode(entry, row);
    if (node == nullptr) return row;
    if (m_count == 0 && m_head == nullptr && m_last == nullptr) {
      m_head = m_last = m_cur = node;
    } else if (m_count != 0 && m_head != nullptr && m_last != nullptr) {
      node->prev = m_last;
      m_last->next = node;
      m_last = node;
    } else {
      m_pool->PutBackNode(node);
      return kRowAssertion;
    }
    ++m_count;
    return kRowOk;
  }

  // After the current node; the current pointer stays.
  std::uint16_t InsertItemAfter(const T& entry) {
    if (m_cur == nullptr) return kRowAssertion;
    std::uint16_t row = kRowOk;
    NODE* node = newNode(entry, row);
    if (node == nullptr) return row;
    node->prev = m_cur;
    node->next = m_cur->next;
    if (m_cur->next != nullptr) m_cur->next->prev = node;
    m_cur->next = node;
    if (m_last == m_cur) m_last = node;
    ++m_count;
    return kRowOk;
  }

  // Before the current node; the current pointer stays.
  std::uint16_t InsertItemBefore(const T& entry) {
    if (m_cur == nullptr) return kRowAssertion;
    std::uint16_t row = kRowOk;
    NODE* node = newNode(entry, row);
    if (node == nullptr) return row;
    node->next = m_cur;
    node->prev = m_cur->prev;
    if (m_cur->prev != nullptr) m_cur->prev->next = node;
    m_cur->prev = node;
    if (m_head == m_cur) m_head = node;
    ++m_count;
    return kRowOk;
  }

  // Removes the first node (from the head) whose entry has the key; 0 in every case.
  std::uint16_t Delete(std::uint16_t key) {
    NODE* node = m_head;
    while (node != nullptr && !(node->data == key)) node = node->next;
    if (node == nullptr) return kRowOk;
    if (node->prev != nullptr) node->prev->next = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    if (m_head == node) m_head = node->next;
    if (m_last == node) m_last = node->prev;
    if (m_cur == node) m_cur = nullptr;
    --m_count;
    if (m_pool != nullptr) m_pool->PutBackNode(node);
    return kRowOk;
  }

  // Overwrites the current node's entry (the all-zero entry for null).
  std::uint16_t changeDataItem(const T* entry) {
    if (m_cur == nullptr) return kRowOk;
    if (entry != nullptr) {
      m_cur->data = *entry;
    } else {
      m_cur->data = std::uint16_t{0};
    }
    return kRowOk;
  }

  void setCurPtr() { m_cur = m_head; }
  void resetCurPtr() { m_cur = m_last; }
  void IncCurPtr() {
    if (m_cur != nullptr) m_cur = m_cur->next;
  }
  NODE* getCurPtr() const { return m_cur; }
  NODE* getHeadPtr() const { return m_head; }
  NODE* getLastPtr() const { return m_last; }
  T getCurData() const {
    T e{};
    if (m_cur != nullptr) e = m_cur->data;
    return e;
  }
  NodesPool* NodesPoolPtr() const { return m_pool; }
  std::uint16_t GetSize() const { return m_count; }

  // A copy of the first entry with the key, or the all-zero entry.
  T ReadData(std::uint16_t key) const {
    for (const NODE* node = m_head; node != nullptr; node = node->next) {
      if (node->data == key) return node->data;
    }
    T e{};
    e = std::uint16_t{0};
    return e;
  }

 private:
  NODE* newNode(const T& entry, std::uint16_t& row) {
    if (m_count == kMaxEntries || m_pool == nullptr) {
      row = kRowNoMemory;
      return nullptr;
    }
    NODE* node = m_pool->ObtainNode();
    if (node == nullptr) {
      row = kRowNoMemory;
      return nullptr;
    }
    node->data = entry;
    return node;
  }

  NODE* m_head = nullptr;
  NODE* m_last = nullptr;
  NODE* m_cur = nullptr;
  std::uint16_t m_count = 0;
  NodesPool* m_pool = nullptr;
};

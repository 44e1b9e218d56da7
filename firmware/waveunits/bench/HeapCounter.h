#pragma once
// Heap use of a benchmarked call: the program's operator new and delete count the bytes
// allocated, and the peak of the bytes held, between start() and stop() (all threads).
#include <cstddef>

namespace heap_counter {

struct Figures {
  std::size_t allocated = 0;  // bytes of every allocation
  std::size_t peak = 0;       // most bytes held at once, counted from start()
};

void start();
Figures stop();

}  // namespace heap_counter

#pragma once
// Hands every sample to a callback; a missing callback counts samples and drops them.
#include <cstdint>

#include "wavgen/core/ISamplesWriter.h"

namespace KavorElectronics::WavGen {

class CGenSampWriter : public ISamplesWriter {
 public:
  using WriteFn = void (*)(uint16_t);

  CGenSampWriter() = default;
  ~CGenSampWriter() override = default;

  void Init(WriteFn write, uint32_t capacity) {
    nWritten_ = 0;
    capacity_ = capacity;
    pfnWrite_ = write != nullptr ? write : &NullWrite;
  }
  void WriteNextSample(uint16_t sample) override {
    pfnWrite_(sample);
    ++nWritten_;
  }
  bool IsFull() const override { return nWritten_ >= capacity_; }
  uint32_t Written() const { return nWritten_; }

  static void NullWrite(uint16_t) {}

 private:
  uint32_t nWritten_ = 0;
  uint32_t capacity_ = 0;
  WriteFn pfnWrite_ = &NullWrite;
};

}  // namespace KavorElectronics::WavGen

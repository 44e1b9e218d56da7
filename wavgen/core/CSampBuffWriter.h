#pragma once
// Fills a bound buffer linearly.
#include <cstdint>

#include "wavgen/core/ISamplesWriter.h"
#include "wavgen/core/SampleWord.h"

namespace KavorElectronics::WavGen {

class CSampBuffWriter : public ISampBuffWriter {
 public:
  CSampBuffWriter() = default;
  ~CSampBuffWriter() override = default;

  void Init(uint16_t* buffer, uint32_t length) override {
    pNext_ = buffer;
    pEnd_ = buffer != nullptr ? buffer + length : nullptr;
  }
  // No fullness test: callers ask IsFull() first.
  void WriteNextSample(uint16_t sample) override { StoreSampleLE(pNext_++, sample); }
  // Also true when no buffer is bound.
  bool IsFull() const override { return pNext_ >= pEnd_; }

 private:
  uint16_t* pNext_ = nullptr;
  uint16_t* pEnd_ = nullptr;
};

}  // namespace KavorElectronics::WavGen

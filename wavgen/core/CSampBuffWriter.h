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

  // Direct writing for fast writers: the samples the bound buffer still takes, and the
  // next n slots (n <= Room()), which the caller fills with StoreSampleLE.
  uint32_t Room() const { return pNext_ < pEnd_ ? static_cast<uint32_t>(pEnd_ - pNext_) : 0; }
  uint16_t* Take(uint32_t n) {
    uint16_t* p = pNext_;
    pNext_ += n;
    return p;
  }

 private:
  uint16_t* pNext_ = nullptr;
  uint16_t* pEnd_ = nullptr;
};

}  // namespace KavorElectronics::WavGen

#pragma once
// Fills a bound buffer in blocks with gaps between them, so that two channels can share
// one buffer block by block. A buffer bound with length L (a sample count) receives L
// samples spread over L + (L / blockLen) x skipLen slots: the writer skips after every
// complete block, the last one included.
#include <cstdint>

#include "wavgen/core/ISamplesWriter.h"
#include "wavgen/core/SampleWord.h"

namespace KavorElectronics::WavGen {

class CSampBlockWriter : public ISampBuffWriter {
 public:
  CSampBlockWriter(uint32_t blockLen, uint32_t skipLen) : blockLen_(blockLen), skipLen_(skipLen) {}
  ~CSampBlockWriter() override = default;

  // Every bound buffer starts a new block.
  void Init(uint16_t* buffer, uint32_t length) override {
    pNext_ = buffer;
    capacity_ = buffer != nullptr ? length : 0;
    nWritten_ = 0;
    inBlock_ = 0;
  }
  void WriteNextSample(uint16_t sample) override {
    StoreSampleLE(pNext_++, sample);
    ++nWritten_;
    if (++inBlock_ == blockLen_) {
      inBlock_ = 0;
      pNext_ += skipLen_;
    }
  }
  bool IsFull() const override { return nWritten_ >= capacity_; }

  uint32_t BlockLen() const { return blockLen_; }
  uint32_t SkipLen() const { return skipLen_; }

 private:
  uint32_t capacity_ = 0;
  uint32_t blockLen_;
  uint32_t skipLen_;
  uint32_t nWritten_ = 0;
  uint16_t* pNext_ = nullptr;
  uint32_t inBlock_ = 0;  // samples of the current block, instead of a division per sample
};

}  // namespace KavorElectronics::WavGen

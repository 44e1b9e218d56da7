#pragma once
// Sample sinks: a script writes the 16-bit samples of a segment into a sink, which decides
// where each sample goes and when it can take no more. Writers never test for fullness
// themselves; callers ask IsFull() before every sample.
#include <cstdint>

namespace KavorElectronics::WavGen {

class ISamplesWriter {
 public:
  virtual ~ISamplesWriter() = default;
  virtual void WriteNextSample(uint16_t sample) = 0;
  virtual bool IsFull() const = 0;
};

// A sink bound to a caller's buffer before each chunk.
class ISampBuffWriter : public ISamplesWriter {
 public:
  ~ISampBuffWriter() override = default;
  virtual void Init(uint16_t* buffer, uint32_t length) = 0;
};

}  // namespace KavorElectronics::WavGen

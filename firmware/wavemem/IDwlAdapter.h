#pragma once
// The download adapter's interface: the IDwlArbMem operations plus the streaming of a
// remote binary block into a segment, two switches and read-back.
#include <cstdint>
#include <cstdio>

#include "firmware/wavemem/IDwlArbMem.h"

class IDwlAdapter : public IDwlArbMem {
 public:
  // Data format: 0 normal, 1 a 14-bit copy of channels 1 and 2 into the digital memory.
  virtual std::uint32_t GetDataFormat() const = 0;
  // 2 for a value other than 0 or 1, 0 unchanged, 1 changed.
  virtual std::uint16_t SetDataFormat(std::uint32_t format) = 0;
  // Memory held in flash: always off.
  virtual std::uint16_t GetArbMemInFlashEn() const = 0;
  virtual std::uint16_t SetArbMemInFlashEn(std::uint16_t flag) = 0;
  // Opens a download of `len` stream words into segment `seg` of channel `chan` (1..5)
  // with a download mode word.
  virtual std::uint16_t StartWrArbMem(std::uint32_t len, std::uint16_t modeWord, std::uint16_t chan,
                                      std::uint16_t seg) = 0;
  // The next `n` words of the stream.
  virtual std::uint16_t WrArbMemBlock(const std::uint16_t* data, std::uint32_t n) = 0;
  // Closes the download.
  virtual std::uint16_t EndWrArbMem() = 0;
  // Drops a download whose stream did not arrive complete: the adapter is idle again
  // (nothing happens while no download is open). Always 0.
  virtual std::uint16_t AbortWrArbMem() = 0;
  // The raw sample file of a channel: none is kept (null).
  virtual std::FILE* GetWavFile(std::uint16_t chan) = 0;
  // Reads `count` points from point `start` of segment `seg` of part 0 or 1 (2 x count
  // words in the hardware's group order) or of the digital data (part 2, zeros).
  virtual std::uint16_t ReadArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t start,
                                      std::uint32_t count, std::uint16_t* dst) = 0;
};

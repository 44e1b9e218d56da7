#pragma once
// Loader of waveform files: raw 16-bit little-endian sample words without a header,
// each plus a DAC offset (modulo 65536), held in memory ready to be streamed into
// arbitrary-waveform memory. The USB drive manager derives from it.
#include <cstdint>
#include <vector>

using dac_offs_t = std::uint16_t;

class CLoadFile {
 public:
  explicit CLoadFile(dac_offs_t offset) : m_dacOffset(offset) {}
  virtual ~CLoadFile() = default;
  CLoadFile(const CLoadFile&) = delete;
  CLoadFile& operator=(const CLoadFile&) = delete;

  void SetDACOffset(dac_offs_t offset) { m_dacOffset = offset; }

  // Loads the file at `path` with `offset` added to every word: 0, 0x80000207 when it
  // cannot be opened (nothing changes), 0x80000209 when its buffer cannot be had (size
  // 0 then). The size is the file length; an odd last byte is kept and not converted.
  // The loaded flag is set when at least one word was read.
  std::uint32_t ArbitraryWave(const char* path, dac_offs_t offset);

  const std::vector<std::uint8_t>& samples() const { return m_samples; }
  std::uint32_t size() const { return m_size; }
  dac_offs_t dacOffset() const { return m_dacOffset; }
  bool isLoaded() const { return m_loaded != 0; }

 protected:
  // As ArbitraryWave, from a descriptor opened for reading (taken over and closed).
  std::uint32_t LoadFromDescriptor(int fd, dac_offs_t offset);

 private:
  std::vector<std::uint8_t> m_samples;  // the file's bytes after conversion
  std::uint32_t m_size = 0;             // bytes
  dac_offs_t m_dacOffset;
  std::uint8_t m_loaded = 0;
};

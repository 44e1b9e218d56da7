#pragma once
// The 148-byte factory calibration block, byte for byte as the EEPROM keeps it from byte
// address 10 on. 16-bit values are little-endian and may start at odd offsets.
#include <array>
#include <cstddef>
#include <cstdint>

class CCalib_buffer {
 public:
  static constexpr std::size_t kSize = 148;
  // The fill byte of a blank EEPROM's defaults.
  static constexpr std::uint8_t kDefaultFill = 128;

  // All bytes 0 until a block is read or filled.
  CCalib_buffer() = default;
  explicit CCalib_buffer(const std::array<std::uint8_t, kSize>& bytes) : m_bytes(bytes) {}
  CCalib_buffer(const CCalib_buffer&) = default;
  CCalib_buffer& operator=(const CCalib_buffer&) = default;
  // Fills the defaults of a blank EEPROM for fill byte f (every byte is set).
  CCalib_buffer& operator=(std::uint8_t f);

  std::uint8_t operator[](std::size_t i) const { return m_bytes[i]; }
  std::uint8_t& operator[](std::size_t i) { return m_bytes[i]; }
  std::int16_t get16(std::size_t at) const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_bytes[at] | (m_bytes[at + 1] << 8)));
  }
  void set16(std::size_t at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    m_bytes[at] = static_cast<std::uint8_t>(u & 0xFF);
    m_bytes[at + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  const std::array<std::uint8_t, kSize>& bytes() const { return m_bytes; }

  bool operator==(const CCalib_buffer&) const = default;

 private:
  std::array<std::uint8_t, kSize> m_bytes{};
};

static_assert(sizeof(CCalib_buffer) == CCalib_buffer::kSize);

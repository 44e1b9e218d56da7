#pragma once
// Base of the control trains of a digital output pod: an image of the bits to shift out,
// one register value per bit, written bit by bit to the pod's serial data register and
// latched by the train's strobe register. The first pod shifts through 0x180 with the
// data in bit 0, the second through 0x194 with the data in bit 1.
#include <cstdint>
#include <span>
#include <vector>

class CDigPodBaseSerialTrain {
 public:
  static constexpr std::uint16_t kSelectRegister = 0x20;
  static constexpr std::uint16_t kSelectValue = 0x0020;

  CDigPodBaseSerialTrain() = default;
  virtual ~CDigPodBaseSerialTrain() = default;
  CDigPodBaseSerialTrain(const CDigPodBaseSerialTrain&) = delete;
  CDigPodBaseSerialTrain& operator=(const CDigPodBaseSerialTrain&) = delete;

  // Bit count and strobe register; the bit image is made on the first call (all bits 0).
  // Pod 0 shifts through 0x180 bit 0, any other pod through 0x194 bit 1.
  void initParam(std::uint16_t bits, std::uint16_t strobe, std::uint16_t pod);

  // Bits 0 .. n - 1 of value into the image from bit `first` on, least significant bit
  // first. Bits beyond the image are dropped.
  void _serialisedWord(std::uint16_t n, std::uint32_t value, std::uint16_t first);
  // The same, most significant bit first.
  void _serialisedReversedWord(std::uint16_t n, std::uint32_t value, std::uint16_t first);

  // Select raised, every bit of the image into the data register, strobe, select
  // dropped: bit count + 3 register writes. Nothing before initParam.
  void sendTrain() const;

  // Every bit of the image to 0.
  void clearImage();

  bool hasImage() const { return !m_image.empty(); }
  std::span<const std::uint16_t> image() const { return m_image; }
  std::uint16_t bitCount() const { return m_bits; }
  std::uint16_t dataBit() const { return m_dataBit; }
  std::uint16_t strobeRegister() const { return m_strobe; }
  std::uint16_t dataRegister() const { return m_dataReg; }

 protected:
  // Sets bit `index` of the image to `bit` (on the data-bit position).
  void putBit(std::uint32_t index, bool bit);

 private:
  std::vector<std::uint16_t> m_image;
  std::uint16_t m_bits = 0;
  std::uint16_t m_dataBit = 0;
  std::uint16_t m_strobe = 0;
  std::uint16_t m_dataReg = 0;
};

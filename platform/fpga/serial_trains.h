#pragma once
// The bit-serial chains behind the FPGA: software raises the chip select in register
// 0x20, writes one bit per write to a data register, writes the chain's strobe register
// and drops the select. The monitor cuts the writes into trains: the bits written to a
// data register while the select is up, labelled by the first other register written
// after them (the strobe). The decoders turn a train's bits back into numbers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/fpga/bounded_log.h"

namespace platform::fpga {

struct SerialTrain {
  std::uint64_t seq = 0;            // running number of the access that ended the train
  std::uint16_t dataRegister = 0;   // 0x24 control chains, 0x180 / 0x194 pod chains
  std::uint16_t strobe = 0;         // the strobe register written after the bits
  bool strobed = false;             // false: the select dropped without a strobe
  std::vector<std::uint8_t> bits;   // in the order they were written
};

class SerialTrainMonitor {
 public:
  static constexpr std::uint16_t kChipSelectRegister = 0x20;
  static constexpr std::uint16_t kChipSelectMask = 0x20;

  // Data registers and the bit of the written value that carries the serial data.
  struct DataRegister {
    std::uint16_t address;
    std::uint16_t bit;
  };
  static constexpr DataRegister kDataRegisters[] = {{0x24, 0}, {0x180, 0}, {0x194, 1}};

  explicit SerialTrainMonitor(std::size_t capacity = 1u << 16) : trains_(capacity) {}

  void onWrite(std::uint64_t seq, std::uint16_t address, std::uint16_t value);

  const BoundedLog<SerialTrain>& trains() const { return trains_; }
  void clear() { trains_.clear(); strayBits_ = 0; }
  // Data-register writes made while no select was up.
  std::uint64_t strayBits() const { return strayBits_; }

 private:
  void finish(std::uint64_t seq);

  BoundedLog<SerialTrain> trains_;
  bool selected_ = false;
  bool open_ = false;
  SerialTrain current_;
  std::uint64_t strayBits_ = 0;
};

// The value of count bits from position first, the first of them the most significant.
std::uint64_t bitsMsbFirst(const std::vector<std::uint8_t>& bits, std::size_t first, std::size_t count);
// The value of count bits from position first, the first of them the least significant.
std::uint64_t bitsLsbFirst(const std::vector<std::uint8_t>& bits, std::size_t first, std::size_t count);
// Consecutive fields of the given widths, each most significant bit first.
std::vector<std::uint64_t> fieldsMsbFirst(const std::vector<std::uint8_t>& bits,
                                          std::initializer_list<std::size_t> widths);

// The words of a part train (130 bits: 9 words, 98 bits: 7 words) sent most significant
// bit first with the first word right-aligned (its bits 9..0) and the last word
// left-aligned (its bits 15..8); empty when the bit count has no such layout.
std::vector<std::uint16_t> partTrainWords(const std::vector<std::uint8_t>& bits);

}  // namespace platform::fpga

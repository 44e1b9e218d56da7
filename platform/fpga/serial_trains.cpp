/*
 * SerialTrainMonitor gets every register write and cuts single-bit data writes into trains. A
 * rising chip select starts afresh, and data-register writes append one bit each. The first other
 * register written then closes the train as its strobe, and a falling select closes an unstrobed
 * train. finish stamps the train with the closing access's number and pushes it into a bounded
 * log. The free functions read numeric fields back out of a train's bit vector.
 */
#include "platform/fpga/serial_trains.h"

namespace platform::fpga {

void SerialTrainMonitor::onWrite(std::uint64_t seq, std::uint16_t address, std::uint16_t value) {
  if (address == kChipSelectRegister) {
    const bool nowSelected = (value & kChipSelectMask) != 0;
    // A falling select with bits pending stores them as a train with strobed false.
    if (selected_ && !nowSelected && open_) finish(seq);
    if (!selected_ && nowSelected) {
      // Each rising select starts with an empty train and nothing open.
      open_ = false;
      current_ = SerialTrain{};
    }
    selected_ = nowSelected;
    return;
  }
  for (const auto& reg : kDataRegisters) {
    if (address != reg.address) continue;
    if (!selected_) {
      // The bit is dropped; only the count records it.
      ++strayBits_;
      return;
    }
    if (open_ && current_.strobed) finish(seq);           // bits after a strobe start a new train
    // A change of data register closes the train, so one train never mixes registers.
    if (open_ && current_.dataRegister != address) finish(seq);
    if (!open_) {
      current_ = SerialTrain{};
      current_.dataRegister = address;
      open_ = true;
    }
    current_.bits.push_back(static_cast<std::uint8_t>((value >> reg.bit) & 1u));
    return;
  }
  // Any other register written while bits are pending is the train's strobe.
  if (selected_ && open_ && !current_.strobed) {
    current_.strobe = address;
    current_.strobed = true;
    finish(seq);
  }
}

void SerialTrainMonitor::finish(std::uint64_t seq) {
  current_.seq = seq;
  trains_.push(std::move(current_));
  current_ = SerialTrain{};
  open_ = false;
}

std::uint64_t bitsMsbFirst(const std::vector<std::uint8_t>& bits, std::size_t first, std::size_t count) {
  std::uint64_t v = 0;
  // Reading stops at the end of the vector without padding, so bits {1,0} with count 4 give 2, not
  // 8; beyond 64 bits the earliest bits are shifted out.
  for (std::size_t i = 0; i < count && first + i < bits.size(); ++i) v = (v << 1) | (bits[first + i] & 1u);
  return v;
}

std::uint64_t bitsLsbFirst(const std::vector<std::uint8_t>& bits, std::size_t first, std::size_t count) {
  std::uint64_t v = 0;
  // The i < 64 bound keeps the shift defined; bits past the 64th are ignored.
  for (std::size_t i = 0; i < count && i < 64 && first + i < bits.size(); ++i) {
    v |= static_cast<std::uint64_t>(bits[first + i] & 1u) << i;
  }
  return v;
}

std::vector<std::uint64_t> fieldsMsbFirst(const std::vector<std::uint8_t>& bits,
                                          std::initializer_list<std::size_t> widths) {
  std::vector<std::uint64_t> out;
  std::size_t pos = 0;
  for (std::size_t w : widths) {
    out.push_back(bitsMsbFirst(bits, pos, w));
    pos += w;
  }
  return out;
}

std::vector<std::uint16_t> partTrainWords(const std::vector<std::uint8_t>& bits) {
  // The layout is 10 + 16k + 8 bits; for example 130 bits give (130 - 18) / 16 = 7 middle words, 9
  // in all.
  if (bits.size() < 18 || (bits.size() - 18) % 16 != 0) return {};
  const std::size_t middle = (bits.size() - 18) / 16;
  std::vector<std::uint16_t> out;
  out.push_back(static_cast<std::uint16_t>(bitsMsbFirst(bits, 0, 10)));
  for (std::size_t i = 0; i < middle; ++i) out.push_back(static_cast<std::uint16_t>(bitsMsbFirst(bits, 10 + 16 * i, 16)));
  // The final 8 bits land in the high byte of the last word.
  out.push_back(static_cast<std::uint16_t>(bitsMsbFirst(bits, bits.size() - 8, 8) << 8));
  return out;
}

}  // namespace platform::fpga

/*
 * Emulates a MicroWire EEPROM from nothing but writes of its port register. onPortWrite compares
 * each value with the previous one to find CS and SK edges, and risingEdge moves a per-command
 * phase machine that samples DI. command decodes the ten bits after the start bit, and commit
 * applies any pending write or erase when CS falls; dataOut answers DO reads from the same state.
 * Phase, pending operation, address and data carry over between port writes, so the order of the
 * writes is the protocol itself.
 */
#include "platform/fpga/microwire_eeprom.h"

namespace platform::fpga {

void MicrowireEeprom::onPortWrite(std::uint16_t value) {
  const bool cs = (value & kCS) != 0;
  const bool wasCs = (last_ & kCS) != 0;
  const bool sk = (value & kSK) != 0;
  const bool wasSk = (last_ & kSK) != 0;
  // last_ is updated before the Absent check, so after the fault is cleared the edges are measured
  // against the real last port value.
  last_ = value;
  if (fault_ == EepromFault::Absent) return;

  if (!cs) {
    // Only a falling CS commits; later writes with CS still low find wasCs false and only reset
    // the command state.
    if (wasCs) commit();
    phase_ = Phase::WaitStart;
    pending_ = Pending::None;
    do_ = true;
    return;
  }
  // A rising CS always restarts the command state, dropping any half-shifted command.
  if (!wasCs) {
    phase_ = Phase::WaitStart;
    pending_ = Pending::None;
    do_ = true;
    // A clock edge together with the select counts as the first edge of the command.
    if (sk) risingEdge((value & kDI) != 0);
    return;
  }
  // Only a low-to-high SK counts, so a write that leaves SK high does not clock a second bit.
  if (sk && !wasSk) risingEdge((value & kDI) != 0);
}

void MicrowireEeprom::risingEdge(bool di) {
  switch (phase_) {
    case Phase::WaitStart:
      if (di) {
        phase_ = Phase::Command;
        shift_ = 0;
        count_ = 0;
      }
      break;
    case Phase::Command:
      shift_ = (shift_ << 1) | (di ? 1u : 0u);
      // Ten bits are two opcode bits and eight address bits; for example shift_ 0x205 is opcode 2
      // (read) of word 5.
      if (++count_ == 10) command();
      break;
    case Phase::ReadOut:
      // When readBit_ reaches 0 after D0 the read runs into the next word, and the uint8_t cast
      // wraps word 255 to word 0.
      if (readBit_ == 0) {
        address_ = static_cast<std::uint8_t>(address_ + 1);
        readBit_ = 16;
      }
      --readBit_;
      do_ = ((words_[address_] >> readBit_) & 1u) != 0;
      break;
    case Phase::WriteData:
      data_ = static_cast<std::uint16_t>((data_ << 1) | (di ? 1u : 0u));
      // Done marks the 16 data bits as complete, which commit requires before it writes.
      if (++count_ == 16) phase_ = Phase::Done;
      break;
    case Phase::Done:
      break;
  }
}

void MicrowireEeprom::command() {
  const unsigned opcode = (shift_ >> 8) & 3u;
  address_ = static_cast<std::uint8_t>(shift_ & 0xFF);
  switch (opcode) {
    case 2:  // read
      phase_ = Phase::ReadOut;
      // Starting at 16 makes the first rising edge put out D15 of address_.
      readBit_ = 16;
      do_ = false;  // the dummy bit
      break;
    case 1:  // write
      phase_ = Phase::WriteData;
      pending_ = Pending::Write;
      data_ = 0;
      count_ = 0;
      break;
    case 3:  // erase
      phase_ = Phase::Done;
      pending_ = Pending::Erase;
      break;
    default:
      // For opcode 0 the top two address bits choose the command; for example address 0xC0 >> 6 is
      // 3, which enables writes.
      switch (address_ >> 6) {
        case 3: enabled_ = true; break;
        case 0: enabled_ = false; break;
        case 2: pending_ = Pending::EraseAll; break;
        case 1:
          pending_ = Pending::WriteAll;
          phase_ = Phase::WriteData;
          data_ = 0;
          count_ = 0;
          // Write-all returns here so its phase stays WriteData and collects 16 data bits.
          return;
      }
      phase_ = Phase::Done;
      break;
  }
}

void MicrowireEeprom::commit() {
  const Pending p = pending_;
  // Cleared before any check, so each command commits at most once, even if it is refused or
  // abandoned.
  pending_ = Pending::None;
  if (p == Pending::None) return;
  // A write whose 16 data bits did not all arrive is abandoned, as the chip does.
  if ((p == Pending::Write || p == Pending::WriteAll) && phase_ != Phase::Done) return;
  // A refusal is counted whether writes are disabled or the WritesDoNotTake fault is set.
  if (!enabled_ || fault_ == EepromFault::WritesDoNotTake) {
    ++refused_;
    return;
  }
  switch (p) {
    case Pending::Write: words_[address_] = data_; break;
    case Pending::Erase: words_[address_] = 0xFFFF; break;
    case Pending::WriteAll: words_.fill(data_); break;
    case Pending::EraseAll: words_.fill(0xFFFF); break;
    case Pending::None: break;
  }
  ++commits_;
  // persist_ gets the whole array after each cell change that is counted in commits_.
  if (persist_) persist_(words_);
}

std::uint16_t MicrowireEeprom::dataOut() const {
  if (fault_ == EepromFault::Absent || fault_ == EepromFault::DoStuckHigh) return 1;
  // With CS low the chip does not drive DO, so the pull-up reads 1.
  if ((last_ & kCS) == 0) return 1;
  if (phase_ == Phase::ReadOut) return do_ ? 1 : 0;
  return 1;
}

}  // namespace platform::fpga

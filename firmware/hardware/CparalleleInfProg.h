#pragma once
// The trigger, sequencer and table programming of the control-register bank: the
// operations that compose a bank's trigger path, sequencer and jump behaviour, count
// registers and memory-table records in the shadows of CparalleleInf and write them.
// Every operation takes the bank first (0 part 0, 1 part 1, 2 digital data); a bank
// above 2 changes nothing. Where an operation has a last "write" argument, the touched
// registers are written only when it is non-zero.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "firmware/hardware/CparalleleInf.h"
#include "firmware/hardware/DWORD_FIELDS.h"

class CImageInstr;

class CparalleleInfProg : public CparalleleInf {
 public:
  // Mode tables: row 0 holds the AND masks, row n the bits ORed in for mode n.
  struct ArbTrigRow {
    std::uint16_t r08, r24, r28;
  };
  struct SeqRow {
    std::uint16_t r10, r28;
  };
  struct AdvSeqRow {
    std::uint16_t r1C, r24, r48;
  };
  static const std::array<ArbTrigRow, 13> hwArbTrigModeSettings;
  static const std::array<SeqRow, 30> hwSeqModeSettings;
  static const std::array<AdvSeqRow, 19> hwAdvSeqModeSettings;
  static constexpr std::array<std::uint16_t, 4> cs10_sclk_val = {0x0000, 0x0200, 0x0400, 0x0600};

  // --- trigger path ---
  void setHwTrigSource(std::uint16_t bank, std::uint16_t source, std::uint16_t write);
  void setHwArbTrigMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t slopeType, std::uint16_t trigSlope,
                        std::uint16_t source, std::uint16_t write);
  void setHwSlopeType(std::uint16_t bank, std::uint16_t type, std::uint16_t write);
  void setHwTrgSlope(std::uint16_t bank, std::uint16_t slope, std::uint16_t write);
  void setHwEventSlope(std::uint16_t bank, std::uint16_t slope, std::uint16_t write);
  void setHwTrgSlopePos(std::uint16_t bank, std::uint16_t write);
  void setHwTrgSlopeNeg(std::uint16_t bank, std::uint16_t write);
  void setHwEventSlopePos(std::uint16_t bank, std::uint16_t write);
  void setHwEventSlopeNeg(std::uint16_t bank, std::uint16_t write);
  void setHwOverCond(std::uint16_t bank, std::uint16_t condition, std::uint16_t write);
  void setHwAddrFF(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void setHwTrgAddrFF(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void setHwReadWriteMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void setHwSegmJumpMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  // Count numbers: selector 0 (+0x34/+0x38), 1 (+0x3C/+0x40), 2 (trigger delay and
  // re-trigger numbers: +0x30, +0x28, +0x00).
  void writeHwDelayNB(std::uint16_t bank, DWORD_FIELDS number, std::uint16_t selector, std::uint16_t write);
  void setHwSmartlogic(std::uint16_t bank, std::uint16_t type, CImageInstr* image, std::uint16_t write);

  // --- sequencer ---
  void setHWSeqMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void setHWAdvSeqMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void writeHWIntTime(std::uint16_t bank, std::uint16_t number, std::uint16_t write);

  // --- table-port records (to +0x18) ---
  void writeHWSegSeqInf(std::uint16_t bank, DWORD_FIELDS start, DWORD_FIELDS stop, DWORD_FIELDS count,
                        std::uint16_t flags);
  void writeHWAdvSeqInf(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count, std::uint16_t flags);
  void writeOnceCountAdvSeq(std::uint16_t bank, DWORD_FIELDS count);
  void writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line);
  void writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count);
  void writeHWSeqStartAddrCoherent(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count);
  void writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count, std::uint8_t extra);
  void writeHWSeqStartAddrExt(std::uint16_t bank, std::uint16_t line);
  void writeHWSeqStartAddrExt(std::uint16_t bank, std::uint16_t number, const std::uint16_t* lines);

  // --- sync output, markers, compensation, software trigger, coupling ---
  void setHwSyncMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write);
  void writeSyncAdd(std::uint16_t bank, DWORD_FIELDS address);
  void setHwMarkerState(std::uint16_t bank, std::uint16_t marker1, std::uint16_t marker2);
  void setHWCompensation(std::uint16_t bank, std::uint16_t value);
  void writeSclkComp(std::uint16_t bank, std::uint16_t index);
  // Kind 1 pulses the event, any other kind the trigger (a double edge of the slope
  // bit); run enable is not touched.
  void sendBusTrig(std::uint16_t bank, std::int16_t kind);
  void setHWCoupleBits(std::uint16_t bank, std::uint16_t type, std::uint16_t code);

 private:
  CCntrlReg& r(std::uint16_t bank, std::uint16_t offset);
  // Drops run enable when set, writes the registers in order, restores run enable.
  void writeWithRunEnableDropped(std::uint16_t bank, std::initializer_list<std::uint16_t> offsets);
  void writeRegs(std::uint16_t bank, std::initializer_list<std::uint16_t> offsets);
  // One slope bit of +0x00 or +0x10, written (run enable dropped) when asked.
  void putSlopeBit(std::uint16_t bank, std::uint16_t offset, unsigned n, bool on, std::uint16_t write);
  void writeTableRecord(std::uint16_t bank, std::initializer_list<std::uint16_t> words);
  void writeStartRecord(std::uint16_t bank, std::uint16_t line, std::uint32_t count, std::uint8_t extra);
  void applyJumpMode(std::uint16_t bank, std::uint16_t mode, bool bit11, std::uint16_t write);
  static bool validBank(std::uint16_t bank) { return bank < kBanks; }
};

/*
 * Programs CparalleleInf's per-bank register shadows: trigger source, slopes and arbitrary-trigger
 * modes, jump and sequencer modes, delay numbers, and the table records fed word by word through
 * the bank's +0x18 port. Most setters change shadow bits with put or applyRow and write the
 * touched registers only when write is nonzero. This lets composite setters such as
 * setHwArbTrigMode call the others with write 0 and write everything once at the end. Each mode
 * table keeps its masks in row 0. Registers that must not change under a running bank are written
 * with run enable (+0x08 bit 8) dropped and restored.
 */
#include "firmware/hardware/CparalleleInfProg.h"

#include "firmware/instrument/CImageInstr.h"

namespace {
constexpr std::uint16_t bit(unsigned n) { return static_cast<std::uint16_t>(1u << n); }

void put(CCntrlReg& reg, unsigned n, bool on) { reg.putBit(bit(n), on); }

// Keeps the bits set in mask and ORs in value. A value bit inside the mask therefore cannot clear
// a kept bit.
void applyRow(CCntrlReg& reg, std::uint16_t mask, std::uint16_t value) {
  reg.setValue(static_cast<std::uint16_t>((reg.getValue() & mask) | value));
}

// Trigger-source bits: +0x00 b3, b4 (-1 keeps), b7, b8, b12; +0x08 b3; +0x24 b9; +0x28 b11.
struct SourceBits {
  std::uint16_t source;
  int b3, b4, b7, b8, b12, r08b3, r24b9, r28b11;
};
// Every row except source 17 sets +0x00 bit 12, and sources 10..16 clear +0x08 bit 3. Only sources
// 1 and 16 set +0x24 bit 9, and only 13..15 set +0x28 bit 11. Bit 4 is forced only by sources 1, 8
// and 17.
constexpr SourceBits kSourceBits[] = {
    {0, 0, -1, 0, 0, 1, 1, 0, 0},  {1, 0, 1, 0, 0, 1, 1, 1, 0},  {2, 1, -1, 0, 0, 1, 1, 0, 0},
    {8, 0, 0, 0, 0, 1, 1, 0, 0},   {9, 1, -1, 0, 0, 1, 1, 0, 0}, {10, 0, -1, 1, 0, 1, 0, 0, 0},
    {11, 0, -1, 0, 1, 1, 0, 0, 0}, {12, 0, -1, 1, 1, 1, 0, 0, 0}, {13, 0, -1, 0, 0, 1, 0, 0, 1},
    {14, 0, -1, 1, 0, 1, 0, 0, 1}, {15, 0, -1, 0, 1, 1, 0, 0, 1}, {16, 0, -1, 1, 0, 1, 0, 1, 0},
    {17, 0, 0, 0, 0, 0, 1, 0, 0},
};

// Jump-mode bits: +0x00 b13, +0x08 b6, +0x1C b0, b1, b5, b7 (b11 given apart), +0x28 b12.
struct JumpBits {
  int r00b13, r08b6, r1Cb0, r1Cb1, r1Cb5, r1Cb7, r28b12;
};
constexpr JumpBits kJumpBits[10] = {
    {0, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 1}, {1, 1, 0, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 0},
    {1, 1, 0, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 0},
};

// setHWCoupleBits sets this bit for type 0 with code 6, and every jump-mode change clears it
// again.
constexpr std::uint16_t kJumpSharedReg = 0x48;  // bit 5 of bank 0's +0x48 (0x1448)
}  // namespace

// Row 0 holds the keep-masks that are used with every mode's row.
const std::array<CparalleleInfProg::ArbTrigRow, 13> CparalleleInfProg::hwArbTrigModeSettings = {{
    {0xBFFF, 0x0BFF, 0x1FFF},
    {0x4000, 0x6000, 0x2000},
    {0x4000, 0x6000, 0x2000},
    {0x0000, 0x6000, 0x6000},
    {0x0000, 0xE000, 0x4000},
    {0x0000, 0xE400, 0x4000},
    {0x0000, 0xE400, 0x0000},
    {0x0000, 0xC400, 0x4000},
    {0x0000, 0xD000, 0x0000},
    {0x0000, 0xE000, 0x2000},
    {0x0000, 0x4000, 0xA000},
    {0x0000, 0xC000, 0x0000},
    {0x0000, 0x4000, 0x2000},
}};

const std::array<CparalleleInfProg::SeqRow, 30> CparalleleInfProg::hwSeqModeSettings = {{
    {0x000F, 0xFE0F}, {0xF640, 0x0100}, {0xF650, 0x0100}, {0xE740, 0x0100}, {0xF600, 0x0100},
    {0xFEC0, 0x0150}, {0xF650, 0x0100}, {0xF640, 0x0100}, {0xF620, 0x0100}, {0xF640, 0x0180},
    {0xFEC0, 0x01D0}, {0xE650, 0x0100}, {0x22C0, 0x0100}, {0x02C0, 0x0000}, {0x02C0, 0x0100},
    {0x02C0, 0x0100}, {0xA4C0, 0x0100}, {0x22C0, 0x0000}, {0x22C0, 0x0130}, {0x22C0, 0x0120},
    {0x22C0, 0x0120}, {0x22C0, 0x0160}, {0x22C0, 0x0110}, {0xA3C0, 0x0100}, {0xA3C0, 0x0170},
    {0xA3C0, 0x0140}, {0xA3C0, 0x0000}, {0xA3C0, 0x0170}, {0xA3C0, 0x0110}, {0xE740, 0x0100},
}};

const std::array<CparalleleInfProg::AdvSeqRow, 19> CparalleleInfProg::hwAdvSeqModeSettings = {{
    {0xFFA3, 0xFE00, 0xFFE1}, {0x000C, 0x01F5, 0x0008}, {0x000C, 0x01F4, 0x0008}, {0x000C, 0x01F4, 0x000A},
    {0x001C, 0x01F4, 0x0008}, {0x000C, 0x01F1, 0x0008}, {0x0008, 0x002A, 0x000A}, {0x0008, 0x000A, 0x000A},
    {0x0008, 0x000A, 0x000A}, {0x0008, 0x000A, 0x0002}, {0x0004, 0x01AA, 0x000A}, {0x0008, 0x002A, 0x000A},
    {0x0008, 0x002A, 0x000A}, {0x0008, 0x002A, 0x000A}, {0x0008, 0x002A, 0x001A}, {0x0018, 0x002A, 0x000A},
    {0x004C, 0x01F4, 0x0008}, {0x000C, 0x01F4, 0x0008}, {0x000C, 0x01F4, 0x0008},
}};

// Dereferences reg, so the bank must be below 3 and the offset must be one of kRowOffset's.
CCntrlReg& CparalleleInfProg::r(std::uint16_t bank, std::uint16_t offset) { return *reg(bank, offset); }

void CparalleleInfProg::writeRegs(std::uint16_t bank, std::initializer_list<std::uint16_t> offsets) {
  for (std::uint16_t off : offsets) r(bank, off).writeWord();
}

// Run enable is dropped and restored only if it was set, so an idle bank gets no extra run-control
// writes.
void CparalleleInfProg::writeWithRunEnableDropped(std::uint16_t bank, std::initializer_list<std::uint16_t> offsets) {
  const bool running = getCS2D8(bank) != 0;
  if (running) resetCS2D8(bank);
  writeRegs(bank, offsets);
  if (running) setCS2D8(bank);
}

// Each word goes to the bank's +0x18 port in list order.
void CparalleleInfProg::writeTableRecord(std::uint16_t bank, std::initializer_list<std::uint16_t> words) {
  CCntrlReg& port = r(bank, 0x18);
  for (std::uint16_t w : words) port.writeWord(w);
}

// ---------------------------------------------------------------- trigger path

void CparalleleInfProg::setHwTrigSource(std::uint16_t bank, std::uint16_t source, std::uint16_t write) {
  if (!validBank(bank)) return;
  CCntrlReg& r00 = r(bank, 0x00);
  CCntrlReg& r08 = r(bank, 0x08);
  // Source 18 is set bit by bit. It clears +0x08 bits 1 and 2, +0x00 bits 4 and 6 and +0x1C bit 15
  // on any bank, and it leaves +0x88 alone. Table sources touch +0x00 bit 6 and +0x1C bit 15 only
  // on bank 0, and they clear +0x88 bit 2 on banks 0 and 1.
  if (source == 18) {
    for (unsigned b : {3u, 7u, 8u, 12u}) put(r00, b, true);
    for (unsigned b : {4u, 6u}) put(r00, b, false);
    put(r08, 1, false);
    put(r08, 2, false);
    put(r08, 3, true);
    put(r(bank, 0x1C), 15, false);
    put(r(bank, 0x24), 9, false);
    put(r(bank, 0x28), 11, true);
  } else {
    const SourceBits* row = nullptr;
    for (const SourceBits& s : kSourceBits) {
      if (s.source == source) row = &s;
    }
    if (row == nullptr) return;  // sources 3..7 and above 18 change nothing
    put(r08, 1, false);
    if (bank == 0) {
      put(r00, 6, source == 9);
      put(r(bank, 0x1C), 15, false);
    }
    if (bank != 2) put(r(bank, 0x88), 2, false);
    // For example, source 10 on bank 1 sets +0x00 bits 7 and 12, clears bits 3 and 8 and keeps bit
    // 4. It also clears +0x08 bit 3, +0x24 bit 9 and +0x28 bit 11.
    put(r00, 3, row->b3 != 0);
    if (row->b4 >= 0) put(r00, 4, row->b4 != 0);
    put(r00, 7, row->b7 != 0);
    put(r00, 8, row->b8 != 0);
    put(r00, 12, row->b12 != 0);
    put(r08, 3, row->r08b3 != 0);
    put(r(bank, 0x24), 9, row->r24b9 != 0);
    put(r(bank, 0x28), 11, row->r28b11 != 0);
  }
  // An unknown source returns before this point, so nothing is written for it even when write is
  // set.
  if (write != 0) {
    writeRegs(bank, {0x00, 0x08, 0x1C, 0x24, 0x28});
    if (bank != 2) r(bank, 0x88).writeWord();
  }
}

void CparalleleInfProg::setHwArbTrigMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t T, std::uint16_t P,
                                         std::uint16_t S, std::uint16_t write) {
  // mode indexes hwArbTrigModeSettings, so only modes 0..12 are accepted.
  if (!validBank(bank) || mode >= hwArbTrigModeSettings.size()) return;
  const ArbTrigRow& mask = hwArbTrigModeSettings[0];
  const ArbTrigRow& row = hwArbTrigModeSettings[mode];
  // The row is applied before the per-mode calls, so the bits those calls put on +0x08, +0x24 and
  // +0x28 override the row.
  applyRow(r(bank, 0x08), mask.r08, row.r08);
  applyRow(r(bank, 0x24), mask.r24, row.r24);
  applyRow(r(bank, 0x28), mask.r28, row.r28);
  CCntrlReg& r00 = r(bank, 0x00);
  // Every helper runs with write 0. T goes to setHwSlopeType, P to the slope setter and S to
  // setHwTrigSource. Modes 3 and 4 ignore all three and use slope types 4 and 5 with source 8.
  switch (mode) {
    case 1:
      setHwTrgSlope(bank, P, 0);
      setHwSlopeType(bank, 0, 0);
      setHwTrigSource(bank, S, 0);
      break;
    case 2:
      setHwSlopeType(bank, 0, 0);
      setHwTrigSource(bank, S, 0);
      break;
    case 3:
      put(r00, 14, true);
      put(r00, 5, true);
      setHwSlopeType(bank, 4, 0);
      setHwTrigSource(bank, 8, 0);
      break;
    case 4:
      put(r00, 14, true);
      put(r00, 5, false);
      put(r(bank, 0x08), 9, true);
      setHwSlopeType(bank, 5, 0);
      setHwTrigSource(bank, 8, 0);
      break;
    case 5:
    case 6:
      put(r00, 14, false);
      // With S = 1 the slope goes to the event bit (+0x10 bit 3), otherwise to the trigger bit
      // (+0x00 bit 5).
      if (S == 1) {
        setHwEventSlope(bank, P, 0);
      } else {
        setHwTrgSlope(bank, P, 0);
      }
      setHwSlopeType(bank, T, 0);
      setHwTrigSource(bank, S, 0);
      break;
    case 7:
    case 8:
    case 11:
    case 12:
      setHwTrgSlope(bank, P, 0);
      setHwSlopeType(bank, T, 0);
      setHwTrigSource(bank, S, 0);
      break;
    case 9:
      put(r00, 14, true);
      setHwTrgSlope(bank, P, 0);
      setHwSlopeType(bank, T, 0);
      setHwTrigSource(bank, S, 0);
      break;
    case 10:
      put(r00, 14, true);
      setHwTrgSlope(bank, P, 0);
      setHwSlopeType(bank, 0, 0);
      setHwTrigSource(bank, S, 0);
      break;
    default: break;
  }
  // Run enable is dropped around the six registers and, on banks 0 and 1, around +0x88 too. +0x10
  // is included because the event slope lives there.
  if (write != 0) {
    const bool running = getCS2D8(bank) != 0;
    if (running) resetCS2D8(bank);
    writeRegs(bank, {0x00, 0x08, 0x10, 0x1C, 0x24, 0x28});
    if (bank != 2) r(bank, 0x88).writeWord();
    if (running) setCS2D8(bank);
  }
}

void CparalleleInfProg::setHwSlopeType(std::uint16_t bank, std::uint16_t type, std::uint16_t write) {
  if (!validBank(bank)) return;
  CCntrlReg& r00 = r(bank, 0x00);
  int b9 = -1;
  int b10 = -1;
  // Types 0 and 5 share one bit pattern, and types 3 and 4 share another. An unknown type leaves
  // bits 9 and 10 alone but still writes when asked.
  switch (type) {
    case 0:
    case 5: b9 = 1; b10 = 0; break;
    case 1: b9 = 0; b10 = 1; break;
    case 2: b9 = 1; b10 = 1; break;
    case 3:
    case 4: b9 = 0; b10 = 0; break;
    default: break;
  }
  if (b9 >= 0) {
    put(r00, 9, b9 != 0);
    put(r00, 10, b10 != 0);
  }
  if (write != 0) writeWithRunEnableDropped(bank, {0x00});
}

void CparalleleInfProg::setHwTrgSlope(std::uint16_t bank, std::uint16_t slope, std::uint16_t write) {
  // Any nonzero slope counts as negative.
  if (slope == 0) {
    setHwTrgSlopePos(bank, write);
  } else {
    setHwTrgSlopeNeg(bank, write);
  }
}

void CparalleleInfProg::setHwEventSlope(std::uint16_t bank, std::uint16_t slope, std::uint16_t write) {
  if (slope == 0) {
    setHwEventSlopePos(bank, write);
  } else {
    setHwEventSlopeNeg(bank, write);
  }
}

void CparalleleInfProg::putSlopeBit(std::uint16_t bank, std::uint16_t offset, unsigned n, bool on,
                                     std::uint16_t write) {
  if (!validBank(bank)) return;
  put(r(bank, offset), n, on);
  if (write != 0) writeWithRunEnableDropped(bank, {offset});
}

void CparalleleInfProg::setHwTrgSlopePos(std::uint16_t bank, std::uint16_t write) {
  putSlopeBit(bank, 0x00, 5, false, write);
}

void CparalleleInfProg::setHwTrgSlopeNeg(std::uint16_t bank, std::uint16_t write) {
  putSlopeBit(bank, 0x00, 5, true, write);
}

void CparalleleInfProg::setHwEventSlopePos(std::uint16_t bank, std::uint16_t write) {
  putSlopeBit(bank, 0x10, 3, false, write);
}

void CparalleleInfProg::setHwEventSlopeNeg(std::uint16_t bank, std::uint16_t write) {
  putSlopeBit(bank, 0x10, 3, true, write);
}

void CparalleleInfProg::setHwOverCond(std::uint16_t bank, std::uint16_t condition, std::uint16_t write) {
  // Condition 0 clears both bits, 1 sets +0x00 bit 11 and 2 sets +0x24 bit 11. Above 2, nothing
  // changes or is written.
  if (!validBank(bank) || condition > 2) return;
  put(r(bank, 0x00), 11, condition == 1);
  put(r(bank, 0x24), 11, condition == 2);
  if (write != 0) writeRegs(bank, {0x00, 0x24});
}

void CparalleleInfProg::setHwAddrFF(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  if (!validBank(bank)) return;
  // Mode 1 sets +0x08 bit 2, mode 2 sets bit 7 and mode 0 clears both. Larger modes leave the bits
  // alone but still write.
  if (mode <= 2) {
    put(r(bank, 0x08), 2, mode == 1);
    put(r(bank, 0x08), 7, mode == 2);
  }
  if (write != 0) writeRegs(bank, {0x08});
}

void CparalleleInfProg::setHwTrgAddrFF(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  if (!validBank(bank)) return;
  // The bit order is swapped here: mode 2 uses +0x00 bit 1 and mode 1 uses bit 2.
  if (mode <= 2) {
    put(r(bank, 0x00), 1, mode == 2);
    put(r(bank, 0x00), 2, mode == 1);
  }
  if (write != 0) writeRegs(bank, {0x00});
}

void CparalleleInfProg::setHwReadWriteMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  if (!validBank(bank)) return;
  if (mode <= 2) {
    CCntrlReg& r08 = r(bank, 0x08);
    CCntrlReg& r10 = r(bank, 0x10);
    // Mode 0 alone sets +0x00 bit 0, mode 1 alone sets +0x08 bit 5 and mode 2 alone sets +0x10 bit
    // 1. Modes 0 and 1 set +0x08 bit 15 and +0x10 bit 0. +0x08 bit 4 is always cleared.
    put(r(bank, 0x00), 0, mode == 0);
    put(r08, 4, false);
    put(r08, 5, mode == 1);
    put(r08, 15, mode != 2);
    put(r10, 0, mode != 2);
    put(r10, 1, mode == 2);
  }
  if (write != 0) writeRegs(bank, {0x00, 0x08, 0x10});
}

void CparalleleInfProg::applyJumpMode(std::uint16_t bank, std::uint16_t mode, bool bit11, std::uint16_t write) {
  // Indexes kJumpBits without a range check, so callers keep mode within 0..9.
  const JumpBits& j = kJumpBits[mode];
  CCntrlReg& r1C = r(bank, 0x1C);
  put(r(bank, 0x00), 13, j.r00b13 != 0);
  put(r(bank, 0x08), 6, j.r08b6 != 0);
  put(r1C, 0, j.r1Cb0 != 0);
  put(r1C, 1, j.r1Cb1 != 0);
  put(r1C, 5, j.r1Cb5 != 0);
  put(r1C, 7, j.r1Cb7 != 0);
  put(r1C, 11, bit11);
  put(r(bank, 0x28), 12, j.r28b12 != 0);
  // Bank 0's +0x48 bit 5 (the coupling bit) is cleared whatever bank is addressed.
  CCntrlReg& shared = r(0, kJumpSharedReg);
  put(shared, 5, false);
  if (write != 0) {
    // The bank registers go out before the shared bank-0 register, with +0x1C last among them.
    writeRegs(bank, {0x00, 0x08, 0x28, 0x1C});
    shared.writeWord();
  }
}

void CparalleleInfProg::setHwSegmJumpMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  if (!validBank(bank) || mode > 9) return;
  if (mode == 8) {
    // The hardware takes the mode on the rising edge of +0x1C bit 11.
    applyJumpMode(bank, mode, false, write);
    // With write 0 both calls only touch the shadow, which ends with bit 11 set and no edge sent.
    applyJumpMode(bank, mode, true, write);
  } else {
    applyJumpMode(bank, mode, false, write);
  }
}

void CparalleleInfProg::writeHwDelayNB(std::uint16_t bank, DWORD_FIELDS n, std::uint16_t selector,
                                       std::uint16_t write) {
  if (!validBank(bank)) return;
  const bool top = (n.dw & 0x80000000u) != 0;
  switch (selector) {
    case 0: {
      // Bits 14 and 15 of +0x38 are mode bits: the high half goes into bits 0-13 only,
      // and bit 31 of the number into bit 14.
      CCntrlReg& lo = r(bank, 0x34);
      CCntrlReg& hi = r(bank, 0x38);
      // For example, 0x80012345 puts 0x2345 in +0x34, 0x0001 in bits 0-13 of +0x38 and 1 in its
      // bit 14. Bit 30 is dropped and bit 15 is kept.
      lo.setValue(n.lo());
      hi.setValue(static_cast<std::uint16_t>((hi.getValue() & 0xC000) | (n.hi() & 0x3FFF)));
      put(hi, 14, top);
      if (write != 0) writeRegs(bank, {0x34, 0x38});
      break;
    }
    // Same split into +0x3C and +0x40, except that bit 31 goes into bit 15 and bit 14 of +0x40 is
    // kept.
    case 1: {
      CCntrlReg& lo = r(bank, 0x3C);
      CCntrlReg& hi = r(bank, 0x40);
      lo.setValue(n.lo());
      hi.setValue(static_cast<std::uint16_t>((hi.getValue() & 0xC000) | (n.hi() & 0x3FFF)));
      put(hi, 15, top);
      if (write != 0) writeRegs(bank, {0x3C, 0x40});
      break;
    }
    // Only bits 0-3, 15 and 16-31 are used. For example, 0x0003801F puts 0x0003 in +0x30, 0xF in
    // the low nibble of +0x28 and 1 in +0x00 bit 15.
    case 2: {
      r(bank, 0x30).setValue(n.hi());
      CCntrlReg& r28 = r(bank, 0x28);
      r28.setValue(static_cast<std::uint16_t>((r28.getValue() & 0xFFF0) | (n.dw & 0xF)));
      put(r(bank, 0x00), 15, (n.dw & 0x8000u) != 0);
      if (write != 0) writeRegs(bank, {0x30, 0x28, 0x00});
      break;
    }
    default: break;
  }
}

void CparalleleInfProg::setHwSmartlogic(std::uint16_t bank, std::uint16_t type, CImageInstr* image,
                                        std::uint16_t write) {
  if (bank > 1 || type > 4) return;  // the digital bank has no operating mode
  struct Bits {
    int r40b14, r38b15, r48b0;
  };
  // The columns are +0x40 bit 14, +0x38 bit 15 and +0x48 bit 0. Type 1 clears all three, and only
  // type 4 sets the last one.
  constexpr Bits kBits[5] = {{1, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}};
  put(r(bank, 0x40), 14, kBits[type].r40b14 != 0);
  put(r(bank, 0x38), 15, kBits[type].r38b15 != 0);
  put(r(bank, 0x48), 0, kBits[type].r48b0 != 0);
  const COperatingMode& op = image->m_operatingMode[bank];
  // The delay numbers are written at once (write 1), whatever write says. writeHwDelayNB keeps
  // +0x38 bit 15 and +0x40 bit 14, so the mode bits put above reach the hardware with them.
  switch (type) {
    case 1: writeHwDelayNB(bank, op.getHWSmartLpassNb(), 0, 1); break;
    case 2: writeHwDelayNB(bank, op.getHWSmartHpassNb(), 0, 1); break;
    case 3:
      writeHwDelayNB(bank, op.getHWSmartLpassNb(), 0, 1);
      writeHwDelayNB(bank, op.getHWSmartHpassNb(), 1, 1);
      break;
    case 4: writeHwDelayNB(bank, op.getHWHoldOffNb(), 0, 1); break;
    default: break;
  }
  if (write != 0) writeRegs(bank, {0x38, 0x40, 0x48});
}

// ---------------------------------------------------------------- sequencer

void CparalleleInfProg::setHWSeqMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  // Row 0 gives the keep-masks for +0x10 and +0x28, and modes 1..29 select their own rows.
  if (!validBank(bank) || mode >= hwSeqModeSettings.size()) return;
  const SeqRow& mask = hwSeqModeSettings[0];
  const SeqRow& row = hwSeqModeSettings[mode];
  CCntrlReg& r10 = r(bank, 0x10);
  CCntrlReg& r1C = r(bank, 0x1C);
  applyRow(r10, mask.r10, row.r10);
  applyRow(r(bank, 0x28), mask.r28, row.r28);
  // +0x1C bit 2 is set for every mode and bit 8 for every mode except 15. +0x50 bit 0 is set only
  // for mode 19. Mode 12 also forces +0x10 bit 8 after its row is applied.
  put(r1C, 2, true);
  put(r1C, 8, mode != 15);
  put(r(bank, 0x50), 0, mode == 19);
  if (mode == 12) put(r10, 8, true);
  if (write != 0) writeRegs(bank, {0x10, 0x1C, 0x28, 0x50});
}

void CparalleleInfProg::setHWAdvSeqMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  // Only modes 0..18 are accepted. The start-address writers program mode 1 before a record and
  // mode 2 after it.
  if (!validBank(bank) || mode >= hwAdvSeqModeSettings.size()) return;
  const AdvSeqRow& mask = hwAdvSeqModeSettings[0];
  const AdvSeqRow& row = hwAdvSeqModeSettings[mode];
  applyRow(r(bank, 0x1C), mask.r1C, row.r1C);
  applyRow(r(bank, 0x24), mask.r24, row.r24);
  applyRow(r(bank, 0x48), mask.r48, row.r48);
  if (write != 0) writeRegs(bank, {0x1C, 0x24, 0x48});
}

void CparalleleInfProg::writeHWIntTime(std::uint16_t bank, std::uint16_t number, std::uint16_t write) {
  if (!validBank(bank)) return;
  CCntrlReg& r0C = r(bank, 0x0C);
  // Only the low 10 bits are used and the top six are kept, so 1500 is written as 476.
  r0C.setValue(static_cast<std::uint16_t>((r0C.getValue() & 0xFC00) | (number & 0x03FF)));
  if (write != 0) writeRegs(bank, {0x0C});
}

// ---------------------------------------------------------------- table records

void CparalleleInfProg::writeHWSegSeqInf(std::uint16_t bank, DWORD_FIELDS start, DWORD_FIELDS stop,
                                         DWORD_FIELDS count, std::uint16_t flags) {
  if (!validBank(bank)) return;
  // Five words pack start and stop as 21 bits each, count as 24 bits and flags into bits 2-7. For
  // example, start 0x12345 with stop 0 gives 0x2345 and then 0x0001. Higher bits are dropped.
  const std::uint32_t S = start.dw, E = stop.dw, C = count.dw;
  writeTableRecord(bank, {
                             static_cast<std::uint16_t>(S & 0xFFFF),
                             static_cast<std::uint16_t>(((S >> 16) & 0x1F) | ((E & 0x7FF) << 5)),
                             static_cast<std::uint16_t>(((E >> 11) & 0x3FF) | ((C & 0x3F) << 10)),
                             static_cast<std::uint16_t>((C >> 6) & 0xFFFF),
                             static_cast<std::uint16_t>(((C >> 22) & 0x3) | (flags & 0xFC)),
                         });
}

void CparalleleInfProg::writeHWAdvSeqInf(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count,
                                         std::uint16_t flags) {
  if (!validBank(bank)) return;
  // Count keeps 20 bits and line keeps 16, split 12 and 4 across words two and three. Flags fill
  // bits 4-15 of word three, and two zero words complete the record.
  const std::uint32_t C = count.dw;
  writeTableRecord(bank, {
                             static_cast<std::uint16_t>(C & 0xFFFF),
                             static_cast<std::uint16_t>(((C >> 16) & 0xF) | ((line & 0xFFFu) << 4)),
                             static_cast<std::uint16_t>(((line >> 12) & 0xF) | (flags & 0xFFF0)),
                             0,
                             0,
                         });
}

void CparalleleInfProg::writeOnceCountAdvSeq(std::uint16_t bank, DWORD_FIELDS count) {
  if (!validBank(bank)) return;
  CCntrlReg& r48 = r(bank, 0x48);
  // +0x48 bit 2 is set and written before the record, then cleared and written after it.
  put(r48, 2, true);
  r48.writeWord();
  writeTableRecord(bank, {count.lo(), static_cast<std::uint16_t>(count.hi() & 0xF), 0, 0, 0});
  put(r48, 2, false);
  r48.writeWord();
}

void CparalleleInfProg::writeStartRecord(std::uint16_t bank, std::uint16_t line, std::uint32_t count,
                                         std::uint8_t extra) {
  // The current +0x50 shadow is written first. The record has three words: count in 20 bits, line
  // in 16 bits and extra in bits 4-11 of the third word.
  r(bank, 0x50).writeWord();
  writeTableRecord(bank, {
                             static_cast<std::uint16_t>(count & 0xFFFF),
                             static_cast<std::uint16_t>(((count >> 16) & 0xF) | ((line & 0xFFFu) << 4)),
                             static_cast<std::uint16_t>(((line >> 12) & 0xF) | (std::uint16_t{extra} << 4)),
                         });
}

void CparalleleInfProg::writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line) {
  writeHWSeqStartAddr(bank, line, DWORD_FIELDS(0));
}

void CparalleleInfProg::writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count) {
  if (!validBank(bank)) return;
  // This overload also switches the sequencer to mode 1 and writes it first, while the coherent
  // one leaves the sequencer mode alone.
  setHWSeqMode(bank, 1, 1);
  writeHWSeqStartAddrCoherent(bank, line, count);
}

void CparalleleInfProg::writeHWSeqStartAddrCoherent(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count) {
  if (!validBank(bank)) return;
  setHWAdvSeqMode(bank, 1, 1);
  writeStartRecord(bank, line, count.dw, 0);
  setHWAdvSeqMode(bank, 2, 1);
}

void CparalleleInfProg::writeHWSeqStartAddr(std::uint16_t bank, std::uint16_t line, DWORD_FIELDS count,
                                            std::uint8_t extra) {
  if (!validBank(bank)) return;
  // Counts above 1 are sent 2 higher, so 5 is sent as 7; 0 and 1 are sent unchanged. The sequencer
  // mode is not touched.
  const std::uint32_t sent = count.dw > 1 ? count.dw + 2 : count.dw;
  setHWAdvSeqMode(bank, 1, 1);
  writeStartRecord(bank, line, sent, extra);
  setHWAdvSeqMode(bank, 2, 1);
}

void CparalleleInfProg::writeHWSeqStartAddrExt(std::uint16_t bank, std::uint16_t line) {
  if (!validBank(bank)) return;
  r(bank, 0x50).writeWord();
  CCntrlReg& r1C = r(bank, 0x1C);
  // +0x1C bit 6 is held high over a single five-word record that carries the line, then cleared.
  put(r1C, 6, true);
  r1C.writeWord();
  writeTableRecord(bank, {line, 0, 0, 0, 0});
  put(r1C, 6, false);
  r1C.writeWord();
}

void CparalleleInfProg::writeHWSeqStartAddrExt(std::uint16_t bank, std::uint16_t number, const std::uint16_t* lines) {
  if (!validBank(bank) || lines == nullptr) return;
  // Writes records only, without the +0x50 write or the bit 6 frame; number 0 writes nothing.
  for (std::uint16_t i = 0; i < number; ++i) writeTableRecord(bank, {lines[i], 0, 0, 0, 0});
}

// ---------------------------------------------------------------- sync, markers, misc

void CparalleleInfProg::setHwSyncMode(std::uint16_t bank, std::uint16_t mode, std::uint16_t write) {
  if (!validBank(bank)) return;
  struct Bits {
    int b10, b11, b12;
  };
  constexpr Bits kBits[7] = {{-1, -1, -1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  CCntrlReg& r08 = r(bank, 0x08);
  // Mode 0 clears only +0x08 bit 13 and leaves bits 10-12. Modes 1..6 set bit 13 and take bits
  // 10-12 from kBits, whose row 0 is unused. Larger modes change nothing.
  if (mode == 0) {
    put(r08, 13, false);
  } else if (mode <= 6) {
    put(r08, 13, true);
    put(r08, 10, kBits[mode].b10 != 0);
    put(r08, 11, kBits[mode].b11 != 0);
    put(r08, 12, kBits[mode].b12 != 0);
  }
  if (write != 0) r08.writeWord();
}

void CparalleleInfProg::writeSyncAdd(std::uint16_t bank, DWORD_FIELDS address) {
  if (!validBank(bank)) return;
  // Each half is written right after it is set, low half first.
  r(bank, 0x80).setValue(address.lo());
  r(bank, 0x80).writeWord();
  r(bank, 0x84).setValue(address.hi());
  r(bank, 0x84).writeWord();
}

void CparalleleInfProg::setHwMarkerState(std::uint16_t bank, std::uint16_t marker1, std::uint16_t marker2) {
  if (!validBank(bank)) return;
  CCntrlReg& r88 = r(bank, 0x88);
  put(r88, 0, marker1 != 0);
  put(r88, 1, marker2 != 0);
  r88.writeWord();
}

void CparalleleInfProg::setHWCompensation(std::uint16_t bank, std::uint16_t value) {
  if (!validBank(bank)) return;
  CCntrlReg& r70 = r(bank, 0x70);
  // Bits 0-4 stay in place, bits 5-6 move to bits 7-8 and higher bits are dropped. For example,
  // 0x7F becomes 0x19F, and this value replaces the whole register.
  r70.setValue(static_cast<std::uint16_t>((value & 0x1F) | ((value & 0x60) << 2)));
  r70.writeWord();
}

void CparalleleInfProg::writeSclkComp(std::uint16_t bank, std::uint16_t index) {
  if (!validBank(bank) || index >= cs10_sclk_val.size()) return;
  auto apply = [&](std::uint16_t b) {
    CCntrlReg& r28 = r(b, 0x28);
    // Bits 9 and 10 are cleared and the table value is ORed in. A change on bank 0 is copied to
    // bank 2.
    r28.setValue(static_cast<std::uint16_t>((r28.getValue() & ~0x0600) | cs10_sclk_val[index]));
    r28.writeWord();
  };
  apply(bank);
  if (bank == 0) apply(2);
}

void CparalleleInfProg::sendBusTrig(std::uint16_t bank, std::int16_t kind) {
  if (!validBank(bank)) return;
  // Kind 1 flips +0x10 bit 3, the event slope bit; any other kind flips +0x00 bit 5, the trigger
  // slope bit. Flipping twice with a write after each gives two edges and leaves the slope as it
  // was.
  CCntrlReg& reg = kind == 1 ? r(bank, 0x10) : r(bank, 0x00);
  const std::uint16_t mask = kind == 1 ? bit(3) : bit(5);
  reg.setValue(static_cast<std::uint16_t>(reg.getValue() ^ mask));
  reg.writeWord();
  reg.setValue(static_cast<std::uint16_t>(reg.getValue() ^ mask));
  reg.writeWord();
}

void CparalleleInfProg::setHWCoupleBits(std::uint16_t bank, std::uint16_t type, std::uint16_t code) {
  if (!validBank(bank)) return;
  // Type 0 with code 6 sets this bank's +0x48 bit 5. On bank 0 this is the bit that applyJumpMode
  // clears.
  if (type == 0 && code == 6) {
    put(r(bank, 0x48), 5, true);
    r(bank, 0x48).writeWord();
  }
  if (bank == 1) {
    // Bank 1's +0x88 bit 2 is cleared for types 1 and 2 and set otherwise.
    put(r(bank, 0x88), 2, !(type == 1 || type == 2));
    r(bank, 0x88).writeWord();
  }
  // These two bits are set on every call. setHwTrigSource clears +0x08 bit 1, and on bank 0 also
  // +0x1C bit 15, so a later trigger-source change undoes them.
  put(r(bank, 0x08), 1, true);
  r(bank, 0x08).writeWord();
  put(r(0, 0x1C), 15, true);
  r(0, 0x1C).writeWord();
}

// Segment records on the table port of a register bank: the window of a segment before
// its memory is written or played, and the external-jump table.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/BankReg.h"
#include "firmware/wavemem/CsegInf.h"

namespace {
constexpr std::uint16_t kTablePortOpen = 0x0010;          // B+0x10: the table port takes segment records
constexpr std::uint16_t kTableSelectBits = 0x0008 | 0x0010;  // B+0x1C: cleared before a record
// Sequencer mode used by writeSegInf; writeCoherentSegInf leaves the mode as it is.
constexpr std::uint16_t kSeqModeSegTable = 1;
constexpr std::uint16_t kSeqModeExtJump = 8;
constexpr std::uint16_t kAdvModeExtJump = 2;
// Banks 0 and 1 are the parts. A bank above 2 is ignored by writeRecord and writeExtJumpInf.
constexpr std::uint16_t kDigitalBank = 2;
}  // namespace

// The order matters: the select bits in register 0x1C are cleared, the port bit in 0x10 is set,
// the record is written, and then the port bit is cleared again. Exceptions are logged with op and
// are not passed on.
void CsegInf::writeRecord(const char* op, std::uint16_t bank, std::uint32_t start, std::uint32_t length,
                          std::uint32_t count, bool setMode, CImageInstr* image) {
  try {
    if (image == nullptr || bank > kDigitalBank) return;
    CparalleleInfProg& prog = image->m_parallel;
    // Example: start 2061 and length 192 give stop 2061 + 12 - 1 = 2072.
    const std::uint32_t stop = computeStopAddr(start, length);
    if (setMode) prog.setHWSeqMode(bank, kSeqModeSegTable, 1);
    CCntrlReg& r1C = bankReg(prog, bank, 0x1C);
    r1C.clearBits(kTableSelectBits);
    r1C.writeWord();
    CCntrlReg& r10 = bankReg(prog, bank, 0x10);
    r10.setBits(kTablePortOpen);
    r10.writeWord();
    // The fields hold 21 bits; higher bits of start and stop are dropped by the packing.
    prog.writeHWSegSeqInf(bank, start, stop, count, 0);
    r10.clearBits(kTablePortOpen);
    r10.writeWord();
  } catch (const std::exception& e) {
    LOG_ERR("CsegInf::%s() (line %d): %s.\n", op, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CsegInf::%s() (line %d): unknown exception.\n", op, __LINE__);
  }
}

void CsegInf::writeSegInf(std::uint16_t part, std::uint32_t start, std::uint32_t length, std::uint32_t count,
                          CImageInstr* image) {
  writeRecord("writeSegInf", part, start, length, count, true, image);
}

void CsegInf::writeSegInf(std::uint32_t start, std::uint32_t length, std::uint32_t count, CImageInstr* image) {
  writeSegInf(kDigitalBank, start, length, count, image);
}

void CsegInf::writeSegInf(std::uint16_t part, std::uint16_t segment, std::uint32_t count, CImageInstr* image) const {
  // Only numbers above 33011 return early. An undefined entry still writes its stored start and
  // length.
  const CRAMSegEntry* e = GetRamSegEntry(segment);
  if (e == nullptr) return;
  writeSegInf(part, e->getStartAdd(), e->getLength(), count, image);
}

void CsegInf::writeCoherentSegInf(std::uint16_t part, std::uint32_t start, std::uint32_t length, std::uint32_t count,
                                  CImageInstr* image) {
  writeRecord("writeCoherentSegInf", part, start, length, count, false, image);
}

// Both modes are set and registers 0x20 and 0x50 are written with their current words before any
// record. Record 0 is segment 0.
void CsegInf::writeExtJumpInf(std::uint16_t bank, CImageInstr* image) const {
  try {
    if (image == nullptr || bank > kDigitalBank) return;
    CparalleleInfProg& prog = image->m_parallel;
    prog.setHWSeqMode(bank, kSeqModeExtJump, 1);
    prog.setHWAdvSeqMode(bank, kAdvModeExtJump, 1);
    bankReg(prog, bank, 0x20).writeWord();
    bankReg(prog, bank, 0x50).writeWord();
    const CRAMSegEntry& seg0 = m_entries[kStdSeg];
    const std::uint32_t start0 = seg0.getStartAdd();
    const std::uint32_t stop0 = computeStopAddr(start0, seg0.getLength());
    prog.writeHWSegSeqInf(bank, start0, stop0, 0, 0);
    // User segments 1 .. 255; a jump to one that is not defined plays segment 0.
    for (std::uint32_t k = 1; k < kExtJumpRecords; ++k) {
      // Record k reads table entry k + 2, so k = 1 is entry 3 (user segment 1) and k = 255 is
      // entry 257.
      const CRAMSegEntry& e = m_entries[kFirstUserSeg - 1 + k];
      if (e.getStatus() == CRAMSegEntry::kDefined) {
        prog.writeHWSegSeqInf(bank, e.getStartAdd(), computeStopAddr(e.getStartAdd(), e.getLength()), 0, 0);
      } else {
        prog.writeHWSegSeqInf(bank, start0, stop0, 0, 0);
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CsegInf::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CsegInf::", "unknown exception.\n");
  }
}

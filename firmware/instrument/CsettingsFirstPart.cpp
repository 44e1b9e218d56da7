// The first stage of re-programming a bank: stopped and neutral, its memory and address
// modes, what its sequencer plays, and the fixed run-control sequence that leaves it
// with run enable clear and CS2D9 set.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"

using namespace settings_steps;

namespace {

constexpr std::uint16_t kFirstSystemSeq = 1000;
constexpr std::uint16_t kShortBurstSeq = 1004;
constexpr std::uint16_t kShortBurstLine = 0xBFFC;
constexpr std::uint16_t kSeqModeSegment = 1;
constexpr std::uint16_t kSeqModeSequence = 3;
constexpr std::uint16_t kSeqModeJump = 9;
constexpr std::uint16_t kSeqModeJumpBurst = 10;
constexpr std::uint16_t kAdvModePlain = 2;
constexpr std::uint16_t kAdvModeJumpSeq = 17;
constexpr std::uint16_t kRunTrigMode = 4;
constexpr std::uint16_t kBurstRun = 2;

// A segment record: by address on banks 0 and 1, in the digital form on bank 2.
void writeSegAt(std::uint16_t bank, std::uint32_t start, std::uint32_t length, std::uint32_t count,
                CImageInstr* image) {
  if (bank == kDigitalBank) {
    CsegInf::writeSegInf(start, length, count, image);
  } else {
    CsegInf::writeSegInf(bank, start, length, count, image);
  }
}

// A segment record by table number: the bank's own table, part 0's for bank 2. A number
// without an entry (the segment-jump marker among them) writes nothing.
void writeSegNo(std::uint16_t bank, std::uint16_t segment, std::uint32_t count, CImageInstr* image) {
  if (bank != kDigitalBank) {
    image->m_segInf[bank].writeSegInf(bank, segment, count, image);
    return;
  }
  if (segment == kSegJumpMarker) return;
  const CRAMSegEntry* e = image->m_segInf[0].GetRamSegEntry(segment);
  if (e == nullptr) return;
  CsegInf::writeSegInf(e->getStartAdd(), e->getLength(), count, image);
}

}  // namespace

void Csettings::R7FirstPart(std::uint16_t bank, CImageInstr* image) {
  try {
    if (image == nullptr || bank > kDigitalBank) return;
    CparalleleInfProg& p = image->m_parallel;
    const std::uint16_t s = bank == kDigitalBank ? 0 : bank;
    const std::uint16_t dev = m_device & 1;
    auto trgCount2 = [&](std::uint16_t part) { return image->m_operatingMode[part].getTrgCount() + 2; };
    auto plainSegmentModes = [&] {
      p.setHWSeqMode(bank, kSeqModeSegment, 1);
      p.setHWAdvSeqMode(bank, kAdvModePlain, 1);
    };
    auto sequenceStarted = [&] { setBit(p, bank, kR10, bit(8)); };

    // 1. Stopped and neutral.
    if (bank != kDigitalBank) {
      m_abortArrived[bank] = true;
      prepHw4Settings(bank, image);
    } else {
      p.setHwArbTrigMode(kDigitalBank, 3, 0, 0, 0, 1);
    }
    // 2. Memory and address modes.
    p.setHwReadWriteMode(bank, 0, 1);
    p.setHwTrgAddrFF(bank, 1, 1);
    p.setHwAddrFF(bank, 2, 1);

    // 3. What to play.
    switch (m_funcMode[s]) {
      case 0: {
        const CStdWaveManag& sw = image->m_stdWave[s];
        if (m_runMode[s] != kBurstRun) {
          plainSegmentModes();
          writeSegNo(bank, m_activeSeg[s], 0, image);
        } else if (sw.isStdShortWave(0) == 0) {
          plainSegmentModes();
          writeSegNo(bank, m_activeSeg[s], trgCount2(s), image);
        } else {
          switch (sw.getShortWaveBurstStatus()) {
            case 1:
            case 3:
              plainSegmentModes();
              writeSegNo(bank, m_activeSeg[s], 0, image);
              break;
            case 2:
              plainSegmentModes();
              writeSegAt(bank, m_segStartAdd[s], m_segLength[s], sw.getShortWaveBurstCount() + 2, image);
              break;
            case 4:
              p.setHWSeqMode(bank, kSeqModeSequence, 1);
              p.writeHWSeqStartAddr(bank, kShortBurstLine, 1);
              sequenceStarted();
              break;
            default: break;
          }
        }
        break;
      }
      case 1:
        if (m_activeSeg[s] == kSegJumpMarker) {
          if (bank == kDigitalBank) break;
          if (m_runMode[bank] == kBurstRun) {
            writeSegAt(bank, m_segStartAdd[bank], m_segLength[bank], trgCount2(bank), image);
            p.setHWSeqMode(bank, kSeqModeJumpBurst, 1);
          } else {
            writeSegAt(bank, m_segStartAdd[bank], m_segLength[bank], 0, image);
            p.setHWSeqMode(bank, kSeqModeJump, 1);
          }
          p.setHWAdvSeqMode(bank, kAdvModePlain, 1);
        } else {
          plainSegmentModes();
          const std::uint32_t count = m_runMode[s] == kBurstRun ? trgCount2(s) : 0;
          if (bank == kDigitalBank) {
            writeSegNo(bank, m_activeSeg[0], count, image);
          } else {
            // The part's start and length carry the coupling offset.
            writeSegAt(bank, m_segStartAdd[bank], m_segLength[bank], count, image);
          }
        }
        break;
      case 2:
        p.setHWSeqMode(bank, kSeqModeSequence, 1);
        if (m_jumpMode[dev] <= 5 || m_activeSeq[s] >= kFirstSystemSeq) {
          if (m_activeSeq[s] >= kShortBurstSeq) {
            p.writeHWSeqStartAddr(bank, kShortBurstLine, 1);
          } else {
            p.writeHWSeqStartAddr(bank, image->m_seqInf[s].getSeqStatus(m_activeSeq[s]).getStartAdd(),
                                  getHWSeqCount(s));
          }
          sequenceStarted();
        } else {
          // A user sequence under a jump mode of 6 or more starts through the jump logic.
          p.setHWAdvSeqMode(bank, kAdvModeJumpSeq, 1);
          p.setHwSegmJumpMode(bank, m_runMode[dev] == 0 || m_runMode[dev] == 3 ? 7 : 9, 1);
        }
        break;
      case 3:
        p.setHWSeqMode(bank, kSeqModeSequence, 1);
        p.setHWAdvSeqMode(bank, kAdvModePlain, 1);
        clearBit(p, bank, kR24, bit(2));
        setBit(p, bank, kR24, bit(3));
        sequenceStarted();
        break;
      default: break;
    }
    // 4.
    if (m_jumpMode[dev] > 5) rewrite(p, bank, kR2C);

    // 5. Run control.
    CCntrlReg& r00 = bankReg(p, bank, kR00);
    p.setCS2D8(bank);
    r00.clearBits(bit(5));
    r00.writeWord();
    p.resetCS2D8(bank);

    p.setCS2D9(bank);
    p.setHwArbTrigMode(bank, kRunTrigMode, 0, 0, 0, 1);
    p.resetCS2D9(bank);

    p.setCS2D8(bank);
    pulse(p, bank, kR00, bit(5), 3);
    p.resetCS2D8(bank);

    // Coupled continuous play: the segment from the table, without the coupling offset.
    if (image->m_couple.getState() == 1 && m_runMode[s] == 0 && m_funcMode[s] != 2 && m_funcMode[s] != 3) {
      writeSegNo(bank, m_activeSeg[s], 0, image);
    }

    p.setHwAddrFF(bank, 1, 1);
    p.setCS2D8(bank);
    pulse(p, bank, kR00, bit(5), 2);
    p.resetCS2D8(bank);

    setBit(p, bank, kR08, bit(9));
    p.setHwAddrFF(bank, 0, 1);
    p.setHwTrgAddrFF(bank, 2, 1);
    p.setHwTrgAddrFF(bank, 0, 1);
    p.setCS2D9(bank);
  } catch (...) {
    reportFailure("R7FirstPart", __LINE__, image);
  }
}

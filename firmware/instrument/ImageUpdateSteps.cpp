// The amplitude and offset of one output and the coherent segment and sequence switches
// of the hardware update.
#include "firmware/instrument/ImageUpdateSteps.h"

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"

namespace image_update {

namespace {

constexpr std::uint16_t kShapeDc = 8;
constexpr float kDcAmplitude = 0.1f;
constexpr std::uint16_t kRunModeBurst = 2;
constexpr std::uint16_t kRegCoherent = 0x14;  // bank register that takes a coherent record
// Largest start line that fits the 16-bit coherent start field; higher lines are masked with it,
// not refused.
constexpr std::uint32_t kMaxLine = 0xFFFF;

// The record count of a coherent segment record: the burst count + 2 when the run-mode
// part plays bursts, else 0.
std::uint32_t coherentCount(const CImageInstr& img, std::uint16_t runModePart, std::uint16_t part) {
  // The burst decision follows runModePart while the count comes from the part itself; a trigger
  // count of 5 in burst mode gives 7.
  if (img.m_operatingMode[runModePart].getRunMode() != kRunModeBurst) return 0;
  return img.m_operatingMode[part].getTrgCount() + 2;
}

// Writes part x's active user segment start, length and record count; returns false with nothing
// written when that segment has no RAM entry.
bool writeCoherentSeg(CImageInstr& img, std::uint16_t x, std::uint16_t runModePart) {
  const CsegInf& table = img.m_segInf[x];
  const CRAMSegEntry* entry = table.GetRamSegEntry(table.getActiveUserSegment());
  if (entry == nullptr) return false;
  CsegInf::writeCoherentSegInf(x, entry->getStartAdd(), entry->getLength(), coherentCount(img, runModePart, x), &img);
  return true;
}

// Writes the bank's coherent register only when the bank has one; otherwise nothing happens.
void writeCoherentReg(CImageInstr& img, std::uint16_t bank) {
  if (const CCntrlReg* r = img.m_parallel.reg(bank, kRegCoherent); r != nullptr) r->writeWord();
}

}  // namespace

// Output index c is 2*p + k, so part 1, channel-in-part 0 addresses output 2; the DC branch skips
// checkAmpOffsValues and never returns a conflict.
std::uint16_t applyAmplOffs(CImageInstr& img, std::uint16_t p, std::uint16_t k, std::uint16_t fm) {
  const auto c = static_cast<std::uint16_t>(2 * p + k);
  COutput& out = img.m_output[c];
  if (fm == 0 && img.m_stdWave[p].getActiveWaveShape(k) == kShapeDc) {
    out.setHardAmpOffsData(kDcAmplitude, img.m_dc.getLevel(c), out.getVoltLimitCal(), img.amplCalByte(c));
  } else {
    if (out.checkAmpOffsValues() != 0) return kRowSettingsConflict;
    out.computeAmplOffsNumbers(img.amplCalByte(c));
  }
  img.WriteAmplOffsNumbers(c);
  return 0;
}

bool coherentSegSwitch(CImageInstr& img, std::uint16_t p, bool both) {
  if (!both) {
    const bool written = writeCoherentSeg(img, p, p);
    if (written) writeCoherentReg(img, p);
    return written;
  }
  // Part 1's record also uses part 0's run mode. The register is written if either record was
  // written, but the result is true only when both were.
  const bool first = writeCoherentSeg(img, 0, 0);
  const bool second = writeCoherentSeg(img, 1, 0);
  if (first || second) writeCoherentReg(img, 0);
  return first && second;
}

std::array<std::uint32_t, 2> activeSeqStartLines(const CImageInstr& img) {
  std::array<std::uint32_t, 2> lines{};
  for (std::uint16_t x = 0; x < 2; ++x) {
    const CseqInf& seq = img.m_seqInf[x];
    lines[x] = seq.getSeqStatus(seq.getActiveSequencer()).getStartAdd();
  }
  return lines;
}

void coherentSeqSwitch(CImageInstr& img, std::uint16_t p, bool both, const std::array<std::uint32_t, 2>& lines) {
  const auto write = [&img, &lines](std::uint16_t x) {
    // Only the low 16 bits are sent, so a line of 0x10005 arrives as 5.
    img.m_parallel.writeHWSeqStartAddrCoherent(x, static_cast<std::uint16_t>(lines[x] & kMaxLine),
                                               img.m_settings.getHWSeqCount(x));
  };
  if (!both) {
    // The warning does not stop the write below.
    if (lines[p] > kMaxLine) {
      LOG_WRN("CImageInstr::%s() (line %d): seqStartAddr=%lu exceeds upper bound.\n", "doUpdateHardware", __LINE__,
              static_cast<unsigned long>(lines[p]));
    }
    write(p);
    writeCoherentReg(img, p);
    return;
  }
  if (lines[0] > kMaxLine || lines[1] > kMaxLine) {
    LOG_WRN("CImageInstr::%s() (line %d): either seqStartAddrA=%lu or seqStartAddrB=%lu exceed upper bound.\n",
            "doUpdateHardware", __LINE__, static_cast<unsigned long>(lines[0]), static_cast<unsigned long>(lines[1]));
  }
  write(0);
  write(1);
  writeCoherentReg(img, 0);
}

}  // namespace image_update

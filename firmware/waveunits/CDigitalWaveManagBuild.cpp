// The digital wave built to accompany an analogue wave: a two-level pattern with a duty
// cycle, written in pieces so that no segment length needs a buffer of its own.
#include <algorithm>
#include <array>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CDigitalWaveManag.h"

namespace {
constexpr std::uint32_t kPrefixWords = 8;
constexpr std::uint32_t kWordsPerUnit = 8;  // 16 points, two per digital word
constexpr std::uint32_t kChunkWords = 256;
constexpr std::uint32_t kHigh = 0xFFFFFFFFu;

// The end of the high run of a period: w[1] .. w[k - 1] are high.
std::uint32_t highEnd(std::uint32_t len, std::uint16_t duty) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{duty} * len / 100, len));
}

// Word i of a period whose high run ends at k.
std::uint32_t patternWord(std::uint32_t i, std::uint32_t k) { return i >= 1 && i < k ? kHigh : 0u; }
}  // namespace

void CDigitalWaveManag::buildDigitalWave1(std::uint32_t len, std::uint16_t duty, std::uint32_t* words) {
  if (words == nullptr) return;
  const std::uint32_t k = highEnd(len, duty);
  for (std::uint32_t i = 0; i < len; ++i) words[i] = patternWord(i, k);
}

void CDigitalWaveManag::createDigitalWaveForm(std::uint32_t len, std::uint16_t seg, CImageInstr* img,
                                              std::uint32_t reps) {
  if (len == 0 || img == nullptr) return;
  const CRAMSegEntry* entry = img->m_segInf[0].GetRamSegEntry(seg);
  if (entry == nullptr || entry->getStatus() != CRAMSegEntry::kDefined) return;
  const std::uint64_t room = std::uint64_t{entry->getLength() / 16} * kWordsPerUnit;
  const std::uint64_t total = std::min<std::uint64_t>(std::uint64_t{len} * reps, room);
  if (!prepareHW4write(2, seg, kWrite, img)) return;

  const std::uint32_t k = highEnd(len, m_dutyCycle);
  std::array<std::uint32_t, kChunkWords> chunk{};
  // The prefix: 8 copies of the first word, which is always low.
  CCntrlReg::writeWordBuffer(kDataPortDigital, chunk.data(), kPrefixWords, 0);
  std::uint32_t phase = 0;
  for (std::uint64_t done = 0; done < total;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkWords, total - done));
    for (std::uint32_t i = 0; i < n; ++i) {
      chunk[i] = patternWord(phase, k);
      if (++phase == len) phase = 0;
    }
    CCntrlReg::writeWordBuffer(kDataPortDigital, chunk.data(), n, 0);
    done += n;
  }
  CCntrlReg::write_stam(kDataPortDigital);
}

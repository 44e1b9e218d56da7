/*
 * Setters record the frequency and each channel's shape and set update flags; createStdWaveForm
 * later reads those flags to pick a period length and sample clock, recompute the flagged channels
 * through their shape objects, write the segments and DDS numbers, and finally clear the flags.
 * setShortWaveBurst relies on a prior build, since it splits a burst count with the current wave
 * and segment lengths and copies from the built samples; its state 4 also writes the three-line
 * sequence.
 */
#include "firmware/waveunits/CStdWaveManag.h"

#include <algorithm>
#include <cmath>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeCode.h"

namespace {
// Segments of the part's table that the standard wave uses.
constexpr std::uint16_t kSegRepeated = 0;
constexpr std::uint16_t kSegSingle = 1;
constexpr std::uint16_t kSegBurst = 2;
constexpr std::uint16_t kMarkerControl[2] = {32006, 32007};
}  // namespace

// Each channel gets a 32768-sample buffer and a tail buffer of twice the largest short segment.
CStdWaveManag::CStdWaveManag() : CHardArbMem(0) {
  for (auto& b : m_samples) b.assign(kBufferSamples, 0);
  for (auto& b : m_burstTail) b.assign(2 * kMaxShortSegLen, 0);
}

void CStdWaveManag::init() {
  m_freq = kDefaultFreq;
  m_activeShape = {0, 0};
  m_updateFlags = 0;
  m_waveLen = 0;
  m_burstStatus = 0;
  m_burstCount = 0;
}

std::uint16_t CStdWaveManag::setFreq(double f) {
  if (!(f >= kMinFreq && f <= kMaxFreq)) return 2;
  if (f == m_freq) return 0;
  m_freq = f;
  addUpdateFlags(kFreqChanged);
  return 1;
}

std::uint16_t CStdWaveManag::setActiveWaveShape(std::uint16_t shape, std::uint16_t chan) {
  if (shape >= kShapes) return 2;
  // Only the lowest bit selects the channel.
  const std::uint16_t c = chan & 1;
  if (shape == m_activeShape[c]) return 0;
  // Entering or leaving DC marks the channel for an amplitude and offset restore, read and cleared
  // through the accessors.
  if (shape == kShapeDc || m_activeShape[c] == kShapeDc) m_restoreAmplOffs[c] = 1;
  m_activeShape[c] = shape;
  addUpdateFlags(c == 1 ? kRebuildCh1 : kRebuildCh0);
  return 1;
}

std::uint32_t CStdWaveManag::setStdWaveLen(double f) {
  f = std::clamp(std::isnan(f) ? kDefaultFreq : f, kMinFreq, kMaxFreq);
  // The longest period the maximum clock allows, made even: 10 MHz gives 230, 1 GHz gives 2.
  auto n = static_cast<std::uint32_t>(std::floor(kMaxSclk / f));
  n &= ~1u;
  if (n > kMaxWaveLen) return kMaxWaveLen;
  if (n >= 192) {
    while (n * f < kMinSclk) n += 2;
    // Rounded down to a multiple of 16, then raised by 16 if that drops the clock below its
    // minimum: 230 becomes 224, so 10 MHz plays at 2.24 GHz.
    n &= ~0xFu;
    if (n * f < kMinSclk) n += 16;
    return n;
  }
  // A short wave: the sample clock may end above the maximum; then the nearer of the
  // two even lengths around it.
  while (n * f < kMinSclk) n += 2;
  if (n * f <= kMaxSclk || n <= 2) return n;
  if ((n - 2) * f >= kMinSclk) return n - 2;
  // The length whose clock limit lands nearer the requested frequency wins.
  return std::fabs(f - kMaxSclk / n) < std::fabs(f - kMinSclk / (n - 2)) ? n : n - 2;
}

double CStdWaveManag::buildFrequency(std::uint16_t part, const CImageInstr* img) const {
  // Coupled parts play part 0's frequency.
  if (part == 1 && img != nullptr && img->m_couple.getState() == 1)
    return img->m_stdWave[0].getFreq();
  return m_freq;
}

void CStdWaveManag::computeChannel(std::uint16_t chan, std::uint16_t part) {
  std::uint16_t* buf = m_samples[chan].data();
  // A two-point period is always a low then high pair, whatever the shape.
  if (m_waveLen == 2) {
    buf[0] = kShapeCodeLow;
    buf[1] = kShapeCodeHigh;
  } else if (m_shapes[chan] != nullptr) {
    // Shape parameters are kept per index 2 × part + channel, so part 1 uses indices 2 and 3.
    m_shapes[chan]->CreateWaveShape(m_waveLen, buf, static_cast<std::uint16_t>(2 * part + chan));
  } else {
    std::fill(buf, buf + m_waveLen, std::uint16_t{0});
  }
}

void CStdWaveManag::createStdWaveForm(std::uint16_t part, CImageInstr* img) {
  CsegInf& table = img->m_segInf[part & 1];
  const double f = buildFrequency(part, img);
  const std::uint32_t n = setStdWaveLen(f);
  // A new length forces both channels to rebuild and redefines segment 0.
  if (n != m_waveLen) {
    m_waveLen = n;
    m_segLen = CArbWaveBase::setSegLen(n);
    addUpdateFlags(kRebuildCh0 | kRebuildCh1);
    table.defineEntry(kSegRepeated, m_segLen);
  }
  m_sclk = std::clamp(m_waveLen * f, kMinSclk, kMaxSclk);

  for (std::uint16_t chan = 0; chan < 2; ++chan) {
    // The built bits record which channels got new samples, so only those are copied into
    // short-wave segments below.
    if ((m_updateFlags & (kRebuildCh0 << chan)) == 0) continue;
    addUpdateFlags(static_cast<std::uint8_t>(kBuiltCh0 << chan));
    computeChannel(chan, part);
  }

  const bool shortWave = m_segLen != m_waveLen;
  if (shortWave && (m_updateFlags & (kBuiltCh0 | kBuiltCh1)) != 0) {
    table.defineEntry(kSegSingle, m_segLen);
    table.defineEntry(kSegBurst, 2 * m_segLen);
    const std::uint32_t periods = m_segLen / m_waveLen;
    for (std::uint16_t chan = 0; chan < 2; ++chan) {
      if ((m_updateFlags & (kBuiltCh0 << chan)) == 0) continue;
      CArbWaveBase::prepareShortWaveBuff(m_waveLen, m_segLen, periods,
                                         std::span<std::uint16_t>(m_samples[chan]).first(2 * m_segLen));
    }
  }

  // Both channels are always written; a channel not recomputed keeps its samples.
  writeArbMemory(part, kSegRepeated, m_segLen, m_samples[0].data(), m_samples[1].data(), img);
  // The two marker-control entries are redefined on every build.
  for (int k = 0; k < 2; ++k) table.defineControlEntry(kMarkerControl[k], 1, markerParams[k]);
  // Segment 1 comes from the second segment-length stretch of the buffer prepareShortWaveBuff
  // filled.
  if (shortWave) {
    writeArbMemory(part, kSegSingle, m_segLen, m_samples[0].data() + m_segLen, m_samples[1].data() + m_segLen,
                   img);
  }

  _SSCLK_COMPUTE_2_ numbers;
  // The DDS numbers come from the clamped sample clock.
  CSclk::computeDDSNb(m_sclk, &numbers);
  img->m_dds.setStandardDDSnb(part, &numbers);

  // The digital data wave follows part 0's standard wave, period for period, on an
  // instrument with the digital board.
  if (part == 0 && img->m_devOpts.GetDigDatOpt() == 1) {
    img->m_digitalWave.createDigitalWaveForm(m_waveLen / 2, 0, img, m_segLen / m_waveLen);
  }
  // Flags are cleared only here, after every step has read them.
  m_updateFlags = 0;
}

void CStdWaveManag::setShortWaveBurst(std::uint16_t part, std::uint32_t count, CImageInstr* img) {
  // A zero wave length would divide by zero below; nothing changes but the warning.
  if (m_waveLen == 0) {
    LOG_WRN(
        "CStdWaveManag::%s() (line %d): cannot execute because waveLen is zero! (activePart=%u, "
        "burstCount=%lu, "
        "segLen=%lu).\n",
        "setShortWaveBurst", __LINE__, unsigned{part}, static_cast<unsigned long>(count),
        static_cast<unsigned long>(m_segLen));
    return;
  }
  const std::uint32_t periods = m_segLen / m_waveLen;
  const std::uint32_t rest = count % periods;
  // With 4 periods per segment: 4 gives state 1, 12 state 2 with count 3, 6 state 3 with a
  // 6-period tail, 10 state 4 with count 1 and a 2-period tail.
  if (rest == 0) {
    m_burstStatus = count == periods ? 1 : 2;
    m_burstCount = count == periods ? 0 : count / periods;
    return;
  }
  const bool withSequence = count >= 2 * periods;
  m_burstStatus = withSequence ? 4 : 3;
  if (withSequence) m_burstCount = (count - rest) / periods - 1;
  // Segment 2: the periods that remain (all of them without the sequence), then the
  // period's first sample to the end. A short wave's tail always fits the fixed storage.
  const std::uint32_t tailLen = 2 * m_segLen;
  // A tail too large for the fixed storage leaves the new state set but writes nothing.
  if (tailLen > m_burstTail[0].size()) return;
  const std::uint32_t tailPeriods = withSequence ? rest : count;
  for (std::uint16_t chan = 0; chan < 2; ++chan) {
    CArbWaveBase::prepareShortWaveBuff(m_waveLen, tailLen, tailPeriods,
                                       std::span<const std::uint16_t>(m_samples[chan]).first(m_waveLen),
                                       std::span<std::uint16_t>(m_burstTail[chan]).first(tailLen));
  }
  writeArbMemory(part, kSegBurst, tailLen, m_burstTail[0].data(), m_burstTail[1].data(), img);
  if (!withSequence) return;
  writeShortWaveSeq(part, img);
  // The burst sequence took the sequencer's table position of the last written sequence.
  CseqInf& seq = img->m_seqInf[part & 1];
  seq.resetwriteStatus(seq.getLastWriteSeq());
}

void CStdWaveManag::writeShortWaveSeq(std::uint16_t part, CImageInstr* img) {
  CparalleleInfProg& bank = img->m_parallel;
  bank.writeHWSeqStartAddr(part, kBurstSeqLine);
  img->m_settings.prepHw4Settings(part, img);
  bank.setHwTrgAddrFF(part, 1, 1);
  bank.setHwAddrFF(part, 2, 1);
  // Mode 11 is set before the sequence lines are written, mode 12 after them.
  bank.setHWSeqMode(part, 11, 1);
  CCntrlReg* r10 = bank.reg(part, 0x10);
  // Bit 0x0100 of register 0x10 is written set, then cleared.
  r10->setBits(0x0100);
  r10->writeWord();
  r10->clearBits(0x0100);
  r10->writeWord();
  bank.reg(part, 0x20)->writeWord();
  writeSequencerInf(part, img);
  bank.setHWSeqMode(part, 12, 1);
}

void CStdWaveManag::writeSequencerInf(std::uint16_t part, CImageInstr* img) {
  const CsegInf& table = img->m_segInf[part & 1];
  const auto line = [&](std::uint16_t seg, std::uint32_t repeats, std::uint16_t flags) {
    const CRAMSegEntry* e = table.GetRamSegEntry(seg);
    // A segment missing from the table gives start 0 and length 0.
    const std::uint32_t start = e != nullptr ? e->getStartAdd() : 0;
    const std::uint32_t length = e != nullptr ? e->getLength() : 0;
    img->m_parallel.writeHWSegSeqInf(part, start, CsegInf::computeStopAddr(start, length), repeats, flags);
  };
  const std::uint32_t c = m_burstCount;
  std::uint32_t repeats = c + 1;
  std::uint16_t flags = 0x0C;
  // Counts 2 and 3 write repeat 0 with their own flag values, count 1 a single repeat, others c +
  // 1 with flags 0x0C.
  if (c == 1) {
    repeats = 1;
    flags = 0x04;
  } else if (c == 2 || c == 3) {
    repeats = 0;
    flags = c == 2 ? 0x24 : 0x84;
  }
  // Three lines: segment 0 once, segment 0 with the computed repeats, then the burst tail once.
  line(kSegRepeated, 1, 0x40);
  line(kSegRepeated, repeats, flags);
  line(kSegBurst, 1, 0x00);
}

void CStdWaveManag::CreateDummyWave(std::uint16_t part, CImageInstr* img) {
  std::array<std::uint16_t, kDummyLen> mid;
  mid.fill(kShapeCodeMid);
  // Both channels are written from the same mid-scale array.
  img->m_segInf[part & 1].defineEntry(kDummySeg, kDummyLen);
  writeArbMemory(part, kDummySeg, kDummyLen, mid.data(), mid.data(), img);
}

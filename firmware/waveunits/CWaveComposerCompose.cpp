// The composition of a wave: writers, the chunk buffer and its layouts, and the calls on
// the download interface.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/IDwlArbMem.h"
#include "firmware/waveunits/CExpWaveWriter.h"
#include "firmware/waveunits/CGaussWaveWriter.h"
#include "firmware/waveunits/CNoiseWaveWriter.h"
#include "firmware/waveunits/CSinWaveWriter.h"
#include "firmware/waveunits/CSincWaveWriter.h"
#include "firmware/waveunits/CSquareWaveWriter.h"
#include "firmware/waveunits/CTriagleWaveWriter.h"
#include "firmware/waveunits/CWaveComposer.h"

namespace {

// Each 32-sample block holds 16 samples of each channel, so a 1024-point chunk of one channel
// spans 64 blocks.
constexpr std::uint32_t kGroup = 16;  // samples of one channel in a 32-sample block

// Runs one composition step: a runtime error carries the step's text and the row is the
// failing call's, or 115 when no call failed.
template <typename F>
std::uint16_t Guarded(const char* op, std::uint16_t& rc, F&& step) {
  try {
    return step();
  } catch (const std::runtime_error& e) {
    LOG_ERR("in CWaveComposer::%s(): %s.\n", op, e.what());
  } catch (...) {
    LOG_ERR("exception in CWaveComposer::%s().\n", op);
  }
  // The callers start rc at 115 and overwrite it with each call's answer, so a throw after a step
  // answered 0 (an allocation or an interface call throwing) still ends as 115, never as 0.
  return rc != 0 ? rc : CWaveComposer::kRowUndefined;
}

}  // namespace

std::uint16_t CWaveComposer::SetupWaveWriter(std::uint8_t index) {
  // Only bit 0 counts, so any index names one of the two sets.
  index &= 1;
  // The old writer goes first, so every early return below leaves the index without a writer, and
  // ComposeNextChunk for its channel throws.
  m_writer[index].reset();
  const WPT_BITS width = (m_modeFlags & kFlag14Bit) != 0 ? WPT_14BITS : WPT_12BITS;
  const std::uint32_t divisor = (m_modeFlags & kFlagHalfRes) != 0 ? 2 : 1;
  const STChannelParams& p = m_params[index];
  const std::uint32_t cycles = DoGetNumCycles(static_cast<std::uint16_t>(p.shape), index);
  // In half resolution each sample fills two points, so the writer computes half of them: 1024
  // points give 512 samples.
  const std::uint32_t points = m_numPoints / divisor;
  if (p.hiLevel < p.loLevel) return kRowLevelConflict;
  // Zero points skip both checks.
  if (points != 0) {
    const double perCycle = static_cast<double>(points) / static_cast<double>(cycles);
    // Fewer than two output points per cycle is refused. The divisor undoes the halving, so 1024
    // points and 600 cycles give 1.71 and row 113 at either resolution.
    if (divisor * perCycle < 2.0) return kRowCycleConflict;
    // Sinc crossings may take at most a quarter of a cycle's samples: 1024 points in 4 cycles
    // allow 64, so 65 gives row 114.
    if (p.shape == kSinc && static_cast<double>(p.sincZCross) > perCycle * 0.25) return kRowZeroCrossConflict;
  }
  const auto lo = static_cast<float>(p.loLevel);
  const auto hi = static_cast<float>(p.hiLevel);
  switch (p.shape) {
    case kSine:
      m_writer[index] = std::make_unique<CSinWaveWriter>(points, cycles, lo, hi, static_cast<float>(p.sinPhase), width);
      break;
    case kSquare:
      m_writer[index] =
          std::make_unique<CSquareWaveWriter>(points, cycles, lo, hi, static_cast<float>(p.sqrDutyCycle), width);
      break;
    case kTriangle:
      m_writer[index] =
          std::make_unique<CTriagleWaveWriter>(points, cycles, lo, hi, static_cast<float>(p.triDutyCycle), width);
      break;
    case kSinc:
      m_writer[index] =
          std::make_unique<CSincWaveWriter>(points, cycles, lo, hi, static_cast<float>(p.sincZCross), width);
      break;
    case kGauss:
      m_writer[index] =
          std::make_unique<CGaussWaveWriter>(points, cycles, lo, hi, static_cast<float>(p.gaussExp), width);
      break;
    case kExponential:
      m_writer[index] = std::make_unique<CExpWaveWriter>(points, cycles, lo, hi, p.expExp, width);
      break;
    case kNoise:
      // Noise ignores the stored cycles and runs as one cycle.
      m_writer[index] = std::make_unique<CNoiseWaveWriter>(points, 1, lo, hi, width);
      break;
    default:
      break;
  }
  // A shape outside 0 .. 6 reaches the default case and yields row 115.
  return m_writer[index] ? 0 : kRowUndefined;
}

void CWaveComposer::FillBuffer(std::uint16_t code) {
  std::fill_n(m_buffer.get(), static_cast<std::size_t>(m_numSlots) * 2 * kChunkLen, code);
}

std::uint16_t CWaveComposer::StartComposeWave(std::uint16_t channel, std::uint16_t segment, std::uint16_t modeWord,
                                              IDwlArbMem& mem, std::uint32_t flags) {
  std::uint16_t rc = kRowUndefined;
  return Guarded("StartComposeWave", rc, [&]() -> std::uint16_t {
    const std::uint8_t index = ChanIndex(channel);
    // The low 12 bits pick the mode and the top 4 carry the flags: 0x8003 gives mode 3 with 14-bit
    // samples.
    m_dwlMode = modeWord & kModeMask;
    m_modeFlags = static_cast<std::uint16_t>(modeWord & kFlagsMask);
    const bool blendedLayout = (flags & kBlendedLayout) != 0;
    // The blended layout keeps two slots that chunks take in turn; the other layouts use one.
    const std::uint32_t slots = blendedLayout ? 2 : 1;
    switch (m_dwlMode) {
      case DWM_DUPLICATE:
        m_chunkWriter = blendedLayout ? &CWaveComposer::WrDupBlendedChunk : &CWaveComposer::WrUnblendedChunk;
        break;
      case DWM_COMBINED:
        m_chunkWriter = &CWaveComposer::Wr2BlendedChunks;
        break;
      case DWM_DOUBLE:
        m_chunkWriter = blendedLayout ? &CWaveComposer::Wr2BlendedChunks : &CWaveComposer::Wr2UnblendedChunks;
        break;
      default:  // DWM_SINGLE, DWM_ZEROED, DWM_MAX and any other
        m_chunkWriter = blendedLayout ? &CWaveComposer::WrBlendedChunk : &CWaveComposer::WrUnblendedChunk;
        break;
    }
    // The combined mode always interleaves both channels, whatever the flags say.
    m_blended = blendedLayout || m_dwlMode == DWM_COMBINED;

    // A buffer of another slot count is dropped; one of the same shape is reused with whatever the
    // last composition left in it.
    if (m_buffer && (m_chunkLenInBuffer != kChunkLen || m_numSlots != slots)) m_buffer.reset();
    if (!m_buffer) {
      // Each slot holds 2 × 1024 codes, one chunk of both channels.
      m_buffer = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(kChunkLen) * slots * 2);
      m_chunkLenInBuffer = kChunkLen;
      m_numSlots = slots;
      m_currSlot = 0;
      // Groups of a partner without a writer go out as they stand: mid-scale, never
      // what the heap held.
      FillBuffer(ZeroCode());
    }

    rc = SetupWaveWriter(index);
    if (rc != 0) throw std::runtime_error("active-channel writer setup failed.");
    // Only these two modes compute the partner channel; the others leave it without a writer.
    if (m_dwlMode == DWM_DOUBLE || m_dwlMode == DWM_COMBINED) {
      rc = SetupWaveWriter(static_cast<std::uint8_t>(1 - index));
      if (rc != 0) throw std::runtime_error("dual-channel writer setup failed.");
    }
    // The zeroed mode refills on each start, since a reused buffer may still hold codes of an
    // earlier wave.
    if (m_dwlMode == DWM_ZEROED) FillBuffer(ZeroCode());

    const std::uint32_t points = m_numPoints;
    rc = mem.prepareSegTable(channel, 0, 1, segment, &points);
    if (rc != 0) throw std::runtime_error("IDwlArbMem::prepareSegTable() failed.");
    // A blended buffer is announced as combined, because its words interleave both channels
    // whatever mode was chosen.
    const std::uint32_t dwlMode = m_blended ? std::uint32_t{DWM_COMBINED} : m_dwlMode;
    const auto dwlWord = static_cast<std::uint16_t>(dwlMode | m_modeFlags);
    rc = mem.prepareDownloadSeg(channel, segment, m_numPoints, dwlWord);
    if (rc != 0) throw std::runtime_error("IDwlArbMem::prepareDownloadSeg() failed.");
    return 0;
  });
}

std::uint16_t CWaveComposer::ComposeNextChunk(std::uint16_t channel, IDwlArbMem& mem) {
  std::uint16_t rc = kRowUndefined;
  return Guarded("ComposeNextChunk", rc, [&]() -> std::uint16_t {
    const std::uint8_t index = ChanIndex(channel);
    // A chunk writer, the channel's writer and the buffer must all exist; after EndComposeWave
    // none does.
    if (m_chunkWriter == nullptr || !m_writer[index] || !m_buffer) {
      throw std::runtime_error("StartComposeWave() was not called.");
    }
    // A finished writer answers 0 without touching the interface, so extra calls after the last
    // chunk are accepted.
    if (m_writer[index]->IsFinished()) return 0;
    const std::uint16_t* bufA = Slot();
    const std::uint16_t* bufB = nullptr;
    // Blended data goes out as one interleaved stream from the slot start. Unblended double mode
    // passes both halves; other unblended modes pass only the half of the channel index.
    if (!m_blended) {
      if (m_dwlMode == DWM_DOUBLE) {
        bufB = bufA + kChunkLen;
      } else if (index == 1) {
        bufA += kChunkLen;
      }
    }
    const ChunkWriter writer = m_chunkWriter;
    const std::uint32_t n = (this->*writer)(index);
    // Interleaved words carry both channels, so n points per channel make 2n words: 1024 points
    // send 2048.
    const std::uint32_t count = m_blended ? 2 * n : n;
    rc = mem.downloadBlock(channel, count, bufA, bufB);
    // The slot advances before the download result is checked, so a failed block still moves it
    // on; with one slot it stays 0.
    m_currSlot = (m_currSlot + 1) % m_numSlots;
    if (rc != 0) throw std::runtime_error("IDwlArbMem::downloadBlock() failed");
    return 0;
  });
}

std::uint16_t CWaveComposer::EndComposeWave(std::uint16_t channel, IDwlArbMem& mem) {
  std::uint16_t rc = kRowUndefined;
  return Guarded("EndComposeWave", rc, [&]() -> std::uint16_t {
    // The answer of endDownload is not checked; the state below is cleared whatever the interface
    // reports.
    mem.endDownload(channel, 3);
    m_chunkWriter = nullptr;
    m_blended = false;
    m_writer[0].reset();
    m_writer[1].reset();
    // Dropping the buffer makes the next start allocate it and fill it afresh.
    m_buffer.reset();
    m_chunkLenInBuffer = 0;
    m_numSlots = 0;
    m_currSlot = 0;
    return 0;
  });
}

std::uint16_t CWaveComposer::ComposeWave(std::uint16_t channel, std::uint16_t segment, std::uint16_t modeWord,
                                         IDwlArbMem& mem, std::uint32_t flags, long (*progress)(long)) {
  std::uint16_t rc = 0;
  const char* failure = nullptr;
  try {
    const std::uint8_t index = ChanIndex(channel);
    auto report = [&](long p) {
      if (progress == nullptr) return true;
      const long r = progress(p);
      if (r == 0) return true;
      // Only the low 16 bits of the caller's answer survive; 0x10000 leaves rc 0, and the function
      // then answers 115.
      rc = static_cast<std::uint16_t>(r);
      failure = "aborted by caller.";
      return false;
    };
    rc = StartComposeWave(channel, segment, modeWord, mem, flags);
    if (rc != 0) {
      failure = "StartComposeWave() failed.";
    } else {
      // StartComposeWave answered 0, so the channel's writer exists here.
      while (failure == nullptr && !m_writer[index]->IsFinished()) {
        const CWaveWriter& w = *m_writer[index];
        const double share = static_cast<double>(w.CurrPointIdx()) / static_cast<double>(w.NumPoints());
        // Progress is taken before each chunk: at 512 of 1024 points it is 5 + 45 = 50.
        const auto p = static_cast<std::uint16_t>(static_cast<std::uint32_t>(5.0 + 90.0 * share));
        if (!report(p)) break;
        rc = ComposeNextChunk(channel, mem);
        if (rc != 0) failure = "ComposeNextChunk() failed.";
      }
      // An abort at 95 leaves the download open, like one inside the loop.
      if (failure == nullptr && report(95)) {
        rc = EndComposeWave(channel, mem);
        if (rc != 0) {
          failure = "EndComposeWave() failed.";
        } else {
          // A non-zero answer here still becomes the result and is logged, although the download
          // has already closed.
          report(100);
        }
      }
    }
  } catch (...) {
    // rc may hold the row of the step that ran last.
    LOG_ERR("Unknown exception in %s().\n", "ComposeWave");
    return rc != 0 ? rc : kRowUndefined;
  }
  if (failure == nullptr) return 0;
  LOG_ERR("Exception in %s(): %s.\n", "ComposeWave", failure);
  return rc != 0 ? rc : kRowUndefined;
}

// ---- chunk writers -----------------------------------------------------------------------

std::uint32_t CWaveComposer::WrUnblendedChunk(std::uint8_t index) {
  // Without a writer (the partner in a single-channel mode) the slot stays as it is and 0 points
  // count.
  CWaveWriter* w = m_writer[index & 1].get();
  if (w == nullptr) return 0;
  // Index 1 fills the second half of the slot and index 0 the first; each half holds up to 1024
  // codes.
  return w->WriteNextChunk(Slot() + (index & 1) * kChunkLen, kChunkLen);
}

std::uint32_t CWaveComposer::WrBlendedChunk(std::uint8_t index) {
  CWaveWriter* w = m_writer[index & 1].get();
  if (w == nullptr) return 0;
  std::uint16_t* slot = Slot();
  const std::uint32_t half = (index & 1) == 0 ? kGroup : 0;  // index 1 owns samples 0..15
  std::uint32_t written = 0;
  // The group of block b starts at 32b plus the half: index 0 at block 3 writes slot words 112 ..
  // 127. A writer ending inside a group leaves the rest of that group with older codes.
  for (std::uint32_t block = 0; written < kChunkLen && !w->IsFinished(); ++block) {
    written += w->WriteNextChunk(slot + 2 * kGroup * block + half, kGroup);
  }
  return written;
}

std::uint32_t CWaveComposer::Wr2UnblendedChunks(std::uint8_t index) {
  const std::uint32_t n = WrUnblendedChunk(index);
  // The partner's count is dropped; the download size follows the active channel alone.
  WrUnblendedChunk(static_cast<std::uint8_t>(1 - (index & 1)));
  return n;
}

std::uint32_t CWaveComposer::Wr2BlendedChunks(std::uint8_t index) {
  const std::uint32_t n = WrBlendedChunk(index);
  WrBlendedChunk(static_cast<std::uint8_t>(1 - (index & 1)));
  return n;
}

std::uint32_t CWaveComposer::WrDupBlendedChunk(std::uint8_t index) {
  const std::uint32_t n = WrBlendedChunk(index);
  std::uint16_t* slot = Slot();
  const std::uint32_t from = (index & 1) == 0 ? kGroup : 0;
  const std::uint32_t to = kGroup - from;
  // Each group of the active channel is copied onto the partner's group of the same block, and the
  // last group may be partial: n = 40 copies 16, 16 and 8.
  for (std::uint32_t done = 0, block = 0; done < n; ++block) {
    const std::uint32_t k = std::min(kGroup, n - done);
    std::copy_n(slot + 2 * kGroup * block + from, k, slot + 2 * kGroup * block + to);
    done += k;
  }
  return n;
}

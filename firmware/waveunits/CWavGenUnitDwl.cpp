// The segment data of a build: every segment's samples pulled from the script(s) block
// by block into one transfer buffer and handed to the memory writer without a copy.
#include <stdexcept>
#include <vector>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/CWavGenUnit.h"
#include "firmware/waveunits/GenUnitGuard.h"
#include "wavgen/core/CSampBuffWriter.h"

namespace {

using KavorElectronics::WavGen::CSampBuffWriter;
using KavorElectronics::WavGen::WriteSegs;

constexpr std::uint32_t kMaxDwlSegNumber = 65535;

// The end code after segment i of n.
std::uint16_t EndCode(std::uint32_t i, std::uint32_t n, const WriteSegs& script) {
  if (i + 1 < n) return DWL_END_MORE;
  return script.IsSequencerUsed() ? DWL_END_LAST_SEQ : DWL_END_LAST;
}

// A chunk of k samples that leaves the segment unfinished must make progress, and no
// chunk may carry the segment past its length.
bool ChunkIsSound(std::uint32_t k, bool finished, std::uint64_t written, std::uint32_t len) {
  return (k != 0 || finished) && written <= len;
}

std::uint32_t BlockLen(const KavorElectronics::WavGen::IBaseConsts* consts) {
  if (consts == nullptr) throw std::logic_error("no constants: the unit was not initialised");
  const std::uint32_t len = consts->ArbMemDwlBlockLen();
  if (len == 0) throw std::logic_error("download block length 0");
  return len;
}

}  // namespace

std::uint16_t CWavGenUnit::DwlSegsNonNormalMode(std::uint16_t channel, WriteSegs* script, std::uint32_t pairMode,
                                                std::uint16_t firstSeg, IDwlArbMem& mem) {
  return genunit::RunGuarded("DwlSegsNonNormalMode", __LINE__, [&](std::uint16_t& err) {
    if (script == nullptr) throw std::logic_error("no script");
    const std::uint32_t n = script->GetNumSegs();
    const std::uint32_t block = BlockLen(m_consts);
    std::vector<std::uint16_t> buffer(block);
    CSampBuffWriter writer;
    WriteSegs::SegWrCtx ctx;
    const auto mode = static_cast<std::uint16_t>(pairMode);
    // Both channels get the samples in the duplicate mode; in the zeroed mode only the
    // addressed channel (channels 1 and 3 take the first pointer, 2 and 4 the second).
    const std::uint16_t* bufA = buffer.data();
    const std::uint16_t* bufB = buffer.data();
    if (pairMode == DWM_ZEROED) {
      if (channel == 2 || channel == 4) {
        bufA = nullptr;
      } else {
        bufB = nullptr;
      }
    }
    for (std::uint32_t i = 0; err == 0 && i < n; ++i) {
      const std::uint32_t len = script->GetSegmentLen(i);
      std::uint64_t written = 0;
      ctx.pWriter_ = &writer;
      script->StartWriteSegment(ctx, i, false);
      if (ctx.ErrorBit() || firstSeg + i > kMaxDwlSegNumber) {
        err = kRowAssertion;
        throw std::runtime_error("failed at line 1477");
      }
      err = mem.prepareDownloadSeg(channel, static_cast<std::uint16_t>(firstSeg + i), len, mode);
      if (err != 0) throw std::runtime_error("prepareDownloadSeg() failed at line 1483");
      while (err == 0 && !ctx.IsFinished()) {
        writer.Init(buffer.data(), block);
        const std::uint32_t k = script->WriteSegmentChunk(ctx);
        if (ctx.ErrorBit()) {
          err = kRowUndefined;
        } else {
          written += k;
          if (!ChunkIsSound(k, ctx.IsFinished(), written, len)) {
            err = kRowAssertion;
          } else {
            err = mem.downloadBlock(channel, k, bufA, bufB);
          }
        }
      }
      if (err == 0) {
        if (written == len && ctx.IsFinished()) {
          script->EndWriteSegment(ctx, i + 1 == n);
          if (ctx.ErrorBit()) err = kRowAssertion;
        } else {
          err = kRowAssertion;
        }
      }
      if (err == 0) mem.endDownload(channel, EndCode(i, n, *script));
      if (err != 0) throw std::runtime_error("failed to download segment at line 1556");
    }
  });
}

std::uint16_t CWavGenUnit::DwlSegsNormalMode(std::uint16_t channel, WriteSegs* a, WriteSegs* b,
                                             std::uint16_t firstSeg, IDwlArbMem& mem) {
  return genunit::RunGuarded("DwlSegsNormalMode", __LINE__, [&](std::uint16_t& err) {
    if (a == nullptr || b == nullptr) throw std::logic_error("no script");
    const std::uint32_t n = a->GetNumSegs();
    const std::uint32_t block = BlockLen(m_consts);
    // The first half holds A's samples, the second B's.
    std::vector<std::uint16_t> buffer(2 * static_cast<std::size_t>(block));
    std::uint16_t* const halfA = buffer.data();
    std::uint16_t* const halfB = buffer.data() + block;
    CSampBuffWriter writerA, writerB;
    WriteSegs::SegWrCtx ctxA, ctxB;
    for (std::uint32_t i = 0; err == 0 && i < n; ++i) {
      // B's lengths equal A's: the unit pairs only scripts that can play together.
      const std::uint32_t len = a->GetSegmentLen(i);
      std::uint64_t written = 0;
      ctxA.pWriter_ = &writerA;
      ctxB.pWriter_ = &writerB;
      a->StartWriteSegment(ctxA, i, false);
      b->StartWriteSegment(ctxB, i, false);
      if (!ctxA.ErrorBit() && !ctxB.ErrorBit() && firstSeg + i <= kMaxDwlSegNumber) {
        err = mem.prepareDownloadSeg(channel, static_cast<std::uint16_t>(firstSeg + i), len, DWM_DOUBLE);
      } else {
        err = kRowAssertion;
      }
      // A segment that cannot be opened ends the download quietly.
      if (err != 0) return;
      while (err == 0 && !ctxA.IsFinished()) {
        writerA.Init(halfA, block);
        writerB.Init(halfB, block);
        const std::uint32_t kA = a->WriteSegmentChunk(ctxA);
        const std::uint32_t kB = b->WriteSegmentChunk(ctxB);
        if (kA != kB) {
          err = kRowAssertion;
        } else if (ctxA.ErrorBit() || ctxB.ErrorBit()) {
          err = kRowUndefined;
        } else {
          written += kA;
          if (!ChunkIsSound(kA, ctxA.IsFinished(), written, len)) {
            err = kRowAssertion;
          } else {
            err = mem.downloadBlock(channel, kA, halfA, halfB);
          }
        }
      }
      if (err == 0) {
        if (written == len && ctxA.IsFinished() && ctxB.IsFinished()) {
          const bool last = i + 1 == n;
          a->EndWriteSegment(ctxA, last);
          b->EndWriteSegment(ctxB, last);
          if (ctxA.ErrorBit() || ctxB.ErrorBit()) err = kRowAssertion;
        } else {
          err = kRowAssertion;
        }
      }
      if (err == 0) mem.endDownload(channel, EndCode(i, n, *a));
      if (err != 0) throw std::runtime_error("at line 1375");
    }
  });
}

#pragma once
// The writing side of a waveform script: each segment is written chunk by chunk into a
// sample sink through one writing context.
//
// A context goes: empty (status 0) -> initialised by StartWriteSegment (bit 1, bit 2 when
// the idle-point prefix is asked for) -> chunks written -> finished (bit 4) -> cleared by
// EndWriteSegment for the next segment, or reset for good after the last one. The error
// bit (8) can appear at any step and stays until EndWriteSegment or Reset clears the
// status. Only scripts set status bits; the caller never does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "wavgen/core/CWaveCycleBuff.h"
#include "wavgen/core/ISamplesWriter.h"
#include "wavgen/core/IWavScript.h"

namespace KavorElectronics::WavGen {

class WriteSegs : public virtual IWavScript {
 public:
  class SegWrCtx {
   public:
    static constexpr uint32_t kInitialized = 1;
    static constexpr uint32_t kWritePrefix = 2;
    static constexpr uint32_t kFinished = 4;
    static constexpr uint32_t kError = 8;
    static constexpr size_t kEngineDataSize = 80;

    SegWrCtx() { Reset(true); }
    SegWrCtx(const SegWrCtx& other) { Copy(other); }
    SegWrCtx& operator=(const SegWrCtx& other) {
      Copy(other);
      return *this;
    }
    virtual ~SegWrCtx() = default;

    // Leaves the writer, the cycle buffer and the engine data alone.
    void Init(WriteSegs* owner, uint32_t seg, bool writePrefix) {
      pOwner_ = owner;
      segIdx_ = seg;
      status_ = writePrefix ? (kInitialized | kWritePrefix) : kInitialized;
      nWritten_ = 0;
      nPrefixWritten_ = 0;
    }
    void Reset(bool freeCycle) {
      status_ = 0;
      segIdx_ = 0;
      nWritten_ = 0;
      nPrefixWritten_ = 0;
      pWriter_ = nullptr;
      pOwner_ = nullptr;
      engineData_.fill(0);
      if (freeCycle) cycleBuff_.Reset();
    }
    void Copy(const SegWrCtx& other);

    bool IsInitialized() const { return (status_ & kInitialized) != 0; }
    bool ShouldWritePrefix() const { return (status_ & kWritePrefix) != 0; }
    bool IsFinished() const { return (status_ & kFinished) != 0; }
    bool ErrorBit() const { return (status_ & kError) != 0; }
    void SetFinishedBit() { status_ |= kFinished; }
    void SetErrorBit() { status_ |= kError; }

    // Percent of the segment written; 0 unless initialised with an owner and samples written.
    float GetWrProgress() const;

    // The script's cursor kept in the engine data between chunks.
    template <class Cursor>
    Cursor LoadEngineData() const {
      static_assert(std::is_trivially_copyable_v<Cursor> && sizeof(Cursor) <= kEngineDataSize);
      Cursor c;
      std::memcpy(&c, engineData_.data(), sizeof c);
      return c;
    }
    template <class Cursor>
    void StoreEngineData(const Cursor& c) {
      static_assert(std::is_trivially_copyable_v<Cursor> && sizeof(Cursor) <= kEngineDataSize);
      std::memcpy(engineData_.data(), &c, sizeof c);
    }

    uint32_t status_ = 0;
    uint32_t segIdx_ = 0;
    uint32_t nWritten_ = 0;
    uint32_t nPrefixWritten_ = 0;
    ISamplesWriter* pWriter_ = nullptr;  // not owned; set by the caller
    CWaveCycleBuff cycleBuff_;
    WriteSegs* pOwner_ = nullptr;  // not owned
    alignas(8) std::array<unsigned char, kEngineDataSize> engineData_{};
  };

  ~WriteSegs() override = default;

  // Initialises the context for seg; a context already initialised or a segment out of
  // range also sets the error bit.
  virtual void StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix);
  // Returns how many samples (prefix included) it wrote.
  virtual uint32_t WriteSegmentChunk(SegWrCtx& ctx) = 0;
  // last: reset the context for good (cycle buffer freed); otherwise clear the status,
  // segment, counters and engine data, keeping the writer, owner and cycle buffer.
  virtual void EndWriteSegment(SegWrCtx& ctx, bool last);
};

}  // namespace KavorElectronics::WavGen

#pragma once
// The wave composer of one part (channel pair): a shape and its parameters per channel,
// computed by a shape writer and written chunk by chunk into a user segment through the
// download interface. Channels are numbered 1 to 4; 2 and 4 use the second parameter
// set, every other number the first (the channel index below).
//
// Setters answer 0 (value unchanged), 1 (stored) or 2 (out of range, nothing stored).
// The composition operations answer 0 or an error row; they log their failures.
#include <array>
#include <cstdint>
#include <memory>

#include "firmware/foundation/Log.h"
#include "firmware/waveunits/CWaveWriter.h"

class IDwlArbMem;

class CWaveComposer {
 public:
  // Shapes of a parameter set.
  enum Shape : std::int32_t {
    kSine = 0,
    kSquare = 1,
    kTriangle = 2,
    kSinc = 3,
    kGauss = 4,
    kExponential = 5,
    kNoise = 6,
  };
  static constexpr int kNumShapes = 7;
  static constexpr std::uint32_t kDefaultPoints = 1024;
  static constexpr std::uint32_t kChunkLen = 1024;    // points per channel and chunk
  static constexpr std::uint32_t kMinPoints = 192;
  static constexpr std::uint32_t kNoWriter = 0xFFFFFFFF;  // GetCurrCount without a composition
  // Bits of the mode word and of the flags of a start.
  static constexpr std::uint16_t kModeMask = 0x0FFF;
  static constexpr std::uint16_t kFlagsMask = 0xF000;
  static constexpr std::uint16_t kFlagHalfRes = 0x1000;  // each sample fills two points
  static constexpr std::uint16_t kFlag14Bit = 0x8000;
  static constexpr std::uint32_t kBlendedLayout = 0x100;
  // Error rows of a composition.
  static constexpr std::uint16_t kRowLevelConflict = 112;
  static constexpr std::uint16_t kRowCycleConflict = 113;
  static constexpr std::uint16_t kRowZeroCrossConflict = 114;
  static constexpr std::uint16_t kRowUndefined = 115;

  // The composition settings of one channel.
  struct STChannelParams {
    std::int32_t shape = kSine;
    std::int32_t hiLevel = 8191;
    std::int32_t loLevel = -8192;
    std::array<std::uint32_t, kNumShapes> cycles{};  // by shape
    std::uint16_t sqrDutyCycle = 50;                  // percent
    std::uint16_t triDutyCycle = 50;                  // percent
    std::int32_t sinPhase = 0;                        // degrees, 0 .. 359
    std::int32_t sincZCross = 8;
    std::int32_t gaussExp = 200;
    float expExp = 680.0f;

    STChannelParams() { Reset(true); }
    // The defaults; the shape goes back to sine only when `shapeToo`.
    void Reset(bool shapeToo);
  };

  // A chunk writer: fills the current slot for a channel index, answers the points
  // written for it.
  using ChunkWriter = std::uint32_t (CWaveComposer::*)(std::uint8_t index);

  explicit CWaveComposer(std::uint32_t part = 0);
  virtual ~CWaveComposer();
  CWaveComposer(const CWaveComposer&) = delete;
  CWaveComposer& operator=(const CWaveComposer&) = delete;

  // Part, logger (kept, not used), mode DWM_COMBINED, flags 0, both sets reset with
  // their shapes. Writers and buffer stay.
  void Init(std::uint32_t part, ILogger* logger);
  // Number of points back to 1024 and the set of the index (bit 0) reset.
  void DoResetParams(std::uint8_t index, bool shapeToo);
  void ResetParams(std::uint16_t channel, bool shapeToo) { DoResetParams(ChanIndex(channel), shapeToo); }

  // --- setters ---
  // 0, or at least 192 and a multiple of 16.
  std::uint16_t SetNumOfPoints(std::uint32_t points);
  std::uint16_t SetShape(std::uint16_t shape, std::uint16_t channel);
  // At least 1; the noise shape only 1. A shape above 6 answers 2.
  std::uint16_t SetNumCycles(std::uint32_t cycles, std::uint16_t shape, std::uint16_t channel);
  std::uint16_t SetWavHiLevel(std::int32_t level, std::uint16_t channel);
  std::uint16_t SetWavLoLevel(std::int32_t level, std::uint16_t channel);
  // Any value, stored modulo 360 as 0 .. 359; never 2.
  std::uint16_t SetSinPhase(std::int32_t degrees, std::uint16_t channel);
  std::uint16_t SetSqrDutyCycle(std::uint16_t duty, std::uint16_t channel);
  std::uint16_t SetTriDutyCycle(std::uint16_t duty, std::uint16_t channel);
  std::uint16_t SetSincZCross(std::int32_t crossings, std::uint16_t channel);
  std::uint16_t SetGaussExp(std::int32_t exponent, std::uint16_t channel);
  std::uint16_t SetExponentialExp(float exponent, std::uint16_t channel);

  // --- getters ---
  std::uint32_t GetNumOfPoints() const { return m_numPoints; }
  std::int32_t GetShape(std::uint16_t channel) const { return Params(channel).shape; }
  // 0 for a shape above 6.
  std::uint32_t GetNumCycles(std::uint16_t shape, std::uint16_t channel) const {
    return DoGetNumCycles(shape, ChanIndex(channel));
  }
  std::uint32_t DoGetNumCycles(std::uint16_t shape, std::uint8_t index) const;
  std::int32_t GetWavHiLevel(std::uint16_t channel) const { return Params(channel).hiLevel; }
  std::int32_t GetWavLoLevel(std::uint16_t channel) const { return Params(channel).loLevel; }
  std::int32_t GetSinPhase(std::uint16_t channel) const { return Params(channel).sinPhase; }
  std::uint16_t GetSqrDutyCycle(std::uint16_t channel) const { return Params(channel).sqrDutyCycle; }
  std::uint16_t GetTriDutyCycle(std::uint16_t channel) const { return Params(channel).triDutyCycle; }
  std::int32_t GetSincZCross(std::uint16_t channel) const { return Params(channel).sincZCross; }
  std::int32_t GetGaussExp(std::uint16_t channel) const { return Params(channel).gaussExp; }
  float GetExponentialExp(std::uint16_t channel) const { return Params(channel).expExp; }
  std::uint32_t GetPartIndex() const { return m_part; }

  // --- progress ---
  // The next point the channel's writer computes; 0xFFFFFFFF without a writer.
  std::uint32_t GetCurrCount(std::uint16_t channel) const;
  // The channel has a writer and it computed all its points.
  bool IsFinished(std::uint16_t channel) const;

  // --- composition ---
  // Sets up writers and buffer and opens the download of the segment; bit 0x100 of
  // `flags` selects the blended layout.
  std::uint16_t StartComposeWave(std::uint16_t channel, std::uint16_t segment, std::uint16_t modeWord,
                                 IDwlArbMem& mem, std::uint32_t flags);
  // Computes and downloads the next chunk (nothing once the writer finished).
  std::uint16_t ComposeNextChunk(std::uint16_t channel, IDwlArbMem& mem);
  // Closes the download; writers and buffer go.
  std::uint16_t EndComposeWave(std::uint16_t channel, IDwlArbMem& mem);
  // The whole composition; `progress` (optional) gets 5 .. 95, then 100, and aborts it
  // by answering non-zero (the download then stays open until the next start or end).
  std::uint16_t ComposeWave(std::uint16_t channel, std::uint16_t segment, std::uint16_t modeWord, IDwlArbMem& mem,
                            std::uint32_t flags, long (*progress)(long));
  // Creates the writer of a channel index (bit 0) from its set: 0, 112, 113, 114 or 115.
  std::uint16_t SetupWaveWriter(std::uint8_t index);

  // The channel index of a channel number: 1 for 2 and 4, else 0.
  static std::uint8_t ChanIndex(std::uint16_t channel) { return (channel == 2 || channel == 4) ? 1 : 0; }

 private:
  const STChannelParams& Params(std::uint16_t channel) const { return m_params[ChanIndex(channel)]; }
  STChannelParams& Params(std::uint16_t channel) { return m_params[ChanIndex(channel)]; }
  std::uint16_t* Slot() { return m_buffer.get() + static_cast<std::size_t>(m_currSlot) * 2 * kChunkLen; }
  // The code DWM_ZEROED fills in: mid-scale of the sample width.
  std::uint16_t ZeroCode() const { return (m_modeFlags & kFlag14Bit) != 0 ? 0x2000 : 0x0800; }
  void FillBuffer(std::uint16_t code);

  std::uint32_t WrUnblendedChunk(std::uint8_t index);
  std::uint32_t WrBlendedChunk(std::uint8_t index);
  std::uint32_t Wr2UnblendedChunks(std::uint8_t index);
  std::uint32_t Wr2BlendedChunks(std::uint8_t index);
  std::uint32_t WrDupBlendedChunk(std::uint8_t index);

  std::uint32_t m_part = 0;
  std::uint32_t m_numPoints = kDefaultPoints;
  std::uint32_t m_dwlMode = 3;  // DWM_COMBINED
  std::uint16_t m_modeFlags = 0;
  std::array<STChannelParams, 2> m_params;
  std::array<std::unique_ptr<CWaveWriter>, 2> m_writer;
  std::unique_ptr<std::uint16_t[]> m_buffer;
  std::uint32_t m_chunkLenInBuffer = 0;
  std::uint32_t m_numSlots = 0;
  std::uint32_t m_currSlot = 0;
  bool m_blended = false;
  ChunkWriter m_chunkWriter = nullptr;
  ILogger* m_logger = nullptr;
};

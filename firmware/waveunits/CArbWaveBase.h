#pragma once
// Base of the wave shapes: each shape writes one period of itself as 12-bit sample codes
// into a caller's buffer. The base also holds the routines that turn a short period into
// a memory segment (the segment length of a period and the copying of periods); they
// read no object and may be called on any shape.
#include <cstdint>
#include <span>

class CArbWaveBase {
 public:
  // Segments shorter than this hold several periods of a short wave.
  static constexpr std::uint32_t kMinSegLen = 192;
  // Segment lengths of several periods are multiples of this (one memory unit).
  static constexpr std::uint32_t kSegLenStep = 16;

  CArbWaveBase() = default;
  virtual ~CArbWaveBase() = default;
  CArbWaveBase(const CArbWaveBase&) = delete;
  CArbWaveBase& operator=(const CArbWaveBase&) = delete;

  // Writes samples 0 .. len - 1 of one period into buf with the parameters of index
  // chan (0 .. 3). Cannot fail; a null buffer or a length of 0 writes nothing.
  virtual void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) = 0;

  // The segment length for a period of len points: len itself from 192 on, else the
  // smallest multiple of len that is at least 192 and a multiple of 16 (0 for 0).
  static std::uint32_t setSegLen(std::uint32_t len);

  // In place: buf[0 .. len - 1] holds one period. Afterwards buf[0 .. reps x len - 1]
  // holds reps periods, one more period follows at reps x len, and the samples up to
  // reps x len + segLen - 1 repeat the first sample of the second period. With
  // reps x len = segLen the buffer holds the segment of repeated periods and behind it
  // the segment of one period and idle samples; it must then hold 2 x segLen samples.
  // Nothing is written outside buf.
  static void prepareShortWaveBuff(std::uint32_t len, std::uint32_t segLen, std::uint32_t reps,
                                   std::span<std::uint16_t> buf);

  // reps copies of src[0 .. len - 1] into dst, then src[0] up to dst[segLen - 1]
  // (reps x len <= segLen). Nothing is read or written outside src and dst.
  static void prepareShortWaveBuff(std::uint32_t len, std::uint32_t segLen, std::uint32_t reps,
                                   std::span<const std::uint16_t> src, std::span<std::uint16_t> dst);

  // The arbitrary-memory capacity in points, as the device API reports it (0 while no
  // executor exists).
  static std::uint32_t GetArbMemCapacity();
};

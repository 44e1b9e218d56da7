#pragma once
// Base of the shape writers: one analytic shape computed point after point as output
// codes of a sample width (12 or 14 bits) and handed out in chunks of any size. Levels
// come in signed 14-bit units (-8192 .. 8191) and are scaled to the width. Positions
// and the per-point arithmetic are single precision, the transcendental functions
// double, so the codes at rounding boundaries are those of the instrument.
#include <algorithm>
#include <cstdint>

// The sample width of a writer: 12 is 12-bit, any other value 14-bit.
enum WPT_BITS : int {
  WPT_12BITS = 12,
  WPT_14BITS = 14,
};

class CWaveWriter {
 public:
  // Levels of the writers' callers, signed 14-bit units.
  static constexpr std::int32_t MinUserLoVal = -8192;
  static constexpr std::int32_t MaxUserHiVal = 8191;

  virtual ~CWaveWriter() = default;
  CWaveWriter(const CWaveWriter&) = delete;
  CWaveWriter& operator=(const CWaveWriter&) = delete;

  // Up to n codes into out; how many were written (0 for a null buffer, n = 0 or a
  // finished writer; n is cut to the points left).
  virtual std::uint32_t WriteNextChunk(std::uint16_t* out, std::uint32_t n);

  bool IsFinished() const { return m_nextPoint >= m_numPoints; }
  // The index of the next point to compute.
  std::uint32_t CurrPointIdx() const { return m_nextPoint; }
  std::uint32_t NumPoints() const { return m_numPoints; }

  // Loads the code range and level range of a width.
  void SetWavPtWidth(WPT_BITS width);
  // The common part of every Init: points, cycles, next point 0, points per cycle, the
  // two levels scaled and limited, the offset middle code + 0.5. The scale factor goes
  // through `scale` when given.
  void InitCommonParams(std::uint32_t points, std::uint32_t cycles, float level1, float level2,
                        double* scale);
  // A value as a code: limited to the code range, truncated toward zero; NaN gives the
  // lowest code.
  std::uint16_t TruncVal(float x) const;
  template <typename T>
  static T Truncate(T value, T low, T high) {
    return std::min(std::max(value, low), high);
  }

  std::uint16_t MidCode() const { return m_midCode; }
  std::uint16_t MinCode() const { return m_minCode; }
  std::uint16_t MaxCode() const { return m_maxCode; }
  float HiLevel() const { return m_hi; }
  float LoLevel() const { return m_lo; }

 protected:
  // 0 points (finished at once), 12-bit width.
  CWaveWriter() { SetWavPtWidth(WPT_12BITS); }
  // The code of the point at the next point index.
  virtual std::uint16_t CalcPoint() = 0;

  // H and C of the formulas, in double from the stored levels.
  double HalfSpan() const { return (static_cast<double>(m_hi) - static_cast<double>(m_lo)) / 2.0; }
  double Centre() const { return (static_cast<double>(m_hi) + static_cast<double>(m_lo)) / 2.0; }
  // The next point index in single precision, and its position within the cycle.
  float PointT() const { return static_cast<float>(m_nextPoint); }
  double PosInCycle() const;

  std::uint16_t m_midCode = 0;
  std::uint16_t m_minCode = 0;
  std::uint16_t m_maxCode = 0;
  std::int32_t m_maxLevel = 0;
  std::int32_t m_minLevel = 0;
  std::uint32_t m_numPoints = 0;
  std::uint32_t m_cycles = 0;
  std::uint32_t m_nextPoint = 0;
  float m_ptsPerCycle = 0.0f;
  float m_hi = 0.0f;
  float m_lo = 0.0f;
  float m_offset = 0.0f;
};

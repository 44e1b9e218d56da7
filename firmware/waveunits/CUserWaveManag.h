#pragma once
// The built-in user waveforms of one channel pair (a part): each channel of the pair
// plays one of the eight user shapes (sine, triangle, square, a 4-point sine, 4-, 16- and
// 2-point squares, DC), repeated a chosen number of times over the part's active user
// segment. createUserWaveForm computes one period per channel and lets the cyclic
// writer repeat it over the segment, so a segment of millions of points needs two
// period buffers only.
//
// Main thread only (executor and hardware update).
#include <array>
#include <cstdint>

#include "firmware/wavemem/CHardArbMem.h"

class CArbWaveBase;
class CImageInstr;

class CUserWaveManag : public CHardArbMem {
 public:
  // User-shape numbers.
  static constexpr std::uint16_t kShapeSine = 0;
  static constexpr std::uint16_t kShapeTriangle = 1;
  static constexpr std::uint16_t kShapeSquare = 2;
  static constexpr std::uint16_t kShapeSine4 = 3;
  static constexpr std::uint16_t kShapeSquare4 = 4;
  static constexpr std::uint16_t kShapeSquare16 = 5;
  static constexpr std::uint16_t kShapeSquare2 = 6;
  static constexpr std::uint16_t kShapeDc = 7;
  // Numbers accepted by setActiveWaveShape: 0 .. 8 (8 plays the sine).
  static constexpr std::uint16_t kShapeLimit = 9;
  static constexpr std::uint16_t kMinCycles = 1;
  static constexpr std::uint16_t kMaxCycles = 1000;
  static constexpr std::uint16_t kRowAllocation = 28;
  static constexpr std::uint16_t kRowUndefined = 115;

  CUserWaveManag();
  ~CUserWaveManag() override = default;
  CUserWaveManag(const CUserWaveManag&) = delete;
  CUserWaveManag& operator=(const CUserWaveManag&) = delete;

  // Both shapes 0 (sine), both cycle counts 1. The shape objects stay.
  void init();

  std::uint16_t getActiveWaveShape(std::uint16_t chan) const { return m_activeShape[chan & 1]; }
  std::uint16_t getCycle(std::uint16_t chan) const { return m_cycles[chan & 1]; }
  // 2 for 9 and above; otherwise stored and 1, also when unchanged.
  std::uint16_t setActiveWaveShape(std::uint16_t shape, std::uint16_t chan);
  // 1 .. 1000 (2 otherwise); 0 unchanged; else stored and 1.
  std::uint16_t setCycle(std::uint16_t count, std::uint16_t chan);

  // The object that computes a channel's period (borrowed from the image; null gives a
  // zero channel).
  void setWaveShapePtr(std::uint16_t chan, CArbWaveBase* shape) { m_shapes[chan & 1] = shape; }
  CArbWaveBase* getWaveShapePtr(std::uint16_t chan) const { return m_shapes[chan & 1]; }

  // The points of one period of a channel in a segment of `len` points: len / cycle
  // count for a repeated shape (sine, triangle, square with a shape object and more than
  // one cycle), len otherwise. 0 when the count exceeds the points.
  std::uint32_t periodOf(std::uint16_t chan, std::uint32_t len) const;

  // Builds the part's active user segment and writes it: 0 when written or when the
  // segment is undefined (nothing done), else the error row (28 no memory for a
  // period, 115 an unexpected failure); the segment is then not written.
  std::uint16_t createUserWaveForm(CImageInstr* img, std::uint16_t part);

 private:
  std::array<CArbWaveBase*, 2> m_shapes{};
  std::array<std::uint16_t, 2> m_activeShape{};
  std::array<std::uint16_t, 2> m_cycles{1, 1};
};

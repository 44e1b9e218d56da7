#pragma once
// The channel coupling: the two parts (channels 1+2 and 3+4) run as one, with an offset
// between them in points and a skew in seconds. Validates and stores the values and
// turns the offset into the two hardware quantities the parts are programmed with: a
// coarse start-address offset in steps of 16 points and a fine position in steps of 4.
//
// Setters answer 0 unchanged, 1 changed, 2 out of range.
#include <cstdint>

class CCouple {
 public:
  static constexpr double kMaxSkew = 3.6e-9;  // seconds, either sign
  static constexpr std::uint16_t kKeepLevel = 3;

  explicit CCouple(std::uint16_t level = kKeepLevel) { init(level); }
  virtual ~CCouple() = default;
  CCouple(const CCouple&) = default;
  CCouple& operator=(const CCouple&) = default;

  // Every value back to 0, unless level is 3.
  void init(std::uint16_t level);

  std::uint16_t setState(std::uint16_t state);
  std::uint16_t setSkew(double skew);
  void setSkewCalib(std::int16_t value) { skewCalib = value; }
  // |offset| at most the arbitrary-memory capacity; the replaced offset is kept.
  std::uint16_t setOffset(std::int32_t offset);
  // 1: a new coarse start-address offset (the parts must be re-programmed); 2: only the
  // fine position moves, by getFastOffsNb() steps.
  std::uint16_t setHWOffset();

  std::uint16_t getState() const { return state; }
  std::int32_t getOffset() const { return offset; }
  double getSKew() const { return skew; }
  std::int16_t getSkewCalib() const { return skewCalib; }
  std::int16_t getFastOffsNb() const { return fastOffsNb; }
  std::int32_t getStartAddOffs() const { return startAddOffs; }
  std::int16_t getRealfastNb() const { return realFastNb; }
  std::int32_t getPrevOffset() const { return prevOffset; }

 private:
  std::uint16_t coarseOffset(std::int64_t b);

  std::uint16_t state = 0;
  std::int32_t offset = 0;
  double skew = 0.0;
  std::int32_t startAddOffs = 0;
  std::int32_t prevOffset = 0;
  std::int16_t fastOffsNb = 0;
  std::int16_t realFastNb = 0;
  std::int16_t skewCalib = 0;
};

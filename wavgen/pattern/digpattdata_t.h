#pragma once
// One item of a composed pattern: a level in volts (float) and a dwell time in seconds
// (double), 12 bytes with no padding: the level at offset 0, the dwell time at offset 4,
// unaligned. The same layout serves the item list in memory and the rows of the pattern
// tables (types 4 and 5); a row in table form differs only in the order of the dwell
// time's two 32-bit words on a build that stores doubles high word first.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KavorElectronics::WavGen {

struct digpattdata_t {
  static constexpr size_t kLevelOffset = 0;
  static constexpr size_t kDwellOffset = 4;
  static constexpr size_t kSize = 12;

  unsigned char bytes[kSize] = {};

  static digpattdata_t Make(float level, double dwell) {
    digpattdata_t d;
    d.SetLevel(level);
    d.SetDwell(dwell);
    return d;
  }
  // A row in table form (a null row gives a zero record).
  static digpattdata_t FromTableRow(const void* row);

  float Level() const {
    float v;
    std::memcpy(&v, bytes + kLevelOffset, sizeof v);
    return v;
  }
  double Dwell() const {
    double v;
    std::memcpy(&v, bytes + kDwellOffset, sizeof v);
    return v;
  }
  void SetLevel(float v) { std::memcpy(bytes + kLevelOffset, &v, sizeof v); }
  void SetDwell(double v) { std::memcpy(bytes + kDwellOffset, &v, sizeof v); }
  // Writes the record in table form.
  void ToTableRow(void* row) const;
};

static_assert(sizeof(digpattdata_t) == digpattdata_t::kSize);
static_assert(alignof(digpattdata_t) == 1);
static_assert(digpattdata_t::kDwellOffset + sizeof(double) == digpattdata_t::kSize);

// Converts one record between table form and memory form (the conversion is its own
// inverse): copies the 12 bytes of src (zeros for a null src), converts the dwell time and
// writes the result to dst when dst is not null.
void SwapDigPattDatFormat(const void* src, void* dst);

}  // namespace KavorElectronics::WavGen

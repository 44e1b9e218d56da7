// Sine codes in blocks against the library's sine point by point, and block writing into
// both kinds of sink.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/SineCodes.h"
#include "wavgen/core/SinkDispatch.h"

namespace KavorElectronics::WavGen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct SineCase {
  const char* what;
  double step;
  double phase;
  uint32_t first;
  uint32_t count;
  double mid;
  double ampl;
  bool wholeLevels;  // levels on whole numbers by design: every point asks the library
};

uint16_t LibraryCode(const SineCase& c, uint32_t n) {
  return static_cast<uint16_t>(static_cast<int32_t>(c.mid + c.ampl * std::sin(n * c.step + c.phase)));
}

TEST(SineCodes, EqualTheLibrarysSinePointByPoint) {
  const SineCase cases[] = {
      // Quarter points: sin(pi) and friends lie a rounding error off a whole code.
      {"quarter cycle", kTwoPi / 4, 0.0, 0, 4000, 8191.0, 8191.0, true},
      {"half cycle", kTwoPi / 2, 0.0, 0, 1000, 2047.0, 2047.0, true},
      {"odd cycle, phase", kTwoPi / 1237.5, 0.3, 0, 100000, 8191.5, 8191.0, false},
      {"far start", kTwoPi / 97.0, 1.0, 15999000, 5000, 32767.0, 32767.0, false},
      {"one point", 0.1, 0.0, 7, 1, 100.0, 100.0, false},
      {"block and a bit", kTwoPi / 3.0, 0.5, 0, SineCodes::kBlock + 1, 10.0, 9.0, false},
      {"whole levels at the quarters", kTwoPi / 12.0, 0.0, 0, 1200, 2.0, 2.0, true},
  };
  for (const SineCase& c : cases) {
    std::vector<uint16_t> got(c.count);
    uint32_t exactCalls = 0;
    SineCodes::Write(
        got.data(), c.count, c.first, c.step, c.phase, [&](double y) { return c.mid + c.ampl * y; },
        [&](uint32_t n) {
          ++exactCalls;
          return LibraryCode(c, n);
        });
    uint32_t wrong = 0;
    for (uint32_t k = 0; k < c.count; ++k) wrong += got[k] != LibraryCode(c, c.first + k) ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << c.what;
    // The library decides only close to whole codes: a few points, not every one.
    if (!c.wholeLevels) {
      EXPECT_LT(exactCalls, c.count / 100 + 1) << c.what;
    }
  }
}

// A sink that takes a fixed number of samples through the interface only.
class CountedSink : public ISamplesWriter {
 public:
  explicit CountedSink(uint32_t room) : room_(room) {}
  void WriteNextSample(uint16_t v) override {
    got.push_back(v);
    --room_;
  }
  bool IsFull() const override { return room_ == 0; }
  std::vector<uint16_t> got;

 private:
  uint32_t room_;
};

TEST(SinkDispatch, WriteBlocksStopsWhereTheSinkIsFull) {
  const auto fill = [](uint16_t* out, uint32_t n, uint32_t first) {
    for (uint32_t k = 0; k < n; ++k) out[k] = static_cast<uint16_t>(first + k);
  };
  struct Case {
    uint32_t room;
    uint32_t from;
    uint32_t end;
    uint32_t next;
  };
  for (const Case c : {Case{5, 10, 3000, 15}, Case{5000, 10, 3000, 3000}, Case{0, 0, 10, 0}, Case{3, 7, 7, 7}}) {
    CountedSink any(c.room);
    std::vector<uint16_t> buf(c.room);
    CSampBuffWriter plain;
    plain.Init(c.room != 0 ? buf.data() : nullptr, c.room);
    const uint32_t nextAny = WithSink(any, [&](auto sink) { return WriteBlocks(sink, c.from, c.end, fill); });
    const uint32_t nextPlain = WithSink(plain, [&](auto sink) { return WriteBlocks(sink, c.from, c.end, fill); });
    EXPECT_EQ(nextAny, c.next) << c.room;
    EXPECT_EQ(nextPlain, c.next) << c.room;
    ASSERT_EQ(any.got.size(), c.next - c.from);
    for (uint32_t k = 0; k < c.next - c.from; ++k) {
      EXPECT_EQ(any.got[k], c.from + k);
      EXPECT_EQ(buf[k], c.from + k);
    }
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen

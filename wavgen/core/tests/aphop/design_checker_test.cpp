// The shared design checker finds each fault of a hand-written design.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/core/tests/wavcore/test_script.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::testing {
namespace {

// A sound three-line design: 192 + 208 samples, played 192 x 2 + 208 x 1 + 192 x 1.
class SoundScript : public TestScript {
 public:
  // A sound design built by hand: both segment lengths are accepted by the fixture, and the codes
  // 2047 and 4094 lie inside the DAC range [0, 4094] named by the sample fault below.
  SoundScript() {
    segs = {std::vector<uint16_t>(192, 2047), std::vector<uint16_t>(208, 4094)};
    // Each line is {segment, repeats, flag}. The three lines meet the fixture's minimum of three
    // sequence lines and play 192 x 2 + 208 + 192 = 784 samples, which is the dataLen below.
    lines = {{0, 2, 0}, {1, 1, 0}, {0, 1, 0}};
    sclk = 1e9;
  }
  unsigned long long GetTotDataLen() const override { return dataLen; }
  // Matches the checker's sum of length plus 16 idle points per segment. A nonzero memSkew breaks
  // only that equality.
  uint32_t GetTotMemUsed() const override { return GetSumSegsLen() + 16 * GetNumSegs() + memSkew; }
  // Spoils that change a length or a repeat count reset this value, so the expected fault is not
  // hidden behind a data-length mismatch.
  unsigned long long dataLen = 192 * 3 + 208;
  uint32_t memSkew = 0;
};

TEST(DesignChecker, AcceptsASoundDesign) {
  ModConstsFixture f;
  SoundScript s;
  const DesignCheck d = CheckDesign(s, f.consts);
  EXPECT_TRUE(d.ok()) << d.Text();
  // The played result holds three runs for the three-line design.
  EXPECT_EQ(d.played.runs.size(), 3u);
}

struct FaultCase {
  const char* name;
  std::function<void(SoundScript&)> spoil;
  const char* expect;  // part of the fault text
};

TEST(DesignChecker, FindsEachFault) {
  const FaultCase cases[] = {
      {"clock low", [](SoundScript& s) { s.sclk = 79e6; }, "sample clock"},
      {"clock high", [](SoundScript& s) { s.sclk = 2.31e9; }, "sample clock"},
      {"short segment", [](SoundScript& s) { s.segs[0].resize(176); s.dataLen = 176 * 3 + 208; }, "invalid length"},
      {"unaligned", [](SoundScript& s) { s.segs[1].resize(200); s.dataLen = 192 * 3 + 200; }, "invalid length"},
      {"memory figure", [](SoundScript& s) { s.memSkew = 16; }, "GetTotMemUsed"},
      {"zero repeats", [](SoundScript& s) { s.lines[1].repeats = 0; s.dataLen = 192 * 3; }, "repeats 0"},
      {"too many repeats", [](SoundScript& s) { s.lines[1].repeats = 16000001; s.dataLen = 192 * 3 + 208ull * 16000001; },
       "repeats 16000001"},
      {"two lines", [](SoundScript& s) { s.lines.pop_back(); s.dataLen = 192 * 2 + 208; }, "fewer than 3"},
      {"bad segment index", [](SoundScript& s) { s.lines[2].seg = 2; }, "names segment 2"},
      {"length sum", [](SoundScript& s) { s.dataLen += 16; }, "data length"},
      {"plain with two segments", [](SoundScript& s) { s.sequencer = false; }, "without the sequencer"},
      {"sample 4095", [](SoundScript& s) { s.segs[1][7] = 4095; }, "outside [0, 4094]"},
      {"marker", [](SoundScript& s) { s.markerOffset = 3; }, "not at the start"},
      {"writer one short", [](SoundScript& s) { s.shortByOne = true; }, "playing"},
  };
  // Each case gets a fresh fixture and script, so spoils never add up. The sample, marker and
  // writer cases are reached only because their layout stays sound: the checker plays nothing
  // after a layout fault.
  for (const FaultCase& c : cases) {
    ModConstsFixture f;
    SoundScript s;
    c.spoil(s);
    const DesignCheck d = CheckDesign(s, f.consts);
    EXPECT_FALSE(d.ok()) << c.name;
    EXPECT_NE(d.Text().find(c.expect), std::string::npos) << c.name << ": " << d.Text();
  }
}

TEST(DesignChecker, SegmentAndLineBoundsFollowTheConstants) {
  // As the expected texts show, these constants allow one segment and two sequence lines.
  ModConstsFixture f(ModConstsFixture::Memory{4096, 1, 2});
  SoundScript s;
  const DesignCheck d = CheckDesign(s, f.consts);
  EXPECT_NE(d.Text().find("2 segments, more than 1"), std::string::npos) << d.Text();
  EXPECT_NE(d.Text().find("3 sequence lines, more than 2"), std::string::npos) << d.Text();
}

TEST(DesignChecker, SinkSizesCompareSegments) {
  SoundScript s;
  EXPECT_TRUE(PlaysAlikeForSinkSizes(s));
  // A writer one sample short makes the first play fail, so the comparison fails before any sink
  // sizes are compared.
  s.shortByOne = true;
  EXPECT_FALSE(PlaysAlikeForSinkSizes(s));
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing

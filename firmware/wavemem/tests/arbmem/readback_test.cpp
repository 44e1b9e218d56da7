// The plain read-back forms against a segment the writer put into the simulated memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "firmware/wavemem/tests/arbmem/ArbMemFixture.h"
#include "platform/fpga/waveform_memory.h"

namespace arbmem_test {
namespace {

using platform::fpga::Access;

class ReadBackTest : public ArbMemTest {
 protected:
  static constexpr std::uint16_t kSeg = 3;          // user segment 1
  static constexpr std::uint32_t kLen = 192;
  static constexpr std::uint32_t kFirstUnit = 2061;  // its prefix unit
  void SetUp() override {
    ArbMemTest::SetUp();
    ASSERT_EQ(img().m_segInf[0].defineEntry(kSeg, kLen), 0);
    arb.writeArbMemory(0, kSeg, kLen, ramp(kLen, 0x100, 7).data(), ramp(kLen, 0x800, 13).data(), &img());
    rig.fpga.clearLog();
  }
  // What a read of `count` words one port read each must give from the segment's window:
  // the FPGA answers each memory word on the second read of a pair.
  std::vector<std::uint16_t> expected(std::uint32_t count) {
    const std::vector<std::uint16_t> memory = units(kFirstUnit, count / 64);
    std::vector<std::uint16_t> out(count);
    for (std::uint32_t k = 0; k < count; ++k) out[k] = k % 2 == 0 ? platform::fpga::kReadPoison : memory[k / 2];
    return out;
  }
  std::size_t portReads() const {
    const auto log = rig.fpga.log();
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const Access& a) {
      return a.kind == Access::Kind::Read && a.address == CHardArbMem::kDataPortPart0;
    }));
  }
};

TEST_F(ReadBackTest, EachFormReadsItsWordCountOnceEachAndEndsWithSixZeros) {
  const std::vector<std::uint16_t> before = units(kFirstUnit, 26);
  enum class Kind { Part, Whole, ReadUnits };
  struct Form {
    Kind kind;
    std::uint32_t words;
  };
  for (const Form& f : {Form{Kind::Part, 8 * kLen}, Form{Kind::Whole, 8 * kLen + 128},
                        Form{Kind::ReadUnits, 8 * kLen + 128}}) {
    SCOPED_TRACE(static_cast<int>(f.kind));
    rig.fpga.clearLog();
    std::vector<std::uint16_t> got(f.words + 1, 0xEEEE);
    std::vector<_SWAVEREADBUF_> readUnits(f.words / _SWAVEREADBUF_::kWords);
    if (f.kind == Kind::Part) {
      EXPECT_EQ(CHardArbMem::partReadWords(kLen), f.words);
      arb.readPartArbMemory(0, kSeg, kLen, got.data(), &img());
    } else if (f.kind == Kind::Whole) {
      EXPECT_EQ(CHardArbMem::wholeReadWords(kLen), f.words);
      arb.readArbMemory(0, kSeg, kLen, got.data(), &img());
    } else {
      arb.readArbMemory(0, kSeg, kLen, readUnits.data(), &img());
      for (std::size_t u = 0; u < readUnits.size(); ++u) {
        std::copy(readUnits[u].w, readUnits[u].w + _SWAVEREADBUF_::kWords, got.begin() + 32 * u);
      }
    }
    EXPECT_EQ(portReads(), f.words);
    EXPECT_EQ(std::vector<std::uint16_t>(got.begin(), got.begin() + f.words), expected(f.words));
    EXPECT_EQ(got.back(), 0xEEEE);  // nothing past the count
    EXPECT_EQ(rig.fpga.writesTo(CHardArbMem::kDataPortPart0), std::vector<std::uint16_t>(6, 0));
    // The segment's words lie at the odd places; the memory is unchanged.
    for (std::uint32_t k = 0; k < 416; ++k) ASSERT_EQ(got[2 * k + 1], before[k]) << k;
    EXPECT_EQ(units(kFirstUnit, 26), before);
  }
}

TEST_F(ReadBackTest, ASegmentWithoutWindowReadsNothing) {
  std::vector<std::uint16_t> got(16, 0xEEEE);
  arb.readPartArbMemory(0, 60000, 2, got.data(), &img());  // no such segment
  EXPECT_EQ(got, std::vector<std::uint16_t>(16, 0xEEEE));
  EXPECT_EQ(portReads(), 0u);
  arb.readArbMemory(0, kSeg, kLen, static_cast<std::uint16_t*>(nullptr), &img());
  EXPECT_EQ(portReads(), 0u);
}

}  // namespace
}  // namespace arbmem_test

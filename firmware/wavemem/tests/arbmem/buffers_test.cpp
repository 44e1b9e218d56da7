// Write buffers, marker words and the 14-bit shift.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/wavemem/CControlBits.h"
#include "firmware/wavemem/CHardArbMem.h"
#include "firmware/wavemem/tests/segtable/SegTableFixture.h"

namespace {

std::vector<std::uint16_t> seq(std::uint32_t n, std::uint16_t first) {
  std::vector<std::uint16_t> v(n);
  for (std::uint32_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(first + i);
  return v;
}

struct FormCase {
  const char* what;
  int form;  // 0 two sources, 1 one source, 2 source + constant, 3 constant + source
  std::uint16_t flags;
};

TEST(WriteBuffers, SourceFormsWithAndWithoutPrefixAndShift) {
  const auto a = seq(48, 0x4000);  // high bits show the shift
  const auto b = seq(48, 0x8100);
  const std::uint16_t k = 0xC004;
  const FormCase cases[] = {
      {"two sources", 0, 0x0001}, {"two sources, 14-bit", 0, 0x8001}, {"two sources, no prefix", 0, 0x0000},
      {"one source", 1, 0x0001}, {"source and constant", 2, 0x8001},  {"constant and source", 3, 0x0001},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<_SWAVEWRITEBUF_> buf(4);
    for (auto& g : buf) std::fill(std::begin(g.w), std::end(g.w), 0xEEEE);
    switch (c.form) {
      case 0: CHardArbMem::prepareWriteBuf(a.data(), b.data(), nullptr, buf.data(), c.flags, 48); break;
      case 1: CHardArbMem::prepareWriteBuf(a.data(), nullptr, buf.data(), c.flags, 48); break;
      case 2: CHardArbMem::prepareWriteBuf(a.data(), k, nullptr, buf.data(), c.flags, 48); break;
      default: CHardArbMem::prepareWriteBuf(k, b.data(), nullptr, buf.data(), c.flags, 48); break;
    }
    auto first = [&](std::size_t i) -> std::uint16_t { return c.form == 3 ? k : a[i]; };
    auto second = [&](std::size_t i) -> std::uint16_t { return c.form == 2 ? k : c.form == 1 ? a[i] : b[i]; };
    const int shift = (c.flags & 0x8000) != 0 ? 2 : 0;
    const bool prefix = (c.flags & 0x0001) != 0;
    std::size_t g = 0;
    if (prefix) {
      for (int w = 0; w < 16; ++w) EXPECT_EQ(buf[0].w[w], first(0) >> shift) << w;
      for (int w = 16; w < 32; ++w) EXPECT_EQ(buf[0].w[w], second(0) >> shift) << w;
      g = 1;
    }
    for (std::size_t d = 0; d < 3; ++d, ++g) {
      for (std::size_t w = 0; w < 16; ++w) {
        EXPECT_EQ(buf[g].w[w], first(16 * d + w) >> shift) << d << "/" << w;
        EXPECT_EQ(buf[g].w[16 + w], second(16 * d + w) >> shift) << d << "/" << w;
      }
    }
    if (!prefix) {
      EXPECT_EQ(buf[3].w[0], 0xEEEE);  // nothing past len / 16 groups
    }
  }
}

TEST(WriteBuffers, PlainOutputFormAndPartialGroups) {
  const auto a = seq(40, 0x0100);
  const auto b = seq(40, 0x0200);
  std::vector<std::uint16_t> out(4 * 32, 0xEEEE);
  CHardArbMem::prepareWriteBuf(a.data(), b.data(), 77, out.data(), 0x8001, 40);
  EXPECT_EQ(out[0], 0x0100 >> 2);
  EXPECT_EQ(out[16], 0x0200 >> 2);
  EXPECT_EQ(out[32 + 5], (0x0100 + 5) >> 2);
  EXPECT_EQ(out[64 + 16 + 15], (0x0200 + 31) >> 2);
  // 40 points are two whole groups: the remainder is not written, and not shifted.
  EXPECT_EQ(out[96], 0xEEEE);
}

// Marker placement needs the memory capacity: an executor is installed.
class MarkerPlacement : public segtable_test::SegTableTest {
 protected:
  // The record of a marker at `position` with `width` on a segment of `length` points.
  static _SHW_CONTROLS_BITS_PARAM_ record(std::uint32_t position, std::uint32_t width, std::uint32_t length,
                                          std::uint16_t segment = 3, std::uint16_t source = 0) {
    CControlBits m;
    m.init(0, 2);
    EXPECT_NE(m.setPosition(position), 2);
    EXPECT_NE(m.setWidth(width), 2);
    EXPECT_NE(m.setSource(source), 2);
    _SHW_CONTROLS_BITS_PARAM_ r{};
    r.wordCount = 99;  // shows whether the record was written
    m.setControlParams(segment, length, r);
    return r;
  }
};

TEST_F(MarkerPlacement, RecordsOfSetControlParams) {
  struct Case {
    const char* what;
    std::uint32_t position, width, length;
    std::uint16_t segment, source;
    std::uint32_t startUnit;
    std::uint8_t firstWord;
    std::uint32_t words;
  };
  const Case cases[] = {
      {"position 0, width 4", 0, 4, 1024, 3, 0, 0, 14, 2},
      {"position 4: 16 points later", 4, 4, 1024, 3, 0, 1, 8, 2},
      {"1020 wraps to 8", 1020, 4, 1024, 3, 0, 0, 12, 2},
      {"position past the end wraps modulo the length", 1024 + 100, 4, 1024, 3, 0, 7, 8, 2},
      {"width cut at the segment end", 1000, 100, 1024, 3, 0, 63, 10, 6},
      {"an odd width was rounded up", 0, 5, 1024, 3, 0, 0, 14, 3},
      {"user segment with source 1: no marker", 0, 4, 1024, 3, 1, 0, 0, 0},
      {"standard segment with source 1 keeps its marker", 0, 4, 1024, 0, 1, 0, 14, 2},
      {"32-bit start unit", 1500000, 4, 2000000, 3, 0, 93750, 14, 2},
      {"a segment shorter than the lead", 0, 4, 5, 0, 0, 0, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const _SHW_CONTROLS_BITS_PARAM_ r = record(c.position, c.width, c.length, c.segment, c.source);
    EXPECT_EQ(r.startUnit, c.startUnit);
    EXPECT_EQ(r.firstWord, c.firstWord);
    EXPECT_EQ(r.wordCount, c.words);
  }
  // Length 0 leaves the record alone.
  EXPECT_EQ(record(0, 4, 0).wordCount, 99u);
}

TEST_F(MarkerPlacement, MarkersInAWriteBuffer) {
  const std::vector<std::uint16_t> zero(1024, 0);
  std::vector<_SWAVEWRITEBUF_> buf(65);
  // Marker 1 at 0 (width 4), marker 2 at 1000 (width 100, cut at the end).
  const _SHW_CONTROLS_BITS_PARAM_ params[2] = {record(0, 4, 1024), record(1000, 100, 1024)};
  CHardArbMem::prepareWriteBuf(zero.data(), zero.data(), params, buf.data(), 0x0001, 1024);
  std::vector<std::pair<int, int>> bits1, bits2;  // (data group, word)
  for (int g = 1; g < 65; ++g) {
    for (int w = 0; w < 32; ++w) {
      if (buf[g].w[w] & 0x1000) bits1.emplace_back(g - 1, w);
      if (buf[g].w[w] & 0x2000) bits2.emplace_back(g - 1, w);
      EXPECT_EQ(buf[g].w[w] & ~0x3000, 0);
    }
  }
  EXPECT_EQ(bits1, (std::vector<std::pair<int, int>>{{0, 30}, {0, 31}}));
  // p' = 1012: unit 63, word 16 + 10, six words to the end of the segment.
  EXPECT_EQ(bits2, (std::vector<std::pair<int, int>>{{63, 26}, {63, 27}, {63, 28}, {63, 29}, {63, 30}, {63, 31}}));
  for (int w = 0; w < 32; ++w) EXPECT_EQ(buf[0].w[w], 0) << "prefix word " << w;

  // With the 14-bit shift the marker bits are set after it and stay at bits 12 and 13;
  // without the plain prefix flag the records count from the buffer's first group.
  const std::vector<std::uint16_t> full(1024, 0x0FFC);
  CHardArbMem::prepareWriteBuf(full.data(), full.data(), params, buf.data(), 0x8001, 1024);
  EXPECT_EQ(buf[0].w[30], 0x03FF | 0x1000);
  EXPECT_EQ(buf[1].w[30], 0x03FF);
}

TEST_F(MarkerPlacement, MarkersNeverPassTheBuffer) {
  // A record computed for a longer segment, applied to a buffer of 4 data groups.
  _SHW_CONTROLS_BITS_PARAM_ params[2] = {record(40, 1000, 4096), {}};
  std::vector<_SWAVEWRITEBUF_> buf(5 + 1);
  for (auto& w : buf[5].w) w = 0;
  const std::vector<std::uint16_t> zero(64, 0);
  CHardArbMem::prepareWriteBuf(zero.data(), zero.data(), params, buf.data(), 0x0001, 64);
  for (auto w : buf[5].w) EXPECT_EQ(w, 0);  // the group behind the buffer is untouched
  EXPECT_EQ(buf[4].w[31] & 0x1000, 0x1000);
  params[0].startUnit = 9;  // starting behind the buffer: nothing
  CHardArbMem::prepareWriteBuf(zero.data(), zero.data(), params, buf.data(), 0x0001, 64);
  for (auto w : buf[5].w) EXPECT_EQ(w, 0);
}

TEST(MarkerStream, StretchesContinueAcrossCalls) {
  // Marker words 8..15 of unit 0 (words 24..31), then of unit 1 and 2, in two windows of
  // two units: the counters carry over.
  std::vector<std::uint16_t> w1(64, 0), w2(64, 0);
  std::uint32_t remaining = 20, pos = 10;
  CHardArbMem::setHWControlBits1(w1.data(), 64, 0, remaining, pos, 1, 0x2000);
  EXPECT_EQ(remaining, 6u);
  CHardArbMem::setHWControlBits1(w2.data(), 64, 64, remaining, pos, 1, 0x2000);
  EXPECT_EQ(remaining, 0u);
  for (int i = 0; i < 64; ++i) {
    const bool first = (i >= 26 && i < 32) || (i >= 56 && i < 64);
    EXPECT_EQ(w1[i], first ? 0x2000 : 0) << i;
    EXPECT_EQ(w2[i], i >= 24 && i < 30 ? 0x2000 : 0) << i;
  }
  // Clearing takes the bit away and leaves the sample.
  std::vector<std::uint16_t> w3(32, 0x3ABC);
  remaining = 8;
  pos = 8;
  CHardArbMem::setHWControlBits1(w3.data(), 32, 0, remaining, pos, 0, 0x1000);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(w3[i], i >= 24 ? 0x2ABC : 0x3ABC) << i;
}

TEST(Shift14Bit, AllThreeForms) {
  _SWAVEWRITEBUF_ g[2];
  for (auto& x : g) std::fill(std::begin(x.w), std::end(x.w), 0xFFFC);
  CHardArbMem::shiftWaveValues(g, 1);
  EXPECT_EQ(g[0].w[31], 0x3FFF);
  EXPECT_EQ(g[1].w[0], 0xFFFC);
  std::uint16_t words[3] = {0x8000, 0x0003, 0x1234};
  CHardArbMem::shiftWaveValues(words, 2);
  EXPECT_EQ(words[0], 0x2000);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 0x1234);
  std::uint16_t out[3] = {};
  CHardArbMem::shiftWaveValues(words + 2, out, 1);
  EXPECT_EQ(out[0], 0x1234 >> 2);
  EXPECT_EQ(words[2], 0x1234);
}

}  // namespace

// The digital data as words from any point of a segment, read in the memory's rows of
// 16 points: offsets on and off that grid, at the end of a segment, past it, and a
// refused read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firmware/wavemem/DigWordsRead.h"

namespace {

// The word that the memory holds for point p.
std::uint32_t digWordAt(std::uint32_t p) { return 0x5A000000u ^ (p * 0x10001u + 7); }

// The memory of a segment of `length` points: it refuses what the adapter refuses (a
// start or count off the grid, a read past the segment's end).
struct DigRowMemory {
  std::uint32_t length;
  std::uint16_t failWith = 0;
  int reads = 0;
  std::uint16_t operator()(std::uint32_t start, std::uint32_t count, std::uint16_t* halves) {
    ++reads;
    if (failWith != 0) return failWith;
    if (start % 16 != 0 || count % 16 != 0 || std::uint64_t{start} + count > length) return 123;
    for (std::uint32_t i = 0; i < count; ++i) {
      halves[2 * i] = static_cast<std::uint16_t>(digWordAt(start + i));
      halves[2 * i + 1] = static_cast<std::uint16_t>(digWordAt(start + i) >> 16);
    }
    return 0;
  }
};

TEST(DigWordsRead, FromAnyPointOfTheSegment) {
  struct {
    std::uint32_t length, offset, count;
    std::uint32_t read;  // words from the offset on
    int reads;
  } cases[] = {
      {2048, 0, 64, 64, 1},     {2048, 1008, 64, 64, 1},  // on the grid
      {2048, 1000, 64, 64, 1},  {2048, 1, 1, 1, 1},       // off it
      {2048, 100, 64, 64, 1},   {2048, 15, 2, 2, 1},      // across a row's end
      {2048, 2040, 64, 8, 1},   {2048, 2047, 64, 1, 1},   // the segment's last points
      {2048, 2048, 64, 0, 0},   {2048, 5000, 64, 0, 0},   // past the segment
      {1000, 980, 64, 12, 1},                             // the last whole row of 1000 points
      {1000, 995, 64, 0, 0},                              // no whole row holds 992 .. 999
      {192, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", offset " << c.offset << ", count " << c.count);
    DigRowMemory memory{c.length};
    std::vector<std::uint32_t> words(c.count + 1, 0xEEEEEEEE);
    std::uint32_t read = 99;
    EXPECT_EQ(ReadDigWords(c.length, c.offset, c.count, std::ref(memory), words.data(), read), 0);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(memory.reads, c.reads);
    for (std::uint32_t i = 0; i < c.read; ++i) ASSERT_EQ(words[i], digWordAt(c.offset + i)) << "word " << i;
    for (std::uint32_t i = c.read; i < words.size(); ++i) ASSERT_EQ(words[i], 0xEEEEEEEE) << "word " << i;
  }
}

TEST(DigWordsRead, ARefusedReadReportsItsRow) {
  DigRowMemory memory{2048, 117};
  std::vector<std::uint32_t> words(64, 0xEEEEEEEE);
  std::uint32_t read = 99;
  EXPECT_EQ(ReadDigWords(2048, 1000, 64, std::ref(memory), words.data(), read), 117);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(words, std::vector<std::uint32_t>(64, 0xEEEEEEEE));
}

}  // namespace

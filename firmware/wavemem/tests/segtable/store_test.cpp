// The user area saved to and reloaded from a C stream.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "firmware/wavemem/tests/segtable/SegTableFixture.h"

namespace segtable_test {
namespace {

// Deleter for the File handle, so each stream from std::tmpfile is closed when its owner goes out
// of scope; the C library removes a tmpfile stream's file once it is closed.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Fixture with a known user area: entries 3, 5 and 6 defined, 6 then deleted, 5 given a status bit
// and made active. Entry 4 stays undefined, yet the stored stream still carries a record for every
// entry from 3 to 6.
class StoreTest : public SegTableTest {
 protected:
  // The base SetUp runs first so the table exists before entries are defined; a failed ASSERT here
  // stops the test before its body runs.
  void SetUp() override {
    SegTableTest::SetUp();
    ASSERT_EQ(table.defineEntry(3, 192), 0);
    ASSERT_EQ(table.defineEntry(5, 384), 0);
    ASSERT_EQ(table.defineEntry(6, 1024), 0);
    table.GetRamSegEntry(6)->deleteEntry();
    table.GetRamSegEntry(5)->SetStatusBits(CRAMSegEntry::kMarker2Data, 1);
    table.setActiveUserSegment(5);
  }
  // The stream as bytes.
  static std::vector<std::uint8_t> bytes(std::FILE* f) {
    std::vector<std::uint8_t> out;
    // The store leaves the position at the end of what it wrote, so the stream is rewound before
    // it is read.
    std::rewind(f);
    // fgetc returns an int so that EOF stays apart from a byte of value 0xFF.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) out.push_back(static_cast<std::uint8_t>(c));
    return out;
  }
  // The rewind makes a restore read from the first byte. A temporary File from this helper lives
  // until the end of the full expression, so streamOf(x).get() stays open for the call that uses
  // it.
  static File streamOf(const std::vector<std::uint8_t>& data) {
    File f(std::tmpfile());
    std::fwrite(data.data(), 1, data.size(), f.get());
    std::rewind(f.get());
    return f;
  }
};

TEST_F(StoreTest, RoundTripThroughAStream) {
  File f(std::tmpfile());
  ASSERT_TRUE(f);
  ASSERT_EQ(table.StoreUserSegsInf(f.get()), 0);
  const std::vector<std::uint8_t> data = bytes(f.get());
  // 16 + 4 * 16 = 80 bytes.
  ASSERT_EQ(data.size(), 16u + 4 * 16);  // header, entries 3 .. 6
  // Header: next free 2061+13+25+65, free, last 6, active 5, checksum of the 12 bytes.
  EXPECT_EQ(data[0] | data[1] << 8, 2164);
  EXPECT_EQ(data[8], 6);
  EXPECT_EQ(data[10], 5);
  unsigned sum = 0;
  for (int i = 0; i < 12; ++i) sum += data[i];
  // The checksum is the plain sum of header bytes 0 to 11, stored as a little-endian 32-bit value.
  EXPECT_EQ(static_cast<unsigned>(data[12] | data[13] << 8 | data[14] << 16 | data[15] << 24), sum);
  // Entry 5: start 2074, length 384, status 0x8001.
  const std::uint8_t* rec5 = data.data() + 16 + 2 * 16;
  EXPECT_EQ(rec5[4] | rec5[5] << 8, 2074);
  EXPECT_EQ(rec5[8] | rec5[9] << 8, 384);
  EXPECT_EQ(rec5[12] | rec5[13] << 8, 0x8001);

  const TableState saved(table);
  // The table is changed before the restore, so the comparison below passes only if the restore
  // overwrote it.
  table.initUserTable(0);
  ASSERT_EQ(table.defineEntry(3, 4096), 0);
  // bytes() left the position at the end.
  std::rewind(f.get());
  EXPECT_EQ(table.RestoreUserSegsInf(f.get()), 0);
  EXPECT_EQ(firstDifference(TableState(table), saved), "");
}

TEST_F(StoreTest, RefusedStreams) {
  File f(std::tmpfile());
  ASSERT_EQ(table.StoreUserSegsInf(f.get()), 0);
  const std::vector<std::uint8_t> good = bytes(f.get());

  EXPECT_EQ(table.StoreUserSegsInf(nullptr), 123);
  EXPECT_EQ(table.RestoreUserSegsInf(nullptr), 123);

  // The table is made to differ from the stream, so any partial restore would show up in the
  // comparisons below.
  table.initUserTable(0);
  ASSERT_EQ(table.defineEntry(4, 192), 0);
  const TableState before(table);

  std::vector<std::uint8_t> bad = good;
  // Byte 4 lies inside the 12 summed bytes, so the stored checksum no longer matches.
  bad[4] ^= 1;  // the checksum no longer matches
  EXPECT_EQ(table.RestoreUserSegsInf(streamOf(bad).get()), 123);
  EXPECT_EQ(firstDifference(TableState(table), before), "");

  // Ten bytes stop inside the header, before the checksum.
  const std::vector<std::uint8_t> shortHeader(good.begin(), good.begin() + 10);
  EXPECT_EQ(table.RestoreUserSegsInf(streamOf(shortHeader).get()), 100);
  EXPECT_EQ(firstDifference(TableState(table), before), "");

  // A header whose last defined segment lies beyond the dummy segment.
  std::vector<std::uint8_t> tooFar = good;
  tooFar[8] = 32010 & 0xFF;
  tooFar[9] = 32010 >> 8;
  // The checksum is recomputed so that only the segment-range check can refuse this header.
  unsigned sum = 0;
  for (int i = 0; i < 12; ++i) sum += tooFar[i];
  for (int i = 0; i < 4; ++i) tooFar[12 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  EXPECT_EQ(table.RestoreUserSegsInf(streamOf(tooFar).get()), 123);
  EXPECT_EQ(firstDifference(TableState(table), before), "");

  // A record cut short: the user area is reset.
  const std::vector<std::uint8_t> shortRecord(good.begin(), good.end() - 3);
  EXPECT_EQ(table.RestoreUserSegsInf(streamOf(shortRecord).get()), 100);
  EXPECT_FALSE(table.GetRamSegEntry(3)->isDefined());
  EXPECT_FALSE(table.GetRamSegEntry(4)->isDefined());
  EXPECT_EQ(table.getFreeArbMem(), 16000000u);
  EXPECT_EQ(table.getNextFreeAddr(), 2061u);
}

}  // namespace
}  // namespace segtable_test

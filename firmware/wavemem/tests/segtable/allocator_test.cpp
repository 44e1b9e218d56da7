// The segment table's allocator and its areas.
#include <gtest/gtest.h>

#include <string>

#include "firmware/wavemem/tests/segtable/SegTableFixture.h"
#include "firmware/waveunits/CArbWaveBase.h"

namespace segtable_test {
namespace {

// Runs each parameterized test once per memory option, so every expected address and free count is
// checked against both capacities.
class AllocatorTest : public SegTableTest, public ::testing::WithParamInterface<std::uint16_t> {};

// One definition and what the table shows afterwards: the segment's start and length,
// the user area's next free address and free points (as the capacity minus `used`).
struct Step {
  const char* what;
  std::uint16_t seg;
  std::uint32_t length;
  // The code defineEntry must return; 0 means the segment was defined.
  std::uint16_t row;
  std::uint32_t start, storedLength, next, used;
};

// Addresses count 16-point units, and each user segment takes length / 16 + 1 of them. Example:
// 320 points at 2061 take 21 units, so the next free address is 2082; 1000 points take 62 + 1 =
// 63.
TEST_P(AllocatorTest, UserAreaSteps) {
  useMemoryOption(GetParam());
  const std::uint32_t cap = capacity();
  // Segment 3 is later shrunk to 192, but memory freed in place is kept, so 1920 points stay used
  // and `exact` is what remains free at the exact-fit step.
  const std::uint32_t exact = cap - 320 - 1600;  // what is left after the first two segments
  // Segment 4 with 1000 points returns 67 yet is defined and charged; the 191, capacity + 1 and
  // zero-point requests return 123 and leave segment 5 undefined with start and length 0.
  const Step steps[] = {
      {"fresh 320", 3, 320, 0, 2061, 320, 2082, 320},
      {"1000 is not a multiple of 16: 67, defined all the same", 4, 1000, 67, 2082, 1000, 2082 + 63, 1320},
      {"the last segment grows", 4, 2000, 0, 2082, 2000, 2082 + 126, 2320},
      {"and shrinks, giving memory back", 4, 1600, 0, 2082, 1600, 2082 + 101, 1920},
      {"an earlier segment cannot grow", 3, 336, 20, 2061, 320, 2183, 1920},
      {"it shrinks in place, memory kept", 3, 192, 0, 2061, 192, 2183, 1920},
      {"191 points", 5, 191, 123, 0, 0, 2183, 1920},
      {"capacity + 1", 5, cap + 1, 123, 0, 0, 2183, 1920},
      {"zero points", 5, 0, 123, 0, 0, 2183, 1920},
      {"an exact fit leaves nothing free", 5, exact, 0, 2183, exact, 2183 + exact / 16 + 1, cap},
      {"then a new segment is a memory error", 6, 192, 20, 0, 0, 2183 + exact / 16 + 1, cap},
      {"the last one may not grow", 5, exact + 16, 20, 2183, exact, 2183 + exact / 16 + 1, cap},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Every step is checked even after a refusal, which shows that a refusal leaves the entry and
    // both counters as they were.
    EXPECT_EQ(table.defineEntry(s.seg, s.length), s.row);
    const CRAMSegEntry& e = *table.GetRamSegEntry(s.seg);
    EXPECT_EQ(e.getStartAdd(), s.start);
    EXPECT_EQ(e.getLength(), s.storedLength);
    EXPECT_EQ(table.getNextFreeAddr(), s.next);
    // Free points are tracked in points, not units: after the first step 320 are gone although 21
    // units were taken.
    EXPECT_EQ(table.getFreeArbMem(), cap - s.used);
  }
  // The refused segment 6 does not count, so the last defined segment is still 5.
  EXPECT_EQ(table.getLastDefinedSegment(), 5);
  EXPECT_EQ(table.getMaxSegLength(), cap);
  // The static maximum reads the same installed capacity as the fixture's capacity().
  EXPECT_EQ(CsegInf::UsrMaxArbMem(), cap);
}

// Option 0 runs at 16M points and option 1 at 32M.
INSTANTIATE_TEST_SUITE_P(MemoryOptions, AllocatorTest, ::testing::Values(0, 1));

// Each refusal writes one line to stderr. The freeMem figure belongs to the area the segment
// number falls in: 15999000 for the user area after the 1000 points were charged, 16000000 for the
// untouched area of segment 33011.
TEST_F(SegTableTest, ErrorsAreLoggedWithTheRowTextAndTheArea) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(table.defineEntry(4, 1000), 67);
  EXPECT_EQ(table.defineEntry(33011, 192), 123);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CsegInf::defineEntry() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("): Illegal number of points, Points evenly divisible by 4 only (segNb=4, size=1000, "
                     "freeMem=15999000).\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("): illegal argument (segNb=33011, size=192, freeMem=16000000).\n"), std::string::npos) << err;
}

// Deleting keeps the start and length, so a redefinition with the same length goes back to 2061.
// Next free stays 2061 + 13 + 25 = 2099 and 192 + 384 = 576 points stay used.
TEST_F(SegTableTest, DeletedSegmentKeepsItsPlaceAndIsRedefinedInPlace) {
  ASSERT_EQ(table.defineEntry(3, 192), 0);
  ASSERT_EQ(table.defineEntry(4, 384), 0);
  CRAMSegEntry& e = *table.GetRamSegEntry(3);
  e.deleteEntry();
  EXPECT_EQ(e.getStatus(), CRAMSegEntry::kDeleted);
  EXPECT_EQ(e.getLength(), 192u);
  EXPECT_EQ(e.getStartAdd(), 2061u);
  EXPECT_EQ(table.defineEntry(3, 192), 0);
  EXPECT_EQ(e.getStatus(), CRAMSegEntry::kDefined);
  EXPECT_EQ(e.getStartAdd(), 2061u);
  EXPECT_EQ(table.getNextFreeAddr(), 2074u + 25);  // nothing new was allocated
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 576);
}

// The status word keeps the marker bits set just before when the length is unchanged, while a
// different length resets it to the defined bit alone.
TEST_F(SegTableTest, RedefiningUnchangedKeepsTheFlagsAnyChangeDropsThem) {
  ASSERT_EQ(table.defineEntry(3, 384), 0);
  CRAMSegEntry& e = *table.GetRamSegEntry(3);
  e.SetStatusBits(CRAMSegEntry::kMarker1Data | CRAMSegEntry::kMarker2Data, 1);
  EXPECT_EQ(table.defineEntry(3, 384), 0);
  EXPECT_EQ(e.getStatus1(), 0xC001);
  EXPECT_EQ(e.getStatus(), CRAMSegEntry::kDefined);
  EXPECT_EQ(table.defineEntry(3, 192), 0);
  EXPECT_EQ(e.getStatus1(), CRAMSegEntry::kDefined);
}

// Segments 0, 1, 2 and 32009 accept zero, odd and sub-192 lengths. Starts are fixed: segment 2
// with 200 points starts at 1 + 400 / 16 = 26, and segment 32009 is always at 0x800.
TEST_F(SegTableTest, SystemSegmentsTakeAnyLengthAtTheirFixedPlaces) {
  struct Case {
    std::uint16_t seg;
    std::uint32_t length, start;
  };
  const Case cases[] = {{0, 0, 0}, {0, 100, 0}, {1, 0, 1}, {1, 200, 1 + 200 / 16}, {2, 200, 1 + 400 / 16},
                        {2, 17, 1 + 34 / 16}, {32009, 192, 0x800}, {32009, 5, 0x800}};
  for (const Case& c : cases) {
    EXPECT_EQ(table.defineEntry(c.seg, c.length), 0) << c.seg << "/" << c.length;
    EXPECT_EQ(table.GetRamSegEntry(c.seg)->getStartAdd(), c.start) << c.seg << "/" << c.length;
    EXPECT_EQ(table.GetRamSegEntry(c.seg)->getLength(), c.length) << c.seg << "/" << c.length;
  }
  // System segments never touch the user area's free points or next free address.
  EXPECT_EQ(table.getFreeArbMem(), 16000000u);
  EXPECT_EQ(table.getNextFreeAddr(), 2061u);
}

// The modulation area starts again at 2061 with its own counters. 512 points take 33 units, so
// segment 33010 starts at 2094, and 512 + 192 = 704 points are charged there.
TEST_F(SegTableTest, ModulationAreaIsAllocatedApartOverTheUserSegments) {
  ASSERT_EQ(table.defineEntry(3, 1024), 0);
  EXPECT_EQ(table.defineEntry(32010, 512), 0);
  EXPECT_EQ(table.GetRamSegEntry(32010)->getStartAdd(), 2061u);
  EXPECT_EQ(table.defineEntry(33010, 192), 0);
  EXPECT_EQ(table.GetRamSegEntry(33010)->getStartAdd(), 2061u + 33);
  EXPECT_EQ(table.getModFreeArbMem(), 16000000u - 704);
  EXPECT_EQ(table.getModLastDefinedSegment(), 33010);
  // 16000000 points no longer fit beside the 704 already used, which returns 20; 16000016 is more
  // than the area holds at all, which returns 123.
  EXPECT_EQ(table.defineEntry(32011, 16000000), 20);
  EXPECT_EQ(table.defineEntry(32011, 16000016), 123);
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 1024);  // the user area is its own
}

// After init, every entry up to 33011 exists while 33012 does not, and both last-defined counters
// already name their area's first user segment.
TEST_F(SegTableTest, EntriesAndSettingsAfterInit) {
  EXPECT_NE(table.GetRamSegEntry(33011), nullptr);
  EXPECT_EQ(table.GetRamSegEntry(33012), nullptr);
  EXPECT_EQ(table.getLastDefinedSegment(), 3);
  EXPECT_EQ(table.getActiveUserSegment(), 3);
  EXPECT_EQ(table.getModLastDefinedSegment(), 32010);
  EXPECT_EQ(table.getJumpSource(), 0);
  EXPECT_EQ(table.getJumpTimng(), 1);
  EXPECT_EQ(table.getMustWriteExtMem(), 0);

  // A jump source of 2 is refused and leaves the source at 0; 0 and 1 are accepted and returned.
  EXPECT_EQ(table.setJumpSource(2), 2);
  EXPECT_EQ(table.getJumpSource(), 0);
  EXPECT_EQ(table.setJumpSource(0), 0);
  EXPECT_EQ(table.setJumpSource(1), 1);
  // A timing of 7 is refused; afterwards the timing reads 0 once setJumpTiming(0) has run.
  EXPECT_EQ(table.setJumpTiming(7), 2);
  EXPECT_EQ(table.setJumpTiming(1), 0);
  EXPECT_EQ(table.setJumpTiming(0), 1);
  EXPECT_EQ(table.getJumpTimng(), 0);

  // Modes other than 0 leave the table alone.
  ASSERT_EQ(table.defineEntry(3, 192), 0);
  // init with a nonzero mode keeps defined entries; init(0) clears them and resets the jump source
  // to 0.
  table.init(3);
  EXPECT_TRUE(table.GetRamSegEntry(3)->isDefined());
  table.init(0);
  EXPECT_FALSE(table.GetRamSegEntry(3)->isDefined());
  EXPECT_EQ(table.getJumpSource(), 0);
}

// Resetting only the user area keeps the standard segments 0 to 2 and entries 32006, 32007 and
// 32009, but drops user segment 3, control entry 32004 and entry 32008.
TEST_F(SegTableTest, UserAreaResetKeepsTheStandardWaveAndDummyEntries) {
  for (std::uint16_t seg : {0, 1, 2, 32009}) ASSERT_EQ(table.defineEntry(seg, 192), 0);
  _SHW_CONTROLS_BITS_PARAM_ m{};
  m.startUnit = 0;
  m.firstWord = 14;
  m.wordCount = 2;
  table.defineControlEntry(32006, 1, m);
  table.defineControlEntry(32007, 1, m);
  table.defineControlEntry(32004, 2062, m);
  ASSERT_EQ(table.defineEntry(3, 192), 0);
  // Entry 32008 is defined on the entry itself, without the allocator, and is still dropped by the
  // reset.
  table.GetRamSegEntry(32008)->defineEntry(64, 2062);

  table.initUserTable(4);
  for (std::uint16_t seg : {0, 1, 2, 32006, 32007, 32009}) {
    EXPECT_TRUE(table.GetRamSegEntry(seg)->isDefined()) << seg;
  }
  for (std::uint16_t seg : {3, 32004, 32008}) EXPECT_FALSE(table.GetRamSegEntry(seg)->isDefined()) << seg;

  // A full init then clears the status of the entries the user reset had kept.
  table.init(0);
  for (std::uint16_t seg : {0, 1, 2, 32006, 32007, 32009}) {
    EXPECT_EQ(table.GetRamSegEntry(seg)->getStatus1(), 0) << seg;
  }
}

// Changing the memory option alone leaves the free count as it was; only initUserTable reads the
// new capacity.
TEST_F(SegTableTest, UserAreaResetReadsTheCapacityAgain) {
  ASSERT_EQ(table.defineEntry(3, 192), 0);
  ASSERT_EQ(instr->image().m_devOpts.SetArbMemOpt(1, false), 1);
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 192);
  table.initUserTable(0);
  EXPECT_EQ(table.getFreeArbMem(), 32000000u);
  EXPECT_EQ(table.getMaxSegLength(), 32000000u);
}

// The start is the base plus startUnit, for example 93750 + 100 = 93850. Length traces: 504 words
// from word 8 take (504 / 8 + 2) x 16 = 1040 points, and even two words from word 14 take 32.
TEST_F(SegTableTest, ControlEntriesCoverTheMarkerWords) {
  struct Case {
    std::uint32_t startUnit;
    std::uint8_t firstWord;
    std::uint32_t words;
    std::uint32_t start, length;
  };
  // 16 points while the words stay in the first unit, else (words / 8 + 2) x 16.
  const Case cases[] = {{1, 8, 2, 101, 16},     {0, 14, 2, 100, 32},        {0, 8, 7, 100, 16},
                        {0, 8, 504, 100, 1040}, {93750, 8, 2, 93850, 16}, {70000, 15, 1000, 70100, 2032}};
  for (const Case& c : cases) {
    _SHW_CONTROLS_BITS_PARAM_ m{};
    m.startUnit = c.startUnit;
    m.firstWord = c.firstWord;
    m.wordCount = c.words;
    table.defineControlEntry(32004, 100, m);
    EXPECT_TRUE(table.GetRamSegEntry(32004)->isDefined());
    EXPECT_EQ(table.GetRamSegEntry(32004)->getStartAdd(), c.start) << c.startUnit;
    EXPECT_EQ(table.GetRamSegEntry(32004)->getLength(), c.length) << c.startUnit;
  }
  // A zero word count clears the status but leaves the start and length of the previous case.
  _SHW_CONTROLS_BITS_PARAM_ none{};
  table.defineControlEntry(32004, 100, none);
  EXPECT_EQ(table.GetRamSegEntry(32004)->getStatus1(), 0);
  EXPECT_EQ(table.GetRamSegEntry(32004)->getStartAdd(), 70100u);  // start and length stay
  // 33012 is beyond the table, so the call must return without touching anything.
  table.defineControlEntry(33012, 100, none);                     // no such entry: nothing
}

}  // namespace
}  // namespace segtable_test

namespace segtable_test {
namespace {

// Without an installed instrument the capacity reads 0, so the user area has no free points and
// any user segment is refused with 123.
TEST(SegTableWithoutExecutor, TheUserAreaHasNoCapacity) {
  ASSERT_EQ(gb_pCInstrument, nullptr);
  EXPECT_EQ(CArbWaveBase::GetArbMemCapacity(), 0u);
  CsegInf table;
  table.init(0);
  EXPECT_EQ(table.getFreeArbMem(), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(table.defineEntry(3, 192), 123);
  // The refusal's log line is captured only to keep it off the test output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(table.defineEntry(32010, 192), 0);  // the modulation area has its own 16M points
}

}  // namespace
}  // namespace segtable_test

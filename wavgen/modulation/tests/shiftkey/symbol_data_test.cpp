// Symbol lists, markers, tolerances and the staged list download of the shift-keying
// modulations (through ASK and FSK, the concrete classes).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
using Bytes = std::vector<unsigned char>;

// An ASK modulation whose next list allocations can be made to fail.
class AskWithFailingAlloc : public CArbAsk {
 public:
  using CArbAsk::CArbAsk;
  // Mutable because AllocateList is const. While it is true, every list allocation returns null.
  mutable bool failAlloc = false;

 protected:
  // Returning null here simulates running out of memory at each point where the list store asks
  // for a new array.
  std::unique_ptr<unsigned char[]> AllocateList(uint32_t n) const override {
    if (failAlloc) return nullptr;
    return CArbAsk::AllocateList(n);
  }
};

// Copies the stored list out, or returns an empty vector when the object holds no list. The row
// size is read and ignored.
Bytes ListOf(const CDigModData& m) {
  uint32_t n = 0, row = 0;
  const unsigned char* p = m.GetSymbolsList(n, row);
  return p != nullptr ? Bytes(p, p + n) : Bytes();
}

class SymbolData : public ::testing::Test {
 protected:
  // A designed ASK wave, so that a dropped design shows in the engine.
  void Design(CArbAsk& m) { ASSERT_EQ(m.DesignWave(0), 0); }

  ModConstsFixture f_;
};

TEST_F(SymbolData, StoreAndValidatedSetter) {
  CArbAsk m(f_.consts, nullptr);
  // A new ASK object starts with eight symbols alternating 0 and 1.
  EXPECT_EQ(ListOf(m), (Bytes{0, 1, 0, 1, 0, 1, 0, 1}));
  Design(m);
  ASSERT_FALSE(m.IsDesginNeeded(0));
  const Bytes same{0, 1, 0, 1, 0, 1, 0, 1};
  // Passing the same list again returns 0 and keeps both the design and the engine's segments.
  EXPECT_EQ(m.SetSymbolsList(same.data(), 8, true), 0);
  EXPECT_FALSE(m.IsDesginNeeded(0));
  EXPECT_GT(m.Engine().GetNumSegs(), 0u);

  const Bytes changed{0, 1, 1, 1, 0, 1, 0, 1};
  // A changed list returns 1, drops the design and clears the engine's segments.
  EXPECT_EQ(m.SetSymbolsList(changed.data(), 8, true), 1);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  EXPECT_EQ(m.Engine().GetNumSegs(), 0u);
  EXPECT_EQ(ListOf(m), changed);

  struct Bad {
    Bytes list;
    uint32_t count;
  };
  // The refused cases are one symbol, 257 symbols (one over the maximum), a symbol 2, and 65538
  // symbols. Each returns 2 with row 77 and leaves the list unchanged.
  const Bad bads[] = {{Bytes{1}, 1}, {Bytes(257, 0), 257}, {Bytes{0, 2, 1}, 3}, {Bytes(65538, 0), 65538}};
  for (const Bad& b : bads) {
    // The row is cleared first so each case shows its own 77.
    m.ResetLastErr();
    EXPECT_EQ(m.SetSymbolsList(b.list.data(), b.count, true), 2) << b.count;
    EXPECT_EQ(m.GetLastErr(), 77) << b.count;
    EXPECT_EQ(ListOf(m), changed);
  }
  m.ResetLastErr();
  // A null list with a nonzero count is refused by the validated setter with 77.
  EXPECT_EQ(m.SetSymbolsList(nullptr, 4, true), 2);
  EXPECT_EQ(m.GetLastErr(), 77);
  // The base store leaves the error row alone for a null list.
  m.ResetLastErr();
  // The call still returns 2; only the error row differs from the validated setter.
  EXPECT_EQ(m.CDigModData::SetSymbolsList(nullptr, 4, true), 2);
  EXPECT_EQ(m.GetLastErr(), 0);

  // The stored array itself: a shorter count is a new list, a longer one is refused.
  uint32_t n = 0, row = 0;
  // Points into the object's own storage, which currently holds 8 symbols.
  const unsigned char* own = m.GetSymbolsList(n, row);
  // A count of 12 reads past the 8 stored symbols and is refused. A count of 4 takes the first
  // four, 0,1,1,1.
  EXPECT_EQ(m.SetSymbolsList(own, 12, true), 2);
  EXPECT_EQ(m.SetSymbolsList(own, 4, true), 1);
  EXPECT_EQ(ListOf(m), (Bytes{0, 1, 1, 1}));
}

// Each path that needs a new array (the validated setter, the default list for 8 bits, and copying
// the data) keeps the old list when the allocation fails.
TEST_F(SymbolData, FailedAllocationKeepsTheOldList) {
  AskWithFailingAlloc m(f_.consts, nullptr);
  const Bytes before = ListOf(m);
  m.failAlloc = true;
  const Bytes longer{1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  EXPECT_EQ(m.SetSymbolsList(longer.data(), 10, true), 2);
  EXPECT_EQ(m.GetLastErr(), 77);
  EXPECT_EQ(ListOf(m), before);
  // The return is 0, so a failed allocation reads as no change.
  EXPECT_EQ(m.SetDefaultSymbolsList(8), 0);  // 256 symbols need a new array
  EXPECT_EQ(ListOf(m), before);
  CArbAsk other(f_.consts, nullptr);
  ASSERT_EQ(other.SetSymbolsList(longer.data(), 10, true), 1);
  // Copying a 10-symbol list from another object also leaves the old list in place when the
  // allocation fails.
  m.CopyDigModData(other);
  EXPECT_EQ(ListOf(m), before);
  m.failAlloc = false;
  // Once allocation works again, the same call succeeds and stores the list.
  EXPECT_EQ(m.SetSymbolsList(longer.data(), 10, true), 1);
  EXPECT_EQ(ListOf(m), longer);
}

// Default lists count through every symbol of the given bit width and repeat to 8 entries. 1 bit
// gives 0,1 four times, 2 bits give 0..3 twice and 3 bits give 0..7 once.
TEST_F(SymbolData, DefaultAndDemoLists) {
  CArbAsk m(f_.consts, nullptr);
  struct Case {
    uint8_t bits;
    Bytes want;
  };
  const Case cases[] = {
      {1, {0, 1, 0, 1, 0, 1, 0, 1}}, {2, {0, 1, 2, 3, 0, 1, 2, 3}}, {3, {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const Case& c : cases) {
    m.SetDefaultSymbolsList(c.bits);
    EXPECT_EQ(ListOf(m), c.want) << int{c.bits};
  }
  // 8 bits give 256 symbols, 0..255. A second call returns 0 because nothing changed.
  EXPECT_EQ(m.SetDefaultSymbolsList(8), 1);
  const Bytes b = ListOf(m);
  ASSERT_EQ(b.size(), 256u);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(b[i], i);
  EXPECT_EQ(m.SetDefaultSymbolsList(8), 0);

  unsigned char buf[5] = {9, 9, 9, 9, 9};
  uint32_t count = 0;
  // The demo list fills the caller's buffer with alternating 0 and 1, reports 5 entries written,
  // and returns 0.
  EXPECT_EQ(m.LoadDemoSymbolList(buf, 5, &count), 0);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{0, 1, 0, 1, 0}));
  EXPECT_EQ(ListOf(m), b);  // the object is untouched
  // 3 bits give 8 symbols.
  EXPECT_EQ(CDigModData::GetNumSymbols(3), 8u);
}

TEST_F(SymbolData, Marker) {
  CArbAsk m(f_.consts, nullptr);
  const Bytes ten(10, 1);
  ASSERT_EQ(m.SetSymbolsList(ten.data(), 10, true), 1);
  ASSERT_EQ(m.DesignWave(0), 0);
  // Marker 0, and marker 11 past the 10-symbol list, are refused with 123. The accepted range is 1
  // to the list length.
  for (uint32_t bad : {0u, 11u}) {
    m.ResetLastErr();
    EXPECT_EQ(m.SetMarker(bad), 2) << bad;
    EXPECT_EQ(m.GetLastErr(), 123);
  }
  EXPECT_EQ(m.SetMarker(10), 1);
  EXPECT_EQ(m.SetMarker(10), 0);
  // The offset is the marker minus 1, so marker 10 gives 9.
  EXPECT_EQ(m.GetMarkerOffset(), 9u);
  // Changing the marker keeps the design.
  EXPECT_FALSE(m.IsDesginNeeded(0));
  // A shorter list clips the marker.
  const Bytes four{0, 1, 1, 0};
  ASSERT_EQ(m.SetSymbolsList(four.data(), 4, true), 1);
  // The marker of 10 is clipped to 4, the length of the new list.
  EXPECT_EQ(m.GetMarker(), 4u);
  // An empty list (through the store) takes only 1.
  ASSERT_EQ(m.CDigModData::SetSymbolsList(nullptr, 0, true), 1);
  EXPECT_EQ(m.SetMarker(2), 2);
  // A marker of 1 is not refused; the return is 0 or 1 depending on the marker already stored.
  EXPECT_NE(m.SetMarker(1), 2);
  EXPECT_EQ(m.GetMarker(), 1u);
}

TEST_F(SymbolData, Tolerances) {
  CArbFsk m(f_.consts, nullptr);
  ASSERT_EQ(m.DesignWave(0), 0);
  // Raising the rate tolerance to 3 is a change (1) that keeps the design. Lowering it to 1 is
  // also a change, but it drops the design.
  EXPECT_EQ(m.SetMaxRateTol(3.0f), 1);
  EXPECT_FALSE(m.IsDesginNeeded(0));
  EXPECT_EQ(m.SetMaxRateTol(1.0f), 1);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  EXPECT_EQ(m.SetMaxRateTol(1.0f), 0);
  // A negative value and NaN are refused by both tolerance setters with 123.
  for (float bad : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    m.ResetLastErr();
    EXPECT_EQ(m.SetMaxRateTol(bad), 2);
    EXPECT_EQ(m.SetMaxFreqTol(bad), 2);
    EXPECT_EQ(m.GetLastErr(), 123);
  }
  // A phase gap of -10 is accepted and stored as 350, wrapped by 360. Infinity is refused.
  EXPECT_EQ(m.SetMaxPhaseGap(-10.0f), 1);
  EXPECT_EQ(m.GetMaxPhaseGap(), 350.0f);
  EXPECT_EQ(m.SetMaxPhaseGap(std::numeric_limits<float>::infinity()), 2);
  ASSERT_EQ(m.SetMaxRateTol(2.0f), 1);
  // The dwell-time tolerance is derived from the rate tolerance: 2 gives about 1.9608, and 0 gives
  // 0.
  EXPECT_NEAR(m.GetMaxDwTmTol(), 1.9608f, 1e-4f);
  ASSERT_EQ(m.SetMaxRateTol(0.0f), 1);
  EXPECT_EQ(m.GetMaxDwTmTol(), 0.0f);
  // Shape 4 is refused. Shape 3 is accepted and returns 0 when set again.
  EXPECT_EQ(m.SetCwShape(4), 2);
  EXPECT_EQ(m.SetCwShape(3), 1);
  EXPECT_EQ(m.SetCwShape(3), 0);
}

TEST_F(SymbolData, StagedDownload) {
  using Ctx = IDwlDatManag::DwlContext;
  CArbAsk m(f_.consts, nullptr);
  const Bytes before = ListOf(m);
  uint32_t itemSize = 0, perChunk = 0;
  // Builds an ASK download context (type 13) for len items.
  const auto start = [&](uint32_t len) {
    Ctx c;
    c.dataType = 13;
    c.totalLength = len;
    return c;
  };
  const uint8_t data[6] = {1, 1, 0, 0, 1, 0};

  // 0 -> 1 -> committed.
  {
    ASSERT_EQ(m.DesignWave(0), 0);
    Ctx c = start(6);
    // Items are 1 byte each and 1 per chunk, and progress is 0 before the first chunk arrives.
    ASSERT_EQ(m.PreDownload(&c, itemSize, perChunk), 0);
    EXPECT_EQ(itemSize, 1u);
    EXPECT_EQ(perChunk, 1u);
    EXPECT_EQ(c.progress, 0);
    // After the first chunk, progress is 1. Nothing is stored and the design is untouched until
    // EndDownload commits.
    ASSERT_EQ(m.DwonloadItemsChunk(data, 4, 0, &c), 0);
    EXPECT_EQ(c.progress, 1);
    EXPECT_EQ(ListOf(m), before);  // nothing stored before the end
    EXPECT_FALSE(m.IsDesginNeeded(0));
    ASSERT_EQ(m.DwonloadItemsChunk(data + 4, 2, 4, &c), 0);
    // EndDownload stores all 6 bytes and drops the design.
    EXPECT_EQ(m.EndDownload(&c), 0);
    EXPECT_EQ(ListOf(m), Bytes(data, data + 6));
    EXPECT_TRUE(m.IsDesginNeeded(0));
  }
  const Bytes stored = ListOf(m);
  struct Case {
    const char* what;
    uint16_t chunkRow, endRow;
  };
  // A chunk past the end: 122 and state 2, nothing committed.
  {
    Ctx c = start(4);
    ASSERT_EQ(m.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(m.DwonloadItemsChunk(data, 2, 0, &c), 0);
    // 3 bytes at offset 2 overrun the total of 4. The chunk fails with 122, progress becomes 2,
    // and EndDownload repeats 122.
    EXPECT_EQ(m.DwonloadItemsChunk(data, 3, 2, &c), 122);
    EXPECT_EQ(c.progress, 2);
    EXPECT_EQ(m.EndDownload(&c), 122);
    EXPECT_EQ(ListOf(m), stored);
  }
  // A missing byte.
  {
    Ctx c = start(4);
    ASSERT_EQ(m.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(m.DwonloadItemsChunk(data, 2, 0, &c), 0);
    // Bytes 0, 1 and 3 arrive but offset 2 never does, so EndDownload finds the gap and refuses
    // with 122.
    ASSERT_EQ(m.DwonloadItemsChunk(data, 1, 3, &c), 0);
    EXPECT_EQ(m.EndDownload(&c), 122);
    EXPECT_EQ(ListOf(m), stored);
  }
  // An invalid symbol: 77 at the end, the old list kept.
  {
    const uint8_t bad[3] = {0, 2, 1};
    Ctx c = start(3);
    ASSERT_EQ(m.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(m.DwonloadItemsChunk(bad, 3, 0, &c), 0);
    // Symbols are checked only at commit: the chunk is accepted and the end fails with 77.
    EXPECT_EQ(m.EndDownload(&c), 77);
    EXPECT_EQ(ListOf(m), stored);
  }
  // Aborts, with and without restore.
  for (bool restore : {false, true}) {
    Ctx c = start(5);
    ASSERT_EQ(m.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(m.DwonloadItemsChunk(data, 5, 0, &c), 0);
    // With either restore flag the abort returns 0, keeps the stored list and empties the staging
    // buffer.
    EXPECT_EQ(m.AbortDownload(&c, restore), 0);
    EXPECT_EQ(ListOf(m), stored);
    EXPECT_TRUE(m.StagedList().empty());
  }
  // Lengths outside the limits, a wrong type, a null context.
  {
    Ctx c = start(1);
    // 1 and 257 lie outside the accepted list lengths and are refused with 77.
    EXPECT_EQ(m.PreDownload(&c, itemSize, perChunk), 77);
    c = start(257);
    EXPECT_EQ(m.PreDownload(&c, itemSize, perChunk), 77);
    c = start(4);
    c.dataType = 14;
    // Type 14 belongs to FSK, so ASK refuses it with 117 at every stage. A null context and null
    // chunk data also give 117.
    EXPECT_EQ(m.PreDownload(&c, itemSize, perChunk), 117);
    EXPECT_EQ(m.DwonloadItemsChunk(data, 1, 0, &c), 117);
    EXPECT_EQ(m.EndDownload(&c), 117);
    EXPECT_EQ(m.AbortDownload(&c, true), 117);
    EXPECT_EQ(m.PreDownload(nullptr, itemSize, perChunk), 117);
    EXPECT_EQ(m.EndDownload(nullptr), 117);
    c.dataType = 13;
    EXPECT_EQ(m.DwonloadItemsChunk(nullptr, 2, 0, &c), 117);
  }
  // FSK takes its own type and refuses symbols other than 0 and 1 at the end.
  CArbFsk fsk(f_.consts, nullptr);
  Ctx c = start(4);
  c.dataType = 14;
  const uint8_t three[4] = {0, 1, 3, 1};
  // FSK accepts its own type 14, and the symbol 3 is caught only at EndDownload.
  ASSERT_EQ(fsk.PreDownload(&c, itemSize, perChunk), 0);
  ASSERT_EQ(fsk.DwonloadItemsChunk(three, 4, 0, &c), 0);
  EXPECT_EQ(fsk.EndDownload(&c), 77);
}

}  // namespace
}  // namespace KavorElectronics::WavGen

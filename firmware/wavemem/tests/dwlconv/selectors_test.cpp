// The converter selection tables, cell by cell, and the refusals that keep the slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/tests/CDwlAdapterPeer.h"

namespace {

using Peer = CDwlAdapterPeer;
using Func = CDwlAdapter::AddToBuffFunc;

// Each entry pairs a converter's member pointer with its own name spelled by the preprocessor, so
// a failed expectation prints which converter sits in a slot instead of a raw pointer value.
#define NAMED(n) {&CDwlAdapter::n, #n}
struct Named {
  Func fn;
  const char* name;
};
// Lists every converter these tests may expect to find in a slot; a slot holding any pointer not
// listed here is reported as "?".
const Named kAll[] = {
    NAMED(AddToWavBuff121),   NAMED(AddToWavBuff122),   NAMED(AddToWavBuff123),   NAMED(AddToWavBuff124),
    NAMED(AddToWavBuffB121),  NAMED(AddToWavBuffB122),  NAMED(AddToWavBuffB123),  NAMED(AddToWavBuffB124),
    NAMED(AddToWavBuff131),   NAMED(AddToWavBuff132),   NAMED(AddToWavBuff133),   NAMED(AddToWavBuff134),
    NAMED(AddToWavBuffB131),  NAMED(AddToWavBuffB132),  NAMED(AddToWavBuffB133),  NAMED(AddToWavBuffB134),
    NAMED(AddToWavBuff221),   NAMED(AddToWavBuff222),   NAMED(AddToWavBuff223),   NAMED(AddToWavBuff224),
    NAMED(AddToWavBuffB221),  NAMED(AddToWavBuffB222),  NAMED(AddToWavBuffB223),  NAMED(AddToWavBuffB224),
    NAMED(AddWavToDigBuff11), NAMED(AddWavToDigBuff12), NAMED(AddWavToDigBuff13), NAMED(AddWavToDigBuff14),
    NAMED(AddWavToDigBuff21), NAMED(AddWavToDigBuff22), NAMED(AddWavToDigBuff23), NAMED(AddWavToDigBuff24),
    NAMED(AddWavToDigBuff31), NAMED(AddWavToDigBuff32), NAMED(AddWavToDigBuff33), NAMED(AddWavToDigBuff34),
    NAMED(AddToDigBuff1),     NAMED(AddToDigBuff2),
};
#undef NAMED

// Searches kAll from the front and returns the first matching name; an empty slot reads "null", so
// a selector that never wrote the slot is told apart from one that wrote an unexpected converter.
std::string NameOf(Func fn) {
  if (fn == nullptr) return "null";
  for (const auto& n : kAll) {
    if (n.fn == fn) return n.name;
  }
  return "?";
}

// The wave table: [mode row][0x8000, 0x4000 as clear/clear, clear/set, set/clear, set/set].
const char* const kWaveTable[3][4] = {
    {"122", "121", "124", "123"},
    {"132", "131", "134", "133"},
    {"222", "221", "224", "223"},
};

// Walks every mode, both top flag bits, the doubled choice and four settings of the bits below
// them. Example: col 2 sets 0x8000 and clears 0x4000, so with DWM_COMBINED (row 2) the expected
// name is "AddToWavBuff224", or "AddToWavBuffB224" when doubled.
TEST(ConverterSelection, WaveTableCellByCell) {
  for (std::uint32_t mode : {DWM_SINGLE, DWM_DUPLICATE, DWM_ZEROED, DWM_COMBINED}) {
    // DWM_SINGLE and DWM_ZEROED share row 0, so the test expects them to pick the same converters.
    const int row = mode == DWM_DUPLICATE ? 1 : mode == DWM_COMBINED ? 2 : 0;
    for (int col = 0; col < 4; ++col) {
      for (bool doubled : {false, true}) {
        // The wave-resolution and in-flash bits of the flag word play no part.
        for (std::uint16_t extra : {0x0000, 0x1000, 0x2000, 0x3000}) {
          // Bit 1 of col gives 0x8000 and bit 0 gives 0x4000, which matches the column order of
          // kWaveTable; `extra` is ORed in to show those lower bits never change the choice.
          const std::uint16_t flags =
              static_cast<std::uint16_t>((col & 2 ? 0x8000 : 0) | (col & 1 ? 0x4000 : 0) | extra);
          // A fresh adapter for each case keeps a converter chosen in an earlier case from already
          // sitting in the slot.
          CDwlAdapter a;
          // A selection inside the table returns 0.
          EXPECT_EQ(a.SelectAddToWavBuffFunc(flags, mode, doubled), 0);
          const std::string expect = std::string(doubled ? "AddToWavBuffB" : "AddToWavBuff") + kWaveTable[row][col];
          EXPECT_EQ(NameOf(Peer::addToWavBuff(a)), expect) << "mode " << mode << " flags " << std::hex << flags;
        }
      }
    }
  }
}

// Unlike the wave selector, this one takes its mode and flag word from the adapter's own state, so
// both are set through the peer before the call.
TEST(ConverterSelection, DigitalTableCellByCell) {
  // [mode row][12-bit doubled, 14-bit doubled, 12-bit, 14-bit]
  const char* const table[3][4] = {{"11", "12", "13", "14"}, {"21", "22", "23", "24"}, {"31", "32", "33", "34"}};
  for (std::uint32_t mode : {DWM_SINGLE, DWM_DUPLICATE, DWM_ZEROED, DWM_COMBINED}) {
    const int row = mode == DWM_DUPLICATE ? 1 : mode == DWM_COMBINED ? 2 : 0;
    for (int col = 0; col < 4; ++col) {
      // Columns 0 and 1 are the doubled ones; odd columns set the 0x8000 flag bit. Example: col 3
      // with DWM_DUPLICATE gives flags 0x8000, not doubled, and expects "AddWavToDigBuff24".
      const bool doubled = col < 2;
      const bool bits14 = col % 2 == 1;
      for (std::uint16_t markers : {0x0000, 0x4000}) {  // no part in the choice
        CDwlAdapter a;
        Peer::dwlMode(a) = mode;
        Peer::dwlFlags(a) = static_cast<std::uint16_t>((bits14 ? 0x8000 : 0) | markers);
        EXPECT_EQ(a.SelectAddWavToDigBuffFunc(doubled), 0);
        EXPECT_EQ(NameOf(Peer::addToDigBuff(a)), std::string("AddWavToDigBuff") + table[row][col])
            << "mode " << mode << " col " << col;
      }
    }
  }
}

// Each slot is preloaded with a converter that neither selector ever picks, so a refusal that
// still overwrote the slot would show.
TEST(ConverterSelection, ModesOutsideTheTablesKeepTheSlot) {
  // None of these modes has a row in either table.
  for (std::uint32_t mode : {std::uint32_t{DWM_MAX}, std::uint32_t{DWM_DOUBLE}, 6u, 0xFFFu}) {
    CDwlAdapter a;
    Peer::addToWavBuff(a) = &CDwlAdapter::AddToDigBuff2;
    // The wave selector refuses with 117, the digital one with 123; in both cases the preloaded
    // pointer must survive.
    EXPECT_EQ(a.SelectAddToWavBuffFunc(0x4000, mode, false), 117) << mode;
    EXPECT_EQ(Peer::addToWavBuff(a), &CDwlAdapter::AddToDigBuff2);
    Peer::addToDigBuff(a) = &CDwlAdapter::AddToDigBuff1;
    Peer::dwlMode(a) = mode;
    EXPECT_EQ(a.SelectAddWavToDigBuffFunc(true), 123) << mode;
    EXPECT_EQ(Peer::addToDigBuff(a), &CDwlAdapter::AddToDigBuff1);
  }
  // A default-constructed adapter is refused like an unknown mode, and its slot reads null, so the
  // digital slot starts out empty.
  CDwlAdapter idle;  // an idle adapter has no mode
  EXPECT_EQ(idle.SelectAddWavToDigBuffFunc(false), 123);
  EXPECT_EQ(Peer::addToDigBuff(idle), nullptr);
}

}  // namespace

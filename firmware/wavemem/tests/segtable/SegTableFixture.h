#pragma once
// A segment table whose capacity comes from an installed executor (its memory option),
// and a snapshot of the table's whole state to show what an operation left unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "firmware/instrument/CInstrument.h"
#include "firmware/wavemem/CsegInf.h"

namespace segtable_test {

// Everything an operation on the table may change.
struct TableState {
  std::vector<CRAMSegEntry> entries;
  std::uint32_t usrNextFree, usrFree, maxSegLength, modNextFree, modFree;
  std::uint16_t usrLast, active, modLast;

  explicit TableState(const CsegInf& t)
      : usrNextFree(t.getNextFreeAddr()),
        usrFree(t.getFreeArbMem()),
        maxSegLength(t.getMaxSegLength()),
        modNextFree(t.getModNextFreeAddr()),
        modFree(t.getModFreeArbMem()),
        usrLast(t.getLastDefinedSegment()),
        active(t.getActiveUserSegment()),
        modLast(t.getModLastDefinedSegment()) {
    for (std::uint32_t s = 0; s < CsegInf::kEntryCount; ++s) entries.push_back(*t.GetRamSegEntry(s));
  }
};

// The first difference between two states, "" when there is none.
inline std::string firstDifference(const TableState& a, const TableState& b) {
  for (std::size_t s = 0; s < a.entries.size(); ++s) {
    const CRAMSegEntry& x = a.entries[s];
    const CRAMSegEntry& y = b.entries[s];
    if (x.getStartAdd() != y.getStartAdd() || x.getLength() != y.getLength() || x.getStatus1() != y.getStatus1()) {
      return "entry " + std::to_string(s);
    }
  }
  if (a.usrNextFree != b.usrNextFree) return "user next free address";
  if (a.usrFree != b.usrFree) return "user free points";
  if (a.maxSegLength != b.maxSegLength) return "maximum segment length";
  if (a.usrLast != b.usrLast) return "user last defined segment";
  if (a.active != b.active) return "active user segment";
  if (a.modNextFree != b.modNextFree) return "modulation next free address";
  if (a.modFree != b.modFree) return "modulation free points";
  if (a.modLast != b.modLast) return "modulation last defined segment";
  return "";
}

// An executor installed for the capacity (memory option 0: 16M points; 1: 32M), and a
// table after init(0).
class SegTableTest : public ::testing::Test {
 protected:
  void SetUp() override { useMemoryOption(0); }
  void TearDown() override { gb_pCInstrument = nullptr; }

  void useMemoryOption(std::uint16_t option) {
    gb_pCInstrument = nullptr;
    instr = std::make_unique<CInstrument>();
    gb_pCInstrument = instr.get();
    ASSERT_NE(instr->image().m_devOpts.SetArbMemOpt(option, false), 2);
    table.init(0);
  }
  std::uint32_t capacity() const { return instr->GetArbMemCapacity(); }

  std::unique_ptr<CInstrument> instr;
  CsegInf table;
};

}  // namespace segtable_test

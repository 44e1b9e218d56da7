#pragma once
// A part's sequence tables on a pool of their own, and helpers that build and read
// sequence records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/wavemem/CseqInf.h"

namespace seq_test {

using Rec = DWL_SEQ_TBL_INF;

inline Rec rec(std::uint32_t repeats, std::uint16_t segment, std::uint8_t jump = 0) {
  return Rec::make(repeats, segment, jump);
}

// A table of n records naming segment `segment`, repeats 1, 2, 3 ...
inline std::vector<Rec> table(std::size_t n, std::uint16_t segment = 1) {
  std::vector<Rec> t;
  for (std::size_t i = 0; i < n; ++i) t.push_back(rec(static_cast<std::uint32_t>(i + 1), segment));
  return t;
}

// "repeats,segment,jump" of each record (pad aside).
inline std::vector<std::string> show(const std::vector<Rec>& t) {
  std::vector<std::string> out;
  for (const Rec& r : t) {
    out.push_back(std::to_string(r.repeatCount()) + "," + std::to_string(r.segment()) + "," +
                  std::to_string(r.jump()));
  }
  return out;
}

// The records equal byte for byte.
inline bool same(const std::vector<Rec>& a, const std::vector<Rec>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Rec)) == 0);
}

class SeqTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { use(0xC000); }

  // The tables on a fresh pool of n nodes.
  void use(std::uint32_t nodes) {
    seq.init(0, nullptr);
    pool.AllocNodes(nodes, false);
    seq.init(0, &pool);
  }

  // List seqIdx read back with user segment numbers.
  std::vector<Rec> read(std::uint16_t seqIdx, std::uint8_t userSegs = 1) const {
    std::uint32_t count = 0;
    std::uint32_t itemSize = 0;
    EXPECT_EQ(seq.ReadSeqTable(seqIdx, nullptr, 0, count, itemSize, userSegs), 0);
    std::vector<Rec> out(count);
    EXPECT_EQ(seq.ReadSeqTable(seqIdx, out.data(), count * 8, count, itemSize, userSegs), 0);
    EXPECT_EQ(itemSize, 8u);
    return out;
  }

  std::vector<Rec> readAll() const {
    std::uint32_t count = 0;
    std::uint32_t itemSize = 0;
    EXPECT_EQ(seq.ReadAllSeqTables(nullptr, 0, count, itemSize, 1), 0);
    std::vector<Rec> out(count);
    EXPECT_EQ(seq.ReadAllSeqTables(out.data(), count * 8, count, itemSize, 1), 0);
    return out;
  }

  std::string line(std::uint16_t seqIdx, std::uint32_t n) const {
    char buf[64];
    const std::uint16_t row = seq.GetSeqLineStr(seqIdx, n, buf, sizeof buf);
    return row == 0 ? std::string(buf) : "row " + std::to_string(row);
  }

  std::uint16_t status(std::uint16_t seqIdx) const { return seq.getSeqStatus(seqIdx).getStatus(); }

  SeqNodesPool pool;  // declared first: the lists go before their pool
  CseqInf seq;
};

}  // namespace seq_test

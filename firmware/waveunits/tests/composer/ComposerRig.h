/*
 * Implements IDwlArbMem as a recording test double. Each call appends a readable string to calls,
 * so a test can check the whole order of calls with one vector comparison. downloadBlock also
 * copies the words behind each buffer pointer into blocks. The copy matters because the composer
 * reuses its buffers: the pointers alone would show only the last contents. The three result
 * fields set what prepareSegTable, prepareDownloadSeg and downloadBlock return, and reset clears
 * both records and those results between phases of a test.
 */
#pragma once
// A download interface that records what a composer calls on it and copies the blocks
// it is handed, with scripted results.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/wavemem/IDwlArbMem.h"

namespace composer_test {

class RecordingMem final : public IDwlArbMem {
 public:
  // One downloadBlock call. The raw pointers are kept so tests can compare addresses across calls,
  // as the slot check in LayoutsOfEveryMode does. A null buffer leaves its copy empty.
  struct Block {
    std::uint16_t chan;
    std::uint32_t count;
    const std::uint16_t* bufA;
    const std::uint16_t* bufB;
    std::vector<std::uint16_t> a, b;  // copies of count words of each buffer given
  };

  std::uint16_t prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                std::uint16_t firstSeg, const std::uint32_t* lengths) override {
    // A null lengths pointer prints 0xFFFFFFFF without being read. Otherwise only the first length
    // is shown, e.g. table(1,0,1,5,2560) in the layout test.
    calls.push_back("table(" + std::to_string(chan) + "," + std::to_string(mode) + "," + std::to_string(numSegs) +
                    "," + std::to_string(firstSeg) + "," + std::to_string(lengths ? *lengths : 0xFFFFFFFFu) + ")");
    return tableResult;
  }
  std::uint16_t prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                   std::uint16_t modeWord) override {
    char word[16];
    // Four upper-case hex digits, so tests can compare the word with flags OR'ed in, e.g.
    // prepare(1,3,1024,0x1001).
    std::snprintf(word, sizeof word, "0x%04X", modeWord);
    calls.push_back("prepare(" + std::to_string(chan) + "," + std::to_string(seg) + "," + std::to_string(len) +
                    "," + word + ")");
    return prepareResult;
  }
  std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                              const std::uint16_t* bufB) override {
    calls.push_back("block(" + std::to_string(chan) + "," + std::to_string(n) + ")");
    Block b{chan, n, bufA, bufB, {}, {}};
    // Copying n words requires each non-null buffer to hold at least n words.
    if (bufA) b.a.assign(bufA, bufA + n);
    if (bufB) b.b.assign(bufB, bufB + n);
    blocks.push_back(std::move(b));
    return blockResult;
  }
  std::uint16_t downloadDigitalBlock(std::uint16_t, std::uint32_t, const std::uint32_t*) override {
    calls.push_back("digital");
    return 0;
  }
  void endDownload(std::uint16_t chan, std::uint16_t code) override {
    calls.push_back("end(" + std::to_string(chan) + "," + std::to_string(code) + ")");
  }
  std::uint16_t writeSeqTable(std::uint16_t, std::uint16_t, const DWL_SEQ_TBL_INF*, std::uint32_t) override {
    calls.push_back("seq");
    return 0;
  }

  // Forgets the calls and blocks; every call succeeds again.
  void reset() {
    calls.clear();
    blocks.clear();
    tableResult = prepareResult = blockResult = 0;
  }

  std::vector<std::string> calls;
  std::vector<Block> blocks;
  // A nonzero value plays a refusal, e.g. 79 in FailuresAndTheirLines, which the composer must
  // pass back unchanged.
  std::uint16_t tableResult = 0;
  std::uint16_t prepareResult = 0;
  std::uint16_t blockResult = 0;
};

}  // namespace composer_test

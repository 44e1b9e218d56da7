#pragma once
// What the store and the recall of a setup's waveform files share: the place of a
// channel's points in a 32-word group of the waveform memory, the rule of which segments
// are stored, and the file handle that closes itself.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "firmware/instrument/CDevOpts.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/wavemem/CRAMSegEntry.h"
#include "firmware/wavemem/CsegInf.h"

namespace wave_files {

using namespace instrument_rows;

// A group holds 16 points of the pair's second channel (words 0-15), then the same points
// of its first channel (words 16-31). The file of a channel carries that channel's points.
constexpr std::uint32_t kGroupWords = 32;
constexpr std::uint32_t kGroupPoints = 16;
constexpr std::uint32_t kChanOffset[2] = {16, 0};  // by file: first channel, second channel

constexpr std::uint32_t kMaxUserSegNum = 32000;
constexpr std::uint16_t kDacMidScale = 0x0800;
constexpr std::uint32_t kRecallBufWords = 2048;
constexpr std::uint32_t kStoreBufMaxWords = 5120;

// The length of a segment that a store writes: defined (status 1) and not empty; else 0.
inline std::uint32_t StoredLength(const CsegInf& segs, std::uint32_t seg) {
  const CRAMSegEntry* entry = segs.GetRamSegEntry(seg);
  if (entry == nullptr || entry->getStatus() != CRAMSegEntry::kDefined) return 0;
  return entry->getLength();
}

inline bool HasDigitalOption(const CDevOpts& opts) { return opts.GetDigDatOpt() == CDevOpts::DIG_OPT_YES; }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace wave_files

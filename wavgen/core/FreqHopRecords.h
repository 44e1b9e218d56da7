#pragma once
// Records of the frequency hop engine's sequence: groups of consecutive sub-sections that
// become one segment or one run of segments, sequence steps and the markers of where each
// hop section begins in the sequence.
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

struct ChunkGroup {
  uint32_t FirstChunkId = 0;
  uint32_t NumChunks = 0;
  uint64_t Size = 0;  // samples of one play of the group
  bool IsRegular = false;
  uint64_t Repeats = 0;

  ChunkGroup() = default;
  ChunkGroup(uint32_t firstChunkId, uint32_t numChunks, bool isRegular, uint64_t repeats, uint64_t size)
      : FirstChunkId(firstChunkId), NumChunks(numChunks), Size(size), IsRegular(isRegular), Repeats(repeats) {}

  bool IsEmpty() const { return NumChunks == 0 || Repeats == 0 || Size == 0; }
  uint32_t LastChunkId() const { return NumChunks == 0 ? FirstChunkId : FirstChunkId + NumChunks - 1; }
};

struct SeqStep {
  uint32_t SegIdx = 0;
  uint32_t Repeats = 0;
  uint32_t Length = 0;  // length of the segment played
  uint32_t Attrib = 0;

  SeqStep() = default;
  SeqStep(uint32_t segIdx, uint32_t repeats, uint32_t length, uint32_t attrib)
      : SegIdx(segIdx), Repeats(repeats), Length(length), Attrib(attrib) {}
  SeqStep(const SeqStep&) = default;
  SeqStep& operator=(const SeqStep&) = default;
  virtual ~SeqStep() = default;
};

struct HopMarker {
  uint32_t SectIdx = 0;
  uint32_t SeqLine = 0;
  uint32_t Repeat = 0;  // play of that line, 0-based
  uint32_t Offset = 0;  // sample offset in the line's segment

  HopMarker() = default;
  HopMarker(uint32_t sectIdx, uint32_t seqLine, uint32_t repeat, uint32_t offset)
      : SectIdx(sectIdx), SeqLine(seqLine), Repeat(repeat), Offset(offset) {}
  HopMarker(const HopMarker&) = default;
  HopMarker& operator=(const HopMarker&) = default;
  virtual ~HopMarker() = default;
};

}  // namespace KavorElectronics::WavGen::ModCore

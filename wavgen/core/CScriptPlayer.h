#pragma once
// Plays a finished waveform script the way a generator unit writes it into the
// instrument: every segment is started, drained chunk by chunk through a sample sink of a
// configurable size and ended, with the error bit checked after the start, after each
// chunk and after the end, and the total of each segment checked against its length.
// The played stream is kept in run-length form (segment, repeats), since one line may
// repeat 16,000,000 times; Expand() gives the samples of small designs. A script without
// the sequencer is its one segment played in a loop. Two scripts can be played in
// lock-step as the unit writes an I/Q pair.
//
// For tests and tools; the instrument's units write through the same protocol.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "wavgen/core/WriteSegs.h"

namespace KavorElectronics::WavGen::ModCore {

struct PlayRun {
  uint32_t seg = 0;
  uint32_t repeats = 0;
  uint8_t flag = 0;
};

struct PlayMarker {
  bool defined = false;  // GetMarkerInfo answered true
  // As the unit reads them (repetition not asked; all 0 when the script answers false).
  uint32_t seqLine = 0;
  uint32_t seg = 0;
  uint32_t offset = 0;
  // What the script answers when asked for the repetition as well.
  uint32_t repetition = 0;
  // Position in the played stream: start of the marker's line plus the offset.
  uint64_t sample = 0;
};

struct PlayedScript {
  static constexpr uint64_t kDefaultExpandLimit = 1u << 24;

  std::string error;  // empty when the script played cleanly
  double sclk = 0.0;
  bool sequencer = false;
  std::vector<std::vector<uint16_t>> segments;  // the samples of each segment
  std::vector<std::vector<uint16_t>> prefixes;  // the idle-point prefix of each, when asked for
  std::vector<PlayRun> runs;                    // the played stream
  PlayMarker marker;

  bool ok() const { return error.empty(); }
  uint64_t StreamLength() const;
  // The stream as samples; std::length_error when it is longer than maxSamples.
  std::vector<uint16_t> Expand(uint64_t maxSamples = kDefaultExpandLimit) const;
};

struct PlayOptions {
  uint32_t chunkLen = 1024;  // samples per chunk, at least 1
  bool writePrefix = false;  // ask for the idle-point prefix
  // 0: a plain buffer sink; otherwise a block sink with blocks and gaps of this length,
  // as the units use for two channels interleaved in one buffer.
  uint32_t blockLen = 0;
};

class CScriptPlayer {
 public:
  static constexpr uint32_t kMaxSegments = 65536;  // segment numbers of the memory's table

  explicit CScriptPlayer(PlayOptions options = {});

  PlayedScript Play(WriteSegs& script) const;
  // Both scripts must agree in every segment length and sequence line; each chunk of the
  // two must have the same count and both must finish together.
  std::pair<PlayedScript, PlayedScript> PlayIQ(WriteSegs& scriptI, WriteSegs& scriptQ) const;

 private:
  bool ReadLayout(const WriteSegs& script, PlayedScript& out) const;
  void ResolveMarker(const WriteSegs& script, PlayedScript& out) const;

  PlayOptions options_;
};

}  // namespace KavorElectronics::WavGen::ModCore

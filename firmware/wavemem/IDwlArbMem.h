#pragma once
// Writing of segment tables, segment data and sequence tables into a channel pair's
// memories. Implemented by the instrument image, by the command executor (forwarding to
// its image) and by the download adapter.
//
// Channels are user channels: 1 and 2 part 0, 3 and 4 part 1, 5 the digital data memory
// (which uses part 0's segment table). Every operation but endDownload answers an error
// row (0 success) and never throws to its caller.
//
// One computed design is written as: prepareSegTable once with every length, then per
// segment prepareDownloadSeg, downloadBlock per chunk and endDownload (code
// DWL_END_MORE while segments follow, else DWL_END_LAST_SEQ or DWL_END_LAST), finally
// writeSeqTable when the design uses the sequencer.
#include <cstdint>

#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"

// Codes of endDownload.
enum DwlEndCode : std::uint16_t {
  DWL_END_FAILED = 0,    // the download ended without success, or the digital copy of a waveform download
  DWL_END_MORE = 1,      // this segment is written and more segments of the same design follow
  DWL_END_LAST_SEQ = 2,  // last segment of a design that uses the sequencer
  DWL_END_LAST = 3,      // last segment; the download succeeded
  DWL_END_CLOSE = 4,     // also closes the user-wave download and rewrites the jump information
};

class IDwlArbMem {
 public:
  IDwlArbMem() = default;
  virtual ~IDwlArbMem() = default;
  IDwlArbMem(const IDwlArbMem&) = delete;
  IDwlArbMem& operator=(const IDwlArbMem&) = delete;

  // Defines numSegs consecutive segment-table entries from firstSeg of the part of
  // `chan` with the lengths (points) given. Mode 1 starts a new table of the area the
  // run lies in; mode 0 redefines only the listed entries.
  virtual std::uint16_t prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                        std::uint16_t firstSeg, const std::uint32_t* lengths) = 0;
  // Prepares the writing of one segment of `len` points with a download mode word.
  virtual std::uint16_t prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                           std::uint16_t modeWord) = 0;
  // `n` words from a buffer: bufA the samples of pair index 0 (channel 1 or 3), bufB
  // those of pair index 1 (channel 2 or 4); one of them may be null when one channel
  // is written.
  virtual std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                                      const std::uint16_t* bufB) = 0;
  // `n` 32-bit digital words (channel 5 only).
  virtual std::uint16_t downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) = 0;
  // Ends the segment that prepareDownloadSeg opened; `code` is a DwlEndCode.
  virtual void endDownload(std::uint16_t chan, std::uint16_t code) = 0;
  // `count` sequence records for sequence `seqNo` (1..999 user sequences, from 1000 on
  // the system sequences of the generator units).
  virtual std::uint16_t writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                                      std::uint32_t count) = 0;
};

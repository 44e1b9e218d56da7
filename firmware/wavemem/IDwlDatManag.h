#pragma once
// Target of a table download in chunks of fixed-size items: the segment table, the
// sequence tables, the digital-pod manager and the table-driven generators of the
// waveform library implement it. The order of one download is PreDownload once, then
// DwonloadItemsChunk for consecutive runs of items (each with the index of its first
// item), then EndDownload, or AbortDownload when the transfer fails. Every operation
// answers an error row (0 success) and never throws to its caller.
//
// Header only: the waveform library implements it without linking the instrument.
#include <cstdint>

class IDwlDatManag {
 public:
  // State of one chunked download, owned by the caller and handed to every operation.
  struct DwlContext {
    std::uint16_t dataType = 0;     // a DataDownloadType; each target takes only its own types (else row 117)
    std::uint8_t byteOrder = 0;     // bit 0: the doubles inside the items are in a remote computer's order
    std::uint32_t totalLength = 0;  // bytes of the whole table
    std::uint16_t progress = 0;     // written by the target (the segment table: 0 idle, 1 started, 2 failed)
    std::uint32_t target = 0;       // written by the target in PreDownload
    std::uint16_t spare = 0;        // for the target's own use
  };

  IDwlDatManag() = default;
  virtual ~IDwlDatManag() {}
  IDwlDatManag(const IDwlDatManag&) = default;
  IDwlDatManag& operator=(const IDwlDatManag&) = default;

  // Checks the context (type and total length) and prepares the target; gives back the
  // size of one item in bytes and the number of items the target takes per chunk. A
  // total length that is not a whole number of items, or too large, is row 122.
  virtual std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) = 0;
  // `count` items from `data`, the first being item `firstItem` of the table (from 0).
  // A null `data` with `count` > 0 is row 117.
  virtual std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                           DwlContext* ctx) = 0;
  // The table is complete: the target checks it and marks it for writing.
  virtual std::uint16_t EndDownload(DwlContext* ctx) = 0;
  // The download is abandoned; with `discard` the target drops what it received.
  virtual std::uint16_t AbortDownload(DwlContext* ctx, bool discard) = 0;
};

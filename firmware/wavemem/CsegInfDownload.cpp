// Whole layouts loaded into the segment table, the chunked user-table download and the
// read-back of the user table.
#include <algorithm>
#include <exception>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/LeBytes.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/CsegInf.h"

namespace {
// The row the allocator gives a new segment of an area with `free` points left.
std::uint16_t freshRow(std::uint32_t length, std::uint32_t maxLength, std::uint64_t free) {
  // The order fixes which row a bad length gets: a length below 192 or above the area's capacity
  // is 123 even when memory is short, and 67 comes only for a length that passes both range and
  // room. Example: 200 points with 1000 free passes both checks, and 200 & 0xF = 8 gives 67, which
  // every caller here treats as a failure.
  if (length < CsegInf::kMinSegLength || length > maxLength) return CsegInf::kRowIllegalArgument;
  if (length > free) return CsegInf::kRowMemory;
  if ((length & 0xF) != 0) return CsegInf::kRowPointsDivisible;
  return 0;
}

// Item i of a list of lengths: four little-endian bytes, read without assuming
// alignment (the executor hands a received table block over as it came).
std::uint32_t lengthAt(const std::uint32_t* lengths, std::uint32_t i) {
  // The index is widened to size_t before the multiply, so item i is read at byte offset i * 4.
  return LeGet32(reinterpret_cast<const std::uint8_t*>(lengths) + std::size_t{i} * CsegInf::kUserItemSize);
}

// A null context or any other data type fails, so the download entry points answer 117 for them.
bool isSegTableContext(const IDwlDatManag::DwlContext* ctx) {
  return ctx != nullptr && ctx->dataType == DDT_SEG_TBL;
}
}  // namespace

// Simulates loading the run into the emptied area without touching the table: free starts at the
// full capacity, not at what is left now, and each accepted length is taken from it. Example in
// the modulation area: lengths 8,000,000, 8,000,000 and 192 leave 0 free for the third, which
// gives row 20.
std::uint16_t CsegInf::checkFreshRun(std::uint16_t first, std::uint16_t count, const std::uint32_t* lengths,
                                     bool modulation, bool skipZero, std::uint32_t* failed) const {
  const std::uint32_t capacity = modulation ? kModMaxArbMem : UsrMaxArbMem();
  std::uint64_t free = capacity;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = lengthAt(lengths, i);
    // In the user area a zero length uses no memory; without skipZero it gets 123 because it is
    // below 192.
    if (skipZero && length == 0) continue;
    const std::uint16_t row = freshRow(length, capacity, free);
    if (row != 0) {
      // The segment number logged is first + i, cut to 16 bits.
      logDefineError("prepareSegTable", __LINE__, row, static_cast<std::uint16_t>(first + i), length,
                     static_cast<std::uint32_t>(free));
      if (failed != nullptr) *failed = i;
      return row;
    }
    // This cannot go below zero because freshRow has already refused any length above free.
    free -= length;
  }
  return 0;
}

std::uint16_t CsegInf::loadRun(std::uint16_t first, std::uint16_t count, const std::uint32_t* lengths,
                               bool modulation, bool skipZero) {
  // The area is emptied before the first define, so segments of the old table do not survive a
  // load. The loop returns the first non-zero row of defineEntry, and the segments defined before
  // it stay.
  if (modulation) {
    initModTable(0);
  } else {
    initUserTable(0);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = lengthAt(lengths, i);
    if (skipZero && length == 0) continue;
    const std::uint16_t row = defineEntry(static_cast<std::uint16_t>(first + i), length);
    if (row != 0) return row;
  }
  return 0;
}

std::uint16_t CsegInf::prepareSegTable(std::uint16_t mode, std::uint16_t count, std::uint16_t first,
                                       const std::uint32_t* lengths) {
  // The end is exclusive and is computed in 32 bits so that first + count cannot wrap. Example:
  // first 32010 with count 1000 gives end 33010, a modulation run whose last segment is 33009;
  // first 3 with count 31999 gives end 32002, a user run whose last segment is 32001.
  const std::uint32_t end = std::uint32_t{first} + count;
  const bool modulation = first > kDummySeg && end <= kLastModSeg;
  if (!modulation && (first < kFirstUserSeg || end > kLastUserSeg)) return kRowIllegalArgument;
  // Lengths may be null only with count 0. In mode 1 such a call passes the check and only empties
  // the area.
  if (count > 0 && lengths == nullptr) return kRowIllegalArgument;
  // The user area skips the zero lengths of a new table; the modulation area has none.
  const bool skipZero = !modulation;
  if (mode == 1) {
    const std::uint16_t row = checkFreshRun(first, count, lengths, modulation, skipZero, nullptr);
    if (row != 0) return row;
    return loadRun(first, count, lengths, modulation, skipZero);
  }
  // Lengths go to defineEntry as they are, zeros included, and the segments defined before the
  // first error stay.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint16_t row = defineEntry(static_cast<std::uint16_t>(first + i), lengthAt(lengths, i));
    if (row != 0) return row;
  }
  return 0;
}

std::uint16_t CsegInf::ReadUserSegTable(void* buffer, std::uint32_t size, std::uint32_t& count,
                                        std::uint32_t& itemSize) const {
  itemSize = kUserItemSize;
  count = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  // With no buffer, room is 0 and the call only counts.
  const std::uint32_t room = out != nullptr ? size / kUserItemSize : 0;
  for (std::uint32_t i = 0; i <= kLastUserSeg - kFirstUserSeg; ++i) {
    const CRAMSegEntry& e = m_entries[kFirstUserSeg + i];
    if (e.getStatus() != CRAMSegEntry::kDefined) continue;
    // A gap means undefined segments since the last item. Example: only segments 3 and 6 are
    // defined and room is 2. Segment 3 fills item 0 and count becomes 1. At i = 3 the gap is
    // min(2, 1) = 1, so one zero is written and count becomes 2. The length of segment 6 no longer
    // fits but is still counted, so the final count is 3. Undefined segments after the last
    // defined one add nothing.
    if (count < i) {
      // The undefined segments before it, as zero items while they fit.
      const std::uint32_t gap = count < room ? std::min(i - count, room - count) : 0;
      for (std::uint32_t k = 0; k < gap; ++k) LePut32(out + (count + k) * kUserItemSize, 0);
      count += gap;
    }
    if (count < room) LePut32(out + count * kUserItemSize, e.getLength());
    ++count;
  }
  return 0;
}

void CsegInf::dropStage() {
  m_stageOpen = false;
  m_stage.clear();
  m_staged.clear();
  m_stagedCount = 0;
  m_stagedSum = 0;
}

// The stage is dropped before anything else, so an unfinished earlier download is discarded.
// target 3 maps item 0 to user segment 1. Example: totalLength 12 opens a stage of 3 items with
// progress 1. totalLength 10 gives 122 and leaves progress at 0. totalLength 0 opens an empty
// stage, and ending it empties the user area.
std::uint16_t CsegInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  std::uint16_t result = 0;
  try {
    if (!isSegTableContext(ctx)) return kRowAssertion;
    itemsPerChunk = 1;
    itemSize = kUserItemSize;
    ctx->progress = 0;
    ctx->target = kFirstUserSeg;
    const std::uint32_t n = ctx->totalLength / kUserItemSize;
    dropStage();
    if (n <= kLastUserSeg - kFirstUserSeg + 1u && ctx->totalLength % kUserItemSize == 0) {
      // The lengths wait in a stage of the announced size; the table changes only when
      // the download ends complete and fits.
      m_stage.assign(n, 0);
      m_staged.assign(n, false);
      m_stageOpen = true;
      ctx->progress = 1;
    } else {
      result = kRowDataSize;
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CsegInf::", "%s.\n", e.what());
    dropStage();
  } catch (...) {
    LOG_ERR_AT("CsegInf::", "unknown exception.\n");
    dropStage();
  }
  return result;
}

std::uint16_t CsegInf::DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                          DwlContext* ctx) {
  std::uint16_t result = 0;
  try {
    if (!isSegTableContext(ctx) || (count > 0 && data == nullptr)) return kRowAssertion;
    if (count == 0) return 0;
    // This is computed in 64 bits so that target + firstItem + count cannot wrap. It must not pass
    // table segment 32002.
    const std::uint64_t end = std::uint64_t{ctx->target} + firstItem + count;
    if (!m_stageOpen) {
      result = kRowAssertion;  // no download was prepared
    } else if (end > kLastUserSeg + 1u || std::uint64_t{firstItem} + count > m_stage.size()) {
      // Past table segment 32002, or past the items announced.
      result = kRowDataSize;
    } else {
      const std::uint32_t capacity = UsrMaxArbMem();
      for (std::uint32_t k = 0; k < count && result == 0; ++k) {
        const std::uint32_t item = firstItem + k;
        const std::uint32_t length = LeGet32(data + std::size_t{k} * kUserItemSize);
        // An item sent again replaces its earlier length.
        const std::uint64_t before = m_stagedSum - (m_staged[item] ? m_stage[item] : 0);
        const std::uint64_t free = capacity > before ? capacity - before : 0;
        // There is no zero skip here, so a zero length gets 123. Items before the failing one in
        // this chunk stay staged.
        result = freshRow(length, capacity, free);
        if (result != 0) {
          logDefineError("DwonloadItemsChunk", __LINE__, result,
                         static_cast<std::uint16_t>(ctx->target + item), length, static_cast<std::uint32_t>(free));
          break;
        }
        if (!m_staged[item]) {
          m_staged[item] = true;
          ++m_stagedCount;
        }
        m_stage[item] = length;
        m_stagedSum = before + length;
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CsegInf::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CsegInf::", "unknown exception.\n");
  }
  // Progress is set to 2 only when PreDownload had started the download.
  if (result != 0 && ctx != nullptr && ctx->progress != 0) ctx->progress = 2;
  return result;
}

std::uint16_t CsegInf::EndDownload(DwlContext* ctx) {
  std::uint16_t result = 0;
  try {
    if (!isSegTableContext(ctx)) return kRowAssertion;
    if (!m_stageOpen) return kRowAssertion;  // no download was prepared
    // Every announced item must have arrived; a missing one gives 122 and nothing is loaded.
    if (m_stagedCount != m_stage.size()) {
      result = kRowDataSize;
    } else {
      const auto n = static_cast<std::uint16_t>(m_stage.size());
      // The whole stage is checked again against the emptied user area before loadRun replaces the
      // table; zero lengths are not skipped here.
      result = checkFreshRun(kFirstUserSeg, n, m_stage.data(), false, false, nullptr);
      if (result == 0) result = loadRun(kFirstUserSeg, n, m_stage.data(), false, false);
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CsegInf::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CsegInf::", "unknown exception.\n");
  }
  if (result != 0) ctx->progress = 2;
  // The stage is dropped on success and failure alike, so any further chunk needs a new
  // PreDownload.
  dropStage();
  return result;
}

std::uint16_t CsegInf::AbortDownload(DwlContext* ctx, bool) {
  if (!isSegTableContext(ctx)) return kRowAssertion;
  // With or without discard the table stays as it was before the download.
  dropStage();
  return 0;
}

#pragma once
// The steps of a chunked sequence-table download, held until the download ends: the
// target list changes only when every announced record has arrived and passed. Serves
// the sequence tables (data type 2) and the advanced table (data type 3); failures are
// logged in the owner's name as "WRN: <owner>::<op>() (line n): <message> (at line m).".
#include <cstdint>
#include <functional>
#include <vector>

#include "firmware/wavemem/CRAMSeqEntry.h"
#include "firmware/wavemem/IDwlDatManag.h"

class SeqDownloadStage {
 public:
  // (step, segment, repeats, jump byte) -> valid; logs what it refuses.
  using Validator = std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t)>;
  // (list index, the staged steps) -> error row; replaces the list.
  using Commit = std::function<std::uint16_t(std::uint16_t, const std::vector<CRAMSeqEntry>&)>;

  // owner: "CseqInf::"; dataType: the only type accepted; segAdd: added to the segment
  // field of every record.
  SeqDownloadStage(const char* owner, std::uint16_t dataType, std::uint16_t segAdd)
      : m_owner(owner), m_dataType(dataType), m_segAdd(segAdd) {}

  // A context of the owner's data type.
  bool accepts(const IDwlDatManag::DwlContext* ctx) const { return ctx != nullptr && ctx->dataType == m_dataType; }
  // PreDownload: any download in progress is dropped; 117 for no context or another
  // type; then progress 0, 8-byte items one per chunk, and 122 for a length that is not
  // whole records, 72 for one or two records, 73 above 0xC000 or when `fits` refuses the
  // count. Otherwise the stage is ready for list seqIdx and progress is 1 when the list
  // has steps (it will be replaced when the download ends).
  std::uint16_t open(IDwlDatManag::DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk,
                     std::uint16_t seqIdx, bool listHasSteps, const std::function<bool(std::uint32_t)>& fits);
  void drop();
  std::uint16_t seqIdx() const { return m_seqIdx; }

  // DwonloadItemsChunk: 117 for a context that did not start the download in progress,
  // no data with count > 0, or firstItem other than the staged count; 122 past the
  // announced count; 18 at the first record the validator refuses (those before it stay
  // staged). Each record becomes the step numbered by the staged count. Progress becomes
  // 1 when it was 0 and a step was staged, 2 after a failure when it was not 0.
  std::uint16_t receive(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                        IDwlDatManag::DwlContext* ctx, const Validator& valid);
  // EndDownload: 117 for a foreign context; 122 (the list kept) when records are missing;
  // else the commit's row. The stage is dropped; progress, when not 0, becomes 1 on
  // success and 2 on a failure.
  std::uint16_t finish(IDwlDatManag::DwlContext* ctx, const Commit& commit);
  // AbortDownload: 117 for a context of another type; the stage is dropped, the list
  // keeps what it held, with or without discard.
  std::uint16_t abort(IDwlDatManag::DwlContext* ctx);

  // Logs a failure of one of the owner's download operations.
  void logFailure(const char* op, std::uint16_t row, int atLine) const;

 private:
  void start(const IDwlDatManag::DwlContext* ctx, std::uint16_t seqIdx, std::uint32_t expected);
  bool owns(const IDwlDatManag::DwlContext* ctx) const { return m_active && accepts(ctx) && ctx == m_ctx; }

  const char* m_owner;
  std::uint16_t m_dataType;
  std::uint16_t m_segAdd;
  bool m_active = false;
  const IDwlDatManag::DwlContext* m_ctx = nullptr;
  std::uint16_t m_seqIdx = 0;
  std::uint32_t m_expected = 0;
  std::vector<CRAMSeqEntry> m_steps;
};

#pragma once
// The steps of a chunked sequence-table download, held until the download ends: the
// target list changes only when every announced record has arrived and passed.
#include <cstdint>
#include <functional>
#include <vector>

#include "firmware/wavemem/CRAMSeqEntry.h"
#include "firmware/wavemem/IDwlDatManag.h"

class SeqDownloadStage {
 public:
  // (step, segment, repeats, jump byte) -> valid; logs what it refuses.
  using Validator = std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t)>;

  // A new download of `expected` records for list `seqIdx`, started with `ctx`.
  void start(const IDwlDatManag::DwlContext* ctx, std::uint16_t seqIdx, std::uint32_t expected);
  void drop();
  bool active() const { return m_active; }
  // True for the context that started the download in progress.
  bool owns(const IDwlDatManag::DwlContext* ctx) const { return m_active && ctx != nullptr && ctx == m_ctx; }
  std::uint16_t seqIdx() const { return m_seqIdx; }
  std::uint32_t expected() const { return m_expected; }
  bool complete() const { return m_steps.size() == m_expected; }

  // Stages `count` records of 8 bytes from `data`, the first being record `firstItem`;
  // each becomes the step numbered by the staged count, its segment field plus
  // `segAdd`. 0; 117 when firstItem is not the staged count; 122 past the announced
  // count; 18 at the first record the validator refuses (the records before it stay).
  // Progress becomes 1 when it was 0 and a step was staged.
  std::uint16_t addChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                         IDwlDatManag::DwlContext& ctx, std::uint16_t segAdd, const Validator& valid);

  // The staged steps; the stage is dropped.
  std::vector<CRAMSeqEntry> take();

 private:
  bool m_active = false;
  const IDwlDatManag::DwlContext* m_ctx = nullptr;
  std::uint16_t m_seqIdx = 0;
  std::uint32_t m_expected = 0;
  std::vector<CRAMSeqEntry> m_steps;
};

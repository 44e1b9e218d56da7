/*
 * Routes the command set's pod settings, queries and table loads onto the two CDigitalPod objects.
 * Per-line calls go through route or queryTarget, which turn a manager line into a pod and pod
 * line. Pod-wide calls go through forSelected, which follows m_selectedPod and merges both pods'
 * results with combine. Whole tables are split by record count and handed to each pod's own
 * checking load. Chunked loads run PreDownload, then DwonloadItemsChunk per chunk, then
 * EndDownload or AbortDownload, sharing m_stage and the per-pod states kept in the context's
 * target and spare words.
 */
#include "firmware/waveunits/CDigitalPodManag.h"

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/waveunits/DigPodTableRecord.h"

namespace {
constexpr std::uint16_t kSecondPodLineOffset = 16;
constexpr std::uint16_t kLastLevelLine = 14;  // levels and delays: lines 1 .. 14 of a pod
constexpr std::uint16_t kLastStateLine = 16;  // output state: mask bits of lines 1 .. 16
// 17 bytes x 14 records = 238. This is the exact size of one pod's table in chunked loads and the
// split point of a two-pod whole table.
constexpr std::uint32_t kPodTableBytes = CDigitalPodManag::kRecordSize * CDigitalPodManag::kRecordsPerPod;
constexpr std::uint16_t kRowAssertion = 117;
constexpr std::uint16_t kRowIllegalValue = 18;
constexpr std::uint16_t kRowInvalidSize = 122;
}  // namespace

std::uint16_t CDigitalPodManag::selectPort(std::uint16_t pod) {
  if (pod > kBothPods) return 2;
  // Choosing the same pod again answers 0 and leaves the selection as it is.
  if (pod == m_selectedPod) return 0;
  m_selectedPod = pod;
  return 1;
}

template <typename F>
std::uint16_t CDigitalPodManag::forSelected(F&& f) {
  // With both pods, each is called in turn, first pod first. combine then yields 2 if either
  // answered 2, else 1 if either answered 1, else 0; for example 0 and 1 give 1.
  if (m_selectedPod != kBothPods) return f(m_selectedPod);
  const std::uint16_t r1 = f(std::uint16_t{0});
  const std::uint16_t r2 = f(std::uint16_t{1});
  return combine(r1, r2);
}

template <typename F>
std::uint16_t CDigitalPodManag::route(std::uint16_t line, std::uint16_t lastLine, F&& f) {
  if (line == 0) return forSelected([&](std::uint16_t p) { return f(p, std::uint16_t{0}); });
  if (line <= lastLine) return f(std::uint16_t{0}, line);
  if (line > kSecondPodLineOffset && line <= kSecondPodLineOffset + lastLine) {
    return f(std::uint16_t{1}, static_cast<std::uint16_t>(line - kSecondPodLineOffset));
  }
  return 2;
}

bool CDigitalPodManag::queryTarget(std::uint16_t line, std::uint16_t lastLine, Target* t) const {
  if (line == 0) {
    *t = {static_cast<std::uint16_t>(m_selectedPod == 1 ? 1 : 0), 0};
  } else if (line <= lastLine) {
    *t = {0, line};
  } else if (line > kSecondPodLineOffset && line <= kSecondPodLineOffset + lastLine) {
    *t = {1, static_cast<std::uint16_t>(line - kSecondPodLineOffset)};
  } else {
    return false;
  }
  return true;
}

// --- settings ---------------------------------------------------------------------------------

std::uint16_t CDigitalPodManag::setBitOutputState(std::uint16_t line, std::uint16_t state) {
  const std::uint16_t r = route(line, kLastStateLine, [&](std::uint16_t p, std::uint16_t l) {
    return m_pods[p].setBitOutputState(l, state, p);
  });
  return line == 0 ? 0 : r;
}

std::uint16_t CDigitalPodManag::setHighLevel(float volts, std::uint16_t line) {
  return route(line, kLastLevelLine,
               [&](std::uint16_t p, std::uint16_t l) { return m_pods[p].setHighLevel(volts, l); });
}

std::uint16_t CDigitalPodManag::setLowLevel(float volts, std::uint16_t line) {
  return route(line, kLastLevelLine,
               [&](std::uint16_t p, std::uint16_t l) { return m_pods[p].setLowLevel(volts, l); });
}

std::uint16_t CDigitalPodManag::setDelayLineVal(double seconds, std::uint16_t line) {
  return route(line, kLastLevelLine, [&](std::uint16_t p, std::uint16_t l) {
    // Uses the stored m_image, which stays null until setPwrUpInf stores one, rather than an image
    // argument as setDelayMode does.
    return m_pods[p].setDelayLineVal(seconds, l, m_image);
  });
}

std::uint16_t CDigitalPodManag::setDelayMode(std::uint16_t mode, CImageInstr* image) {
  return forSelected([&](std::uint16_t p) { return m_pods[p].setDelayMode(mode, image); });
}

std::uint16_t CDigitalPodManag::setLevelMode(std::uint16_t mode) {
  return forSelected([&](std::uint16_t p) { return m_pods[p].setLevelMode(mode); });
}

std::uint16_t CDigitalPodManag::setClkRate(std::uint16_t rate) {
  return forSelected([&](std::uint16_t p) { return m_pods[p].setClkRate(rate); });
}

std::uint16_t CDigitalPodManag::resetParamTable() {
  // The selection is forced to both pods, and the pods' own results are not looked at.
  m_selectedPod = kBothPods;
  for (std::uint16_t p = 0; p < 2; ++p) m_pods[p].resetParamTable(p, m_image);
  return 1;
}

void CDigitalPodManag::setPwrUpInf(CImageInstr* image) {
  m_image = image;
  m_selectedPod = kBothPods;
  for (std::uint16_t p = 0; p < 2; ++p) m_pods[p].setPwrUpInf(p, image);
}

void CDigitalPodManag::setCalValue(std::uint16_t value, std::uint8_t line, std::uint8_t mode,
                                   std::uint16_t pod) {
  if (pod > 1) return;
  // Calibration changes the selection as a side effect, so later settings address only this pod.
  selectPort(pod);
  m_pods[pod].setCalValue(value, line, mode, pod);
}

// --- queries ------------------------------------------------------------------------------------

std::uint16_t CDigitalPodManag::getBitOutputState(std::uint16_t line) const {
  Target t{};
  return queryTarget(line, kLastStateLine, &t) ? m_pods[t.pod].getBitOutputState(t.line, t.pod) : 0;
}

float CDigitalPodManag::getHighLevel(std::uint16_t line) const {
  Target t{};
  return queryTarget(line, kLastLevelLine, &t) ? m_pods[t.pod].getHighLevel(t.line) : 0.5f;
}

float CDigitalPodManag::getLowLevel(std::uint16_t line) const {
  Target t{};
  return queryTarget(line, kLastLevelLine, &t) ? m_pods[t.pod].getLowLevel(t.line) : 0.0f;
}

double CDigitalPodManag::getDelayLineVal(std::uint16_t line) const {
  Target t{};
  return queryTarget(line, kLastLevelLine, &t) ? m_pods[t.pod].getDelayLineVal(t.line) : 0.0;
}

bool CDigitalPodManag::isPodExist() const {
  // With both selected, true when either pod has been marked present.
  if (m_selectedPod == kBothPods) return m_pods[0].isPodExist() || m_pods[1].isPodExist();
  return m_pods[m_selectedPod].isPodExist();
}

const S_DigPodDwellEntry& CDigitalPodManag::getParamTable(std::uint16_t index) const {
  if (m_selectedPod != kBothPods) return m_pods[m_selectedPod].getParamTable(index);
  // Index 15 .. 28 maps to the second pod's 1 .. 14. Index 29 and above fall through to the first
  // pod, whose getParamTable gives entry 0 outside 0 .. 14.
  if (index >= CDigitalPod::kEntries && index < CDigitalPod::kEntries + kRecordsPerPod) {
    return m_pods[1].getParamTable(static_cast<std::uint16_t>(index - kRecordsPerPod));
  }
  return m_pods[0].getParamTable(index);
}

// --- whole tables ------------------------------------------------------------------------------

std::uint16_t CDigitalPodManag::setParamTable(const std::uint8_t* data, std::uint32_t size,
                                              std::uint16_t source, std::uint16_t& error) {
  error = 0;
  const auto load = [&](std::uint16_t p, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint16_t e = 0;
    const std::uint16_t r = m_pods[p].setParamTable(bytes, n, source, p, m_image, e);
    // When both pods load, a later nonzero row replaces an earlier one, so the second pod's row
    // wins.
    if (e != 0) error = e;
    return r;
  };
  // Integer division lets trailing bytes through: 238 .. 254 bytes give 14 records and 476 .. 492
  // give 28. Any other size is refused with row 122.
  const std::uint32_t records = size / kRecordSize;
  // Each selected pod receives the whole buffer, so with both selected the same 14 records load
  // into both.
  if (records == kRecordsPerPod) return forSelected([&](std::uint16_t p) { return load(p, data, size); });
  if (records == 2 * kRecordsPerPod) {
    // The first pod's 14 records, then the second pod's with what trails them.
    const std::uint16_t r1 = load(0, data, kPodTableBytes);
    const std::uint16_t r2 =
        load(1, data != nullptr ? data + kPodTableBytes : nullptr, size - kPodTableBytes);
    return combine(r1, r2);
  }
  error = kRowInvalidSize;
  return 2;
}

std::uint32_t CDigitalPodManag::getParmTableCopy(std::uint8_t* buffer, std::uint32_t size,
                                                 std::uint32_t* total, std::uint32_t* itemSize,
                                                 bool toPc) const {
  // A null buffer has room for no records, yet total and itemSize are still filled in.
  const std::uint32_t room = buffer != nullptr ? size / kRecordSize : 0;
  const std::uint16_t first = m_selectedPod == 1 ? 1 : 0;
  const std::uint16_t last = m_selectedPod == 0 ? 0 : 1;
  if (total != nullptr) *total = kRecordsPerPod * (last - first + 1u);
  if (itemSize != nullptr) *itemSize = kRecordSize;
  const auto order = toPc ? dig_pod_record::DoubleOrder::Remote : dig_pod_record::DoubleOrder::Instrument;
  std::uint32_t written = 0;
  for (std::uint16_t p = first; p <= last; ++p) {
    for (std::uint16_t line = 1; line <= kRecordsPerPod && written < room; ++line, ++written) {
      dig_pod_record::encode(m_pods[p].getParamTable(line), order, buffer + written * kRecordSize);
    }
  }
  return written;
}

// --- chunked tables -------------------------------------------------------------------------------

bool CDigitalPodManag::isPodTableType(const DwlContext* ctx) {
  return ctx != nullptr && (ctx->dataType == DDT_CH_PARAM_TBL || ctx->dataType == DDT_GUI_CH_PARAM_TBL);
}

std::uint16_t CDigitalPodManag::podState(const DwlContext& ctx, std::uint16_t pod) {
  return pod == 0 ? static_cast<std::uint16_t>(ctx.target) : ctx.spare;
}

void CDigitalPodManag::setPodState(DwlContext& ctx, std::uint16_t pod, std::uint16_t state) {
  if (pod == 0) {
    ctx.target = state;
  } else {
    ctx.spare = state;
  }
}

bool CDigitalPodManag::maskHasPod(std::uint16_t mask, std::uint16_t pod) {
  // Each pod belongs to every mask except the one naming only the other pod.
  return pod == 0 ? mask != kMaskSecond : mask != kMaskFirst;
}

std::uint16_t CDigitalPodManag::targetsOf(std::uint16_t mask, std::uint32_t item,
                                          std::array<Target, 2>& out) {
  const auto line = static_cast<std::uint16_t>(item % kRecordsPerPod + 1);
  switch (mask) {
    case kMaskFirst:
      out[0] = {0, line};
      return 1;
    case kMaskSecond:
      out[0] = {1, line};
      return 1;
    case kMaskBoth14:
      out[0] = {0, line};
      out[1] = {1, line};
      return 2;
    case kMaskBoth28:
      out[0] = {static_cast<std::uint16_t>(item < kRecordsPerPod ? 0 : 1), line};
      return 1;
    default:
      return 0;
  }
}

std::uint16_t CDigitalPodManag::PreDownload(DwlContext* ctx, std::uint32_t& itemSize,
                                            std::uint32_t& itemsPerChunk) {
  if (!isPodTableType(ctx)) return kRowAssertion;
  // Chunked loads need the exact size, 238 or 476 bytes, unlike whole tables, which accept
  // trailing bytes.
  if (ctx->totalLength != kPodTableBytes && ctx->totalLength != 2 * kPodTableBytes) return kRowInvalidSize;
  itemSize = kRecordSize;
  itemsPerChunk = kRecordsPerPod;
  ctx->target = 0;
  ctx->spare = 0;
  if (ctx->totalLength == 2 * kPodTableBytes) {
    ctx->progress = kMaskBoth28;
  } else {
    ctx->progress = m_selectedPod == 0 ? kMaskFirst : m_selectedPod == 1 ? kMaskSecond : kMaskBoth14;
  }
  // The stage starts as a copy of both pods' current tables, entry 0 included, with no record
  // marked received.
  m_stage = Stage{};
  m_stage.active = true;
  for (std::uint16_t p = 0; p < 2; ++p) {
    for (std::uint16_t i = 0; i < CDigitalPod::kEntries; ++i)
      m_stage.entries[p][i] = m_pods[p].getParamTable(i);
  }
  return 0;
}

std::uint16_t CDigitalPodManag::DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count,
                                                   std::uint32_t firstItem, DwlContext* ctx) {
  if (!isPodTableType(ctx)) return kRowAssertion;
  if (count > 0 && data == nullptr) return kRowAssertion;
  // An empty chunk is accepted even before PreDownload.
  if (count == 0) return 0;
  if (!m_stage.active) return kRowAssertion;
  const std::uint16_t mask = ctx->progress;
  const std::uint32_t items = mask == kMaskBoth28 ? 2 * kRecordsPerPod : kRecordsPerPod;
  // Written so it cannot wrap. With 14 items, count 5 and first item 10, 10 exceeds 9 and row 122
  // is returned. A count above items is refused first, so items - count never goes below zero.
  if (count > items || firstItem > items - count) return kRowInvalidSize;
  // Bit 0 of the context's byte order selects a remote computer's double order.
  const auto order = (ctx->byteOrder & 1u) != 0 ? dig_pod_record::DoubleOrder::Remote
                                                : dig_pod_record::DoubleOrder::Instrument;
  // Every record is checked before any is staged; a bad one marks the pod it belongs to.
  bool failed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const S_DigPodDwellEntry e = dig_pod_record::decode(data + i * kRecordSize, order);
    if (CDigitalPod::ValidateTblEntryFields(e.delay, e.low, e.high, e.state)) continue;
    failed = true;
    std::array<Target, 2> targets{};
    const std::uint16_t n = targetsOf(mask, firstItem + i, targets);
    for (std::uint16_t k = 0; k < n; ++k) setPodState(*ctx, targets[k].pod, kPodFailed);
  }
  // A chunk with any bad record stages nothing, not even its good records for the other pod.
  if (failed) return kRowIllegalValue;
  for (std::uint32_t i = 0; i < count; ++i) {
    const S_DigPodDwellEntry e = dig_pod_record::decode(data + i * kRecordSize, order);
    std::array<Target, 2> targets{};
    const std::uint16_t n = targetsOf(mask, firstItem + i, targets);
    for (std::uint16_t k = 0; k < n; ++k) {
      const Target t = targets[k];
      // A pod failed by an earlier chunk takes no more records, though later chunks are still
      // staged for the other pod.
      if (podState(*ctx, t.pod) == kPodFailed) continue;
      m_stage.entries[t.pod][t.line] = e;
      // A repeated item overwrites the staged record; the received bit only tracks that each line
      // arrived at least once.
      m_stage.received[t.pod].set(t.line - 1u);
      setPodState(*ctx, t.pod, kPodChanged);
    }
  }
  return 0;
}

std::uint16_t CDigitalPodManag::EndDownload(DwlContext* ctx) {
  if (!isPodTableType(ctx) || !m_stage.active) return kRowAssertion;
  for (std::uint16_t p = 0; p < 2; ++p) {
    // Pods outside the load's mask keep the untouched state PreDownload gave them.
    if (!maskHasPod(ctx->progress, p)) continue;
    // A pod with a failed or a missing record keeps its table.
    if (podState(*ctx, p) == kPodFailed || !m_stage.received[p].all()) {
      setPodState(*ctx, p, kPodFailed);
      continue;
    }
    m_pods[p].replaceLineEntries(m_stage.entries[p], p, m_image);
    setPodState(*ctx, p, kPodChanged);
  }
  // Answers 0 even when a pod failed; the outcome for each pod is only in the context's target and
  // spare words.
  m_stage = Stage{};
  return 0;
}

std::uint16_t CDigitalPodManag::AbortDownload(DwlContext* ctx, bool) {
  if (!isPodTableType(ctx)) return kRowAssertion;
  // With or without discard: what was staged is dropped, both pods stay as they were.
  m_stage = Stage{};
  return 0;
}

// The generator unit's life cycle, memory share, channel rules, queries and the
// forwarding of parameters and tables to the generator serving a channel.
#include "firmware/waveunits/CWavGenUnit.h"

#include <algorithm>

#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {
// Fast-command ids from this range are converted in SetParam before they are forwarded.
constexpr std::uint16_t kFirstFastId = 1500;
constexpr std::uint16_t kLastFastId = 1596;
}  // namespace

// One generator plays one design on both channels; two generators play side by side.
std::uint32_t CWavGenUnit::DefaultPairMode() const { return NumWavGenObjs() == 1 ? DWM_DUPLICATE : DWM_DOUBLE; }

void CWavGenUnit::StoreShare(std::uint32_t memory, std::uint16_t firstSeg, std::uint16_t numSegs,
                             std::uint16_t sysSeq, std::uint32_t maxSeqLines) {
  m_memory = memory;
  m_firstSeg = firstSeg;
  m_numSegs = numSegs;
  m_sysSeq = sysSeq;
  m_maxSeqLines = maxSeqLines;
}

void CWavGenUnit::Init(std::uint32_t part, const IBaseConsts& consts, std::uint32_t memory, std::uint16_t firstSeg,
                       std::uint16_t numSegs, std::uint16_t sysSeq, std::uint32_t maxSeqLines, ::ILogger* logger) {
  m_partId = part;
  m_consts = &consts;
  StoreShare(memory, firstSeg, numSegs, sysSeq, maxSeqLines);
  m_logger = logger;
  m_curGen = 0;
  m_rebuild = true;
  m_pairMode = DefaultPairMode();
  const std::uint32_t n = NumWavGenObjs();
  for (std::uint32_t i = 0; i < n; ++i) {
    // Two generators in part 1 get ids 3 and 4; one generator in part 1 gets id 1.
    const unsigned id = n == 1 ? part : (part == 0 ? 1u : 3u) + i;
    GetWavGen(i)->Init(id, consts, memory, numSegs, maxSeqLines, logger);
  }
}

void CWavGenUnit::Reset() {
  m_curGen = 0;
  m_rebuild = true;
  m_pairMode = DefaultPairMode();
  for (std::uint32_t i = 0; i < NumWavGenObjs(); ++i) GetWavGen(i)->Reset();
}

void CWavGenUnit::ClearTempInfo() {
  for (std::uint32_t i = 0; i < NumWavGenObjs(); ++i) GetWavGen(i)->ClearTempInfo();
  m_rebuild = true;
}

// Part, memory share and sequence are not copied; only the build state and the borrowed pointers
// are.
void CWavGenUnit::CopyWavGenUnitInfo(const CWavGenUnit& other) {
  if (&other == this) return;
  m_curGen = other.m_curGen;
  m_pairMode = other.m_pairMode;
  m_consts = other.m_consts;
  m_logger = other.m_logger;
  m_rebuild = other.m_rebuild;
}

void CWavGenUnit::CopyCommonInfo(const CWavGenUnit* other) {
  if (other == nullptr || other == this) return;
  CopyWavGenUnitInfo(*other);
  // Units with different generator counts pair only the generators both have.
  const std::uint32_t n = std::min(NumWavGenObjs(), other->NumWavGenObjs());
  for (std::uint32_t i = 0; i < n; ++i) GetWavGen(i)->CopyCommonInfo(other->GetWavGen(i));
}

std::uint16_t CWavGenUnit::SetArbMemProps(std::uint32_t memory, std::uint16_t firstSeg, std::uint16_t numSegs,
                                          std::uint16_t sysSeq, std::uint32_t maxSeqLines) {
  std::uint16_t result = 0;
  // The share is compared before it is stored, so result 1 reflects a real change.
  if (memory != m_memory || firstSeg != m_firstSeg || numSegs != m_numSegs || sysSeq != m_sysSeq ||
      maxSeqLines != m_maxSeqLines) {
    StoreShare(memory, firstSeg, numSegs, sysSeq, maxSeqLines);
    result = 1;
  }
  for (std::uint32_t i = 0; i < NumWavGenObjs(); ++i) {
    // Every generator gets the bounds, even when the unit's share was unchanged. A rejection (2)
    // stops the loop, so later generators keep their old bounds.
    const std::uint16_t answer = GetWavGen(i)->SetArbMemBounds(memory, numSegs, maxSeqLines);
    if (answer == 2) {
      result = 2;
      break;
    }
    if (answer == 1) result = 1;
  }
  // Both a change and a rejection force the next build.
  if (result != 0) m_rebuild = true;
  return result;
}

void CWavGenUnit::GetArbMemProps(std::uint32_t* memory, std::uint16_t* firstSeg, std::uint16_t* numSegs,
                                 std::uint16_t* sysSeq, std::uint32_t* maxSeqLines) const {
  if (memory != nullptr) *memory = m_memory;
  if (firstSeg != nullptr) *firstSeg = m_firstSeg;
  if (numSegs != nullptr) *numSegs = m_numSegs;
  if (sysSeq != nullptr) *sysSeq = m_sysSeq;
  if (maxSeqLines != nullptr) *maxSeqLines = m_maxSeqLines;
}

bool CWavGenUnit::IsRebuildNeeded(std::uint16_t amplType, std::uint8_t runFlag) const {
  if (m_rebuild) return true;
  for (std::uint32_t i = 0; i < NumWavGenObjs(); ++i) {
    // The first generator that needs a design decides; the rest are not asked.
    if (GetWavGen(i)->IsDesignNeeded(amplType, runFlag)) return true;
  }
  return false;
}

std::uint16_t CWavGenUnit::SetDualChanMode(std::uint32_t mode) {
  // Any mode other than these three is rejected with 2, and the rebuild flag is not touched.
  if (mode != DWM_DUPLICATE && mode != DWM_ZEROED && mode != DWM_DOUBLE) return 2;
  if (mode == m_pairMode) return 0;
  m_pairMode = mode;
  m_rebuild = true;
  return 1;
}

bool CWavGenUnit::IsValidChanNo(std::uint16_t channel) const {
  // A part id other than 0 or 1 has no valid channels.
  if (m_partId == 0) return channel == 1 || channel == 2;
  if (m_partId == 1) return channel == 3 || channel == 4;
  return false;
}

std::uint32_t CWavGenUnit::GetGenIdx(std::uint16_t channel) const {
  // In a one-generator unit every channel goes to generator 0.
  return (NumWavGenObjs() == 2 && (channel == 2 || channel == 4)) ? 1 : 0;
}

std::uint32_t CWavGenUnit::GetDualGenIdx(std::uint32_t index) const {
  // In a two-generator unit index 0 maps to 1 and any other index to 0; with one generator the
  // result is always 0.
  return (index == 0 && NumWavGenObjs() == 2) ? 1 : 0;
}

// ---- outputs and markers -------------------------------------------------------------------

std::uint8_t CWavGenUnit::ShouldSetOutputSettings(float ampl[2], float offs[2]) const {
  const std::uint8_t m0 = GetWavGen(0)->ShouldSetOutputSettings(&ampl[0], &offs[0]);
  std::uint8_t m1 = m0;
  if (NumWavGenObjs() == 1) {
    ampl[1] = ampl[0];
    offs[1] = offs[0];
  } else {
    m1 = GetWavGen(1)->ShouldSetOutputSettings(&ampl[1], &offs[1]);
  }
  // For example, one generator answering 3 (both set) gives 3 | (3 << 2) = 15.
  return static_cast<std::uint8_t>((m0 | (m1 << 2)) & 0xFF);
}

bool CWavGenUnit::IsMarkerDefined() const { return GetWavGen(0)->IsMarkerDefined(); }

std::uint16_t CWavGenUnit::FillMarkerEntry(const IWavScript* script, std::uint32_t& step, std::uint32_t& segment,
                                           std::uint32_t& position) const {
  std::uint16_t result = 0;
  // A null script, or a script that reports no marker, yields zeros and result 0.
  if (script != nullptr && script->GetMarkerInfo(&step, nullptr, &segment, &position)) {
    result = script->IsSequencerUsed() ? 3 : 1;
  } else {
    step = 0;
    segment = 0;
    position = 0;
  }
  // The offset is added even to the zeros. With first segment 10, script segment 2 becomes 12, and
  // no marker reports 10.
  segment += m_firstSeg;
  return result;
}

std::uint16_t CWavGenUnit::GetMarkerInfo(std::uint16_t channel, std::uint32_t* sequence, std::uint32_t step[2],
                                         std::uint32_t segment[2], std::uint32_t position[2]) const {
  if (sequence != nullptr) *sequence = m_sysSeq;
  if (!IsValidChanNo(channel)) return 0;
  const std::uint32_t g = GetGenIdx(channel);
  const IWavGen* gen = GetWavGen(g);
  if (!gen->IsMarkerDefined()) return 0;
  const IWavScript* script = nullptr;
  bool partner = false;
  // An I/Q design takes its script 0, and only a non-I/Q design of a two-generator pair in double
  // mode reads a partner.
  if (gen->IsIQModulatWav()) {
    script = gen->GetWavScript(0);
  } else {
    script = gen->GetWavScript(IWavGen::kSingleScript);
    partner = NumWavGenObjs() == 2 && m_pairMode == DWM_DOUBLE;
  }
  const std::uint16_t result = FillMarkerEntry(script, step[0], segment[0], position[0]);
  step[1] = step[0];
  segment[1] = segment[0];
  position[1] = position[0];
  if (partner) {
    // The partner's result is ignored; the returned value reflects entry 0 only.
    FillMarkerEntry(GetWavGen(GetDualGenIdx(g))->GetWavScript(IWavGen::kSingleScript), step[1], segment[1],
                    position[1]);
  }
  return result;
}

// ---- the settings cache's queries of the current generator ----------------------------------

const CWavGenUnit::IWavScript* CWavGenUnit::CurrentScript() const {
  // This script may be null; the callers below fall back to 0.0 or false.
  return GetWavGen(m_curGen)->GetWavScript(IWavGen::kSingleScript);
}

double CWavGenUnit::GetSclk() const {
  const IWavScript* script = CurrentScript();
  return script != nullptr ? script->GetSclk() : 0.0;
}

bool CWavGenUnit::IsSequencerUsed() const {
  const IWavScript* script = CurrentScript();
  return script != nullptr && script->IsSequencerUsed();
}

bool CWavGenUnit::ShouldSetOnceCount(std::uint32_t* count) const {
  return GetWavGen(m_curGen)->ShouldSetOnceCount(count);
}

bool CWavGenUnit::ShouldSetBurstCount(std::uint32_t* count) const {
  return GetWavGen(m_curGen)->ShouldSetBurstCount(count);
}

bool CWavGenUnit::IsRepTriggerUsed(double* period) const { return GetWavGen(m_curGen)->IsRepTriggerUsed(period); }

// ---- parameters and tables -------------------------------------------------------------------

std::uint16_t CWavGenUnit::SetParam(std::uint16_t channel, std::uint16_t id, const _ALL_TYPE_* value,
                                    std::uint16_t* err) {
  if (!IsValidChanNo(channel)) {
    if (err != nullptr) *err = kRowAssertion;
    return 2;
  }
  // The conversion happens before the forward, so the generator sees only command ids.
  if (id >= kFirstFastId && id <= kLastFastId) id = CFastCmdConverter::ToScpi(id);
  return ISetParams(GetGenIdx(channel))->SetParam(id, value, err);
}

int CWavGenUnit::GetParam(std::uint16_t channel, std::uint16_t id, signed char* text, std::uint32_t size,
                          S_GenAtt* value, std::uint16_t* err) const {
  if (!IsValidChanNo(channel)) {
    if (err != nullptr) *err = kRowAssertion;
    return 0;
  }
  return IGetParams(GetGenIdx(channel))->GetParam(id, text, size, value, err);
}

std::uint16_t CWavGenUnit::GetParam(std::uint16_t channel, std::uint16_t id, _ALL_TYPE_* value) const {
  if (!IsValidChanNo(channel)) return kRowAssertion;
  return IGetParams(GetGenIdx(channel))->GetParam(id, value);
}

const void* CWavGenUnit::GetTable(std::uint16_t channel, DataDownloadType type, std::uint32_t& rows,
                                  std::uint32_t& rowSize) const {
  if (!IsValidChanNo(channel)) {
    rows = 0;
    // Row size 1 is set together with zero rows for an invalid channel.
    rowSize = 1;
    return nullptr;
  }
  return IGetParams(GetGenIdx(channel))->GetTable(type, rows, rowSize);
}

std::uint16_t CWavGenUnit::UpdateTable(std::uint16_t channel, DataDownloadType type, const void* data,
                                       std::uint32_t len, bool native, std::uint16_t& err) {
  if (!IsValidChanNo(channel)) {
    err = kRowAssertion;
    return 2;
  }
  return ISetParams(GetGenIdx(channel))->UpdateTable(type, data, len, native, err);
}

std::uint16_t CWavGenUnit::GetTableLineStr(std::uint16_t channel, DataDownloadType type, std::uint32_t line,
                                           char* text, std::uint32_t size) const {
  if (!IsValidChanNo(channel)) return kRowAssertion;
  return IGetParams(GetGenIdx(channel))->GetTableLineStr(type, line, text, size);
}

bool CWavGenUnit::IsInSetupMode(std::uint16_t channel) const {
  if (!IsValidChanNo(channel)) return false;
  return IGetParams(GetGenIdx(channel))->IsInSetupMode();
}

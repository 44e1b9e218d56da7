// Life cycle, argument stage and symbol mapping of the constellation-slice engine.
#include "wavgen/digmod/CDigMod.h"

#include <cmath>
#include <exception>

#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

CDigMod::CDigMod(const IMCConsts& cc, ::ILogger* logger) : pConsts_(&cc), pLogger_(logger) {
  // The lists must exist before ResetInfo dereferences them.
  CreateLists();
  // The qualified call runs this class's reset, which is what any call from a constructor would
  // reach.
  CDigMod::ResetInfo();
}

CDigMod::CDigMod(const CDigMod& other) {
  // Builds its own lists and then copies their contents, so the copy never shares lists with
  // other.
  CreateLists();
  CDigMod::CopyInfo(other);
}

CDigMod::~CDigMod() = default;

void CDigMod::CreateLists() {
  chunks_ = std::make_unique<std::vector<Chunk>>();
  baseIntervals_ = std::make_unique<std::vector<BaseInterval>>();
  superIntervals_ = std::make_unique<std::vector<SuperInterval>>();
  segments_ = std::make_unique<std::vector<Segment>>();
  markers_ = std::make_unique<std::vector<MarkerPos>>();
}

void CDigMod::ResetInfo() {
  chunks_->clear();
  baseIntervals_->clear();
  superIntervals_->clear();
  segments_->clear();
  markers_->clear();
  resultValue_ = 0.0;
  counters_ = {};
}

void CDigMod::CopyInfo(const CDigMod& other) {
  // Self-copy is skipped.
  if (&other == this) return;
  pConsts_ = other.pConsts_;
  *chunks_ = *other.chunks_;
  *baseIntervals_ = *other.baseIntervals_;
  *superIntervals_ = *other.superIntervals_;
  *segments_ = *other.segments_;
  *markers_ = *other.markers_;
  resultValue_ = other.resultValue_;
  counters_ = other.counters_;
  pLogger_ = other.pLogger_;
}

bool CDigMod::IsEqual(const CDigMod& other) const {
  if (&other == this) return true;
  // The logger takes no part. Lists compare element by element through the defaulted ==.
  return pConsts_ == other.pConsts_ && resultValue_ == other.resultValue_ && counters_ == other.counters_ &&
         *segments_ == *other.segments_ && *superIntervals_ == *other.superIntervals_ &&
         *chunks_ == *other.chunks_ && *markers_ == *other.markers_ && *baseIntervals_ == *other.baseIntervals_;
}

uint32_t CDigMod::BuildWave(const IDigModMap& map, const unsigned char* symbolsList, uint32_t symbListLen,
                            double baudRate, double cwFreq, double tolA, double tolB) {
  // result follows the stage. A failed assertion during the checks is caught and reported with
  // ERR_INVALIDARG, and that code is returned.
  uint32_t result = RetCode::ERR_FAIL;
  // Owns any array from ProcSymbolList, so it is freed on every exit, including a throw.
  std::unique_ptr<unsigned char[]> mapped;
  try {
    ResetInfo();
    result = RetCode::ERR_INVALIDARG;
    const IMCConsts& cc = *pConsts_;
    LibAssert(0 < symbListLen && nullptr != symbolsList, "0 < symbListLen && __null != symbolsList");
    LibAssert(cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq(),
              "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()");
    LibAssert(baudRate > 0, "baudRate > 0");

    result = RetCode::ERR_FAIL;
    // Percent becomes a fraction with the sign dropped: -5 gives 0.05.
    tolA = std::fabs(tolA / 100.0);
    tolB = std::fabs(tolB / 100.0);
    unsigned char* buffer = nullptr;
    const unsigned char* symbols = ProcSymbolList(map, symbolsList, symbListLen, &buffer);
    // Ownership is taken right after the call, before anything else can throw.
    mapped.reset(buffer);
    // The layout stage would lay out `symbols` at the baud rate on the carrier within the
    // tolerances here; there is none, so the build fails.
    (void)symbols;
    (void)tolA;
    (void)tolB;
  } catch (const std::exception& e) {
    ::dprintf(STDERR_FILENO, "ERR: CDigMod::%s() (line=%d): %s (%s).\n", "BuildWave", __LINE__,
              RetCode::ToString(result), e.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: CDigMod::%s() (line=%d): %s (exception).\n", "BuildWave", __LINE__,
              RetCode::ToString(result));
  }
  // Arguments that pass the checks still end with ERR_FAIL.
  return result;
}

const unsigned char* CDigMod::ProcSymbolList(const IDigModMap& map, const unsigned char* symbolsList,
                                             uint32_t& symbListLen, unsigned char** buffer) {
  LibAssert(buffer != nullptr, "__null != buffer");
  *buffer = nullptr;
  uint32_t mappedLen = 0;
  bool unchanged = true;
  // The first pass gives no output array; it only learns the mapped length and whether the list
  // changes.
  map.Transform(symbolsList, symbListLen, nullptr, mappedLen, unchanged);
  // When unchanged, the caller's pointer comes back, *buffer stays null and the length is kept.
  if (unchanged) return symbolsList;
  if (mappedLen != 0) {
    auto out = std::make_unique<unsigned char[]>(mappedLen);
    // The second pass fills the new array.
    map.Transform(symbolsList, symbListLen, out.get(), mappedLen, unchanged);
    symbListLen = mappedLen;
    *buffer = out.release();
  }
  // For an empty mapped list that did change, this is null.
  return *buffer;
}

}  // namespace KavorElectronics::WavGen::ModCore

#include "wavgen/digmod/CGenericModMap.h"

#include <bit>
#include <cmath>

#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/ModMapBuild.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

// This is the shared precondition of the three translations: a table must exist and hold at least
// one entry, because Entry falls back to index 0.
void CheckTable(const SymbolIdx* mapTable, uint32_t numOfSymbols) {
  LibAssert(mapTable != nullptr && 0 < numOfSymbols, "__null != mapTable && 0 < numOfSymbols");
}
void CheckSource(const unsigned char* src, uint32_t srcLen) {
  LibAssert(0 == srcLen || src != nullptr, "0 == srcListLen || __null != srcSymbList");
}

// The table entry of a symbol byte; an index beyond the table (a one-entry table has
// mask 1) reads entry 0.
const SymbolIdx& Entry(const SymbolIdx* mapTable, uint32_t numOfSymbols, uint8_t mask, unsigned char b) {
  const uint32_t k = b & mask;
  return mapTable[k < numOfSymbols ? k : 0];
}

}  // namespace

void CGenericModMap::StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                       const SymbolIdx* mapTable, unsigned char* dst, uint32_t& dstLen,
                                       bool& unchanged) {
  CheckTable(mapTable, numOfSymbols);
  CheckSource(src, srcLen);
  // The output has one byte per input byte. With src empty the length is 0 and unchanged stays
  // true.
  dstLen = srcLen;
  unchanged = true;
  const uint8_t mask = GetSymbolMask(numOfSymbols);
  for (uint32_t i = 0; i < srcLen; ++i) {
    const unsigned char m =
        static_cast<unsigned char>(Entry(mapTable, numOfSymbols, mask, src[i]).ConstellId);
    // unchanged reports whether the table maps each input byte to itself, e.g. a table sending 3
    // to 3 leaves it true for input {3,3}. It is computed even when dst is null.
    if (m != src[i]) unchanged = false;
    if (dst != nullptr) dst[i] = m;
  }
}

void CGenericModMap::StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                       const SymbolIdx* mapTable, std::vector<uint32_t>* pConstellIds) {
  LibAssert(pConstellIds != nullptr, "__null != pConstellIds");
  CheckTable(mapTable, numOfSymbols);
  CheckSource(src, srcLen);
  const uint8_t mask = GetSymbolMask(numOfSymbols);
  pConstellIds->clear();
  pConstellIds->reserve(srcLen);
  for (uint32_t i = 0; i < srcLen; ++i) {
    // Only the low byte of the id is kept, which matches the byte-output overload.
    pConstellIds->push_back(Entry(mapTable, numOfSymbols, mask, src[i]).ConstellId & 0xFFu);
  }
}

void CGenericModMap::StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                       const SymbolIdx* mapTable, std::vector<uint32_t>* pILevelsIds,
                                       std::vector<uint32_t>* pQLevelsIds) {
  LibAssert(pILevelsIds != nullptr && pQLevelsIds != nullptr,
            "__null != pILevelsIds && __null != pQLevelsIds");
  CheckTable(mapTable, numOfSymbols);
  CheckSource(src, srcLen);
  const uint8_t mask = GetSymbolMask(numOfSymbols);
  pILevelsIds->clear();
  pQLevelsIds->clear();
  pILevelsIds->reserve(srcLen);
  pQLevelsIds->reserve(srcLen);
  for (uint32_t i = 0; i < srcLen; ++i) {
    const SymbolIdx& e = Entry(mapTable, numOfSymbols, mask, src[i]);
    // Level ids are pushed unmasked, one pair per input symbol, so both vectors end with srcLen
    // entries.
    pILevelsIds->push_back(e.ILevelId);
    pQLevelsIds->push_back(e.QLevelId);
  }
}

CGenericModMap::CGenericModMap(::ILogger* logger) : IDigModMap(logger) { CGenericModMap::ResetInfo(); }

CGenericModMap::CGenericModMap(const ConstellPoint* constellation, uint32_t constellLen, ::ILogger* logger)
    : IDigModMap(logger) {
  // A map is never left empty, even when Init refuses the points.
  CGenericModMap::ResetInfo();
  CGenericModMap::Init(constellation, constellLen);
}

// The null logger given to the base does not last: CopyInfo takes other's logger.
CGenericModMap::CGenericModMap(const CGenericModMap& other) : IDigModMap(nullptr) { CopyInfo(other); }

void CGenericModMap::ResetInfo() {
  refAmpl_ = 1.0;
  modLevel_ = 0;
  numOfSymbols_ = 1;
  constell_.assign(1, ConstellPoint(1.0, 0.0));
  idxMap_.assign(1, SymbolIdx(0, 1, 0));
  iqLevels_ = {0.0, 1.0};
}

void CGenericModMap::Init(const ConstellPoint* constellation, uint32_t constellLen) {
  LibAssert(0 == constellLen || constellation != nullptr, "0 == constellLen || __null != constellation");
  if (constellation == nullptr || constellLen == 0) {
    ResetInfo();
    return;
  }
  LibAssert(constellLen <= kMaxSymbols, "256 >= constellLen");
  for (uint32_t i = 0; i < constellLen; ++i) {
    LibAssert(std::isfinite(constellation[i].Magnitude) && std::isfinite(constellation[i].Argument),
              "Is_Finite(constellation[i].Magnitude) && Is_Finite(constellation[i].Argument)");
  }
  // The count is rounded up to a power of two, e.g. 5 points give an 8-entry table. Entries past
  // constellLen keep their default-constructed values.
  const uint32_t size = std::bit_ceil(constellLen);

  double ref = 0.0;
  for (uint32_t i = 0; i < constellLen; ++i) {
    if (constellation[i].Magnitude > 0.0 && constellation[i].Magnitude > ref)
      ref = constellation[i].Magnitude;
  }
  // The largest positive magnitude becomes the reference. With none, e.g. all zero, it is 1.0 so
  // the division below stays defined. Magnitudes 0.5 and 2 give ref 2 and stored magnitudes 0.25
  // and 1.
  if (ref == 0.0) ref = 1.0;

  std::vector<ConstellPoint> constell(size);
  std::vector<SymbolIdx> idxMap(size);
  std::vector<double> levels;
  for (uint32_t i = 0; i < constellLen; ++i) {
    ConstellPoint p = constellation[i];
    p.Magnitude /= ref;
    MapBuild::PlacePoint(constell, i, p, MapBuild::InPhase(p), MapBuild::Quadrature(p), levels, idxMap[i]);
  }
  // Members change only here, after every check. modLevel_ is left as it was.
  numOfSymbols_ = size;
  constell_ = std::move(constell);
  idxMap_ = std::move(idxMap);
  refAmpl_ = ref;
  iqLevels_ = std::move(levels);
}

void CGenericModMap::CopyInfo(const CGenericModMap& other) {
  if (&other == this) return;
  refAmpl_ = other.refAmpl_;
  modLevel_ = other.modLevel_;
  numOfSymbols_ = other.numOfSymbols_;
  constell_ = other.constell_;
  idxMap_ = other.idxMap_;
  iqLevels_ = other.iqLevels_;
  pLogger_ = other.pLogger_;
}

double CGenericModMap::CalcSymbolRate(double bitsRate) const {
  // For a power-of-two table, bit_width minus one is exact, e.g. 16 entries give 4 bits. Tables of
  // 1 or 2 entries divide by 1.
  const int bits = std::bit_width(numOfSymbols_) - 1;  // log2 of the table size
  return bitsRate / (bits > 1 ? bits : 1);
}

}  // namespace KavorElectronics::WavGen::ModCore

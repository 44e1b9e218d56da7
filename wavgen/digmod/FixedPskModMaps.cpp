/*
 * Fills the process-wide constellation, IQ-level and index tables of the fixed PSK maps at
 * start-up, and implements the two maps that preprocess their symbols. Offset QPSK and pi/4-DQPSK
 * turn each source list into a processed byte list with their static ProcSymbolsList.
 * ProcessedTransform then passes that list to CGenericModMap::StandardTransform with QPSK's or
 * 8PSK's index table. Each processed Transform checks its source and handles an empty source
 * before any processing; the byte form answers a null destination with the needed length only.
 * Processing state starts fresh on every call, so successive lists do not affect each other.
 */
#include "wavgen/digmod/FixedPskModMaps.h"

#include <cmath>

#include "wavgen/core/LibAssert.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSqrtHalf = 0.7071067811865476;

// Builds N unit-magnitude points at firstDeg + k x stepDeg, each folded by the ConstellPoint
// constructor; QPSK's call gives 45, 135, 225 and 315 degrees.
template <size_t N>
std::array<ConstellPoint, N> UnitPoints(double stepDeg, double firstDeg) {
  std::array<ConstellPoint, N> pts;
  for (size_t k = 0; k < N; ++k) pts[k] = ConstellPoint(1.0, firstDeg + static_cast<double>(k) * stepDeg);
  return pts;
}

// A null source is accepted only together with a zero length.
void CheckSource(const unsigned char* src, uint32_t srcLen) {
  LibAssert(0 == srcLen || src != nullptr, "0 == srcListLen || __null != srcSymbList");
}

// The three transforms of the processed maps: process the symbols into a buffer of
// `factor` x srcLen bytes, then translate it through the table. Failures propagate.
template <class Tables>
struct ProcessedTransform {
  using Proc = void (*)(const unsigned char*, uint32_t, unsigned char*);

  // The buffer is sized in size_t, so factor x srcLen cannot wrap here; proc must write exactly
  // that many bytes.
  static std::vector<unsigned char> Process(Proc proc, uint32_t factor, const unsigned char* src,
                                            uint32_t srcLen) {
    std::vector<unsigned char> buf(static_cast<size_t>(srcLen) * factor);
    proc(src, srcLen, buf.data());
    return buf;
  }
  // The assertion comes before the multiplication, so the product fits in 32 bits; with factor 2,
  // srcLen may be up to 2147483647.
  static uint32_t OutLen(uint32_t factor, uint32_t srcLen) {
    LibAssert(srcLen <= UINT32_MAX / factor, "srcListLen <= 0xFFFFFFFF / SymbolDupFactor()");
    return srcLen * factor;
  }
  // Two-call form: a null dst only reports the needed length. An empty source reports length 0 and
  // unchanged true. After processing, StandardTransform's own flag is ignored and unchanged is
  // false.
  static void Bytes(Proc proc, uint32_t factor, const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                    uint32_t& dstLen, bool& unchanged) {
    CheckSource(src, srcLen);
    if (srcLen == 0) {
      dstLen = 0;
      unchanged = true;
      return;
    }
    const uint32_t outLen = OutLen(factor, srcLen);
    if (dst == nullptr) {
      dstLen = outLen;
      unchanged = false;
      return;
    }
    const auto buf = Process(proc, factor, src, srcLen);
    bool same = true;
    CGenericModMap::StandardTransform(buf.data(), outLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), dst,
                                      dstLen, same);
    unchanged = false;
  }
  // ids is cleared first, so an empty source leaves it empty.
  static void Ids(Proc proc, uint32_t factor, const unsigned char* src, uint32_t srcLen,
                  std::vector<uint32_t>* ids) {
    CheckSource(src, srcLen);
    LibAssert(ids != nullptr, "__null != pConstellIds");
    ids->clear();
    if (srcLen == 0) return;
    const uint32_t outLen = OutLen(factor, srcLen);
    const auto buf = Process(proc, factor, src, srcLen);
    CGenericModMap::StandardTransform(buf.data(), outLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), ids);
  }
  // Both lists are cleared first, so an empty source leaves both empty.
  static void Levels(Proc proc, uint32_t factor, const unsigned char* src, uint32_t srcLen,
                     std::vector<uint32_t>* iIds, std::vector<uint32_t>* qIds) {
    CheckSource(src, srcLen);
    LibAssert(iIds != nullptr && qIds != nullptr, "__null != pILevelsIds && __null != pQLevelsIds");
    iIds->clear();
    qIds->clear();
    if (srcLen == 0) return;
    const uint32_t outLen = OutLen(factor, srcLen);
    const auto buf = Process(proc, factor, src, srcLen);
    CGenericModMap::StandardTransform(buf.data(), outLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), iIds,
                                      qIds);
  }
};

}  // namespace

// Start-up tables: points from their arguments, 16PSK's outer levels from the library's
// cosine and sine.
const std::array<ConstellPoint, 2> BpskTables::CONSTELL = UnitPoints<2>(180.0, 0.0);
// Each IDX_MAP entry pairs a symbol with indices into IQ_LEVELS whose values match its point's
// cosine and sine; e.g. BPSK symbol 1 at 180 degrees takes level 2 (-1.0) and level 0 (0.0).
const std::array<double, 3> BpskTables::IQ_LEVELS = {0.0, 1.0, -1.0};
const std::array<SymbolIdx, 2> BpskTables::IDX_MAP = {SymbolIdx(0, 1, 0), SymbolIdx(1, 2, 0)};

const std::array<ConstellPoint, 4> QpskTables::CONSTELL = UnitPoints<4>(90.0, 45.0);
const std::array<double, 2> QpskTables::IQ_LEVELS = {kSqrtHalf, -kSqrtHalf};
const std::array<SymbolIdx, 4> QpskTables::IDX_MAP = {SymbolIdx(0, 0, 0), SymbolIdx(1, 1, 0),
                                                      SymbolIdx(2, 1, 1), SymbolIdx(3, 0, 1)};

const std::array<ConstellPoint, 8> Psk8Tables::CONSTELL = UnitPoints<8>(45.0, 0.0);
const std::array<double, 5> Psk8Tables::IQ_LEVELS = {0.0, 1.0, -1.0, kSqrtHalf, -kSqrtHalf};
const std::array<SymbolIdx, 8> Psk8Tables::IDX_MAP = {
    SymbolIdx(0, 1, 0), SymbolIdx(1, 3, 3), SymbolIdx(2, 0, 1), SymbolIdx(3, 4, 3),
    SymbolIdx(4, 2, 0), SymbolIdx(5, 4, 4), SymbolIdx(6, 0, 2), SymbolIdx(7, 3, 4)};

const std::array<ConstellPoint, 16> Psk16Tables::CONSTELL = UnitPoints<16>(22.5, 0.0);
// Levels 5 to 8 are the 22.5-degree cosine and sine values; e.g. symbol 1 at 22.5 degrees takes
// levels 5 and 7, cos(pi/8) and sin(pi/8).
const std::array<double, 9> Psk16Tables::IQ_LEVELS = {0.0,
                                                      1.0,
                                                      -1.0,
                                                      kSqrtHalf,
                                                      -kSqrtHalf,
                                                      std::cos(kPi / 8),
                                                      -std::cos(kPi / 8),
                                                      std::sin(kPi / 8),
                                                      std::sin(-kPi / 8)};
const std::array<SymbolIdx, 16> Psk16Tables::IDX_MAP = {
    SymbolIdx(0, 1, 0),  SymbolIdx(1, 5, 7),  SymbolIdx(2, 3, 3),  SymbolIdx(3, 7, 5),
    SymbolIdx(4, 0, 1),  SymbolIdx(5, 8, 5),  SymbolIdx(6, 4, 3),  SymbolIdx(7, 6, 7),
    SymbolIdx(8, 2, 0),  SymbolIdx(9, 6, 8),  SymbolIdx(10, 4, 4), SymbolIdx(11, 8, 6),
    SymbolIdx(12, 0, 2), SymbolIdx(13, 7, 6), SymbolIdx(14, 3, 4), SymbolIdx(15, 5, 8)};

// Returning on an empty list keeps src[0] from being read.
void COQPSKModMap::ProcSymbolsList(const unsigned char* src, uint32_t len, unsigned char* dst) {
  if (len == 0) return;
  const uint8_t mask = GetSymbolMask(4);
  // The first symbol is its own previous one, and the table's diagonal maps each symbol to itself,
  // so its intermediate point is the symbol; e.g. 0 then 2 gives intermediate 1, at 135 degrees.
  uint8_t previous = src[0] & mask;
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t current = src[i] & mask;
    dst[2 * static_cast<size_t>(i)] = MOV_TBL[previous][current];
    dst[2 * static_cast<size_t>(i) + 1] = current;
    previous = current;
  }
}

void COQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                             bool& unchanged) const {
  // Factor 2 matches the two bytes ProcSymbolsList writes per symbol.
  ProcessedTransform<QpskTables>::Bytes(&ProcSymbolsList, 2, src, srcLen, dst, dstLen, unchanged);
}
void COQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const {
  ProcessedTransform<QpskTables>::Ids(&ProcSymbolsList, 2, src, srcLen, ids);
}
void COQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                             std::vector<uint32_t>* qIds) const {
  ProcessedTransform<QpskTables>::Levels(&ProcSymbolsList, 2, src, srcLen, iIds, qIds);
}

void CPI4DQPSKModMap::ProcSymbolsList(const unsigned char* src, uint32_t len, unsigned char* dst) {
  // The state restarts at 0 on each call; & 3 keeps two bits of each symbol and & 7 wraps the sum
  // modulo 8; e.g. symbols 0 then 1 give points 1 (45 degrees) and then 4 (180 degrees).
  uint8_t state = 0;
  for (uint32_t i = 0; i < len; ++i) {
    state = static_cast<uint8_t>((state + PHASE_STEPS[src[i] & 3]) & 7);
    dst[i] = state;
  }
}

void CPI4DQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst,
                                uint32_t& dstLen, bool& unchanged) const {
  // Factor 1, because each symbol yields one 8PSK point.
  ProcessedTransform<Psk8Tables>::Bytes(&ProcSymbolsList, 1, src, srcLen, dst, dstLen, unchanged);
}
void CPI4DQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const {
  ProcessedTransform<Psk8Tables>::Ids(&ProcSymbolsList, 1, src, srcLen, ids);
}
void CPI4DQPSKModMap::Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                                std::vector<uint32_t>* qIds) const {
  ProcessedTransform<Psk8Tables>::Levels(&ProcSymbolsList, 1, src, srcLen, iIds, qIds);
}

}  // namespace KavorElectronics::WavGen::ModCore

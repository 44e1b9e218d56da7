#pragma once
// The fixed PSK maps: BPSK, QPSK, offset QPSK, 8PSK, pi/4-DQPSK and 16PSK. Their tables are
// process-wide and filled once at start-up; an instance holds nothing but its logger.
//
// The codings are the instrument's and are not Gray codes: QPSK puts symbols 0..3 at 45,
// 135, 225 and 315 degrees. Offset QPSK shows, for each symbol, first an intermediate
// point and then the symbol's point (the first symbol of a list is its own intermediate);
// pi/4-DQPSK moves by 45, 135, 225 or 315 degrees per symbol from 0 degrees at the start
// of every list, and reports the 8PSK point reached.
#include <array>
#include <cstdint>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/digmod/SymbolIdx.h"

namespace KavorElectronics::WavGen::ModCore {

// Shared shape of the table-driven fixed maps.
template <class Tables>
class CFixedPskModMap : public IDigModMap {
 public:
  explicit CFixedPskModMap(::ILogger* logger = nullptr) : IDigModMap(logger) {}

  uint8_t ModLevel() const override { return Tables::MOD_LEVEL; }
  uint32_t NumOfSymbols() const override { return Tables::NUM_SYMBOLS; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    CGenericModMap::StandardTransform(src, srcLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), dst, dstLen,
                                      unchanged);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override {
    CGenericModMap::StandardTransform(src, srcLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), ids);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    CGenericModMap::StandardTransform(src, srcLen, Tables::NUM_SYMBOLS, Tables::IDX_MAP.data(), iIds, qIds);
  }
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = Tables::NUM_SYMBOLS;
    return Tables::CONSTELL.data();
  }
  uint32_t GetConstellLen() const override { return Tables::NUM_SYMBOLS; }
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = Tables::NUM_IQ_LEVELS;
    return Tables::IQ_LEVELS.data();
  }
  uint32_t GetNumIQLevels() const override { return Tables::NUM_IQ_LEVELS; }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate / Tables::MOD_LEVEL; }
  double GetRefAmplitude() const override { return Tables::REF_AMPL; }
};

struct BpskTables {
  static constexpr uint8_t MOD_LEVEL = 1;
  static constexpr uint32_t NUM_SYMBOLS = 2;
  static constexpr uint32_t NUM_IQ_LEVELS = 3;
  static constexpr double REF_AMPL = 1.0;
  static const std::array<ConstellPoint, 2> CONSTELL;
  static const std::array<double, 3> IQ_LEVELS;
  static const std::array<SymbolIdx, 2> IDX_MAP;
};
struct QpskTables {
  static constexpr uint8_t MOD_LEVEL = 2;
  static constexpr uint32_t NUM_SYMBOLS = 4;
  static constexpr uint32_t NUM_IQ_LEVELS = 2;
  static constexpr double REF_AMPL = 1.0;
  static const std::array<ConstellPoint, 4> CONSTELL;
  static const std::array<double, 2> IQ_LEVELS;
  static const std::array<SymbolIdx, 4> IDX_MAP;
};
struct Psk8Tables {
  static constexpr uint8_t MOD_LEVEL = 3;
  static constexpr uint32_t NUM_SYMBOLS = 8;
  static constexpr uint32_t NUM_IQ_LEVELS = 5;
  static constexpr double REF_AMPL = 1.0;
  static const std::array<ConstellPoint, 8> CONSTELL;
  static const std::array<double, 5> IQ_LEVELS;
  static const std::array<SymbolIdx, 8> IDX_MAP;
};
struct Psk16Tables {
  static constexpr uint8_t MOD_LEVEL = 4;
  static constexpr uint32_t NUM_SYMBOLS = 16;
  static constexpr uint32_t NUM_IQ_LEVELS = 9;
  static constexpr double REF_AMPL = 1.0;
  static const std::array<ConstellPoint, 16> CONSTELL;
  static const std::array<double, 9> IQ_LEVELS;
  static const std::array<SymbolIdx, 16> IDX_MAP;
};

class CBPSKModMap : public CFixedPskModMap<BpskTables> {
 public:
  using CFixedPskModMap::CFixedPskModMap;
};
class CQPSKModMap : public CFixedPskModMap<QpskTables> {
 public:
  using CFixedPskModMap::CFixedPskModMap;
};
class C8PSKModMap : public CFixedPskModMap<Psk8Tables> {
 public:
  using CFixedPskModMap::CFixedPskModMap;
};
class C16PSKModMap : public CFixedPskModMap<Psk16Tables> {
 public:
  using CFixedPskModMap::CFixedPskModMap;
};

// Offset QPSK: two output entries per symbol, QPSK's points and levels.
class COQPSKModMap : public CQPSKModMap {
 public:
  // Row: previous symbol, column: current symbol; the point shown during the first half of
  // the current symbol (a 180-degree jump passes the point with the new I sign and the
  // previous Q sign).
  static constexpr std::array<std::array<uint8_t, 4>, 4> MOV_TBL = {{
      {0, 1, 1, 3},
      {0, 1, 2, 0},
      {3, 1, 2, 3},
      {0, 2, 2, 3},
  }};

  explicit COQPSKModMap(::ILogger* logger = nullptr) : CQPSKModMap(nullptr) { pLogger_ = logger; }

  uint32_t SymbolDupFactor() const override { return 2; }
  double CalcSymbolRate(double bitsRate) const override { return (bitsRate + bitsRate) / 2; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override;
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override;
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override;

  // Writes 2 x len bytes: (intermediate point, symbol) per symbol.
  static void ProcSymbolsList(const unsigned char* src, uint32_t len, unsigned char* dst);
};

// pi/4-DQPSK: differential phase steps, reported as 8PSK points.
class CPI4DQPSKModMap : public IDigModMap {
 public:
  // Steps in units of 45 degrees for symbols 0..3.
  static constexpr std::array<uint8_t, 4> PHASE_STEPS = {1, 3, 5, 7};

  explicit CPI4DQPSKModMap(::ILogger* logger = nullptr) : IDigModMap(logger) {}

  uint8_t ModLevel() const override { return 2; }
  uint32_t NumOfSymbols() const override { return QpskTables::NUM_SYMBOLS; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override;
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override;
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override;
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = Psk8Tables::NUM_SYMBOLS;
    return Psk8Tables::CONSTELL.data();
  }
  uint32_t GetConstellLen() const override { return Psk8Tables::NUM_SYMBOLS; }
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = Psk8Tables::NUM_IQ_LEVELS;
    return Psk8Tables::IQ_LEVELS.data();
  }
  uint32_t GetNumIQLevels() const override { return Psk8Tables::NUM_IQ_LEVELS; }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate / ModLevel(); }
  double GetRefAmplitude() const override { return QpskTables::REF_AMPL; }

  // Writes len bytes: the 8PSK point reached after each symbol, from 0 at the start.
  static void ProcSymbolsList(const unsigned char* src, uint32_t len, unsigned char* dst);
};

}  // namespace KavorElectronics::WavGen::ModCore

#pragma once
// The symbol-map interface of the digital modulations: translates a list of symbol bytes
// into constellation point ids, or into I-level and Q-level ids of a shared level table.
//
// Size-query protocol of the bytes Transform: call first with a null destination; the map
// reports how many bytes it would write and whether the source list may be used as it is
// (every byte already equals its point id). Otherwise allocate that many bytes and call
// again with the buffer.
#include <cstdint>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/digmod/ConstellPoint.h"

namespace KavorElectronics::WavGen::ModCore {

class IDigModMap {
 public:
  IDigModMap() = default;
  explicit IDigModMap(::ILogger* logger) : pLogger_(logger) {}
  IDigModMap(const IDigModMap&) = default;
  IDigModMap& operator=(const IDigModMap&) = default;
  virtual ~IDigModMap() = default;

  virtual uint8_t ModLevel() const = 0;                   // bits per input symbol
  virtual uint32_t NumOfSymbols() const = 0;              // table entries
  virtual uint32_t SymbolDupFactor() const { return 1; }  // output entries per input symbol
  virtual void Transform(const unsigned char* srcSymbList, uint32_t srcListLen, unsigned char* dstSymbList,
                         uint32_t& dstListLen, bool& unchanged) const = 0;
  virtual void Transform(const unsigned char* srcSymbList, uint32_t srcListLen,
                         std::vector<uint32_t>* pConstellIds) const = 0;
  virtual void Transform(const unsigned char* srcSymbList, uint32_t srcListLen,
                         std::vector<uint32_t>* pILevelsIds, std::vector<uint32_t>* pQLevelsIds) const = 0;
  virtual const ConstellPoint* GetConstell(uint32_t* constellLen) const = 0;
  virtual uint32_t GetConstellLen() const = 0;
  virtual const double* GetIQLevels(uint32_t* numLevels) const = 0;
  virtual uint32_t GetNumIQLevels() const = 0;
  virtual double CalcSymbolRate(double bitsRate) const = 0;  // transform output entries per second
  virtual double GetRefAmplitude() const = 0;                // the amplitude a magnitude of 1.0 stands for

  // The mask that keeps a symbol's bits for a table of numOfSymbols entries:
  // 1 for 0..2, 3 for 3..4, 7 for 5..8, ... 255 for 129 and more.
  static uint8_t GetSymbolMask(uint32_t numOfSymbols);

  ::ILogger* Logger() const { return pLogger_; }

 protected:
  ::ILogger* pLogger_ = nullptr;  // not owned, never called
};

}  // namespace KavorElectronics::WavGen::ModCore

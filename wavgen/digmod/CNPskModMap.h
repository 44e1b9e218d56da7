#pragma once
// N-phase shift keying from a user's phase table (degrees), magnitude 1; a generic map
// whose table size is the next power of two of the phase count.
#include <cstdint>

#include "wavgen/digmod/CGenericModMap.h"

namespace KavorElectronics::WavGen::ModCore {

class CNPskModMap : public CGenericModMap {
 public:
  explicit CNPskModMap(::ILogger* logger = nullptr) : CGenericModMap(logger) {}
  CNPskModMap(const double* phases, uint32_t numPhases, ::ILogger* logger = nullptr);
  CNPskModMap(const CNPskModMap& other) : CGenericModMap(other) {}
  CNPskModMap& operator=(const CNPskModMap& other) {
    CopyInfo(other);
    return *this;
  }
  ~CNPskModMap() override = default;

  void ResetInfo() override { CGenericModMap::ResetInfo(); }
  void Init(const ConstellPoint* constellation, uint32_t constellLen) override {
    CGenericModMap::Init(constellation, constellLen);
  }
  void CopyInfo(const CNPskModMap& other) { CGenericModMap::CopyInfo(other); }

  // No phases reset the map. A null table with a count, a phase that is not finite or
  // more than 256 phases are refused (std::runtime_error) and change nothing.
  void SetPhases(const double* phases, uint32_t numPhases);
  // numPhases = the table size; every table point's argument when phases is not null.
  void GetPhases(double* phases, uint32_t& numPhases) const;
};

}  // namespace KavorElectronics::WavGen::ModCore

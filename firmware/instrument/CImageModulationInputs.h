#pragma once
// The markers of the modulation designs, read from the image's own modulation units (the
// input used while no other object is connected).
#include "firmware/instrument/ImageInputs.h"
#include "firmware/waveunits/CModulatGenUnit.h"

class CImageModulationInputs final : public IModulationMarkerInputs {
 public:
  explicit CImageModulationInputs(CModulatManag& units) : m_units(units) {}

  std::uint16_t markerInfo(std::uint16_t part, std::uint16_t channel, std::uint32_t* step, std::uint32_t* segment,
                           std::uint32_t* position) override {
    return m_units[part].GetMarkerInfo(channel, nullptr, step, segment, position);
  }

 private:
  CModulatManag& m_units;
};

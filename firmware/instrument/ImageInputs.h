#pragma once
// What the sequence writer reads of the marker of each part's modulation design: the image
// answers from its own modulation units while nothing else is connected.
#include <cstdint>

class IModulationMarkerInputs {
 public:
  virtual ~IModulationMarkerInputs() = default;
  // The marker of the design of the part's modulation unit for user channel `channel`,
  // as the unit's GetMarkerInfo reports it (no sequence output asked): 0 no marker, 1 a
  // marker without the sequencer, 3 a marker with the sequencer used. step, segment and
  // position are two-entry arrays.
  virtual std::uint16_t markerInfo(std::uint16_t part, std::uint16_t channel, std::uint32_t* step,
                                   std::uint32_t* segment, std::uint32_t* position) = 0;
};


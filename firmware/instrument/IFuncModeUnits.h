#pragma once
// What a change of the function mode does to the waveform units of a part: the
// standard-waveform manager (its shapes and the rebuild marks of its channels), the
// user segment table with the sequence store, and the generator units that a change of
// the active function module starts or stops. The executor works on the image's own
// units unless others are connected.
#include <cstdint>

class CInstrument;

class IFuncModeUnits {
 public:
  static constexpr std::uint16_t kShapeDc = 8;  // standard shape DC

  virtual ~IFuncModeUnits() = default;
  // Standard shape (0..8) of a channel-in-part (0 or 1) of the part.
  virtual std::uint16_t stdWaveShape(std::uint16_t part, std::uint16_t chanInPart) const = 0;
  // Sets the rebuild marks of the part's standard-waveform channels (0x02 channel-in-part
  // 0, 0x04 channel-in-part 1).
  virtual void setStdWaveChannelFlags(std::uint16_t part, std::uint8_t flags) = 0;
  // Leaving a generator mode: clears the part's user segment table, resets its sequence
  // node pool and re-initialises its sequences with that pool.
  virtual void clearUserSegmentsAndSequences(std::uint16_t part) = 0;
  // The active function module changed from (oldPart, oldMode) to (newPart, newMode): the
  // generator units raise their requests through the executor.
  virtual void onChangeActFuncModule(CInstrument& exec, std::uint16_t oldPart, std::uint16_t oldMode,
                                     std::uint16_t newPart, std::uint16_t newMode) = 0;
};

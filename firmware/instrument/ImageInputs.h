#pragma once
// What the image's decisions read from objects that live in other parts of the
// firmware: the sequence, advanced-sequence and segment tables of each part, the
// inter-instrument coupling, the repetition period and the marker of each part's
// modulation unit.
// Those objects connect themselves to the image; until one is connected the image
// answers with the power-up state of the object it stands for (no coupling, automatic
// advance, bus control and jump source, coherent timing, once count 1, no
// repetition period, no marker).
#include <cstdint>
#include <optional>

class ISequenceInputs {
 public:
  virtual ~ISequenceInputs() = default;
  // Sequence tables of the part: advance mode (0 AUTO, 1 ONCE, 2 STEP, 3), control
  // source (0 BUS, 1 EXTernal) and control timing (0 COHerent, 1 IMMediate).
  virtual std::uint16_t seqAdvanceMode(std::uint16_t part) const = 0;
  virtual std::uint16_t seqControlSource(std::uint16_t part) const = 0;
  virtual std::uint16_t seqControlTiming(std::uint16_t part) const = 0;
  // Advanced sequence of the part: advance mode and once count.
  virtual std::uint16_t advSeqAdvanceMode(std::uint16_t part) const = 0;
  virtual std::uint32_t advSeqOnceCount(std::uint16_t part) const = 0;
  // Segment table of the part: jump source (0 BUS, 1 EXTernal) and timing.
  virtual std::uint16_t segJumpSource(std::uint16_t part) const = 0;
  virtual std::uint16_t segJumpTiming(std::uint16_t part) const = 0;
};

class ICouplingInputs {
 public:
  virtual ~ICouplingInputs() = default;
  // Inter-instrument coupling: 0 off, 1 master, 2 slave, 3 and 4 the further modes.
  virtual std::uint16_t xInstCoupleStatus() const = 0;
  // Coupling of the two parts of this instrument: 1 coupled, 0 independent.
  virtual std::uint16_t partsCoupleState() const { return 0; }
};

class IRepTriggerInputs {
 public:
  virtual ~IRepTriggerInputs() = default;
  // The repetition period in s of the part's modulation unit, when it has one. May
  // throw; the caller logs and carries on.
  virtual std::optional<double> repTriggerPeriod(std::uint16_t part) = 0;
};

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

// The power-up answers used while nothing is connected.
class CNoSequenceInputs final : public ISequenceInputs {
 public:
  std::uint16_t seqAdvanceMode(std::uint16_t) const override { return 0; }
  std::uint16_t seqControlSource(std::uint16_t) const override { return 0; }
  std::uint16_t seqControlTiming(std::uint16_t) const override { return 0; }
  std::uint16_t advSeqAdvanceMode(std::uint16_t) const override { return 0; }
  std::uint32_t advSeqOnceCount(std::uint16_t) const override { return 1; }
  std::uint16_t segJumpSource(std::uint16_t) const override { return 0; }
  std::uint16_t segJumpTiming(std::uint16_t) const override { return 0; }
};

class CNoCouplingInputs final : public ICouplingInputs {
 public:
  std::uint16_t xInstCoupleStatus() const override { return 0; }
};

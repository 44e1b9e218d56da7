#pragma once
// The read side of a waveform script: the sample clock, the segments with their lengths,
// optionally sequence lines that play the segments with repeat counts, and the marker.
#include <cstdint>

namespace KavorElectronics::WavGen {

class IWavScriptBase {
 public:
  virtual ~IWavScriptBase() = default;
  // Samples per second.
  virtual double GetSclk() const = 0;
};

class IWavScript : public virtual IWavScriptBase {
 public:
  ~IWavScript() override = default;
  virtual uint32_t GetNumSegs() const = 0;
  virtual uint32_t GetSumSegsLen() const = 0;
  // Memory the segments occupy, idle points included.
  virtual uint32_t GetTotMemUsed() const = 0;
  // 0 for an index out of range.
  virtual uint32_t GetSegmentLen(uint32_t seg) const = 0;
  virtual bool IsSequencerUsed() const = 0;
  virtual uint32_t GetNumSeqLines() const = 0;
  // Segment index relative to the script's first segment; false when the line cannot be given.
  virtual bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const = 0;
  // Where the marker falls; each pointer may be null.
  virtual bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg,
                             uint32_t* offset) const = 0;
};

}  // namespace KavorElectronics::WavGen

#pragma once
// The front panel's internal attributes that have no SCPI header of their own but that the
// instrument's executor serves itself, and how the PC serves each over the SCPI port: as
// the constant the instrument answers, from the query of the SCPI command that answers the
// same value, or as the SCPI command whose executor branch does the same.
#include <cstdint>
#include <string>

namespace pc {

inline constexpr std::uint16_t kAttStdWavePoints = 2001;  // points of the standard waveform's period
inline constexpr std::uint16_t kAttOutputLoad = 2002;     // the output load the panel shows
inline constexpr std::uint16_t kAttStdSclk = 2010;        // sample clock of the standard waveform
inline constexpr std::uint16_t kAttSegmentLength = 2020;  // points of the active user segment
inline constexpr std::uint16_t kAttManualTrigger = 2023;  // the TRIG key

// How a read is answered: the tag and the text of the instrument's own answer.
enum class InternalValue : std::uint8_t {
  Count,   // unsigned 32-bit, "%lu"
  Clock,   // double, 9 digits in exponent form
  Load,    // the constant 50.0 as a float, 3 decimals
};

struct InternalRead {
  std::uint16_t id;
  InternalValue value;
  // The SCPI command whose query answers the value (0: nothing is asked) and whether its
  // query takes the segment number 0 (the standard waveform's segment).
  std::uint16_t scpiId;
  bool segmentZero;
};

inline constexpr InternalRead kInternalReads[] = {
    // :TRACe:DEFine? 0 answers "0  N": the standard waveform's segment and its points.
    {kAttStdWavePoints, InternalValue::Count, 1217, true},
    {kAttOutputLoad, InternalValue::Load, 0, false},
    // [:SOURce]:FREQuency:RASTer:FIX? answers the standard waveform's sample clock.
    {kAttStdSclk, InternalValue::Clock, 1059, false},
    // :TRACe:POINts? answers the active user segment's points.
    {kAttSegmentLength, InternalValue::Count, 1223, false},
};

// :TRIGger[:IMMediate], the remote trigger: the executor runs it as it runs *TRG, in the
// instrument's current trigger source.
inline constexpr std::uint16_t kScpiIdTrigger = 1026;

inline const InternalRead* FindInternalRead(std::uint16_t id) {
  for (const InternalRead& r : kInternalReads) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// The query line of an internal read served from the instrument's answer: 0, or the row
// that refuses it (1 for an id that is not such a read).
std::uint16_t InternalReadLine(std::uint16_t id, std::string& line);
// The command line of an internal write served by an SCPI command (the TRIG key's): 0, or
// the row that refuses it (1 for any other id).
std::uint16_t InternalWriteLine(std::uint16_t id, std::string& line);

}  // namespace pc

#pragma once
// The update requests of one generator part: eight bytes of request bits. A setting that
// changed raises requests; the hardware update performs them in its own order and
// clears each one it handled. A request is named by its byte and mask.
#include <array>
#include <cstdint>

// One request bit: byte 0..7 of the set and the mask of the bit in it.
struct SUpdateRequest {
  std::uint8_t byte;
  std::uint8_t mask;
};

// Byte 0
inline constexpr SUpdateRequest UPD_RAMP_CH1{0, 0x01};   // pending ramp times, user channel 1
inline constexpr SUpdateRequest UPD_RAMP_CH2{0, 0x02};   // user channel 2
inline constexpr SUpdateRequest UPD_RAMP_CH3{0, 0x04};   // user channel 3
inline constexpr SUpdateRequest UPD_RAMP_CH4{0, 0x08};   // user channel 4
inline constexpr SUpdateRequest UPD_STD_WAVE{0, 0x10};   // build the standard waveform
inline constexpr SUpdateRequest UPD_RUN_MODE{0, 0x40};   // run-mode field value 1
inline constexpr SUpdateRequest UPD_RUN_MODE_FORCE{0, 0x80};  // run-mode field values 2, 3
// Byte 1
inline constexpr SUpdateRequest UPD_SETTINGS_VARS{1, 0x01};
inline constexpr SUpdateRequest UPD_DPULSE_WAVE{1, 0x02};
inline constexpr SUpdateRequest UPD_MODULATION_WAVE{1, 0x04};
inline constexpr SUpdateRequest UPD_PART_TRAIN{1, 0x08};
inline constexpr SUpdateRequest UPD_SET_DEVICE{1, 0x10};
inline constexpr SUpdateRequest UPD_AMPL_OFFS_CH0{1, 0x20};
inline constexpr SUpdateRequest UPD_AMPL_OFFS_CH1{1, 0x40};
inline constexpr SUpdateRequest UPD_BUS_TRIGGER{1, 0x80};
// Byte 2
inline constexpr SUpdateRequest UPD_USER_WAVE{2, 0x01};
inline constexpr SUpdateRequest UPD_CALIB{2, 0x02};
inline constexpr SUpdateRequest UPD_INT_TIMER{2, 0x08};
inline constexpr SUpdateRequest UPD_INTER_CHAN_SKEW{2, 0x10};
inline constexpr SUpdateRequest UPD_EXT_SCLK{2, 0x20};
inline constexpr SUpdateRequest UPD_MARKERS_CH0{2, 0x40};
inline constexpr SUpdateRequest UPD_MARKERS_CH1{2, 0x80};
// Byte 3
inline constexpr SUpdateRequest UPD_SEQ_TABLE{3, 0x01};
inline constexpr SUpdateRequest UPD_ASEQ_TABLE{3, 0x02};
inline constexpr SUpdateRequest UPD_PATTERN_WAVE{3, 0x04};
inline constexpr SUpdateRequest UPD_XINST_SKEW{3, 0x08};
inline constexpr SUpdateRequest UPD_DELAY_CLKX{3, 0x10};
inline constexpr SUpdateRequest UPD_SYNC_OUT{3, 0x20};
inline constexpr SUpdateRequest UPD_SEG_JUMP_TABLE{3, 0x40};
inline constexpr SUpdateRequest UPD_COUPLED_SET_DEVICE{3, 0x80};
// Byte 4
inline constexpr SUpdateRequest UPD_COUPLE_OFFSET{4, 0x01};
inline constexpr SUpdateRequest UPD_MARKER_DELAYS{4, 0x02};
inline constexpr SUpdateRequest UPD_SEG_CHANGE{4, 0x04};
inline constexpr SUpdateRequest UPD_SEQ_CHANGE{4, 0x08};
inline constexpr SUpdateRequest UPD_SEG_CHANGE_COUPLED{4, 0x10};
inline constexpr SUpdateRequest UPD_SEQ_CHANGE_COUPLED{4, 0x20};
inline constexpr SUpdateRequest UPD_SEQ_SELECT{4, 0x40};
inline constexpr SUpdateRequest UPD_TRIG_ARM_SOURCE{4, 0x80};
// Byte 5
inline constexpr SUpdateRequest UPD_ABORT{5, 0x01};
inline constexpr SUpdateRequest UPD_EVENT_SLOPE{5, 0x02};
inline constexpr SUpdateRequest UPD_TRIG_SLOPE{5, 0x04};
inline constexpr SUpdateRequest UPD_DDS_REF{5, 0x08};
inline constexpr SUpdateRequest UPD_COUPLE_SKEW{5, 0x10};
inline constexpr SUpdateRequest UPD_DIGITAL_WAVE{5, 0x20};
inline constexpr SUpdateRequest UPD_MANUAL_TRIGGER{5, 0x40};
inline constexpr SUpdateRequest UPD_XINST_ENABLE{5, 0x80};
// Byte 6
inline constexpr SUpdateRequest UPD_MARKER_LEVELS_CH0{6, 0x01};
inline constexpr SUpdateRequest UPD_MARKER_LEVELS_CH1{6, 0x02};
inline constexpr SUpdateRequest UPD_SEQ_RESET{6, 0x04};
inline constexpr SUpdateRequest UPD_ASEQ_RESET{6, 0x08};
inline constexpr SUpdateRequest UPD_DUMMY_WAVE{6, 0x10};

// Results of a hardware-update call of one part. 0 is complete; 1..125 an error row;
// the codes from 0x8000 ask the caller to raise further requests.
inline constexpr std::uint16_t UPD_RESULT_DONE = 0;
inline constexpr std::uint16_t UPD_RESULT_COUPLED_SET_DEVICE = 0x8000;  // raise 3.80 of part 1
inline constexpr std::uint16_t UPD_RESULT_COUPLED_BUS_TRIGGER = 0x8001;  // raise 1.80 of part 1
inline constexpr std::uint16_t UPD_RESULT_COUPLE_OFFSET = 0x8002;        // raise 4.01 of part 1
inline constexpr std::uint16_t UPD_RESULT_CALIB_COUPLED = 0x8003;
inline constexpr std::uint16_t UPD_RESULT_CALIB_DIGITAL = 0x8004;
inline constexpr std::uint16_t UPD_RESULT_COUPLED_MANUAL_TRIGGER = 0x8005;  // raise 5.40 of part 1
inline constexpr std::uint16_t UPD_RESULT_CALIB_DIGITAL_COMP = 0x8006;

struct SUPDATE_FLAG {
  static constexpr std::size_t kBytes = 8;
  std::array<std::uint8_t, kBytes> bytes{};

  void raise(SUpdateRequest r) { bytes[r.byte] = static_cast<std::uint8_t>(bytes[r.byte] | r.mask); }
  void clear(SUpdateRequest r) { bytes[r.byte] = static_cast<std::uint8_t>(bytes[r.byte] & ~r.mask); }
  bool isPending(SUpdateRequest r) const { return (bytes[r.byte] & r.mask) != 0; }
  // All eight bytes zero, the bits that carry no request included.
  bool nothingPending() const {
    for (std::uint8_t b : bytes) {
      if (b != 0) return false;
    }
    return true;
  }
  void clearAll() { bytes.fill(0); }

  // The three 2-bit fields, each handled by one step of the update.
  // Run mode: byte 0 bits 6-7 (1 apply when changed, 2 or 3 apply anyway).
  std::uint8_t runModeField() const { return static_cast<std::uint8_t>((bytes[0] >> 6) & 0x3); }
  void setRunModeField(std::uint8_t v) { putField(0, 6, v); }
  // Markers: byte 2 bits 6-7 (bit 6 channel-in-part 0, bit 7 channel-in-part 1).
  std::uint8_t markerField() const { return static_cast<std::uint8_t>((bytes[2] >> 6) & 0x3); }
  void setMarkerField(std::uint8_t v) { putField(2, 6, v); }
  // Marker levels: byte 6 bits 0-1 (bit 0 channel-in-part 0, bit 1 channel-in-part 1).
  std::uint8_t markerLevelField() const { return static_cast<std::uint8_t>(bytes[6] & 0x3); }
  void setMarkerLevelField(std::uint8_t v) { putField(6, 0, v); }

  // The request of a channel-in-part (0 or 1) for the per-channel pairs.
  static constexpr SUpdateRequest amplOffs(std::uint16_t chanInPart) {
    return chanInPart == 0 ? UPD_AMPL_OFFS_CH0 : UPD_AMPL_OFFS_CH1;
  }
  static constexpr SUpdateRequest markers(std::uint16_t chanInPart) {
    return chanInPart == 0 ? UPD_MARKERS_CH0 : UPD_MARKERS_CH1;
  }
  static constexpr SUpdateRequest markerLevels(std::uint16_t chanInPart) {
    return chanInPart == 0 ? UPD_MARKER_LEVELS_CH0 : UPD_MARKER_LEVELS_CH1;
  }

 private:
  void putField(std::size_t byte, unsigned shift, std::uint8_t v) {
    const auto mask = static_cast<std::uint8_t>(0x3u << shift);
    bytes[byte] = static_cast<std::uint8_t>((bytes[byte] & ~mask) | ((v & 0x3u) << shift));
  }
};
static_assert(sizeof(SUPDATE_FLAG) == 8);

#pragma once
// The standard waveform of one channel pair (a part): the frequency and the two
// channels' shapes, the period length and the sample clock chosen for them, one computed
// period per channel written as the part's standard-wave segments through the
// arbitrary-memory writer, and for waves too short for one segment the burst segment and
// the three-line burst sequence.
//
// Segments of the part's table: 0 the period repeated over the segment length; for a
// short wave 1 (one period, then its first sample to the end) and 2 (the burst tail:
// twice the segment length); 32006 and 32007 the marker-control entries of segment 0;
// 32009 the 192-point dummy segment.
//
// Main thread only (executor and hardware update).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "firmware/wavemem/CHardArbMem.h"

class CArbWaveBase;
class CImageInstr;

class CStdWaveManag : public CHardArbMem {
 public:
  static constexpr double kDefaultFreq = 10e6;
  static constexpr double kMinFreq = 10e3;
  static constexpr double kMaxFreq = 1e9;
  static constexpr double kMinSclk = 75e6;
  static constexpr double kMaxSclk = 2.3e9;
  static constexpr std::uint32_t kMaxWaveLen = 8192;
  static constexpr std::uint32_t kBufferSamples = 32768;
  // A short wave's segment holds at most 1520 points; its burst tail twice that.
  static constexpr std::uint32_t kMaxShortSegLen = 1520;
  static constexpr std::uint16_t kShapes = 9;
  static constexpr std::uint16_t kShapeDc = 8;
  static constexpr std::uint16_t kDummySeg = 32009;
  static constexpr std::uint32_t kDummyLen = 192;
  static constexpr std::uint16_t kBurstSeqLine = 0xBFFC;
  // Update flags.
  static constexpr std::uint8_t kFreqChanged = 0x01;
  static constexpr std::uint8_t kRebuildCh0 = 0x02;
  static constexpr std::uint8_t kRebuildCh1 = 0x04;
  static constexpr std::uint8_t kBuiltCh0 = 0x08;
  static constexpr std::uint8_t kBuiltCh1 = 0x10;

  CStdWaveManag();
  ~CStdWaveManag() override = default;
  CStdWaveManag(const CStdWaveManag&) = delete;
  CStdWaveManag& operator=(const CStdWaveManag&) = delete;

  // Frequency 10 MHz, both shapes sine, no update flags, no wave yet, no burst. The
  // segment length, the sample clock and the restore flags stay.
  void init();

  double getFreq() const { return m_freq; }
  double getSclk() const { return m_sclk; }
  std::uint32_t getWaveLen() const { return m_waveLen; }
  std::uint32_t getSegLen() const { return m_segLen; }
  // 10 kHz .. 1 GHz (2 otherwise, a NaN included); 0 unchanged; else 1 and flag 0x01.
  std::uint16_t setFreq(double f);

  std::uint16_t getActiveWaveShape(std::uint16_t chan) const { return m_activeShape[chan & 1]; }
  // Shape 0 .. 8 (2 otherwise); 0 unchanged; else 1 with flag 0x02 (channel 0) or 0x04
  // (channel 1), and the channel's restore flag set when DC (8) is left or taken.
  std::uint16_t setActiveWaveShape(std::uint16_t shape, std::uint16_t chan);
  std::uint16_t getNeedRestoreAmplOffsValue(std::uint16_t chan) const { return m_restoreAmplOffs[chan & 1]; }
  void resetNeedRestoreAmplOffsValue(std::uint16_t chan) { m_restoreAmplOffs[chan & 1] = 0; }

  // The object that computes a channel's samples (borrowed from the image; null gives a
  // zero wave).
  void setWaveShapePtr(std::uint16_t chan, CArbWaveBase* shape) { m_shapes[chan & 1] = shape; }
  CArbWaveBase* getWaveShapePtr(std::uint16_t chan) const { return m_shapes[chan & 1]; }

  // The update flags: set as a whole (the function-mode change, the calibration) or
  // with bits added (a shape parameter changed, ramp times applied).
  void setUpdateFlags(std::uint8_t flags) { m_updateFlags = flags; }
  void addUpdateFlags(std::uint8_t flags) {
    m_updateFlags = static_cast<std::uint8_t>(m_updateFlags | flags);
  }
  std::uint8_t getUpdateFlags() const { return m_updateFlags; }

  // 1 when mode is 0 (standard waveforms) and the wave is short (segment length other
  // than the wave length).
  std::uint16_t isStdShortWave(std::uint16_t mode) const {
    return mode == 0 && m_segLen != m_waveLen ? 1 : 0;
  }

  // Points of one period for a frequency: even, at most 8192, a multiple of 16 from 192
  // on, with the sample clock (points x frequency) kept within 75 MHz .. 2.3 GHz.
  static std::uint32_t setStdWaveLen(double f);

  // Builds and writes the part's standard wave.
  void createStdWaveForm(std::uint16_t part, CImageInstr* img);
  // The burst of `count` periods of a short wave: state 1 .. 4.
  void setShortWaveBurst(std::uint16_t part, std::uint32_t count, CImageInstr* img);
  std::uint16_t getShortWaveBurstStatus() const { return m_burstStatus; }
  std::uint32_t getShortWaveBurstCount() const { return m_burstCount; }
  // The burst sequence of state 4 from sequencer line 0xBFFC.
  void writeShortWaveSeq(std::uint16_t part, CImageInstr* img);
  void writeSequencerInf(std::uint16_t part, CImageInstr* img);
  // Segment 32009: 192 points of mid-scale on both channels.
  void CreateDummyWave(std::uint16_t part, CImageInstr* img);

  // A channel's sample buffer (the period and its copies).
  std::span<const std::uint16_t> samples(std::uint16_t chan) const { return m_samples[chan & 1]; }

 private:
  void computeChannel(std::uint16_t chan, std::uint16_t part);
  double buildFrequency(std::uint16_t part, const CImageInstr* img) const;

  std::uint8_t m_updateFlags = 0;
  std::array<CArbWaveBase*, 2> m_shapes{};
  double m_freq = kDefaultFreq;
  double m_sclk = kMaxSclk;
  std::uint32_t m_waveLen = 0;
  std::uint32_t m_segLen = 0;
  std::array<std::uint16_t, 2> m_activeShape{};
  std::array<std::uint16_t, 2> m_restoreAmplOffs{};
  std::array<std::vector<std::uint16_t>, 2> m_samples;
  // The burst tail of both channels: fixed storage, so a burst never fails.
  std::array<std::vector<std::uint16_t>, 2> m_burstTail;
  std::uint16_t m_burstStatus = 0;
  std::uint32_t m_burstCount = 0;
};

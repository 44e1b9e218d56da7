#pragma once
// Sample format converter: converts single 16-bit samples between a user sample format
// (the format a setup archive names for its waveform files) and the DAC format of the
// instrument's memory, through a full-scale unsigned 16-bit value.
//
// A format byte is a set of flags: 1 signed (two's complement), 2 a 14-bit sample in
// bits 0-13, 4 a 12-bit sample in bits 0-11 (wins over 2), 8 the two bytes swapped.
// Neither 2 nor 4 is a 16-bit sample. The three low bits number the formats U16, S16,
// U14, S14, U12, S12 (0 .. 5); adding 8 gives the byte-swapped form.
//
// The object owns nothing and may be copied; the setup store derives from it.
#include <array>
#include <cstdint>

class CWavSampConv {
 public:
  // Normalisation of one format: shift = 16 minus the sample width, offset = half the
  // range for signed formats, mask = the sample's bits.
  struct NormalizParms {
    std::uint8_t shift;
    std::uint16_t offset;
    std::uint16_t mask;
  };

  // Format bits.
  static constexpr std::uint8_t kFmtSigned = 0x01;
  static constexpr std::uint8_t kFmt14Bit = 0x02;
  static constexpr std::uint8_t kFmt12Bit = 0x04;
  static constexpr std::uint8_t kFmtSwapped = 0x08;

  // One row per format number 0 .. 5 (U16, S16, U14, S14, U12, S12).
  static constexpr std::array<NormalizParms, 6> normalParmsTbl_{{
      {0, 0x0000, 0xFFFF},
      {0, 0x8000, 0xFFFF},
      {2, 0x0000, 0x3FFF},
      {2, 0x2000, 0x3FFF},
      {4, 0x0000, 0x0FFF},
      {4, 0x0800, 0x0FFF},
  }};

  using ByteOrderStep = std::uint16_t (*)(std::uint16_t);

  // The default pair: user U14, DAC U12 (U12 with swapped bytes on a big-endian host).
  CWavSampConv();
  CWavSampConv(std::uint8_t usrFormat, std::uint8_t dacFormat);
  CWavSampConv(const CWavSampConv& other);
  CWavSampConv& operator=(const CWavSampConv& other);
  virtual ~CWavSampConv() = default;

  // Recomputes every field from the pair (formats cleaned by FixFormatFlags).
  void SetFormats(std::uint8_t usrFormat, std::uint8_t dacFormat);
  // Each acts only when the byte differs from the stored one.
  void SetUsrSampleFormat(std::uint8_t format);
  void SetDacSampleFormat(std::uint8_t format);
  void SetDefSampleFormats();

  // The width bits (4 when set, else 2 when set) plus the sign and byte-order bits.
  static constexpr std::uint8_t FixFormatFlags(std::uint8_t format) {
    const std::uint8_t width = (format & kFmt12Bit) ? kFmt12Bit : (format & kFmt14Bit);
    return static_cast<std::uint8_t>(width | (format & (kFmtSigned | kFmtSwapped)));
  }

  // The DAC row's mask in the DAC byte order (0x0FFF for format 4, 0xFF0F for 12).
  std::uint16_t GetDacSampleMask() const { return dacStep_(normalParmsTbl_[dacFormat_ & 7].mask); }

  static constexpr std::uint16_t SwapBytes(std::uint16_t w) {
    return static_cast<std::uint16_t>((w << 8) | (w >> 8));
  }
  static constexpr std::uint16_t ProcNone(std::uint16_t w) { return w; }

  // ((sample + offset) AND mask) << shift, in 16 bits: the full-scale unsigned value.
  static constexpr std::uint16_t ToUInt16(std::uint16_t sample, const NormalizParms* p) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>((sample + p->offset) & p->mask)
                                      << p->shift);
  }
  // ((sample >> shift) - offset) AND mask, in 16 bits: the full-scale value in a format.
  static constexpr std::uint16_t FromUInt16(std::uint16_t sample, const NormalizParms* p) {
    return static_cast<std::uint16_t>(((sample >> p->shift) - p->offset) & p->mask);
  }

  std::uint16_t ConvUsrToDac(std::uint16_t w) const {
    return dacStep_(FromUInt16(ToUInt16(usrStep_(w), usrRow_), dacRow_));
  }
  std::uint16_t ConvDacToUsr(std::uint16_t w) const {
    return usrStep_(FromUInt16(ToUInt16(dacStep_(w), dacRow_), usrRow_));
  }

  bool IsTrivialWaveConv() const { return trivial_; }
  bool IsUnsignedUsr14Dac12() const { return usr14Dac12_; }
  std::uint8_t GetDacSampleFormat() const { return dacFormat_; }
  std::uint8_t GetUsrSampleFormat() const { return usrFormat_; }
  ByteOrderStep GetDacByteOrderStep() const { return dacStep_; }
  ByteOrderStep GetUsrByteOrderStep() const { return usrStep_; }

 private:
  std::uint8_t dacFormat_ = 0;
  std::uint8_t usrFormat_ = 0;
  bool trivial_ = true;
  bool usr14Dac12_ = false;
  ByteOrderStep dacStep_ = &ProcNone;
  ByteOrderStep usrStep_ = &ProcNone;
  // The two rows, chosen with the formats so a conversion tests no format bit.
  const NormalizParms* dacRow_ = &normalParmsTbl_[0];
  const NormalizParms* usrRow_ = &normalParmsTbl_[0];
};

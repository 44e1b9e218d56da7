/*
 * Every constructor and setter here ends in SetFormats, which cleans both format bytes, picks each
 * side's byte-order step and normalisation row, and derives the trivial and unsigned 14-to-12
 * flags. Conversions then read only these cached fields.
 */
#include "firmware/waveunits/CWavSampConv.h"

#include "firmware/foundation/ke_util.h"

CWavSampConv::CWavSampConv() { SetDefSampleFormats(); }

CWavSampConv::CWavSampConv(std::uint8_t usrFormat, std::uint8_t dacFormat) {
  SetFormats(usrFormat, dacFormat);
}

// The copy rebuilds every field from the other object's two cleaned format bytes.
CWavSampConv::CWavSampConv(const CWavSampConv& other) {
  SetFormats(other.usrFormat_, other.dacFormat_);
}

CWavSampConv& CWavSampConv::operator=(const CWavSampConv& other) {
  if (this != &other) SetFormats(other.usrFormat_, other.dacFormat_);
  return *this;
}

void CWavSampConv::SetFormats(std::uint8_t usrFormat, std::uint8_t dacFormat) {
  // Both rows are indexed by the low three bits. Since FixFormatFlags clears the 14-bit flag when
  // the 12-bit one is set, the index stays within 0 .. 5. Example: DAC 0x0D → row 5 (S12) with
  // SwapBytes.
  dacFormat_ = FixFormatFlags(dacFormat);
  usrFormat_ = FixFormatFlags(usrFormat);
  // This compares the cleaned bytes, so user 0x06 and DAC 0x04 count as the same format.
  trivial_ = dacFormat_ == usrFormat_;
  dacStep_ = (dacFormat_ & kFmtSwapped) ? &SwapBytes : &ProcNone;
  usrStep_ = (usrFormat_ & kFmtSwapped) ? &SwapBytes : &ProcNone;
  dacRow_ = &normalParmsTbl_[dacFormat_ & 7];
  usrRow_ = &normalParmsTbl_[usrFormat_ & 7];
  // The archive code replaces the conversion by a plain 2-bit shift under this flag, which
  // is only right for an unsigned 14-bit user word in the DAC's byte order.
  usr14Dac12_ = (usrFormat & kFmt14Bit) != 0 && (dacFormat_ & kFmt12Bit) != 0 &&
                (usrFormat_ & kFmtSigned) == 0 &&
                (usrFormat_ & kFmtSwapped) == (dacFormat_ & kFmtSwapped);
}

void CWavSampConv::SetUsrSampleFormat(std::uint8_t format) {
  // The raw byte is compared with the cleaned stored one. Example: 0x06 against a stored 0x04 runs
  // SetFormats again.
  if (format != usrFormat_) SetFormats(format, dacFormat_);
}

void CWavSampConv::SetDacSampleFormat(std::uint8_t format) {
  if (format != dacFormat_) SetFormats(usrFormat_, format);
}

void CWavSampConv::SetDefSampleFormats() {
  // The user side is U14 (0x02). The DAC side is U12, which is 0x0C on big-endian hosts and 0x04
  // elsewhere.
  const std::uint8_t dac = system_is_big_endian() ? (kFmt12Bit | kFmtSwapped) : kFmt12Bit;
  SetFormats(kFmt14Bit, dac);
}

/*
 * Checks CWavSampConv, which converts 16-bit sample words between a user format and the DAC's
 * format in both directions. Each format byte selects unsigned or signed 16-, 14- or 12-bit
 * samples, and the value 8 (SWAP) adds swapped bytes. The tests trace single words and round-trip
 * every 12-bit DAC code. They also probe the static row arithmetic and the cleaning of format
 * bytes, and check the flags, mask and byte-order steps that the constructor and setters derive
 * from the pair of formats.
 */
#include "firmware/waveunits/CWavSampConv.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint8_t U16 = 0, S16 = 1, U14 = 2, S14 = 3, U12 = 4, S12 = 5, SWAP = 8;

struct ConvCase {
  const char* name;
  std::uint8_t usr;
  bool toDac;  // user word to DAC word, else DAC word to user word
  std::uint16_t in;
  std::uint16_t out;
};

TEST(WavSampConv, ConvertsBetweenUserFormatsAndU12) {
  // Traced examples: U14 0x2000 drops its two low bits to give 0x0800. S14 0x2000 is the S14
  // minimum and becomes 0. U14|SWAP 0xFF3F reads 0x3FFF after the swap, hence full scale 0x0FFF.
  // DAC code 0x0ABC moves up two bits to U14 0x2AF0.
  const ConvCase cases[] = {
      {"U14 full scale", U14, true, 0x3FFF, 0x0FFF},
      {"U14 mid", U14, true, 0x2000, 0x0800},
      {"U14 markers dropped", U14, true, 0xFFFF, 0x0FFF},
      {"S14 max", S14, true, 0x1FFF, 0x0FFF},
      {"S14 zero", S14, true, 0x0000, 0x0800},
      {"S14 min", S14, true, 0x2000, 0x0000},
      {"S16 max", S16, true, 0x7FFF, 0x0FFF},
      {"S16 min", S16, true, 0x8000, 0x0000},
      {"U14 swapped", U14 | SWAP, true, 0xFF3F, 0x0FFF},
      {"U12 keeps code, drops markers", U12, true, 0x3ABC, 0x0ABC},
      {"S12 zero", S12, true, 0x0000, 0x0800},
      {"U16 top bits", U16, true, 0xABCD, 0x0ABC},
      {"DAC max to U14", U14, false, 0x0FFF, 0x3FFC},
      {"DAC mid to U14", U14, false, 0x0800, 0x2000},
      {"DAC mid to S14", S14, false, 0x0800, 0x0000},
      {"DAC to U14", U14, false, 0x0ABC, 0x2AF0},
      {"DAC to U16 is times 16", U16, false, 0x0ABC, 0xABC0},
      {"DAC to U14 swapped", U14 | SWAP, false, 0x0FFF, 0xFC3F},
      {"DAC min to S16", S16, false, 0x0000, 0x8000},
  };
  for (const auto& c : cases) {
    // The DAC side is fixed at U12 in every case.
    const CWavSampConv conv(c.usr, U12);
    EXPECT_EQ(c.toDac ? conv.ConvUsrToDac(c.in) : conv.ConvDacToUsr(c.in), c.out) << c.name;
  }
}

TEST(WavSampConv, RoundTripsEveryDacCodeThroughU14AndU16) {
  for (std::uint8_t usr : {U14, S14, U16, S16, static_cast<std::uint8_t>(U14 | SWAP)}) {
    const CWavSampConv conv(usr, U12);
    // All 4096 codes must come back from DAC to user to DAC, so no two codes share a user word.
    for (std::uint16_t code = 0; code <= 0x0FFF; ++code) {
      ASSERT_EQ(conv.ConvUsrToDac(conv.ConvDacToUsr(code)), code) << int(usr) << " " << code;
    }
  }
  const CWavSampConv u16(U16, U12);
  for (std::uint16_t code = 0; code <= 0x0FFF; ++code) ASSERT_EQ(u16.ConvDacToUsr(code), code * 16);
}

TEST(WavSampConv, RowArithmeticIsSixteenBit) {
  const auto& t = CWavSampConv::normalParmsTbl_;
  // 0x1FFF plus the S14 sign offset 0x2000 is 0x3FFF; two bits up, that equals 0xFFFC.
  EXPECT_EQ(CWavSampConv::ToUInt16(0x1FFF, &t[S14]), 0xFFFC);
  EXPECT_EQ(CWavSampConv::ToUInt16(0xFFFF, &t[S16]), 0x7FFF);  // carry out of 16 bits lost
  EXPECT_EQ(CWavSampConv::FromUInt16(0x0000, &t[S12]), 0x0800);  // borrow wraps in 16 bits
  // 0xFFF0 shifted down two bits equals 0x3FFC.
  EXPECT_EQ(CWavSampConv::FromUInt16(0xFFF0, &t[U14]), 0x3FFC);
}

TEST(WavSampConv, DefaultPairFlagsAndMask) {
  const CWavSampConv conv;
  EXPECT_EQ(conv.GetUsrSampleFormat(), U14);
  EXPECT_EQ(conv.GetDacSampleFormat(), U12);
  EXPECT_FALSE(conv.IsTrivialWaveConv());
  // The default pair U14/U12 is one for which the plain-shift flag is set.
  EXPECT_TRUE(conv.IsUnsignedUsr14Dac12());
  EXPECT_EQ(conv.GetDacSampleMask(), 0x0FFF);
  EXPECT_EQ(conv.GetDacByteOrderStep(), &CWavSampConv::ProcNone);
  EXPECT_EQ(conv.GetUsrByteOrderStep(), &CWavSampConv::ProcNone);
}

TEST(WavSampConv, SwappedDacFormatSwapsMaskAndWords) {
  const CWavSampConv conv(U14, U12 | SWAP);
  // This is the mask 0x0FFF with its bytes swapped.
  EXPECT_EQ(conv.GetDacSampleMask(), 0xFF0F);
  EXPECT_EQ(conv.GetDacByteOrderStep(), &CWavSampConv::SwapBytes);
  EXPECT_EQ(conv.ConvUsrToDac(0x3FFF), 0xFF0F);
  // 0xBC0A swapped is 0x0ABC, which as U14 is 0x2AF0.
  EXPECT_EQ(conv.ConvDacToUsr(0xBC0A), 0x2AF0);
}

TEST(WavSampConv, SettersActOnlyOnChange) {
  CWavSampConv conv;
  conv.SetUsrSampleFormat(U14);
  EXPECT_FALSE(conv.IsTrivialWaveConv());
  EXPECT_TRUE(conv.IsUnsignedUsr14Dac12());
  conv.SetUsrSampleFormat(U12);
  // With the same format on both sides the conversion is trivial, and 0x3ABC keeps only its 12
  // code bits.
  EXPECT_TRUE(conv.IsTrivialWaveConv());
  EXPECT_FALSE(conv.IsUnsignedUsr14Dac12());
  EXPECT_EQ(conv.ConvUsrToDac(0x3ABC), 0x0ABC);
  conv.SetDacSampleFormat(U12 | SWAP);
  EXPECT_EQ(conv.GetDacSampleFormat(), U12 | SWAP);
  EXPECT_FALSE(conv.IsTrivialWaveConv());
  EXPECT_EQ(conv.GetUsrSampleFormat(), U12);
}

TEST(WavSampConv, FormatBytesAreCleaned) {
  struct {
    std::uint8_t in, out;
  } cases[] = {{6, 4}, {0x12, 2}, {0x0F, 0x0D}, {0xF0, 0}, {0x0B, 0x0B}, {0x07, 0x05}};
  for (const auto& c : cases) {
    EXPECT_EQ(CWavSampConv::FixFormatFlags(c.in), c.out) << int(c.in);
    const CWavSampConv conv(c.in, c.in);
    EXPECT_EQ(conv.GetUsrSampleFormat(), c.out) << int(c.in);
    EXPECT_EQ(conv.GetDacSampleFormat(), c.out) << int(c.in);
  }
}

TEST(WavSampConv, PlainShiftFlagOnlyForUnsigned14BitInDacByteOrder) {
  struct {
    std::uint8_t usr, dac;
    bool flag;
  } cases[] = {
      {U14, U12, true},
      {S14, U12, false},                 // the shift would skip the sign offset
      {U14 | SWAP, U12, false},          // the shift would skip the byte swap
      {U14 | SWAP, U12 | SWAP, true},    // same byte order on both sides
      {U14, U12 | SWAP, false},
      {U16, U12, false},
      {U14, U14, false},
      {6, U12, true},                    // 14-bit bit as given, stored as U12
  };
  // The last case is cleaned to U12 (see FormatBytesAreCleaned) yet the flag is set, so the flag
  // is decided from the format byte as given.
  for (const auto& c : cases) {
    EXPECT_EQ(CWavSampConv(c.usr, c.dac).IsUnsignedUsr14Dac12(), c.flag) << int(c.usr) << "/" << int(c.dac);
  }
}

TEST(WavSampConv, CopiesKeepThePair) {
  const CWavSampConv a(S14 | SWAP, U12);
  const CWavSampConv b(a);
  EXPECT_EQ(b.GetUsrSampleFormat(), S14 | SWAP);
  // 0xFF1F swapped is 0x1FFF, the S14 maximum, so it converts to DAC full scale.
  EXPECT_EQ(b.ConvUsrToDac(0xFF1F), 0x0FFF);
  CWavSampConv c;
  c = a;
  EXPECT_EQ(c.GetUsrByteOrderStep(), &CWavSampConv::SwapBytes);
  EXPECT_EQ(c.ConvUsrToDac(0xFF1F), 0x0FFF);
}

}  // namespace

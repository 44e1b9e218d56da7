/*
 * Tests the analog output chain. Setters hold pending amplitude and offset values per mode, and
 * checkAmpOffsValues commits them or rolls them back. setHardAmpOffsData turns amplitude and
 * offset into a hardware record: attenuator row and step, DAC numbers, offset range and a
 * step-change code. writeAmplOffsNumbers on the image's m_outputHard then loads the record into
 * serial-train words and sends them in an order set by that code. The cases read the result back
 * as strobes and words from the image rig. Separate cases cover the attenuator table, range
 * searches, the DAC and trimmer arithmetic, CCalibDefaults and CsyncOut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "firmware/hardware/CCalibDefaults.h"
#include "firmware/hardware/COutput.h"
#include "firmware/hardware/CsyncOut.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/hardware/tests/clocks/ImageRig.h"
#include "platform/fpga/serial_trains.h"

namespace {

using output_tables::ampl_lim;

// Builds a COutput and runs init on it for the given channel.
COutput freshOutput(std::uint8_t ch = 0) {
  COutput o;
  o.init(ch);
  return o;
}

TEST(OutputSetters, Ranges) {
  COutput o = freshOutput();
  // The setters return 1 when the pending value changes, 0 when it is already held and 2 when it
  // is out of range. For example, 0.025 passes in mode 2 but not mode 0, 4.0 is the top of mode 1,
  // and mode 4 and NaN are refused.
  EXPECT_EQ(o.setTempAmpl(0.025f, 2), 1);
  EXPECT_EQ(o.setTempAmpl(0.025f, 0), 2);
  EXPECT_EQ(o.setTempAmpl(4.0f, 1), 1);
  EXPECT_EQ(o.setTempAmpl(4.01f, 1), 2);
  EXPECT_EQ(o.setTempAmpl(0.5f, 0), 0);  // the default
  EXPECT_EQ(o.setTempAmpl(1.0f, 4), 2);
  EXPECT_EQ(o.setTempAmpl(std::numeric_limits<float>::quiet_NaN(), 0), 2);
  EXPECT_EQ(o.setTempOffs(-1.0f), 1);
  EXPECT_EQ(o.setTempOffs(1.01f), 2);
  EXPECT_EQ(o.setOutputState(2), 2);
  EXPECT_EQ(o.setVoltLimit(2), 1);
  // Voltage limit 2 turns on amplitude doubling.
  EXPECT_EQ(o.getAmplDouble(), 1);
  EXPECT_EQ(o.setVoltLimit(2), 0);
  EXPECT_EQ(o.setVoltLimit(4), 2);
  EXPECT_EQ(o.getVoltLimitCal(), 0);
}

TEST(OutputSetters, CommitAndRestoreOfPendingValues) {
  COutput o = freshOutput();
  ASSERT_EQ(o.setVoltLimit(1), 1);
  ASSERT_EQ(o.setTempAmpl(4.0f, 1), 1);
  // An accepted pair is committed and returns 0: 4.0 V in mode 1 with offset 0 fits.
  EXPECT_EQ(o.checkAmpOffsValues(), 0);
  EXPECT_EQ(o.getAmpl(1), 4.0f);
  EXPECT_EQ(o.getEffAmpl(), 4.0f);

  ASSERT_EQ(o.setTempOffs(0.01f), 1);
  // A 4.0 V amplitude with a 0.01 V offset is refused with 110, and the pending offset falls back
  // to the committed 0.
  EXPECT_EQ(o.checkAmpOffsValues(), 110);
  EXPECT_EQ(o.getTempAmpl(1), 4.0f);
  EXPECT_EQ(o.getTempOffs(), 0.0f);
  EXPECT_EQ(o.getOffs(), 0.0f);

  // A rejected pair returns both pending values to the committed ones.
  ASSERT_EQ(o.setTempAmpl(3.0f, 1), 1);
  ASSERT_EQ(o.setTempOffs(0.6f), 1);
  EXPECT_EQ(o.checkAmpOffsValues(), 110);
  EXPECT_EQ(o.getTempAmpl(1), 4.0f);
  EXPECT_EQ(o.getTempOffs(), 0.0f);

  // Mode 2 doubles the amplitude that reaches the hardware.
  COutput d = freshOutput();
  ASSERT_EQ(d.setVoltLimit(2), 1);
  ASSERT_EQ(d.setTempAmpl(1.0f, 2), 1);
  EXPECT_EQ(d.checkAmpOffsValues(), 0);
  EXPECT_EQ(d.getEffAmpl(), 2.0f);
  // With byte 127 and 2.0 V effective, row 0 step 0 gives 14900; mode 2 halves it to 7450, and the
  // DAC word is that value times 4.
  d.computeAmplOffsNumbers(127);
  EXPECT_EQ(d.hardData().attnStep, 0);  // row 0
  EXPECT_EQ(d.hardData().amplDacNb, 7450 * 4);  // 14900 halved
}

TEST(OutputArithmetic, AttenuatorTableSpotValues) {
  // Row 0 holds the top amplitude of steps 0 to 31, from 2.0 V down to 0.056368 V, each step
  // dividing by about 1.1220184; row 1 holds exactly double.
  const auto& L = ampl_lim();
  struct Spot {
    int k;
    float v;
  };
  for (const Spot s : {Spot{0, 2.0f}, Spot{1, 1.782502f}, Spot{2, 1.588656f}, Spot{3, 1.415892f}, Spot{20, 0.2f},
                       Spot{30, 0.063246f}, Spot{31, 0.056368f}}) {
    EXPECT_EQ(L[0][s.k], s.v) << s.k;
    EXPECT_EQ(L[1][s.k], 2 * s.v) << s.k;
  }
  EXPECT_EQ(L[1][1], 3.565004f);
  EXPECT_EQ(L[1][31], 0.112736f);
}

TEST(OutputArithmetic, AttenuatorAndOffsetRanges) {
  struct Attn {
    float a;
    std::uint8_t row, step;
  };
  // For example, 1.9 keeps step 0, and 1.78, just under step 1's 1.782502, gives step 1; row 1
  // uses the doubled limits, so 0.12 gives step 30 there.
  for (const Attn c : {Attn{2.0f, 0, 0}, Attn{1.9f, 0, 0}, Attn{1.78f, 0, 1}, Attn{0.05f, 0, 31}, Attn{0.056368f, 0, 30},
                       Attn{0.06f, 0, 30}, Attn{2.5f, 0, 30}, Attn{4.0f, 1, 0}, Attn{0.2f, 0, 20}, Attn{0.12f, 1, 30}, Attn{0.1f, 1, 31}}) {
    EXPECT_EQ(COutput::searchAttnRange(c.a, c.row), c.step) << c.a << " row " << int(c.row);
  }
  struct Offs {
    float o;
    std::uint8_t range;
  };
  // Range 0 covers 0 to 0.5, ranges 1 to 5 cover positive offsets above 0.5 up to 1.0, range 6
  // covers negatives down to -0.5, and range 7 covers those below it.
  for (const Offs c : {Offs{0.5f, 0}, Offs{0.0f, 0}, Offs{0.55f, 1}, Offs{0.65f, 2}, Offs{0.95f, 5}, Offs{1.0f, 5},
                       Offs{-0.5f, 6}, Offs{-0.6f, 7}, Offs{-1.0f, 7}}) {
    EXPECT_EQ(COutput::searchOffsRange(c.o), c.range) << c.o;
  }
}

TEST(OutputArithmetic, DacNumbers) {
  COutput o = freshOutput();
  // 0xE8D0 is 14900 × 4: full scale at step 0 with byte 127.
  EXPECT_EQ(o.computeAmplDacNb(2.0f, 0, 7450.0, 127), 0xE8D0);
  // Offsets map from -1 V to +1 V onto 0 to 16383, times 4: 0 V gives 8191 × 4 = 0x7FFC, and +1 V
  // gives 16383 × 4 = 0xFFFC.
  EXPECT_EQ(COutput::computeOffsDacNb(0.0f), 0x7FFC);
  EXPECT_EQ(COutput::computeOffsDacNb(1.0f), 0xFFFC);
  EXPECT_EQ(COutput::computeOffsDacNb(-1.0f), 0x0000);
  // Calibration bytes 254 and 255 at full scale give 16390 and 16401: held at 16383
  // instead of wrapping to 0x0018 and 0x0044.
  EXPECT_EQ(o.computeAmplDacNb(2.0f, 0, 7450.0, 254), 0xFFFC);
  EXPECT_EQ(o.computeAmplDacNb(2.0f, 0, 7450.0, 255), 0xFFFC);
  // Byte 253 gives 16378, which stays under the 16383 limit.
  EXPECT_EQ(o.computeAmplDacNb(2.0f, 0, 7450.0, 253), 16378 * 4);
  // In the doubling modes the halving comes first: 16401 / 2 = 8200 stays.
  ASSERT_EQ(o.setVoltLimit(3), 1);
  EXPECT_EQ(o.computeAmplDacNb(2.0f, 0, 7450.0, 255), 8200 * 4);
  // One attenuator step multiplies by 1.1220184.
  COutput p = freshOutput();
  // Step 1 scales 7450 by one step ratio: 7450 × 1.1220184 = 8359.
  EXPECT_EQ(p.computeAmplDacNb(1.0f, 1, 7450.0, 127), static_cast<std::uint16_t>(8359u * 4));
}

TEST(OutputArithmetic, TrimmerInterpolation) {
  // 0.65 lies halfway through range 2, so trimmer values 100 and 120 give 110; likewise -0.75 in
  // range 7 gives 150 from 100 and 200.
  EXPECT_EQ(COutput::computeOffsTrimmerVal(0.65f, 2, 100, 120), 110);
  // Ranges 0 and 6 return the first value unchanged.
  EXPECT_EQ(COutput::computeOffsTrimmerVal(0.3f, 0, 77, 99), 77);
  EXPECT_EQ(COutput::computeOffsTrimmerVal(-0.3f, 6, 55, 99), 55);
  EXPECT_EQ(COutput::computeOffsTrimmerVal(-0.75f, 7, 100, 200), 150);
  // In range 5 only 1.0 reaches the second value; 0.9 still gives the first.
  EXPECT_EQ(COutput::computeOffsTrimmerVal(1.0f, 5, 200, 100), 100);
  EXPECT_EQ(COutput::computeOffsTrimmerVal(0.9f, 5, 200, 100), 200);
  // An unknown range such as 8 gives 128 whatever the inputs.
  EXPECT_EQ(COutput::computeOffsTrimmerVal(0.5f, 8, 1, 2), 128);
  EXPECT_EQ(COutput::computeOffsTrimmerVal(-1.0f, 7, 0, 0), 0);
}

TEST(OutputArithmetic, WriteOrderFollowsTheStepChange) {
  COutput o = freshOutput(1);
  // attnChange records how the step moved: 1 for the same step, 2 for a higher step, 3 for a lower
  // step or the first computation, and 0 once the record has been written.
  o.setHardAmpOffsData(1.0f, 0.0f, 0, 127);
  EXPECT_EQ(o.hardData().attnChange, 3);  // first computation after init
  o.setHardAmpOffsData(1.0f, 0.0f, 0, 127);
  EXPECT_EQ(o.hardData().attnChange, 1);
  o.setHardAmpOffsData(0.1f, 0.0f, 0, 127);
  EXPECT_EQ(o.hardData().attnChange, 2);
  o.setHardAmpOffsData(1.5f, 0.7f, 0, 127);
  // 1.5 V needs fewer steps than 0.1 V did, so the code is 3, and a 0.7 V offset selects range 2.
  EXPECT_EQ(o.hardData().attnChange, 3);
  EXPECT_EQ(o.hardData().offsRange, 2);
  EXPECT_EQ(o.hardData().hardOffs, 0.7f);
}

class OutputWriteTest : public ImageRigTest {
 protected:
  // Strobes of the trains sent, in order.
  std::vector<std::uint16_t> sentStrobes() const { return strobes(); }
};

TEST_F(OutputWriteTest, AttenuatorFirstWhenAttenuationRises) {
  COutput& o = image.m_output[0];
  o.init(0);
  o.setHardAmpOffsData(1.0f, 0.0f, 0, 127);  // step 6, decrease from 100
  // Step 6 is lower than init's 100, so the DAC train (strobe 0x1000) goes before the attenuator
  // (0x1020), and writing clears attnChange.
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 0, &image);
  EXPECT_EQ(sentStrobes(), (std::vector<std::uint16_t>{0x1000, 0x1020}));
  EXPECT_EQ(o.hardData().attnChange, 0);
  // Firmware channel 0 is user channel 2 of part 0's train: amplitude word 6, offset word 1.
  EXPECT_EQ(image.m_trainPartA.word(6), o.hardData().amplDacNb);
  EXPECT_EQ(image.m_trainPartA.word(1), 0x7FFC);
  // The trimmer 2 value of range 0 is the channel's first offset byte (default 128),
  // selector 1 for firmware channel 0.
  EXPECT_EQ(image.m_trainPartA.word(0), 0x0180);
  const auto attn = trainsTo(0x1020);
  ASSERT_EQ(attn.size(), 1u);
  ASSERT_EQ(attn[0].bits.size(), 6u);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(attn[0].bits, 0, 6), 12u);  // step 6 x 2

  rig.fpga.clearLog();
  o.setHardAmpOffsData(0.1f, 0.0f, 0, 127);  // more attenuation
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 0, &image);
  // A higher step sends the attenuator train before the DAC train.
  EXPECT_EQ(sentStrobes(), (std::vector<std::uint16_t>{0x1020, 0x1000}));

  rig.fpga.clearLog();
  o.setHardAmpOffsData(0.1f, 0.5f, 0, 127);  // same step
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 0, &image);
  EXPECT_EQ(sentStrobes(), (std::vector<std::uint16_t>{0x1000}));

  rig.fpga.clearLog();
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 0, &image);  // nothing pending
  EXPECT_TRUE(sentStrobes().empty());
}

TEST_F(OutputWriteTest, OutputOffWritesTheFixedBlock) {
  COutput& o = image.m_output[3];
  o.init(3);
  o.setHardAmpOffsData(1.0f, 0.2f, 0, 127);
  const _SHARD_AMPL_OFFS_DATA_ own = o.hardData();
  // Channel 3 is switched off: the fixed block is sent while the channel's own record is left as
  // it was.
  o.setHardAmpOffsData(0, 3, &image);
  // Output path off first, then attenuator step 31, then the DAC numbers.
  const auto path = rig.fpga.writesTo(0x1010);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(sentStrobes(), (std::vector<std::uint16_t>{0x102C, 0x1004}));
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trainsTo(0x102C)[0].bits, 0, 6), 62u);
  // Firmware channel 3 is user channel 3 of part 1's train: amplitude word 5, offset word 2.
  EXPECT_EQ(image.m_trainPartB.word(5), 0x0C00);
  EXPECT_EQ(image.m_trainPartB.word(2), 0x7FFC);
  // Because the record is untouched, switching the channel back on resends its own amplitude.
  EXPECT_EQ(o.hardData().amplDacNb, own.amplDacNb);
  EXPECT_EQ(o.hardData().attnChange, own.attnChange);

  rig.fpga.clearLog();
  o.setHardAmpOffsData(1, 3, &image);  // on: DAC numbers first, then the attenuator
  EXPECT_EQ(sentStrobes(), (std::vector<std::uint16_t>{0x1004, 0x102C}));
  // The amplitude word gets back the record's value, replacing the fixed 0x0C00.
  EXPECT_EQ(image.m_trainPartB.word(5), own.amplDacNb);
}

TEST_F(OutputWriteTest, TrimmerSelectorsByChannel) {
  struct Case {
    std::uint16_t c, trimmer, selector;
    bool partB;
  };
  // The selector is 2 × (channel mod 2) + trimmer - 1, and channels 2 and 3 write to part B's
  // train.
  for (const Case k : {Case{0, 1, 0, false}, Case{0, 2, 1, false}, Case{1, 1, 2, false}, Case{1, 2, 3, false},
                       Case{2, 1, 0, true}, Case{3, 2, 3, true}}) {
    image.m_outputHard.updateOffsetCalibTrimmer(0x5A, k.c, k.trimmer, 0, &image);
    const std::uint16_t w = k.partB ? image.m_trainPartB.word(0) : image.m_trainPartA.word(0);
    EXPECT_EQ(w, static_cast<std::uint16_t>(0x5A | (k.selector << 8))) << k.c << "/" << k.trimmer;
  }
  // These calls only change train words; no train is sent.
  EXPECT_TRUE(sentStrobes().empty());
}

// Calibration data read through the image: the offset point being calibrated gives its
// own byte.
class FixedCalib : public ICalibData {
 public:
  std::uint8_t status = 1;
  std::uint16_t calNb = 8;  // point 9: offset level 0.7 V
  std::uint8_t getStatus() const override { return status; }
  std::uint16_t getCalNb() const override { return calNb; }
  // Each block byte equals its index, so a trimmer value read back names the byte it came from.
  std::uint8_t getBlockByte(std::uint16_t i) const override { return static_cast<std::uint8_t>(i); }
  std::int16_t getCalibValues(std::uint16_t c, std::uint16_t n) const override { return calibValueOfBlock(*this, c, n); }
  int getClkxCompINT(std::uint16_t, std::uint16_t) const override { return 0; }
};

TEST_F(OutputWriteTest, TrimmerValueFromTheCalibrationInUse) {
  FixedCalib cal;
  image.connectCalibData(&cal);
  COutput& o = image.m_output[2];
  o.init(2);
  // A 0.65 V offset falls in range 2, between offset points 0.6 V and 0.7 V.
  o.setHardAmpOffsData(1.0f, 0.65f, 0, 127);
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 2, &image);
  EXPECT_EQ(image.m_trainPartB.word(0), (21 + 16 + 2) | (1 << 8));  // block byte 21 + 8c + 2
  cal.status = 0;  // normal use: interpolate bytes 38 (0.6 V) and 39 (0.7 V) -> 38.5
  o.setHardAmpOffsData(1.0f, 0.65f, 0, 127);
  image.m_outputHard.writeAmplOffsNumbers(&o.hardData(), 2, &image);
  EXPECT_EQ(image.m_trainPartB.word(0) & 0xFF, 38);
}

TEST(CalibrationDefaults, ValuesAndClockCompensation) {
  CCalibDefaults d;
  // The defaults report status 0 and calibration number 1.
  EXPECT_EQ(d.getStatus(), 0);
  EXPECT_EQ(d.getCalNb(), 1);
  EXPECT_EQ(d.getCalibValues(0, 0), 128);    // point 1
  EXPECT_EQ(d.getCalibValues(3, 4), 128);    // point 5, channel 3
  EXPECT_EQ(d.getCalibValues(0, 18), 60);    // point 19, part 0
  EXPECT_EQ(d.getCalibValues(3, 18), 60);    // part 1
  EXPECT_EQ(d.getCalibValues(0, 33), 112);   // point 34
  EXPECT_EQ(d.getCalibValues(0, 34), 300);
  EXPECT_EQ(d.getCalibValues(0, 35), 400);
  EXPECT_EQ(d.getCalibValues(0, 66), 1000);  // point 67
  EXPECT_EQ(d.getCalibValues(0, 32), 122);
  EXPECT_EQ(d.getCalibValues(2, 17), 128);   // point 18, part 1: byte 117
  EXPECT_EQ(d.getCalibValues(0, 25), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(d.getCalibValues(0, 14), -1);  // point 15 has no value
  EXPECT_EQ(d.getCalibValues(0, 67), -1);
  // Channel 4 of a per-channel point would address another point's byte (point 7 of
  // channel 4 is point 31's): refused as by the factory calibration.
  EXPECT_EQ(d.getCalibValues(4, 6), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  // Each refusal prints an error with the line and the rejected point, and returns -1.
  EXPECT_NE(err.find("ERR: CCalib::getCalibValues() (line="), std::string::npos);
  EXPECT_NE(err.find("invalid cal_num = 14\n"), std::string::npos);
  EXPECT_NE(err.find("invalid channel 4 for cal_num = 6\n"), std::string::npos);
  // The compensation entries of a zero block are the basis values.
  const int basis[12] = {250, -285, -170, -135, -105, -72, -55, -5, 20, 45, 70, 75};
  for (std::uint16_t p = 0; p < 2; ++p) {
    for (std::uint16_t b = 0; b < 12; ++b) EXPECT_EQ(d.getClkxCompINT(p, b), basis[b]);
  }
  // Buffers past 11 and parts past 1 return 0.
  EXPECT_EQ(d.getClkxCompINT(0, 12), 0);
  EXPECT_EQ(d.getClkxCompINT(2, 0), 0);
  EXPECT_EQ(d.getBlockByte(148), 0xFF);
}

TEST(SyncOutput, SourceResultFollowsThePart) {
  CsyncOut s;
  s.init();
  EXPECT_EQ(s.getUserSource(), 1);
  EXPECT_EQ(s.setSource(1), 0);
  EXPECT_EQ(s.setSource(2), 0);
  EXPECT_EQ(s.getUserSource(), 2);
  // setSource(4) returns 1 and sets the internal source to 1.
  EXPECT_EQ(s.setSource(4), 1);
  EXPECT_EQ(s.getSource(), 1);
  EXPECT_EQ(s.setSource(3), 0);
  // Sources 5 and 0 return 2 and leave the user source at 3 from the call before.
  EXPECT_EQ(s.setSource(5), 2);
  EXPECT_EQ(s.setSource(0), 2);
  EXPECT_EQ(s.getUserSource(), 3);
  EXPECT_EQ(s.getTypeTrig(1), 1);
  EXPECT_EQ(s.setTypeTrig(0, 1), 1);
  EXPECT_EQ(s.setType(2, 0), 2);
  // Like the output setters, these return 1 on a change, 0 for a repeated value and 2 for an
  // out-of-range one.
  EXPECT_EQ(s.setPosition(100, 1), 1);
  EXPECT_EQ(s.setPosition(100, 1), 0);
  EXPECT_EQ(s.setState(1), 1);
  EXPECT_EQ(s.setState(2), 2);
}

}  // namespace

// The initialisation of the instrument image: what it writes to the simulated FPGA in
// each mode (golden event lines), what it derives from the calibration block, and how a
// failure in the middle is handled and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "firmware/hardware/CalibLayout.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/tests/ImageTrace.h"
#include "firmware/remotecore/CLanSyncLock.h"

namespace {

using image_trace::ImageTraceTest;
using image_trace::putCalib16;
using image_trace::putCalibByte;

constexpr std::array<std::uint16_t, 4> kAttenuatorStrobes = {0x1020, 0x1038, 0x103C, 0x102C};
constexpr std::array<std::uint16_t, 4> kPreampStrobes = {0x1030, 0x1034, 0x1048, 0x104C};

// Block byte of point n for part p (per-part points) or channel c (per-channel points).
std::uint16_t entry(std::uint16_t point, std::uint16_t index = 0) {
  const SCalibPointLayout& l = calib_layout::calibArrayinf[point - 1u];
  return static_cast<std::uint16_t>(l.offset + l.step * index);
}

// The amplitude and offset DAC words of a part-train line masked: the trains carry the
// numbers last written, so they differ when the output numbers were not written.
std::vector<std::string> maskDacWords(std::vector<std::string> lines) {
  for (auto& l : lines) {
    const bool part0 = l.rfind("train 0x1000 part0 words ", 0) == 0;
    const bool part1 = l.rfind("train 0x1004 part1 words ", 0) == 0;
    if (part0 || part1) {
      l.replace(30, 9, "xxxx xxxx");                // offsets: words 1 and 2
      l.replace(part0 ? 55 : 45, 9, "xxxx xxxx");  // amplitudes: words 6, 7 (part 1: 4, 5)
    }
  }
  return lines;
}

// The lines of `whole` that `part` leaves out, when `part` is a subsequence of it.
std::optional<std::vector<std::string>> leftOut(const std::vector<std::string>& part,
                                                const std::vector<std::string>& whole) {
  std::vector<std::string> out;
  auto it = whole.begin();
  for (const auto& l : part) {
    const auto found = std::find(it, whole.end(), l);
    if (found == whole.end()) return std::nullopt;
    out.insert(out.end(), it, found);
    it = found + 1;
  }
  out.insert(out.end(), it, whole.end());
  return out;
}

class ImageInitTest : public ImageTraceTest {
 protected:
  std::size_t trainCount(std::initializer_list<std::uint16_t> strobes) const {
    std::size_t n = 0;
    for (auto s : strobes) n += trainsTo(s).size();
    return n;
  }
  std::size_t attenuatorTrains() const {
    std::size_t n = 0;
    for (auto s : kAttenuatorStrobes) n += trainsTo(s).size();
    return n;
  }
};

TEST_F(ImageInitTest, FullInitialisationWritesTheGoldenTrace) {
  image().init(0);
  image_trace::expectGolden("image_init_mode0", events());
}

TEST_F(ImageInitTest, CalibrationStepLeavesOutExactlyTheCalibratedSteps) {
  image().init(0);
  const auto full = events();
  mark();
  image().init(1);
  const auto step = events();
  image_trace::expectGolden("image_init_mode1", step);
  // Nothing new and nothing reordered: what the calibration step leaves out are the
  // calibrated delay lines with their slewing waits and the output numbers (part train
  // and attenuator of channels 1, 0, 3, 2).
  const auto missing = leftOut(maskDacWords(step), maskDacWords(full));
  ASSERT_TRUE(missing.has_value());
  std::size_t delays = 0, waits = 0, attenuators = 0, partTrains = 0;
  for (const auto& l : *missing) {
    if (l.find(" delay skew ") != std::string::npos || l.find(" delay marker ") != std::string::npos ||
        l.find(" delay inter-instrument skew ") != std::string::npos ||
        l.find(" delay couple skew ") != std::string::npos) {
      ++delays;
    } else if (l == "wait 1 ms") {
      ++waits;
    } else if (l.find(" attenuator word ") != std::string::npos) {
      ++attenuators;
    } else if (l.find(" words ") != std::string::npos) {
      ++partTrains;
    } else {
      ADD_FAILURE() << "left out: " << l;
    }
  }
  EXPECT_EQ(delays + waits + attenuators + partTrains, missing->size());
  EXPECT_GT(delays, 0u);
  EXPECT_EQ(waits, 6u + 6u + 11u);  // the slewed moves of the two skew lines and the couple-skew line
  EXPECT_EQ(attenuators, 4u);
  EXPECT_EQ(partTrains, 4u);
}

TEST_F(ImageInitTest, ConfigurationResetEqualsTheFullInitialisation) {
  image().init(0);
  const auto full = events();
  mark();
  image().init(5);
  EXPECT_EQ(events(), full);
}

TEST_F(ImageInitTest, SecondRunRepeatsTheFirst) {
  image().init(0);
  const auto first = events();
  mark();
  image().init(0);
  EXPECT_EQ(events(), first);
}

// --- modes ---

struct ModeCase {
  std::uint16_t mode;
  bool full;  // what mode 1 leaves out is done
};

class ImageInitModes : public ImageInitTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ImageInitModes, DoWhatTheModeAsks) {
  const ModeCase c = GetParam();
  // A new point 1 in the EEPROM, another active channel, other compensation ranges and
  // output numbers: the calibration step keeps them.
  const std::int16_t oldPoint1 = image().m_calib.getCalibValues(0, 0);
  editEeprom([](auto& w) { putCalibByte(w, entry(1), 0x42); });
  ASSERT_EQ(image().setActiveChannel(3), 1);
  image().m_activeMarker = {1, 1};
  image().m_clkComp.computeRanges(600e6, 700e6);
  image().m_clkCompDig.computeRanges(700e6);
  mark();

  image().init(c.mode);

  EXPECT_EQ(image().m_calib.getCalibValues(0, 0), c.full ? 0x42 : oldPoint1);
  EXPECT_EQ(image().getUserActiveChannel(), c.full ? 1 : 3);
  EXPECT_EQ(image().getFirmwareActiveChannel(), c.full ? 1 : 3);
  EXPECT_EQ(image().m_activeMarker, (std::array<std::uint16_t, 2>{0, 0}));
  // Calibrated delay lines: skew lines of both parts, both marker lines, the
  // inter-instrument and the couple-skew line.
  EXPECT_EQ(trainCount({0x1044, 0x1078, 0x1040, 0x1074, 0x101C, 0x106C}) != 0, c.full);
  EXPECT_EQ(trainsTo(0x101C).size(), c.full ? 2u : 0u);  // number and latch word
  // Amplitude and offset numbers: computed (offset 0 V) and written, or left as the
  // outputs' init made them (offset 100 V, nothing computed).
  for (std::uint16_t ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(image().m_output[ch].hardData().hardOffs, c.full ? 0.0f : 100.0f) << ch;
    EXPECT_EQ(image().m_output[ch].hardData().attnChange, 0) << ch;
  }
  EXPECT_EQ(attenuatorTrains() != 0, c.full);
  // Compensation ranges from the calibration clocks (800/900 MHz, 1 GHz) or kept.
  CCompensation want;
  want.computeRanges(c.full ? 800e6 : 600e6, c.full ? 900e6 : 700e6);
  EXPECT_DOUBLE_EQ(image().m_clkComp.getPeriod4(), want.getPeriod4());
  EXPECT_EQ(image().m_clkComp.getCoarseNb(), want.getCoarseNb());
  want.computeRanges(c.full ? 1e9 : 700e6);
  EXPECT_DOUBLE_EQ(image().m_clkCompDig.getPeriod4(), want.getPeriod4());
  // The trimmers go out in every mode, from the buffer in use.
  EXPECT_EQ(trainsTo(0x1008).size(), 3u);  // its initial contents, then each position
  ASSERT_EQ(trainsTo(0x100C).size(), 2u);    // each position
  for (auto s : kPreampStrobes) EXPECT_EQ(trainsTo(s).size(), 1u) << s;
  const auto part0 = trainsTo(0x1008).back();
  EXPECT_EQ(platform::fpga::bitsMsbFirst(part0.bits, 0, 8), static_cast<std::uint32_t>(c.full ? 0x42 : oldPoint1));
  // Both DDS at 1 GHz.
  for (std::uint16_t strobe : {std::uint16_t{0x1014}, std::uint16_t{0x1018}}) {
    const auto dds = trainsTo(strobe);
    ASSERT_EQ(dds.size(), 8u) << strobe;
    EXPECT_EQ(platform::fpga::bitsMsbFirst(dds[5].bits, 0, 8), 4u);
    EXPECT_EQ(platform::fpga::bitsMsbFirst(dds[5].bits, 8, 32), 429496729u);
    EXPECT_EQ(platform::fpga::bitsMsbFirst(dds.back().bits, 0, 8), 6u);
    EXPECT_EQ(platform::fpga::bitsMsbFirst(dds.back().bits, 8, 32), 600000000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageInitModes,
                         ::testing::Values(ModeCase{0, true}, ModeCase{1, false}, ModeCase{5, true}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

TEST_F(ImageInitTest, CalibrationStepSendsTheTrimmersOfTheWorkingBuffer) {
  CCalib& cal = image().m_calib;
  cal.setStatus(1);  // calibrating: the working buffer is in use
  ASSERT_NE(cal.setCalNb(1), 2);
  ASSERT_EQ(cal.setCalibValue(0x37, &image()), 0);
  mark();
  image().init(1);
  EXPECT_EQ(cal.getStatus(), 1);
  const auto part0 = trainsTo(0x1008);
  ASSERT_FALSE(part0.empty());
  EXPECT_EQ(platform::fpga::bitsMsbFirst(part0.back().bits, 0, 8), 0x37u);
}

// --- what the calibration block decides ---

struct ClockCase {
  std::int16_t p35, p36;
  std::uint16_t p67;
  double f1, f2, fDig;
};

class ImageInitClocks : public ImageInitTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ImageInitClocks, CompensationRangesFromTheCalibrationClocks) {
  const ClockCase c = GetParam();
  editEeprom([&](auto& w) {
    putCalib16(w, entry(35), c.p35);
    putCalib16(w, entry(36), c.p36);
    putCalib16(w, entry(67), static_cast<std::int16_t>(c.p67));
  });
  image().init(0);
  CCompensation want;
  want.computeRanges(c.f1, c.f2);
  EXPECT_DOUBLE_EQ(image().m_clkComp.getPeriod4(), want.getPeriod4());
  EXPECT_EQ(image().m_clkComp.getCoarseNb(), want.getCoarseNb());
  EXPECT_DOUBLE_EQ(image().m_clkComp.range(0).rangeLow, want.range(0).rangeLow);
  want.computeRanges(c.fDig);
  EXPECT_DOUBLE_EQ(image().m_clkCompDig.getPeriod4(), want.getPeriod4());
}

INSTANTIATE_TEST_SUITE_P(Points, ImageInitClocks,
                         ::testing::Values(ClockCase{0, 0, 0, 800e6, 900e6, 1e9},
                                           ClockCase{300, 400, 1000, 800e6, 900e6, 1e9},
                                           ClockCase{0, 400, 0, 500e6, 900e6, 1e9},
                                           ClockCase{-100, 0, 40000, 400e6, 500e6, 40e9}));

struct MarkerCase {
  std::int16_t point31;
  std::int16_t first, second;
};

class ImageInitMarkers : public ImageInitTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(ImageInitMarkers, OneMarkerOfEachPartTakesThePoint) {
  const MarkerCase c = GetParam();
  editEeprom([&](auto& w) {
    putCalib16(w, entry(31, 0), c.point31);
    putCalib16(w, entry(31, 1), static_cast<std::int16_t>(-c.point31));
  });
  image().init(0);
  EXPECT_EQ(image().m_markers[0][0].getCalVal(), c.first);
  EXPECT_EQ(image().m_markers[0][1].getCalVal(), c.second);
  EXPECT_EQ(image().m_markers[1][0].getCalVal(), c.second);  // part 1 has the negation
  EXPECT_EQ(image().m_markers[1][1].getCalVal(), c.first);
  image().init(1);
  for (const auto& part : image().m_markers) {
    for (const auto& m : part) EXPECT_EQ(m.getCalVal(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Point31, ImageInitMarkers,
                         ::testing::Values(MarkerCase{0, 0, 0}, MarkerCase{-5, 5, 0}, MarkerCase{5, 0, 5}));

TEST_F(ImageInitTest, MarkerLevelDacsOnlyAfterRevisionZero) {
  for (const char* rev : {"B", "C"}) {
    start(rev);
    image().init(0);
    const std::size_t levels = trainsTo(0x10A0).size() + trainsTo(0x10A4).size();
    EXPECT_EQ(levels, std::string(rev) == "B" ? 0u : 8u) << rev;  // two words per marker
  }
}

// --- the numbers of one output ---

struct OutputCase {
  std::uint16_t deviceOptions;
  std::uint8_t state;
  bool written;
};

class WriteAmplOffsNumbersTest : public ImageInitTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(WriteAmplOffsNumbersTest, NewOnOffAlgorithmWritesOnlyOutputsThatAreOn) {
  const OutputCase c = GetParam();
  SetDevOpts(c.deviceOptions);
  COutput& out = image().m_output[2];
  out.setOutputState(c.state);
  out.computeAmplOffsNumbers(0xFF);
  ASSERT_NE(out.hardData().attnChange, 0);
  mark();
  image().WriteAmplOffsNumbers(2);
  EXPECT_EQ(trainsTo(0x1004).empty(), !c.written);  // the part-1 control train
  EXPECT_EQ(out.hardData().attnChange == 0, c.written);
  EXPECT_EQ(image().m_failureMark.isSet(), false);
  SetDevOpts(0);
}

INSTANTIATE_TEST_SUITE_P(Options, WriteAmplOffsNumbersTest,
                         ::testing::Values(OutputCase{0, 0, true}, OutputCase{0, 1, true}, OutputCase{1, 0, false},
                                           OutputCase{1, 1, true}));

// --- failures ---

TEST_F(ImageInitTest, FailureInTheMiddleSkipsTheRestAndIsReportedOnce) {
  const _SSCLK_COMPUTE_2_ oneGHz = *image().m_dds.getSettingDDSNb(1);
  ASSERT_NE(oneGHz, _SSCLK_COMPUTE_2_{});
  // The part-1 control train (step 27) fails.
  onAccess = [](const platform::fpga::Access& a) {
    if (a.address == 0x1004) throw std::runtime_error("bus fault");
  };
  testing::internal::CaptureStderr();
  image().init(0);
  const std::string log = testing::internal::GetCapturedStderr();
  onAccess = nullptr;
  EXPECT_NE(log.find("ERR: CImageInstr::init() (line "), std::string::npos) << log;
  EXPECT_NE(log.find("): bus fault.\n"), std::string::npos) << log;
  // Part 0's DDS record is stored again before the failure, part 1's (cleared with
  // the DDS object) is not; the trimmers and the DDS programming are not reached.
  EXPECT_EQ(*image().m_dds.getSettingDDSNb(0), oneGHz);
  EXPECT_EQ(*image().m_dds.getSettingDDSNb(1), _SSCLK_COMPUTE_2_{});
  EXPECT_TRUE(trainsTo(0x100C).empty());
  for (auto s : kPreampStrobes) EXPECT_TRUE(trainsTo(s).empty()) << s;
  EXPECT_TRUE(trainsTo(0x1014).empty());
  EXPECT_TRUE(trainsTo(0x1018).empty());
  EXPECT_TRUE(image().m_failureMark.isSet());
}

TEST_F(ImageInitTest, UnknownExceptionIsLoggedAsSuch) {
  onAccess = [](const platform::fpga::Access& a) {
    if (a.address == 0x1008) throw 7;
  };
  testing::internal::CaptureStderr();
  image().init(0);
  const std::string log = testing::internal::GetCapturedStderr();
  onAccess = nullptr;
  EXPECT_NE(log.find("ERR: CImageInstr::init() (line "), std::string::npos) << log;
  EXPECT_NE(log.find("): unknown exception.\n"), std::string::npos) << log;
  EXPECT_TRUE(trainsTo(0x1014).empty());
}

TEST_F(ImageInitTest, FailedResetAnswersUndefinedErrorOnce) {
  onAccess = [](const platform::fpga::Access& a) {
    if (a.address == 0x100C) throw std::runtime_error("bus fault");
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(send("*RST;:SYST:ERR?"), "-890, undefined error");
  testing::internal::GetCapturedStderr();
  onAccess = nullptr;
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  EXPECT_EQ(send("*RST;:SYST:ERR?"), "0, No error");
}

TEST_F(ImageInitTest, FailedUpdateIsReportedOnceAndLeavesItsRequestsPending) {
  // Every register access of the update fails: the DDS reference of each part (an early
  // step) throws, the later request of part 0 is not reached.
  int faults = 0;
  onAccess = [&faults](const platform::fpga::Access&) {
    ++faults;
    throw std::runtime_error("bus fault");
  };
  instr->updateFlag(0).raise(UPD_DDS_REF);
  instr->updateFlag(0).raise(UPD_PART_TRAIN);
  instr->updateFlag(1).raise(UPD_DDS_REF);
  testing::internal::CaptureStderr();
  instr->updateHw();
  const std::string err = testing::internal::GetCapturedStderr();
  onAccess = nullptr;
  EXPECT_NE(err.find("ERR: CImageInstr::doUpdateHardware() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("): bus fault.\n"), std::string::npos) << err;
  // Each part's call ended with the failure (result 0); its requests stay.
  EXPECT_EQ(faults, 2);
  EXPECT_TRUE(instr->updateFlag(0).isPending(UPD_DDS_REF));
  EXPECT_TRUE(instr->updateFlag(0).isPending(UPD_PART_TRAIN));
  EXPECT_TRUE(instr->updateFlag(1).isPending(UPD_DDS_REF));
  EXPECT_EQ(CLanSyncLock::GetInstance()->GetLanAccLevel(), LAN_ACC_FREE);
  EXPECT_EQ(send(":SYST:ERR?;:SYST:ERR?"), "-890, undefined error;0, No error");
}

// --- the reset commands ---

TEST_F(ImageInitTest, ResetCommandsReturnToThePowerUpSettings) {
  for (const char* reset : {"*RST", ":RES"}) {
    send(":FREQ:RAST 1.5e9;:OUTP ON;:INIT:CONT OFF");
    ASSERT_EQ(send(":FREQ:RAST?;:OUTP?;:INIT:CONT?"), "1.50000000000e+09;ON;OFF") << reset;
    EXPECT_EQ(send(std::string(reset) + ";:FREQ:RAST?;:OUTP?;:INIT:CONT?"), "1.00000000000e+09;OFF;ON") << reset;
    EXPECT_EQ(send(":SYST:ERR?"), "0, No error") << reset;
  }
}

TEST_F(ImageInitTest, ResetRaisesTheStandardWaveRequestsOfBothParts) {
  instr->resetUpdateFlags();
  for (auto& std : image().m_stdWave) std.setUpdateFlags(0);
  // The rebuild masks as the reset leaves them, before the update builds the waves.
  std::array<std::uint8_t, 2> masks{};
  bool looked = false;
  instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) {
    if (std::exchange(looked, true)) return;
    for (std::uint16_t p = 0; p < 2; ++p) masks[p] = image().m_stdWave[p].getUpdateFlags();
  });
  send("*RST");
  instr->setUpdatePassWatcher(nullptr);
  for (std::uint16_t p = 0; p < 2; ++p) {
    const SUPDATE_FLAG f = instr->requestsSinceReset(p);
    EXPECT_NE(f.bytes[0] & 0x10, 0) << p;
    EXPECT_NE(f.bytes[1] & 0x20, 0) << p;
    EXPECT_NE(f.bytes[1] & 0x40, 0) << p;
    EXPECT_EQ(masks[p] & 0x06, 0x06) << p;
  }
}

}  // namespace

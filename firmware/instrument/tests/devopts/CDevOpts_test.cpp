/*
 * Checks how CDevOpts turns the option bytes of the EEPROM, read through the simulated FPGA
 * register window, into memory, digital and board-revision options. Each test writes the words,
 * builds a CDevOpts and calls Init, which returns an error row and prints warnings on standard
 * output. The setters then change the record and, when their flag is true, write it back to the
 * EEPROM; a failed write reverts the record to what the chip holds. The fixture's rig owns the
 * simulated chip, so words and faults set on it carry into Init and into later checks of written
 * words.
 */
#include "firmware/instrument/CDevOpts.h"

#include <gtest/gtest.h>

#include <string>

#include "firmware/hardware/tests/fpga/HwWindowFixture.h"
#include "platform/fpga/eeprom_image.h"

namespace {

class DevOptsTest : public HwWindowTest {
 protected:
  // Bytes 2..5 of the EEPROM: revision letter, suffix, memory option, digital option.
  void setOptionBytes(std::uint8_t rev, std::uint8_t suffix, std::uint8_t mem, std::uint8_t dig) {
    auto w = platform::fpga::blankEeprom();
    // Word 2 holds the revision in its low byte and the suffix in its high byte, and word 4 holds
    // memory low and digital high; for example 'C' (0x43) with suffix 0xFF gives 0xFF43.
    w[2] = static_cast<std::uint16_t>(rev | (suffix << 8));
    w[4] = static_cast<std::uint16_t>(mem | (dig << 8));
    rig.fpga.setEepromWords(w);
  }
  // Runs Init and returns what it printed on standard output (warnings).
  std::string initCapturing(CDevOpts& opts, std::uint16_t* row) {
    testing::internal::CaptureStdout();
    *row = opts.Init();
    return testing::internal::GetCapturedStdout();
  }
};

struct OptionCase {
  const char* name;
  std::uint8_t rev, suffix, mem, dig;
  std::int32_t memOpt;
  std::int32_t digOpt;
  std::uint16_t boardRev;
  std::uint32_t capacity;
};

TEST_F(DevOptsTest, OptionTable) {
  // Revision 'B' gives board 0 with suffix 0xFF or 0 and board 1 with suffix 'A'; 'C' gives 2 and
  // 'D' gives 3. Memory digits '0', '1' and '2' give 16M, 32M and 64M points, and a digital 0xFF
  // gives 0.
  const OptionCase cases[] = {
      {"'B'+0xFF", 'B', 0xFF, '0', '0', 0, 0, 0, 16000000},
      {"'B'+0x00", 'B', 0x00, '1', '1', 1, 1, 0, 32000000},
      {"'B'+'A'", 'B', 'A', '0', 0xFF, 0, 0, 1, 16000000},
      {"'C'", 'C', 0xFF, '2', '1', 2, 1, 2, 64000000},
      {"'D'", 'D', 0xFF, '1', '0', 1, 0, 3, 32000000},
  };
  for (const auto& c : cases) {
    setOptionBytes(c.rev, c.suffix, c.mem, c.dig);
    CDevOpts opts;
    // row starts at 1, so a 0 afterwards shows that Init wrote it.
    std::uint16_t row = 1;
    const std::string out = initCapturing(opts, &row);
    EXPECT_EQ(row, 0) << c.name;
    EXPECT_EQ(out, "") << c.name;
    EXPECT_EQ(opts.GetArbMemOpt(), c.memOpt) << c.name;
    EXPECT_EQ(opts.GetDigDatOpt(), c.digOpt) << c.name;
    EXPECT_EQ(opts.GetMainBoardRev(), c.boardRev) << c.name;
    EXPECT_EQ(opts.GetArbMemCapacity(), c.capacity) << c.name;
  }
}

TEST_F(DevOptsTest, BlankEepromFallsBackWithWarnings) {
  CDevOpts opts;
  // Before Init the revision is MAIN_BOARD_C. A blank EEPROM then drops all three options to 0 and
  // prints warnings that name the defaults.
  EXPECT_EQ(opts.GetMainBoardRev(), CDevOpts::MAIN_BOARD_C);  // before Init
  std::uint16_t row = 1;
  const std::string out = initCapturing(opts, &row);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(opts.GetArbMemOpt(), 0);
  EXPECT_EQ(opts.GetDigDatOpt(), 0);
  EXPECT_EQ(opts.GetMainBoardRev(), 0);
  EXPECT_NE(out.find("WRN: CDevOpts::RdArbMemOptFromEprom() (line "), std::string::npos);
  EXPECT_NE(out.find("): illegal eepromDat='\xFF ' => Set default value: ARBMEM_16M.\n"), std::string::npos);
  EXPECT_NE(out.find("WRN: CDevOpts::GetMainBoardRev() (line "), std::string::npos);
  EXPECT_NE(out.find("=> Set default value: MAIN_BOARD_B.\n"), std::string::npos);
  EXPECT_EQ(out.find("DIG_OPT_NO"), std::string::npos);  // 0xFF reads as '0'
}

TEST_F(DevOptsTest, SettersAndWriteThrough) {
  setOptionBytes('C', 0xFF, '2', '1');
  CDevOpts opts;
  std::uint16_t row = 0;
  initCapturing(opts, &row);
  rig.fpga.clearLog();

  // Neither call writes register 0x1088: asking for the held 2 returns 2, and 5 is refused and
  // also returns 2.
  EXPECT_EQ(opts.SetArbMemOpt(2, true), 2);  // 64M only from the EEPROM
  EXPECT_EQ(opts.GetArbMemOpt(), 2);
  EXPECT_EQ(opts.SetArbMemOpt(5, true), 2);
  EXPECT_TRUE(rig.fpga.writesTo(0x1088).empty());  // nothing written

  EXPECT_EQ(opts.SetDigDatOpt(1, true), 0);  // unchanged, still written
  EXPECT_FALSE(rig.fpga.writesTo(0x1088).empty());
  rig.fpga.clearLog();
  // With the flag false only the in-memory record changes.
  EXPECT_EQ(opts.SetArbMemOpt(1, false), 1);  // record only
  EXPECT_TRUE(rig.fpga.writesTo(0x1088).empty());
  EXPECT_EQ(opts.SetArbMemOpt(0, true), 1);
  EXPECT_EQ(opts.SetDigDatOpt(0, true), 1);
  // After both options are set to 0 with write-through, word 4 holds 0x3030, the digit '0' in both
  // bytes, and the capacity drops to 16000000.
  EXPECT_EQ(rig.fpga.eepromWords()[4], 0x3030);
  EXPECT_EQ(opts.GetArbMemCapacity(), 16000000u);
}

TEST_F(DevOptsTest, FailedOptionWriteRevertsAtOnce) {
  setOptionBytes('C', 0xFF, '0', '0');
  CDevOpts opts;
  std::uint16_t row = 0;
  initCapturing(opts, &row);
  rig.fpga.setEepromFault(platform::fpga::EepromFault::WritesDoNotTake);
  testing::internal::CaptureStderr();
  // Under WritesDoNotTake the record reverts to the stored 0 at once and the store-failed flag is
  // set.
  EXPECT_EQ(opts.SetArbMemOpt(1, true), 1);  // the setter's result stays
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(opts.GetArbMemOpt(), 0);  // back to what the EEPROM holds
  EXPECT_TRUE(opts.LastOptStoreFailed());
  EXPECT_NE(err.find("ERR: CDevOpts::WrArbMemOptToEprom() (line "), std::string::npos);
  EXPECT_NE(err.find("): flash write err.\n"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(opts.SetDigDatOpt(1, true), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(opts.GetDigDatOpt(), 0);
  testing::internal::CaptureStderr();
  // Asking for the value the EEPROM already holds clears the flag even while the fault lasts.
  EXPECT_EQ(opts.SetDigDatOpt(0, true), 0);  // unchanged: the EEPROM already holds it
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opts.LastOptStoreFailed());
  rig.fpga.setEepromFault(platform::fpga::EepromFault::Absent);
  testing::internal::CaptureStderr();
  // With no chip present even this unchanged rewrite sets the flag again; the refused 5 returns 2
  // and clears the flag.
  EXPECT_EQ(opts.SetDigDatOpt(0, true), 0);  // unchanged, but no chip took the rewrite
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(opts.LastOptStoreFailed());
  EXPECT_EQ(opts.SetDigDatOpt(5, true), 2);
  EXPECT_FALSE(opts.LastOptStoreFailed());
  rig.fpga.setEepromFault(platform::fpga::EepromFault::None);
  // Once the fault is removed, 1 is kept and lands in the high byte of word 4.
  EXPECT_EQ(opts.SetDigDatOpt(1, true), 1);
  EXPECT_FALSE(opts.LastOptStoreFailed());
  EXPECT_EQ(opts.GetDigDatOpt(), 1);
  EXPECT_EQ(rig.fpga.eepromWords()[4] >> 8, '1');
}

TEST_F(DevOptsTest, DeadChipReadsAsBlank) {
  setOptionBytes('D', 0xFF, '1', '1');
  // Under the DoStuckHigh fault Init still returns 0, and all three options read 0, the same as
  // with a blank EEPROM.
  rig.fpga.setEepromFault(platform::fpga::EepromFault::DoStuckHigh);
  CDevOpts opts;
  std::uint16_t row = 1;
  testing::internal::CaptureStderr();
  initCapturing(opts, &row);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(row, 0);
  EXPECT_EQ(opts.GetArbMemOpt(), 0);
  EXPECT_EQ(opts.GetDigDatOpt(), 0);
  EXPECT_EQ(opts.GetMainBoardRev(), 0);
}

}  // namespace

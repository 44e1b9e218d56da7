// Factory calibration over SCPI and the front panel: calibration mode, the point, its
// value, the stores into the EEPROM; the application restart time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/instrument/AppState.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

using platform::fpga::EepromFault;

// Calibration tests on top of the command fixture, adding front-panel set and query helpers, a
// reader for single EEPROM bytes and a capture of what one message logs.
class CalibCmdsTest : public CmdsTest {
 protected:
  void TearDown() override {
    // The restart time is set through a free function rather than through the instrument, so it is
    // put back to -1 after each test; otherwise the 30 set in ApplicationRestartTime could reach a
    // later test.
    SetAppRestartTime(-1);
    CmdsTest::TearDown();
  }
  // One front-panel setting with one value: the row it left.
  std::uint16_t panelSet(std::uint16_t id, _ALL_TYPE_ value) {
    S_SetAttArgs set;
    set.cmdId = id;
    // values points at the by-value parameter, which lives until SetAttribute returns.
    set.values = &value;
    set.count = 1;
    // Returns the instrument's row for the setting, 0 when accepted; the tests compare it with 18
    // for values outside the list.
    return instr->SetAttribute(&set, true);
  }
  // One front-panel query: its first answer value.
  S_GenAtt panelGet(std::uint16_t id) {
    S_GenAtt att;
    S_GetAttArgs get;
    get.cmdId = id;
    get.atts = &att;
    get.nAtts = 1;
    // With nAtts at 1 only att is filled, and its Tag() shows which type the instrument answered
    // with.
    instr->GetAttribute(&get, 0xFFFF);
    return att;
  }
  static _ALL_TYPE_ u8(std::uint8_t v) {
    _ALL_TYPE_ a{};
    a.ucVal = v;
    return a;
  }
  // The EEPROM byte at a byte address of the driver: an even address is the low byte of
  // the chip word it numbers, the odd address after it that word's high byte.
  std::uint8_t eepromByte(std::uint16_t address) const {
    // Worked example: address 115 masks to 114 and returns the high byte of eepromWords()[114];
    // address 116 stays 116 and returns the low byte of eepromWords()[116], so bytes 115 and 116
    // come from two different words.
    const std::uint16_t w = rig.fpga.eepromWords()[address & ~1u];
    return static_cast<std::uint8_t>((address & 1) != 0 ? w >> 8 : w & 0xFF);
  }
  std::string logOf(const std::string& msg) {
    // Both streams are captured so the search finds a message whichever of the two the firmware
    // logged it to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    send(msg);
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  }
};

TEST_F(CalibCmdsTest, ValueAndStoreNeedCalibrationMode) {
  // The raster is changed first so the end can show that the stray OFF does not return it to 1e9
  // the way leaving calibration mode does.
  send(":FREQ:RAST 1.2e9");
  instr->resetUpdateFlags();
  const std::string log = logOf(":CAL:VAL 5;:CAL:STOR 1;:CAL:STOR 0;:CAL:SEC OFF");
  // Three rows for four commands: VAL and both STORs are refused, while the OFF gives none.
  EXPECT_EQ(errors(), codes({30, 30, 30}));
  EXPECT_EQ(log.find("INF: CInstrument::doCommand()"), std::string::npos);
  // A stray OFF outside calibration mode keeps every setting.
  EXPECT_EQ(send(":CAL:SEC?;:FREQ:RAST?"), "OFF;1.20000000000e+09");
  EXPECT_EQ(show(flags()), "");
}

TEST_F(CalibCmdsTest, EnteringSelectsPointOneOnChannelOne) {
  // Starting on user channel 3 makes the entry's switch to channel 1 visible; a return of 2 stops
  // the test.
  ASSERT_NE(img().setActiveChannel(3), 2);
  EXPECT_EQ(send(":CAL:SEC ON;:CAL:SEC?;:CAL:SET?"), "ON;1");
  EXPECT_EQ(img().getUserActiveChannel(), 1);
  EXPECT_EQ(show(flags()), "0:2.02");
  EXPECT_EQ(send(":CAL:SET 5;:CAL:SET?"), "5");
  // Points 0 and 68 both give row 17, the data-out-of-range row, and the point stays at 5.
  for (const char* refused : {":CAL:SET 0", ":CAL:SET 68"}) {
    send(refused);
    EXPECT_EQ(errors(), codes({17})) << refused;
  }
  EXPECT_EQ(send(":CAL:SET?"), "5");
}

TEST_F(CalibCmdsTest, PointsOfPartZeroAreFlaggedThereWhicheverPartIsActive) {
  send(":CAL:SEC ON");
  ASSERT_NE(img().setActiveChannel(3), 2);  // part 1
  const struct {
    std::uint16_t point;
    const char* requests;
  } cases[] = {{31, "1:2.02"}, {32, "0:2.02"}, {34, "0:2.02"}, {36, "0:2.02"}, {37, "1:2.02"}, {37, ""}};
  for (const auto& c : cases) {
    instr->resetUpdateFlags();
    send(":CAL:SET " + std::to_string(c.point));
    EXPECT_EQ(show(flags()), c.requests) << c.point;
  }
  // Outside calibration mode a new point raises nothing.
  send(":CAL:SEC OFF");
  instr->resetUpdateFlags();
  send(":CAL:SET 33");
  EXPECT_EQ(show(flags()), "");
  // Unlike VAL and STOR, SET is accepted outside calibration mode.
  EXPECT_EQ(errors(), std::vector<int>{});
}

TEST_F(CalibCmdsTest, FrontPanelSecureTakesZeroOrOne) {
  EXPECT_EQ(panelSet(1338, u8(1)), 0);
  // 2 is refused with row 18, and the status stays at the 1 accepted before it.
  EXPECT_EQ(panelSet(1338, u8(2)), 18);
  EXPECT_EQ(img().m_calib.getStatus(), 1);
  EXPECT_EQ(panelGet(1338).Value<std::uint8_t>(), 1);
  EXPECT_EQ(panelSet(1339, u16(5)), 0);
  const S_GenAtt point = panelGet(1339);
  // The point is answered as a 16-bit value.
  EXPECT_EQ(point.Tag(), kGenAttU16);
  EXPECT_EQ(point.Value<std::uint16_t>(), 5);
  EXPECT_EQ(panelSet(1341, u8(2)), 18);
}

TEST_F(CalibCmdsTest, ValueIsRangeCheckedAndStoredPointByPoint) {
  send(":CAL:SEC ON;:CAL:SET 19");
  // -200 is accepted and 300 is refused; the refused value leaves -200 in place.
  EXPECT_EQ(send(":CAL:VAL -200;:CAL:VAL?"), "-200");
  send(":CAL:VAL 300");
  EXPECT_EQ(errors(), codes({17}));
  EXPECT_EQ(send(":CAL:VAL?"), "-200");

  // Point 19 of part 0 lies at bytes 115 and 116, the low byte first.
  const std::string log = logOf(":CAL:STOR 0");
  EXPECT_EQ(errors(), std::vector<int>{});
  // -200 as a 16-bit two's complement word is 0xFF38, so its low byte 0x38 is at 115 and 0xFF is
  // at 116.
  EXPECT_EQ(eepromByte(115), 0x38);
  EXPECT_EQ(eepromByte(116), 0xFF);
  EXPECT_NE(log.find("INF: CInstrument::doCommand() (line "), std::string::npos);
  EXPECT_NE(log.find("calibration point 19 of firmware channel 1 stored: -200.\n"), std::string::npos);

  // Leaving calibration mode re-initialises and reads the stored values back.
  send(":CAL:VAL 100");
  send(":FREQ:RAST 1.2e9");
  instr->resetUpdateFlags();
  // Leaving calibration mode returns the raster to 1e9 and requests UPD_STD_WAVE in both parts.
  EXPECT_EQ(send(":CAL:SEC OFF;:CAL:SEC?;:FREQ:RAST?"), "OFF;1.00000000000e+09");
  EXPECT_TRUE(instr->requestsSinceReset(0).isPending(UPD_STD_WAVE));
  EXPECT_TRUE(instr->requestsSinceReset(1).isPending(UPD_STD_WAVE));
  EXPECT_EQ(send(":CAL:SEC ON;:CAL:SET 19;:CAL:VAL?"), "-200");
}

TEST_F(CalibCmdsTest, StoringAllValuesSplitsTheMarkerCalibration) {
  const struct {
    std::int16_t value;
    std::int16_t first;
    std::int16_t second;
  } cases[] = {{-5, 5, 0}, {0, 0, 0}, {5, 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    start("C");
    send(":CAL:SEC ON;:CAL:SET 31");
    ASSERT_NE(img().setActiveChannel(1), 2);
    send(":CAL:VAL " + std::to_string(c.value));
    ASSERT_NE(img().setActiveChannel(3), 2);
    send(":CAL:VAL " + std::to_string(-c.value));
    for (auto& part : img().m_markers) {
      // Setting 99 in every marker shows that the store writes both markers of both parts, zeros
      // included.
      for (CControlBits& m : part) m.setCalVal(99);
    }
    const std::string log = logOf(":CAL:STOR 1");
    EXPECT_EQ(errors(), std::vector<int>{});
    EXPECT_NE(log.find("calibration block stored"), std::string::npos);
    EXPECT_EQ(img().m_markers[0][0].getCalVal(), c.first);
    EXPECT_EQ(img().m_markers[0][1].getCalVal(), c.second);
    EXPECT_EQ(img().m_markers[1][0].getCalVal(), c.second);  // part 1 got the negated value
    EXPECT_EQ(img().m_markers[1][1].getCalVal(), c.first);
  }
}

TEST_F(CalibCmdsTest, StoresTheEepromRefusesGiveDeviceError) {
  send(":CAL:SEC ON;:CAL:SET 31;:CAL:VAL 7");
  for (auto& part : img().m_markers) {
    for (CControlBits& m : part) m.setCalVal(3);
  }
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  for (const char* store : {":CAL:STOR 1", ":CAL:STOR 0"}) {
    const std::string log = logOf(store);
    // Each failing store gives row 19 and logs an error from CCalib, with no doCommand info line.
    EXPECT_EQ(errors(), codes({19})) << store;
    EXPECT_NE(log.find("ERR: CCalib::"), std::string::npos) << store;
    EXPECT_EQ(log.find("INF: CInstrument::doCommand()"), std::string::npos) << store;
  }
  // The failed STOR 1 leaves the markers at 3 instead of splitting the 7 into them.
  for (const auto& part : img().m_markers) {
    for (const CControlBits& m : part) EXPECT_EQ(m.getCalVal(), 3);
  }
}

TEST_F(CalibCmdsTest, ApplicationRestartTime) {
  // 30 goes in lVal, the signed 32-bit member that the kGenAttS32 tag of the answer matches.
  EXPECT_EQ(panelSet(1342, [] {
              _ALL_TYPE_ a{};
              a.lVal = 30;
              return a;
            }()),
            0);
  const S_GenAtt left = panelGet(1342);
  EXPECT_EQ(left.Tag(), kGenAttS32);
  EXPECT_EQ(left.Value<std::int32_t>(), 30);
  // A restart time set over SCPI is read back through the front-panel id.
  send(":REST:APP -1");
  EXPECT_EQ(panelGet(1342).Value<std::int32_t>(), -1);
}

}  // namespace
}  // namespace cmds_test

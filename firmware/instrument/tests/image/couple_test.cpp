// The channel coupling and the inter-instrument coupling: value checks, the hardware
// offset of the coupled parts, the roles and the status, synchronisation on and off on
// the image, and the records for the partner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/CCouple.h"
#include "firmware/instrument/CXInstCouple.h"
#include "firmware/instrument/fastCmd.h"
#include "firmware/instrument/tests/ImageTrace.h"
#include "firmware/instrument/tests/RecordingLink.h"
#include "firmware/waveunits/CArbWaveBase.h"

namespace {

// An executor is there: the offset limits follow its memory capacity.
class CoupleImageTest : public image_trace::ImageTraceTest {
 protected:
  std::uint16_t cs0d6() const { return rig.fpga.slot(0x1800) & 0x40; }
};

// --- channel coupling ---

TEST_F(CoupleImageTest, CCoupleValueChecks) {
  CCouple c(0);
  EXPECT_EQ(c.setState(1), 1);
  EXPECT_EQ(c.setState(1), 0);
  EXPECT_EQ(c.setState(2), 2);
  EXPECT_EQ(c.setSkew(3.6e-9), 1);
  EXPECT_EQ(c.setSkew(3.6e-9), 0);
  EXPECT_EQ(c.setSkew(-3.6e-9), 1);
  EXPECT_EQ(c.setSkew(3.7e-9), 2);
  EXPECT_EQ(c.setSkew(-3.7e-9), 2);
  const auto cap = static_cast<std::int32_t>(CArbWaveBase::GetArbMemCapacity());
  EXPECT_EQ(c.setOffset(-cap), 1);
  EXPECT_EQ(c.setOffset(cap + 1), 2);
  EXPECT_EQ(c.getOffset(), -cap);
  EXPECT_EQ(c.setOffset(-cap), 0);
  EXPECT_EQ(c.setOffset(16), 1);
  EXPECT_EQ(c.getPrevOffset(), -cap);
}

TEST_F(CoupleImageTest, CCoupleInitWithThreeKeepsEverything) {
  CCouple c(0);
  c.setState(1);
  c.setSkew(1e-9);
  c.setSkewCalib(-7);
  c.setOffset(100);
  c.setHWOffset();
  c.init(3);
  EXPECT_EQ(c.getState(), 1);
  EXPECT_EQ(c.getSkewCalib(), -7);
  EXPECT_EQ(c.getStartAddOffs(), -96);
  c.init(1);
  EXPECT_EQ(c.getState(), 0);
  EXPECT_EQ(c.getOffset(), 0);
  EXPECT_EQ(c.getSKew(), 0.0);
  EXPECT_EQ(c.getSkewCalib(), 0);
  EXPECT_EQ(c.getStartAddOffs(), 0);
  EXPECT_EQ(c.getRealfastNb(), 0);
}

struct HwOffsetCase {
  std::int32_t offset;
  std::int32_t startAddOffs;
  std::int16_t fine;
  std::uint16_t result;
};

class CCoupleHwOffset : public CoupleImageTest, public ::testing::WithParamInterface<HwOffsetCase> {};

TEST_P(CCoupleHwOffset, FromOffsetZero) {
  const HwOffsetCase c = GetParam();
  CCouple couple(0);
  ASSERT_EQ(couple.setOffset(c.offset), 1);
  EXPECT_EQ(couple.setHWOffset(), c.result);
  EXPECT_EQ(couple.getStartAddOffs(), c.startAddOffs);
  EXPECT_EQ(couple.getRealfastNb(), c.fine);
  EXPECT_EQ(couple.getFastOffsNb(), c.fine);
}

INSTANTIATE_TEST_SUITE_P(Examples, CCoupleHwOffset,
                         ::testing::Values(HwOffsetCase{40, 0, -10, 2}, HwOffsetCase{100, -96, -1, 1},
                                           HwOffsetCase{-88, 80, 2, 1}, HwOffsetCase{88, -96, 2, 1}));

TEST_F(CoupleImageTest, CCoupleFinePathMovesRelativeToThePositionNowApplied) {
  CCouple c(0);
  ASSERT_EQ(c.setOffset(40), 1);
  ASSERT_EQ(c.setHWOffset(), 2);  // n = -10
  ASSERT_EQ(c.setOffset(-20), 1);  // sum with the previous 40 is 20: fine path
  EXPECT_EQ(c.setHWOffset(), 2);
  EXPECT_EQ(c.getRealfastNb(), 5);
  EXPECT_EQ(c.getFastOffsNb(), 15);
  EXPECT_EQ(c.getStartAddOffs(), 0);
}

TEST_F(CoupleImageTest, CCoupleFinePositionBeyondSixteenBitsTakesTheCoarsePath) {
  CCouple c(0);
  ASSERT_EQ(c.setOffset(100000), 1);
  ASSERT_EQ(c.setHWOffset(), 1);
  EXPECT_EQ(c.getStartAddOffs(), -100000);
  // The sum with the previous offset is 0, but the fine position (50000) does not fit.
  ASSERT_EQ(c.setOffset(-100000), 1);
  EXPECT_EQ(c.setHWOffset(), 1);
  EXPECT_EQ(c.getStartAddOffs(), 100000);
  EXPECT_EQ(c.getRealfastNb(), 0);
  EXPECT_EQ(c.getFastOffsNb(), 0);
}

// --- inter-instrument coupling ---

using coupling_state::RecordingLink;

TEST(CXInstCouple, ValueChecks) {
  CXInstCouple x(0);
  EXPECT_EQ(x.setSkew(-5.6e-9), 1);
  EXPECT_EQ(x.setSkew(-5.7e-9), 2);
  EXPECT_EQ(x.setSkew(5.7e-9), 2);
  EXPECT_EQ(x.setMode(3), 1);
  EXPECT_EQ(x.setMode(3), 0);
  EXPECT_EQ(x.setMode(4), 2);
  EXPECT_EQ(x.getMode(), 3);
}

struct RoleCase {
  std::uint16_t mode;
  std::uint16_t origin;
  std::uint16_t state;
  std::uint16_t result;
  std::uint16_t modeAfter;
};

class CXInstCoupleRoles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(CXInstCoupleRoles, SetState) {
  const RoleCase c = GetParam();
  CXInstCouple x(0);
  x.setMode(c.mode);
  EXPECT_EQ(x.setState(c.state, c.origin), c.result);
  EXPECT_EQ(x.getMode(), c.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, CXInstCoupleRoles,
                         ::testing::Values(RoleCase{1, 0, 1, 5, 1},   // a slave refuses SCPI
                                           RoleCase{1, 4, 1, 5, 1},   // and the front panel
                                           RoleCase{1, 2, 1, 1, 1},   // but takes the link
                                           RoleCase{0, 2, 1, 1, 1},   // a master made slave
                                           RoleCase{0, 5, 0, 0, 0},   // unchanged
                                           RoleCase{0, 0, 1, 1, 0},   // master from SCPI
                                           RoleCase{0, 0, 2, 2, 0},   // invalid
                                           RoleCase{0, 3, 7, 2, 0},   // invalid from the link
                                           RoleCase{2, 0, 1, 1, 2},   // multi-instrument roles
                                           RoleCase{3, 5, 1, 1, 3}));

TEST(CXInstCouple, SendsRecordsOnlyWithALinkAndAnId) {
  CXInstCouple x(0);
  RecordingLink link;
  x.sendIntCmd(1584, -1e-9, 2);  // no link yet
  x.setLink(&link);
  x.sendIntCmd(0, 1.0, 2);
  x.sendIntCmd(1584, -1e-9, 2);
  ASSERT_EQ(link.records.size(), 1u);
  const std::uint8_t* r = link.records[0].raw;
  EXPECT_EQ(r[0], 0x30);  // 1584 little-endian
  EXPECT_EQ(r[1], 0x06);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 2);
  double v = 0;
  std::memcpy(&v, r + 4, sizeof v);
  EXPECT_EQ(v, -1e-9);
  x.init(0);  // the link goes with an initialisation
  EXPECT_EQ(x.link(), nullptr);
  x.setLink(&link);
  x.init(3);
  EXPECT_EQ(x.link(), &link);
}

TEST(CXInstCouple, SynchronisationRequestRecord) {
  struct Case {
    std::uint16_t mode;
    std::uint16_t origin;  // a master is switched on by its user, a slave by its partner
    std::uint8_t flag;
  };
  for (const Case c : {Case{0, 0, 2}, Case{1, 2, 5}}) {
    CXInstCouple x(0);
    RecordingLink link;
    x.setMode(c.mode);
    ASSERT_EQ(x.setState(1, c.origin), 1);
    x.setLink(&link);
    EXPECT_EQ(x.initiateSynch(nullptr), 0);
    ASSERT_EQ(link.records.size(), 1u) << c.mode;
    const std::vector<std::uint8_t> want = {0xDF, 0x05, 0, c.flag, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(link.records[0].raw, link.records[0].raw + 8), want) << c.mode;
  }
}

TEST(CXInstCouple, TakesTheRegisteredLinkAgainAfterAnInitialisation) {
  CXInstCouple x(0);
  x.setState(1, 0);
  EXPECT_EQ(x.initiateSynch(nullptr), -1);  // no link exists
  RecordingLink link;
  ICouplingLink::registerInstance(&link);
  EXPECT_EQ(x.initiateSynch(nullptr), 0);
  EXPECT_EQ(x.link(), &link);
  x.init(0);
  EXPECT_EQ(x.link(), nullptr);
  x.initComm();
  EXPECT_EQ(x.link(), &link);
  // A link whose port is not open reaches nobody.
  link.open = false;
  EXPECT_EQ(x.initiateSynch(nullptr), -1);
  ICouplingLink::registerInstance(nullptr);
  EXPECT_EQ(link.records.size(), 1u);
}

TEST(CXInstCouple, PreparedRecordsNeedARecordAnIdAndALink) {
  CXInstCouple x(0);
  RecordingLink link;
  fastCmd_t rec;
  rec.setId(1510);
  rec.setFlag(2);
  x.sendIntCmd(&rec);  // no link
  x.setLink(&link);
  x.sendIntCmd(nullptr);
  fastCmd_t none;
  x.sendIntCmd(&none);
  x.sendIntCmd(&rec);
  ASSERT_EQ(link.records.size(), 1u);
  EXPECT_TRUE(std::equal(rec.raw, rec.raw + fastCmd_t::kSize, link.records[0].raw));
}

// --- on the image ---

TEST_F(CoupleImageTest, InitialisationResetsBothAndKeepsTheSkewCalibration) {
  image().m_couple.setState(1);
  image().m_xInstCouple.setMode(2);
  image().m_xInstCouple.setState(1, 0);
  image().init(0);
  EXPECT_EQ(image().m_couple.getState(), 0);
  EXPECT_EQ(image().m_xInstCouple.getMode(), 0);
  EXPECT_EQ(image().m_xInstCouple.getStatus(), 0);
  EXPECT_EQ(image().m_couple.getSkewCalib(), image().calib().getCalibValues(3, 33));  // point 34
  EXPECT_NE(image().m_couple.getSkewCalib(), 0);
  image().init(1);  // the calibration step resets the values and does not set the point
  EXPECT_EQ(image().m_couple.getSkewCalib(), 0);
}

TEST_F(CoupleImageTest, StatusFollowsTheSynchronisation) {
  CXInstCouple& x = image().m_xInstCouple;
  ASSERT_EQ(x.setState(1, 0), 1);
  EXPECT_EQ(x.getStatus(), 0);  // a master before synchronisation
  x.turnOnDevicesSynch(&image());
  EXPECT_EQ(x.getStatus(), 1);
  EXPECT_EQ(image().m_settings.getMustUpSclk(0), 1);
  EXPECT_EQ(image().m_settings.getMustUpRef(1), 1);
  x.setSetDeviceSituationFlag(4);
  x.setReceiveEnableCmdFlag(1);
  x.turnOffDevicesSynch(&image());
  EXPECT_EQ(x.getStatus(), 0);
  EXPECT_EQ(x.getSetDeviceSituationFlag(), 0);
  EXPECT_EQ(x.getReceiveEnableCmdFlag(), 0);
  // Multi-instrument roles: status from the state alone.
  ASSERT_EQ(x.setMode(2), 1);
  EXPECT_EQ(x.getStatus(), 3);
  ASSERT_EQ(x.setMode(3), 1);
  EXPECT_EQ(x.getStatus(), 4);
}

TEST_F(CoupleImageTest, SynchronisationOffInAMultiRoleLeavesNoSynchronisedMaster) {
  CXInstCouple& x = image().m_xInstCouple;
  x.setMode(2);
  x.setState(1, 0);
  x.turnOnDevicesSynch(&image());
  x.setState(0, 0);
  x.turnOffDevicesSynch(&image());
  EXPECT_EQ(x.getMode(), 2);  // the role is kept
  x.setMode(0);
  x.setState(1, 0);
  EXPECT_EQ(x.getStatus(), 0);
}

TEST_F(CoupleImageTest, ChannelCouplingDuringSynchronisation) {
  CXInstCouple& x = image().m_xInstCouple;
  x.setMode(3);
  x.setState(1, 0);
  image().m_settings.setMustUpSclk(0, 0);
  // Off before: switched on with the coupling bit of part 1, and back off.
  x.turnOnDevicesSynch(&image());
  EXPECT_EQ(image().m_couple.getState(), 1);
  EXPECT_NE(cs0d6(), 0);
  EXPECT_EQ(image().m_settings.getMustUpSclk(0), 0);  // multi-instrument roles: no clock rewrite
  x.turnOffDevicesSynch(&image());
  EXPECT_EQ(image().m_couple.getState(), 0);
  EXPECT_EQ(cs0d6(), 0);
  // On before: stays on.
  image().m_couple.setState(1);
  x.turnOnDevicesSynch(&image());
  x.turnOffDevicesSynch(&image());
  EXPECT_EQ(image().m_couple.getState(), 1);
}

TEST_F(CoupleImageTest, ExecutorReadsTheCouplingObjects) {
  image().m_couple.setState(1);
  ASSERT_EQ(image().setActiveChannel(3), 1);
  send(":FREQ:RAST 1.2e9");
  // Coupled parts: part 0 takes the setting for both.
  EXPECT_EQ(image().m_sampleClock.getSclkVal(0), 1.2e9);
  EXPECT_EQ(image().m_sampleClock.getSclkVal(1), 1e9);
  EXPECT_EQ(send(":FREQ:RAST?"), "1.20000000000e+09");
  // A synchronised slave refuses settings from SCPI.
  image().m_xInstCouple.setMode(1);
  image().m_xInstCouple.setState(1, 2);
  image().m_xInstCouple.turnOnDevicesSynch(&image());
  ASSERT_EQ(image().m_xInstCouple.getStatus(), 2);
  EXPECT_EQ(send(":FREQ:RAST 1.1e9;:SYST:ERR?"), "-221, Settings conflict");
}

// The settings a master sends its new slave: ids in their order, flag 3, each value in its
// own width, the generator units' parameters as the units give them; last 1507 with flag
// 2. A slave sends no dump.
TEST_F(CoupleImageTest, SynchronisationDumpOfAMaster) {
  CImageInstr& img = image();
  send(":FREQ:RAST 1.1e9;:FREQ 2e6;:FUNC:MODE USER");
  CXInstCouple& x = img.m_xInstCouple;
  RecordingLink link;
  x.setLink(&link);
  const auto dump = [&] {
    link.records.clear();
    x.setState(1, 0);
    x.turnOnDevicesSynch(&img);
    x.turnOffDevicesSynch(&img);
    x.setState(0, 0);
    return link.records;
  };
  struct Unit {
    std::uint16_t mode, first, last, extra;
  };
  const Unit units[] = {{4, 1542, 1548, 1550}, {5, 1570, 1583, 0}, {6, 1586, 1595, 0}};
  const auto wantIds = [&] {
    std::vector<std::uint16_t> want = {1510, 1511, 1521, 1522, 1526, 1527, 1537, 1541};
    for (const Unit& u : units) {
      for (std::uint16_t id = u.first; id <= u.last; ++id) want.push_back(id);
      if (u.extra != 0) want.push_back(u.extra);
    }
    want.insert(want.end(), {1519, 1508, 1507});
    return want;
  };
  const auto bytesOf = [](const fastCmd_t& r) { return std::vector<std::uint8_t>(r.value(0), r.value(0) + 8); };
  const auto of = [](const auto& v) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
    std::vector<std::uint8_t> out(8, 0);
    std::copy(b, b + sizeof v, out.begin());
    return out;
  };

  const std::vector<fastCmd_t> all = dump();
  const std::vector<std::uint16_t> want = wantIds();
  ASSERT_EQ(all.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(all[i].id(), want[i]) << i;
    EXPECT_EQ(all[i].flag(), want[i] == 1507 ? 2 : 3) << want[i];
  }
  EXPECT_EQ(bytesOf(all[0]), of(1.1e9));
  EXPECT_EQ(bytesOf(all[1]), of(2e6));
  const COperatingMode& om = img.m_operatingMode[0];
  EXPECT_EQ(bytesOf(all[2]), of(static_cast<std::uint32_t>(img.m_arm[0].getSource())));
  EXPECT_EQ(bytesOf(all[3]), of(static_cast<std::uint32_t>(om.getSource())));
  EXPECT_EQ(bytesOf(all[4]), of(static_cast<std::uint32_t>(om.getInitContState())));
  EXPECT_EQ(bytesOf(all[5]), of(static_cast<std::uint32_t>(om.getGateState())));
  EXPECT_EQ(bytesOf(all[6]), of(static_cast<std::uint32_t>(img.m_seqInf[0].getAdvanceMode())));
  EXPECT_EQ(bytesOf(all[7]), of(static_cast<std::uint32_t>(img.m_advSeqInf[0].getAdvanceMode())));
  EXPECT_EQ(bytesOf(all[want.size() - 3]), of(static_cast<std::uint32_t>(om.getGUIRunMode())));
  EXPECT_EQ(bytesOf(all[want.size() - 2]), of(std::uint16_t{1}));  // USER
  // Each unit parameter as GetParam wrote it into a zeroed value.
  for (std::size_t i = 8; i < want.size() - 3; ++i) {
    const std::uint16_t id = want[i];
    const std::uint16_t mode = id < 1570 ? 4 : id < 1586 ? 5 : 6;
    _ALL_TYPE_ v{};
    ASSERT_EQ(img.generatorUnit(mode, 0).GetParam(1, id, &v), 0) << id;
    EXPECT_EQ(bytesOf(all[i]), of(v)) << id;
  }

  // A slave sends no dump.
  link.records.clear();
  x.setMode(1);
  x.setState(1, 2);
  x.turnOnDevicesSynch(&img);
  EXPECT_TRUE(link.records.empty());
  x.turnOffDevicesSynch(&img);
}

}  // namespace

// Built-in user waveforms (shape and cycle count of the active channel) and the user's
// download settings (mode and wave resolution): requests, rows and answers.
#include <memory>
#include <string>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, UserWaveTable) {
  // User channel 1 is channel-in-part 1 of part 0; channel 4 channel-in-part 0 of part 1.
  const SettingCase cases[] = {
      {1, ":FUNC:SHAP:USER SQU16", {}, "0:2.01", ":FUNC:SHAP:USER?", "SQU16"},
      // Every accepted shape counts as a change, the one already set included.
      {1, ":FUNC:SHAP:USER SIN", {}, "0:2.01", ":FUNC:SHAP:USER?", "SIN"},
      {3, ":FUNC:SHAP:USER TRI", {}, "1:2.01", ":FUNC:SHAP:USER?", "TRI"},
      {4, ":FUNC:SHAP:USER DC", {}, "1:2.01", ":FUNC:SHAP:USER?", "DC"},
      {2, ":FUNC:SHAP:USER:CYCL 4", {}, "0:2.01", ":FUNC:SHAP:USER:CYCL?", "4"},
      {1, ":FUNC:SHAP:USER:CYCL 1000", {}, "0:2.01", ":FUNC:SHAP:USER:CYCL?", "1000"},
      {1, ":FUNC:SHAP:USER:CYCL 1", {}, "", ":FUNC:SHAP:USER:CYCL?", "1"},
      {1, ":FUNC:SHAP:USER:CYCL 1001", {17}, "", ":FUNC:SHAP:USER:CYCL?", "1"},
      {4, ":FUNC:SHAP:USER:CYCL 0", {17}, "", ":FUNC:SHAP:USER:CYCL?", "1"},
      // The download settings raise nothing.
      {1, ":TRAC:MODE ZER", {}, "", ":TRAC:MODE?", "ZER"},
      {3, ":TRAC:MODE COMB", {}, "", ":TRAC:MODE?", "COMB"},
      {1, ":TRAC:MODE DUPL", {}, "", ":TRAC:MODE?", "DUPL"},
      {1, ":FORM:ARB:RES 2P", {}, "", ":FORM:ARB:RES?", "2P"},
      {1, ":FORM:ARB:RES 1P", {}, "", ":FORM:ARB:RES?", "1P"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, UserShapeReachesTheChannelOfItsPart) {
  img().setActiveChannel(4);
  send(":FUNC:SHAP:USER SQU4;:FUNC:SHAP:USER:CYCL 7");
  EXPECT_EQ(img().m_userWave[1].getActiveWaveShape(0), 4);
  EXPECT_EQ(img().m_userWave[1].getCycle(0), 7);
  EXPECT_EQ(img().m_userWave[1].getWaveShapePtr(0), &img().m_userSquare4);
  // The other channel of the part and part 0 keep their power-up sine.
  EXPECT_EQ(img().m_userWave[1].getWaveShapePtr(1), &img().m_userSine);
  EXPECT_EQ(img().m_userWave[0].getWaveShapePtr(0), &img().m_userSine);
  EXPECT_EQ(img().m_userWave[0].getWaveShapePtr(1), &img().m_userSine);
  EXPECT_EQ(img().m_userWave[0].getCycle(1), 1);
}

TEST_F(CmdsTest, UserWaveRecordsWithoutText) {
  // Number 8 has no keyword: accepted, and the channel plays the sine.
  send(":FUNC:SHAP:USER SQU");
  instr->resetUpdateFlags();
  run(1062, u16(8));
  EXPECT_EQ(errors(), codes({}));
  EXPECT_EQ(show(flags()), show(bits("0:2.01")));
  EXPECT_EQ(img().m_userWave[0].getActiveWaveShape(1), 8);
  EXPECT_EQ(img().m_userWave[0].getWaveShapePtr(1), &img().m_userSine);
  instr->resetUpdateFlags();
  struct Refused {
    std::uint16_t id, value, row;
  };
  for (const Refused& r : {Refused{1062, 9, 17}, Refused{1218, 4, 18}, Refused{1001, 2, 18}}) {
    SCOPED_TRACE(r.id);
    run(r.id, u16(r.value));
    EXPECT_EQ(errors(), codes({r.row}));
  }
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(img().m_userWave[0].getActiveWaveShape(1), 8);
  EXPECT_EQ(img().m_userExtWave.getUserDownloadMode(), 1u);
  EXPECT_EQ(img().m_userExtWave.GetWaveResolution(), 0u);
}

TEST(UserShapeObjects, NumbersGiveTheUserSet) {
  const auto owned = std::make_unique<CImageInstr>();  // large: kept off the stack
  CImageInstr& img = *owned;
  CArbWaveBase* const want[] = {&img.m_userSine,     &img.m_userTriangle, &img.m_userSquare,  &img.m_userSine4,
                                &img.m_userSquare4,  &img.m_userSquare16, &img.m_userSquare2, &img.m_userDc,
                                &img.m_userSine,     &img.m_userSine};
  const std::uint16_t numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFFFF};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    EXPECT_EQ(img.setUserActiveWavePtr(numbers[i]), want[i]) << numbers[i];
  }
  EXPECT_NE(img.setUserActiveWavePtr(0), img.setActiveWavePtr(0));  // a set of its own
}

}  // namespace
}  // namespace cmds_test

// The wave-composer commands: each setting and its row, the composition step of
// :COMP:UPDate with its count and its requests, and the mode word of a start.
#include <gtest/gtest.h>

#include <string>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/tests/CDwlAdapterPeer.h"

namespace cmds_test {
namespace {

class ComposerCmdsTest : public CmdsTest {
 protected:
  CWaveComposer& composer(int part) { return img().m_wavCmpsr[part]; }
};

const SettingCase kSettings[] = {
    {1, ":COMP:SHAP TRI", {}, "", ":COMP:SHAP?", "TRI"},
    {2, ":COMP:SHAP SQU", {}, "", ":COMP:SHAP?", "SQU"},
    {3, ":COMP:SHAP NOIS", {}, "", ":COMP:SHAP?", "NOIS"},
    {1, ":COMP:POINT 192", {}, "", ":COMP:POINT?", "192"},
    {1, ":COMP:POINT 200", {18}, "", ":COMP:POINT?", "1024"},
    {1, ":COMP:POINT 40000000", {18}, "", ":COMP:POINT?", "1024"},
    {1, ":COMP:DAC:LOW -100", {}, "", ":COMP:DAC:LOW?", "-100"},
    {2, ":COMP:DAC:HIGH 9000", {18}, "", ":COMP:DAC:HIGH?", "8191"},
    {4, ":COMP:DAC:HIGH 100", {}, "", ":COMP:DAC:HIGH?", "100"},
    {1, ":COMP:SIN:CYCL 5", {}, "", ":COMP:SIN:CYCL?", "5"},
    {1, ":COMP:SIN:CYCL 0", {18}, "", ":COMP:SIN:CYCL?", "1"},
    {1, ":COMP:SIN:PHAS 725", {}, "", ":COMP:SIN:PHAS?", "5"},
    {2, ":COMP:SQU:CYCL 3", {}, "", ":COMP:SQU:CYCL?", "3"},
    {1, ":COMP:SQU:DCYC 101", {18}, "", ":COMP:SQU:DCYC?", "50"},
    {1, ":COMP:SQU:DCYC 20", {}, "", ":COMP:SQU:DCYC?", "20"},
    {1, ":COMP:TRI:CYCL 7", {}, "", ":COMP:TRI:CYCL?", "7"},
    {3, ":COMP:TRI:DCYC 0", {}, "", ":COMP:TRI:DCYC?", "0"},
    {1, ":COMP:SINC:CYCL 2", {}, "", ":COMP:SINC:CYCL?", "2"},
    {1, ":COMP:SINC:ZCROS 0", {18}, "", ":COMP:SINC:ZCROS?", "8"},
    {1, ":COMP:SINC:ZCROS 12", {}, "", ":COMP:SINC:ZCROS?", "12"},
    {1, ":COMP:GAUS:CYCL 4", {}, "", ":COMP:GAUS:CYCL?", "4"},
    {1, ":COMP:GAUS:EXP 5501", {18}, "", ":COMP:GAUS:EXP?", "200"},
    {2, ":COMP:GAUS:EXP 300", {}, "", ":COMP:GAUS:EXP?", "300"},
    {1, ":COMP:EXP:CYCL 6", {}, "", ":COMP:EXP:CYCL?", "6"},
    {1, ":COMP:EXP:EXP -50", {}, "", ":COMP:EXP:EXP?", "-50.000"},
    {1, ":COMP:EXP:EXP 9000", {18}, "", ":COMP:EXP:EXP?", "680.000"},
    {2, ":COMP:SHAP EXP", {}, "", ":COMP:UPD?", "4294967295"},
};

TEST_F(ComposerCmdsTest, SettingsAndTheirRows) {
  for (const SettingCase& c : kSettings) check(c);
}

TEST_F(ComposerCmdsTest, ChannelsAddressTheirPartAndSet) {
  ASSERT_NE(img().setActiveChannel(2), 2);
  send(":COMP:SHAP GAUS");
  EXPECT_EQ(composer(0).GetShape(2), CWaveComposer::kGauss);
  EXPECT_EQ(composer(0).GetShape(1), CWaveComposer::kSine);
  ASSERT_NE(img().setActiveChannel(3), 2);
  send(":COMP:POINT 4096");
  EXPECT_EQ(composer(1).GetNumOfPoints(), 4096u);
  EXPECT_EQ(composer(0).GetNumOfPoints(), 1024u);
  EXPECT_EQ(send(":COMP:SHAP?"), "SIN");
  EXPECT_EQ(show(flags()), "");
}

TEST_F(ComposerCmdsTest, CompositionStepByStep) {
  send(":TRAC:DEF 1,2048;:TRAC:SEL 1");
  errors();
  instr->resetUpdateFlags();
  send(":COMP:POINT 2048");
  EXPECT_EQ(send(":COMP:UPD?"), "4294967295");
  send(":COMP:UPD 0");
  EXPECT_EQ(send(":COMP:UPD?"), "1024");
  EXPECT_EQ(show(flags()), "");
  // A wrong count writes nothing.
  send(":COMP:UPD 5");
  EXPECT_EQ(errors(), codes({17}));
  EXPECT_EQ(send(":COMP:UPD?"), "1024");
  // The last chunk ends the composition with the device and marker requests.
  send(":COMP:UPD 1024");
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(send(":COMP:UPD?"), "4294967295");
  EXPECT_EQ(show(flags()), show(bits("0:1.10,2.40,2.80")));

  // A composition finished by its first chunk sets them in the same step; a marker
  // taken from the data is not requested.
  instr->resetUpdateFlags();
  ASSERT_EQ(img().m_markers[0][1].setSource(1), 1);
  send(":COMP:POINT 1024;:COMP:UPD 0");
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(send(":COMP:UPD?"), "4294967295");
  EXPECT_EQ(show(flags()), show(bits("0:1.10,2.40")));
}

TEST_F(ComposerCmdsTest, FailedStepsSetNoRequest) {
  send(":TRAC:DEF 1,2048;:TRAC:SEL 1");
  errors();
  instr->resetUpdateFlags();
  // Levels crossed: the start fails with its own row.
  send(":COMP:DAC:HIGH -100;:COMP:DAC:LOW 100");
  testing::internal::CaptureStderr();
  send(":COMP:UPD 0");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors(), codes({112}));
  EXPECT_EQ(send(":COMP:UPD?"), "4294967295");
  // A download abandoned under the composition: the chunk fails, nothing is requested.
  send(":COMP:DAC:LOW -8192;:COMP:DAC:HIGH 8191;:COMP:POINT 2048;:COMP:UPD 0");
  EXPECT_EQ(errors(), std::vector<int>{});
  img().m_dwlAdapter.AbortWrArbMem();
  testing::internal::CaptureStderr();
  send(":COMP:UPD 1024");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(show(flags()), "");
  // 0 always starts over.
  send(":COMP:UPD 0");
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(send(":COMP:UPD?"), "1024");
}

// The mode word of a start: the user download mode, 0x1000 for resolution 1, 0x8000
// for the adapter's data format 1, 0x4000 when the channel's control bits take their
// source from the data (the second control for channels 2 and 4).
TEST_F(ComposerCmdsTest, ModeWordOfAStart) {
  struct Case {
    std::uint16_t channel;
    std::uint32_t mode, resolution, format;
    std::uint16_t source0, source1;
    std::uint16_t word;
  };
  const Case cases[] = {
      {1, DWM_SINGLE, 0, 0, 0, 0, 0x0000},   {1, DWM_DUPLICATE, 1, 0, 0, 0, 0x1001},
      {2, DWM_ZEROED, 0, 1, 0, 0, 0x8002},   {1, DWM_COMBINED, 0, 0, 1, 0, 0x4003},
      {2, DWM_SINGLE, 0, 0, 1, 0, 0x0000},   {2, DWM_SINGLE, 0, 0, 0, 1, 0x4000},
      {3, DWM_DUPLICATE, 1, 1, 1, 1, 0xD001}, {4, DWM_SINGLE, 0, 1, 1, 0, 0x8000},
      {4, DWM_ZEROED, 1, 0, 0, 1, 0x5002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mode " << c.mode << " resolution "
                                    << c.resolution << " format " << c.format << " sources " << c.source0
                                    << c.source1);
    start("C");
    // The copy into the digital memory (data format 1) needs the digital board.
    platform::fpga::FactoryIdentity id;
    id.digitalOption = '1';
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    img().m_devOpts.Init();
    ASSERT_NE(img().setActiveChannel(c.channel), 2);
    const int part = c.channel <= 2 ? 0 : 1;
    send(":TRAC:DEF 1,4096;:TRAC:SEL 1");
    ASSERT_EQ(errors(), std::vector<int>{});
    img().m_userExtWave.setUserDownloadMode(c.mode);
    img().m_userExtWave.SetWaveResolution(c.resolution);
    img().m_dwlAdapter.SetDataFormat(c.format);
    img().m_markers[part][0].setSource(c.source0);
    img().m_markers[part][1].setSource(c.source1);
    send(":COMP:POINT 4096;:COMP:UPD 0");
    ASSERT_EQ(errors(), std::vector<int>{});
    CDwlAdapter& adapter = img().m_dwlAdapter;
    EXPECT_EQ(CDwlAdapterPeer::chanNo(adapter), c.channel);
    EXPECT_EQ(static_cast<std::uint16_t>(CDwlAdapterPeer::dwlMode(adapter)), c.word & 0x0FFF);
    EXPECT_EQ(CDwlAdapterPeer::dwlFlags(adapter) & 0xF000, c.word & 0xF000);
  }
}

TEST_F(ComposerCmdsTest, PendingNoMore) {
  // Neither the composer nor the pods answer "not implemented" any longer.
  send(":COMP:SHAP SINC");
  run(1200, u16(0));  // :DIG:DATA without its block
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(send(":COMP:SHAP?"), "SINC");
}

}  // namespace
}  // namespace cmds_test

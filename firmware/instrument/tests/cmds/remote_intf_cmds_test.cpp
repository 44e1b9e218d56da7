// The remote-interface, LAN and LXI commands over the executor without a LAN manager or a
// manager (their device functions answer their fallbacks), with the flash store of a
// temporary folder for the telnet greeting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/remote/RemoteSingletons.h"
#include "firmware/storage/CFlashData.h"
#include "platform/nor_flash_sim.h"

namespace {

class RemoteIntfCmdsTest : public cmds_test::CmdsTest {
 protected:
  void TearDown() override {
    gb_pFlashData = nullptr;
    CmdsTest::TearDown();
  }
};

TEST_F(RemoteIntfCmdsTest, FixedAnswersAndQueryOnlyHeaders) {
  EXPECT_EQ(send(":SYST:LXI:CLAS?;:SYST:LXI:VERS?;:SYST:LXI:MDIX?"), "C;1.4;Yes");
  EXPECT_EQ(send(":SYST:IP:TELN:PROM?;:SYST:IP:FIRM:PORT?;:SYST:IP:TELN:PORT?"), ">>;5025;5024");
  EXPECT_EQ(send(":SYST:IP:TELN:WELC?"), "Welcome to Kavor Electronics RV5730D (N/A)");  // no store
  EXPECT_EQ(send(":SYST:IP:MAC?"), "N/A");
  EXPECT_EQ(send(":SYST:LAN:STAT?;:SYST:USB:STAT?;:SYST:GPIB:STAT?"), "OFF;OFF;ON");  // no manager: GPIB
  EXPECT_EQ(send(":SYST:GPIB:ADDR?"), "4");
  EXPECT_EQ(send(":SYST:INF:VISA:USB?"), "N/A");     // no USB-TMC interface
  EXPECT_EQ(send(":SYST:INF:VISA:TCPIP?"), "N/A");   // no address: neither LAN manager nor store
  EXPECT_EQ(send(":SYST:IP:KEEP:STAT?"), "N/A");     // no LAN manager
  EXPECT_TRUE(errors().empty());
  // Reset and restart of the LAN are front-panel actions: their queries take the default.
  for (const char* q : {":SYST:LAN:RES?", ":SYST:LXI:RES?", ":SYST:LXI:REST?"}) {
    EXPECT_EQ(send(q), "N/A") << q;
    EXPECT_TRUE(errors().empty()) << q;
  }
}

TEST_F(RemoteIntfCmdsTest, SettingsByIdAndTheirRows) {
  struct Case {
    std::uint16_t id;
    _ALL_TYPE_ value;
    std::vector<int> rows;
  };
  _ALL_TYPE_ one{}, s32{};
  one.ucVal = 1;
  s32.lVal = 7;
  const Case cases[] = {
      {1293, one, codes({1})},           {1297, one, codes({1})},  {1309, one, codes({1})},
      {1294, one, {}},  // no LAN: not 2, nothing queued
      {1296, s32, {}},                   {1306, u16(0), codes({107})}, {1306, u16(7), codes({107})},
      {1306, u16(31), codes({107})},     {1306, u16(256), codes({18})},
      {1298, one, codes({115})},         {1310, one, {}},
  };
  for (const Case& c : cases) {
    run(c.id, c.value);
    EXPECT_EQ(errors(), c.rows) << c.id << " " << c.value.usVal;
  }
}

TEST_F(RemoteIntfCmdsTest, TelnetGreetingFromTheSerialField) {
  char folder[] = "/tmp/arb-greeting-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  {
    platform::NorFlashSim model(std::string(folder) + "/mtd3.bin", platform::NorFlashSim::kSize);
    platform::ScopedMtdDevice scope(model);
    CFlashData store;
    struct Case {
      const char* stored;  // null: no store to read
      const char* answer;
    };
    for (const Case& c : {Case{"0000001234", "Welcome to Kavor Electronics RV5730D (0000001234)"},
                          Case{"", "Welcome to Kavor Electronics RV5730D ()"},
                          Case{nullptr, "Welcome to Kavor Electronics RV5730D (N/A)"}}) {
      gb_pFlashData = c.stored != nullptr ? &store : nullptr;
      if (c.stored != nullptr) store.SetFieldInSharedData('S', c.stored);
      testing::internal::CaptureStderr();
      EXPECT_EQ(send(":SYST:IP:TELN:WELC?"), c.answer);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(errors().empty());
    }
    gb_pFlashData = nullptr;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

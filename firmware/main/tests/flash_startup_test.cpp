// The flash parameter store at start-up and teardown: the EEPROM's device options act
// from the first initialisation on, the identification answer reaches the store.
#include <algorithm>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/main/MainProgram.h"
#include "firmware/main/tests/ProgramFixture.h"
#include "firmware/storage/CFlashData.h"
#include "platform/fpga/eeprom_image.h"

namespace {

constexpr std::uint16_t kOutputPathRegister = 0x1010;

TEST_F(ProgramTest, StoreStartsWithTheEepromAndTheIdentification) {
  auto words = platform::fpga::blankEeprom();
  words[6] = 0xFFFE;  // device option bit 0: the new output on/off sequence
  rig.fpga.setEepromWords(words);
  AppOptions options;
  options.skipBootWait = true;
  ASSERT_EQ(main_init(options), kStatusRunning);
  ASSERT_NE(gb_pFlashData, nullptr);
  EXPECT_EQ(gb_pFlashData, CFlashData::Instance());
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 1);
  // The image's initialisation already took the new path: no 0x00FF to the output paths.
  const auto writes = rig.fpga.writesTo(kOutputPathRegister);
  EXPECT_EQ(std::count(writes.begin(), writes.end(), 0x00FF), 0);
  char text[40];
  EXPECT_EQ(gb_pFlashData->GetField('I', text, sizeof text), 7);
  EXPECT_STREQ(text, "RV5730D");
  EXPECT_EQ(gb_pFlashData->GetField('T', text, sizeof text), 4);
  EXPECT_STREQ(text, "0x01");
  EXPECT_TRUE(std::filesystem::exists(root / "sim" / "mtd3.bin"));
  free_recources();
  EXPECT_EQ(gb_pFlashData, nullptr);
  EXPECT_EQ(CFlashData::Instance(), nullptr);
  FinishMain(kStatusRunning);
  SetDevOpts(0);
}

}  // namespace

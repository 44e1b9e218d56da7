/*
 * Tests the EEPROM text accessors against the simulated FPGA's EEPROM words. Word 4 holds the
 * memory-size option in its low byte and the digital-board option in its high byte. Word 2 holds
 * the hardware revision. Each test seeds a word, calls the static getters or setters, and checks
 * the text or the stored word.
 */
#include "firmware/storage/CEpromData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/hardware/tests/fpga/HwWindowFixture.h"
#include "platform/fpga/eeprom_image.h"

namespace {

class EpromOptionFieldsTest : public HwWindowTest {
 protected:
  // Writes the whole word array back, so the other words keep their values.
  void setWord(std::size_t i, std::uint16_t v) {
    auto w = rig.fpga.eepromWords();
    w[i] = v;
    rig.fpga.setEepromWords(w);
  }
};

TEST_F(EpromOptionFieldsTest, OptionBytesAsText) {
  setWord(4, 0x3132);  // memory '2', digital '1'
  char buf[8];
  EXPECT_EQ(CEpromData::getArbMemSizeOption(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "2 ");
  EXPECT_EQ(CEpromData::getDigitalBoardOption(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "1 ");
  // A size of 2 leaves no room for the character, the space and the terminator.
  EXPECT_EQ(CEpromData::getArbMemSizeOption(buf, 2), -1);  // "2 " needs three bytes
  EXPECT_EQ(CEpromData::getArbMemSizeOption(nullptr, 8), -1);

  setWord(4, 0xFFFF);  // blank
  EXPECT_EQ(CEpromData::getDigitalBoardOption(buf, sizeof buf), 0);
  // A blank digital byte reads as '0', but a blank memory byte comes back raw.
  EXPECT_STREQ(buf, "0 ");
  EXPECT_EQ(CEpromData::getArbMemSizeOption(buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf), "\xFF ");
}

TEST_F(EpromOptionFieldsTest, RevisionTextEndsAtAZeroSuffix) {
  struct Case {
    std::uint16_t word;
    const char* text;
  };
  // The low byte is the letter and the high byte the suffix, so 0x3143 gives "C1". A 0x00 or 0xFF
  // suffix ends the text.
  const Case cases[] = {{0xFF42, "B"}, {0x0042, "B"}, {0x4142, "BA"}, {0xFF43, "C"}, {0x3143, "C1"}, {0xFFFF, "\xFF"}};
  for (const auto& c : cases) {
    setWord(2, c.word);
    char buf[32];
    // The 'x' fill shows that the getter writes its own terminator.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(CEpromData::getHwVer(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.text) << std::hex << c.word;
  }
  char small[2];
  setWord(2, 0x4142);
  // Unlike the option getters, a short buffer truncates "BA" to "B" and still returns 0.
  EXPECT_EQ(CEpromData::getHwVer(small, sizeof small), 0);
  EXPECT_STREQ(small, "B");
  EXPECT_EQ(CEpromData::getHwVer(nullptr, 0), 0);
}

TEST_F(EpromOptionFieldsTest, SettersWriteTheFirstCharacter) {
  setWord(4, 0xFFFF);
  EXPECT_EQ(CEpromData::setArbMemSizeOption("1xyz"), 0);
  EXPECT_EQ(CEpromData::setDigitalBoardOption("0"), 0);
  EXPECT_EQ(rig.fpga.eepromWords()[4], 0x3031);
  EXPECT_EQ(CEpromData::setArbMemSizeOption(nullptr), -1);
  EXPECT_EQ(CEpromData::setDigitalBoardOption(nullptr), -1);

  rig.fpga.setEepromFault(platform::fpga::EepromFault::WritesDoNotTake);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CEpromData::setArbMemSizeOption("2"), -1);
  testing::internal::GetCapturedStderr();
  // The failed write leaves the word from the earlier setters in place.
  EXPECT_EQ(rig.fpga.eepromWords()[4], 0x3031);
}

}  // namespace

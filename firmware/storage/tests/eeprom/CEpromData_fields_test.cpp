/*
 * Tests CEpromData's field texts against the EEPROM words of the simulated FPGA behind
 * HwWindowTest's rig. Every test starts from a blank EEPROM; the helpers patch or read single
 * words and capture the output so that warnings can be checked or silenced. The tests cover
 * reading and writing each field letter, bulk updates from fixed-size records, FPGA version and
 * hardware texts, memory-size parsing and its effect on the instrument's capacity, and raw byte
 * runs with their hex text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/hardware/tests/fpga/HwWindowFixture.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/CEpromData.h"
#include "platform/fpga/eeprom_image.h"

namespace {

class EpromFieldsTest : public HwWindowTest {
 protected:
  void SetUp() override {
    HwWindowTest::SetUp();
    // Starting every test from blank words keeps EEPROM contents from leaking between tests.
    rig.fpga.setEepromWords(platform::fpga::blankEeprom());
  }
  // The rig only exchanges whole images, so one word is changed by reading all of them, patching
  // one and writing them all back.
  void setWord(std::size_t i, std::uint16_t v) {
    auto w = rig.fpga.eepromWords();
    w[i] = v;
    rig.fpga.setEepromWords(w);
  }
  std::uint16_t word(std::size_t i) const { return rig.fpga.eepromWords()[i]; }

  // getField's text and result.
  std::pair<std::string, int> field(char id, std::uint32_t size = 32) {
    // The 'x' fill leaves no terminator of its own, so the string seen is exactly what getField
    // terminated, and an empty text shows that it wrote a NUL at index 0.
    std::vector<char> buf(size + 1, 'x');
    const int r = data.getField(id, buf.data(), size);
    return {std::string(buf.data()), r};
  }
  // Captures both streams while f runs, drops stderr and returns stdout for message checks.
  std::string quiet(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }

  CEpromData data;
};

TEST_F(EpromFieldsTest, ErasedChipReadsAsNoValues) {
  EXPECT_EQ(field('S'), std::make_pair(std::string("N/A"), 0));
  EXPECT_EQ(field('V'), std::make_pair(std::string("TBD"), 0));
  EXPECT_EQ(field('C'), std::make_pair(std::string("TBD"), 0));
  EXPECT_EQ(field('T'), std::make_pair(std::string("0x00"), 0));
  EXPECT_EQ(field('L'), std::make_pair(std::string("NO"), 0));
  std::pair<std::string, int> m;
  const std::string out = quiet([&] { m = field('M'); });
  EXPECT_EQ(m, std::make_pair(std::string(""), -1));
  EXPECT_NE(out.find("WRN: CEpromData::getField() (line="), std::string::npos) << out;
  EXPECT_NE(out.find("failed to get field (id='M')"), std::string::npos) << out;
  // Letters the EEPROM does not serve: silently -1 and an empty text.
  EXPECT_EQ(quiet([&] { m = field('H'); }), "");
  EXPECT_EQ(m, std::make_pair(std::string(""), -1));
  EXPECT_EQ(field(' ').second, -1);
}

// With this factory identity, the serial is padded to ten digits, memory option '1' reads as "32M"
// (32000000 bytes) and the date reads as DD-MON-YYYY. 'M' and 'C' report 1 rather than 0 on
// success.
TEST_F(EpromFieldsTest, FieldTextsOfAFactoryImage) {
  platform::fpga::FactoryIdentity id;
  id.serialNumber = 1234;
  id.hwVersion = "C1";
  id.memoryOption = '1';
  id.digitalOption = '1';
  id.deviceOptions = 3;
  id.calibrationDate = std::array<std::uint16_t, 3>{5, 3, 2019};
  rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
  EXPECT_EQ(field('S'), std::make_pair(std::string("0000001234"), 0));
  EXPECT_EQ(field('V'), std::make_pair(std::string("C1"), 0));
  EXPECT_EQ(field('M'), std::make_pair(std::string("32M"), 1));
  EXPECT_EQ(field('L'), std::make_pair(std::string("YES"), 0));
  EXPECT_EQ(field('T'), std::make_pair(std::string("0x03"), 0));
  EXPECT_EQ(field('C'), std::make_pair(std::string("05-MAR-2019"), 1));
  std::uint32_t bytes = 0;
  char buf[8];
  EXPECT_EQ(CEpromData::getMemSizeOption(buf, sizeof buf, &bytes), 1);
  EXPECT_EQ(bytes, 32000000u);
  std::uint16_t flag = 0;
  EXPECT_EQ(CEpromData::getDigSupportOpt(buf, sizeof buf, &flag), 0);
  EXPECT_EQ(flag, 1);
  // Texts that do not fit: -1 and nothing half written.
  EXPECT_EQ(field('S', 10), std::make_pair(std::string(""), -1));
  EXPECT_EQ(CEpromData::getSerialNum(nullptr, 32), -1);
}

// Word 4 carries the memory code in its low byte and the digital board in its high byte. An
// unknown memory code fails with output, while an unknown board code reads as "TBD".
TEST_F(EpromFieldsTest, OddCodesAndWords) {
  setWord(4, 0x3233);  // memory code '3', digital board '2'
  EXPECT_EQ(quiet([&] { EXPECT_EQ(field('M').second, -1); }).empty(), false);
  EXPECT_EQ(field('L'), std::make_pair(std::string("TBD"), 0));
  // Options are stored inverted: 0xFFFC reads as 0x03, so a blank 0xFFFF reads as 0x00.
  setWord(6, 0xFFFC);
  EXPECT_EQ(field('T').first, "0x03");
  setWord(8, 0x07E3);  // year 2019, month 13, day 40
  setWord(9, 0x280D);
  // An impossible date falls back to 01-JAN-1970 but still returns 1.
  EXPECT_EQ(field('C'), std::make_pair(std::string("01-JAN-1970"), 1));
  setWord(2, 0x2D43);  // "C-": a second character that is no letter or digit
  EXPECT_EQ(field('V').first, "N/A");
  // A low byte of '$' with a zero high byte is still refused; 'B' alone (0x0042) is accepted as a
  // one-character version.
  setWord(2, 0x0024);
  EXPECT_EQ(field('V').first, "N/A");
  setWord(2, 0x0042);
  EXPECT_EQ(field('V').first, "B");
}

// Each case writes one letter onto a blank chip. The expectations show "C1" packed low byte first
// (0x3143), "010" taken as octal 8 and stored inverted as 0xFFF7, and "12ab" stored as 12. "L" is
// case-insensitive and sets only the high byte of word 4, leaving the memory byte 0xFF.
TEST_F(EpromFieldsTest, WritersStoreCheckedTexts) {
  struct Case {
    char id;
    const char* text;
    int result;
    std::size_t word;
    std::uint16_t value;  // the word afterwards (0xFFFF: untouched on a blank chip)
  };
  const Case cases[] = {
      {'V', "B", 0, 2, 0x0042},      {'V', "C1", 0, 2, 0x3143},   {'V', "TBD", 0, 2, 0xFFFF},
      {'V', "B-", -1, 2, 0xFFFF},    {'V', "ABC", -1, 2, 0xFFFF}, {'V', "", -1, 2, 0xFFFF},
      {'M', "64M", 0, 4, 0xFF32},    {'M', "512K", -1, 4, 0xFFFF}, {'M', "64m", -1, 4, 0xFFFF},
      {'L', "TrUe", 0, 4, 0x31FF},   {'L', "n", 0, 4, 0x30FF},    {'L', "maybe", -1, 4, 0xFFFF},
      {'T', "3", 0, 6, 0xFFFC},      {'T', "0x10000", -1, 6, 0xFFFF}, {'T', "010", 0, 6, 0xFFF7},
      {'T', "-1", -1, 6, 0xFFFF},    {'T', "xyz", -1, 6, 0xFFFF},
      {'S', "12ab", 0, 0, 12},       {'S', "ab", 0, 0, 0},        {'S', "4294967296", -1, 0, 0xFFFF},
      {'S', "-1", -1, 0, 0xFFFF},    {'S', "4294967295", -1, 0, 0xFFFF},
      {'C', "05-MAR-2019", 0, 8, 2019},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.id) + " \"" + c.text + "\"");
    rig.fpga.setEepromWords(platform::fpga::blankEeprom());
    int r = 0;
    quiet([&] { r = data.setField(c.id, c.text); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(word(c.word), c.value);
  }
  // Left behind by the final 'C' case, since the loop resets the chip only before each case.
  EXPECT_EQ(word(9), 0x0503);  // the date's high word: month 3, day 5
}

// A 32-character serial is refused without touching word 0, while nine characters are accepted.
// With the WritesDoNotTake fault, every setter reports -1 and setField names the letter in its
// warning.
TEST_F(EpromFieldsTest, RefusedTextsAndFailedWrites) {
  int r = 0;
  EXPECT_EQ(data.setField('S', nullptr), -1);
  const std::string longText(32, '1');
  EXPECT_EQ(data.setField('S', longText.c_str()), -1);
  EXPECT_EQ(word(0), 0xFFFF);
  EXPECT_EQ(data.setField('S', longText.substr(0, 9).c_str()), 0);
  EXPECT_EQ(data.setField('X', "1"), -1);
  EXPECT_EQ(CEpromData::setCalibDate(nullptr), -1);

  rig.fpga.setEepromFault(platform::fpga::EepromFault::WritesDoNotTake);
  const std::string out = quiet([&] { r = data.setField('V', "D"); });
  EXPECT_EQ(r, -1);
  EXPECT_NE(out.find("WRN: CEpromData::setField() (line="), std::string::npos) << out;
  EXPECT_NE(out.find("failed to set field (id='V')"), std::string::npos) << out;
  quiet([&] {
    EXPECT_EQ(CEpromData::setSerialNum("77"), -1);
    EXPECT_EQ(CEpromData::setDeviceOptions("1"), -1);
    EXPECT_EQ(CEpromData::setCalibDate("01-JAN-2020"), -1);
    EXPECT_EQ(CEpromData::setMemSizeOption("32M"), -1);
  });
}

// The bad 'V' record makes the call return -1, yet 'S' and 'L' are still written. 'T' and 'H' are
// passed over, as words 6 and 2 stay blank.
TEST_F(EpromFieldsTest, UpdateFieldsTakesTheEepromLettersOnly) {
  std::vector<unsigned char> list(5 * CEpromData::kRecordSize, 0);
  auto record = [&](int i, char id, const char* text) {
    list[i * CEpromData::kRecordSize] = static_cast<unsigned char>(id);
    std::memcpy(&list[i * CEpromData::kRecordSize + 1], text, std::strlen(text));
  };
  record(0, 'S', "4711");
  record(1, 'T', "0x03");  // the flash store's field: passed over
  record(2, 'H', "lab");
  record(3, 'L', "yes");
  // A record whose text fills all 31 bytes without a terminator.
  std::memset(&list[4 * CEpromData::kRecordSize + 1], '9', CEpromData::kRecordSize - 1);
  list[4 * CEpromData::kRecordSize] = 'V';
  int r = 0;
  const std::string out = quiet([&] { r = data.updateFields(list.data(), static_cast<std::uint32_t>(list.size())); });
  EXPECT_EQ(r, -1);  // the V record is no version
  EXPECT_NE(out.find("INF: CEpromData::updateFields() (line "), std::string::npos) << out;
  EXPECT_EQ(word(0), 4711);
  EXPECT_EQ(word(6), 0xFFFF);
  EXPECT_EQ(word(4), 0x31FF);
  EXPECT_EQ(word(2), 0xFFFF);

  list.resize(2 * CEpromData::kRecordSize + 7);  // a partial record at the end is ignored
  quiet([&] { r = data.updateFields(list.data(), static_cast<std::uint32_t>(list.size())); });
  EXPECT_EQ(r, 0);
}

// Only the low byte counts, as 0x7DFF reads like 0xFF ("2.55"). Values such as 0x19 (25) give
// "2.5" and 0x82 (130) gives "1.30".
TEST_F(EpromFieldsTest, FpgaVersionTexts) {
  struct Case {
    std::uint16_t word;
    const char* text;
  };
  const Case cases[] = {{0x0002, "1.0"}, {0x0003, "1.1"}, {0x0004, "0.4"}, {0x0019, "2.5"},
                        {0x001E, "3.0"}, {0x0082, "1.30"}, {0x7DFF, "2.55"}};
  for (const auto& c : cases) {
    rig.fpga.setVersionWord(0, c.word);
    char buf[16];
    EXPECT_EQ(CEpromData::getFpgaVersionStr(buf, sizeof buf), 1) << c.text;
    EXPECT_STREQ(buf, c.text);
  }
  char buf[8] = "xxxxxxx";
  rig.fpga.setVersionWord(0, 0x0019);
  // The buffer must be one byte longer than the text plus its terminator: "2.5" fails in 4 bytes
  // but fits in 5, and "1.30" needs 6. A failure leaves an empty string.
  EXPECT_EQ(CEpromData::getFpgaVersionStr(buf, 4), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(CEpromData::getFpgaVersionStr(buf, 5), 1);
  rig.fpga.setVersionWord(0, 0x0082);
  EXPECT_EQ(CEpromData::getFpgaVersionStr(buf, 5), -1);
  EXPECT_EQ(CEpromData::getFpgaVersionStr(buf, 6), 1);
  EXPECT_STREQ(buf, "1.30");

  // Channels 3 and 4 follow word 1; channel 1 still reads word 0's 0x82, and channel 2 reads 0.
  rig.fpga.setVersionWord(1, 0x0030);
  EXPECT_EQ(CEpromData::getChFpgaVersionNum(1), 0x82);
  EXPECT_EQ(CEpromData::getChFpgaVersionNum(3), 0x30);
  EXPECT_EQ(CEpromData::getChFpgaVersionNum(4), 0x30);
  EXPECT_EQ(CEpromData::getChFpgaVersionNum(2), 0);
}

TEST_F(EpromFieldsTest, HardwareDescription) {
  char buf[16];
  EXPECT_EQ(CEpromData::getHwDescr(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "TBD/2.5");
  // dev_GetHwVersion returns the text length, 7 for "TBD/2.5" and 5 for "C/2.5", 0 for a null
  // buffer and -1 with an empty text when the buffer is too small.
  EXPECT_EQ(dev_GetHwVersion(buf, sizeof buf), 7);
  EXPECT_EQ(dev_GetHwVersion(nullptr, 16), 0);
  setWord(2, 0x0043);
  EXPECT_EQ(dev_GetHwVersion(buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "C/2.5");
  // "C/" and room for "2.5" with two to spare: 7 bytes.
  EXPECT_EQ(CEpromData::getHwDescr(buf, 7), 0);
  EXPECT_EQ(CEpromData::getHwDescr(buf, 6), -1);
  EXPECT_EQ(CEpromData::getHwDescr(buf, 3), -1);
  EXPECT_EQ(dev_GetHwVersion(buf, 1), -1);
  EXPECT_STREQ(buf, "");
}

TEST_F(EpromFieldsTest, MemorySizeTextsAndTheInstrument) {
  std::uint32_t bytes = 1;
  const std::pair<const char*, std::uint32_t> sizes[] = {
      {"64M", 64000000}, {"32M", 32000000}, {"512K", 512000}, {"16M", 16000000}};
  for (const auto& [text, n] : sizes) {
    // 'M' multiplies by 1000000 and 'K' by 1000. "123x" is refused but still leaves 123 in bytes.
    EXPECT_EQ(CEpromData::parseArbMemSizeStr(text, &bytes), 0);
    EXPECT_EQ(bytes, n);
  }
  EXPECT_EQ(CEpromData::parseArbMemSizeStr("123x", &bytes), -1);
  EXPECT_EQ(bytes, 123u);

  // The memory size follows the stored option: 16M and 32M at once; 64M, which the
  // options record takes only from the EEPROM, at its next initialisation.
  auto instr = std::make_unique<CInstrument>();
  // setMemSizeOption reaches the instrument through this global, which is cleared at the end so
  // later tests do not see a dead instrument.
  gb_pCInstrument = instr.get();
  EXPECT_EQ(CEpromData::setMemSizeOption("32M"), 0);
  EXPECT_EQ(instr->GetArbMemCapacity(), 32000000u);
  EXPECT_EQ(CEpromData::setMemSizeOption("64M"), 0);
  EXPECT_EQ(word(4) & 0xFF, '2');
  instr->image().m_devOpts.Init();
  EXPECT_EQ(instr->GetArbMemCapacity(), 64000000u);
  gb_pCInstrument = nullptr;
}

TEST_F(EpromFieldsTest, ByteRunsAndHexText) {
  const std::uint8_t bytes[3] = {0x12, 0xAB, 0x00};
  EXPECT_EQ(CEpromData::epromWriteByteBuff(20, bytes, 3), 0);
  std::uint8_t back[3] = {};
  EXPECT_EQ(CEpromData::epromReadByteBuff(20, back, 3), 0);
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  // Bytes are packed low byte first, so 0x12 and 0xAB at byte address 20 read back as the word
  // 0xAB12.
  EXPECT_EQ(word(20), 0xAB12);  // bytes 20 and 21 share the word at address 20
  EXPECT_EQ(CEpromData::epromReadByteBuff(20, nullptr, 3), -1);

  char text[8] = "zzzzzzz";
  // Each byte becomes two lowercase hex digits. The return value counts the characters written,
  // and a pair is written only while it and the terminator still fit.
  EXPECT_EQ(CEpromData::fieldDatToStr(bytes, 3, text, sizeof text), 6u);
  EXPECT_STREQ(text, "12ab00");
  EXPECT_EQ(CEpromData::fieldDatToStr(bytes, 3, text, 6), 4u);  // a third pair needs 3 more bytes
  EXPECT_STREQ(text, "12ab");
  EXPECT_EQ(CEpromData::fieldDatToStr(bytes, 3, text, 2), 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace

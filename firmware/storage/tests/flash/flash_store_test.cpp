// The flash parameter store: the image rebuilt from records, the EEPROM and the
// identification answer; fields written by kind; record lists; the device API.
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/tests/flash/FlashFixture.h"

namespace flash_test {
namespace {

TEST_F(FlashTest, RecordScan) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::string>> spots;  // from spot 0
    std::map<char, std::string> fields;                       // expected texts ("" absent)
    std::uint16_t devOpts;
  };
  const Case cases[] = {
      {"newest A wins", {{'A', "10.0.0.1"}, {'A', "10.0.0.2"}}, {{'A', "10.0.0.2"}, {'M', "1M"}}, 0},
      {"lower-case record", {{'h', "lab"}}, {{'H', "lab"}}, 0},
      {"others skipped", {{'X', "x"}, {' ', "blank"}, {0xFF, "gone"}, {'N', "255.0.0.0"}}, {{'N', "255.0.0.0"}}, 0},
      {"erased region", {}, {{'M', "1M"}, {'A', ""}, {'H', ""}, {'I', ""}}, 0},
      {"M record", {{'M', "32M"}}, {{'M', "32M"}}, 0},
      {"T upper", {{'T', "0x03"}}, {{'T', "0x03"}}, 3},
      {"T lower", {{'t', "0x03"}}, {{'T', "0x03"}}, 0},
      {"T octal", {{'T', "010"}}, {{'T', "010"}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = std::vector<std::uint8_t>(platform::NorFlashSim::kSize, 0xFF);
    std::uint32_t spot = 0;
    for (const auto& [id, text] : c.spots) putRecord(b, spot++, id, text);
    setBytes(b);
    SetDevOpts(0xFFFF);
    open();
    for (const auto& [id, text] : c.fields) EXPECT_EQ(field(id), text) << id;
    EXPECT_EQ(GetDevBitsOpts(0xFFFF), c.devOpts);
  }
  // The image: slot i holds field i (" IMFESCVPDANGBHRTL"), 640 bytes.
  unsigned char image[700];
  std::memset(image, 0xAA, sizeof image);
  EXPECT_EQ(store->GetFieldsDatCopy(image, sizeof image), 640);
  EXPECT_EQ(image[16 * 32], 'T');
  EXPECT_EQ(image[640], 0);  // the rest of the caller's size is zeroed
  EXPECT_EQ(store->GetFieldIndex('t'), 16);
  EXPECT_EQ(store->GetFieldIndex(' '), 0);
  EXPECT_EQ(store->GetFieldIndex('X'), -1);
}

TEST_F(FlashTest, EepromFieldsJoinTheImage) {
  blank();
  auto* eeprom = new FakeEeprom;
  eeprom->texts = {{'S', "0000001234"}, {'M', "64M"}, {'T', "0x01"}, {'L', "YES"}};
  setBytes([&] {
    auto b = bytes();
    putRecord(b, 0, 'M', "16M");
    putRecord(b, 1, 'T', "0x02");
    return b;
  }());
  CFlashData& s = open();
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 2);
  s.SetEeprom(eeprom);
  EXPECT_EQ(field('S'), "0000001234");
  EXPECT_EQ(field('M'), "64M");
  EXPECT_EQ(field('L'), "YES");
  // The device-option word follows the EEPROM's T at once.
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 1);
}

TEST_F(FlashTest, SetFieldByKind) {
  blank();
  CFlashData& s = open();
  ASSERT_EQ(s.SetFieldInSharedData('S', "0000001234"), 0);
  ASSERT_EQ(s.SetFieldInSharedData('A', "10.0.0.1"), 0);
  const std::string longName(40, 'h');
  struct Case {
    char id;
    const char* text;
    int result;
    const char* record;  // the record appended, nullptr: none
  };
  const Case cases[] = {
      {'S', "0000001234", 1, nullptr},     {'S', "0000009999", -1, nullptr},
      {'I', "RV5730D", -1, nullptr},       {'A', "10.0.0.2", 0, "A10.0.0.2"},
      {'A', "0.0.0.0", -1, nullptr},       {'G', "0.0.0.0", 0, "G0.0.0.0"},
      {'g', "0.0.0.0", 0, "G0.0.0.0"},     {'N', "255.255.255.255", -1, nullptr},
      {'N', "1.2.3", 0, "N1.2.0.3"},       {'A', "10.0.0.300", -1, nullptr},
      {'A', "not an address", -1, nullptr}, {'A', "10.0.0.1", 1, nullptr},
      {'a', "10.0.0.1", 0, "A10.0.0.1"},   {'H', longName.c_str(), 0, nullptr},
      {'X', "1", -1, nullptr},             {' ', "1", -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.id) + " " + c.text);
    const std::size_t before = records().size();
    int r = 0;
    quiet([&] { r = s.SetField(c.id, c.text); });
    EXPECT_EQ(r, c.result);
    const auto after = records();
    if (c.record != nullptr) {
      ASSERT_EQ(after.size(), before + 1);
      EXPECT_EQ(after.back(), c.record);
    } else if (c.id != 'H') {
      EXPECT_EQ(after.size(), before);
    }
  }
  EXPECT_EQ(records().back(), "H" + std::string(30, 'h'));
  // SetField leaves the image alone; the caller sets it.
  EXPECT_EQ(field('H'), "");
  EXPECT_EQ(s.SetFieldInSharedData('H', "lab"), 0);
  EXPECT_EQ(s.SetFieldInSharedData('H', "lab"), 1);
  EXPECT_EQ(s.SetFieldInSharedData('h', "lab"), 0);  // another case
  EXPECT_EQ(s.SetFieldInSharedData('H', std::string(31, 'x').c_str()), -1);
  EXPECT_EQ(s.SetFieldInSharedData('H', nullptr), -1);
  EXPECT_EQ(s.SetFieldInSharedData('Q', "x"), -1);
  EXPECT_EQ(s.SetFieldInSharedData('S', "changed"), 0);  // no kind check in RAM
  // A rebuild shows what the flash holds.
  s.ReadFields();
  EXPECT_EQ(field('H'), std::string(30, 'h'));
  EXPECT_EQ(field('G'), "0.0.0.0");
}

TEST_F(FlashTest, GetFieldBuffers) {
  blank();
  CFlashData& s = open();
  const std::string text(30, 'n');
  ASSERT_EQ(s.SetFieldInSharedData('H', text.c_str()), 0);
  for (std::uint32_t size : {0u, 1u, 5u, 31u, 32u, 33u}) {
    std::vector<char> buf(size + 1, 'x');
    const int r = s.GetField('H', size != 0 ? buf.data() : nullptr, size);
    EXPECT_EQ(r, size == 0 ? 0 : 30) << size;
    if (size != 0) {
      EXPECT_EQ(std::string(buf.data()), text.substr(0, std::min<std::size_t>(30, size - 1))) << size;
    }
    EXPECT_EQ(buf[size], 'x') << size;
  }
  char buf[8] = "x";
  EXPECT_EQ(s.GetField('Z', buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  // A slot whose id byte differs in case still answers; an absent one is empty.
  ASSERT_EQ(s.SetFieldInSharedData('h', "low"), 0);
  EXPECT_EQ(s.GetField('H', buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "low");
  EXPECT_EQ(s.GetField('P', buf, sizeof buf), 0);
}

TEST_F(FlashTest, UpdateFieldsFlashThenEeprom) {
  blank();
  CFlashData& s = open();
  auto* eeprom = new FakeEeprom;
  s.SetEeprom(eeprom);
  auto list = [](std::vector<std::pair<char, std::string>> recs) {
    std::vector<unsigned char> out(recs.size() * 32, 0);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      out[i * 32] = static_cast<unsigned char>(recs[i].first);
      std::memcpy(&out[i * 32 + 1], recs[i].second.data(), recs[i].second.size());
    }
    return out;
  };
  auto l = list({{'H', "lab-3"}, {'X', "junk"}});
  int lan = 7;
  int r = 0;
  const std::string out = quiet([&] { r = s.UpdateFields(l.data(), static_cast<int>(l.size()), &lan); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(lan, 1);
  EXPECT_NE(out.find("illegal field-id='X', param='junk'"), std::string::npos) << out;
  EXPECT_EQ(records(), std::vector<std::string>{"Hlab-3"});
  EXPECT_EQ(field('H'), "lab-3");  // rebuilt

  // S fails on the flash side (read-only) yet reaches the EEPROM; T reaches the flash only
  // (the accessor passes it over itself); P is no LAN field.
  l = list({{'S', "0000004711"}, {'T', "0x01"}, {'P', "spare"}});
  quiet([&] { r = s.UpdateFields(l.data(), static_cast<int>(l.size()), &lan); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(lan, 0);
  EXPECT_EQ(records(), (std::vector<std::string>{"Hlab-3", "T0x01", "Pspare"}));
  EXPECT_EQ(eeprom->lists, (std::vector<char>{'H', 'X', 'S', 'T', 'P'}));
  EXPECT_EQ(GetDevBitsOpts(0xFFFF), 1);

  // A record list cut inside a record: only whole records count.
  l = list({{'B', "OFF"}});
  quiet([&] { r = s.UpdateFields(l.data(), 20, nullptr); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(records().size(), 3u);

  quiet([&] { r = s.SetDefaultLxiFields(); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(field('A'), "192.168.0.223");
  EXPECT_EQ(field('N'), "255.255.255.0");
  EXPECT_EQ(field('G'), "0.0.0.0");
  EXPECT_EQ(field('B'), "ON");
}

TEST_F(FlashTest, IdentificationAnswer) {
  blank();
  CFlashData& s = open();
  struct Case {
    std::string idn;
    int result;
    const char* d;
    const char* i;
    const char* f;
  };
  const Case cases[] = {
      {"Kavor Electronics,RV5730D,0000001234,2.25", 0, "Kavor Electronics", "RV5730D", "2.25"},
      {"Kavor Electronics," + std::string(31, 'M') + ",0000001234,2.25", 1, "Kavor Electronics", "", "2.25"},
      {"Kavor Electronics,RV5730D,0000001234", 1, "Kavor Electronics", "RV5730D", ""},
      {"A,B,C,2.25,with,commas", 0, "A", "B", "2.25,with,commas"},
      {"", 1, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idn);
    int r = 0;
    const std::string out = quiet([&] { r = s.ParseIdnString(c.idn.c_str()); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(field('D'), c.d);
    EXPECT_EQ(field('I'), c.i);
    EXPECT_EQ(field('F'), c.f);
    EXPECT_EQ(out.find("WRN: CFlashData::doParseIdnString()") != std::string::npos, c.result != 0) << out;
  }
  unsigned char image[640];
  s.GetFieldsDatCopy(image, sizeof image);
  EXPECT_EQ(image[1 * 32], 0xFF);  // the I slot of a failed part
  // The answer is kept: a rebuild parses it again and it replaces a D record.
  quiet([&] { s.ParseIdnString("Kavor Electronics,RV5730D,0000001234,2.25"); });
  ASSERT_EQ(s.SetField('D', "Other"), 0);
  s.ReadFields();
  EXPECT_EQ(field('D'), "Kavor Electronics");
  EXPECT_EQ(field('S'), "");  // the serial comes from the EEPROM
}

TEST_F(FlashTest, DeviceFunctions) {
  blank();
  CFlashData& s = open();
  ASSERT_EQ(s.SetFieldInSharedData('A', "10.0.0.1"), 0);
  char buf[8];
  quiet([&] { EXPECT_EQ(dev_ReadFlashParam('A', buf, sizeof buf), -1); });  // no program store
  gb_pFlashData = &s;
  EXPECT_EQ(dev_ReadFlashParam('A', buf, sizeof buf), 8);  // "10.0.0." and the length
  EXPECT_STREQ(buf, "10.0.0.");
  quiet([&] {
    EXPECT_EQ(dev_WriteFlashParam('X', "1"), 106);
    EXPECT_EQ(dev_WriteFlashParam('A', nullptr), 105);
    EXPECT_EQ(dev_WriteFlashParam('A', "10.0.0.300"), 123);
    EXPECT_EQ(dev_WriteFlashParam('S', "1"), 123);
  });
  EXPECT_EQ(dev_WriteFlashParam('A', "10.0.0.1"), 0);  // unchanged
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(dev_WriteFlashParam('H', "lab"), 0);
  EXPECT_EQ(field('H'), "lab");
  EXPECT_EQ(records(), std::vector<std::string>{"Hlab"});
  // The saved interface settings: an absent field is the LAN with GPIB address 4.
  S_RemIntfSavedInfo saved{};
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&saved), 0);
  EXPECT_EQ(saved.typeMask, 6);
  EXPECT_EQ(saved.gpibAddress, 4);
  EXPECT_EQ(dev_WriteFlashParam('R', "\x10\x07"), 0);
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&saved), 0);
  EXPECT_EQ(saved.typeMask, 16);
  EXPECT_EQ(saved.gpibAddress, 7);
  gb_pFlashData = nullptr;
  EXPECT_EQ(dev_WriteFlashParam('H', "lab"), 123);
}

}  // namespace
}  // namespace flash_test

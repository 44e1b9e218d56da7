// The LAN fields as SCPI writes and reads them, and the line reader of attribute files.
#include <arpa/inet.h>

#include <cstdio>
#include <string>

#include "firmware/remote/tests/lan/LanFixture.h"
#include "firmware/scpi/S_GenAtt.h"

using lan_test::FakeLan;
using lan_test::LanTest;

TEST_F(LanTest, SetIPAttributeChecksEveryLetter) {
  struct Case {
    char letter;
    const char* value;
    int row;
    const char* stored;  // the field afterwards (nullptr: unchanged)
  };
  const std::string name31(31, 'a');
  const std::string name32(32, 'a');
  const std::string name30(30, 'b');
  // Each case gives the row SetIPAttribute returns and the field afterwards, where nullptr means
  // the field is unchanged. Surrounding blanks are trimmed. A hostname of 30 characters is
  // accepted and one of 31 is refused. Leading or trailing '-', and ';', '_', '.' or "$(" are
  // refused. An unknown letter gives 106 rather than 123.
  const Case cases[] = {
      {'A', "10.0.0.5", 0, "10.0.0.5"},
      {'A', "10.0.0.6 ", 0, "10.0.0.6"},  // the blank the parser leaves after a quoted text
      {'A', "10.1", 123, nullptr},
      {'A', "0x0A.0.0.1", 123, nullptr},
      {'A', "300.1.1.1", 123, nullptr},
      {'A', "", 123, nullptr},
      {'N', "255.255.255.0", 0, "255.255.255.0"},
      {'G', "192.0.2.1", 0, "192.0.2.1"},
      {'G', nullptr, 123, nullptr},
      {'B', "ON", 0, "ON"},
      {'B', "OFF", 0, "OFF"},
      {'B', "on", 123, nullptr},
      {'B', nullptr, 123, nullptr},
      {'H', "  arbBench7  ", 0, "arbBench7"},
      {'H', name30.c_str(), 0, name30.c_str()},
      {'H', name31.c_str(), 123, nullptr},  // longer than the store's 30 characters
      {'H', name32.c_str(), 123, nullptr},
      {'H', "   ", 123, nullptr},
      {'H', nullptr, 123, nullptr},
      {'H', "a;b", 123, nullptr},
      {'H', "-ab", 123, nullptr},
      {'H', "ab-", 123, nullptr},
      {'H', "a_b", 123, nullptr},
      {'H', "a.b", 123, nullptr},
      {'H', "a$(reboot)", 123, nullptr},
      {'X', "1", 106, nullptr},
  };
  for (const Case& c : cases) {
    // Taken before the call, so a refused value is compared against what the field held, not
    // against a fixed text.
    const std::string before = field(c.letter);
    int row = -1;
    quiet([&] { row = CSwUtil::SetIPAttribute(c.letter, c.value); });
    EXPECT_EQ(row, c.row) << c.letter << " '" << (c.value ? c.value : "(null)") << "'";
    EXPECT_EQ(field(c.letter), c.stored != nullptr ? std::string(c.stored) : before) << c.letter;
  }
  // The field reaches the flash: a new store reads it back.
  open();
  gb_pFlashData = store.get();
  EXPECT_EQ(field('H'), name30);
  EXPECT_EQ(field('B'), "OFF");
}

TEST_F(LanTest, SetIPAttributeWithoutAStoreIsAWriteError) {
  gb_pFlashData = nullptr;
  EXPECT_EQ(CSwUtil::SetIPAttribute('A', "10.0.0.1"), 105);
  // A malformed DHCP value gives 123 even without a store, so the value is checked before the
  // store is needed. A valid address gives 105.
  EXPECT_EQ(CSwUtil::SetIPAttribute('B', "maybe"), 123);  // checked before the store
}

TEST_F(LanTest, DhcpFieldHasOneRule) {
  struct Case {
    const char* field;
    const char* answer;
  };
  // Only "OFF" in any letter case and "0" read as off. Empty, "1", "yes" and anything else read as
  // ON, and the U8 attribute is 1 for ON.
  const Case cases[] = {{"ON", "ON"}, {"OFF", "OFF"}, {"off", "OFF"}, {"Off", "OFF"}, {"1", "ON"},
                        {"0", "OFF"}, {"", "ON"},     {"yes", "ON"}};
  setFields({{'A', "192.0.2.44"}});
  for (const Case& c : cases) {
    setFields({{'B', c.field}});
    char buf[16] = "x";
    S_GenAtt att{};
    ASSERT_EQ(CSwUtil::GetIPAttribute('B', buf, sizeof buf, &att), 0) << c.field;
    EXPECT_STREQ(buf, c.answer) << c.field;
    EXPECT_EQ(att.Tag(), kGenAttU8);
    EXPECT_EQ(att.Value<std::uint8_t>(), std::string(c.answer) == "ON" ? 1 : 0);
    // The address answers follow the same rule.
    ASSERT_EQ(CSwUtil::GetIPAttribute('A', buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ(buf, std::string(c.answer) == "ON" ? "0.0.0.0" : "192.0.2.44") << c.field;
  }
}

TEST_F(LanTest, AddressAnswersFromTheFieldsOrTheLanManager) {
  setFields({{'B', "OFF"}, {'A', "192.0.2.44"}, {'N', "255.255.255.0"}, {'G', "192.0.2.1"}, {'H', "bench"}});
  char buf[32];
  S_GenAtt att{};
  // The address also fills a U32 attribute with the inet_addr value, while the hostname leaves the
  // tag at 0.
  ASSERT_EQ(CSwUtil::GetIPAttribute('A', buf, sizeof buf, &att), 0);
  EXPECT_STREQ(buf, "192.0.2.44");
  EXPECT_EQ(att.Tag(), kGenAttU32);
  EXPECT_EQ(att.Value<std::uint32_t>(), ::inet_addr("192.0.2.44"));
  ASSERT_EQ(CSwUtil::GetIPAttribute('N', buf, sizeof buf, nullptr), 0);
  EXPECT_STREQ(buf, "255.255.255.0");
  ASSERT_EQ(CSwUtil::GetIPAttribute('H', buf, sizeof buf, &att), 0);
  EXPECT_STREQ(buf, "bench");
  EXPECT_EQ(att.Tag(), 0);
  EXPECT_EQ(CSwUtil::GetIPAttribute('A', buf, 10, nullptr), 115);  // "192.0.2.44" needs 11 bytes
  EXPECT_EQ(CSwUtil::GetIPAttribute('Z', buf, sizeof buf, nullptr), 123);
  EXPECT_EQ(CSwUtil::GetIPAttribute('A', nullptr, 0, nullptr), 0);  // buffer and value optional

  setFields({{'G', "not-an-address"}});
  // A stored gateway that does not parse as an address gives 121.
  EXPECT_EQ(CSwUtil::GetIPAttribute('G', buf, sizeof buf, nullptr), 121);

  FakeLan lan;
  // Once a LAN manager is set, 'A' and 'G' come from its attributes instead of the fields.
  CSwUtil::setLanManager(&lan);
  ASSERT_EQ(CSwUtil::GetIPAttribute('A', buf, sizeof buf, &att), 0);
  EXPECT_STREQ(buf, "10.9.8.7");
  ASSERT_EQ(CSwUtil::GetIPAttribute('G', buf, sizeof buf, nullptr), 0);
  EXPECT_STREQ(buf, "10.9.0.1");
  lan.values[2] = std::string(40, '1');
  // Forty characters do not fit the fake's 32-byte buffer, so its -1 comes back as 104.
  EXPECT_EQ(CSwUtil::GetIPAttribute('N', buf, sizeof buf, nullptr), 104);

  gb_pFlashData = nullptr;
  CSwUtil::setLanManager(nullptr);
  // With neither a store nor a LAN manager, every letter tried here gives 104.
  EXPECT_EQ(CSwUtil::GetIPAttribute('A', buf, sizeof buf, nullptr), 104);
  EXPECT_EQ(CSwUtil::GetIPAttribute('B', buf, sizeof buf, nullptr), 104);
  EXPECT_EQ(CSwUtil::GetIPAttribute('H', buf, sizeof buf, nullptr), 104);
}

TEST(ReadAttrVal, Lines) {
  struct Case {
    const char* text;
    const char* key;
    unsigned long size;
    int result;
    const char* value;
  };
  // The result is the length of the value. The value is the first word after the key, with leading
  // blanks skipped and any CR removed. A missing key or an empty value gives 0 and "". A null or
  // empty key takes the first word of the first non-empty line. With size 5, only 4 characters fit
  // next to the terminator.
  const Case cases[] = {
      {"usr=admin\npwd=x\n", "pwd=", 32, 1, "x"},
      {"usr=admin\r\npwd=secret\r\n", "pwd=", 32, 6, "secret"},
      {"\n\n\nusr= admin tail\n", "usr=", 32, 5, "admin"},
      {"usr=\npwd=x\n", "usr=", 32, 0, ""},
      {"usr=admin\n", "pwd=", 32, 0, ""},
      {"\n\nfirst line\nsecond\n", nullptr, 32, 5, "first"},
      {"\n\nfirst line\nsecond\n", "", 32, 5, "first"},
      {"key=abcdefghij\n", "key=", 5, 4, "abcd"},
  };
  for (const Case& c : cases) {
    // Reads the case text through a FILE in memory, so no file on disk is needed.
    std::FILE* f = ::fmemopen(const_cast<char*>(c.text), std::strlen(c.text), "r");
    ASSERT_NE(f, nullptr);
    // Starts as "junk" so the checks show that the buffer is overwritten even when nothing is
    // found.
    char buf[32] = "junk";
    EXPECT_EQ(CSwUtil::ReadAttrVal(f, c.key, buf, c.size), c.result) << c.text;
    EXPECT_STREQ(buf, c.value) << c.text;
    std::fclose(f);
  }
  char buf[8] = "junk";
  // A null file gives -1 and still empties the buffer.
  EXPECT_EQ(CSwUtil::ReadAttrVal(nullptr, "a", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

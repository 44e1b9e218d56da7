// Identity fields, hardware version, MAC and GPIB address and the LAN words through the
// instrument link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

using pctest::kNoReply;

// The buffer is pre-filled with '#', and a size of 0 passes a null buffer. The string returned
// stops at the first NUL or after `size` characters, whichever comes first.
std::string flash(pc::Core& core, char letter, std::uint32_t size, std::int32_t* result) {
  std::vector<char> buf(size + 1, '#');
  *result = core.ReadFlashParam(size != 0 ? buf.data() : nullptr, letter, size);
  return size != 0 ? std::string(buf.data(), std::strlen(buf.data()) < size ? std::strlen(buf.data()) : size)
                   : std::string();
}

// With no instrument bound, each letter answers a fixed text, and the result is that text's
// length. 'T' has no fixed text and gives -1.
TEST(UnboundIdentityTest, FixedTextsWhileNoInstrumentIsBound) {
  pc::Core core;
  const struct {
    char letter;
    const char* text;
  } cases[] = {{'A', "0.0.0.0"},           {'G', "0.0.0.0"},  {'B', "OFF"},     {'C', "TBD"},
               {'D', "Kavor Electronics"}, {'E', "00:00:00:00:00:00"}, {'F', "2.22"}, {'H', "RV5730D"},
               {'I', "RV5730D"},           {'M', "16M"},      {'N', "255.255.255.0"}, {'S', "0000000000"},
               {'V', "1.0"}};
  std::int32_t result = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(flash(core, c.letter, 64, &result), c.text) << c.letter;
    EXPECT_EQ(result, static_cast<std::int32_t>(std::strlen(c.text)));
  }
  flash(core, 'T', 64, &result);
  EXPECT_EQ(result, -1);
  // "RV5730D" is 7 characters and needs 8 with its terminator, so a size of 7 gives -1 and leaves
  // a NUL first.
  EXPECT_EQ(flash(core, 'I', 7, &result), "");  // no room for the terminator
  EXPECT_EQ(result, -1);
  // The saved remote-interface settings: one byte, written only with room for it.
  char buf[2] = {'#', '#'};
  // With room for only one byte, 'R' writes just the terminator but still returns 1. With two
  // bytes it writes 0x10 and then the terminator.
  EXPECT_EQ(core.ReadFlashParam(buf, 'R', 1), 1);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(core.ReadFlashParam(buf, 'R', 2), 1);
  EXPECT_EQ(buf[0], 0x10);
  EXPECT_EQ(buf[1], '\0');
}

class IdentityTest : public pctest::ScriptedLinkTest {};

// A bound letter is read with ":TABL:LINE:READ 25,n?", where n is the letter's character code: 73
// for 'I' and 84 for 'T'. The reply is cut at its first comma, so "X,Y" gives "X". "ABCD" in 4
// bytes leaves no room for the terminator and gives -1, and an empty reply gives 0.
TEST_F(IdentityTest, BoundLettersAreReadFromTheInstrument) {
  channel.script(":TABL:LINE:READ 25,73?", {"X,Y"});
  std::int32_t result = 0;
  EXPECT_EQ(flash(core, 'I', 64, &result), "X");
  EXPECT_EQ(result, 1);
  channel.script(":TABL:LINE:READ 25,73?", {"ABCD"});
  flash(core, 'I', 4, &result);
  EXPECT_EQ(result, -1);
  channel.script(":TABL:LINE:READ 25,73?", {""});
  flash(core, 'I', 4, &result);
  EXPECT_EQ(result, 0);
  channel.script(":TABL:LINE:READ 25,84?", {"NA"});
  EXPECT_EQ(flash(core, 'T', 64, &result), "NA");
  EXPECT_EQ(result, 2);
  // A failed query.
  channel.script(":TABL:LINE:READ 25,73?", {kNoReply});
  flash(core, 'I', 64, &result);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(trace.contains("ERR: Core::ReadFlashParam() ("));
  // A closed channel answers the fixed texts again.
  channel.closed = true;
  // Once the channel is closed, the unbound fixed texts answer again.
  EXPECT_EQ(flash(core, 'I', 64, &result), "RV5730D");
}

// B, B1 and C map to revisions 0, 1 and 2, and anything after "/" is ignored. Other texts give the
// listed nonzero results, and `revision` is set to 0 rather than left at 99. A text of 31
// characters is accepted, while one of 32 gives -1.
TEST_F(IdentityTest, HardwareRevisionFromTheVersionText) {
  const struct {
    const char* text;
    std::int32_t result;
    std::uint16_t revision;
  } cases[] = {
      // The hardware description: the hardware version before the "/", the FPGA version after it.
      {"B", 0, 0}, {"B1", 0, 1}, {"C", 0, 2}, {"C/2.5", 0, 2}, {"B1/2.4", 0, 1}, {"B/0.1", 0, 0},
      {"X/1", 3, 0}, {"D", 1, 0}, {"/2.5", 4, 0}, {"CB/2.5", 6, 0}, {"", -1, 0},
      {"0123456789012345678901234567890", 31, 0}, {"01234567890123456789012345678901", -1, 0}};
  for (const auto& c : cases) {
    channel.script(":TABL:LINE:READ 27,0?", {c.text});
    std::uint16_t revision = 99;
    EXPECT_EQ(core.GetHwVers(&revision), c.result) << c.text;
    EXPECT_EQ(revision, c.revision) << c.text;
  }
  channel.script(":TABL:LINE:READ 27,0?", {"C"});
  char text[8];
  // `GetHwVersion` returns the text length, here 1. `GetMacAddress` returns 17 for the MAC text,
  // and with only 17 bytes there is no room for the terminator, so it gives -1.
  EXPECT_EQ(core.GetHwVersion(text, sizeof text), 1);
  EXPECT_STREQ(text, "C");
  channel.script(":SYST:IP:MAC?", {"00:11:22:33:44:55"});
  char mac[32];
  EXPECT_EQ(core.GetMacAddress(mac, sizeof mac), 17);
  EXPECT_STREQ(mac, "00:11:22:33:44:55");
  EXPECT_EQ(core.GetMacAddress(mac, 17), -1);
}

// Replies 7 and "0x1F" are taken, the latter read as hex 31. The replies 0 and 32, text that does
// not read as a number, and an empty reply all fall back to 4.
TEST_F(IdentityTest, GpibAddress) {
  const struct {
    const char* reply;
    std::uint8_t address;
  } cases[] = {{"7", 7}, {"0", 4}, {"32", 4}, {"0x1F", 31}, {"abc", 4}, {"", 4}};
  for (const auto& c : cases) {
    channel.script(":SYST:GPIB:ADDR?", {c.reply});
    EXPECT_EQ(core.GetGpibPrimAddress(), c.address) << c.reply;
  }
  // A failed query also gives 4 and logs the error together with "operation rejected.".
  channel.script(":SYST:GPIB:ADDR?", {kNoReply});
  EXPECT_EQ(core.GetGpibPrimAddress(), 4);
  EXPECT_TRUE(trace.contains("ERR: Core::GetGpibPrimAddress() ("));
  EXPECT_TRUE(trace.contains("operation rejected."));
  channel.wire.clear();
  // Setting the address writes the command with no query and returns 0.
  EXPECT_EQ(core.SetGpibPrimAddress(12), 0);
  EXPECT_EQ(channel.wire, ":SYST:GPIB:ADDR 12\n");
}

// The first call after binding returns 6 (2|4). An immediate second call returns 0.
TEST_F(IdentityTest, LanWordsFromTheFourQueries) {
  std::uint32_t status = 0, ip = 0, mask = 0, gateway = 0;
  // Bound: DHCP on, 192.0.2.10, 255.255.255.0, 0.0.0.0.
  EXPECT_EQ(core.GetLanState(&status, &ip, &mask, &gateway), 2u | 4u);
  EXPECT_EQ(status, 0u);
  char text[16];
  ke_inet_ntoa(ip, text, sizeof text);
  EXPECT_STREQ(text, "192.0.2.10");
  ke_inet_ntoa(mask, text, sizeof text);
  EXPECT_STREQ(text, "255.255.255.0");
  EXPECT_EQ(core.GetLanState(&status, &ip, &mask, &gateway), 0u);

  channel.script(":SYST:IP:BOOT?", {"OFF"});
  channel.script(":SYST:IP:GAT?", {""});
  manager.clear();
  // A refresh posts manager command 104 with argument 0. With DHCP off the next call returns 1 and
  // the status is 2.
  EXPECT_EQ(core.QueryRemIntfInfo(), 0);
  EXPECT_EQ(manager.commands(), (std::vector<std::pair<std::uint16_t, long>>{{104, 0}}));
  EXPECT_EQ(core.GetLanState(&status, &ip, &mask, &gateway), 1u);
  EXPECT_EQ(status, 2u);  // manual address
  EXPECT_EQ(gateway, 0u);

  // Another text for the DHCP state: 117 and the words cleared.
  channel.script(":SYST:IP:BOOT?", {"maybe"});
  EXPECT_EQ(core.QueryRemIntfInfo(), 117);
  EXPECT_TRUE(trace.contains("ERR: Core::QueryRemIntfInfo() ("));
  EXPECT_EQ(core.GetLanState(&status, &ip, &mask, &gateway), 2u | 4u);
  EXPECT_EQ(ip, 0u);
  EXPECT_EQ(mask, 0u);

  // The link is down after a failed transaction: error 6 in the status.
  channel.script(":SYST:IP:BOOT?", {"ON"});
  channel.script(":SYST:IP:GAT?", {kNoReply});
  // A failed gateway query gives 124. Null output pointers are accepted, and the status alone
  // becomes 0x602.
  EXPECT_EQ(core.QueryRemIntfInfo(), 124);
  EXPECT_EQ(core.GetLanState(&status, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(status, 0x602u);  // cleared words: DHCP off too

  // A channel that is not LAN: every output 0.
  status = ip = mask = gateway = 5;
  // With interface type 0 every output is set to 0 and the result is 15. With all outputs null the
  // result is 0.
  channel.intfType = 0;
  EXPECT_EQ(core.GetLanState(&status, &ip, &mask, &gateway), 15u);
  EXPECT_EQ(status + ip + mask + gateway, 0u);
  EXPECT_EQ(core.GetLanState(nullptr, nullptr, nullptr, nullptr), 0u);
}

}  // namespace

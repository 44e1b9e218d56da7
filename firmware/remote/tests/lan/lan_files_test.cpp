// The LAN identity files: description, daemon host-name line, service files, the
// identification document and the web login.
#include <filesystem>
#include <string>

#include "firmware/remote/tests/lan/LanFixture.h"
#include "platform/login_file.h"

using lan_test::FakeLan;
using lan_test::LanTest;

namespace {
constexpr const char* kConf = "etc/avahi/avahi-daemon.conf";
constexpr const char* kDoc = "home/www/pages/lxi/identification.xml";
}  // namespace

TEST_F(LanTest, DescriptionFromTheFileOrTheIdentityFields) {
  char buf[100];
  // With no identity fields and no description file the built-in default is returned, and the
  // return value is its length, 25 characters.
  EXPECT_EQ(CSwUtil::getDevDescription(buf, sizeof buf), 25);
  EXPECT_STREQ(buf, "Kavor Electronics RV5730D");
  setFields({{'S', "0000001234"}, {'I', "RV5731"}});
  CSwUtil::getDevDescription(buf, sizeof buf);
  // Without a description file the fields build the text: the value of 'I' follows the maker, and
  // the value of 'S' is added in parentheses.
  EXPECT_STREQ(buf, "Kavor Electronics RV5731 (0000001234)");
  // Only the first line of the file is taken and its "\r\n" is cut, so the result is 17
  // characters.
  write("opt/kavor/devDescr.txt", "Bench 7 generator\r\nsecond line\n");
  EXPECT_EQ(CSwUtil::getDevDescription(buf, sizeof buf), 17);
  EXPECT_STREQ(buf, "Bench 7 generator");
  // A file whose first line is empty counts as no description, and the field-built text comes
  // back.
  write("opt/kavor/devDescr.txt", "\n");
  CSwUtil::getDevDescription(buf, sizeof buf);
  EXPECT_STREQ(buf, "Kavor Electronics RV5731 (0000001234)");
  // setDefaultDescription writes a shorter form into the file than the field-built text; a
  // positive return means it was written.
  ASSERT_GT(CSwUtil::setDefaultDescription(), 0);
  EXPECT_EQ(read("opt/kavor/devDescr.txt"), "KE AWG RV5730D 0000001234");
}

TEST_F(LanTest, ReplaceWorksOnWholeLines) {
  const std::string longTail(300, 'x');
  // 117 'y' characters plus the 10 of "host-name=" make a line of exactly 127 characters, with the
  // key at its end.
  const std::string line127(127 - 10, 'y');
  // The key also sits after a 300-character tail and twice as "host-name=old"; the "%s %d" line
  // checks that the file text is never used as a format.
  const std::string text = "[server]\n" + line127 + "host-name=\n" + "use-ipv4=yes %s %d\n" + longTail +
                           " host-name=old\n" + "host-name=old\n" + "last line without end";
  write(kConf, text);
  ASSERT_EQ(CSwUtil::osReplaceStr("/etc/avahi/avahi-daemon.conf", "host-name=", "bench"), 0);
  // Each line that contains the key anywhere becomes the key plus the value, whatever stood before
  // or after it; other lines, and a last line without a newline, stay byte for byte.
  EXPECT_EQ(read(kConf), "[server]\nhost-name=bench\nuse-ipv4=yes %s %d\nhost-name=bench\nhost-name=bench\n"
                         "last line without end");
  // Nothing else is left in the folder, the mode stays.
  std::filesystem::permissions(under(kConf), std::filesystem::perms(0640));
  // This replacement runs on a file set to 0640, to show that the mode is carried over to the
  // rewritten file.
  ASSERT_EQ(CSwUtil::osReplaceStr("/etc/avahi/avahi-daemon.conf", "host-name=", "two"), 0);
  EXPECT_EQ(mode(kConf), 0640u);
  int files = 0;
  // Only the configuration file may remain in its folder, so no temporary file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(under(kConf).parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // A missing file gives -1 and prints something, which quiet captures.
  EXPECT_EQ(quiet([] { EXPECT_EQ(CSwUtil::osReplaceStr("/etc/missing.conf", "a", "b"), -1); }).empty(), false);
  // A folder the temporary file cannot be made in: the target stays as it was.
  std::filesystem::permissions(under(kConf).parent_path(), std::filesystem::perms(0500));
  // Root can write to a 0500 folder anyway, so this check runs only when the folder really refuses
  // writes.
  if (::access(under(kConf).parent_path().c_str(), W_OK) != 0) {  // not when running as root
    const std::string before = read(kConf);
    quiet([] { EXPECT_EQ(CSwUtil::osReplaceStr("/etc/avahi/avahi-daemon.conf", "host-name=", "x"), -1); });
    EXPECT_EQ(read(kConf), before);
  }
  // The folder is made writable again so that the fixture can remove the root.
  std::filesystem::permissions(under(kConf).parent_path(), std::filesystem::perms(0755));
}

TEST_F(LanTest, AnnouncedHostName) {
  char buf[100];
  write(kConf, "[server]\nhost-name=configured\n");
  // With no process folders there is no running daemon, so -1 comes back.
  EXPECT_EQ(CSwUtil::getMdnsHostName(buf, sizeof buf), -1);  // no process folder
  quiet([] { EXPECT_EQ(CSwUtil::setMdnsHostName(), -1); });
  EXPECT_EQ(read(kConf), "[server]\nhost-name=configured\n");  // nothing written

  addProcess(12, "/usr/sbin/lighttpd -f /etc/lighttpd.conf");
  addProcess(40, "avahi-daemon: running [first.local]");
  addProcess(41, "avahi-daemon: chroot helper");
  addProcess(57, "avahi-daemon: running [bench7.local]");
  // Only titles of the form "avahi-daemon: running [name.local]" count; of pids 40 and 57 the
  // later one wins, ".local" is dropped, and 6, the length of "bench7", is returned.
  EXPECT_EQ(CSwUtil::getMdnsHostName(buf, sizeof buf), 6);  // the last one wins
  EXPECT_STREQ(buf, "bench7");
  addProcess(57, "avahi-daemon: starting up");  // a title without a name
  // The last daemon decides even when its title has no bracketed name: pid 40 still shows one, yet
  // the result is 0.
  EXPECT_EQ(CSwUtil::getMdnsHostName(buf, sizeof buf), 0);
  quiet([] { EXPECT_EQ(CSwUtil::setMdnsHostName(), -1); });
  EXPECT_EQ(read(kConf), "[server]\nhost-name=configured\n");
  // With pid 57 gone, pid 41 is now the last daemon, and its new title gives "second".
  addProcess(41, "avahi-daemon: running [second.local]");
  std::filesystem::remove_all(under("proc/57"));
  EXPECT_EQ(CSwUtil::getMdnsHostName(buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(CSwUtil::getMdnsHostName(buf, 0), -1);
  // The found name replaces the host-name line of the configuration file.
  ASSERT_EQ(CSwUtil::setMdnsHostName(), 0);
  EXPECT_EQ(read(kConf), "[server]\nhost-name=second\n");

  // Pid 90 is now the last daemon, and its name with an underscore is refused, so the file keeps
  // "second".
  addProcess(90, "avahi-daemon: running [bad_name.local]");
  quiet([] { EXPECT_EQ(CSwUtil::setMdnsHostName(), -1); });
  EXPECT_EQ(read(kConf), "[server]\nhost-name=second\n");

  setFields({{'H', "lab-3"}});
  // resetAvahi writes the stored field 'H' into the file rather than the announced name.
  ASSERT_EQ(CSwUtil::resetAvahi(), 0);
  EXPECT_EQ(read(kConf), "[server]\nhost-name=lab-3\n");
  // A value with a line break would add a second setting to the file, so it is refused and the
  // file is unchanged.
  setFields({{'H', "x\nuse-ipv6=no"}});  // a stored text that is no host name
  quiet([] { EXPECT_EQ(CSwUtil::resetAvahi(), -1); });
  EXPECT_EQ(read(kConf), "[server]\nhost-name=lab-3\n");
}

TEST_F(LanTest, ServiceFilesParseAndCarryEscapedValues) {
  // The first pass runs on the defaults; the second puts '<', '>', '&' and both kinds of quote
  // into every field and into the description file.
  for (const bool hostile : {false, true}) {
    if (hostile) {
      setFields({{'S', "12<34>"}, {'I', "RV&5730D"}, {'D', "K\"a'vor"}, {'F', "2.25"}});
      write("opt/kavor/devDescr.txt", "Bench <7> & \"co\" 'x'\n");
    }
    // The return value is the sum of the sizes of both service files.
    const int n = CSwUtil::createLxiServiceFile();
    ASSERT_GT(n, 0);
    const std::string lxi = read("etc/avahi/services/2_lxi.service");
    const std::string http = read("etc/avahi/services/1_http.service");
    EXPECT_EQ(static_cast<std::size_t>(n), lxi.size() + http.size());
    EXPECT_EQ(mode("etc/avahi/services/2_lxi.service"), 0755u);
    EXPECT_EQ(xmlValue("etc/avahi/services/2_lxi.service", "type"), "_lxi._tcp");
    EXPECT_EQ(xmlValue("etc/avahi/services/1_http.service", "type"), "_http._tcp");
    EXPECT_NE(lxi.find("\n   \t\t<txt-record>txtvers=1</txt-record>\n"), std::string::npos);
    EXPECT_NE(http.find("<txt-record>path=/</txt-record>"), std::string::npos);
    if (!hostile) {
      EXPECT_EQ(xmlValue("etc/avahi/services/2_lxi.service", "name"), "Kavor Electronics RV5730D");
      // Empty model and serial fields are published as "N/A".
      EXPECT_NE(lxi.find("<txt-record>model=N/A</txt-record>"), std::string::npos);
      EXPECT_NE(lxi.find("<txt-record>serialnumber=N/A</txt-record>"), std::string::npos);
    } else {
      // xmlValue undoes escaping, so getting the description back unchanged shows that both files
      // escaped it into valid XML.
      EXPECT_EQ(xmlValue("etc/avahi/services/2_lxi.service", "name"), "Bench <7> & \"co\" 'x'");
      EXPECT_EQ(xmlValue("etc/avahi/services/1_http.service", "name"), "Bench <7> & \"co\" 'x'");
      EXPECT_NE(lxi.find("model=RV&amp;5730D"), std::string::npos);
      EXPECT_NE(lxi.find("serialnumber=12&lt;34&gt;"), std::string::npos);
      EXPECT_NE(lxi.find("manufacturer=K&quot;a&apos;vor"), std::string::npos);
    }
  }
}

TEST_F(LanTest, IdentificationDocument) {
  struct Case {
    bool lanManager;
    const char* dhcp;  // field B
    const char* ip;
    const char* mac;
    const char* flag;
  };
  // Without a LAN manager the address is field 'A' with DHCP off and "N/A" with DHCP on, and the
  // MAC is " N/A" with a leading space; with the fake manager the address, MAC and flags come from
  // it even though 'B' is OFF.
  const Case cases[] = {
      {false, "OFF", "192.0.2.44", " N/A", "false"},
      {false, "ON", "N/A", " N/A", "true"},
      {true, "OFF", "10.9.8.7", "00:1a:2b:3c:4d:5e", "true"},
  };
  setFields({{'S', "0000001234"}, {'H', "arbBench7"}, {'A', "192.0.2.44"}, {'N', "255.255.255.0"},
             {'G', "192.0.2.1"}});
  CSwUtil::setServedScpiPort(6025);
  FakeLan lan;
  for (const Case& c : cases) {
    setFields({{'B', c.dhcp}});
    // A null manager makes the document fall back to the stored fields.
    CSwUtil::setLanManager(c.lanManager ? &lan : nullptr);
    const int n = CSwUtil::generat_idntification_xml();
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<std::size_t>(n), read(kDoc).size());
    EXPECT_EQ(mode(kDoc), 0644u);
    EXPECT_EQ(xmlValue(kDoc, "Manufacturer"), "Kavor Electronics");
    EXPECT_EQ(xmlValue(kDoc, "Model"), "RV5730D");
    EXPECT_EQ(xmlValue(kDoc, "SerialNumber"), "0000001234");
    EXPECT_EQ(xmlValue(kDoc, "FirmwareRevision"), "2.25");
    // The user description joins the host name, the maker in capitals, the model and the serial in
    // parentheses.
    EXPECT_EQ(xmlValue(kDoc, "UserDescription"), "arbBench7 KAVOR RV5730D (0000001234)");
    EXPECT_EQ(xmlValue(kDoc, "Hostname"), "arbBench7");
    EXPECT_EQ(xmlValue(kDoc, "IPAddress"), c.ip);
    EXPECT_EQ(xmlValue(kDoc, "MACAddress"), c.mac);
    EXPECT_EQ(xmlValue(kDoc, "DHCPEnabled"), c.flag);
    EXPECT_EQ(xmlValue(kDoc, "AutoIPEnabled"), c.flag);
    // The address string and the URL use the same address as IPAddress, "N/A" included.
    EXPECT_EQ(xmlValue(kDoc, "InstrumentAddressString"), std::string("TCPIP::") + c.ip + "::6025::SOCKET");
    EXPECT_EQ(xmlValue(kDoc, "IdentificationURL"), std::string("http://") + c.ip + "/lxi/identification");
    EXPECT_EQ(xmlValue(kDoc, "LXIVersion"), "1.4-LXI Core 2011");
  }
  // The link resolves to the document, also under a root; an existing link stays.
  EXPECT_EQ(std::filesystem::read_symlink(under("home/www/pages/lxi/identification")), "identification.xml");
  // Reading through the relative link gives the document, so the link resolves inside the root.
  EXPECT_EQ(read("home/www/pages/lxi/identification"), read(kDoc));
  std::filesystem::remove(under("home/www/pages/lxi/identification"));
  // An existing link, even one to another target, is left alone by the next generation.
  std::filesystem::create_symlink("elsewhere.xml", under("home/www/pages/lxi/identification"));
  ASSERT_GT(CSwUtil::generat_idntification_xml(), 0);
  EXPECT_EQ(std::filesystem::read_symlink(under("home/www/pages/lxi/identification")), "elsewhere.xml");

  // No serial number, no host name, texts that need escaping.
  CSwUtil::setLanManager(nullptr);
  setFields({{'S', ""}, {'H', ""}, {'I', "RV<&>"}, {'D', "\"K'"}});
  ASSERT_GT(CSwUtil::generat_idntification_xml(), 0);
  EXPECT_EQ(xmlValue(kDoc, "SerialNumber"), "N/A");
  // With no host name and no serial, the description drops both the leading host name and the
  // serial in parentheses.
  EXPECT_EQ(xmlValue(kDoc, "UserDescription"), "KAVOR RV<&>");
  EXPECT_EQ(xmlValue(kDoc, "ManufacturerDescription"), "\"K' RV<&> Arbitrary Wave Generator");
}

TEST_F(LanTest, DefaultLoginIsAHashInAPrivateFile) {
  // Existing user and password lines are replaced, not merged.
  write("opt/kavor/userData.txt", "usr=someone\npwd=old\n");
  ASSERT_EQ(CSwUtil::defaultLoginReset(), 0);
  const std::string text = read("opt/kavor/userData.txt");
  EXPECT_EQ(mode("opt/kavor/userData.txt"), 0600u);
  EXPECT_EQ(text.rfind("usr=admin\npwd=", 0), 0u);
  // 14 is the length of "usr=admin\npwd="; one more character is the trailing newline, which
  // leaves the hash alone.
  const std::string hash = text.substr(14, text.size() - 15);
  EXPECT_TRUE(platform::isCryptHash(hash));
  EXPECT_TRUE(platform::verifyPassword(platform::defaultLoginPassword(), hash));
  // The default password must not appear in plain text in the file.
  EXPECT_EQ(text.find(platform::defaultLoginPassword()), std::string::npos);
}

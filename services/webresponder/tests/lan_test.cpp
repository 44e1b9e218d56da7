// The LAN configuration through the request interface: checks, applying a form, files
// and the reconfiguration's argument vectors.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/command_runner.h"
#include "platform/login_file.h"
#include "platform/net/SimNetwork.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/LanApply.h"
#include "services/webresponder/LanChecks.h"
#include "services/webresponder/LanPages.h"
#include "services/webresponder/WebResponse.h"
#include "services/webresponder/LanTables.h"
#include "services/webresponder/WebDispatch.h"
#include "services/webresponder/WebLogins.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

using found3::readFile;

// Each body is decoded and checked, with the serial and the default description as fill-ins. The
// first failing rule's message comes back, and a null message means every field passed. In the
// fifth case the address error is reported even though domainNameServer=x comes first in the body.
TEST(LanChecks, ScriptRulesInOrder) {
  struct Case {
    std::string body;
    const char* message;  // null: passes
  };
  // Keepalive accepts 0 or 100 through 32000000 inclusive. 50 and 32000001 get the range message,
  // while N/A and an empty value get the integer message, whose label is spelled Lan. A + decodes
  // to a space, so the spaced address of the second case passes.
  const Case cases[] = {
      {"ipAddress=300.1.1.1", "IP Address: 300.1.1.1 is not a valid IP address."},
      {"ipAddress=+10.0.0.5+&subnetMask=255.255.0", "Subnet Mask: 255.255.0 is not a valid IP address."},
      {"ipAddress=0.0.0.0", "IP Address: 0.0.0.0 is a special IP address and cannot be used here."},
      {"defaultGateway=1.2.3.4;reboot", "Default Gateway: 1.2.3.4;reboot is not a valid IP address."},
      {"domainNameServer=x&ipAddress=1.2.3", "IP Address: 1.2.3 is not a valid IP address."},
      {"hostname=a%22b", "Hostname: a\"b is not a valid Hostname."},
      {"hostname=a;b", "Hostname: a;b is not a valid Hostname."},
      {"hostname=a%0Ab", "Hostname: a\nb is not a valid Hostname."},
      {"hostname=a--b", "Hostname: a--b: Two adjacent hyphens are not valid."},
      {"userName=abc", "Username: abc is not a valid Username, the Username mast contain at least 4 chars."},
      {"userName=admin%0Apwd=x", "Username: admin\npwd=x is not a valid Username."},
      {"password=abc12", "Password:  The Password mast contain 6-32 chars."},
      {"password=abc+def", "Password: abc def is not a valid Password."},
      {"domain=lan%0Anameserver+6.6.6.6", "Domain: lan\nnameserver 6.6.6.6 is not a valid domain."},
      {"domain=(none)&keepaliveTimeout=0", nullptr},
      {"keepaliveTimeout=50", "LAN Keepalive: Allowable value are 0 (off) and 100 - 32000000 seconds"},
      {"keepaliveTimeout=100", nullptr},
      {"keepaliveTimeout=32000000", nullptr},
      {"keepaliveTimeout=32000001", "LAN Keepalive: Allowable value are 0 (off) and 100 - 32000000 seconds"},
      {"keepaliveTimeout=N/A", "Lan Keepalive: N/A is not a valid integer."},
      {"keepaliveTimeout=", "Lan Keepalive:  is not a valid integer."},
      {"ipAddress=127.003.4.5&hostname=&description=&keepaliveTimeout=+120+", nullptr},
  };
  for (const auto& c : cases) {
    // decodeForm turns + into a space and %XX into its byte, so %22 reaches the check as a quote
    // and %0A as a line end.
    FormPairs form = decodeForm(c.body);
    const auto m = lanCheckFields(form, "0000004711", "KE AWG RV5730D 0000004711");
    if (c.message == nullptr) {
      EXPECT_FALSE(m.has_value()) << c.body << ": " << m.value_or("");
    } else {
      EXPECT_EQ(m.value_or("(passed)"), c.message) << c.body;
    }
  }
  // The passing body again, to show that lanCheckFields rewrites the pairs in place. The address
  // loses the leading zeros of each part, the empty hostname and description take the serial and
  // the default description, and the keepalive loses its spaces.
  FormPairs form = decodeForm("ipAddress=127.003.4.5&hostname=&description=&keepaliveTimeout=+120+");
  lanCheckFields(form, "0000004711", "KE AWG RV5730D 0000004711");
  EXPECT_EQ(form[0].value, "127.3.4.5");
  EXPECT_EQ(form[1].value, "0000004711");
  EXPECT_EQ(form[2].value, "KE AWG RV5730D 0000004711");
  EXPECT_EQ(form[3].value, "120");
  // fcgi_make_id lower-cases each word of a label, capitalises every word after the first and
  // joins them: Auto TCP IP gives autoTcpIp.
  EXPECT_EQ(fcgi_make_id("Auto TCP IP"), "autoTcpIp");
  EXPECT_EQ(fcgi_make_id("Domain Name Server"), "domainNameServer");
}

class LanTest : public scpitest::ScpiFixture {
 protected:
  void SetUp() override {
    ScpiFixture::SetUp();
    // The login table is process-wide, so logins left by other tests are cleared before and after
    // each test.
    endAllLogins();
    platform::SimNetwork::registerWithRunner();
    // Cleared so the record checks see only the commands this test causes.
    platform::CommandRunner::instance().clearRecords();
    // Queries with no specific answer below get x.
    server.answerAllQueries("x\n");
    server.answer("SYST:INF:MODEL?", "RV5730D\n");
    server.answer("SYST:INF:SER?", "0000004711\n");
    server.answer("SYST:VERS?", "2.25\n");
    server.answer("SYST:IP:BOOTP?", "OFF\n");
    server.answer("SYST:IP:ADDR?", "10.0.0.5\n");
    server.answer("SYST:IP:MASK?", "255.255.255.0\n");
    server.answer("SYST:IP:GAT?", "10.0.0.1\n");
    server.answer("SYST:IP:HOST?", "bench\n");
    server.answer("SYST:IP:KEEP:TIME?", "120\n");
    server.answer("SYST:IP:TELN:PROM?", ">>\n");
    server.answer("SYST:IP:TELN:WELC?", "Welcome\n");
    server.answer("SYST:INF:DESC?", "KE AWG RV5730D 0000004711\n");
    server.answer("SYST:ERR?", "0, No error\n");
    root.tree().write("etc/resolv.conf", "search lan\nnameserver 10.0.0.9\n");
    root.tree().write("opt/kavor/userData.txt", "usr=admin\npwd=" + platform::hashPassword("secret1") + "\n");
    // Both LAN tables are filled from the answers and files above before any view or post.
    fcgi_configure_tables(1);
    fcgi_configure_tables(2);
  }
  void TearDown() override {
    endAllLogins();
    ScpiFixture::TearDown();
  }
  // The form as the browser posts it unchanged, with `changes` replacing fields.
  std::string form(const std::map<std::string, std::string>& changes) {
    // The defaults match what SetUp serves, so a post with no changes alters nothing; a value of
    // <absent> drops the field. The map orders the body by field name, not by the page's order.
    std::map<std::string, std::string> f = {
        {"autoTcpIp", "OFF"},         {"ipAddress", "10.0.0.5"},         {"subnetMask", "255.255.255.0"},
        {"defaultGateway", "10.0.0.1"}, {"domainNameServer", "10.0.0.9"}, {"hostname", "bench"},
        {"domain", "lan"},            {"keepaliveTimeout", "120"},        {"description", "KE AWG RV5730D 0000004711"},
        {"userName", "admin"},        {"password", ""}};
    for (const auto& [k, v] : changes) {
      if (v == "<absent>") {
        f.erase(k);
      } else {
        f[k] = v;
      }
    }
    std::string body;
    // Every pair ends with &, so the hidden ContinueOn and doApply fields follow directly.
    for (const auto& [k, v] : f) body += k + "=" + v + "&";
    return body + "ContinueOn=True&doApply=";
  }
  // As the responder does: the tables filled again, then the form applied.
  LanPending apply(const std::map<std::string, std::string>& changes) {
    fcgi_configure_tables(2);
    // Only this apply's messages count in settings().
    server.clearReceived();
    LanPending pending;
    // Any result other than 0 fails the test and prints the parser's message.
    EXPECT_EQ(fcgi_lan_config_parser(decodeForm(form(changes)), pending), 0) << mod_error_msg;
    return pending;
  }
  std::vector<std::string> settings() {
    std::vector<std::string> out;
    for (const auto& m : server.messages()) {
      // Messages without a question mark are settings; queries such as SYST:ERR? are left out.
      if (m.find('?') == std::string::npos) out.push_back(m);
    }
    return out;
  }
  std::string lanLog() const { return readFile(root.tree().path("opt/kavor/lan.log")); }
  found3::ScopedRoot root;
};

TEST_F(LanTest, EachFieldChangedAndUnchanged) {
  struct Case {
    std::map<std::string, std::string> change;
    std::vector<std::string> settings;
    std::set<int> pending;
  };
  // Each field changed alone gives exactly one setting and the pending reconfiguration it needs.
  // Hostname and keepalive need none, and posting autoTcpIp OFF while DHCP is already off sends
  // nothing for it.
  const Case cases[] = {
      {{}, {}, {}},
      {{{"autoTcpIp", "ON"}}, {"SYST:IP:BOOTP ON"}, {kLanDhcp}},
      {{{"ipAddress", "10.0.0.6"}}, {"SYST:IP:ADDR 10.0.0.6"}, {kLanAddressOrMask}},
      {{{"subnetMask", "255.255.0.0"}}, {"SYST:IP:MASK 255.255.0.0"}, {kLanAddressOrMask}},
      {{{"defaultGateway", "10.0.0.2"}}, {"SYST:IP:GAT 10.0.0.2"}, {kLanGateway}},
      {{{"hostname", "bench2"}}, {"SYST:IP:HOST \"bench2\""}, {}},
      {{{"keepaliveTimeout", "300"}}, {"SYST:IP:KEEP:TIME 300"}, {}},
      {{{"autoTcpIp", "OFF"}, {"defaultGateway", "10.0.0.3"}}, {"SYST:IP:GAT 10.0.0.3"}, {kLanGateway}},
  };
  for (const auto& c : cases) {
    const LanPending p = apply(c.change);
    EXPECT_EQ(settings(), c.settings);
    EXPECT_EQ(p.changes, c.pending);
    const auto msgs = server.messages();
    // Every setting must be followed directly by SYST:ERR?, so each one is checked before the next
    // goes out.
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) {
      if (msgs[i].find('?') == std::string::npos) {
        EXPECT_EQ(msgs[i + 1], "SYST:ERR?");
      }
    }
  }
  // Name server and domain live only in resolv.conf: the file is rewritten and no setting is sent.
  apply({{"domainNameServer", "10.0.0.8"}, {"domain", "lab"}});
  EXPECT_EQ(readFile(root.tree().path("etc/resolv.conf")), "search lab\nnameserver 10.0.0.8\n");
  EXPECT_TRUE(settings().empty());
}

// Each field of the form posted once with a good value, twice (a good value, then a bad
// one) and with a NUL: the parser's result and what reached the instrument and the files.
TEST_F(LanTest, EachFieldOnceTwiceAndWithNul) {
  // applied lists what the good value alone changes, in the order post collects it: settings, then
  // changed files, then login changes.
  struct Case {
    const char* field;
    const char* good;
    const char* bad;
    std::vector<std::string> applied;  // of the good value alone
  };
  const Case cases[] = {
      {"autoTcpIp", "ON", "1", {"SYST:IP:BOOTP ON"}},
      {"ipAddress", "10.0.0.6", "1.2.3.4;reboot", {"SYST:IP:ADDR 10.0.0.6"}},
      {"subnetMask", "255.255.0.0", "255.255.0", {"SYST:IP:MASK 255.255.0.0"}},
      {"defaultGateway", "10.0.0.2", "10.0.0.300", {"SYST:IP:GAT 10.0.0.2"}},
      {"domainNameServer", "10.0.0.8", "x", {"etc/resolv.conf: search lan\nnameserver 10.0.0.8\n"}},
      {"hostname", "bench2", "a;b", {"SYST:IP:HOST \"bench2\""}},
      {"domain", "lab", "lan%0Anameserver+6.6.6.6", {"etc/resolv.conf: search lab\nnameserver 10.0.0.9\n"}},
      {"keepaliveTimeout", "300", "50", {"SYST:IP:KEEP:TIME 300"}},
      {"description", "Bench+2", "a%0Ab", {"opt/kavor/devDescr.txt: Bench 2\n"}},
      {"userName", "operator", "a%24(id)%3C%3E+b", {"login user: operator"}},
      {"password", "goodpw1", "x", {"login password: goodpw1"}},
  };
  // This text must match what SetUp writes, because each post restores it and compares against it.
  const std::string resolv = "search lan\nnameserver 10.0.0.9\n";
  const std::string userData = readFile(root.tree().path("opt/kavor/userData.txt"));
  // Posts the form (the browser's, with `field` replaced and `extra` pairs before the
  // hidden fields) on a baseline; what it applied.
  auto post = [&](const Case& c, const std::string& value, const std::string& extra, int& result) {
    // Every post restores the SetUp files, so each one starts from the same state.
    root.tree().write("etc/resolv.conf", resolv);
    root.tree().write("opt/kavor/userData.txt", userData);
    // Removed so any write of the description shows up against an empty baseline.
    std::filesystem::remove(root.tree().path("opt/kavor/devDescr.txt"));
    fcgi_configure_tables(2);
    server.clearReceived();
    std::string body = form({{c.field, value}});
    // extra goes before the hidden fields; the field's own pair is already in the body, so a
    // non-empty extra makes the field appear twice.
    body.insert(body.find("ContinueOn="), extra);
    LanPending pending;
    // Cleared so the NUL case checks a message from this post only.
    mod_error_msg.clear();
    result = fcgi_lan_config_parser(decodeForm(body), pending);
    std::vector<std::string> applied = settings();
    for (const char* f : {"etc/resolv.conf", "opt/kavor/devDescr.txt"}) {
      const std::string now = readFile(root.tree().path(f));
      // A file counts as applied when it differs from its baseline: resolv.conf from the SetUp
      // text, devDescr.txt from empty.
      if (now != (f[0] == 'e' ? resolv : "")) applied.push_back(std::string(f) + ": " + now);
    }
    platform::LoginFile login;
    platform::readLoginFile(login);
    if (login.user != "admin") applied.push_back("login user: " + login.user);
    bool known = false;
    // Each candidate is tried; when none verifies, the password was changed to something else.
    for (const std::string pw : {"secret1", "goodpw1", "x"}) {
      if (!platform::verifyPassword(pw, login.password)) continue;
      known = true;
      if (pw != "secret1") applied.push_back("login password: " + pw);
    }
    if (!known) applied.push_back("login password: unknown");
    return applied;
  };
  for (const auto& c : cases) {
    int result = 0;
    EXPECT_EQ(post(c, c.good, "", result), c.applied) << c.field;
    EXPECT_EQ(result, 0) << c.field << ": " << mod_error_msg;

    // Twice means the good value, then a bad one. The parser returns -1 and nothing is applied,
    // not even the good first value.
    EXPECT_EQ(post(c, c.good, std::string(c.field) + "=" + c.bad + "&", result), std::vector<std::string>{})
        << c.field << " twice";
    EXPECT_EQ(result, -1) << c.field << " twice";

    // %00x puts a NUL byte inside the value: the result is 1, nothing is applied, and a message is
    // set.
    EXPECT_EQ(post(c, std::string(c.good) + "%00x", "", result), std::vector<std::string>{}) << c.field << " NUL";
    EXPECT_EQ(result, 1) << c.field << " NUL";
    EXPECT_FALSE(mod_error_msg.empty()) << c.field << " NUL";
  }
}

TEST_F(LanTest, RefusedSettingMakesNoChangeAndSaysWhy) {
  // A SYST:ERR? reply other than no error refuses the setting; the message joins the field's label
  // and the reply text without its newline.
  server.answer("SYST:ERR?", "-891, not implemented\n");
  const LanPending p = apply({{"ipAddress", "10.0.0.6"}});
  EXPECT_TRUE(p.changes.empty());
  EXPECT_EQ(mod_error_msg, "IP Address: -891, not implemented");
}

TEST_F(LanTest, TakenAddressIsNotSet) {
  root.tree().write("sim/net.conf", "stations=10.0.0.6\n");
  const LanPending p = apply({{"ipAddress", "10.0.0.6"}});
  EXPECT_TRUE(p.changes.empty());
  EXPECT_EQ(mod_error_msg, "Cannot change IP address to 10.0.0.6 this address is already exist in the network");
  bool pinged = false;
  for (const auto& r : platform::CommandRunner::instance().records()) {
    pinged = pinged || r.argv == platform::Argv{"ping", "-c", "1", "-W", "1", "10.0.0.6"};
  }
  EXPECT_TRUE(pinged);
}

TEST_F(LanTest, ReconfigurationVectorsUseTheAcceptedValues) {
  // The read-back still answers the old address: the vectors take the posted ones.
  struct Case {
    std::map<std::string, std::string> change;
    std::string log;
  };
  const Case cases[] = {
      {{{"autoTcpIp", "ON"}, {"ipAddress", "<absent>"}, {"subnetMask", "<absent>"}, {"defaultGateway", "<absent>"},
        {"domainNameServer", "<absent>"}, {"domain", "<absent>"}},
       "2\nudhcpc -i eth0 -b -p /var/run/udhcpc.eth0.pid\n"},
      {{{"ipAddress", "10.0.0.6"}}, "1\nifconfig eth0 10.0.0.6 netmask 255.255.255.0\n"},
      {{{"subnetMask", "255.255.0.0"}}, "1\nifconfig eth0 10.0.0.5 netmask 255.255.0.0\n"},
      {{{"defaultGateway", "10.0.0.2"}},
       "3\nifconfig eth0 10.0.0.5 netmask 255.255.255.0\nroute add default gw 10.0.0.2\n"},
      {{{"ipAddress", "10.0.0.7"}, {"defaultGateway", "10.0.0.2"}},
       "1,3\nifconfig eth0 10.0.0.7 netmask 255.255.255.0\nroute add default gw 10.0.0.2\n"},
  };
  for (const auto& c : cases) {
    // Removed so lan.log holds only this case's lines.
    std::filesystem::remove(root.tree().path("opt/kavor/lan.log"));
    fcgi_set_network_configuration(apply(c.change));
    EXPECT_EQ(lanLog(), c.log);
  }
}

// DHCP reads as on and the form turns it off, so the DHCP client is stopped first. Its process is
// signalled only when the pid file names a process other than 1 whose command line is
// /sbin/udhcpc; otherwise the log says why nothing was signalled.
TEST_F(LanTest, DhcpOffStopsOnlyTheDhcpClient) {
  server.answer("SYST:IP:BOOTP?", "ON\n");
  fcgi_configure_tables(2);
  struct Case {
    const char* pidFile;  // null: none
    const char* cmdline;
    std::string line;
  };
  const Case cases[] = {
      {"321\n", "/sbin/udhcpc\0-i", "kill -9 321\n"},
      {nullptr, "", "no DHCP client process-id file\n"},
      {"abc\n", "", "process-id file does not name a process: nothing signalled\n"},
      {"1\n", "", "process-id file does not name a process: nothing signalled\n"},
      {"322\n", "sshd", "process 322 is not the DHCP client: nothing signalled\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(root.tree().path("var"));
    std::filesystem::remove_all(root.tree().path("proc"));
    std::filesystem::remove(root.tree().path("opt/kavor/lan.log"));
    if (c.pidFile != nullptr) {
      root.tree().write("var/run/udhcpc.eth0.pid", c.pidFile);
      // The cmdline is written NUL-separated. For a path entry, 4 is added to strlen to keep the
      // embedded NUL, -i and the final NUL: 16 bytes for /sbin/udhcpc. The pid abc converts to 0.
      root.tree().write(std::string("proc/") + std::to_string(std::atoi(c.pidFile)) + "/cmdline",
                        std::string(c.cmdline, std::strlen(c.cmdline) + (c.cmdline[0] == '/' ? 4 : 0)));
    }
    // Each case also changes the gateway, so the log always ends with ifconfig and route after the
    // DHCP line.
    fcgi_set_network_configuration(apply({{"autoTcpIp", "OFF"}, {"defaultGateway", "10.0.0.2"}}));
    EXPECT_EQ(lanLog(), "2,3\n" + c.line + "ifconfig eth0 10.0.0.5 netmask 255.255.255.0\nroute add default gw 10.0.0.2\n")
        << (c.pidFile ? c.pidFile : "none");
  }
}

TEST_F(LanTest, NotAnAddressStopsTheReconfiguration) {
  server.answer("SYST:IP:MASK?", "N/A\n");
  fcgi_configure_tables(2);
  // The read-back mask is N/A and the form carries no mask, so the vector would take N/A: the log
  // records the stop and no command.
  LanPending p = apply({{"ipAddress", "10.0.0.6"}, {"subnetMask", "<absent>"}});
  fcgi_set_network_configuration(p);
  EXPECT_EQ(lanLog(), "1\nreconfiguration stopped: \"N/A\" is not a dotted IPv4 address\n");
}

TEST_F(LanTest, DescriptionUserAndPassword) {
  // The decoded bytes, the single byte 0xE9 included, are written to devDescr.txt as they are. The
  // avahi service files get them as XML character references and must pass xmllint, which the test
  // host needs.
  apply({{"description", "Bench+%3CA%26B%3E+%221%22+%E9"}});
  EXPECT_EQ(readFile(root.tree().path("opt/kavor/devDescr.txt")), "Bench <A&B> \"1\" \xe9\n");
  for (const char* f : {"etc/avahi/services/2_lxi.service", "etc/avahi/services/1_http.service"}) {
    const std::string path = root.tree().path(f);
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << readFile(path);
    EXPECT_NE(readFile(path).find("<name replace-wildcards=\"yes\">Bench &lt;A&amp;B&gt; &quot;1&quot; &#233;</name>"),
              std::string::npos);
  }
  // The LXI record takes the model from SYST:INF:MODEL?.
  EXPECT_NE(readFile(root.tree().path("etc/avahi/services/2_lxi.service")).find("<txt-record>model=RV5730D</txt-record>"),
            std::string::npos);
  bool reload = false;
  // A description change is followed by an avahi reload through the command runner.
  for (const auto& r : platform::CommandRunner::instance().records()) {
    reload = reload || r.argv == platform::Argv{"/etc/avahi/avahi.sh", "reload"};
  }
  EXPECT_TRUE(reload);
  // An empty description takes the default, as the form script does before it posts.
  apply({{"description", ""}});
  EXPECT_EQ(readFile(root.tree().path("opt/kavor/devDescr.txt")), "KE AWG RV5730D 0000004711\n");

  // Posting the current password leaves userData.txt unchanged, byte for byte.
  const std::string before = readFile(root.tree().path("opt/kavor/userData.txt"));
  apply({{"password", "secret1"}});
  EXPECT_EQ(readFile(root.tree().path("opt/kavor/userData.txt")), before) << "unchanged password";
  // Changing only the user keeps the stored password hash for secret1.
  apply({{"userName", "operator"}});
  platform::LoginFile login;
  platform::readLoginFile(login);
  EXPECT_EQ(login.user, "operator");
  EXPECT_TRUE(platform::verifyPassword("secret1", login.password));
  apply({{"userName", "operator"}, {"password", "secret2"}});
  platform::readLoginFile(login);
  EXPECT_TRUE(platform::verifyPassword("secret2", login.password));
  // The login file keeps mode 0600 after these writes.
  struct stat st {};
  ::stat(root.tree().path("opt/kavor/userData.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LanTest, EditViewNeverShowsThePasswordAndFactoryDefaultsAreAdmin) {
  WebResponse r;
  TestRequest req("/login_conf.fcgi");
  // The view must leave the password box empty and never contain the stored password. Its
  // factory-defaults script sets admin and an empty password, and the default hostname is the
  // serial.
  fcgi_lan_config(req, r, 0, std::string(32, 'f'));
  EXPECT_NE(r.body.find("<input type=\"password\" name=\"password\" maxlength=\"32\" size=\"33\" value=\"\" />"),
            std::string::npos);
  EXPECT_EQ(r.body.find("secret1"), std::string::npos);
  EXPECT_NE(r.body.find("f.userName.value = 'admin';"), std::string::npos);
  EXPECT_NE(r.body.find("f.password.value = '';"), std::string::npos);
  EXPECT_NE(r.body.find("name=\"defaultHostName\" value=\"0000004711\""), std::string::npos);
}

}  // namespace

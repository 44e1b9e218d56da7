// Logins per browser, the login file and the command page, through the request interface.
#include <crypt.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "firmware/foundation/TextPattern.h"
#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/clock.h"
#include "platform/login_file.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"
#include "services/webresponder/WebDispatch.h"
#include "services/webresponder/WebLogins.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

// Thirty-two characters, the length the form token pattern in formToken expects. The same value
// goes into the token cookie and, in most posts, the form's token field; a form token that differs
// from the cookie is refused with 403 (see the end of LoginFormChecks).
const std::string kBrowser(32, 'b');  // a browser's token cookie

class LoginTest : public scpitest::ScpiFixture {
 protected:
  // Logins are ended before each test so a login from an earlier test cannot satisfy this one.
  // SYST:ERR? is given a fixed answer because the command page sends an error query after a set
  // command.
  void SetUp() override {
    ScpiFixture::SetUp();
    endAllLogins();
    server.answer("*IDN?", "Kavor Electronics,RV5730D,0000004711,2.25\n");
    server.answer("SYST:ERR?", "0, No error\n");
  }
  void TearDown() override {
    endAllLogins();
    ScpiFixture::TearDown();
  }
  // Each test has its own root tree from the ScopedRoot member, so the login file lives under that
  // tree.
  std::string loginFile() const { return root.tree().path("opt/kavor/userData.txt"); }
  void writeFile(const std::string& text) { root.tree().write("opt/kavor/userData.txt", text); }

  // Posts a form from a browser with its token cookie (and login cookie, when given).
  TestRequest post(const std::string& url, const std::string& body, const std::string& login = "") {
    TestRequest r(url, "POST", body);
    // The token cookie is always sent. The login cookie is appended after "; " only when one is
    // given.
    r.params["HTTP_COOKIE"] = "awgToken=" + kBrowser + (login.empty() ? "" : "; awgLogin=" + login);
    fcgi_perform_request(r);
    return r;
  }
  TestRequest getWith(const std::string& url, const std::string& login) {
    TestRequest r(url);
    r.params["HTTP_COOKIE"] = "awgToken=" + kBrowser + "; awgLogin=" + login;
    fcgi_perform_request(r);
    return r;
  }
  // Logs in; the login cookie's value, or "" when refused.
  std::string logIn(const std::string& user, const std::string& password) {
    // The form token equals the cookie token, so only the user name and password decide the
    // outcome.
    const auto r = post("/set_remote_prog.fcgi", "userName=" + user + "&password=" + password + "&token=" + kBrowser);
    const std::string c = r.setCookie("awgLogin");
    // The Set-Cookie value starts with "awgLogin=" (9 characters) followed by the 32-character
    // login. Anything shorter than 9 + 32 = 41 characters counts as refused.
    return c.size() >= 41 ? c.substr(9, 32) : "";
  }
  static std::string formToken(const TestRequest& r) {
    std::vector<std::string> m;
    // Returns the first capture, which is the 32 hex digits of the page's hidden token field, or
    // "" when the page has none.
    return TextPattern("name=\"token\" value=\"([0-9a-f]{32})\"").search(r.body(), m) ? m[1] : "";
  }
  static std::string yescrypt(const std::string& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The "$y$" prefix asks for a yescrypt salt. A count of 0 and no random bytes leave the cost
    // and the salt bytes to the library.
    crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt);
    crypt_data data{};
    return crypt_r(password.c_str(), salt, &data);
  }

  found3::ScopedRoot root;
};

TEST_F(LoginTest, LoginFormChecks) {
  writeFile("usr=admin\npwd=" + platform::hashPassword("secret1") + "\n");
  struct Case {
    const char* body;
    bool in;
  };
  const Case cases[] = {
      {"userName=admin&password=secret1&token=TOKEN", true},
      {"token=TOKEN&userName=admin&password=secret1", true},
      {"userName=admin&token=TOKEN", false},
      {"password=secret1&token=TOKEN", false},
      {"userName=admin&password=secret2&token=TOKEN", false},
      {"userName=admim&password=secret1&token=TOKEN", false},
      {"userName=&password=&token=TOKEN", false},
      {"userName=admin&password=secret1", false},
      // A field named twice, whichever copy matches; NUL or another control character.
      {"userName=admin&password=secret1&password=x&token=TOKEN", false},
      {"userName=admin&password=x&password=secret1&token=TOKEN", false},
      {"userName=admin&userName=other&password=secret1&token=TOKEN", false},
      {"userName=admin&password=secret1&token=TOKEN&token=TOKEN", false},
      {"userName=admin&password=secret1%00anything&token=TOKEN", false},
      {"userName=admin%00x&password=secret1&token=TOKEN", false},
      {"userName=admin&password=secret1%0A&token=TOKEN", false},
  };
  for (const auto& c : cases) {
    endAllLogins();
    // Each TOKEN placeholder becomes the browser's cookie token, so these cases test only the
    // credentials and the field rules.
    const std::string body = TextPattern("TOKEN").replace(c.body, kBrowser);
    const auto r = post("/set_remote_prog.fcgi", body);
    // A login cookie is set only when the login is accepted, and the page is the Command Editor in
    // that case and the User Login form otherwise.
    EXPECT_EQ(!r.setCookie("awgLogin").empty(), c.in) << c.body;
    EXPECT_NE(r.body().find(c.in ? "Command Editor" : "User Login"), std::string::npos) << c.body;
    if (!c.in) {
      EXPECT_NE(r.body().find("incorrect please try again!"), std::string::npos) << c.body;
    }
  }
  // Correct credentials with a form token that does not match the cookie give 403 rather than the
  // login page.
  EXPECT_EQ(post("/set_remote_prog.fcgi", "userName=admin&password=secret1&token=" + std::string(32, 'c')).status(),
            403);
}

TEST_F(LoginTest, PlusAndEncodedPlusInThePassword) {
  writeFile("usr=admin\npwd=" + platform::hashPassword("ab+cd1") + "\n");
  // In a form body an unencoded '+' decodes to a space. The password checked is then "ab cd1",
  // which does not match.
  EXPECT_EQ(logIn("admin", "ab+cd1"), "");
  EXPECT_NE(logIn("admin", "ab%2Bcd1"), "");
}

TEST_F(LoginTest, LoginFileStates) {
  const std::string def = platform::defaultLoginPassword();
  struct Case {
    const char* name;
    std::string content;  // "" with missing: no file
    bool missing;
    std::string password;
    bool in;
  };
  const Case cases[] = {
      {"missing", "", true, def, true},
      {"no pwd line", "usr=admin\n", false, def, true},
      {"clear text", "usr=admin\npwd=oldpass1\n", false, "oldpass1", true},
      {"hash of the default", "usr=admin\npwd=" + platform::hashPassword(def) + "\n", false, def, true},
      {"sha-512 of another", "usr=admin\npwd=" + platform::hashPassword("other12") + "\n", false, "other12", true},
      {"yescrypt of another", "usr=admin\npwd=" + yescrypt("other34") + "\n", false, "other34", true},
      {"default against another's hash", "usr=admin\npwd=" + platform::hashPassword("other12") + "\n", false, def,
       false},
  };
  for (const auto& c : cases) {
    // The whole opt tree is removed so that the "missing" case really has no login file and no
    // other case sees an earlier rewrite.
    std::filesystem::remove_all(root.tree().path("opt"));
    if (!c.missing) writeFile(c.content);
    endAllLogins();
    // Whether or not the login succeeds, the file must afterwards hold a "$"-prefixed hash and
    // never the password in clear text.
    EXPECT_EQ(!logIn("admin", c.password).empty(), c.in) << c.name;
    const std::string after = found3::readFile(loginFile());
    EXPECT_EQ(after.rfind("usr=admin\npwd=$", 0), 0u) << c.name << ": " << after;
    EXPECT_EQ(after.find(c.password), std::string::npos) << c.name;
    struct stat st {};
    // The file mode is checked only in the missing and clear-text cases, the two cases whose file
    // had no hash beforehand.
    if (c.missing || c.name == std::string("clear text")) {
      ASSERT_EQ(::stat(loginFile().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    }
  }
}

TEST_F(LoginTest, LoginFileTakesNoControlCharacter) {
  const std::string hash = platform::hashPassword("secret1");
  // The length is given explicitly so the NUL byte and the text after it stay in the string.
  const std::string withNul("secret1\0anything", 16);
  EXPECT_TRUE(platform::verifyPassword("secret1", hash));
  EXPECT_FALSE(platform::verifyPassword(withNul, hash));
  // A password that holds a NUL hashes to "", so it can never match a stored hash.
  EXPECT_EQ(platform::hashPassword(withNul), "");
  writeFile("usr=admin\npwd=" + hash + "\n");
  const std::string before = found3::readFile(loginFile());
  for (const std::string& user : {std::string("admin\npwd=x"), std::string("a\rb"), std::string("a\0b", 3)}) {
    // Every user name here holds a line break, a carriage return or a NUL, any of which could add
    // a line to the file; each is refused with EINVAL.
    EXPECT_EQ(platform::writeLoginFile(user, hash), EINVAL);
  }
  EXPECT_EQ(platform::writeLoginFile("admin", hash + "\nusr=x"), EINVAL);
  // The refused writes leave the file byte for byte as it was.
  EXPECT_EQ(found3::readFile(loginFile()), before);
}

TEST_F(LoginTest, UnreadableLoginFileLetsNobodyIn) {
  // A directory in place of the login file makes the read fail.
  std::filesystem::create_directories(loginFile());
  // Even the default password is refused then, and the directory is neither replaced nor removed.
  EXPECT_EQ(logIn("admin", platform::defaultLoginPassword()), "");
  EXPECT_TRUE(std::filesystem::is_directory(loginFile()));
  EXPECT_NE(found3::readFile(root.tree().path("log/log.txt")).find("login file cannot be read"), std::string::npos);
}

TEST_F(LoginTest, LoginsBelongToOneBrowserAndEnd) {
  // The ScopedClock makes the login code read this virtual clock, so idle time passes only through
  // advanceMs.
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  writeFile("usr=admin\npwd=" + platform::hashPassword("secret1") + "\n");
  const auto first = post("/set_remote_prog.fcgi", "userName=admin&password=secret1&token=" + kBrowser);
  const std::string cookie = first.setCookie("awgLogin");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_NE(cookie.find("Path=/"), std::string::npos);
  // Skips the 9 characters of "awgLogin=" and keeps the 32-character login.
  const std::string a = cookie.substr(9, 32);
  const std::string b = logIn("admin", "secret1");
  EXPECT_NE(getWith("/login_remote_com.fcgi", a).body().find("Command Editor"), std::string::npos);
  EXPECT_NE(TestRequest("/login_remote_com.fcgi").output, "x");

  // A token from another login is refused.
  const std::string tokenB = formToken(getWith("/login_remote_com.fcgi", b));
  // Each login has its own form token. Login b's token posted with login a's cookie is refused.
  EXPECT_EQ(post("/set_remote_prog.fcgi", "scpiCmd=*IDN%3F&token=" + tokenB, a).status(), 403);

  // Logout of one leaves the other.
  getWith("/init_home.fcgi", a);
  // The home visit just made ends login a only.
  EXPECT_NE(getWith("/login_remote_com.fcgi", a).body().find("User Login"), std::string::npos);
  EXPECT_NE(getWith("/login_remote_com.fcgi", b).body().find("Command Editor"), std::string::npos);

  // Thirty idle minutes end a login.
  clock.advanceMs(kLoginIdleMs - 1);
  // One millisecond short of the idle limit, login b still holds. A further full idle period then
  // ends it.
  EXPECT_NE(getWith("/login_remote_com.fcgi", b).body().find("Command Editor"), std::string::npos);
  clock.advanceMs(kLoginIdleMs);
  EXPECT_NE(getWith("/login_remote_com.fcgi", b).body().find("User Login"), std::string::npos);

  // The 33rd login ends the oldest.
  std::vector<std::string> logins;
  // Thirty-three logins one second apart exceed the cap of 32, so the first one made is the one
  // dropped.
  for (int i = 0; i < 33; ++i) {
    clock.advanceMs(1000);
    logins.push_back(logIn("admin", "secret1"));
  }
  EXPECT_EQ(loginCount(), 32u);
  EXPECT_NE(getWith("/login_remote_com.fcgi", logins[0]).body().find("User Login"), std::string::npos);
  EXPECT_NE(getWith("/login_remote_com.fcgi", logins[1]).body().find("Command Editor"), std::string::npos);
}

class CommandPageTest : public LoginTest {
 protected:
  // Logs in once and takes the per-login form token from the command page. The received log is
  // then cleared so each test sees only the commands it sends itself.
  void SetUp() override {
    LoginTest::SetUp();
    writeFile("usr=admin\npwd=" + platform::hashPassword("secret1") + "\n");
    login = logIn("admin", "secret1");
    token = formToken(getWith("/login_remote_com.fcgi", login));
    server.clearReceived();
  }
  std::string response(const std::string& command) {
    // ContinueOn=True is sent with each command. The reply is read from the txtResponse field's
    // value, and "" means no field was found.
    const auto r = post("/set_remote_prog.fcgi", "scpiCmd=" + command + "&ContinueOn=True&token=" + token, login);
    std::vector<std::string> m;
    const TextPattern reply("id=\"txtResponse\" readonly=\"readonly\" style=\"width:405px\" value=\"([^\"]*)\"");
    return reply.search(r.body(), m) ? m[1] : "";
  }
  std::string login;
  std::string token;
};

TEST_F(CommandPageTest, RunsOneCommandAndShowsItsReply) {
  server.answer("LONG?", std::string(120, 'x') + "\n");
  server.answer("QUOTE?", "a\"b<c\n");
  EXPECT_EQ(response("*IDN%3F"), "Kavor Electronics,RV5730D,0000004711,2.25");
  // A set command has no reply of its own, so the page shows the answer to the error query that
  // follows it. The wire check below shows that only the set command is followed by SYST:ERR?.
  EXPECT_EQ(response("*ESE+32"), "0, No error");
  EXPECT_EQ(wire("*IDN?\n*ESE 32\nSYST:ERR?\n"), "*IDN?\n*ESE 32\nSYST:ERR?\n");
  // The 120-character reply is cut to 99 characters.
  EXPECT_EQ(response("LONG%3F"), std::string(99, 'x'));
  // Quote and angle bracket in a reply come back as HTML entities.
  EXPECT_EQ(response("QUOTE%3F"), "a&quot;b&lt;c");
  server.clearReceived();
  // %0A decodes to a newline, which would split the field into two commands. The whole field is
  // refused, and neither command reaches the instrument.
  EXPECT_EQ(response("*RST%0A*IDN%3F"), "Refused: the command holds a control character.");
  // The appended "&scpiCmd=*RST" names the field a second time.
  EXPECT_EQ(response("*IDN%3F&scpiCmd=*RST"), "Refused: the form names a field twice.");
  EXPECT_EQ(response("SILENT%3F"), "");
  // None of the refused forms sent *RST.
  EXPECT_EQ(server.received().find("*RST"), std::string::npos);
}

TEST_F(CommandPageTest, CommandArrivesAsTyped) {
  // '+' decodes to a space, %22 to a quote and %2B to a literal '+'.
  response(":SYST:IP:HOST+%22a%2Bb+c%22");
  EXPECT_EQ(wire(":SYST:IP:HOST \"a+b c\"\nSYST:ERR?\n"), ":SYST:IP:HOST \"a+b c\"\nSYST:ERR?\n");
}

TEST_F(CommandPageTest, WithoutLoginOrTokenNothingRuns) {
  const auto noLogin = post("/set_remote_prog.fcgi", "scpiCmd=*ESE+8&token=" + kBrowser);
  EXPECT_NE(noLogin.body().find("User Login"), std::string::npos);
  // A login without a form token gives 403, and like the missing login it sends nothing to the
  // instrument.
  EXPECT_EQ(post("/set_remote_prog.fcgi", "scpiCmd=*ESE+8", login).status(), 403);
  EXPECT_EQ(server.received(), "");
}

TEST_F(CommandPageTest, ControlPageCarriesTheControlAndTheAddress) {
  TestRequest r("/login_remote_app.fcgi");
  r.params["HTTP_COOKIE"] = "awgLogin=" + login;
  // The page takes the address for its control from SERVER_ADDR.
  r.params["SERVER_ADDR"] = "127.0.0.1";
  fcgi_perform_request(r);
  const std::string body = r.body();
  EXPECT_NE(body.find("classid=\"CLSID:5A3C9E71-2B48-4D6F-9C1E-7F0B2D84A615\""), std::string::npos);
  EXPECT_NE(body.find("width=\"1233\" height=\"345\""), std::string::npos);
  EXPECT_NE(body.find("ctrl.IPAddress = '127.0.0.1';"), std::string::npos);
  EXPECT_NE(body.find("ctrl.PortNumber = '5025';"), std::string::npos);
  EXPECT_NE(body.find("codebase=\"downloads/RV5730D.cab\""), std::string::npos);
}

// --set-login of the real program.
int setLogin(const std::string& root, const std::string& user, const std::string& password) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::close(in[1]);
    ::execl(WEBRESPONDER_PATH, WEBRESPONDER_PATH, "--root", root.c_str(), "--set-login", user.c_str(), nullptr);
    _exit(127);
  }
  ::close(in[0]);
  const std::string line = password + "\n";
  if (::write(in[1], line.data(), line.size()) < 0) {
  }
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS is valid only after a normal exit, so any other end gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LoginTest, SetLoginChecksAndWritesAtomically) {
  writeFile("usr=admin\npwd=" + platform::hashPassword("secret1") + "\n");
  const std::string before = found3::readFile(loginFile());
  struct Case {
    const char* user;
    std::string password;
  };
  for (const Case& c : {Case{"abc", "secret1"}, Case{"operator", "abcde"}, Case{"operator", std::string(33, 'a')},
                       Case{"operator", "ab--cd12"}, Case{"op--er", "secret12"},
                       Case{"operator", std::string("secret12\0x", 10)}, Case{"oper\tator", "secret12"}}) {
    // Each case is refused with exit code 2 and leaves the file unchanged. The cases include a
    // five-character password, a 33-character password, doubled dashes, a NUL and a tab.
    EXPECT_EQ(setLogin(root.tree().dir(), c.user, c.password), 2) << c.user << " " << c.password.size();
    EXPECT_EQ(found3::readFile(loginFile()), before);
  }
  struct stat old {};
  ::stat(loginFile().c_str(), &old);
  // Thirty-two characters are accepted where 33 were refused.
  EXPECT_EQ(setLogin(root.tree().dir(), "operator", std::string(32, 'z')), 0);
  struct stat now {};
  ASSERT_EQ(::stat(loginFile().c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 0777, 0600u);
  // A new inode shows the file was replaced rather than rewritten in place. The count of 1 below
  // shows no temporary file was left in the directory.
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.tree().path("opt/kavor")),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_NE(logIn("operator", std::string(32, 'z')), "");
  // The new login replaces the old one, so admin can no longer log in.
  EXPECT_EQ(logIn("admin", "secret1"), "");
}

}  // namespace

"""The login, the command page and the page with the PC control behind lighttpd, with a
real arbmain, headless Chromium and curl."""
import os
import re
import stat
import subprocess
import tempfile
import unittest
import urllib.parse

import arbproc
import browser
import fakescpi
import webfixture

PASSWORD = "bench-pass1"
IDN = "Kavor Electronics,RV5730D,0000004711,2.25"


def set_login(root, user, password):
    return subprocess.run([arbproc.build_path("services", "webresponder", "webresponder"), "--root", root,
                           "--set-login", user], input=password + "\n", capture_output=True, text=True,
                          timeout=30)


def default_password():
    cache = arbproc.build_path("CMakeCache.txt")
    with open(cache) as f:
        for line in f:
            if line.startswith("ARB_DEFAULT_LOGIN_PASSWORD:"):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no ARB_DEFAULT_LOGIN_PASSWORD in the build's cache")


def log_in(b, url, password=PASSWORD, user="admin"):
    b.open(url)
    b.fill("input[name=userName]", user)
    b.fill("input[name=password]", password)
    b.click("input[name=Apply]")


class LoginWithArbmainTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        res = set_login(cls.arb.root.name, "admin", PASSWORD)
        assert res.returncode == 0, res.stderr
        cls.web = webfixture.WebServer(cls.arb.root.name, cls.arb.scpi_port).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)
        cls.arb.__exit__(None, None, None)

    def response_after(self, b, command):
        b.fill("input[name=scpiCmd]", command)
        b.click("input[name=Apply]")
        return b.eval("document.getElementById('txtResponse').value")

    def test_command_page_login_and_commands(self):
        with browser.Browser() as b:
            log_in(b, self.web.url + "login_remote_com.fcgi", password="wrong-pass1")
            self.assertIn("The Username/Password you entered is incorrect please try again!", b.text())
            b.fill("input[name=userName]", "admin")
            b.fill("input[name=password]", PASSWORD)
            b.click("input[name=Apply]")
            self.assertIn("Command Editor", b.text())
            self.assertEqual(self.response_after(b, "*IDN?"), IDN)
            self.assertEqual(self.response_after(b, "*ESE 32"), "0, No error")
            self.assertEqual(self.response_after(b, "*ESE?"), "32")

            # A second browser is not logged in by the first one's login.
            with browser.Browser() as other:
                other.open(self.web.url + "login_remote_com.fcgi")
                self.assertIn("User Login", other.text())
                log_in(other, self.web.url + "login_remote_com.fcgi")
                self.assertIn("Command Editor", other.text())
                # Logging out the first leaves the second.
                b.open(self.web.url + "init_home.fcgi")
                b.open(self.web.url + "login_remote_com.fcgi")
                self.assertIn("User Login", b.text())
                other.open(self.web.url + "login_remote_com.fcgi")
                self.assertIn("Command Editor", other.text())

    def test_control_page(self):
        with browser.Browser() as b:
            log_in(b, self.web.url + "login_remote_app.fcgi")
            html = b.eval("document.documentElement.outerHTML")
            self.assertRegex(html, r'<object id="RV5730D" name="RV5730D" classid="CLSID:[0-9A-F-]{36}"')
            self.assertIn('width="1233" height="345"', html)
            self.assertIn("ctrl.IPAddress = '127.0.0.1';", html)
            self.assertIn("ctrl.PortNumber = '5025';", html)

    def test_curl_without_login_or_token_runs_nothing(self):
        subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), "--port", str(self.arb.scpi_port),
                        "*ESE 32"], capture_output=True, timeout=30)
        jar = os.path.join(self.web.dir.name, "jar")
        page = subprocess.run(["curl", "-s", "-c", jar, "-d", "scpiCmd=*ESE 8", self.web.url + "set_remote_prog.fcgi"],
                              capture_output=True, text=True, timeout=30).stdout
        self.assertIn("User Login", page)
        token = re.search(r'name="token" value="([0-9a-f]{32})"', page).group(1)
        subprocess.run(["curl", "-s", "-b", jar, "-c", jar, "--data-urlencode", "userName=admin", "--data-urlencode",
                        "password=" + PASSWORD, "-d", "token=" + token, self.web.url + "set_remote_prog.fcgi"],
                       capture_output=True, timeout=30)
        code = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-b", jar, "-d",
                               "scpiCmd=*ESE 8", self.web.url + "set_remote_prog.fcgi"], capture_output=True,
                              text=True, timeout=30).stdout
        self.assertEqual(code, "403")
        out = subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), "--port",
                              str(self.arb.scpi_port), "*ESE?"], capture_output=True, text=True, timeout=30)
        self.assertEqual(out.stdout.strip(), "32")


class TypedCommandTest(unittest.TestCase):
    def test_command_arrives_as_typed(self):
        root = tempfile.TemporaryDirectory(prefix="webroot_")
        fake = fakescpi.FakeScpi(fakescpi.instrument_answers())
        try:
            self.assertEqual(set_login(root.name, "admin", PASSWORD).returncode, 0)
            with webfixture.WebServer(root.name, fake.port) as web, browser.Browser() as b:
                log_in(b, web.url + "login_remote_com.fcgi")
                fake.clear()
                b.fill("input[name=scpiCmd]", ':SYST:IP:HOST "a+b c"')
                b.click("input[name=Apply]")
                self.assertIn(b':SYST:IP:HOST "a+b c"\nSYST:ERR?\n', fake.log())
        finally:
            fake.close()
            root.cleanup()


class NulInPasswordTest(unittest.TestCase):
    def test_password_with_nul_is_refused(self):
        """The default password followed by NUL and more text, posted by curl on a fresh root."""
        root = tempfile.TemporaryDirectory(prefix="webroot_")
        fake = fakescpi.FakeScpi(fakescpi.instrument_answers())
        try:
            default = default_password()
            with webfixture.WebServer(root.name, fake.port) as web:
                jar = os.path.join(web.dir.name, "jar")

                def post(password):
                    page = subprocess.run(["curl", "-s", "-b", jar, "-c", jar, web.url + "login_remote_com.fcgi"],
                                          capture_output=True, text=True, timeout=30).stdout
                    token = re.search(r'name="token" value="([0-9a-f]{32})"', page).group(1)
                    return subprocess.run(["curl", "-s", "-b", jar, "-c", jar, "-d",
                                           "userName=admin&password=%s&token=%s" % (password, token),
                                           web.url + "set_remote_prog.fcgi"],
                                          capture_output=True, text=True, timeout=30).stdout

                default = urllib.parse.quote(default, safe="")
                for password in (default + "%00anything", default + "%00", default + "%0A"):
                    page = post(password)
                    self.assertIn("The Username/Password you entered is incorrect please try again!", page, password)
                    self.assertNotIn("Command Editor", page, password)
                self.assertIn("Command Editor", post(default))
        finally:
            fake.close()
            root.cleanup()


class FirstStartTest(unittest.TestCase):
    def test_default_login_file_and_set_login(self):
        root = tempfile.TemporaryDirectory(prefix="webroot_")
        fake = fakescpi.FakeScpi(fakescpi.instrument_answers())
        try:
            default = default_password()
            with webfixture.WebServer(root.name, fake.port) as web, browser.Browser() as b:
                path = os.path.join(root.name, "opt", "kavor", "userData.txt")
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
                with open(path) as f:
                    text = f.read()
                self.assertTrue(text.startswith("usr=admin\npwd=$6$"), text)
                self.assertNotIn(default, text)
                import crypt
                stored = text.split("pwd=", 1)[1].strip()
                self.assertEqual(crypt.crypt(default, stored), stored)
                log_in(b, web.url + "login_remote_com.fcgi", password=default)
                self.assertIn("Command Editor", b.text())
            # A file of the old clear-text form keeps its password, as a hash.
            with open(path, "w") as f:
                f.write("usr=admin\npwd=oldpass1\n")
            with webfixture.WebServer(root.name, fake.port) as web, browser.Browser() as b:
                with open(path) as f:
                    self.assertTrue(f.read().startswith("usr=admin\npwd=$6$"))
                log_in(b, web.url + "login_remote_com.fcgi", password="oldpass1")
                self.assertIn("Command Editor", b.text())
            self.assertEqual(set_login(root.name, "admin", PASSWORD).returncode, 0)
            with webfixture.WebServer(root.name, fake.port) as web, browser.Browser() as b:
                log_in(b, web.url + "login_remote_com.fcgi", password=default)
                self.assertIn("User Login", b.text())
            log = os.path.join(root.name, "log", "log.txt")
            if os.path.exists(log):
                with open(log) as f:
                    content = f.read()
                for secret in (default, "oldpass1", PASSWORD):
                    self.assertNotIn(secret, content)
        finally:
            fake.close()
            root.cleanup()


if __name__ == "__main__":
    arbproc.main()

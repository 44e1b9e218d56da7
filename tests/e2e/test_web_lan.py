"""The LAN configuration behind lighttpd: an instrument that answers its LAN settings
(fake), headless Chromium and curl; and arbmain itself, which takes the applied form."""
import os
import re
import stat
import subprocess
import tempfile
import time
import unittest

import arbproc
import browser
import fakescpi
import webfixture

PASSWORD = "bench-pass1"


def lan_answers():
    a = fakescpi.instrument_answers()
    a.update({"SYST:IP:BOOTP?": "ON\n", "SYST:IP:ADDR?": "127.0.0.1\n", "SYST:IP:MASK?": "255.255.255.0\n",
              "SYST:IP:GAT?": "127.0.0.254\n", "SYST:IP:KEEP:TIME?": "120\n", "SYST:IP:TELN:PROM?": ">>\n",
              "SYST:IP:TELN:WELC?": "Welcome\n"})
    return a


def set_login(root, password=PASSWORD):
    subprocess.run([arbproc.build_path("services", "webresponder", "webresponder"), "--root", root, "--set-login",
                    "admin"], input=password + "\n", text=True, check=True, capture_output=True, timeout=30)


class Curl:
    """A browser made of curl and a cookie jar."""

    def __init__(self, web, jar):
        self.web = web
        self.jar = jar

    def run(self, path, *args):
        out = subprocess.run(["curl", "-s", "-b", self.jar, "-c", self.jar, "-w", "\n%{http_code}", *args,
                              self.web.url + path], capture_output=True, text=True, timeout=60, errors="replace")
        body, _, code = out.stdout.rpartition("\n")
        return int(code), body

    def token(self, page):
        return re.search(r'name="token" value="([0-9a-f]{32})"', page).group(1)

    def log_in(self, password=PASSWORD):
        _, page = self.run("login_conf.fcgi")
        _, page = self.run("lan_config.fcgi", "--data-urlencode", "userName=admin", "--data-urlencode",
                           "password=" + password, "-d", "token=" + self.token(page))
        return page

    def post_form(self, page, changes):
        fields = dict(re.findall(r'<input type="(?:text|password)" name="(\w+)"[^>]*value="([^"]*)"', page))
        fields["autoTcpIp"] = "OFF"
        fields.update(changes)
        args = []
        for k, v in fields.items():
            args += ["--data-urlencode", "%s=%s" % (k, v)]
        return self.run("lan_config.fcgi", *args, "-d", "token=" + self.token(page), "-d", "ContinueOn=True")


class LanWithFakeInstrumentTest(unittest.TestCase):
    def setUp(self):
        self.root_dir = tempfile.TemporaryDirectory(prefix="webroot_")
        self.root = self.root_dir.name
        os.makedirs(os.path.join(self.root, "etc"))
        with open(os.path.join(self.root, "etc", "resolv.conf"), "w") as f:
            f.write("search lan\nnameserver 127.0.0.53\n")
        set_login(self.root)
        self.fake = fakescpi.FakeScpi(lan_answers())
        self.web = webfixture.WebServer(self.root, self.fake.port).__enter__()

    def tearDown(self):
        self.web.__exit__(None, None, None)
        self.fake.close()
        self.root_dir.cleanup()

    def path(self, rel):
        return os.path.join(self.root, rel)

    def read(self, rel):
        try:
            with open(self.path(rel), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def test_browser_applies_a_new_address(self):
        with browser.Browser() as b:
            b.open(self.web.url)
            b.wait_text("Web-Enabled AWG", frame="content")
            b.eval("document.querySelector('frame[name=content]').contentWindow.location.href='get_lan_config.fcgi'")
            # the heading shows before the rest of the page has arrived: wait for the row
            text = b.wait_text("Current Network Configuration", frame="content")
            text = b.wait_text("127.0.0.1", frame="content")
            self.assertRegex(text, r"IP Address\s+127\.0\.0\.1")
            b.click("input[name=modConfig]", frame="content")
            b.wait_text("User Login", frame="content")
            b.fill("input[name=userName]", "admin", frame="content")
            b.fill("input[name=password]", PASSWORD, frame="content")
            b.click("input[name=Apply]", frame="content")
            b.wait_text("Modify Network Configuration", frame="content")
            self.assertEqual(b.eval("document.querySelector('frame[name=content]').contentDocument"
                                    ".querySelector('input[name=password]').value"), "")
            doc = "document.querySelector('frame[name=content]').contentDocument"
            b.eval(doc + ".querySelector('input[name=autoTcpIp][value=OFF]').click()")
            b.fill("input[name=ipAddress]", "300.1.1.1", frame="content")
            self.fake.clear()
            b.dialogs.clear()
            b.click("input[name=Apply]", frame="content", wait_load=False)
            time.sleep(0.5)
            self.assertEqual([d["message"] for d in b.dialogs], ["IP Address: 300.1.1.1 is not a valid IP address."])
            b.fill("input[name=ipAddress]", "127.3.4.5", frame="content")
            b.fill("input[name=subnetMask]", "255.0.0.0", frame="content")
            b.dialogs.clear()
            b.click("input[name=Apply]", frame="content")
            self.assertEqual(b.dialogs[0]["type"], "confirm")
            text = b.wait_text("Restarting Network", frame="content")
            self.assertIn("Please wait 30 Seconds", text)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and b"ifconfig" not in (self.read("opt/kavor/lan.log") or b""):
            time.sleep(0.1)
        self.assertIn(b"ifconfig eth0 127.3.4.5 netmask 255.0.0.0\n", self.read("opt/kavor/lan.log"))

    def test_hostile_values_change_nothing(self):
        c = Curl(self.web, os.path.join(self.web.dir.name, "jar"))
        page = c.log_in()
        self.assertIn("Modify Network Configuration", page)
        before = {rel: self.read(rel) for rel in ("etc/resolv.conf", "opt/kavor/userData.txt",
                                                  "opt/kavor/devDescr.txt")}
        for changes, message in (
                ({"ipAddress": "1.2.3.4;reboot"}, "IP Address: 1.2.3.4;reboot is not a valid IP address."),
                ({"hostname": 'a"b'}, "Hostname: a&quot;b is not a valid Hostname."),
                ({"hostname": "a;b"}, "Hostname: a;b is not a valid Hostname."),
                ({"hostname": "a\nb"}, "Hostname: a\nb is not a valid Hostname."),
                ({"domain": "lan\nnameserver 6.6.6.6"}, "Domain: lan\nnameserver 6.6.6.6 is not a valid domain."),
                ({"userName": "admin\npwd=x"}, "Username: admin\npwd=x is not a valid Username.")):
            code, page = c.post_form(page, changes)
            self.assertEqual(code, 200)
            self.assertIn("<center><h5>" + message + "</h5></center>", page)
        self.assertIsNone(self.read("opt/kavor/lan.log"))
        for rel, content in before.items():
            self.assertEqual(self.read(rel), content, rel)

    def test_description_taken_address_and_new_password(self):
        c = Curl(self.web, os.path.join(self.web.dir.name, "jar"))
        page = c.log_in()
        c.post_form(page, {"description": 'Bench <A&B> "1"'})
        self.assertEqual(self.read("opt/kavor/devDescr.txt"), b'Bench <A&B> "1"\n')
        for name in ("2_lxi.service", "1_http.service"):
            path = self.path("etc/avahi/services/" + name)
            self.assertEqual(subprocess.run(["xmllint", "--noout", path]).returncode, 0)
            with open(path) as f:
                self.assertIn("&lt;A&amp;B&gt; &quot;1&quot;</name>", f.read())

        os.makedirs(self.path("sim"), exist_ok=True)
        with open(self.path("sim/net.conf"), "w") as f:
            f.write("stations=127.3.4.6\n")
        _, page = c.run("login_conf.fcgi")
        self.fake.clear()
        c.post_form(page, {"ipAddress": "127.3.4.6"})
        self.assertNotIn(b"SYST:IP:ADDR 127.3.4.6", self.fake.log())
        _, page = c.run("login_conf.fcgi")
        self.assertIn("Cannot change IP address to 127.3.4.6 this address is already exist in the network", page)

        other = Curl(self.web, os.path.join(self.web.dir.name, "jar2"))
        self.assertIn("Modify Network Configuration", other.log_in())
        c.post_form(page, {"password": "new-pass2"})
        _, again = other.run("login_conf.fcgi")
        self.assertIn("User Login", again)
        st = os.stat(self.path("opt/kavor/userData.txt"))
        self.assertEqual(stat.S_IMODE(st.st_mode), 0o600)
        self.assertNotIn(b"new-pass2", self.read("opt/kavor/userData.txt"))
        fresh = Curl(self.web, os.path.join(self.web.dir.name, "jar3"))
        self.assertIn("User Login", fresh.log_in(PASSWORD))
        fresh2 = Curl(self.web, os.path.join(self.web.dir.name, "jar4"))
        self.assertIn("Modify Network Configuration", fresh2.log_in("new-pass2"))


class RepeatedFieldTest(unittest.TestCase):
    """A LAN form that names a field twice, each on its own fresh root: the form is refused
    and nothing of it is applied."""

    CASES = (
        ("password", "password=goodpw1&password=x"),
        ("user name", "userName=admin&userName=a%24(id)%3C%3E+b"),
        ("domain", "domain=lab&domain=lan%0Anameserver+6.6.6.6"),
        ("name server", "domainNameServer=127.0.0.9&domainNameServer=6.6.6.6"),
    )

    def test_form_naming_a_field_twice_is_refused(self):
        for name, body in self.CASES:
            with self.subTest(name):
                self.check_refused(body)

    def check_refused(self, body):
        with tempfile.TemporaryDirectory(prefix="webroot_") as root:
            os.makedirs(os.path.join(root, "etc"))
            with open(os.path.join(root, "etc", "resolv.conf"), "w") as f:
                f.write("search lan\nnameserver 127.0.0.53\n")
            set_login(root)
            fake = fakescpi.FakeScpi(lan_answers())
            try:
                with webfixture.WebServer(root, fake.port) as web:
                    c = Curl(web, os.path.join(web.dir.name, "jar"))
                    page = c.log_in()
                    self.assertIn("Modify Network Configuration", page)
                    files = ("etc/resolv.conf", "opt/kavor/userData.txt")
                    before = {rel: self.read(root, rel) for rel in files}
                    code, page = c.run("lan_config.fcgi", "-d", body + "&token=" + c.token(page))
                    for rel in files:
                        self.assertEqual(self.read(root, rel), before[rel], rel)
                    self.assertEqual(code, 200)
                    self.assertIn("A PARSER found wrong things!!!", page)
                    # The old password still logs in, neither posted one does.
                    for password, heading in ((PASSWORD, "Modify Network Configuration"), ("goodpw1", "User Login"),
                                              ("x", "User Login")):
                        other = Curl(web, os.path.join(web.dir.name, "jar-" + password))
                        self.assertIn(heading, other.log_in(password), password)
            finally:
                fake.close()

    @staticmethod
    def read(root, rel):
        with open(os.path.join(root, rel), "rb") as f:
            return f.read()


class LanWithArbmainTest(unittest.TestCase):
    def test_form_applies_through_arbmain(self):
        with arbproc.ArbMain(serial=4711) as arb:
            arb.wait_port(arb.scpi_port)
            set_login(arb.root.name)
            with webfixture.WebServer(arb.root.name, arb.scpi_port) as web:
                c = Curl(web, os.path.join(web.dir.name, "jar"))
                page = c.log_in()
                fields = dict(re.findall(r'<input type="text" name="(\w+)"[^>]*value="([^"]*)"', page))
                self.assertEqual(fields["keepaliveTimeout"], "120")
                code, page = c.post_form(page, {"ipAddress": "127.3.4.5", "subnetMask": "255.0.0.0",
                                                "keepaliveTimeout": "200"})
                self.assertEqual(code, 200)
                self.assertIn("Restarting Network", page)
                # The network is reconfigured after the page has gone out.
                log = os.path.join(arb.root.name, "opt", "kavor", "lan.log")
                text, deadline = "", time.monotonic() + 10
                while time.monotonic() < deadline and "ifconfig" not in text:
                    time.sleep(0.1)
                    if os.path.exists(log):
                        with open(log) as f:
                            text = f.read()
                self.assertIn("ifconfig eth0 127.3.4.5 netmask 255.0.0.0\n", text)
            rm, inst = arbproc.open_visa(arb.scpi_port)
            try:
                self.assertEqual(inst.query(":SYST:IP:BOOT?;:SYST:IP?;:SYST:IP:MASK?;:SYST:IP:KEEP:TIME?"),
                                 "OFF;127.3.4.5;255.0.0.0;200")
                self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
            finally:
                inst.close()
                rm.close()


if __name__ == "__main__":
    arbproc.main()

"""The home pages behind lighttpd: a real arbmain, a fake instrument for hostile answers
and the byte log, headless Chromium and curl."""
import os
import re
import subprocess
import tempfile
import unittest

import arbproc
import browser
import fakescpi
import webfixture


def artifact(name):
    d = arbproc.build_path("tests", "e2e", "artifacts")
    os.makedirs(d, exist_ok=True)
    return os.path.join(d, name)


class HomeWithArbmainTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.web = webfixture.WebServer(cls.arb.root.name, cls.arb.scpi_port).__enter__()
        cls.browser = browser.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.web.__exit__(None, None, None)
        cls.arb.__exit__(None, None, None)

    def test_site_shows_navigation_and_home_in_the_content_frame(self):
        self.browser.open(self.web.url)
        self.browser.wait_text("Web-Enabled AWG", frame="content")
        self.assertIn("Network configuration", self.browser.text(frame="navigation"))

    def answer(self, query):
        out = subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), "--port",
                              str(self.arb.scpi_port), query], capture_output=True, text=True, timeout=30)
        return out.stdout.rstrip("\n")

    def test_basic_and_advanced_home_pages(self):
        # The rows show what arbmain answers (its identity queries may still answer N/A).
        model = self.answer("SYST:INF:MODEL?")
        serial = self.answer("SYST:INF:SER?")
        version = self.answer("SYST:VERS?")
        b = self.browser
        b.open(self.web.url + "home.fcgi")
        text = b.text()
        self.assertRegex(text, r"Instrument\s+" + re.escape(model))
        self.assertRegex(text, r"Serial Number\s+" + re.escape(serial))
        self.assertNotIn("Firmware Revision", text)
        b.screenshot(artifact("home.png"))
        b.click("a[href='homeadv.fcgi']")
        text = b.wait_text("Firmware Revision")
        self.assertRegex(text, r"Firmware Revision\s+" + re.escape(version))
        self.assertRegex(text, r"LXI Version\s+.* - LXI Core 2011")
        b.screenshot(artifact("homeadv.png"))
        b.click("a[href='home.fcgi']")
        self.assertNotIn("Firmware Revision", b.wait_text("Serial Number"))

    def test_fastcgi_framing_through_cgi_fcgi(self):
        env = {**os.environ, "SCRIPT_NAME": "/home.fcgi", "REQUEST_METHOD": "GET"}
        out = subprocess.run(["cgi-fcgi", "-bind", "-connect", self.web.sock], env=env, capture_output=True,
                             timeout=30)
        self.assertIn(b"Content-type: text/html\r\n\r\n<!DOCTYPE html", out.stdout)


class HomeWithFakeInstrumentTest(unittest.TestCase):
    """An instrument that answers its identity queries (RV5730D, 0000004711, 2.25)."""
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="webroot_")
        self.fake = fakescpi.FakeScpi(fakescpi.instrument_answers())

    def tearDown(self):
        self.fake.close()
        self.root.cleanup()

    def curl(self, *args):
        out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", *args], capture_output=True,
                             text=True, timeout=30)
        return int(out.stdout)

    def test_identity_rows(self):
        with webfixture.WebServer(self.root.name, self.fake.port) as web, browser.Browser() as b:
            b.open(web.url + "home.fcgi")
            text = b.text()
            self.assertRegex(text, r"Instrument\s+RV5730D")
            self.assertRegex(text, r"Serial Number\s+0000004711")
            b.open(web.url + "homeadv.fcgi")
            text = b.text()
            self.assertRegex(text, r"Firmware Revision\s+2\.25")
            self.assertRegex(text, r"LXI Version\s+1\.4\s+- LXI Core 2011")

    def test_hostile_model_is_shown_as_text(self):
        self.fake.answers["SYST:INF:MODEL?"] = '<script>window.__x=1</script>"x\n'
        with webfixture.WebServer(self.root.name, self.fake.port) as web, browser.Browser() as b:
            b.open(web.url + "home.fcgi")
            self.assertIn('<script>window.__x=1</script>"x', b.text())
            self.assertEqual(b.eval("typeof window.__x"), "undefined")

    def test_identifier_toggle_needs_a_post_with_the_token(self):
        with webfixture.WebServer(self.root.name, self.fake.port) as web:
            jar = os.path.join(self.root.name, "cookies")
            self.fake.clear()
            self.assertEqual(self.curl(web.url + "home_set.fcgi"), 200)
            self.assertNotIn(b"XINS:FUNCA 1", self.fake.log())
            page = subprocess.run(["curl", "-s", "-c", jar, web.url + "home.fcgi"], capture_output=True, text=True,
                                  timeout=30).stdout
            token = re.search(r'name="token" value="([0-9a-f]{32})"', page).group(1)
            self.fake.clear()
            self.assertEqual(self.curl("-b", jar, "-d", "token=" + token, web.url + "home_set.fcgi"), 200)
            self.assertIn(b"XINS:FUNCA 1\nSYST:ERR?\n", self.fake.log())
            self.fake.clear()
            self.assertEqual(self.curl("-d", "token=" + token, web.url + "home_set.fcgi"), 403)
            self.assertEqual(self.fake.log(), b"")
            self.assertEqual(self.curl(web.url + "no_such_page.fcgi"), 404)
            big = os.path.join(self.root.name, "big")
            with open(big, "wb") as f:
                f.write(b"a" * 20000)
            self.assertEqual(self.curl("--data-binary", "@" + big, web.url + "home_set.fcgi"), 413)
            self.assertEqual(self.curl(web.url + "login_conf.fcgi"), 200)  # the login page

    def test_description_and_dns_sd_suffix(self):
        kavor = os.path.join(self.root.name, "opt", "kavor")
        os.makedirs(kavor)
        with open(os.path.join(kavor, "devDescr.txt"), "w") as f:
            f.write("D" * 40 + "\n")
        os.makedirs(os.path.join(self.root.name, "proc", "4321"))
        with open(os.path.join(self.root.name, "proc", "4321", "cmdline"), "w") as f:
            f.write("avahi-daemon: running [myhost-2.local]")
        with webfixture.WebServer(self.root.name, self.fake.port) as web, browser.Browser() as b:
            b.open(web.url + "home.fcgi")
            text = b.text()
            self.assertRegex(text, r"Hostname\s+myhost-2\.local")
            self.assertRegex(text, r"Description\s+" + "D" * 30 + "#2")


if __name__ == "__main__":
    arbproc.main()

"""The information and network-status pages behind lighttpd: a real arbmain under a root
with the simulated board's interface files, a fake instrument for chosen answers, and
headless Chromium."""
import os
import subprocess
import tempfile
import unittest

import arbproc
import browser
import fakescpi
import webfixture


def put(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class InfoWithArbmainTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        root = cls.arb.root.name
        for name, value in (("rx_packets", "12345"), ("rx_errors", "2"), ("tx_packets", "678"), ("tx_errors", "0")):
            put(root, "sys/class/net/eth0/statistics/" + name, value + "\n")
        put(root, "sys/class/net/eth0/address", "00:11:22:33:44:55\n")
        put(root, "sys/module/ax88180/parameters/speed", "100\n")
        put(root, "sys/module/ax88180/parameters/duplex", "1\n")
        cls.web = webfixture.WebServer(root, cls.arb.scpi_port).__enter__()
        cls.browser = browser.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.web.__exit__(None, None, None)
        cls.arb.__exit__(None, None, None)

    def answer(self, query):
        out = subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), "--port",
                              str(self.arb.scpi_port), query], capture_output=True, text=True, timeout=30)
        return out.stdout.rstrip("\n")

    def test_network_status_and_mac_address(self):
        self.browser.open(self.web.url + "networkStatus.fcgi")
        text = self.browser.text()
        self.assertRegex(text, r"Ethernet Speed\s+100")
        self.assertRegex(text, r"Ethernet Duplex Mode\s+Full Duplex")
        self.assertRegex(text, r"Total Packets\s+12345\s+Packets with errors\s+2")
        self.assertRegex(text, r"Total Packets\s+678\s+Packets with errors\s+0")
        self.browser.open(self.web.url + "homeadv.fcgi")
        self.assertRegex(self.browser.text(), r"Ethernet \(MAC\) Address\s+00:11:22:33:44:55")

    def test_options_versions_and_calibration_show_arbmains_answers(self):
        # A new root is a 16M instrument without the digital board.
        self.assertEqual(self.answer("*OPT?"), "4016")
        self.browser.open(self.web.url + "infoLicense.fcgi")
        self.assertEqual(self.browser.eval("document.querySelector('pre').textContent"),
                         "401" + " " * 11 + "4 channels, 16M points arbitrary memory")
        self.browser.open(self.web.url + "infoVersion.fcgi")
        self.assertIn(self.answer("SYST:VERS?"), self.browser.text())
        self.browser.open(self.web.url + "infoCal.fcgi")
        self.assertEqual(self.browser.eval("document.querySelector('pre').textContent"),
                         "Date:" + self.answer("SYST:INF:CAL?"))


class InfoWithFakeInstrumentTest(unittest.TestCase):
    def test_unknown_option_and_versions_opened_first(self):
        root = tempfile.TemporaryDirectory(prefix="webroot_")
        answers = fakescpi.instrument_answers()
        answers.update({"*opt?": "9999\n", "SYST:INF:HARD?": "A-B-C\n", "SYST:VERS?": "2.25\n"})
        fake = fakescpi.FakeScpi(answers)
        try:
            with webfixture.WebServer(root.name, fake.port) as web, browser.Browser() as b:
                b.open(web.url + "infoVersion.fcgi")
                cells = b.eval("Array.from(document.querySelectorAll('td')).map(function(c){return c.textContent;})")
                self.assertIn("2.25\n ", cells)
                self.assertEqual(cells[-8:], ["Main Board Hardware Version ", "A ", "Main Board FPGA Core Ch.1 ", "B ",
                                              "Main Board FPGA Core Ch.2 ", "C\n ", "Main Board Interface PLD Version ",
                                              " "])
                b.open(web.url + "infoLicense.fcgi")
                self.assertEqual(b.eval("document.querySelector('pre').textContent"),
                                 "999" + " " * 11 + "Option N/A")
                b.open(web.url + "networkStatus.fcgi")
                text = b.text()
                self.assertRegex(text, r"Ethernet Speed\s+0")
                self.assertRegex(text, r"Ethernet Duplex Mode\s+Half Duplex")
        finally:
            fake.close()
            root.cleanup()


if __name__ == "__main__":
    arbproc.main()

"""The information, network-status and LAN pages behind lighttpd: a real arbmain on a root
whose simulated network and flash fields hwsim sets (address by DHCP, host name, MAC
address, packet counters), a fake instrument for chosen answers; curl and headless
Chromium."""
import re
import subprocess
import tempfile
import unittest

import arbproc
import browser
import fakescpi
import webfixture

MAC = "02:4b:00:12:34:56"
ADDRESS = "192.0.2.57"
HOST = "lab-7"
COUNTERS = (("rx_packets", "12345"), ("rx_errors", "2"), ("tx_packets", "678"), ("tx_errors", "0"))


def hwsim(root, *args):
    subprocess.run([arbproc.build_path("platform", "hwsim"), *args, "--root", root], check=True,
                   capture_output=True, timeout=60)


def cell_text(html):
    """The text of a page's table cells, one blank between cells, tags and entities gone."""
    text = re.sub(r"<[^>]*>", " ", html).replace("&nbsp;", " ")
    return re.sub(r"\s+", " ", text)


class InfoWithArbmainTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="arbroot_")
        root = cls.dir.name
        hwsim(root, "net", "mac=" + MAC, "dhcp=%s/255.255.255.0" % ADDRESS)
        hwsim(root, "flash", "set", "H", HOST)
        cls.arb = arbproc.ArbMain(serial=4711, root=cls.dir).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        # The counters as the board's driver would have them, set while the instrument runs.
        hwsim(root, "net", *("%s=%s" % c for c in COUNTERS))
        cls.web = webfixture.WebServer(root, cls.arb.scpi_port).__enter__()
        cls.browser = browser.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.web.__exit__(None, None, None)
        cls.arb.__exit__(None, None, None)
        cls.dir.cleanup()

    def answer(self, query):
        out = subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), "--port",
                              str(self.arb.scpi_port), query], capture_output=True, text=True, timeout=30)
        return out.stdout.rstrip("\n")

    def curl(self, page):
        out = subprocess.run(["curl", "-s", self.web.url + page], capture_output=True, text=True, timeout=30)
        return cell_text(out.stdout)

    def test_network_status_shows_the_simulated_link(self):
        want = [r"Ethernet Speed 100 ", r"Ethernet Duplex Mode Full Duplex ",
                r"Total Packets 12345 Packets with errors 2 ", r"Total Packets 678 Packets with errors 0 "]
        text = self.curl("networkStatus.fcgi")
        for row in want:
            self.assertRegex(text, row)
        self.browser.open(self.web.url + "networkStatus.fcgi")
        text = self.browser.text()
        self.assertRegex(text, r"Ethernet Speed\s+100")
        self.assertRegex(text, r"Ethernet Duplex Mode\s+Full Duplex")
        self.assertRegex(text, r"Total Packets\s+12345\s+Packets with errors\s+2")
        self.assertRegex(text, r"Total Packets\s+678\s+Packets with errors\s+0")

    def test_pages_show_the_simulated_address_host_name_and_mac_address(self):
        self.assertEqual(self.answer(":SYST:IP?;:SYST:IP:HOST?"), "%s;%s" % (ADDRESS, HOST))
        for page in ("home.fcgi", "homeadv.fcgi"):
            text = self.curl(page)
            self.assertIn("Hostname %s " % HOST, text)
            self.assertIn("IP Address %s " % ADDRESS, text)
        self.assertIn("Ethernet (MAC) Address %s " % MAC, self.curl("homeadv.fcgi"))
        lan = self.curl("get_lan_config.fcgi")
        self.assertIn("IP Address %s " % ADDRESS, lan)
        self.assertIn("Hostname %s " % HOST, lan)
        self.browser.open(self.web.url + "homeadv.fcgi")
        text = self.browser.text()
        self.assertRegex(text, r"Hostname\s+%s" % re.escape(HOST))
        self.assertRegex(text, r"IP Address\s+%s" % re.escape(ADDRESS))
        self.assertRegex(text, r"Ethernet \(MAC\) Address\s+%s" % re.escape(MAC))
        self.browser.open(self.web.url + "get_lan_config.fcgi")
        text = self.browser.text()
        self.assertRegex(text, r"IP Address\s+%s" % re.escape(ADDRESS))
        self.assertRegex(text, r"Hostname\s+%s" % re.escape(HOST))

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

"""The LAN looks after itself: a link-local address when no DHCP server answers, and the
monitor thread's checks every 10 s (a pulled cable ends the TCP sessions, a cable put in
starts the DHCP client, a lost DHCP server gives way to a temporary link-local address and
its return brings the lease back). Driven through plain sockets on the SCPI port and the
simulated network's file. The monitor runs on arbmain's clock seam ten times faster
(--lan-time-scale): a check every second, renewals of a short lease every 3 s."""
import ipaddress
import os
import socket
import tempfile
import time
import unittest

import arbproc
from test_flash_fields import _Root, hwsim

MAC = "mac=02:4b:00:12:34:56"
TIME_SCALE = 10
CHECK_PERIOD = 10.0 / TIME_SCALE  # seconds between two checks of the monitor
LINK_LOCAL = ipaddress.ip_network("169.254.0.0/16")


def query(arb, text):
    with arb.connect(arb.scpi_port) as s:
        s.sendall(text.encode() + b"\n")
        return arbproc.recv_until(s, b"\n").decode().strip()


def in_autoip_range(address):
    a = ipaddress.ip_address(address)
    return ipaddress.ip_address("169.254.1.0") <= a <= ipaddress.ip_address("169.254.254.255")


class LanMonitorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def net(self, *settings, root=None):
        hwsim(root or self.root, "net", *settings)

    def log(self, root=None):
        with open(os.path.join(root or self.root, "log/log.txt"), errors="replace") as f:
            return f.read()

    def start(self, root=None):
        arb = arbproc.ArbMain(root=_Root(root or self.root), extra_args=("--lan-time-scale", str(TIME_SCALE)))
        arb.__enter__()
        self.addCleanup(arb.__exit__, None, None, None)
        arb.wait_port(arb.scpi_port)
        return arb

    def address_of_a_start(self, root=None):
        arb = self.start(root)
        answer = query(arb, ":SYST:IP?;:SYST:IP:MASK?").split(";")
        self.assertEqual(arb.stop(), 0)
        return answer

    def wait_for_address(self, arb, accept, timeout=60.0):
        """Asks for the address once per check period and a bit more (short connections:
        while a TCP client is connected the monitor only watches the cable) until `accept`
        holds."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            time.sleep(CHECK_PERIOD * 1.1)
            seen.append(query(arb, ":SYST:IP?"))
            if accept(seen[-1]):
                return seen[-1]
        self.fail("addresses seen: %s" % seen)

    def test_link_local_address_from_the_mac_address(self):
        self.net(MAC, "dhcp=none")
        first, mask = self.address_of_a_start()
        self.assertTrue(in_autoip_range(first), first)
        self.assertEqual(mask, "255.255.0.0")
        log = self.log()
        self.assertIn("host command not executed on a PC: ifconfig eth0 %s netmask 255.255.0.0 up\n" % first, log)
        self.assertIn("host command not executed on a PC: arping -D -I eth0 -c 2 %s\n" % first, log)

        self.assertEqual(self.address_of_a_start()[0], first)  # the same at every start

        self.net("stations=" + first)
        taken = self.address_of_a_start()[0]
        self.assertTrue(in_autoip_range(taken), taken)
        self.assertNotEqual(taken, first)

        with tempfile.TemporaryDirectory(prefix="arbroot_") as other:
            self.net("mac=02:4b:00:65:43:21", "dhcp=none", root=other)
            another = self.address_of_a_start(other)[0]
            self.assertTrue(in_autoip_range(another), another)
            self.assertNotEqual(another, first)

    def test_pulled_cable_ends_the_sessions(self):
        arb = self.start()
        with arb.connect(arb.scpi_port, timeout=20.0) as s:
            s.sendall(b"*IDN?\n")
            arbproc.recv_until(s, b"\n")
            self.net("cable=0")
            s.settimeout(20.0)
            started = time.monotonic()
            self.assertEqual(s.recv(4096), b"")  # end of file
            self.assertLess(time.monotonic() - started, 15.0)
        self.assertIn("Kavor", query(arb, "*IDN?"))  # a new client is served
        self.assertEqual(arb.stop(), 0)

    def test_cable_put_in_starts_the_dhcp_client(self):
        self.net("cable=0", "dhcp=192.0.2.57/255.255.255.0")
        arb = self.start()
        self.assertEqual(query(arb, ":SYST:IP?"), "0.0.0.0")
        self.net("cable=1")
        self.wait_for_address(arb, lambda a: a == "192.0.2.57", timeout=30.0)
        arb.wait_line(lambda line: "cable connected => startup DHCP Client" in line, timeout=5.0)
        self.assertEqual(arb.stop(), 0)

    def test_lost_dhcp_server_gives_a_temporary_address_until_it_returns(self):
        # A short lease: renewals every 30 s of the monitor's time.
        self.net("dhcp=192.0.2.57/255.255.255.0", "lease=20")
        arb = self.start()
        self.assertEqual(query(arb, ":SYST:IP?"), "192.0.2.57")
        self.net("dhcp=none")
        arb.wait_line(lambda line: "found (temporary) auto-ip" in line, timeout=60.0)
        self.assertIn("DHCP renewal error", "".join(arb.lines))
        address = query(arb, ":SYST:IP?")
        self.assertIn(ipaddress.ip_address(address), LINK_LOCAL)
        self.net("dhcp=192.0.2.57/255.255.255.0")
        arb.wait_line(lambda line: "obtained new ip from DHCP" in line, timeout=60.0)
        self.assertEqual(query(arb, ":SYST:IP?"), "192.0.2.57")
        self.assertEqual(arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()

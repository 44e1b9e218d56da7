"""The LAN manager on the simulated Ethernet interface: the address from the simulated DHCP
server, a manual address after a restart, an address owned by another station, and a
pulled cable, seen through pyvisa-py over the SCPI socket, the identification document and
the operation log."""
import os
import tempfile
import unittest

import arbproc
from test_flash_fields import _Root, hwsim
from test_lan_fields import local_values, open_instrument

ADDRESSES = ":SYST:IP?;:SYST:IP:MASK?;:SYST:IP:GAT?"


class LanManagerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.root = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def net(self, *settings):
        hwsim(self.root, "net", *settings)

    def log(self):
        with open(os.path.join(self.root, "log/log.txt"), errors="replace") as f:
            return f.read()

    def run_instrument(self, *messages, expect=None):
        """Starts arbmain on the root, sends the messages (queries answer), stops it.
        `expect`: a text that a line of its standard output must hold."""
        answers = []
        with arbproc.ArbMain(root=_Root(self.root)) as arb:
            arb.wait_port(arb.scpi_port)
            if expect is not None:
                arb.wait_line(lambda line: expect in line)
            inst = open_instrument(arb)
            try:
                for m in messages:
                    if "?" in m:
                        answers.append(inst.query(m))
                    else:
                        inst.write(m)
                answers.append(inst.query(":SYST:ERR?"))
            finally:
                inst.close()
                inst.rm.close()
            self.assertEqual(arb.stop(), 0)
        return answers

    def test_dhcp_lease_reaches_queries_and_document(self):
        self.net("mac=02:4b:00:12:34:56", "dhcp=192.0.2.57/255.255.255.0", "lease=3600")
        self.assertEqual(self.run_instrument(ADDRESSES),
                         ["192.0.2.57;255.255.255.0;0.0.0.0", "0, No error"])
        v = local_values(os.path.join(self.root, "home/www/pages/lxi/identification.xml"))
        self.assertEqual((v.get("IPAddress"), v.get("MACAddress"), v.get("DHCPEnabled")),
                         ("192.0.2.57", "02:4b:00:12:34:56", "true"))
        log = self.log()
        self.assertIn("host command not executed on a PC: udhcpc -i eth0 -b -p %s/var/run/udhcpc.eth0.pid\n"
                      % self.root, log)
        self.assertNotRegex(log, r"host command not executed on a PC: (sh|bash) ")

    def test_manual_address_after_restart_and_address_in_use(self):
        manual = ':SYST:IP:BOOT 0;:SYST:IP "192.0.2.80";:SYST:IP:MASK "255.255.255.0";:SYST:IP:GAT "192.0.2.1"'
        self.run_instrument(manual)
        self.assertEqual(self.run_instrument(":SYST:IP?", ":SYST:IP:GAT?"), ["192.0.2.80", "192.0.2.1", "0, No error"])
        log = self.log()
        self.assertIn("host command not executed on a PC: ifconfig eth0 192.0.2.80 netmask 255.255.255.0 up\n", log)
        self.assertIn("host command not executed on a PC: route add default gw 192.0.2.1\n", log)

        self.net("stations=192.0.2.80")
        self.assertEqual(self.run_instrument(":SYST:IP?", expect="the manual-ip 192.0.2.80 is already in use"),
                         ["0.0.0.0", "0, No error"])

    def test_pulled_cable_leaves_no_address_and_no_dhcp_client(self):
        self.net("cable=0")
        self.assertEqual(self.run_instrument(":SYST:IP?", expect="the cable is disconnected => try later"),
                         ["0.0.0.0", "0, No error"])
        self.assertNotIn("udhcpc", self.log())


if __name__ == "__main__":
    arbproc.main()

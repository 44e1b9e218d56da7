"""The remote-interface, LAN and LXI commands through pyvisa-py over the SCPI socket: the
MAC address, the telnet greeting and prompt, the LXI answers, the selected interfaces, the
GPIB address, the keep-alive parameters, the telnet daemon, the identify flag and the VISA
resource strings (which pyvisa's own parser must accept)."""
import os
import tempfile
import unittest

from pyvisa import rname

import arbproc
from test_flash_fields import _Root, hwsim
from test_lan_fields import open_instrument


class RemoteIntfCmdsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="arbroot_")
        cls.root = cls.dir.name
        hwsim(cls.root, "net", "mac=02:4b:00:12:34:56", "dhcp=192.0.2.57/255.255.255.0")
        cls.arb = arbproc.ArbMain(root=_Root(cls.root), serial=1234).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.inst = open_instrument(cls.arb)

    @classmethod
    def tearDownClass(cls):
        cls.inst.close()
        cls.inst.rm.close()
        cls.arb.stop()
        cls.arb.__exit__(None, None, None)
        cls.dir.cleanup()

    def q(self, text):
        return self.inst.query(text)

    def log(self):
        with open(os.path.join(self.root, "log/log.txt"), errors="replace") as f:
            return f.read()

    def test_identity_answers(self):
        self.assertEqual(self.q(":SYST:IP:MAC?"), "02:4B:00:12:34:56")
        self.assertEqual(self.q(":SYST:IP:TELN:WELC?"), "Welcome to Kavor Electronics RV5730D (0000001234)")
        self.assertEqual(self.q(":SYST:IP:TELN:PROM?"), ">>")
        self.assertEqual(self.q(":SYST:LXI:CLAS?;:SYST:LXI:VERS?;:SYST:LXI:MDIX?"), "C;1.4;Yes")
        self.assertEqual(self.q(":SYST:IP:FIRM:PORT?"), str(self.arb.scpi_port))
        self.assertEqual(self.q(":SYST:IP:TELN:PORT?"), str(self.arb.telnet_port))
        self.assertEqual(self.q(":SYST:ERR?"), "0, No error")

    def test_interfaces_and_gpib_address(self):
        self.assertEqual(self.q(":SYST:LAN:STAT?"), "ON")
        self.assertEqual(self.q(":SYST:USB:STAT?"), "OFF")
        self.assertEqual(self.q(":SYST:GPIB:STAT?"), "OFF")
        self.assertEqual(self.q(":SYST:GPIB:ADDR?"), "4")
        self.assertEqual(self.q(":SYST:GPIB:ADDR 7;:SYST:GPIB:ADDR?"), "7")
        self.assertEqual(self.q(":SYST:GPIB:ADDR 31;:SYST:ERR?"), "-234, remote-interface err")
        self.assertEqual(self.q(":SYST:GPIB:ADDR?"), "7")

    def test_keep_alive(self):
        self.assertEqual(self.q(":SYST:IP:KEEP:STAT?;:SYST:IP:KEEP:TIME?;:SYST:IP:KEEP:PROB?"), "ON;120;5")
        self.assertEqual(self.q(":SYST:IP:KEEP:PROB 7;:SYST:IP:KEEP:PROB?"), "7")
        self.assertEqual(self.q(":SYST:ERR?"), "0, No error")

    def test_telnet_daemon_and_identify(self):
        self.assertEqual(self.q(":SYST:IP:TELN ON;:SYST:IP:TELN?"), "ON")
        self.assertIn("host command not executed on a PC: /usr/sbin/telnetd -l /bin/login\n", self.log())
        self.assertNotIn("/bin/sh", self.log())
        self.assertEqual(self.q(":SYST:IP:TELN OFF;:SYST:IP:TELN?"), "OFF")
        self.assertIn("host command not executed on a PC: pkill -SIGTERM telnetd\n", self.log())
        self.assertEqual(self.q(":SYST:LXI:IDEN ON;:SYST:LXI:IDEN?"), "ON")
        self.assertEqual(self.q(":SYST:LXI:IDEN OFF;:SYST:LXI:IDEN?"), "OFF")

    def test_visa_resource_strings(self):
        tcpip = self.q(":SYST:INF:VISA:TCPIP?")
        self.assertEqual(tcpip, "TCPIP::192.0.2.57::%d::SOCKET" % self.arb.scpi_port)
        r = rname.parse_resource_name(tcpip)
        self.assertIsInstance(r, rname.TCPIPSocket)
        self.assertEqual((r.host_address, r.port), ("192.0.2.57", str(self.arb.scpi_port)))

        usb = self.q(":SYST:INF:VISA:USB?")
        self.assertEqual(usb, "USB0::0x71C3::0x5730::0000001234::INSTR")
        r = rname.parse_resource_name(usb)
        self.assertIsInstance(r, rname.USBInstr)
        self.assertEqual((int(r.manufacturer_id, 0), int(r.model_code, 0), r.serial_number),
                         (0x71C3, 0x5730, "0000001234"))


if __name__ == "__main__":
    arbproc.main()

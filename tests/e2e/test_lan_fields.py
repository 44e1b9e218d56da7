"""The LAN fields over SCPI (:SYST:IP...), the identification document written at start-up
and the device description, on a root whose simulated EEPROM holds serial 1234."""
import os
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import arbproc
from test_flash_fields import _Root, hwsim


def open_instrument(arb):
    rm, inst = arbproc.open_visa(arb.scpi_port)
    inst.rm = rm
    return inst


def local_values(path):
    values = {}
    for el in ET.parse(path).getroot().iter():
        values.setdefault(el.tag.split("}")[-1], (el.text or "").strip())
    return values


class LanFieldsTest(unittest.TestCase):
    def test_fields_document_and_description(self):
        with tempfile.TemporaryDirectory(prefix="arbroot_") as root:
            hwsim(root, "eeprom", "--serial", "1234")
            with arbproc.ArbMain(root=_Root(root)) as arb:
                arb.wait_port(arb.scpi_port)
                inst = open_instrument(arb)
                try:
                    inst.write("*CLS")
                    self.assertEqual(inst.query(':SYST:IP:HOST "arbBench7";:SYST:IP:HOST?'), "arbBench7")
                    self.assertEqual(inst.query(':SYST:IP:HOST "  arbBench7  ";:SYST:IP:HOST?'), "arbBench7")
                    for bad in (':SYST:IP:HOST "a$(reboot)"', ':SYST:IP:HOST "-ab"', ':SYST:IP:HOST "a_b"',
                                ':SYST:IP "192.0.2"', ':SYST:IP "300.1.1.1"'):
                        inst.write(bad)
                        self.assertEqual(inst.query(":SYST:ERR?"), "-898, illegal argument", bad)
                    self.assertEqual(inst.query(":SYST:IP:HOST?"), "arbBench7")
                    self.assertEqual(inst.query(":SYST:IP:BOOT 0;:SYST:IP:BOOT?"), "OFF")
                    inst.write(':SYST:IP "192.0.2.44";:SYST:IP:MASK "255.255.255.0";:SYST:IP:GAT "192.0.2.1"')
                    # The interface keeps its DHCP lease (the simulated network's default
                    # offer) until the LAN is set up again.
                    self.assertEqual(inst.query(":SYST:IP?;:SYST:IP:MASK?;:SYST:IP:GAT?"),
                                     "192.0.2.10;255.255.255.0;0.0.0.0")
                    self.assertEqual(inst.query(":SYST:INF:DESC?"), "Kavor Electronics RV5730D (0000001234)")
                    self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
                finally:
                    inst.close()
                    inst.rm.close()
                self.assertEqual(arb.stop(), 0)

            # The document is the last step of the start, after the servers opened: the
            # first run's document goes, the restart's is awaited.
            doc = os.path.join(root, "home/www/pages/lxi/identification.xml")
            os.remove(doc)
            with arbproc.ArbMain(root=_Root(root)) as arb:
                arb.wait_port(arb.scpi_port)
                deadline = time.monotonic() + 30
                while not os.path.exists(doc) and time.monotonic() < deadline:
                    time.sleep(0.05)
                v = local_values(doc)
                want = {"Manufacturer": "Kavor Electronics", "Model": "RV5730D", "SerialNumber": "0000001234",
                        "FirmwareRevision": "2.25", "UserDescription": "arbBench7 KAVOR RV5730D (0000001234)",
                        "Hostname": "arbBench7", "IPAddress": "192.0.2.44", "DHCPEnabled": "false",
                        "AutoIPEnabled": "false",
                        "InstrumentAddressString": "TCPIP::192.0.2.44::%d::SOCKET" % arb.scpi_port,
                        "LXIClass": "C", "LXIVersion": "1.4-LXI Core 2011"}
                for key, value in want.items():
                    self.assertEqual(v.get(key), value, key)
                self.assertEqual(os.stat(doc).st_mode & 0o777, 0o644)
                link = os.path.join(root, "home/www/pages/lxi/identification")
                self.assertEqual(os.path.realpath(link), os.path.realpath(doc))

                os.makedirs(os.path.join(root, "opt/kavor"), exist_ok=True)
                with open(os.path.join(root, "opt/kavor/devDescr.txt"), "w") as f:
                    f.write("Bench seven\n")
                inst = open_instrument(arb)
                try:
                    self.assertEqual(inst.query(":SYST:INF:DESC?"), "Bench seven")
                finally:
                    inst.close()
                    inst.rm.close()
                self.assertEqual(arb.stop(), 0)


if __name__ == "__main__":
    arbproc.main()

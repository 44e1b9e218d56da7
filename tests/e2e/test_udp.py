"""The UDP discovery and configuration service of arbmain with a plain socket client on
127.0.0.1: discovery, the field records, the option names, host-name changes that restart
the LAN, firmware downloads (a refused file and a signed package) and a flood of random
and malformed datagrams."""
import os
import random
import socket
import struct
import tempfile
import threading
import time
import unittest

import arbproc
import test_fw_update as fw
from arbproc import recv_until
from test_flash_fields import hwsim
from test_lan_fields import local_values

OWN = bytes([0x02, 0x4B, 0x00, 0x12, 0x34, 0x56])
ALL = b"\xff" * 6
OTHER = bytes([0x02, 0x4B, 0x00, 0x12, 0x34, 0x57])
EXTRA = bytes(range(1, 9))


def datagram(code, block, length, mac, data=b"", extra=EXTRA):
    return code + struct.pack(">HH", block, length) + mac + extra + data


def record(ident, value):
    return (ident + value).ljust(32, b"\0")


def records(answer):
    data = answer[22:]
    return [data[i:i + 32] for i in range(0, len(data), 32)]


def text(rec):
    return rec[1:].split(b"\0", 1)[0].decode()


class UdpTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="udpkeys_")
        cls.key, cls.pub = fw.make_key(cls.keys.name, "maker")

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def start(self):
        arb = arbproc.ArbMain(serial=1234)
        root = arb.root.name
        hwsim(root, "net", "mac=02:4b:00:12:34:56")
        keydir = os.path.join(root, "opt", "kavor", "keys")
        os.makedirs(keydir)
        os.makedirs(os.path.join(root, "tmp"), exist_ok=True)
        with open(self.pub, "rb") as src, open(os.path.join(keydir, "update-key.pem"), "wb") as dst:
            dst.write(src.read())
        arb.__enter__()
        arb.wait_port(arb.scpi_port)
        self.addCleanup(arb.__exit__, None, None, None)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(self.sock.close)
        return arb

    def ask(self, arb, packet, timeout=5.0):
        """Sends one datagram; the answer, or None when none comes within the time-out."""
        self.sock.settimeout(timeout)
        self.sock.sendto(packet, ("127.0.0.1", arb.udp_port))
        try:
            return self.sock.recvfrom(2048)[0]
        except socket.timeout:
            return None

    def discover(self, arb, timeout=30.0):
        """The discovery answer once the service serves (after a start or a LAN restart)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answer = self.ask(arb, datagram(b"KEID", 0x1234, 0, ALL), 0.5)
            if answer is not None:
                return answer
        self.fail("no discovery answer")

    def test_discovery_fields_and_options(self):
        arb = self.start()
        answer = self.discover(arb)
        self.assertEqual(len(answer), 630)
        self.assertEqual(answer[:4], b"KEID")
        self.assertEqual(struct.unpack(">HH", answer[4:8]), (0x1234, 0x0260))
        self.assertEqual(answer[8:14], OWN)
        self.assertEqual(answer[14:22], EXTRA)
        recs = records(answer)
        self.assertEqual((recs[4][:1], text(recs[4])), (b"E", "024B00:123456"))
        self.assertEqual((recs[1][:1], text(recs[1])), (b"I", "RV5730D"))
        self.assertEqual((recs[5][:1], text(recs[5])), (b"S", "0000001234"))
        self.assertEqual((recs[9][:1], text(recs[9])), (b"D", "Kavor Electronics"))
        self.assertEqual(recs[0], b"\0" * 32)
        self.assertEqual(recs[18], b"\0" * 32)

        self.assertIsNone(self.ask(arb, datagram(b"KEID", 0, 0, OTHER), 1.0))
        for code in (b"KEIP", b"KEOT", b"KEPD"):
            self.assertIsNone(self.ask(arb, datagram(code, 0, 32, ALL, record(b"D", b"x")), 1.0), code)

        options = self.ask(arb, datagram(b"KEOT", 0, 0, OWN))
        self.assertEqual(len(options), 1046)
        self.assertEqual(struct.unpack(">H", options[6:8])[0], 0x0400)
        names = records(options)
        self.assertEqual(names[0].split(b"\0")[0], b"New Output On/Off Algorithm")
        self.assertEqual(names[1].split(b"\0")[0], b"Reset USBIntf On Status Err")
        self.assertEqual(names[2:], [b"\0" * 32] * 30)

    def test_host_name_restarts_the_lan(self):
        arb = self.start()
        self.discover(arb)
        answer = self.ask(arb, datagram(b"KEIP", 0, 32, OWN, record(b"H", b"arbUdp9")))
        self.assertEqual(answer[:4], b"KEID")
        self.assertEqual(text(records(answer)[14]), "arbUdp9")
        arb.wait_line(lambda line: "IFC_RECV_NETCONFIG => Restart LAN Interface(s)" in line)
        self.assertEqual(text(records(self.discover(arb))[14]), "arbUdp9")
        doc = os.path.join(arb.root.name, "home/www/pages/lxi/identification.xml")
        deadline = time.monotonic() + 30
        while local_values(doc).get("Hostname") != "arbUdp9" and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(local_values(doc).get("Hostname"), "arbUdp9")

        answer = self.ask(arb, datagram(b"KEIP", 0, 32, OWN, record(b"H", b"bad name")))
        self.assertEqual(text(records(answer)[14]), "arbUdp9")

    def download(self, arb, payload):
        """Sends payload as a download; returns the acknowledged next blocks and the end echo."""
        self.ask(arb, datagram(b"KEPD", 0, 0, OWN, extra=struct.pack("<I", len(payload)) + bytes(4)), 0.3)
        acks = []
        block = 1
        for at in range(0, len(payload), 1024):
            chunk = payload[at:at + 1024]
            ack = self.ask(arb, datagram(b"KEPD", block, len(chunk), OWN, chunk))
            self.assertIsNotNone(ack, "block %d" % block)
            acks.append(struct.unpack(">H", ack[4:6])[0])
            if block == 2:
                self.assertIsNone(self.ask(arb, datagram(b"KEPD", 2, len(chunk), OWN, chunk), 0.5))
            block += 1
        end = datagram(b"KEPD", block, 0xFFFF, OWN)
        return acks, self.ask(arb, end) == end

    def test_refused_download_keeps_the_instrument_serving(self):
        arb = self.start()
        self.discover(arb)
        acks, echoed = self.download(arb, bytes(random.Random(1).randrange(256) for _ in range(2500)))
        self.assertEqual(acks, [2, 3, 4])
        self.assertTrue(echoed)
        arb.wait_line(lambda line: "End of CUdpServer::RecvAndStoreFirmwareToFile()" in line
                      and "status=0xffffffff" in line)
        with arb.connect(arb.scpi_port) as s:
            s.sendall(b":SYST:ERR?\n")
            self.assertEqual(recv_until(s, b"\n"), b"-325, System update failed\n")
            s.sendall(b"*IDN?\n")
            self.assertIn(b"RV5730D", recv_until(s, b"\n"))
        self.assertFalse(os.path.exists(os.path.join(arb.root.name, "tmp", "firmware.bin")))
        self.assertEqual(len(self.discover(arb)), 630)

    def test_signed_package_ends_the_main_loop_for_the_installer(self):
        arb = self.start()
        self.discover(arb)
        package = fw.sign(self.keys.name, self.key, 1,
                          fw.make_tar([("firmware", "dir", None), ("firmware/install.sh", "file", fw.INSTALL_SH)]))
        _, echoed = self.download(arb, package)
        self.assertTrue(echoed)
        arb.wait_line(lambda line: "read from pipe: 100" in line, timeout=120)
        self.assertEqual(arb.proc.wait(timeout=120), 0)
        self.assertEqual(len(fw.markers(arb.root.name)), 1)

    def test_random_datagrams(self):
        arb = self.start()
        self.discover(arb)
        rnd = random.Random(7502)
        codes = [b"KEID", b"KEIP", b"KEOT", b"KEPD", b"XXXX", b""]
        for i in range(10000):
            code = rnd.choice(codes)
            mac = rnd.choice([ALL, OWN, OTHER])
            if code == b"KEPD":
                mac = OTHER  # no transfer is left waiting
            if code == b"KEIP":
                mac = rnd.choice([ALL, OTHER, OWN]) if rnd.random() < 0.1 else OTHER
            head = code + struct.pack(">HH", rnd.randrange(65536), rnd.randrange(65536)) + mac + bytes(
                rnd.randrange(256) for _ in range(8))
            size = rnd.randrange(0, 1101)
            packet = (head + bytes(rnd.randrange(256) for _ in range(max(0, size - len(head)))))[:size]
            self.sock.sendto(packet, ("127.0.0.1", arb.udp_port))
            if i % 200 == 0:
                time.sleep(0.01)  # the service's small receive buffer drops what it cannot hold
        self.assertIsNone(arb.proc.poll())
        self.sock.settimeout(0.2)
        try:
            while True:
                self.sock.recvfrom(2048)
        except socket.timeout:
            pass
        self.assertEqual(len(self.discover(arb)), 630)
        with arb.connect(arb.scpi_port) as s:
            s.sendall(b"*IDN?\n")
            self.assertIn(b"RV5730D", recv_until(s, b"\n"))
        self.assertIsNone(arb.proc.poll())


if __name__ == "__main__":
    arbproc.main()

"""The coupling link of arbmain over a pseudo-terminal pair: "dev/ttyAM1" under the
instrument root links to the pair's second side, and the test plays the coupled partner
on the first side. The records it sends are executed (seen over the SCPI socket), and a
query record's answer comes back as one framed block."""
import os
import select
import struct
import time
import tty
import unittest

import arbproc
import lcdpanel


def record(fast_id, flag, value0=0.0):
    """A 68-byte command record: id, reserved byte, flag, value 0 as a double."""
    return struct.pack("<HBBd", fast_id, 0, flag, value0).ljust(68, b"\0")


def frame(payload):
    count = str(len(payload)).encode()
    return b"#" + str(len(count)).encode() + count + payload


class CouplingLinkTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.partner, cls.port = os.openpty()
        tty.setraw(cls.partner)
        cls.arb = arbproc.ArbMain()
        dev = os.path.join(cls.arb.root.name, "dev")
        os.makedirs(dev, exist_ok=True)
        os.symlink(os.ttyname(cls.port), os.path.join(dev, "ttyAM1"))
        cls.arb.__enter__()
        cls.sock = cls.arb.connect(cls.arb.scpi_port)
        # Answered once the main loop runs, so the link's port is open by then.
        cls.query("*IDN?")

    @classmethod
    def tearDownClass(cls):
        cls.sock.close()
        cls.arb.__exit__(None, None, None)
        os.close(cls.partner)
        os.close(cls.port)

    @classmethod
    def query(cls, text):
        cls.sock.sendall(text.encode() + b"\n")
        return arbproc.recv_until(cls.sock, b"\n").decode().strip()

    def send(self, data):
        os.write(self.partner, data)

    def assertRaster(self, expected, timeout=5.0, interval=0.02):
        deadline = time.monotonic() + timeout
        answer = None
        while time.monotonic() < deadline:
            answer = self.query(":FREQ:RAST?")
            if answer == expected:
                return
            time.sleep(interval)
        self.fail("sample clock %s, expected %s" % (answer, expected))

    def receive(self, size, timeout=5.0):
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < size and time.monotonic() < deadline:
            ready, _, _ = select.select([self.partner], [], [], 0.1)
            if ready:
                data += os.read(self.partner, size - len(data))
        return data

    def test_forwarded_sample_clock_with_a_carriage_return_byte(self):
        rec = record(1510, 2, 639270912.0)
        self.assertIn(b"\r", rec[4:12])  # the raw port must keep it
        self.send(b"\r\n" + frame(rec))
        self.assertRaster("6.39270912000e+08")

    def test_record_in_three_pieces(self):
        data = frame(record(1510, 2, 1.2e9))
        for piece in (data[:3], data[3:40], data[40:]):
            self.send(piece)
            time.sleep(0.1)
        self.assertRaster("1.20000000000e+09")

    def test_three_records_in_one_block_run_in_order(self):
        block = record(1510, 2, 1.0e9) + record(1511, 2, 1.0e6) + record(1510, 2, 1.1e9)
        self.send(b"#3204" + block)
        self.assertRaster("1.10000000000e+09")

    def test_empty_block_then_a_full_frame(self):
        self.send(b"#10" + frame(record(1510, 2, 9.0e8)))
        self.assertRaster("9.00000000000e+08")

    def test_dump_of_fifty_records_is_not_held_up_by_the_idle_wait(self):
        # One record per loop turn: a loop that slept its idle period between the turns
        # would need more than ten seconds for these (the rare queries wake it too).
        values = [7.0e8 + 1.0e6 * i for i in range(50)]
        self.send(b"".join(frame(record(1510, 2, v)) for v in values))
        self.assertRaster("7.49000000000e+08", timeout=5.0, interval=1.0)

    def test_master_with_the_port_open_and_no_partner_answering(self):
        # The request goes out on the link: no error, and off until a partner synchronises.
        self.assertEqual(self.query(":XINS:MODE MAST;:XINS:STAT ON;:SYST:ERR?"), "0, No error")
        self.assertEqual(self.query(":XINS:STAT?"), "OFF")
        sent = self.receive(72)
        self.assertEqual(sent[:4], b"#268")
        self.assertEqual(sent[4:10], bytes([0xDF, 0x05, 0, 2, 1, 0]))  # 1503, flag 2, state 1
        self.assertEqual(self.query(":XINS:STAT OFF;:SYST:ERR?"), "0, No error")
        self.assertEqual(self.receive(72)[4:10], bytes([0xDF, 0x05, 0, 2, 0, 0]))

    def test_query_record_answer_comes_back_framed(self):
        self.send(frame(record(0xC5F0, 2)))
        self.assertEqual(self.receive(6), b"#13N/A")


class CouplingLockTest(unittest.TestCase):
    def test_forwarded_setting_locks_the_front_panel(self):
        # No SCPI client here: nothing else locks the panel.
        partner, port = os.openpty()
        tty.setraw(partner)
        try:
            arb = arbproc.ArbMain()
            dev = os.path.join(arb.root.name, "dev")
            os.makedirs(dev, exist_ok=True)
            os.symlink(os.ttyname(port), os.path.join(dev, "ttyAM1"))
            with arb:
                arb.wait_line(lambda l: "Entering into the main loop" in l, timeout=120)
                os.write(partner, frame(record(1510, 2, 8.0e8)))
                # The panel is locked: the lockout picture covers the screen.
                lcdpanel.wait_lcd_showing(arb.root.name,
                                          lambda p: p.index(20, 60) == 132 and p.index(150, 84) == 5, timeout=10)
        finally:
            os.close(partner)
            os.close(port)


if __name__ == "__main__":
    arbproc.main()

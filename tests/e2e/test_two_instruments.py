"""Two coupled instruments: two arbmain, A and B, on their own roots and ports, their
coupling links joined through pseudo-terminal pairs and a relay in the test. A is made
master and synchronises B, which takes A's settings from the synchronisation dump and then
every setting A forwards; B's own settings conflict while it follows A."""
import os
import select
import subprocess
import threading
import time
import tty
import unittest

import arbproc
from test_image_reset import HEADER


class Relay:
    """Copies the bytes of two pseudo-terminal masters to each other until stopped."""

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.stopped = False
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        peer = {self.a: self.b, self.b: self.a}
        while not self.stopped:
            ready, _, _ = select.select([self.a, self.b], [], [], 0.05)
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    continue
                if data:
                    os.write(peer[fd], data)


class Instrument(arbproc.VisaInstrument):
    """arbmain whose "dev/ttyAM1" is the second side of a pseudo-terminal pair, with its
    FPGA trace."""

    def __init__(self, port):
        def prepare(root):
            subprocess.run([arbproc.hwsim_path(), "eeprom", "--root", root, "--serial", "1", "--hw-version", "C"],
                           check=True, capture_output=True, timeout=60)
            os.makedirs(os.path.join(root, "dev"), exist_ok=True)
            os.symlink(os.ttyname(port), os.path.join(root, "dev", "ttyAM1"))

        super().__init__(prepare=prepare, env=lambda root: {"ARB_FPGA_TRACE": os.path.join(root, "trace.bin")},
                         timeout=20000)
        self.trace = os.path.join(self.arb.root.name, "trace.bin")

    def size(self):
        return os.path.getsize(self.trace)

    def writes_since(self, before):
        """The register writes ("ADDR=VALUE") traced since a trace size."""
        with open(self.trace, "rb") as f:
            data = f.read()
        cut = os.path.join(self.arb.root.name, "cut.bin")
        with open(cut, "wb") as f:
            f.write(data[:HEADER] + data[before:])
        return arbproc.register_writes(cut)


class TwoInstrumentsTest(unittest.TestCase):
    def wait_for(self, inst, query, expected, timeout):
        deadline = time.monotonic() + timeout
        answer = None
        while time.monotonic() < deadline:
            answer = inst.query(query)
            if answer == expected:
                return
            time.sleep(0.05)
        self.fail("%s answers %s, expected %s" % (query, answer, expected))

    def test_master_synchronises_and_forwards_to_its_slave(self):
        ma, sa = os.openpty()
        mb, sb = os.openpty()
        for fd in (ma, mb):
            tty.setraw(fd)
        relay = Relay(ma, mb)
        relay.thread.start()
        try:
            with Instrument(sa) as a, Instrument(sb) as b:
                for inst in (a, b):
                    self.assertEqual(inst.query("*OPC?"), "1")
                a.inst.write(":FREQ:RAST 1.1e9")
                a.inst.write(":XINS:MODE MAST;:XINS:STAT ON")
                self.wait_for(a, ":XINS:STAT?", "ON", 2.0)
                self.wait_for(b, ":XINS:STAT?", "ON", 2.0)
                self.assertEqual(b.query(":XINS:MODE?"), "SLAVE")
                self.wait_for(b, ":FREQ:RAST?", "1.10000000000e+09", 2.0)
                for inst in (a, b):
                    self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")

                a.inst.write(":FREQ:RAST 1.2e9")
                self.wait_for(b, ":FREQ:RAST?", "1.20000000000e+09", 1.0)
                self.assertEqual(b.query(":FREQ:RAST 1e9;:SYST:ERR?"), "-221, Settings conflict")

                # A setting both write alike: the hold-off.
                before_a, before_b = a.size(), b.size()
                self.assertEqual(a.query(":TRIG:HOLD 2e-6;*OPC?"), "1")
                self.wait_for(b, ":TRIG:HOLD?", a.query(":TRIG:HOLD?"), 1.0)
                time.sleep(0.2)
                writes_a = set(a.writes_since(before_a))
                writes_b = set(b.writes_since(before_b))
                self.assertTrue(writes_a)
                self.assertTrue(writes_a & writes_b, (sorted(writes_a), sorted(writes_b)))

                a.inst.write(":XINS:STAT OFF")
                self.wait_for(a, ":XINS:STAT?", "OFF", 2.0)
                self.wait_for(b, ":XINS:STAT?", "OFF", 2.0)
                self.wait_for(b, ":XINS:MODE?", "MAST", 2.0)
        finally:
            relay.stopped = True
            relay.thread.join(timeout=2)
            for fd in (ma, sa, mb, sb):
                os.close(fd)


if __name__ == "__main__":
    arbproc.main()

"""Two coupled instruments: two arbmain, A and B, on their own roots and ports, their
coupling links joined through pseudo-terminal pairs and a relay in the test. A is made
master and synchronises B, which takes A's settings from the synchronisation dump and then
every setting A forwards, down to the same register writes; B's own settings conflict
while it follows A, and both part when A switches the coupling off."""
import os
import select
import subprocess
import threading
import time
import tty
import unittest

import arbproc
from test_image_reset import HEADER


FILTER_WIDTH = "1434"  # low half of part 0's trigger filter count


class Relay:
    """Copies the bytes of two pseudo-terminal masters to each other until stopped, and can
    put bytes of its own on the line towards one side, never in the middle of a relayed
    chunk."""

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.stopped = False
        self.lock = threading.Lock()
        self.last = time.monotonic()  # when bytes were last relayed
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        peer = {self.a: self.b, self.b: self.a}
        while not self.stopped:
            ready, _, _ = select.select([self.a, self.b], [], [], 0.05)
            for fd in ready:
                with self.lock:
                    try:
                        data = os.read(fd, 4096)
                    except OSError:
                        continue
                    if data:
                        os.write(peer[fd], data)
                        self.last = time.monotonic()

    def inject(self, fd, data, quiet=0.0, timeout=10.0):
        """Puts `data` on the line towards fd once neither side has sent anything for `quiet`
        seconds: bytes put between the records of a train (a master forwards its state in
        one when the coupling starts) would be read with the records that follow them."""
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                if time.monotonic() - self.last >= quiet:
                    os.write(fd, data)
                    return
            if time.monotonic() > deadline:
                raise AssertionError("the line was not silent for %.1f s within %.0f s" % (quiet, timeout))
            time.sleep(0.02)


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

    def last_write(self, inst, before, register, timeout=2.0):
        """The last write to a register traced since a trace size, once one has come and
        no other followed it within 0.3 s."""
        deadline = time.monotonic() + timeout
        last, seen_at = None, None
        while time.monotonic() < deadline:
            writes = [w for w in inst.writes_since(before) if w.startswith(register + "=")]
            now = writes[-1] if writes else None
            if now != last:
                last, seen_at = now, time.monotonic()
            elif last is not None and time.monotonic() - seen_at > 0.3:
                break
            time.sleep(0.05)
        return last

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

                # A setting both write alike: the low-pass trigger filter's width, written
                # in the triggered run mode while the filter is on (all forwarded from A).
                self.assertEqual(a.query(":INIT:CONT OFF;:TRIG:FILT:LPAS:STAT ON;*OPC?"), "1")
                self.wait_for(b, ":INIT:CONT?;:TRIG:FILT:LPAS:STAT?", "OFF;ON", 1.0)
                before_a, before_b = a.size(), b.size()
                self.assertEqual(a.query(":TRIG:FILT:LPAS:WIDT 2e-6;*OPC?"), "1")
                self.wait_for(b, ":TRIG:FILT:LPAS:WIDT?", "2.000000e-06", 1.0)
                # Each writes the new count (a re-programming asked for while the two are
                # still busy with an earlier one follows right after it).
                self.assertEqual(self.last_write(a, before_a, FILTER_WIDTH), FILTER_WIDTH + "=03E7")
                self.assertEqual(self.last_write(b, before_b, FILTER_WIDTH), FILTER_WIDTH + "=03E7")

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

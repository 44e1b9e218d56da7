"""Two coupled instruments, A the master and B its slave, whose coupling link recovers
from bytes a broken partner leaves on the line towards B: a record header whose record
never comes, and a header announcing more bytes than a block can carry. Each is dropped
with one log line and nothing of it runs; the next record A forwards is executed; B's
SCPI socket answers at once throughout."""
import os
import time
import tty
import unittest

import arbproc
from test_two_instruments import Instrument, Relay


class CouplingLinkResyncTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ma, cls.sa = os.openpty()
        cls.mb, cls.sb = os.openpty()
        for fd in (cls.ma, cls.sa, cls.mb, cls.sb):
            cls.addClassCleanup(os.close, fd)
        for fd in (cls.ma, cls.mb):
            tty.setraw(fd)
        cls.relay = Relay(cls.ma, cls.mb)
        cls.relay.thread.start()
        cls.addClassCleanup(cls.relay.thread.join, 2)
        cls.addClassCleanup(setattr, cls.relay, "stopped", True)
        for name, port in (("a", cls.sa), ("b", cls.sb)):
            inst = Instrument(port).__enter__()
            cls.addClassCleanup(inst.__exit__, None, None, None)
            inst.arb.drain()  # the log lines are read back
            setattr(cls, name, inst)

    def setUp(self):
        # Coupled, with B following A's sample clock.
        if self.b.query(":XINS:STAT?") != "ON":
            self.a.inst.write(":FREQ:RAST 1.3e9")
            self.a.inst.write(":XINS:MODE MAST;:XINS:STAT ON")
            self.wait_for(self.b, ":XINS:STAT?", "ON", 5.0)
        self.a.inst.write(":FREQ:RAST 1.3e9")
        self.wait_for(self.b, ":FREQ:RAST?", "1.30000000000e+09", 2.0)
        for inst in (self.a, self.b):
            self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
        self.log_from = len(self.b.arb.output())

    def wait_for(self, inst, query, expected, timeout):
        deadline = time.monotonic() + timeout
        answer = None
        while time.monotonic() < deadline:
            answer = self.answered_at_once(inst, query)
            if answer == expected:
                return
            time.sleep(0.05)
        self.fail("%s answers %s, expected %s" % (query, answer, expected))

    def answered_at_once(self, inst, query):
        start = time.monotonic()
        answer = inst.query(query)
        self.assertLess(time.monotonic() - start, 1.0, "%s took too long" % query)
        return answer

    def idn_for(self, seconds):
        """B's *IDN? is answered within a second, again and again for `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.assertIn("Kavor", self.answered_at_once(self.b, "*IDN?"))
            time.sleep(0.2)

    def link_log(self):
        """B's log lines of the serial link since the case began."""
        return [line for line in self.b.arb.output()[self.log_from:].splitlines() if "CAsrlIntf" in line]

    def test_record_header_without_its_record(self):
        # A header alone: once the line stays silent, the record it began is dropped. It goes
        # on a silent line: put between the records A forwards, it would take the next one's
        # bytes as its record, as any receiver must.
        self.relay.inject(self.mb, b"#268", quiet=0.3)
        self.idn_for(2.0)
        self.a.inst.write(":FREQ:RAST 1.31e9")
        self.wait_for(self.b, ":FREQ:RAST?", "1.31000000000e+09", 2.0)
        self.assertEqual(self.b.query(":SYST:ERR?"), "0, No error")
        log = self.link_log()
        self.assertEqual(len(log), 1, log)
        self.assertIn("dropped", log[0])

    def test_length_beyond_the_receive_buffer(self):
        self.relay.inject(self.mb, b"#9999999999" + b"\0\xff" + b"ABCDEFGH")
        self.idn_for(0.5)
        self.a.inst.write(":FREQ:RAST 1.32e9")
        self.wait_for(self.b, ":FREQ:RAST?", "1.32000000000e+09", 2.0)
        self.a.inst.write(":XINS:STAT OFF")
        self.wait_for(self.b, ":XINS:STAT?", "OFF", 2.0)
        self.assertEqual(self.b.query(":SYST:ERR?"), "0, No error")
        log = self.link_log()
        self.assertEqual(len(log), 1, log)
        self.assertIn("refused", log[0])


if __name__ == "__main__":
    arbproc.main()

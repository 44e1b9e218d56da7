"""arbmain starts, prints its version line and ends in order on SIGINT and SIGTERM."""
import re
import signal
import unittest

import arbproc

VERSION_LINE = re.compile(
    r"^INF: main\(\) \(line \d+\): Thread-Id=0x[0-9a-f]{4,}, SW-Ver=2\.25 \(SVN 7132\), "
    r"SW-Date: [A-Z][a-z]{2} \d{1,2} \d{4} \d{2}:\d{2}:\d{2}\.$")


class StartupTest(unittest.TestCase):
    def test_version_line_then_orderly_end(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), arbproc.ArbMain() as arb:
                line = arb.wait_line(lambda l: "SW-Ver=" in l)
                self.assertRegex(line.rstrip("\n"), VERSION_LINE)
                self.assertIsNone(arb.proc.poll(), "arbmain must keep running")
                self.assertEqual(arb.stop(sig), 0)

    def test_bad_option_is_refused(self):
        with arbproc.ArbMain(["--scpi-port", "notaport"]) as arb:
            self.assertEqual(arb.proc.wait(timeout=30), 2)
            self.assertIn("not a port number", arb.proc.stderr.read())


if __name__ == "__main__":
    arbproc.main()

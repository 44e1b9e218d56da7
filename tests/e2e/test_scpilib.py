"""scpi-send against a real arbmain: per-call and persistent transports, a definite-length
block cut into small chunks, and a query that arbmain never answers."""
import os
import random
import subprocess
import tempfile
import time
import unittest

import arbproc

IDN = "Kavor Electronics,RV5730D,0000004711,2.25"


def scpi_send(*args, timeout=30):
    return subprocess.run([arbproc.build_path("services", "scpilib", "scpi-send"), *args],
                          capture_output=True, text=False, timeout=timeout)


class ScpiSendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.port = str(cls.arb.scpi_port)

    @classmethod
    def tearDownClass(cls):
        cls.arb.__exit__(None, None, None)

    def test_identification_over_both_transports(self):
        for extra in ([], ["--persistent"]):
            out = scpi_send("--port", self.port, *extra, "*IDN?")
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.decode(), IDN + "\n")

    def test_setting_prints_its_error_queue_entry(self):
        out = scpi_send("--port", self.port, "*CLS", "*ESE 8", "*ESE?")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.decode(), "0, No error\n0, No error\n8\n")

    def test_block_in_small_chunks_then_one_query_gives_one_line(self):
        rng = random.Random(4711)
        payload = bytearray(rng.randrange(256) for _ in range(1000))
        for i, b in enumerate(b'\n?"#\n?"#'):
            payload[100 * i + 7] = b
        with tempfile.NamedTemporaryFile(delete=False) as f:
            f.write(b":TRAC:DATA #41000" + bytes(payload) + b"\n" + b"*IDN?\n")
        try:
            out = scpi_send("--port", self.port, "--persistent", "--chunk", "7", "--file", f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.decode(), IDN + "\n")

    def test_unanswered_query_times_out_and_the_next_call_answers(self):
        start = time.monotonic()
        out = scpi_send("--port", self.port, "--persistent", "--timeout", "1000", "NOT:A:QUERY?")
        self.assertEqual(out.returncode, 1)
        self.assertEqual(out.stdout, b"")
        self.assertLess(time.monotonic() - start, 5.0)
        out = scpi_send("--port", self.port, "--persistent", "*IDN?")
        self.assertEqual(out.stdout.decode(), IDN + "\n")

    def test_bad_arguments(self):
        too_long = "*CLS;" + "*OPC;" * 58 + "*OPC"  # 299 bytes
        line_limit = ("scpi-send: a MESSAGE of 299 bytes is longer than an SCPI line may be (at most 255 bytes): "
                      "split it into several")
        # The arguments, and the reason (the first line on standard error) when it matters.
        cases = [
            (["--port", "x", "*IDN?"], None),
            (["--chunk", "3", "*IDN?"], None),
            # Refused in both modes with the same reason: the instrument would refuse the line.
            ([too_long], line_limit),
            (["--persistent", too_long], line_limit),
        ]
        for args, reason in cases:
            with self.subTest(args=[a[:20] for a in args]):
                out = scpi_send("--port", self.port, *args)
                self.assertEqual(out.returncode, 2, out.stderr)
                self.assertEqual(out.stdout, b"")
                if reason is not None:
                    self.assertEqual(out.stderr.decode().splitlines()[0], reason)


if __name__ == "__main__":
    arbproc.main()

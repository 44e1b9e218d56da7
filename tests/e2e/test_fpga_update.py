"""FPGA updates over SCPI: a signed package of FPGA images sent as a ":SYST:FIRM:FPGA:DATA"
block is checked, unpacked into a fresh private directory and its images are programmed
into the simulated configuration flashes, which the test reads with its own code; then the
instrument reboots. Refused packages leave both flashes and the root as they were."""
import hashlib
import os
import subprocess
import tempfile
import unittest

import arbproc
from arbproc import recv_until
from test_fw_update import listing, make_key, make_tar, sign, start_keyed

FLASH_SIZE = 2 * 1024 * 1024
FLASH_FILES = ("sim/config-flash-a.bin", "sim/config-flash-b.bin")
REBOOT_EXIT = 86


def block(data):
    length = str(len(data)).encode()
    return b":SYST:FIRM:FPGA:DATA #" + str(len(length)).encode() + length + data + b"\n"


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def aligned_offsets(trace, pattern):
    """Record numbers (1-based, as the trace's running numbers) of the records that begin
    with pattern."""
    found = []
    at = trace.find(pattern, 8)
    while at >= 0:
        if (at - 8) % 5 == 0:
            found.append((at - 8) // 5 + 1)
        at = trace.find(pattern, at + 1)
    return found


class FpgaUpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="fpgakeys_")
        cls.key, cls.pub = make_key(cls.keys.name, "maker")
        cls.other, _ = make_key(cls.keys.name, "other")
        cls.ch1 = os.urandom(300000)
        cls.ch2 = os.urandom(200000)

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def start(self, env=None):
        return start_keyed(self.pub, env=env)

    def flashes(self, arb):
        out = []
        for rel in FLASH_FILES:
            with open(os.path.join(arb.root.name, rel), "rb") as f:
                out.append(f.read())
        return out

    def finish(self, arb, timeout=600):
        return arbproc.wait_end(arb, timeout)

    def expected(self, image):
        return image + b"\xff" * (FLASH_SIZE - len(image))

    def test_both_images_are_programmed_then_the_instrument_reboots(self):
        package = sign(self.keys.name, self.key, 2, make_tar([("ch1.bit", "file", self.ch1),
                                                              ("ch2.bit", "file", self.ch2)]))
        with tempfile.TemporaryDirectory(prefix="fpgatrace_") as tracedir:
            trace_path = os.path.join(tracedir, "trace.bin")
            with self.start({"ARB_FPGA_TRACE": trace_path}) as arb:
                with arb.connect(arb.scpi_port) as s:
                    s.sendall(b"*IDN?\n")
                    recv_until(s, b"\n")
                    s.sendall(block(package))
                    code, out = self.finish(arb)
                self.assertEqual(code, REBOOT_EXIT, out[-4000:])
                self.assertIn("status=0 (ok)", out)
                self.assertIn("will now call 'system(\"reboot\")'", out)
                a, b = self.flashes(arb)
                self.assertTrue(a == self.expected(self.ch1), "flash A does not hold ch1.bit")
                self.assertTrue(b == self.expected(self.ch2), "flash B does not hold ch2.bit")

            report = subprocess.run([arbproc.hwsim_path(), "trace", trace_path, "--reloads", "--trains"],
                                    capture_output=True, text=True, timeout=600)
            self.assertEqual(report.returncode, 0, report.stderr)
            reloads = [line.split() for line in report.stdout.splitlines() if " bank " in line and "checksum" in line]
            self.assertEqual(len(reloads), 2, report.stdout[-2000:])
            self.assertIn("controller reads without the read select: 0\n", report.stdout)
            with open(trace_path, "rb") as f:
                trace = f.read()
            first_update_access = aligned_offsets(trace, b"\x00\x4c\x14\x05\x00")[0]  # the first opcode 5
            for fields, image, port in ((reloads[0], self.ch1, b"\x00\x68\x14"),
                                        (reloads[1], self.ch2, b"\x00\x68\x18")):
                seq, bank = int(fields[0]), int(fields[2])
                self.assertEqual(bank, 0 if port == b"\x00\x68\x14" else 1)
                content = image.rstrip(b"\xff")
                self.assertEqual(fields[4], "%d" % len(content))
                self.assertEqual(fields[7], "0x%08X" % fnv1a(content))
                self.assertLess(aligned_offsets(trace, port)[-1], seq)  # after its last byte
            # No write of the update was taken for a serial train.
            trains = [int(line.split()[0]) for line in report.stdout.splitlines()
                      if line.strip() and line.split()[0].isdigit() and " strobe " in line]
            self.assertTrue(all(seq < first_update_access for seq in trains))

    def test_a_package_with_the_second_image_only_changes_flash_b(self):
        package = sign(self.keys.name, self.key, 2, make_tar([("ch2.bit", "file", self.ch2)]))
        with self.start() as arb:
            with arb.connect(arb.scpi_port) as s:
                s.sendall(b"*IDN?\n")
                recv_until(s, b"\n")
                a_before, _ = self.flashes(arb)
                s.sendall(block(package))
                code, out = self.finish(arb)
            self.assertEqual(code, REBOOT_EXIT, out[-4000:])
            a, b = self.flashes(arb)
            self.assertTrue(a == a_before, "flash A changed")
            self.assertTrue(b == self.expected(self.ch2), "flash B does not hold ch2.bit")

    def test_refused_packages_change_nothing(self):
        good_tar = make_tar([("ch1.bit", "file", self.ch1)])
        flipped = bytearray(sign(self.keys.name, self.key, 2, good_tar))
        flipped[len(good_tar) // 2] ^= 0x01
        packages = {
            "flipped byte": bytes(flipped),
            "another key": sign(self.keys.name, self.other, 2, good_tar),
            "../ch1.bit": sign(self.keys.name, self.key, 2, make_tar([("../ch1.bit", "file", self.ch1)])),
            "/ch1.bit": sign(self.keys.name, self.key, 2, make_tar([("/ch1.bit", "file", self.ch1)])),
            "ch1.bit as a link": sign(self.keys.name, self.key, 2, make_tar([("ch1.bit", "sym", "/etc/passwd")])),
            "neither image": sign(self.keys.name, self.key, 2, make_tar([("readme.txt", "file", b"x")])),
        }
        with self.start() as arb:
            with arb.connect(arb.scpi_port) as s:
                s.sendall(b"*IDN?\n")
                recv_until(s, b"\n")
                before = listing(arb.root.name)
                digests = [hashlib.sha256(f).digest() for f in self.flashes(arb)]
                for what, package in packages.items():
                    s.sendall(b"*CLS\n" + block(package))
                    s.sendall(b":SYST:ERR?\n")
                    self.assertEqual(recv_until(s, b"\n", timeout=60), b"-325, System update failed\n", what)
                    s.sendall(b"*IDN?\n")
                    self.assertIn(b"RV5730D", recv_until(s, b"\n"), what)
                    self.assertEqual([hashlib.sha256(f).digest() for f in self.flashes(arb)], digests, what)
                    self.assertEqual(listing(arb.root.name), before, what)
            self.assertFalse(os.path.exists(os.path.join(os.path.dirname(arb.root.name), "ch1.bit")))


if __name__ == "__main__":
    arbproc.main()

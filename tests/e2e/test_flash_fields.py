"""The flash parameter store on the simulated NOR flash (/sim/mtd3.bin): the saved remote
interface chosen at start-up from the newest record, and the fields read back over SCPI,
also after a restart."""
import os
import select
import socket
import subprocess
import tempfile
import time
import unittest

import arbproc

REGION = 0x20000
SIZE = 0x40000


def flash_file(records):
    """A partition image in the record format: 32-byte spots, id byte, text, zero bytes."""
    data = bytearray(b"\xff" * SIZE)
    for i, (ident, text) in enumerate(records):
        spot = bytes([ord(ident)]) + text + bytes(31 - len(text))
        data[i * 32:(i + 1) * 32] = spot
    return bytes(data)


def write_flash(root, records):
    os.makedirs(os.path.join(root, "sim"), exist_ok=True)
    with open(os.path.join(root, "sim", "mtd3.bin"), "wb") as f:
        f.write(flash_file(records))


def hwsim(root, *args):
    subprocess.run([arbproc.build_path("platform", "hwsim"), *args, "--root", root], check=True,
                   capture_output=True, timeout=60)


def wait_stderr(arb, needle, timeout=30.0):
    # Raw reads: a line that arrives together with an earlier one must not wait in a
    # reader's buffer where select() does not see it.
    fd = arb.proc.stderr.fileno()
    deadline = time.monotonic() + timeout
    seen = ""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            seen += chunk.decode(errors="replace")
            if needle in seen:
                return seen
    raise AssertionError("no %r on standard error; seen:\n%s" % (needle, seen))


class FlashFieldsTest(unittest.TestCase):
    def test_saved_interface_comes_from_the_newest_record(self):
        gpib, lan = (b"R", b"\x10\x04"), (b"R", b"\x02\x04")
        arb = arbproc.ArbMain()
        write_flash(arb.root.name, [("R", gpib[1]), ("R", lan[1])])
        with arb:
            with arb.connect(arb.scpi_port) as s:
                s.sendall(b"*IDN?\n")
                self.assertTrue(arbproc.recv_until(s, b"\n").startswith(b"Kavor Electronics,RV5730D,"))
        arb = arbproc.ArbMain()
        write_flash(arb.root.name, [("R", lan[1]), ("R", gpib[1])])
        with arb:
            wait_stderr(arb, "failed to initialize remote interface(s) (type=0x10)")
            self.assertIsNone(arb.proc.poll())
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", arb.scpi_port), timeout=2.0).close()

    def test_fields_over_scpi_and_after_a_restart(self):
        import pyvisa
        with tempfile.TemporaryDirectory(prefix="arbroot_") as root:
            hwsim(root, "eeprom", "--serial", "1234")
            hwsim(root, "flash", "set", "H", "old-name", "A", "10.1.2.3", "H", "lab-7")
            want = {"D": "Kavor Electronics", "I": "RV5730D", "F": "2.25", "S": "0000001234", "M": "16M",
                    "H": "lab-7", "A": "10.1.2.3"}
            for run in ("first start", "restart"):
                with arbproc.ArbMain(root=_Root(root)) as arb:
                    arb.wait_port(arb.scpi_port)
                    rm = pyvisa.ResourceManager("@py")
                    inst = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % arb.scpi_port,
                                            read_termination="\n", write_termination="\n", timeout=10000)
                    try:
                        for letter, text in want.items():
                            self.assertEqual(inst.query(":TABL:LINE:READ 25,%d?" % ord(letter)), text,
                                             "%s, %s" % (run, letter))
                    finally:
                        inst.close()
                    self.assertEqual(arb.stop(), 0)


class _Root:
    """A root folder that the test owns."""

    def __init__(self, name):
        self.name = name


if __name__ == "__main__":
    arbproc.main()

"""Firmware update packages over SCPI: a signed package sent as a ":SYST:FIRM:DATA" block is
checked, unpacked into a fresh private directory and its own install script runs; a package
that fails its check or holds unsafe entries runs nothing and writes nothing. The watchdog
script starts through the shell."""
import io
import os
import signal
import subprocess
import tarfile
import tempfile
import time
import unittest

import arbproc
from arbproc import recv_until

HERE = os.path.dirname(os.path.abspath(__file__))
SIGN = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "sign-package.sh"))

INSTALL_SH = b"""#!/bin/sh
printf '50\\0' >&"$1"
touch "$(dirname "$0")/installed.marker"
touch relative.marker
pwd -P > "$ARB_ROOT/opt/kavor/installed-from"
printf '100\\0' >&"$1"
"""


def make_key(folder, name):
    key = os.path.join(folder, name + ".pem")
    pub = os.path.join(folder, name + ".pub.pem")
    subprocess.run(["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "ec", "-in", key, "-pubout", "-out", pub], check=True, capture_output=True)
    return key, pub


def make_tar(members):
    """members: (name, kind, data-or-link) with kind 'file', 'dir', 'sym' or 'hard'."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as tar:
        for name, kind, data in members:
            info = tarfile.TarInfo(name)
            if kind == "dir":
                info.type, info.mode = tarfile.DIRTYPE, 0o755
                tar.addfile(info)
            elif kind == "sym":
                info.type, info.linkname = tarfile.SYMTYPE, data
                tar.addfile(info)
            elif kind == "hard":
                info.type, info.linkname = tarfile.LNKTYPE, data
                tar.addfile(info)
            else:
                info.size, info.mode = len(data), 0o755
                tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def sign(folder, key, kind, payload):
    src = os.path.join(folder, "payload.tgz")
    dst = os.path.join(folder, "package.bin")
    with open(src, "wb") as f:
        f.write(payload)
    subprocess.run([SIGN, key, str(kind), src, dst], check=True, capture_output=True)
    with open(dst, "rb") as f:
        return f.read()


def block(data):
    length = str(len(data)).encode()
    return b":SYST:FIRM:DATA #" + str(len(length)).encode() + length + data + b"\n"


def listing(root):
    """Every path under root with its size (files), except the log folder and what the
    simulated network keeps (the LAN goes down, and its DHCP client ends, at the end)."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if any(rel == top or rel.startswith(top + os.sep) for top in ("log", "sim", "proc")):
            continue
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, root)] = st.st_size if os.path.isfile(path) else -1
    return seen


def markers(root):
    return [os.path.join(f, n) for f, _, names in os.walk(root) for n in names if n == "installed.marker"]


def start_keyed(pub, extra_files=(), env=None):
    """An arbmain (not started yet) on a fresh root that holds the public key pub as the
    installed update key, a /tmp folder and the extra files (path, bytes, mode)."""
    arb = arbproc.ArbMain(env=env)
    keydir = os.path.join(arb.root.name, "opt", "kavor", "keys")
    os.makedirs(keydir)
    os.makedirs(os.path.join(arb.root.name, "tmp"))  # an instrument always has its /tmp
    with open(pub, "rb") as src, open(os.path.join(keydir, "update-key.pem"), "wb") as dst:
        dst.write(src.read())
    for rel, data, mode in extra_files:
        path = os.path.join(arb.root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
    return arb


class FirmwareUpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory(prefix="fwkeys_")
        cls.key, cls.pub = make_key(cls.keys.name, "maker")
        cls.other, _ = make_key(cls.keys.name, "other")
        cls.good_tar = make_tar([("firmware", "dir", None), ("firmware/install.sh", "file", INSTALL_SH)])

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def start(self, extra_files=()):
        return start_keyed(self.pub, extra_files)

    def finish(self, arb, timeout=180):
        return arbproc.wait_end(arb, timeout)

    def test_good_package_installs(self):
        package = sign(self.keys.name, self.key, 1, self.good_tar)
        with self.start() as arb:
            with arb.connect(arb.scpi_port) as s:
                s.sendall(block(package))
                code, out = self.finish(arb)  # the connection stays open until the end
            self.assertEqual(code, 0, out)
            for value in ("20", "30", "50", "100"):
                self.assertRegex(out, r"read from pipe: (.* )?%s\b" % value)
            found = markers(arb.root.name)
            self.assertEqual(len(found), 1, out)
            unpack_dir = os.path.dirname(os.path.dirname(found[0]))
            self.assertEqual(os.path.dirname(unpack_dir), os.path.join(arb.root.name, "tmp"))
            self.assertEqual(os.stat(unpack_dir).st_mode & 0o777, 0o700)
            # The script ran in its unpack folder (a relative name lands there) with the
            # root in ARB_ROOT.
            self.assertTrue(os.path.exists(os.path.join(unpack_dir, "relative.marker")))
            with open(os.path.join(arb.root.name, "opt", "kavor", "installed-from")) as f:
                self.assertEqual(f.read().strip(), os.path.realpath(unpack_dir))

    def test_package_headers_answer_the_query_default(self):
        # No query form: "N/A", logged as not applicable, and no query error in the status.
        with arbproc.ArbMain() as arb:
            arb.wait_port(arb.scpi_port)
            with arb.connect(arb.scpi_port) as s:
                s.sendall(b"*CLS;:SYST:FIRM:DATA?\n")
                self.assertEqual(recv_until(s, b"\n"), b"N/A\n")
                s.sendall(b"*ESR?\n")
                self.assertEqual(recv_until(s, b"\n"), b"0\n")
                s.sendall(b":SYST:FIRM:FPGA:DATA?;*ESR?;:SYST:ERR?\n")
                self.assertEqual(recv_until(s, b"\n"), b"N/A;0;0, No error\n")
            line = arb.wait_line(lambda l: "cmdId=1324" in l)
            self.assertIn("failed at line", line)
            self.assertIn(": data not applicable.", line)

    def test_refused_packages_keep_the_instrument_serving(self):
        good = sign(self.keys.name, self.key, 1, self.good_tar)
        flipped = bytearray(good)
        flipped[len(self.good_tar) // 2] ^= 0x01
        packages = {
            "flipped payload byte": bytes(flipped),
            "another key": sign(self.keys.name, self.other, 1, self.good_tar),
            "kind 2": sign(self.keys.name, self.key, 2, self.good_tar),
        }
        with self.start() as arb:
            with arb.connect(arb.scpi_port) as s:
                for what, package in packages.items():
                    s.sendall(b"*CLS\n" + block(package))
                    s.sendall(b":SYST:ERR?\n")
                    self.assertEqual(recv_until(s, b"\n"), b"-325, System update failed\n", what)
                    s.sendall(b"*IDN?\n")
                    self.assertIn(b"RV5730D", recv_until(s, b"\n"), what)
                    self.assertFalse(os.path.exists(os.path.join(arb.root.name, "tmp", "firmware.bin")), what)
                    tmp = os.path.join(arb.root.name, "tmp")
                    self.assertEqual([n for n in os.listdir(tmp) if os.path.isdir(os.path.join(tmp, n))], [], what)
                    self.assertEqual(markers(arb.root.name), [], what)

    def test_unsafe_entries_run_nothing_and_write_nothing(self):
        cases = {
            "../escape": [("../escape", "file", b"x")],
            "/abs/x": [("/abs/x", "file", b"x")],
            "symbolic link": [("firmware/l", "sym", "/etc")],
            "hard link": [("firmware/a", "file", b"x"), ("firmware/h", "hard", "firmware/a")],
        }
        for what, extra in cases.items():
            with self.subTest(what):
                tar = make_tar([("firmware", "dir", None), ("firmware/install.sh", "file", INSTALL_SH)] + extra)
                package = sign(self.keys.name, self.key, 1, tar)
                with self.start() as arb:
                    with arb.connect(arb.scpi_port) as s:
                        # The first answer comes once start-up has written all it writes.
                        s.sendall(b"*IDN?\n")
                        recv_until(s, b"\n")
                        before = listing(arb.root.name)
                        s.sendall(block(package))
                        code, out = self.finish(arb)
                    self.assertEqual(code, 0, out)
                    self.assertRegex(out, r"read from pipe: (.* )?-1\b")
                    self.assertNotRegex(out, r"read from pipe: (.* )?50\b")
                    self.assertEqual(markers(arb.root.name), [])
                    self.assertFalse(os.path.exists(os.path.join(os.path.dirname(arb.root.name), "escape")))
                    after = listing(arb.root.name)
                    self.assertEqual({k: v for k, v in after.items() if before.get(k) != v},
                                     {}, out)
                    self.assertEqual(set(before) - set(after), set())

    def test_watchdog_without_interpreter_line(self):
        script = (b"trap 'echo ended >> \"$0.log\"; exit 0' USR2\n"
                  b"echo started >> \"$0.log\"\n"
                  b"while :; do sleep 0.1; done\n")
        with self.start([("opt/kavor/watchdog.sh", script, 0o755)]) as arb:
            log = os.path.join(arb.root.name, "opt", "kavor", "watchdog.sh.log")
            arb.wait_port(arb.scpi_port)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not os.path.exists(log):
                time.sleep(0.05)
            with open(log) as f:
                self.assertEqual(f.read(), "started\n")
            self.assertEqual(arb.stop(signal.SIGTERM), 0)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                with open(log) as f:
                    if "ended" in f.read():
                        break
                time.sleep(0.05)
            with open(log) as f:
                self.assertEqual(f.read(), "started\nended\n")


if __name__ == "__main__":
    arbproc.main()

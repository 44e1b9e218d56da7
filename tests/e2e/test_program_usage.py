"""The command lines of the programs a user meets first: --help, bad options and values,
and the limits of their waits. scpi-send's default mode waits --timeout for a late reply
(a fake SCPI server); orlenta-link refuses a port that is not one and gives up a connect
that never completes within its --timeout; hwsim refuses to write the EEPROM file while
an arbmain keeps it."""
import socket
import subprocess
import tempfile
import time
import unittest

import arbproc
import fakescpi


def program(name):
    return {
        "arbmain": arbproc.ARBMAIN,
        "scpi-send": arbproc.build_path("services", "scpilib", "scpi-send"),
        "orlenta-link": arbproc.build_path("pc", "control", "programs", "orlenta-link"),
        "orlenta-render": arbproc.build_path("pc", "control", "programs", "orlenta-render"),
        "orlenta-headless": arbproc.build_path("pc", "control", "programs", "orlenta-headless"),
        "hwsim": arbproc.build_path("platform", "hwsim"),
        "rpcserver": arbproc.build_path("services", "rpcserver", "rpcserver"),
        "webresponder": arbproc.build_path("services", "webresponder", "webresponder"),
    }[name]


def run(name, *args, timeout=60, stdin=subprocess.DEVNULL):
    return subprocess.run([program(name), *args], capture_output=True, text=True, timeout=timeout, stdin=stdin)


# Per program: the options that --help must list, a bad option, a bad value and a word of
# the reason that the bad value must give.
USAGE = [
    ("arbmain", ["--root", "--scpi-port", "--no-boot-wait"], ["--frobnicate"], ["--scpi-port", "x"], "scpi-port"),
    ("scpi-send", ["--port", "--timeout", "--verbosity", "--persistent", "--chunk", "--file"], ["--frobnicate", "*IDN?"],
     ["--timeout", "0", "*IDN?"], "--timeout"),
    ("orlenta-link", ["--ip", "--port", "--timeout", "-v", "--results", "--offset", "table-write", "hwvers"],
     ["--frobnicate", "error"], ["--port", "abc", "error"], "--port"),
    ("orlenta-render", ["--hit", "--pc-key", "--lcd-wfm", "--png"], ["--frobnicate"], ["--hit", "1,x"], "--hit"),
    ("orlenta-headless", ["--ip", "--wait-on", "--settle", "--key", "--lcd-png", "--cursor"], ["--frobnicate"],
     ["--wait-ms", "soon"], "--wait-ms"),
    ("hwsim", ["eeprom", "--serial", "--hw-version", "--memory-option", "--digital-option", "--device-options",
               "--calibration-date", "trace", "flash", "usb", "net", "lcd", "keys"],
     ["flash", "--frobnicate"], ["eeprom", "--serial", "x"], "--serial"),
    ("rpcserver", ["--root", "--scpi-port", "--verbosity"], ["--frobnicate"], ["--verbosity", "loud"], "--verbosity"),
    ("webresponder", ["--root", "--scpi-port", "--set-login"], ["--frobnicate"], ["--scpi-port", "70000"],
     "--scpi-port"),
]


class UsageTest(unittest.TestCase):
    def test_help_bad_options_and_bad_values(self):
        for name, listed, bad_option, bad_value, reason in USAGE:
            with self.subTest(program=name, case="--help"):
                out = run(name, "--help")
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertIn("usage: " + name, out.stdout)
                for option in listed:
                    self.assertIn(option, out.stdout)
            for case, args, word in (("bad option", bad_option, "frobnicate"), ("bad value", bad_value, reason)):
                with self.subTest(program=name, case=case):
                    out = run(name, *args)
                    self.assertEqual(out.returncode, 2, out.stdout + out.stderr)
                    first = out.stderr.splitlines()[0] if out.stderr else ""
                    # The reason first, naming what was wrong; the usage after it.
                    self.assertIn(word, first, out.stderr)
                    self.assertIn("usage: " + name, out.stderr)
                    self.assertEqual(out.stdout, "")

    def test_link_ports_that_are_no_ports(self):
        for port in ("abc", "0", "70000", ""):
            with self.subTest(port=port):
                out = run("orlenta-link", "--port", port, "error")
                self.assertEqual(out.returncode, 2, out.stderr)
                self.assertIn('not "%s"' % port, out.stderr)


class WaitTest(unittest.TestCase):
    def test_scpi_send_waits_its_timeout_in_both_modes(self):
        server = fakescpi.FakeScpi({"*IDN?": "late,1\n"}, delays={"*IDN?": 1.5})
        try:
            for mode in ([], ["--persistent"]):
                with self.subTest(mode=mode):
                    out = run("scpi-send", "--port", str(server.port), "--timeout", "4000", *mode, "*IDN?")
                    self.assertEqual(out.returncode, 0, out.stderr)
                    self.assertEqual(out.stdout, "late,1\n")
            # A shorter time-out gives up before the answer.
            out = run("scpi-send", "--port", str(server.port), "--timeout", "500", "*IDN?")
            self.assertEqual(out.returncode, 1, out.stderr)
            self.assertIn("no reply", out.stderr)
        finally:
            server.close()

    def test_link_gives_up_a_connect_that_never_completes(self):
        # A listener that never accepts, with its accept queue full: a further connect's
        # handshake is never answered.
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(0)
            port = listener.getsockname()[1]
            fillers = []
            try:
                for _ in range(3):
                    s = socket.socket()
                    s.setblocking(False)
                    s.connect_ex(("127.0.0.1", port))
                    fillers.append(s)
                time.sleep(0.2)
                began = time.monotonic()
                out = run("orlenta-link", "--port", str(port), "--timeout", "1500", "error")
                took = time.monotonic() - began
            finally:
                for s in fillers:
                    s.close()
        self.assertEqual(out.returncode, 3, out.stderr)
        # Given up at --timeout, not at the system's own connect time-out of minutes (the
        # margin holds a sanitizer build's start on a busy machine).
        self.assertLess(took, 1.5 + 5.0)
        self.assertEqual(out.stderr, "orlenta-link: cannot connect to 127.0.0.1 port %d: Connection timed out\n" % port)


class EepromInUseTest(unittest.TestCase):
    def test_hwsim_refuses_the_eeprom_of_a_running_instrument(self):
        folder = tempfile.TemporaryDirectory(prefix="arbroot_")
        self.addCleanup(folder.cleanup)
        root = folder.name
        with arbproc.ArbMain(root=folder) as arb:
            arb.wait_started()
            arb.drain()
            out = run("hwsim", "eeprom", "--root", root, "--serial", "4711")
            self.assertEqual(out.returncode, 1, out.stdout)
            self.assertIn("in use by a running arbmain: stop it first", out.stderr)
            self.assertEqual(run("hwsim", "eeprom", "--root", root, "show").returncode, 0)
            with arb.connect(arb.scpi_port) as s:
                s.sendall(b"*IDN?\n")
                self.assertEqual(arbproc.recv_until(s, b"\n", 10), b"Kavor Electronics,RV5730D,0000000000,2.25\n")
            arb.proc.terminate()
            arb.proc.wait(timeout=60)
            # Stopped: the identity goes in and the next start answers with it.
            out = run("hwsim", "eeprom", "--root", root, "--serial", "4711")
            self.assertEqual(out.returncode, 0, out.stderr)
        with arbproc.ArbMain(root=folder) as again:
            again.wait_started()
            again.drain()
            with again.connect(again.scpi_port) as s:
                s.sendall(b"*IDN?\n")
                self.assertEqual(arbproc.recv_until(s, b"\n", 10), b"Kavor Electronics,RV5730D,0000004711,2.25\n")


if __name__ == "__main__":
    arbproc.main()

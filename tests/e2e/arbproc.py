"""Starts arbmain as a real process for end-to-end tests: a private root and free ports."""
import argparse
import fcntl
import os
import random
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest


# Ports handed out by free_port stay reserved, by a lock on a file of this folder, until
# the test process ends (the kernel drops the lock with the process).
PORT_LOCK_DIR = os.path.join(tempfile.gettempdir(), "arb-e2e-ports")
_port_locks = []


def _ephemeral_ports():
    """The kernel's range of ephemeral ports: those it gives to port 0 and to the client
    end of every connection."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(v) for v in f.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def _bindable(port, kind):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def free_port(kind=socket.SOCK_STREAM):
    """A port for a server that a test starts. A port the kernel picked for port 0 is free
    only until some other socket takes it, and tests run side by side start many servers:
    ports are taken below the ephemeral range where the kernel gives none on its own, and
    reserved with a lock file so that no other test process hands out the same one."""
    os.makedirs(PORT_LOCK_DIR, exist_ok=True)
    low, _ = _ephemeral_ports()
    first, last = 10000, low - 1
    if last - first < 1000:  # no room below the range: a port the kernel picks
        first = last = None
    for _ in range(1000):
        if first is None:
            with socket.socket(socket.AF_INET, kind) as s:
                s.bind(("127.0.0.1", 0))
                port = s.getsockname()[1]
        else:
            port = random.randint(first, last)
        fd = os.open(os.path.join(PORT_LOCK_DIR, str(port)), os.O_CREAT | os.O_RDWR, 0o666)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            continue
        if _bindable(port, socket.SOCK_STREAM) and _bindable(port, socket.SOCK_DGRAM):
            _port_locks.append(fd)
            return port
        os.close(fd)
    raise AssertionError("no free port")


ARBMAIN = None


def build_path(*parts):
    """A program of the build tree that holds arbmain (build/<config>/...)."""
    return os.path.normpath(os.path.join(os.path.dirname(ARBMAIN), "..", "..", *parts))


def give_serial(root, serial):
    """Writes a serial number into the simulated EEPROM under root (hwsim)."""
    subprocess.run([build_path("platform", "hwsim"), "eeprom", "--root", root, "--serial", str(serial)],
                   check=True, capture_output=True, timeout=60)


class ArbMain:
    """One arbmain process; use as a context manager. `serial` gives the simulated
    EEPROM a serial number before the start; `boot_wait` keeps the ten-second start-up
    wait that every other test skips."""

    def __init__(self, extra_args=(), env=None, serial=None, root=None, boot_wait=False):
        self.env = None if env is None else {**os.environ, **env}
        # A given root (a TemporaryDirectory) outlives this process, so a second process
        # can start on the same root.
        self.own_root = root is None
        self.root = tempfile.TemporaryDirectory(prefix="arbroot_") if root is None else root
        if serial is not None:
            give_serial(self.root.name, serial)
        self.scpi_port = free_port()
        self.telnet_port = free_port()
        self.udp_port = free_port(socket.SOCK_DGRAM)
        self.args = [ARBMAIN, "--root", self.root.name, "--scpi-port", str(self.scpi_port),
                     "--telnet-port", str(self.telnet_port), "--udp-port", str(self.udp_port),
                     *([] if boot_wait else ["--no-boot-wait"]), *extra_args]
        self.proc = None
        self.lines = []
        self._pending = ""

    def __enter__(self):
        # Log lines may quote raw bytes (a blank EEPROM field): they must not end the reading.
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     errors="replace", env=self.env)
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=30)
        for t in getattr(self, "_drainers", []):
            t.join(30)
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self.own_root:
            self.root.cleanup()

    def wait_line(self, predicate, timeout=30.0):
        """Reads standard output until a line satisfies predicate; returns it. The pipe is
        read in raw chunks: several lines that arrive together are all seen (a buffered
        reader would keep the later ones where select() no longer reports them)."""
        deadline = time.monotonic() + timeout
        while True:
            while "\n" in self._pending:
                line, self._pending = self._pending.split("\n", 1)
                line += "\n"
                self.lines.append(line)
                if predicate(line):
                    return line
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                break
            ready, _, _ = select.select([self.proc.stdout], [], [], min(0.2, remaining))
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    break
                self._pending += chunk.decode(errors="replace")
            elif self.proc.poll() is not None:
                break
        raise AssertionError("no matching line; output so far:\n" + "".join(self.lines))

    def wait_port(self, port, timeout=30.0):
        """Waits until a TCP port of arbmain accepts connections."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                break
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1.0):
                    return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("port %d is not served; output so far:\n%s" % (port, "".join(self.lines)))

    def wait_started(self, timeout=60.0):
        """Waits until the start-up has ended: the SCPI port opens before the start-up
        reset, and a session is served only after it."""
        with self.connect(self.scpi_port, timeout=timeout) as s:
            s.sendall(b"*OPC?\n")
            if recv_until(s, b"\n", timeout) != b"1\n":
                raise AssertionError("the start-up did not end")

    def connect(self, port, timeout=10.0):
        """A client socket connected to a port of arbmain (waits until it is served)."""
        self.wait_port(port)
        return socket.create_connection(("127.0.0.1", port), timeout=timeout)

    def drain(self):
        """From now on reads standard output and error in the background into `lines` (a
        setup store logs hundreds of warnings: unread, the pipe would stop arbmain).
        wait_line is not used afterwards; `output()` gives what was read so far."""
        self._drained = []

        def read(stream):
            while True:
                chunk = os.read(stream.fileno(), 65536)
                if not chunk:
                    return
                self._drained.append(chunk.decode(errors="replace"))

        self._drainers = [threading.Thread(target=read, args=(s,), daemon=True)
                          for s in (self.proc.stdout, self.proc.stderr)]
        for t in self._drainers:
            t.start()

    def output(self):
        return "".join(self.lines) + self._pending + "".join(getattr(self, "_drained", []))

    def stop(self, sig=signal.SIGTERM, timeout=30.0):
        self.proc.send_signal(sig)
        code = self.proc.wait(timeout=timeout)
        # With drain(): the output up to the end is read before anyone looks at it.
        for t in getattr(self, "_drainers", []):
            t.join(10)
        return code


class VisaInstrument:
    """arbmain on a root prepared by `prepare(root)`, with `env(root)` added to its
    environment, and one pyvisa socket session to its SCPI port. `root` and `serial` as
    ArbMain takes them."""

    def __init__(self, prepare=None, env=None, timeout=10000, root=None, serial=None):
        self.arb = ArbMain(root=root, serial=serial)
        if prepare is not None:
            prepare(self.arb.root.name)
        if env is not None:
            self.arb.env = {**os.environ, **env(self.arb.root.name)}
        self.timeout = timeout

    def __enter__(self):
        self.arb.__enter__()
        try:
            self.arb.wait_port(self.arb.scpi_port)
            self.rm, self.inst = open_visa(self.arb.scpi_port, self.timeout)
        except BaseException:
            self.arb.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self.inst is not None:
                self.inst.close()
                self.rm.close()
        finally:
            self.arb.__exit__(*exc)

    def stop(self):
        """Ends the session and stops arbmain; its exit code. The root (and a trace in it)
        stays until the end of the with block."""
        self.inst.close()
        self.rm.close()
        self.rm = self.inst = None
        return self.arb.stop()

    def query(self, text):
        return self.inst.query(text)

    def error(self):
        return self.query(":SYST:ERR?")


def hwsim_path():
    """The hwsim tool of the build that holds arbmain."""
    return os.path.normpath(os.path.join(os.path.dirname(ARBMAIN), "..", "..", "platform", "hwsim"))


def open_visa(port, timeout=10000):
    """A pyvisa-py resource manager and a VISA socket session to the SCPI port of arbmain
    (the caller closes both)."""
    import pyvisa
    rm = pyvisa.ResourceManager("@py")
    try:
        inst = rm.open_resource("TCPIP::127.0.0.1::%d::SOCKET" % port, read_termination="\n",
                                write_termination="\n", timeout=timeout)
    except BaseException:
        rm.close()
        raise
    return rm, inst


UNIT_LINE = re.compile(r"^\s*(\d+):((?: [0-9A-F]{4})+)$")
BURST_LINE = re.compile(r"^\s+burst at \d+: units from (\d+) \(stop (\d+)\), (\d+) words, overrun (\d+)$")
BANK_LINE = re.compile(r"^== memory of bank (\d):")
DUMP_LINE = re.compile(r"^== bank (\d) units")


def read_memory(trace, dumps):
    """The simulated memory after a traced run: the units of each dumped range
    (bank, first unit, count) by bank and unit, and the bursts of every bank as
    (start unit, stop unit, words, overrun)."""
    args = [hwsim_path(), "trace", trace, "--memory"]
    for bank, unit, count in dumps:
        args += ["--dump", str(bank), str(unit), str(count)]
    out = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    return parse_memory(out.stdout)


def parse_memory(text):
    """The dumped units and the bursts of a `hwsim trace --memory --dump ...` report."""
    units = {0: {}, 1: {}, 2: {}}
    bursts = {0: [], 1: [], 2: []}
    bank = dump_bank = None
    for line in text.splitlines():
        m = BANK_LINE.match(line)
        if m:
            bank = int(m.group(1))
            continue
        m = DUMP_LINE.match(line)
        if m:
            dump_bank = int(m.group(1))
            continue
        m = BURST_LINE.match(line)
        if m and bank is not None:
            bursts[bank].append(tuple(int(g) for g in m.groups()))
            continue
        m = UNIT_LINE.match(line)
        if m and dump_bank is not None:
            units[dump_bank][int(m.group(1))] = [int(w, 16) for w in m.group(2).split()]
    return units, bursts


TABLE_PORT = re.compile(r"^== table port of bank (\d)")
TABLE_RECORD = re.compile(r"^\s+\d+ ([a-z-]+)((?: \w+=\w+)*) \[")


def table_records(trace):
    """The table-port records of a traced run by bank (0, 1, 2 = digital), in order, each
    as (kind, fields) with the fields hwsim decodes ("start", "stop", "count", "flags",
    "line", ...) as integers."""
    out = subprocess.run([hwsim_path(), "trace", trace, "--tables"], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    return parse_table_records(out.stdout)


def parse_table_records(report):
    """The table-port records in a report of `hwsim trace ... --tables`, as table_records
    gives them."""
    records = {0: [], 1: [], 2: []}
    bank = None
    for line in report.splitlines():
        m = TABLE_PORT.match(line)
        if m:
            bank = int(m.group(1))
            continue
        m = TABLE_RECORD.match(line)
        if m and bank is not None:
            fields = dict(f.split("=") for f in m.group(2).split())
            records[bank].append((m.group(1), {k: int(v, 0) for k, v in fields.items()}))
    return records


REGISTER_WRITE = re.compile(r"^\s*\d+\s+W\s+0x([0-9A-Fa-f]{4})\s+=\s+0x([0-9A-Fa-f]{4})\s*$")
TRAIN_PORTS = {"0020", "0024"}  # chip select and data bits of the serial trains


def register_writes(trace):
    """The register writes of a traced run as "ADDR=VALUE" (hex, upper case), in order,
    without the writes of the serial trains' chip select and data bits."""
    out = subprocess.run([hwsim_path(), "trace", trace, "--log"], capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise AssertionError(out.stderr)
    writes = []
    for line in out.stdout.splitlines():
        m = REGISTER_WRITE.match(line)
        if m and m.group(1).upper() not in TRAIN_PORTS:
            writes.append("%s=%s" % (m.group(1).upper(), m.group(2).upper()))
    return writes


def run_traced(test, commands, read):
    """Runs arbmain with its FPGA trace (ARB_FPGA_TRACE), sends each command on the SCPI
    socket (each must answer "1") once the start-up has ended, stops it and returns
    read(trace file)."""
    arb = ArbMain()
    trace = os.path.join(arb.root.name, "trace.bin")
    arb.env = {**os.environ, "ARB_FPGA_TRACE": trace}
    with arb:
        arb.wait_started()
        if commands:
            with arb.connect(arb.scpi_port) as s:
                for c in commands:
                    s.sendall((c + "\n").encode())
                    test.assertEqual(recv_until(s, b"\n"), b"1\n", c)
        test.assertEqual(arb.stop(), 0)
        return read(trace)


def wait_end(arb, timeout=180):
    """Waits for arbmain to end by itself: its exit code and its standard output and error
    together (read as bytes: a blank EEPROM's bytes appear in the log)."""
    streams = {}

    def drain(name, stream):
        streams[name] = stream.buffer.read().decode(errors="replace")

    readers = [threading.Thread(target=drain, args=(n, s))
               for n, s in (("out", arb.proc.stdout), ("err", arb.proc.stderr))]
    for r in readers:
        r.start()
    code = arb.proc.wait(timeout=timeout)
    for r in readers:
        r.join(timeout)
    return code, streams.get("out", "") + streams.get("err", "")


def sequence_records(*steps):
    """A sequence table block's bytes: one 8-byte record per (repeats, segment, jump flag)."""
    return b"".join(struct.pack("<IHBB", repeats, segment, jump, 0) for repeats, segment, jump in steps)


def recv_until(sock, terminator, timeout=10.0):
    """Reads from a socket until the received bytes end with `terminator`."""
    sock.settimeout(timeout)
    data = b""
    while not data.endswith(terminator):
        chunk = sock.recv(4096)
        if not chunk:
            raise AssertionError("connection closed after %r" % data)
        data += chunk
    return data


def main():
    global ARBMAIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--arbmain", required=True)
    args, rest = parser.parse_known_args()
    ARBMAIN = os.path.abspath(args.arbmain)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)

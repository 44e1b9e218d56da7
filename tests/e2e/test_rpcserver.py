"""rpcserver with real VXI-11 clients (pyvisa-py INSTR, lxi-tools, rpcinfo) in front of a
real arbmain, and in front of a byte sink for a large block; tools/run-all.sh. Clients on
connections of their own (rpcfixture.VxiConnection) show whose link answers whom, that a
link ends with its connection and that an unfinished call holds up no one."""
import os
import re
import signal
import socket
import subprocess
import time
import unittest
import urllib.request

import arbproc
import fakescpi
import rpcfixture

IDN = "Kavor Electronics,RV5730D,0000004711,2.25"


def open_instr(rm, timeout=2000):
    return rm.open_resource("TCPIP0::127.0.0.1::INSTR", read_termination="\n", write_termination="\n",
                            timeout=timeout)


class VxiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.rpc = rpcfixture.RpcServer(cls.arb.root.name, cls.arb.scpi_port).__enter__()
        import pyvisa
        cls.rm = pyvisa.ResourceManager("@py")

    @classmethod
    def tearDownClass(cls):
        cls.rm.close()
        cls.rpc.__exit__(None, None, None)
        cls.arb.__exit__(None, None, None)

    def test_rpcinfo_lists_both_programs_on_one_port(self):
        out = subprocess.run(["rpcinfo", "-p", "127.0.0.1"], capture_output=True, text=True, timeout=10).stdout
        rows = [line.split() for line in out.splitlines() if line.split()[:1] in (["395183"], ["395184"])]
        self.assertEqual(sorted(r[0] for r in rows), ["395183", "395184"])
        self.assertTrue(all(r[1] == "1" and r[2] == "tcp" for r in rows))
        self.assertEqual(len({r[3] for r in rows}), 1)
        ready = subprocess.run(["rpcinfo", "-t", "127.0.0.1", "395183", "1"], capture_output=True, text=True,
                               timeout=10)
        self.assertIn("ready and waiting", ready.stdout)

    def test_pyvisa_queries_writes_and_clear(self):
        inst = open_instr(self.rm)
        try:
            self.assertEqual(inst.query("*IDN?"), IDN)
            inst.write("*ESE 8")
            inst.write_raw(b"*ESE?\n*OPC?\n")
            self.assertEqual(inst.read(), "8")
            self.assertEqual(inst.read(), "1")
            inst.clear()
            self.assertEqual(inst.query("*IDN?"), IDN)
        finally:
            inst.close()

    def test_unknown_query_times_out_and_the_next_query_answers(self):
        import pyvisa
        inst = open_instr(self.rm, timeout=1000)
        try:
            start = time.monotonic()
            with self.assertRaises(pyvisa.errors.VisaIOError) as ctx:
                inst.query("NOT:A:QUERY?")
            self.assertEqual(ctx.exception.error_code, pyvisa.constants.StatusCode.error_timeout)
            self.assertLess(time.monotonic() - start, 2.0 + 0.5)
            self.assertEqual(inst.query("*IDN?"), IDN)
        finally:
            inst.close()

    def test_second_link_is_refused_while_the_first_is_open(self):
        first = open_instr(self.rm)
        try:
            with self.assertRaises(Exception):
                open_instr(self.rm)
        finally:
            first.close()
        again = open_instr(self.rm)
        self.assertEqual(again.query("*IDN?"), IDN)
        again.close()

    def test_lxi_scpi_over_vxi11(self):
        out = subprocess.run(["lxi", "scpi", "-a", "127.0.0.1", "-t", "10", "*IDN?"], capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.strip(), IDN)

    def test_large_block_then_identification(self):
        inst = open_instr(self.rm, timeout=10000)
        try:
            inst.write_raw(b":TRAC:DATA #6100000" + bytes(range(256)) * 390 + bytes(160) + b"\n")
            self.assertEqual(inst.query("*IDN?"), IDN)
        finally:
            inst.close()


class FreshServerTest(unittest.TestCase):
    """Each test on its own fresh root: arbmain and rpcserver started for it alone."""

    def setUp(self):
        self.arb = arbproc.ArbMain(serial=4711).__enter__()
        self.addCleanup(self.arb.__exit__, None, None, None)
        self.arb.wait_port(self.arb.scpi_port)
        self.arb.drain()
        self.rpc = rpcfixture.RpcServer(self.arb.root.name, self.arb.scpi_port).__enter__()
        self.addCleanup(self.rpc.__exit__, None, None, None)

    def connect(self, source="127.0.0.1"):
        conn = rpcfixture.VxiConnection(source=source)
        self.addCleanup(conn.close)
        return conn

    def assert_answered_within_1s(self, call, expected):
        start = time.monotonic()
        self.assertEqual(call(), expected)
        self.assertLess(time.monotonic() - start, 1.0)

    def assert_link_works(self, conn, lid):
        self.assertEqual(conn.query(lid, b"*IDN?\n"), (IDN + "\n").encode())


# The procedures that name a link: how each is called, and its answer on the caller's own
# (locked) link.
LINK_PROCEDURES = [
    ("device_write", lambda c, lid: c.write(lid, b"*ESE 8\n"), 0),
    ("device_read", lambda c, lid: c.read(lid)[0], 15),
    ("device_readstb", lambda c, lid: c.generic(13, lid), 8),
    ("device_trigger", lambda c, lid: c.generic(14, lid), 8),
    ("device_clear", lambda c, lid: c.generic(15, lid), 0),
    ("device_remote", lambda c, lid: c.generic(16, lid), 8),
    ("device_local", lambda c, lid: c.generic(17, lid), 8),
    ("device_lock", lambda c, lid: c.lock(lid), 0),
    ("device_unlock", lambda c, lid: c.unlock(lid), 0),
    ("device_enable_srq", lambda c, lid: c.enable_srq(lid), 8),
    ("device_docmd", lambda c, lid: c.docmd(lid), 8),
    ("destroy_link", lambda c, lid: c.destroy_link(lid), 0),
    ("device_abort", lambda c, lid: c.abort(lid), 8),
]


class LinkOwnershipTest(FreshServerTest):
    """A link belongs to the connection that created it."""

    def test_procedures_on_own_other_destroyed_and_no_link(self):
        for name, call, own_answer in LINK_PROCEDURES:
            with self.subTest(name, link="own"):
                with self.connect() as a:
                    error, lid = a.create_link(lock=True)
                    self.assertEqual(error, 0)
                    self.assertEqual(call(a, lid), own_answer)
            with self.subTest(name, link="other connection's"):
                with self.connect() as a, self.connect(source="127.0.0.2") as b:
                    error, lid = a.create_link(lock=True)
                    self.assertEqual(error, 0)
                    self.assertEqual(call(b, lid), 4)
                    self.assertEqual(b.create_link(lock=True), (11, 0))
                    self.assertEqual(b.create_link(), (29, 0))
                    self.assert_link_works(a, lid)
                    self.assertEqual(a.destroy_link(lid), 0)
            with self.subTest(name, link="destroyed"):
                with self.connect() as a:
                    error, lid = a.create_link(lock=True)
                    self.assertEqual(a.destroy_link(lid), 0)
                    self.assertEqual(call(a, lid), 4)
            with self.subTest(name, link="none"):
                with self.connect() as c:
                    self.assertEqual(call(c, 1), 4)
                    self.assertEqual(call(c, 0), 4)

    def test_other_connection_on_the_same_host_is_refused_all_but_the_abort(self):
        # The abort channel is a connection of its own from the link's host.
        with self.connect() as a, self.connect() as b:
            _, lid = a.create_link(lock=True)
            for name, call, _own in LINK_PROCEDURES[:-1]:
                with self.subTest(name):
                    self.assertEqual(call(b, lid), 4)
            self.assert_link_works(a, lid)
            self.assertEqual(b.abort(lid), 8)
            self.assertEqual(a.write(lid, b"*IDN?\n"), 4)
            self.assertEqual(b.create_link(lock=True)[0], 0)

    def test_interrupt_channel_calls_end_only_the_callers_link(self):
        rows = [  # caller, its address, the link still open afterwards
            ("own", "127.0.0.1", False),
            ("other connection", "127.0.0.1", True),
            ("other host", "127.0.0.2", True),
        ]
        for caller, source, stays in rows:
            with self.subTest(caller):
                with self.connect() as a, self.connect(source=source) as b:
                    _, lid = a.create_link(lock=True)
                    c = a if caller == "own" else b
                    self.assertEqual(c.create_intr_chan(), 8)
                    self.assertEqual(c.destroy_intr_chan(), 8)
                    if stays:
                        self.assert_link_works(a, lid)
                        self.assertEqual(a.destroy_link(lid), 0)
                    else:
                        self.assertEqual(a.write(lid, b"*IDN?\n"), 4)
        with self.connect() as c:  # no link at all
            self.assertEqual(c.destroy_intr_chan(), 8)
            self.assertEqual(c.create_link()[0], 0)


class LinkEndsWithItsConnectionTest(FreshServerTest):
    def test_next_client_gets_a_link_at_once(self):
        for lock in (True, False):
            with self.subTest(lock=lock):
                a = self.connect()
                error, old = a.create_link(lock=lock)
                self.assertEqual(error, 0)
                a.write(old, b"*ESE 8\n")
                a.close()
                b = self.connect()
                start = time.monotonic()
                error, lid = b.create_link(lock=lock)
                self.assertEqual(error, 0)
                self.assertLess(time.monotonic() - start, 1.0)
                self.assertNotEqual(lid, old)
                self.assert_link_works(b, lid)
                self.assertEqual(b.write(old, b"*IDN?\n"), 4)
                b.close()


class StalledClientTest(FreshServerTest):
    """A connection in the middle of a record holds up no one."""

    def test_others_are_served_while_a_record_is_incomplete(self):
        record = rpcfixture.call_record(77, rpcfixture.DEVICE_CORE, 10,
                                        rpcfixture.u32(1, 0, 0) + rpcfixture.opaque(b"inst0"))
        for cut in (1, 4, 20, len(record) - 1):  # in the header, after it, in the body
            with self.subTest(sent=cut):
                stalled = self.connect()
                stalled.send_raw(record[:cut])
                with self.connect() as other:
                    error, lid = other.create_link()
                    self.assertEqual(error, 0)
                    self.assert_answered_within_1s(lambda: other.write(lid, b"*IDN?\n"), 0)
                    self.assert_answered_within_1s(lambda: other.read(lid), (0, (IDN + "\n").encode()))
                    self.assertEqual(other.destroy_link(lid), 0)
                # Completed, the record is served: the link this connection asks for.
                stalled.send_raw(record[cut:])
                body = stalled.reply(77)
                self.assertEqual(rpcfixture.VxiConnection.error(body), 0)
                stalled.close()

    def test_a_record_above_the_limit_closes_only_its_connection(self):
        big = self.connect()
        big.send_raw(rpcfixture.u32(0x80000000 | (4 << 20)) + bytes(1000))
        self.assertTrue(big.closed_by_server())
        with self.connect() as other:
            error, lid = other.create_link()
            self.assertEqual(error, 0)
            self.assert_link_works(other, lid)


class BlockToSinkTest(unittest.TestCase):
    def test_100000_byte_block_arrives_byte_exact(self):
        import pyvisa
        sink = fakescpi.FakeScpi()  # answers nothing, keeps every byte
        with arbproc_root() as root, rpcfixture.RpcServer(root, sink.port):
            rm = pyvisa.ResourceManager("@py")
            inst = open_instr(rm, timeout=10000)
            payload = bytes((i * 7 + 3) % 256 for i in range(100000))
            message = b":TRAC:DATA #6100000" + payload + b"\n"
            inst.write_raw(message)
            deadline = time.monotonic() + 20
            while len(sink.log()) < len(message) and time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertEqual(sink.log(), message)
            inst.close()
            rm.close()


class arbproc_root:
    def __enter__(self):
        import tempfile
        self.dir = tempfile.TemporaryDirectory(prefix="rpcroot_")
        return self.dir.name

    def __exit__(self, *exc):
        self.dir.cleanup()


class RunAllTest(unittest.TestCase):
    def test_run_all_starts_and_stops_everything(self):
        import pyvisa
        import tempfile
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "..", "..", "tools", "run-all.sh")
        with tempfile.TemporaryDirectory(prefix="runall_") as root:
            port = arbproc.free_port()
            http_port = arbproc.free_port()
            env = {**os.environ, "ARB_BUILD_DIR": arbproc.build_path()}
            proc = subprocess.Popen(["bash", script, "--root", root, "--scpi-port", str(port), "--http-port",
                                     str(http_port), "--no-boot-wait"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", env=env,
                                    start_new_session=True)
            lines = []
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline:
                    line = proc.stdout.readline()
                    if not line:
                        break
                    lines.append(line)
                    if "web pages:" in line:
                        break
                self.assertIn("VXI-11: TCPIP0::127.0.0.1::INSTR\n", lines, "".join(lines))
                self.assertIn("web pages: http://127.0.0.1:%d/\n" % http_port, lines)
                self.assertEqual(urllib.request.urlopen("http://127.0.0.1:%d/" % http_port, timeout=30).status, 200)
                rm = pyvisa.ResourceManager("@py")
                inst = open_instr(rm)
                self.assertRegex(inst.query("*IDN?"), r"^Kavor Electronics,RV5730D,")
                inst.close()
                rm.close()
            finally:
                os.kill(proc.pid, signal.SIGINT)
                proc.wait(timeout=30)
            self.assertFalse(rpcfixture.registered(395183))
            left = subprocess.run(["pgrep", "-f", root], capture_output=True, text=True).stdout.split()
            self.assertEqual(left, [])


def tearDownModule():
    rpcfixture.stop_portmapper()


if __name__ == "__main__":
    arbproc.main()

"""rpcserver with real VXI-11 clients (pyvisa-py INSTR, lxi-tools, rpcinfo) in front of a
real arbmain, and in front of a byte sink for a large block; tools/run-all.sh."""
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

"""The SCPI socket and the prompt session of arbmain with real clients: pyvisa over the
pyvisa-py backend, lxi-tools in raw-socket mode and plain sockets; scpi-send and
orlenta-link when every session is taken."""
import re
import selectors
import socket
import subprocess
import threading
import time
import unittest

import arbproc
from arbproc import recv_until

IDN = re.compile(r"^Kavor Electronics,RV5730D,\d{10},2\.25$")


def served_session(arb):
    """A raw session that the instrument serves. The manager's slots hold the LAN, GPIB and
    USB interfaces and three sessions; a session that an earlier test closed frees its slot
    at the manager's next turn (and the probe connection that found the port open may still
    hold one for a moment), so a refused session is opened again."""
    for _ in range(200):
        s = socket.create_connection(("127.0.0.1", arb.scpi_port), timeout=10)
        try:
            s.sendall(b"*OPC?\n")
            if recv_until(s, b"\n") == b"1\n":
                return s
        except (OSError, AssertionError):
            pass
        s.close()
        time.sleep(0.05)
    raise AssertionError("no session slot became free")


class RemoteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A serial number in the simulated EEPROM: the prompt banner names the flash's.
        cls.arb = arbproc.ArbMain(serial=4711).__enter__()
        cls.arb.wait_port(cls.arb.scpi_port)
        cls.arb.drain()  # its log is read from now on: a full pipe would stop arbmain
        cls.arb.wait_port(cls.arb.telnet_port)

    @classmethod
    def tearDownClass(cls):
        cls.arb.__exit__(None, None, None)

    def raw(self):
        return served_session(self.arb)

    def query(self, sock, text):
        sock.sendall(text.encode() + b"\n")
        return recv_until(sock, b"\n").decode().rstrip("\n")

    def test_pyvisa_socket_resource(self):
        import pyvisa
        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % self.arb.scpi_port,
                                read_termination="\n", write_termination="\n", timeout=10000)
        try:
            self.assertRegex(inst.query("*IDN?"), IDN)
            self.assertEqual(inst.query("*RST;*OPC?"), "1")
            inst.write("*CLS")
            self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
            inst.write(":NO:SUCH:HEADER")
            self.assertEqual(inst.query(":SYST:ERR?"), "-100, Command error")
        finally:
            inst.close()
            rm.close()

    def test_quoted_text_runs_no_command_and_asks_no_query(self):
        import pyvisa
        rm = pyvisa.ResourceManager("@py")
        inst = rm.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % self.arb.scpi_port,
                                read_termination="\n", write_termination="\n", timeout=10000)
        try:
            inst.write("*CLS;*ESE 0")
            inst.write(':SYST:IP:HOST "x;*ESE 8"')
            self.assertEqual(inst.query("*ESE?"), "0")  # no "*ESE 8" ran
            # The host-name setting got the whole text and refused it: ';' is no host-name
            # character.
            self.assertEqual(inst.query(":SYST:ERR?"), "-898, illegal argument")
            self.assertEqual(inst.query(":SYST:ERR?"), "0, No error")
            inst.write('*ESE 0;:SYST:IP:HOST "a?b"')
            self.assertEqual(inst.query("*OPC?"), "1")  # the first answer: none came before
            self.assertEqual(int(inst.query("*ESR?")) & 0x04, 0)  # no query error
            inst.write('*CLS;:SYST:IP:HOST "never closed;*ESE 8')
            self.assertEqual(inst.query(":SYST:ERR?"), "-100, Command error")
            self.assertEqual(inst.query("*ESE?"), "0")
        finally:
            inst.close()
            rm.close()

    def test_lxi_raw_socket(self):
        out = subprocess.run(["lxi", "scpi", "-r", "-a", "127.0.0.1", "-p", str(self.arb.scpi_port),
                              "-t", "10", "*IDN?"], capture_output=True, text=True, timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertRegex(out.stdout.strip(), IDN)

    def test_prompt_session(self):
        with self.arb.connect(self.arb.telnet_port) as s:
            banner = recv_until(s, b">>").decode()
            self.assertRegex(banner, r"^\rWelcome to Kavor Electronics RV5730D \(0000004711\)\r\n>>$")
            s.sendall(b"*IDN?\n")
            answer = recv_until(s, b">>").decode()
            self.assertRegex(answer[:-4], IDN)
            self.assertTrue(answer.endswith("\r\n>>"))
            s.sendall(b"*CLS\n")  # no answer: the line end and the prompt all the same
            self.assertEqual(recv_until(s, b">>"), b"\r\n>>")

    def test_pipelined_messages_answer_in_order(self):
        messages = ["*IDN?" if i % 2 == 0 else "*OPC?" for i in range(9)]
        with self.raw() as s:
            s.sendall("".join(m + "\n" for m in messages).encode())
            data = b""
            while data.count(b"\n") < 9:
                chunk = s.recv(4096)
                self.assertTrue(chunk, "connection closed")
                data += chunk
        answers = data.decode().split("\n")[:9]
        for message, answer in zip(messages, answers):
            if message == "*IDN?":
                self.assertRegex(answer, IDN)
            else:
                self.assertEqual(answer, "1")

    def test_three_sessions_pipelining_answer_every_message_in_order(self):
        # Each session sends its 10,000 messages at once while the others do the same;
        # its own mix of "*IDN?" and "*OPC?" shows the order of its answers.
        count = 10000
        plans = [["*IDN?" if i % (k + 3) == 0 else "*OPC?" for i in range(count)] for k in range(3)]
        results = [None] * 3

        sessions = [self.raw() for _ in range(3)]

        def run(k):
            with sessions[k] as s:
                s.settimeout(60)
                payload = "".join(m + "\n" for m in plans[k]).encode()
                sender = threading.Thread(target=s.sendall, args=(payload,))
                sender.start()
                data = b""
                while data.count(b"\n") < count:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                sender.join()
                results[k] = data.decode().split("\n")

        threads = [threading.Thread(target=run, args=(k,)) for k in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for k in range(3):
            answers = results[k]
            self.assertIsNotNone(answers, "session %d failed" % k)
            self.assertEqual(len(answers), count + 1, "session %d" % k)  # the last line end
            for i, (message, answer) in enumerate(zip(plans[k], answers)):
                if message == "*IDN?":
                    self.assertRegex(answer, IDN, "session %d, message %d" % (k, i))
                else:
                    self.assertEqual(answer, "1", "session %d, message %d" % (k, i))

    def test_block_split_anywhere_keeps_the_next_message(self):
        # The block's bytes would be command errors if they were read as text; 384 bytes
        # are a whole waveform for the active segment.
        header = b":TRAC:DATA #3384"
        block = header + (b"AB\nC\n:X\n" * 48)
        message = block + b"\n*OPC?\n"
        cuts = list(range(1, len(header) + 4)) + [200, len(block) - 1, len(block), len(block) + 1, len(message) - 1]
        for cut in cuts:
            with self.subTest(cut=cut), self.raw() as s:
                s.sendall(b"*CLS\n")
                s.sendall(message[:cut])
                time.sleep(0.005)
                s.sendall(message[cut:])
                self.assertEqual(recv_until(s, b"\n"), b"1\n")
                self.assertEqual(self.query(s, ":SYST:ERR?"), "0, No error")

    def test_hash_inside_quotes_is_text(self):
        with self.raw() as s:
            s.sendall(b':DISP:TEXT "x#14"\n*OPC?\n')
            self.assertEqual(recv_until(s, b"\n"), b"1\n")

    def test_client_leaving_mid_block_leaves_the_instrument_answering(self):
        with self.raw() as s:
            s.sendall(b":TRAC:DATA #41000" + b"x" * 100)
            time.sleep(0.05)
        with self.raw() as s:
            self.assertRegex(self.query(s, "*IDN?"), IDN)

    def test_overlong_line_is_reported(self):
        with self.raw() as s:
            s.sendall(b"*CLS\n" + b"A" * 300 + b"\n")
            self.assertEqual(self.query(s, ":SYST:ERR?"), "-234, remote-interface err")
            self.assertEqual(self.query(s, ":SYST:ERR?"), "0, No error")


class SessionLimitTest(unittest.TestCase):
    """Connections over the session limit, on an instrument of their own: the LAN, GPIB and
    USB interfaces and three sessions take the manager's six slots."""

    WARNING = b"WARNING: The connection is broken because reached to max users amount!"

    def test_connections_over_the_limit_are_refused_at_once(self):
        with arbproc.ArbMain(serial=4711) as arb:
            arb.wait_port(arb.scpi_port)
            arb.drain()
            arb.wait_port(arb.telnet_port)
            held = [served_session(arb) for _ in range(3)]
            try:
                # 16 further connections at once, on both ports: each is closed within
                # 0.5 s of its connect, the prompt port's with its warning.
                ports = [arb.scpi_port if k % 2 == 0 else arb.telnet_port for k in range(16)]
                extra = []
                for port in ports:
                    s = socket.create_connection(("127.0.0.1", port), timeout=10)
                    s.setblocking(False)
                    extra.append((s, time.monotonic()))
                received = [b""] * len(extra)
                closed_after = [None] * len(extra)
                with selectors.DefaultSelector() as sel:
                    for k, (s, _) in enumerate(extra):
                        sel.register(s, selectors.EVENT_READ, k)
                    deadline = time.monotonic() + 20
                    while sel.get_map() and time.monotonic() < deadline:
                        for key, _ in sel.select(timeout=0.1):
                            k = key.data
                            try:
                                chunk = extra[k][0].recv(4096)
                            except ConnectionResetError:
                                chunk = b""
                            if chunk:
                                received[k] += chunk
                            else:
                                closed_after[k] = time.monotonic() - extra[k][1]
                                sel.unregister(extra[k][0])
                for k, (s, _) in enumerate(extra):
                    s.close()
                    self.assertIsNotNone(closed_after[k], "connection %d was not closed" % k)
                    self.assertLess(closed_after[k], 0.5, "connection %d closed after %.3f s" % (k, closed_after[k]))
                    if ports[k] == arb.telnet_port:
                        self.assertIn(self.WARNING, received[k], "connection %d" % k)
                    else:
                        self.assertEqual(received[k], b"", "connection %d" % k)
                # A held session closes: a new client is served at once.
                held.pop().close()
                closed = time.monotonic()
                with socket.create_connection(("127.0.0.1", arb.scpi_port), timeout=10) as s:
                    s.sendall(b"*IDN?\n")
                    answer = recv_until(s, b"\n").decode().rstrip("\n")
                    answered_after = time.monotonic() - closed
                self.assertRegex(answer, IDN)
                self.assertLess(answered_after, 1.0)
            finally:
                for s in held:
                    s.close()

    BUSY = ("the instrument closed the connection before answering: it serves 3 SCPI sessions at a time "
            "and all may be in use")

    def test_clients_name_the_session_limit(self):
        """scpi-send (both transports) and orlenta-link, turned away because every session is
        taken, say so; once a session frees its slot they are served."""
        def tool(*args):
            return subprocess.run(list(args), capture_output=True, text=True, timeout=60)

        scpi_send = arbproc.build_path("services", "scpilib", "scpi-send")
        link = arbproc.build_path("pc", "control", "programs", "orlenta-link")
        with arbproc.ArbMain(serial=4711) as arb:
            arb.wait_port(arb.scpi_port)
            arb.drain()
            port = str(arb.scpi_port)
            held = [served_session(arb) for _ in range(3)]
            try:
                for mode, prefix in (([], 'scpi-send: "*IDN?": '), (["--persistent"], "scpi-send: ")):
                    with self.subTest(tool="scpi-send", mode=mode):
                        out = tool(scpi_send, "--port", port, *mode, "*IDN?")
                        self.assertEqual(out.returncode, 1, out.stderr)
                        self.assertEqual(out.stdout, "")
                        self.assertEqual(out.stderr, prefix + self.BUSY + "\n")
                with self.subTest(tool="orlenta-link"):
                    out = tool(link, "--port", port, "raw", "*IDN?")
                    self.assertEqual(out.returncode, 3, out.stderr)
                    self.assertEqual(out.stdout, "")
                    self.assertEqual(out.stderr, "orlenta-link: 127.0.0.1 port %s: %s\n" % (port, self.BUSY))
                held.pop().close()
                out = tool(scpi_send, "--port", port, "*IDN?")
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertRegex(out.stdout.rstrip("\n"), IDN)
                out = tool(link, "--port", port, "raw", "*IDN?")
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertRegex(out.stdout.rstrip("\n"), IDN)
            finally:
                for s in held:
                    s.close()


if __name__ == "__main__":
    arbproc.main()

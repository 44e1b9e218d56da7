"""A stand-in for arbmain's SCPI socket in end-to-end tests: answers messages (ended by
"\\n") from a table, stays silent for any other, and keeps every byte it received."""
import socket
import threading
import time


class FakeScpi:
    def __init__(self, answers=None, delays=None):
        """`delays` holds, for some messages, the seconds to wait before their answer."""
        self.answers = dict(answers or {})
        self.delays = dict(delays or {})
        self.received = bytearray()
        self.lock = threading.Lock()
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        pending = b""
        with conn:
            while True:
                try:
                    chunk = conn.recv(65536)
                except OSError:
                    return
                if not chunk:
                    return
                with self.lock:
                    self.received += chunk
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    message = line.decode("latin-1")
                    reply = self.answers.get(message)
                    if reply is not None:
                        time.sleep(self.delays.get(message, 0))
                        try:
                            conn.sendall(reply.encode("latin-1"))
                        except OSError:  # the client left before a late answer
                            return

    def log(self):
        with self.lock:
            return bytes(self.received)

    def clear(self):
        with self.lock:
            self.received.clear()

    def close(self):
        self.sock.close()


def instrument_answers(model="RV5730D"):
    return {
        "SYST:INF:MODEL?": model + "\n",
        "SYST:INF:SER?": "0000004711\n",
        "SYST:IP:HOST?": "myhost\n",
        "SYST:INF:DESC?": "KE AWG RV5730D 0000004711\n",
        "SYST:IP:ADDR?": "127.0.0.1\n",
        "SYST:INF:VISA:TCPIP?": "TCPIP0::127.0.0.1::INSTR\n",
        "SYST:VERS?": "2.25\n",
        "SYST:IP:FIRM:PORT?": "5025\n",
        "SYST:IP:TELN:PORT?": "5024\n",
        "SYST:LXI:CLAS?": "C\n",
        "SYST:LXI:VERS?": "1.4\n",
        "SYST:LXI:MDIX?": "Yes\n",
        "XINS:FUNCA ?": "N/A\n",
        "SYST:ERR?": "0, No error\n",
    }

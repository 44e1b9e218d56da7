"""The portmapper and rpcserver for end-to-end tests. The portmapper is one per machine:
rpcbind is started only when none answers (that needs root, as CI has) and only an
rpcbind started here is stopped again, by its process id. VxiConnection is a VXI-11
client on one TCP connection of its own, with the RPC records made by hand, so that a
test decides which connection a call comes on and can leave a record unfinished."""
import os
import socket
import struct
import subprocess
import time

import arbproc

_started_rpcbind = None


def portmapper_answers():
    return subprocess.run(["rpcinfo", "-p", "127.0.0.1"], capture_output=True, timeout=10).returncode == 0


def ensure_portmapper():
    global _started_rpcbind
    if portmapper_answers():
        return
    _started_rpcbind = subprocess.Popen(["rpcbind", "-f", "-w"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if portmapper_answers():
            return
        time.sleep(0.05)
    raise AssertionError("rpcbind does not answer")


def stop_portmapper():
    global _started_rpcbind
    if _started_rpcbind is not None:
        _started_rpcbind.terminate()
        _started_rpcbind.wait(timeout=10)
        _started_rpcbind = None


def registered(program):
    return tcp_port(program) is not None


def tcp_port(program):
    """The TCP port the portmapper gives for the program (version 1), None when none."""
    out = subprocess.run(["rpcinfo", "-p", "127.0.0.1"], capture_output=True, text=True, timeout=10).stdout
    for line in out.splitlines():
        f = line.split()
        if f[:3] == [str(program), "1", "tcp"]:
            return int(f[3])
    return None


DEVICE_CORE = 395183
DEVICE_ASYNC = 395184
FLAG_END = 8


def u32(*values):
    return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)


def opaque(data):
    return u32(len(data)) + data + bytes(-len(data) % 4)


def call_record(xid, program, proc, args):
    """One ONC RPC call (version 1, no credentials) as a single-fragment record."""
    body = u32(xid, 0, 2, program, 1, proc, 0, 0, 0, 0) + args
    return u32(0x80000000 | len(body)) + body


class VxiConnection:
    def __init__(self, port=None, source="127.0.0.1", timeout=5.0):
        self.sock = socket.create_connection(("127.0.0.1", port or tcp_port(DEVICE_CORE)), timeout=timeout,
                                             source_address=(source, 0))
        self.xid = 0

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def call(self, proc, args=b"", program=DEVICE_CORE):
        """The procedure's result as 32-bit words (the accepted reply's body)."""
        self.xid += 1
        self.sock.sendall(call_record(self.xid, program, proc, args))
        return self.reply(self.xid)

    def reply(self, xid):
        record = b""
        last = False
        while not last:
            header, = struct.unpack(">I", self._exactly(4))
            last = bool(header & 0x80000000)
            record += self._exactly(header & 0x7FFFFFFF)
        rxid, mtype, stat, _flavor, vlen = struct.unpack(">5I", record[:20])
        if (rxid, mtype, stat) != (xid, 1, 0):
            raise AssertionError("not an accepted reply to call %d: %r" % (xid, record[:20]))
        off = 20 + vlen + (-vlen % 4)
        accept, = struct.unpack(">I", record[off:off + 4])
        if accept != 0:
            raise AssertionError("call %d not executed: accept_stat %d" % (xid, accept))
        return record[off + 4:]

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("rpcserver closed the connection")
            data += chunk
        return data

    def closed_by_server(self, timeout=5.0):
        """True once the server has closed this connection (end of stream or reset) within
        timeout; False when it is still open."""
        self.sock.settimeout(timeout)
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False

    @staticmethod
    def error(result):
        return struct.unpack(">i", result[:4])[0]

    # The procedures, each answering its error code (and what else the test needs).
    def create_link(self, lock=False, device=b"inst0"):
        r = self.call(10, u32(1, int(lock), 0) + opaque(device))
        error, lid = struct.unpack(">iI", r[:8])
        return error, lid

    def write(self, lid, data, flags=FLAG_END, io_timeout=2000):
        return self.error(self.call(11, u32(lid, io_timeout, 0, flags) + opaque(data)))

    def read(self, lid, size=1024):
        r = self.call(12, u32(lid, size, 2000, 0, 0, 0))
        error, _reason, length = struct.unpack(">iiI", r[:12])
        return error, r[12:12 + length]

    def query(self, lid, message):
        """write then read; the reply, or an AssertionError naming the error codes."""
        w = self.write(lid, message)
        e, data = self.read(lid)
        if (w, e) != (0, 0):
            raise AssertionError("query %r: write %d, read %d" % (message, w, e))
        return data

    def generic(self, proc, lid):
        return self.error(self.call(proc, u32(lid, 0, 0, 0)))

    def lock(self, lid):
        return self.error(self.call(18, u32(lid, 0, 0)))

    def unlock(self, lid):
        return self.error(self.call(19, u32(lid)))

    def enable_srq(self, lid):
        return self.error(self.call(20, u32(lid, 1) + opaque(b"srq")))

    def docmd(self, lid):
        return self.error(self.call(22, u32(lid, 0, 0, 0, 0x20000, 1, 0) + opaque(b"")))

    def destroy_link(self, lid):
        return self.error(self.call(23, u32(lid)))

    def create_intr_chan(self):
        return self.error(self.call(25, u32(0x7F000001, 1024, 0x20000000, 1, 0)))

    def destroy_intr_chan(self):
        return self.error(self.call(26))

    def abort(self, lid):
        return self.error(self.call(1, u32(lid), program=DEVICE_ASYNC))


class RpcServer:
    """One rpcserver process against an instrument root and SCPI port."""

    def __init__(self, root, scpi_port, verbosity=1):
        self.args = [arbproc.build_path("services", "rpcserver", "rpcserver"), "--root", root,
                     "--scpi-port", str(scpi_port), "--verbosity", str(verbosity)]
        self.proc = None

    def __enter__(self):
        ensure_portmapper()
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if registered(395183):
                return self
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("rpcserver did not register: " + (self.proc.stdout.read() if self.proc.poll() is not None else ""))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        return self.proc.returncode

    def __exit__(self, *exc):
        self.stop()
        self.proc.stdout.close()

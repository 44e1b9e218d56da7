"""The portmapper and rpcserver for end-to-end tests. The portmapper is one per machine:
rpcbind is started only when none answers (that needs root, as CI has) and only an
rpcbind started here is stopped again, by its process id."""
import os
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
    out = subprocess.run(["rpcinfo", "-p", "127.0.0.1"], capture_output=True, text=True, timeout=10).stdout
    return any(line.split()[:1] == [str(program)] for line in out.splitlines())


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

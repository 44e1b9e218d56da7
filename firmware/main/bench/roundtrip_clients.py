#!/usr/bin/env python3
"""Round trips per second of real clients against arbmain, beside the same clients against a
plain echo server in the same run: a Python socket client ("*OPC?" and "*IDN?", one message
at a time) and `lxi benchmark -r` ("*IDN?"). Each client measures arbmain and the echo
server in turns (--turns slices each), so a machine whose load drifts compares like with
like; the figures are the medians.

    firmware/main/bench/roundtrip_clients.py --arbmain build/release/firmware/main/arbmain

The echo server runs in a process of its own (a blocking recv/send loop), arbmain under a
temporary root on free ports.
"""
import argparse
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ECHO = """
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    while True:
        d = c.recv(4096)
        if not d:
            break
        c.sendall(d)
    c.close()
"""


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_served(port, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1.0):
                return
        except OSError:
            time.sleep(0.05)
    raise SystemExit("port %d is not served" % port)


def round_trips(conn, data, seconds):
    """Round trips per second: one message, then its whole answer, then the next."""
    count = 0
    start = time.perf_counter()
    end = start + seconds
    while time.perf_counter() < end:
        conn.sendall(data)
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = conn.recv(4096)
            if not chunk:
                raise SystemExit("connection closed")
            answer += chunk
        count += 1
    return count / (time.perf_counter() - start)


def connect(port):
    conn = socket.create_connection(("127.0.0.1", port))
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return conn


def in_turns(measure_server, measure_echo, turns):
    """Both sides measured in turns, so each ratio compares two slices of the same load:
    the medians of the rates and of the ratios."""
    rates, bases, ratios = [], [], []
    for _ in range(turns):
        base = measure_echo()
        rate = measure_server()
        rates.append(rate)
        bases.append(base)
        ratios.append(rate / base)
    return statistics.median(rates), statistics.median(bases), statistics.median(ratios)


def python_client(port, echo_port, message, seconds, turns):
    data = message.encode() + b"\n"
    with connect(port) as server, connect(echo_port) as echo:
        return in_turns(lambda: round_trips(server, data, seconds / turns),
                        lambda: round_trips(echo, data, seconds / turns), turns)


def lxi_benchmark(port, count):
    out = subprocess.run(["lxi", "benchmark", "-r", "-a", "127.0.0.1", "-p", str(port), "-c", str(count)],
                         capture_output=True, text=True, timeout=600)
    found = re.search(r"Result:\s*([0-9.]+)\s*requests/second", out.stdout)
    if not found:
        raise SystemExit("lxi benchmark failed: " + out.stdout[-200:] + out.stderr)
    return float(found.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arbmain", required=True)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--lxi-count", type=int, default=5000)
    parser.add_argument("--turns", type=int, default=9)
    args = parser.parse_args()

    echo = subprocess.Popen([sys.executable, "-c", ECHO], stdout=subprocess.PIPE, text=True)
    root = tempfile.mkdtemp(prefix="arbroot_")
    scpi = free_port()
    arb = subprocess.Popen([args.arbmain, "--root", root, "--scpi-port", str(scpi), "--telnet-port",
                            str(free_port()), "--udp-port", str(free_port(socket.SOCK_DGRAM)), "--no-boot-wait"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        echo_port = int(echo.stdout.readline())
        wait_served(scpi)
        rows = []
        for message in ("*OPC?", "*IDN?"):
            rows.append(("python socket client %s" % message,)
                        + python_client(scpi, echo_port, message, args.seconds, args.turns))
        if shutil.which("lxi"):
            count = max(args.lxi_count // args.turns, 100)
            rows.append(("lxi benchmark -r (*IDN?)",)
                        + in_turns(lambda: lxi_benchmark(scpi, count), lambda: lxi_benchmark(echo_port, count),
                                   args.turns))
        for name, rate, base, ratio in rows:
            print("%-28s arbmain %9.0f/s   echo %9.0f/s   ratio %.2f (median of %d turns)"
                  % (name, rate, base, ratio, args.turns))
    finally:
        arb.terminate()
        arb.wait(timeout=30)
        echo.kill()
        echo.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

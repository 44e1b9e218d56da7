"""The web pages for end-to-end tests: webresponder started by spawn-fcgi on a socket in
a temporary folder, lighttpd in front of it on a free port of 127.0.0.1 with a
configuration written for the run (the same way tools/run-all.sh runs them)."""
import os
import socket
import subprocess
import tempfile
import time
import urllib.request

import arbproc

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.normpath(os.path.join(HERE, "..", "..", "services", "webresponder", "site"))

LIGHTTPD_CONF = """server.document-root = "{site}"
server.bind = "127.0.0.1"
server.port = {port}
server.errorlog = "{dir}/lighttpd-error.log"
server.modules = ("mod_fastcgi")
index-file.names = ("index.html")
mimetype.assign = (".html" => "text/html", ".htm" => "text/html", ".css" => "text/css",
                   ".gif" => "image/gif", ".jpg" => "image/jpeg", ".png" => "image/png")
fastcgi.server = (".fcgi" => (("socket" => "{sock}", "check-local" => "disable")))
"""


def write_lighttpd_conf(path, site, port, sock, logdir):
    with open(path, "w") as f:
        f.write(LIGHTTPD_CONF.format(site=site, port=port, sock=sock, dir=logdir))


class WebServer:
    """spawn-fcgi + webresponder + lighttpd for one instrument root."""

    def __init__(self, root, scpi_port):
        self.root = root
        self.scpi_port = scpi_port
        self.dir = tempfile.TemporaryDirectory(prefix="web_")
        self.port = arbproc.free_port()
        self.sock = os.path.join(self.dir.name, "webresponder.sock")
        self.procs = []

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.port

    def __enter__(self):
        workdir = os.path.join(self.root, "opt", "kavor")
        os.makedirs(workdir, exist_ok=True)
        responder = arbproc.build_path("services", "webresponder", "webresponder")
        self.procs.append(subprocess.Popen(
            ["spawn-fcgi", "-n", "-s", self.sock, "-d", workdir, "--", responder, "--root", self.root,
             "--scpi-port", str(self.scpi_port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        conf = os.path.join(self.dir.name, "lighttpd.conf")
        write_lighttpd_conf(conf, SITE, self.port, self.sock, self.dir.name)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.sock) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.procs.append(subprocess.Popen(["lighttpd", "-D", "-f", conf], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return self
            except OSError:
                time.sleep(0.02)
        raise AssertionError("lighttpd does not answer")

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(timeout=10)
        self.dir.cleanup()

    def fetch(self, path, data=None, cookie=None, method=None):
        """(status, headers, body bytes) of one request."""
        req = urllib.request.Request(self.url + path.lstrip("/"), data=data, method=method)
        if cookie:
            req.add_header("Cookie", cookie)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

"""A small driver for headless Chromium over the Chrome DevTools protocol: open a URL,
wait for the load, read the DOM, fill fields, click, accept dialogs, save screenshots."""
import atexit
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket


def _doc(frame):
    """The document of the page, or of one of its frames by name."""
    if frame is None:
        return "document"
    return "document.querySelector('frame[name=%s],iframe[name=%s]').contentDocument" % (frame, frame)


class _Chromium:
    """The headless Chromium of this test process: started on first use, ended when the
    process ends. Starting one takes seconds of CPU; every Browser opens a browser context
    of its own in it (cookies, storage and cache apart, as in a second browser)."""

    def __init__(self):
        self.profile = tempfile.TemporaryDirectory(prefix="chromium_", ignore_cleanup_errors=True)
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        args = [exe, "--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--remote-debugging-port=0", "--user-data-dir=" + self.profile.name, "--window-size=1280,900",
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile.name, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[0]:
                    break
            time.sleep(0.05)
        else:
            self.close()
            raise AssertionError("chromium did not start")
        self.port = int(lines[0])
        self.browser_url = "ws://127.0.0.1:%d%s" % (self.port, lines[1])

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        self.profile.cleanup()


_chromium = None


def _shared_chromium():
    global _chromium
    if _chromium is None or not _chromium.alive():
        if _chromium is not None:
            _chromium.close()
        _chromium = _Chromium()
        atexit.register(_chromium.close)
    return _chromium


class _Session:
    """One DevTools connection: commands by id, events kept for the caller."""

    def __init__(self, url, on_event):
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.on_event = on_event

    def send(self, method, params=None):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        return self.next_id

    def call(self, method, params=None):
        mid = self.send(method, params)
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mid:
                if "error" in msg:
                    raise AssertionError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self.on_event(msg)

    def close(self):
        self.ws.close()


class Browser:
    """A browser of its own for one test (use as a context manager): a browser context of
    the process's headless Chromium, with one page."""

    def __init__(self):
        self.ws = None
        self.control = None
        self.context = None
        self.events = []
        self.dialogs = []

    def __enter__(self):
        chromium = _shared_chromium()
        try:
            self.control = _Session(chromium.browser_url, lambda msg: None)
            self.context = self.control.call("Target.createBrowserContext")["browserContextId"]
            target = self.control.call("Target.createTarget",
                                       {"url": "about:blank", "browserContextId": self.context})["targetId"]
            self.page = _Session("ws://127.0.0.1:%d/devtools/page/%s" % (chromium.port, target), self._on_event)
            self.ws = self.page.ws
            self.call("Page.enable")
            self.call("Runtime.enable")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.ws:
            self.page.close()
            self.ws = None
        if self.control:
            try:
                if self.context:
                    self.control.call("Target.disposeBrowserContext", {"browserContextId": self.context})
            finally:
                self.control.close()
                self.control = None

    def _on_event(self, msg):
        if msg.get("method") == "Page.javascriptDialogOpening":
            self.dialogs.append(msg["params"])
            self._send("Page.handleJavaScriptDialog", {"accept": self.accept_dialogs})
        self.events.append(msg)

    accept_dialogs = True

    def _send(self, method, params=None):
        return self.page.send(method, params)

    def call(self, method, params=None):
        return self.page.call(method, params)

    def wait_event(self, name, timeout=30):
        deadline = time.monotonic() + timeout
        for i, e in enumerate(self.events):
            if e.get("method") == name:
                return self.events.pop(i)
        while time.monotonic() < deadline:
            self.ws.settimeout(max(0.1, deadline - time.monotonic()))
            msg = json.loads(self.ws.recv())
            if "method" in msg:
                self._on_event(msg)
                if msg["method"] == name:
                    self.events.remove(msg)
                    return msg
        raise AssertionError("no event " + name)

    def open(self, url):
        self.events.clear()
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def eval(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise AssertionError("script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def text(self, frame=None):
        doc = _doc(frame)
        return self.eval(doc + ".body.innerText")

    def fill(self, selector, value, frame=None):
        doc = _doc(frame)
        self.eval("(function(){var e=%s.querySelector(%s); e.value=%s; return true;})()"
                  % (doc, json.dumps(selector), json.dumps(value)))

    def click(self, selector, frame=None, wait_load=True):
        doc = _doc(frame)
        self.events.clear()
        self.eval("(function(){%s.querySelector(%s).click(); return true;})()" % (doc, json.dumps(selector)))
        if wait_load:
            self.wait_event("Page.frameStoppedLoading")

    def wait_text(self, needle, frame=None, timeout=20):
        deadline = time.monotonic() + timeout
        text = ""
        while time.monotonic() < deadline:
            try:
                text = self.text(frame) or ""
            except AssertionError:
                text = ""
            if needle in text:
                return text
            time.sleep(0.1)
        raise AssertionError("%r not shown; page text:\n%s" % (needle, text))

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

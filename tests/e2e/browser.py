"""A small driver for headless Chromium over the Chrome DevTools protocol: open a URL,
wait for the load, read the DOM, fill fields, click, accept dialogs, save screenshots."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket


def _doc(frame):
    """The document of the page, or of one of its frames by name."""
    if frame is None:
        return "document"
    return "document.querySelector('frame[name=%s],iframe[name=%s]').contentDocument" % (frame, frame)


class Browser:
    """One headless Chromium with a temporary profile; use as a context manager."""

    def __init__(self):
        self.profile = tempfile.TemporaryDirectory(prefix="chromium_", ignore_cleanup_errors=True)
        self.proc = None
        self.ws = None
        self.next_id = 0
        self.events = []
        self.dialogs = []

    def __enter__(self):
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
            raise AssertionError("chromium did not start")
        port = int(lines[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
        self.call("Page.enable")
        self.call("Runtime.enable")
        return self

    def __exit__(self, *exc):
        if self.ws:
            self.ws.close()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.profile.cleanup()

    def _on_event(self, msg):
        if msg.get("method") == "Page.javascriptDialogOpening":
            self.dialogs.append(msg["params"])
            self._send("Page.handleJavaScriptDialog", {"accept": self.accept_dialogs})
        self.events.append(msg)

    accept_dialogs = True

    def _send(self, method, params=None):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        return self.next_id

    def call(self, method, params=None):
        mid = self._send(method, params)
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mid:
                if "error" in msg:
                    raise AssertionError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self._on_event(msg)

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

"""orlenta-headless, the PC control with its live panel, against a real arbmain: the
link's run states as the control's window sees them, the front-panel GUI on the link's
worker thread (its LCD and mode LEDs in the panel picture, decoded with lcdpanel.py),
keys that change the instrument (read back with pyvisa-py), a notice of the front panel
on the control's LCD while it stands, and a link whose peer never answers."""
import os
import socket
import subprocess
import tempfile
import time
import unittest

import arbproc
import lcdpanel

# The LCD's place in the panel picture and the colours looked at.
LCD_LEFT, LCD_TOP = 186, 57
HEADER_BLUE = (0, 102, 204)  # palette index 196, the main window's lines under the header
# Top-left corners of the Standard and Arbitrary mode LEDs (15 x 12 each).
STANDARD_LED = (1036, 33)
ARBITRARY_LED = (1036, 73)


def headless(*args, timeout=120):
    return subprocess.run([arbproc.build_path("pc", "control", "programs", "orlenta-headless"), *args],
                          capture_output=True, text=True, timeout=timeout)


def states(stdout):
    return [line for line in stdout.splitlines() if line.startswith("state ")]


def picture(path):
    with open(path, "rb") as f:
        return lcdpanel.decode_png(f.read())


def led_lit(image, corner):
    """Whether the LED at `corner` is drawn lit: green in its middle (unlit it is grey)."""
    x, y = corner
    r, g, b = image.colour(x + 7, y + 6)
    return g > 150 and g > r + 100


class HeadlessWithoutInstrumentTest(unittest.TestCase):
    def test_no_address_never_starts(self):
        out = headless("--port", str(arbproc.free_port()), "--wait-ms", "1000")
        self.assertEqual(out.returncode, 0, out.stderr)
        # The link never left its off state: no state line.
        self.assertEqual(states(out.stdout), [])

    def test_bad_usage(self):
        for args in (["--key", "NOKEY"], ["--wait-ms"], ["--wait-ms", "x"], ["--frobnicate"], ["--timeout", "-1"]):
            with self.subTest(args=args):
                out = headless(*args)
                self.assertEqual(out.returncode, 2)
                self.assertEqual(out.stdout, "")

    def test_key_before_the_link_is_on_beeps(self):
        out = headless("--port", str(arbproc.free_port()), "--key", "77")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.splitlines(), ["beep"])

    def test_refused_address_fails_the_wait(self):
        port = arbproc.free_port()
        began = time.monotonic()
        out = headless("--ip", "127.0.0.1", "--port", str(port), "--wait-on", "60000", "--key", "77")
        # The link went off at once: the wait ends there, not after its minute, and the
        # actions after it do not run.
        self.assertLess(time.monotonic() - began, 30.0)
        self.assertEqual(out.returncode, 3, out.stderr)
        self.assertTrue(out.stderr.endswith("orlenta-headless: the link went off\n"), out.stderr)
        self.assertNotIn("beep", out.stdout)
        self.assertEqual(states(out.stdout), ["state CMR_STARTUP", "state CMR_OFF"])

    def test_silent_peer_shows_the_start_screen_and_ends_at_once(self):
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(4)
            port = listener.getsockname()[1]
            with tempfile.TemporaryDirectory(prefix="orlenta_headless_") as folder:
                lcd = os.path.join(folder, "lcd.png")
                began = time.monotonic()
                out = headless("--verbose", "--ip", "127.0.0.1", "--port", str(port), "--timeout", "30000",
                               "--wait-ms", "1000", "--lcd-png", lcd)
                took = time.monotonic() - began
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(states(out.stdout), ["state CMR_STARTUP", "state CMR_SHUTDWN", "state CMR_OFF"],
                                 out.stderr)
                # Nothing waited for the 30 s deadline of the query in progress.
                self.assertLess(took, 15.0)
                image = picture(lcd)
                # The start screen's bar: from x 30 at rows 202-218, grown in 4-pixel steps.
                bar = [x for x in range(30, 300) if image.colour(x, 210) != (0, 0, 0)]
                self.assertTrue(bar, "no progress bar")
                width = max(bar) - 30 + 1
                self.assertEqual(width % 4, 0, width)
                self.assertGreaterEqual(width, 8)


class OnInstrument:
    """A real arbmain for the test class and the control run with the link on."""

    @classmethod
    def setUpClass(cls):
        cls.inst = arbproc.VisaInstrument().__enter__()
        cls.inst.arb.wait_started()
        cls.inst.arb.drain()
        cls.port = str(cls.inst.arb.scpi_port)

    @classmethod
    def tearDownClass(cls):
        cls.inst.__exit__(None, None, None)

    def run_on(self, *actions):
        """Runs the control with the link on."""
        out = headless("--port", self.port, "--set-ip", "127.0.0.1", "--load-parameter", "--wait-on", "15000",
                       *actions)
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = states(out.stdout)
        self.assertEqual(lines[:2], ["state CMR_STARTUP", "state CMR_ON"])
        self.assertEqual(lines[-2:], ["state CMR_SHUTDWN", "state CMR_OFF"])
        return out


class HeadlessOnInstrumentTest(OnInstrument, unittest.TestCase):
    def test_the_standard_screen_on_the_panel(self):
        self.inst.query("*RST; *OPC?")
        with tempfile.TemporaryDirectory(prefix="orlenta_headless_") as folder:
            panel = os.path.join(folder, "panel.png")
            self.run_on("--settle", "500", "--png", panel)
            image = picture(panel)
            self.assertTrue(led_lit(image, STANDARD_LED))
            self.assertFalse(led_lit(image, ARBITRARY_LED))
            # The main window's line under the screens: LCD row 186.
            row = LCD_TOP + 186
            for x in range(LCD_LEFT, LCD_LEFT + 320):
                self.assertEqual(image.colour(x, row), HEADER_BLUE, x)

    def test_output_key_switches_the_output_on(self):
        self.inst.inst.write(":OUTP:STAT OFF")
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "OFF")
        self.run_on("--settle", "200", "--key", "77", "--settle", "200")
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "ON")
        self.inst.inst.write(":OUTP:STAT OFF")

    def test_arb_key_lights_the_arbitrary_led(self):
        self.inst.query("*RST; *OPC?")
        with tempfile.TemporaryDirectory(prefix="orlenta_headless_") as folder:
            panel = os.path.join(folder, "panel.png")
            self.run_on("--settle", "200", "--key", "ARB", "--settle", "300", "--png", panel)
            image = picture(panel)
            self.assertTrue(led_lit(image, ARBITRARY_LED))
            self.assertFalse(led_lit(image, STANDARD_LED))
        self.inst.query("*RST; *OPC?")

    def test_a_key_right_after_the_link_is_on_opens_its_editor(self):
        # A soft key given as soon as --wait-on has seen the link on reaches the screen
        # (the screens take a menu choice only once painted): the frequency editor, its
        # value in the large font over the preview, every time.
        self.inst.query("*RST; *OPC?")
        for attempt in range(3):
            with self.subTest(attempt=attempt), tempfile.TemporaryDirectory(prefix="orlenta_headless_") as folder:
                lcd = os.path.join(folder, "lcd.png")
                out = headless("--ip", "127.0.0.1", "--port", self.port, "--wait-on", "15000", "--key", "SOFT2",
                               "--settle", "300", "--lcd-png", lcd)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(states(out.stdout), ["state CMR_STARTUP", "state CMR_ON", "state CMR_SHUTDWN",
                                                      "state CMR_OFF"])
                found = lcdpanel.find_text(picture(lcd), "MHz", "ter16b")
                self.assertEqual([(m.x, m.y) for m in found], [(268, 73)], "no frequency editor")

    def test_a_notice_stands_on_the_lcd_for_its_time(self):
        self.inst.query("*RST; *OPC?")
        with tempfile.TemporaryDirectory(prefix="orlenta_headless_") as folder:
            during, after = os.path.join(folder, "during.png"), os.path.join(folder, "after.png")
            # ARB, "Active Segment", 99999 typed and X: no 16-bit segment number, the
            # panel's own notice for 2 s.
            self.run_on("--settle", "200", "--key", "ARB", "--settle", "300", "--key", "SOFT4", "--settle", "300",
                        *["--key", "9"] * 5, "--settle", "300", "--key", "X", "--wait-ms", "500", "--lcd-png", during,
                        "--wait-ms", "2500", "--lcd-png", after)
            title = (0, 0, 241, 19)
            notice = [m for m in lcdpanel.find_text(picture(during), "DATA", "6x9", title) if m.background == 0xFF0000]
            self.assertTrue(notice, "no notice on the LCD half a second after the key")
            self.assertEqual(lcdpanel.find_text(picture(after), "DATA", "6x9", title), [], "the notice stayed")
        self.inst.query("*RST; *OPC?")

if __name__ == "__main__":
    arbproc.main()

"""orlenta-headless's mouse, wheel, PC keyboard and power key against a real arbmain:
clicks on keys that change the instrument (read back with pyvisa-py), a key held by the
mouse drawn pressed with the hand cursor, the power key stopping and starting the link,
and the wheel's knob steps."""
import os
import tempfile
import unittest

import arbproc
from test_orlenta_headless import (ARBITRARY_LED, LCD_LEFT, LCD_TOP, STANDARD_LED, OnInstrument, led_lit, picture,
                                   states)

# The M/n key (code 77, the output key) and a point inside it; the power key's point.
MN_KEY = (744, 32, 785, 61)
MN_POINT = "760,45"
POWER_POINT = "90,280"
PRESSED = (255, 160, 0)
# The ten mode LEDs and the four output LEDs (top-left corners).
MODE_LEDS = [(1036, y) for y in (33, 73, 113, 153, 193)] + [(1104, y) for y in (33, 73, 113, 153, 193)]
CHANNEL_LEDS = [(1124, 256), (997, 256), (872, 256), (745, 256)]


class HeadlessInputTest(OnInstrument, unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="orlenta_input_")
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_click_and_pc_keys_drive_the_instrument(self):
        self.inst.inst.write(":OUTP:STAT OFF")
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "OFF")
        self.run_on("--settle", "200", "--click", MN_POINT, "--settle", "200")
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "ON")
        out = self.run_on("--settle", "200", "--pc-key", "O", "--settle", "200", "--pc-key", "B")
        self.assertEqual(self.inst.query(":OUTP:STAT?"), "OFF")
        self.assertIn("ignored", out.stdout.splitlines())
        self.assertEqual(out.stdout.count("ignored"), 1)

    def test_ctrl_f2_lights_the_arbitrary_led(self):
        self.inst.query("*RST; *OPC?")
        panel = self.path("arb.png")
        self.run_on("--settle", "200", "--pc-key", "ctrl+F2", "--settle", "300", "--png", panel)
        image = picture(panel)
        self.assertTrue(led_lit(image, ARBITRARY_LED))
        self.assertFalse(led_lit(image, STANDARD_LED))
        self.inst.query("*RST; *OPC?")

    def test_a_held_key_is_drawn_pressed_with_the_hand_cursor(self):
        self.inst.inst.write(":OUTP:STAT OFF")
        held, released = self.path("held.png"), self.path("released.png")
        out = self.run_on("--settle", "200", "--down", MN_POINT, "--cursor", "--png", held, "--up", MN_POINT,
                          "--cursor", "--png", released)
        self.assertEqual([l for l in out.stdout.splitlines() if l.startswith("cursor ")],
                         ["cursor hand", "cursor arrow"])
        left, top, right, bottom = MN_KEY
        # The key's corners (away from its label) in the pressed colour, then not.
        corners = [(left + 1, top + 1), (right - 1, top + 1), (left + 1, bottom - 1), (right - 1, bottom - 1)]
        image = picture(held)
        for point in corners:
            self.assertEqual(image.colour(*point), PRESSED, point)
        image = picture(released)
        for point in corners:
            self.assertNotEqual(image.colour(*point), PRESSED, point)
        self.inst.inst.write(":OUTP:STAT OFF")

    def test_the_power_key_stops_and_starts_the_link(self):
        self.inst.query("*RST; *OPC?")
        # A press alone changes nothing: the link stays on until the window closes.
        out = self.run_on("--settle", "200", "--down", POWER_POINT, "--wait-ms", "500", "--cursor")
        self.assertEqual(states(out.stdout)[-3:], ["state CMR_ON", "state CMR_SHUTDWN", "state CMR_OFF"])
        self.assertIn("cursor hand", out.stdout.splitlines())

        off, on = self.path("off.png"), self.path("on.png")
        out = self.run_on("-v", "--settle", "200", "--down", POWER_POINT, "--up", POWER_POINT, "--wait-ms", "500",
                          "--png", off, "--click", POWER_POINT, "--wait-on", "15000", "--settle", "500", "--png", on)
        lines = states(out.stdout)
        first_on = lines.index("state CMR_ON")
        # The release stops the link; the click starts it again; the window's close stops it
        # at the end. Each change is one line: the stop that every start begins with, of a
        # link that is off, is none.
        between = lines[first_on + 1:-4]
        self.assertEqual(between, ["state CMR_SHUTDWN", "state CMR_OFF"], out.stdout)
        self.assertEqual(lines[-4:], ["state CMR_STARTUP", "state CMR_ON", "state CMR_SHUTDWN", "state CMR_OFF"])
        self.assertIn("power-off", out.stderr + out.stdout)
        self.assertIn("power-on", out.stderr + out.stdout)
        image = picture(off)
        # The LCD is black while the link is off, row 0 too (the start screen leaves no line).
        for y in range(240):
            for x in range(320):
                self.assertEqual(image.colour(LCD_LEFT + x, LCD_TOP + y), (0, 0, 0), (x, y))
        for led in MODE_LEDS + CHANNEL_LEDS:
            self.assertFalse(led_lit(image, led), led)
        image = picture(on)
        self.assertTrue(led_lit(image, STANDARD_LED))
        self.assertTrue(any(image.colour(LCD_LEFT + x, LCD_TOP + 120) != (0, 0, 0) for x in range(320)))

    def test_the_wheel_steps_the_knob(self):
        self.inst.query("*RST; *OPC?")
        for delta, line, count in (("240", "key 23 accepted", 2), ("-360", "key 22 accepted", 3),
                                   ("-119", "key ", 0)):
            with self.subTest(delta=delta):
                out = self.run_on("-v", "--settle", "200", "--hwheel", delta, "--settle", "200")
                keys = [l for l in out.stdout.splitlines() if l.startswith("key ")]
                self.assertEqual(keys, [line] * count)
        self.inst.query("*RST; *OPC?")


if __name__ == "__main__":
    arbproc.main()

"""The simulated front panel from the outside: the LCD picture that the frame-buffer
driver leaves, keys through the keypad FIFO into the panel driver, hwsim's lcd and keys,
arbmain's boot screen, and the system states and last picture of its orderly shutdown."""
import os
import re
import signal
import subprocess
import tempfile
import unittest

import arbproc
import lcdpanel


def probe(*args):
    return [arbproc.build_path("tests", "e2e", "arb_e2e_panel_probe"), *args]


def hwsim(*args):
    return subprocess.run([arbproc.hwsim_path(), *args], capture_output=True, text=True, timeout=60)


class LcdPictureTest(unittest.TestCase):
    def test_the_drivers_edge_cases_in_the_picture(self):
        with tempfile.TemporaryDirectory(prefix="arbpanel_") as root:
            subprocess.run(probe("draw", root), check=True, timeout=60)
            _, pic = lcdpanel.wait_lcd(root)
            self.assertEqual((pic.width, pic.height, pic.colour_type), (320, 240, 3))
            self.assertEqual(len(pic.palette), 256)
            # Entry 7 after (7, 0x123456) and an apply: 3 bits per component.
            self.assertEqual(pic.palette[7], (73, 36, 0))
            # The kit's palette as the display shows it: white, red, the header's blue.
            self.assertEqual(pic.palette[255], (255, 255, 255))
            self.assertEqual(pic.palette[5], (255, 0, 0))
            self.assertEqual(pic.palette[239], (36, 146, 255))
            # A step from row 10 to row 14 at column 100.
            self.assertEqual([y for y in range(240) if pic.index(100, y)], [10, 11, 12])
            self.assertEqual([y for y in range(240) if pic.index(101, y)], [13, 14])
            self.assertEqual({pic.index(100, y) for y in (10, 11, 12)}, {5})
            # A flat thick trace on row 0: row 0 only.
            self.assertEqual([x for x in range(320) if pic.index(x, 0)], [200, 201])
            self.assertEqual([x for x in range(320) if pic.index(x, 1)], [])
            self.assertEqual(pic.index(200, 0), 30)
            # A 50 x 50 fill at (310, 230): cut at the corner, nothing wrapped to row or column 0.
            self.assertEqual(pic.index(319, 239), 9)
            self.assertEqual(pic.index(310, 230), 9)
            self.assertEqual(pic.index(309, 239), 0)
            self.assertEqual([y for y in range(240) if pic.index(0, y)], [])

    def test_hwsim_lcd_prints_or_copies_the_picture(self):
        with tempfile.TemporaryDirectory(prefix="arbpanel_") as root:
            out = hwsim("lcd", "--root", root)
            self.assertEqual(out.returncode, 1)
            self.assertIn("no LCD picture yet", out.stderr)
            subprocess.run(probe("draw", root), check=True, timeout=60)
            out = hwsim("lcd", "--root", root)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.strip(), lcdpanel.lcd_path(root))
            copy = os.path.join(root, "copy.png")
            self.assertEqual(hwsim("lcd", "--root", root, "--out", copy).returncode, 0)
            with open(copy, "rb") as a, open(lcdpanel.lcd_path(root), "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_rgb_pictures_of_the_png_writer(self):
        with tempfile.TemporaryDirectory(prefix="arbpanel_") as root:
            path = os.path.join(root, "rgb.png")
            subprocess.run(probe("rgb", path), check=True, timeout=60)
            with open(path, "rb") as f:
                pic = lcdpanel.decode_png(f.read())
            self.assertEqual((pic.width, pic.height, pic.colour_type), (64, 48, 2))
            for y in range(48):
                for x in range(64):
                    self.assertEqual(pic.colour(x, y), (4 * x, 5 * y, (x * y) & 0xFF), (x, y))
            self.assertGreater(len(pic.filters), 1, "the rows of a gradient are filtered")


class PanelKeysTest(unittest.TestCase):
    def test_keys_through_the_fifo_reach_the_driver(self):
        with tempfile.TemporaryDirectory(prefix="arbpanel_") as root:
            proc = subprocess.Popen(probe("keys", root, "5"), stdout=subprocess.PIPE, text=True)
            try:
                self.assertEqual(proc.stdout.readline(), "ready\n")
                record = lcdpanel.panel_record(root)
                self.assertEqual(record["leds"], "0x0000")
                self.assertEqual(record["backlight"], "80")
                self.assertEqual(record["shutdown_timer"], "150")
                self.assertEqual(record["pid"], str(proc.pid))
                self.assertEqual(record["system_state"], "")
                out = hwsim("keys", "--root", root, "enter", "std", "$", "knob-up")
                self.assertEqual(out.returncode, 0, out.stderr)
                lcdpanel.press(root, 8)
                rest, _ = proc.communicate(timeout=60)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            self.assertEqual(proc.returncode, 0, rest)
            self.assertEqual(rest.split("\n"), ["key 13", "key 128", "key 36", "key 23", "key 8", ""])
            # The keypad is closed: nobody reads the FIFO now.
            out = hwsim("keys", "--root", root, "enter")
            self.assertEqual(out.returncode, 1)
            self.assertIn("no instrument reads the keypad", out.stderr)

    def test_hwsim_keys_refuses_unknown_keys(self):
        with tempfile.TemporaryDirectory(prefix="arbpanel_") as root:
            for key in ("soft5", "x", "256", "0x1ff"):
                out = hwsim("keys", "--root", root, key)
                self.assertEqual(out.returncode, 2, key)
                self.assertIn("no such key: '%s'" % key, out.stderr)


def rect(x0, y0, x1, y1):
    return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]


# The boot bar's frame: white lines above and below, the sides two pixels out, cut corners.
BAR_FRAME = (rect(30, 200, 288, 200) + rect(30, 220, 288, 220) + rect(28, 202, 28, 218) + rect(290, 202, 290, 218)
             + [(29, 201), (29, 219), (289, 201), (289, 219)])
BAR_INSIDE = [p for p in rect(30, 201, 289, 219) if p not in set(BAR_FRAME)]
# The bar at 5 %: 13 of its 259 inner pixels, rows 202 to 218, in light gray (132).
BAR_AT_5 = rect(30, 202, 42, 218)
MESSAGE = rect(30, 182, 143, 196)
# The shutdown counts the bar down, one position per teardown step.
SHUTDOWN_BAR = [95, 80, 65, 50, 35, 20, 5]


def assert_indexes(test, picture, pixels, index):
    test.assertEqual({p for p in pixels if picture.index(*p) != index}, set())


def shutdown_bar_positions(output):
    """The positions the boot bar was set to in the shutdown's colour, in order."""
    found = re.findall(r"boot bar at (\d+), colour 132\.", output)
    return [int(n) for n in found]


def assert_bar_counted_down(test, arb):
    """The log shows the bar counted down from 95 to 5, and the last picture is the logo
    screen without a message and with the bar at 5 %."""
    test.assertEqual(shutdown_bar_positions(arb.output()), SHUTDOWN_BAR)
    picture = lcdpanel.read_lcd(arb.root.name)
    assert_indexes(test, picture, MESSAGE, 0)
    assert_indexes(test, picture, BAR_FRAME, 255)
    assert_indexes(test, picture, BAR_AT_5, 132)
    assert_indexes(test, picture, [p for p in BAR_INSIDE if p not in set(BAR_AT_5)], 0)


def assert_logo_screen_after_shutdown(test, arb):
    """The bar counted down, and the panel was handed both system states."""
    assert_bar_counted_down(test, arb)
    test.assertEqual(lcdpanel.panel_record(arb.root.name)["system_state"], "1 2")


class BootScreenTest(unittest.TestCase):
    def test_the_boot_screen_during_the_start_up_wait_and_the_shutdown_during_it(self):
        with arbproc.ArbMain(boot_wait=True) as arb:
            arb.drain()
            # The bar has reached 67 % (one second into the ten-second wait).
            picture = lcdpanel.wait_lcd_showing(arb.root.name, lambda p: p.index(203, 210) == 30, timeout=60)
            self.assertEqual(picture.index(0, 0), 0)
            assert_indexes(self, picture, BAR_FRAME, 255)
            assert_indexes(self, picture, rect(30, 210, 203, 210), 30)
            assert_indexes(self, picture, rect(227, 210, 288, 210), 0)
            self.assertTrue(any(picture.index(*p) != 0 for p in MESSAGE), "no \"Starting up...\"")
            self.assertEqual(arb.stop(signal.SIGUSR1, timeout=120), 0, arb.output())
            self.assertIn("boot bar at 67, colour 30.", arb.output())
            self.assertNotIn("Entering into the main loop", arb.output())
            assert_logo_screen_after_shutdown(self, arb)


class OrderlyShutdownTest(unittest.TestCase):
    def test_sigusr1_hands_the_panel_its_system_states(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            arb.wait_started()
            # The GUI reads the keypad: a key is taken.
            out = hwsim("keys", "--root", arb.root.name, "enter")
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(arb.stop(signal.SIGUSR1, timeout=120), 0, arb.output())
            with open(os.path.join(arb.root.name, *lcdpanel.PANEL_RECORD)) as f:
                self.assertIn("system_state: 1 2\n", f.read().splitlines(keepends=True))
            assert_logo_screen_after_shutdown(self, arb)

    def test_sigterm_counts_the_boot_bar_down(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            arb.wait_started()
            self.assertEqual(arb.stop(signal.SIGTERM, timeout=120), 0, arb.output())
            assert_bar_counted_down(self, arb)


if __name__ == "__main__":
    arbproc.main()

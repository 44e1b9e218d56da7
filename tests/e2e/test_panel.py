"""The simulated front panel from the outside: the LCD picture that the frame-buffer
driver leaves, keys through the keypad FIFO into the panel driver, hwsim's lcd and keys,
and the system states of arbmain's orderly shutdown."""
import os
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


class OrderlyShutdownTest(unittest.TestCase):
    def test_sigusr1_hands_the_panel_its_system_states(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            arb.wait_started()
            # arbmain runs its GUI without the panel drivers: nobody reads the keypad.
            out = hwsim("keys", "--root", arb.root.name, "enter")
            self.assertEqual(out.returncode, 1)
            self.assertIn("no instrument reads the keypad", out.stderr)
            self.assertEqual(arb.stop(signal.SIGUSR1, timeout=120), 0, arb.output())
            record = lcdpanel.panel_record(arb.root.name)
            self.assertEqual(record["system_state"], "1 2")
            with open(os.path.join(arb.root.name, *lcdpanel.PANEL_RECORD)) as f:
                self.assertIn("system_state: 1 2\n", f.read().splitlines(keepends=True))


if __name__ == "__main__":
    arbproc.main()

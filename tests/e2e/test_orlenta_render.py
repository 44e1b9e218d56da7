"""orlenta-render, the PC control's panel model from the command line: the hit test, the
arrow map, PC keys as panel keys, the panel picture with the LCD (start screen, progress
bars, drawing through the view kernel) and the LED rows, decoded with the standard
library's PNG reader of lcdpanel.py (zlib)."""
import os
import subprocess
import tempfile
import unittest

import arbproc
import lcdpanel


def render(*args):
    return subprocess.run([arbproc.build_path("pc", "control", "programs", "orlenta-render"), *args],
                          capture_output=True, text=True, timeout=60)


class OrlentaRenderTest(unittest.TestCase):
    def assertPrints(self, args, stdout):
        out = render(*args)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, stdout)

    def test_hit_test(self):
        cases = {"60,34": "15 0", "59,34": "0 -1", "103,63": "15 0", "863,179": "0 -1", "863,140": "17 37",
                 "909,179": "0 -1", "1133,32": "133 30", "90,280": "2 24"}
        for point, answer in cases.items():
            with self.subTest(point=point):
                self.assertPrints(["--hit", point], answer + "\n")

    def test_arrow_map(self):
        out = render("--dump-arrow-map")
        self.assertEqual(out.returncode, 0, out.stderr)
        rows = out.stdout.splitlines()
        self.assertEqual(len(rows), 91)
        self.assertTrue(all(len(r) == 91 and set(r) <= set("01234") for r in rows))
        expected = {"1": (1115, 838, 888, 135, 167), "2": (1112, 875, 907, 154, 205),
                    "3": (1109, 838, 888, 192, 223), "4": (1122, 818, 850, 154, 205)}
        for value, (count, x0, x1, y0, y1) in expected.items():
            points = [(818 + x, 134 + y) for y, r in enumerate(rows) for x, c in enumerate(r) if c == value]
            xs = [p[0] for p in points]
            ys = [p[1] for p in points]
            self.assertEqual((len(points), min(xs), max(xs), min(ys), max(ys)), (count, x0, x1, y0, y1), value)

        def up_span(y):
            xs = [818 + x for x, c in enumerate(rows[y - 134]) if c == "1"]
            return (min(xs), max(xs)) if xs else None
        self.assertEqual(up_span(135), (856, 870))
        for y in (144, 145, 146):
            self.assertEqual(up_span(y), (838, 888))
        self.assertEqual(up_span(154), (845, 880))
        self.assertEqual(up_span(167), (859, 867))
        self.assertEqual(rows[179 - 134][863 - 818], "0")

    def test_pc_keys(self):
        cases = {"ctrl+F3": 130, "F3": 34, "shift+F3": 0, "F8": 0, "M": 109, "shift+M": 77, "caps+M": 77,
                 "caps+shift+M": 109, "ctrl+K": 136, "K": 107, "shift+K": 0, "Num8": 17, "numlock+Num8": 56,
                 "ctrl+shift+S": 0, "ctrl+Enter": 13}
        for spec, code in cases.items():
            with self.subTest(spec=spec):
                self.assertPrints(["--pc-key", spec], "%d\n" % code)

    def test_bad_usage(self):
        for args in (["--hit", "60"], ["--pc-key", "F11"], ["--frobnicate"], []):
            with self.subTest(args=args):
                out = render(*args)
                self.assertEqual(out.returncode, 2)
                self.assertEqual(out.stdout, "")

    def test_panel_pictures(self):
        with tempfile.TemporaryDirectory(prefix="orlenta_render_") as folder:
            def picture(*press):
                path = os.path.join(folder, "panel%d.png" % len(os.listdir(folder)))
                args = ["--press", press[0]] if press else []
                out = render(*args, "--png", path)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stdout, "")
                with open(path, "rb") as f:
                    return lcdpanel.decode_png(f.read())

            def differing(a, b):
                return [(x, y) for y in range(a.height) if a.rows[y] != b.rows[y]
                        for x in range(a.width) if a.rows[y][3 * x:3 * x + 3] != b.rows[y][3 * x:3 * x + 3]]

            idle = picture()
            self.assertEqual((idle.width, idle.height, idle.colour_type), (1234, 343, 2))
            up = picture("863,140")
            changed = differing(idle, up)
            rows = render("--dump-arrow-map").stdout.splitlines()
            # The up button's 1115 pixels turn orange but its arrow, which stays black.
            arrow = [(x, y) for y in range(134, 225) for x in range(818, 909)
                     if rows[y - 134][x - 818] == "1" and idle.colour(x, y) == BLACK]
            self.assertEqual(len(arrow), 49)
            self.assertTrue(all(up.colour(x, y) == BLACK for x, y in arrow))
            self.assertEqual(len(changed), 1115 - len(arrow))
            self.assertTrue(all(rows[y - 134][x - 818] == "1" for x, y in changed))
            self.assertEqual(differing(idle, picture("863,179")), [])
            top = differing(idle, picture("60,34"))
            self.assertTrue(top)
            self.assertTrue(all(59 <= x <= 104 and 34 <= y <= 64 for x, y in top), top[:5])


LCD_X, LCD_Y = 186, 57
BLACK, WHITE, RED, GREEN = (0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0)
LED_LIT, LED_UNLIT = (48, 224, 48), (64, 64, 64)


class OrlentaLcdTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="orlenta_lcd_")
        self.addCleanup(self.folder.cleanup)

    def run_tool(self, *args, stdout=""):
        out = render(*args)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, stdout)

    def picture(self, name):
        with open(os.path.join(self.folder.name, name), "rb") as f:
            return lcdpanel.decode_png(f.read())

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_the_start_screen_with_the_bar_and_the_leds_in_the_panel(self):
        self.run_tool("--start-screen", "--reset-progress", "--progress-steps", "33", "--mode-leds", "0x201",
                      "--channel-leds", "0x1", "--png", self.path("start.png"), stdout="progress 33 of 33\n")
        panel = self.picture("start.png")
        self.assertEqual((panel.width, panel.height, panel.colour_type), (1234, 343, 2))

        def lcd(x, y):
            return panel.colour(LCD_X + x, LCD_Y + y)
        self.assertEqual([x for x in range(320) if lcd(x, 200) == WHITE], list(range(30, 289)))
        for y in range(202, 219):
            row = [lcd(x, y) for x in range(30, 290)]
            self.assertEqual(row[:128], [GREEN] * 128, y)
            self.assertEqual(row[128:], [BLACK] * 132, y)
        self.assertEqual(lcd(100, 0), BLACK)
        self.assertNotEqual(lcd(160, 60), BLACK)  # the maker's logo

        def led(x, y):
            return panel.colour(x + 7, y + 6)
        for name, x, y in (("Standard", 1036, 33), ("Output", 1104, 193), ("channel 1", 1124, 256)):
            self.assertEqual(led(x, y), LED_LIT, name)
        for name, x, y in (("Arbitrary", 1036, 73), ("channel 2", 997, 256), ("Run Mode", 1104, 33)):
            self.assertEqual(led(x, y), LED_UNLIT, name)

    def test_the_progress_stops_after_sixty_six_steps(self):
        self.run_tool("--progress-steps", "67", stdout="progress 66 of 67\n")
        self.run_tool("--progress-steps", "66", "--reset-progress", "--progress-steps", "3",
                      stdout="progress 66 of 66\nprogress 3 of 3\n")

    def test_a_fill_past_the_corner_is_clipped_to_the_lcd(self):
        self.run_tool("--png", self.path("plain.png"))
        self.run_tool("--lcd-fill", "300,230,100,100,5", "--notifications", "--png", self.path("fill.png"),
                      "--lcd-png", self.path("lcd.png"), stdout="notifications 1\n")
        lcd = self.picture("lcd.png")
        self.assertEqual((lcd.width, lcd.height), (320, 240))
        red = [(x, y) for y in range(240) for x in range(320) if lcd.colour(x, y) != BLACK]
        self.assertEqual(red, [(x, y) for y in range(230, 240) for x in range(300, 320)])
        self.assertTrue(all(lcd.colour(x, y) == RED for x, y in red))
        self.assertTrue(all(lcd.colour(x, y) == BLACK for y in range(231, 240) for x in range(80)))
        plain, fill = self.picture("plain.png"), self.picture("fill.png")
        for y in range(plain.height):
            if LCD_Y <= y < LCD_Y + 240:
                row = slice(0, 3 * LCD_X)
                self.assertEqual(plain.rows[y][row], fill.rows[y][row], y)
                row = slice(3 * (LCD_X + 320), 3 * plain.width)
                self.assertEqual(plain.rows[y][row], fill.rows[y][row], y)
            else:
                self.assertEqual(plain.rows[y], fill.rows[y], y)
        self.assertEqual(fill.colour(LCD_X + 319, LCD_Y + 239), RED)

    def test_the_boot_bar_at_half(self):
        self.run_tool("--boot-bar-pos", "50", "--lcd-png", self.path("bar.png"))
        lcd = self.picture("bar.png")
        lit = [(x, y) for y in range(240) for x in range(320) if lcd.colour(x, y) != BLACK]
        self.assertEqual(lit, [(x, y) for y in range(202, 219) for x in range(30, 160)])
        self.assertTrue(all(lcd.colour(x, y) == GREEN for x, y in lit))
        self.assertEqual(lcd.colour(160, 210), BLACK)


if __name__ == "__main__":
    arbproc.main()

"""orlenta-render, the PC control's panel model from the command line: the hit test, the
arrow map, PC keys as panel keys and the panel picture, decoded with the standard
library's PNG reader of lcdpanel.py."""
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
            self.assertEqual(len(changed), 1115)
            rows = render("--dump-arrow-map").stdout.splitlines()
            self.assertTrue(all(rows[y - 134][x - 818] == "1" for x, y in changed))
            self.assertEqual(differing(idle, picture("863,179")), [])
            top = differing(idle, picture("60,34"))
            self.assertTrue(top)
            self.assertTrue(all(59 <= x <= 104 and 34 <= y <= 64 for x, y in top), top[:5])


if __name__ == "__main__":
    arbproc.main()

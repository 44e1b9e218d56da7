"""The glyph reader of the LCD picture: the PCF fonts read from the system's files, texts
found by their glyphs in pictures the test paints itself (any colour on any other, inside
a rectangle, near misses refused), and the texts the GUI kit draws into the simulated LCD
found where it drew them."""
import subprocess
import tempfile
import unittest

import arbproc
import lcdpanel
import pcffont

# Glyphs as the misc-fixed fonts hold them ('#' ink), cell by cell from the top.
F_6X9 = [
    "......",
    ".####.",
    ".#....",
    ".###..",
    ".#....",
    ".#....",
    ".#....",
    "......",
    "......",
]
ZERO_6X13B = [
    "......",
    "......",
    "..##..",
    ".####.",
    "##..##",
    "##..##",
    "##..##",
    "##..##",
    "##..##",
    ".####.",
    "..##..",
    "......",
    "......",
]


def cells_text(font, text):
    _, _, rows = pcffont.load(font).cells(text)
    return ["".join("#" if ink else "." for ink in row) for row in rows]


def painted(width, height, background, items, indexed=True):
    """A Picture of the given size: `background` everywhere, then each (text, font, x, y,
    ink, cell background) painted cell by cell; colours are (r, g, b)."""
    colours = [background]
    for _, _, _, _, ink, bg in items:
        for c in (ink, bg):
            if c not in colours:
                colours.append(c)
    grid = [[background] * width for _ in range(height)]
    for text, font, x, y, ink, bg in items:
        _, _, rows = pcffont.load(font).cells(text)
        for dy, row in enumerate(rows):
            for dx, on in enumerate(row):
                if 0 <= y + dy < height and 0 <= x + dx < width:
                    grid[y + dy][x + dx] = ink if on else bg
    if indexed:
        rows = [bytes(colours.index(c) for c in line) for line in grid]
        return lcdpanel.Picture(width, height, 3, colours, rows, {0})
    rows = [bytes(v for c in line for v in c) for line in grid]
    return lcdpanel.Picture(width, height, 2, [], rows, {0})


WHITE, BLACK, GREEN, BLUE, GREY = (255, 255, 255), (0, 0, 0), (57, 181, 74), (0, 101, 206), (153, 153, 153)


class FontFilesTest(unittest.TestCase):
    def test_glyphs_and_metrics_of_the_two_fonts(self):
        f = pcffont.load("6x9")
        self.assertEqual((f.ascent, f.descent, f.height), (7, 2, 9))
        self.assertEqual(cells_text("6x9", "F"), F_6X9)
        self.assertEqual(pcffont.load("6x13B").height, 13)
        self.assertEqual(cells_text("6x13B", "0"), ZERO_6X13B)
        self.assertEqual(f.width("FREQ:"), 30)
        # The descender of 'g' reaches the last row of the cell.
        self.assertIn("#", cells_text("6x9", "g")[8])

    def test_a_file_that_is_no_font_is_refused(self):
        for data in (b"", b"\x01fcp\x00\x00\x00\x00", b"PNG image", b"\x01fcp\x02\x00\x00\x00" + bytes(32)):
            with self.assertRaises(ValueError, msg=data):
                pcffont.parse(data)


class FindTextTest(unittest.TestCase):
    def test_texts_are_found_where_they_stand_in_their_colours(self):
        for indexed in (True, False):
            pic = painted(320, 240, BLACK, [
                ("FREQ:", "6x9", 87, 152, GREEN, BLACK),
                ("250.000 000kHz", "6x9", 119, 152, WHITE, BLACK),
                ("Wave", "6x13B", 3, 24, WHITE, BLUE),
                ("SCLK:", "6x9", 87, 168, GREY, BLACK),
            ], indexed=indexed)
            m = lcdpanel.text_at(pic, "FREQ:", 87, 152)
            self.assertIsNotNone(m)
            self.assertEqual((m.ink, m.background), (0x39B54A, 0x000000))
            self.assertEqual(lcdpanel.text_at(pic, "250", 119, 152).ink, 0xFFFFFF)
            self.assertEqual([(m.x, m.y) for m in lcdpanel.find_text(pic, "FREQ:")], [(87, 152)])
            self.assertEqual([(m.x, m.y) for m in lcdpanel.find_text(pic, "Wave", "6x13B")], [(3, 24)])
            self.assertEqual(lcdpanel.find_text(pic, "SCLK:", rect=(80, 160, 200, 180))[0].ink, 0x999999)
            # One pixel off, another font, a text that is not there: nothing.
            self.assertIsNone(lcdpanel.text_at(pic, "FREQ:", 88, 152))
            self.assertIsNone(lcdpanel.text_at(pic, "FREQ:", 87, 153))
            self.assertEqual(lcdpanel.find_text(pic, "FREQ:", "6x13B"), [])
            self.assertEqual(lcdpanel.find_text(pic, "Wave"), [])
            self.assertEqual(lcdpanel.find_text(pic, "PHASE:"), [])
            self.assertIsNone(lcdpanel.text_at(pic, "251", 119, 152))

    def test_the_rectangle_must_hold_every_cell(self):
        pic = painted(100, 40, BLACK, [("DCYCLE:", "6x9", 10, 20, GREEN, BLACK)])
        self.assertEqual(len(lcdpanel.find_text(pic, "DCYCLE:", rect=(10, 20, 51, 28))), 1)
        self.assertEqual(lcdpanel.find_text(pic, "DCYCLE:", rect=(10, 20, 50, 28)), [])
        self.assertEqual(lcdpanel.find_text(pic, "DCYCLE:", rect=(11, 0, 99, 39)), [])
        self.assertEqual(lcdpanel.find_text(pic, "DCYCLE:", rect=(0, 0, 99, 27)), [])
        # A text cut by the picture's edge is not found; a rectangle past the edge is cut.
        edge = painted(40, 12, BLACK, [("ABCDEFGH", "6x9", 0, 0, WHITE, BLACK)])
        self.assertEqual([m.x for m in lcdpanel.find_text(edge, "ABCDEF", rect=(-5, -5, 100, 100))], [0])
        self.assertEqual(lcdpanel.find_text(edge, "ABCDEFGH"), [])

    def test_a_text_in_a_widget_lower_than_its_cells(self):
        # Digits in an 8-pixel STATIC with a frame line right below it: the cells' last row
        # (the font's second descent row) is the line, not background.
        pic = painted(80, 20, BLACK, [("250.0", "6x9", 10, 5, WHITE, BLACK)], indexed=False)
        line = bytes(v for _ in range(80) for v in GREEN)
        pic.rows[5 + 8] = line
        pic.rows[5 - 2] = line
        self.assertEqual(lcdpanel.text_at(pic, "250", 10, 5).ink, 0xFFFFFF)
        self.assertEqual([(m.x, m.y) for m in lcdpanel.find_text(pic, "250.0")], [(10, 5)])
        # A line through the row above the ink is not background any more.
        pic.rows[5] = line
        pic._colours = None
        self.assertIsNone(lcdpanel.text_at(pic, "250", 10, 5))

    def test_only_one_ink_colour_on_one_background(self):
        pic = painted(60, 20, BLACK, [("AMPL:", "6x9", 5, 5, WHITE, BLACK)])
        self.assertIsNotNone(lcdpanel.text_at(pic, "AMPL:", 5, 5))
        # A background pixel of the cells in another colour: not this text.
        pic.rows[5] = pic.rows[5][:6] + bytes([len(pic.palette)]) + pic.rows[5][7:]
        pic.palette.append(GREY)
        pic._colours = None
        self.assertIsNone(lcdpanel.text_at(pic, "AMPL:", 5, 5))
        # Ink of two colours.
        pic = painted(60, 20, BLACK, [("AM", "6x9", 5, 5, WHITE, BLACK), ("PL:", "6x9", 17, 5, GREEN, BLACK)])
        self.assertIsNone(lcdpanel.text_at(pic, "AMPL:", 5, 5))
        self.assertIsNotNone(lcdpanel.text_at(pic, "AM", 5, 5))
        # The same colour for ink and background is no text.
        flat = painted(60, 20, BLACK, [])
        self.assertEqual(lcdpanel.find_text(flat, "A"), [])
        # Inverted colours are still the text.
        inverse = painted(60, 20, WHITE, [("OFFS:", "6x9", 2, 2, BLACK, WHITE)])
        self.assertEqual(lcdpanel.text_at(inverse, "OFFS:", 2, 2).ink, 0)
        with self.assertRaises(ValueError):
            lcdpanel.find_text(flat, " ")


class KitTextTest(unittest.TestCase):
    def test_the_reader_finds_what_the_kit_drew(self):
        with tempfile.TemporaryDirectory(prefix="arbglyph_") as root:
            probe = arbproc.build_path("tests", "e2e", "arb_e2e_panel_probe")
            subprocess.run([probe, "text", root], check=True, timeout=60, capture_output=True)
            pic = lcdpanel.read_lcd(root)
            self.assertIsNotNone(pic)
            expected = [
                ("FREQ:", "6x9", 87, 152), ("250.000 000kHz", "6x9", 119, 152), ("SCLK:", "6x9", 87, 168),
                ("Wave", "6x13B", 3, 24), ("DCYCLE:", "6x9", 227, 47), ("#Cycles", "6x13B", 200, 100),
            ]
            for text, font, x, y in expected:
                found = lcdpanel.find_text(pic, text, font)
                self.assertEqual([(m.x, m.y) for m in found], [(x, y)], text)
            self.assertIsNotNone(lcdpanel.text_at(pic, "250", 119, 152))
            self.assertEqual(lcdpanel.text_at(pic, "250", 119, 152).ink, 0xFFFFFF)
            self.assertEqual(lcdpanel.find_text(pic, "FREQ:", "6x13B"), [])


if __name__ == "__main__":
    arbproc.main()

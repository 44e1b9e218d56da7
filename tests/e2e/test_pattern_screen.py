"""The pattern views of the digital pulse screen on a running arbmain, driven by panel keys
through `hwsim keys` and read back from the LCD picture by the glyph reader: rows appended
to the fast composer table on the panel reach the instrument's pattern table, the
"Pulse Composer" entry of the pulse view runs the pattern function, and the pattern key
opens the predefined view, whose level picture follows the number of levels."""
import arbproc
import lcdpanel
import paneltest

ENTER = 13
LEFT = 16
DOWN = 19
SOFT1, SOFT4 = 32, 35
DIG = 132
PATTERN = 138
# Where the first column's title starts: the table's top left corner.
TITLE_X, TITLE_Y = (87, 104), (26, 48)
PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H = 115, 27, 199, 91
WHITE = (255, 255, 255)


def shows_composer_table(picture):
    """"Segm" in the 6x9 font starting at the table's top left."""
    area = (TITLE_X[0], TITLE_Y[0], TITLE_X[1] + 30, TITLE_Y[1] + 10)
    return any(TITLE_X[0] <= m.x <= TITLE_X[1] and TITLE_Y[0] <= m.y <= TITLE_Y[1]
               for m in lcdpanel.find_text(picture, "Segm", "6x9", area))


def shows_predefined_view(picture):
    return lcdpanel.text_at(picture, "TYPE:", 222, 123) is not None


def step_heights(picture):
    """The height of the level picture's trace in the middle of each of its five steps
    (25, 26, 26, 26 and 25 of its 128 points): the topmost white pixel of that column."""
    heights = []
    for middle in (12.5, 38, 64, 90, 115.5):
        x = PREVIEW_X + int(middle * PREVIEW_W / 128)
        ys = [y for y in range(PREVIEW_Y, PREVIEW_Y + PREVIEW_H) if picture.colour(x, y) == WHITE]
        heights.append(ys[0] if ys else None)
    return heights


class PatternScreenTest(paneltest.PanelTest):
    def test_rows_appended_on_the_panel_are_applied(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            (rows,) = self.scpi(arb, ":FUNC:MODE PATT;:PATT:MODE COMP;:PATT:COMP:TRAN:TYPE FAST",
                                ":TABL:LINE:READ 4,0?")
            n = int(rows)
            # The session's end gives the panel back: it opens the pattern screen on its
            # table (LOCAL there would be the cancel key, which leaves the table).
            lcdpanel.wait_lcd_showing(self.root, shows_composer_table, timeout=30)
            for _ in range(3):
                self.keys(SOFT4)  # "Append Line"
            self.keys(SOFT1)  # "Apply Changes"
            mode, count = self.scpi(arb, ":PATT:MODE?", ":TABL:LINE:READ 4,0?")
            self.assertEqual(mode, "COMP")
            self.assertEqual(int(count), n + 3)
            lines = self.scpi(arb, *[":TABL:LINE:READ 4,%d?" % line for line in range(n + 1, n + 4)])
            self.assertEqual(lines, ["1.5,0.0002"] * 3)

    def test_pulse_composer_entry_runs_the_pattern_function(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            self.keys(DIG, LEFT, ENTER)
            # Four steps down: "Pulse Composer" beside the last soft key (the top one keeps
            # "Period").
            for _ in range(4):
                self.quiet_key(DOWN)
            pic = self.keys(SOFT4)
            self.assertTrue(shows_composer_table(pic), "no Segm at the table's top left")
            mode, pattern = self.scpi(arb, ":FUNC:MODE?", ":PATT:MODE?")
            self.assertEqual(mode, "PATT")
            self.assertEqual(pattern, "COMP")

    def test_pattern_key_and_four_levels(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            pic = self.keys(PATTERN)
            pic = lcdpanel.wait_lcd_showing(self.root, shows_predefined_view, timeout=30)
            self.assertIsNotNone(lcdpanel.text_at(pic, "PRBS7", 253, 123), "no pattern type beside TYPE:")
            heights = step_heights(pic)
            self.assertEqual(heights[1], heights[3], heights)
            self.assertLess(heights[0], heights[1], heights)
            # "Number of Levels" beside the fourth soft key.
            pic = self.keys(SOFT4, *b"4", ENTER, ENTER)
            (levels,) = self.scpi(arb, ":PATT:PRED:LEV?")
            self.assertEqual(levels, "4")
            pic = lcdpanel.wait_lcd_showing(self.root, shows_predefined_view, timeout=30)
            heights = step_heights(pic)
            self.assertNotIn(None, heights)
            # Four levels falling from the first step to the fourth, the fifth as the first.
            self.assertEqual(heights[4], heights[0])
            self.assertLess(heights[0], heights[1])
            self.assertLess(heights[1], heights[2])
            self.assertLess(heights[2], heights[3])


if __name__ == "__main__":
    arbproc.main()

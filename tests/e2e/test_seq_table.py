"""The sequence screen's table view on a running arbmain, driven by panel keys through
`hwsim keys`: three steps built in the draft and applied reach the instrument's
sequence table; a table of two steps is refused by the instrument with the panel's
length box, and the instrument keeps its table; on a full table a step inserted at the
end is refused and the view keeps the instrument's rows."""

import arbproc
import lcdpanel
import paneltest

ENTER = 13
RIGHT = 18
KNOB_UP = 23
SOFT1, SOFT2, SOFT3 = 32, 33, 34
SEQ = 130
BOX_AREA = (100, 50, 300, 130)
FULL = 49152  # the most steps a sequence table holds
# The table's columns (x from, x to): Step, Segment Number, Repeat Count, Jump Flag; and
# the height of its rows below the title row.
COLUMNS = ((87, 123), (124, 179), (180, 243), (244, 289))
ROWS = (48, 146)


def shows_sequence_screen(picture):
    return lcdpanel.text_at(picture, "SCLK:", 87, 152) is not None


def step_rows(picture, step):
    """Where the Step column reads `step`: the y of each such row."""
    x0, x1 = COLUMNS[0]
    return [m.y for m in lcdpanel.find_text(picture, str(step), "6x9", (x0, ROWS[0], x1, ROWS[1]))]


def cell_reads(picture, column, y, text):
    x0, x1 = COLUMNS[column]
    return lcdpanel.find_text(picture, text, "6x9", (x0, y - 2, x1, y + 12)) != []


class SeqTableTest(paneltest.PanelTest):
    def test_three_steps_applied(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":TRAC:DEF 1,1024")
            self.local()
            self.keys(SEQ, SOFT2)
            self.keys(SOFT3)                            # the first step of the empty table
            self.keys(SOFT3, ENTER, SOFT3, ENTER)       # two more below
            self.keys(RIGHT, ENTER, ord("7"), ENTER, ENTER)  # the third step's repeat count
            self.keys(SOFT1)                            # Apply Changes
            length, s0, s1, s2 = self.scpi(arb, ":SEQ:LENG?", ":SEQ:DEF 0?", ":SEQ:DEF 1?", ":SEQ:DEF 2?")
            self.assertEqual(length, "3")
            self.assertEqual([s.split(",")[1:] for s in (s0, s1, s2)],
                             [["1", "1", "0"], ["1", "1", "0"], ["1", "7", "0"]])

    def test_two_steps_are_refused(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            (before,) = self.scpi(arb, ":SEQ:LENG?")
            self.local()
            self.keys(SEQ, SOFT2)
            self.keys(SOFT3)
            self.keys(SOFT3, ENTER)
            pic = self.keys(SOFT1)
            pic = lcdpanel.wait_lcd_showing(
                self.root, lambda p: lcdpanel.find_text(p, "(minimum 3 lines)", "6x9", BOX_AREA) != [], timeout=15)
            self.assertIsNotNone(pic, "no length box")
            (after,) = self.scpi(arb, ":SEQ:LENG?")
            self.assertEqual(after, before)

    def test_a_step_inserted_into_a_full_table_is_refused(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            rm, inst = arbproc.open_visa(arb.scpi_port, timeout=60000)
            try:
                inst.write(":TRAC:DEF 1,1024;:TRAC:DEF 2,2048;:FUNC:MODE SEQ")
                steps = [(1, 1, 0)] * (FULL - 1) + [(123, 2, 1)]
                inst.write_binary_values(":SEQ:DATA ", arbproc.sequence_records(*steps), datatype="B")
                self.assertEqual(inst.query(":SYST:ERR?").strip(), "0, No error")
            finally:
                inst.close()
                rm.close()
            # The session's end gives the panel back on the sequence screen.
            lcdpanel.wait_lcd_showing(self.root, shows_sequence_screen, timeout=30)
            self.keys(SOFT2)                       # View Table
            self.keys(SOFT3, KNOB_UP)              # Insert Step, " At End"
            self.quiet_key(ENTER)                  # refused: the table is full
            self.keys(SOFT2, *b"%d" % FULL)        # Edit Step: the last step
            self.quiet_key(ENTER)
            pic = self.keys(ENTER)
            length, last = self.scpi(arb, ":SEQ:LENG?", ":SEQ:DEF %d?" % (FULL - 1))
            self.assertEqual(length, str(FULL))
            self.assertEqual(step_rows(pic, FULL + 1), [], "a row beyond the table")
            rows = step_rows(pic, FULL)
            self.assertEqual(len(rows), 1, "step %d shown %d times" % (FULL, len(rows)))
            self.assertGreater(rows[0], max(step_rows(pic, FULL - 1)), "step %d is not below step %d" % (FULL, FULL - 1))
            _, segment, repeat, jump = last.split(",")
            for column, text in ((1, segment), (2, repeat), (3, jump)):
                self.assertTrue(cell_reads(pic, column, rows[0], text), "column %d does not read %s" % (column, text))


if __name__ == "__main__":
    arbproc.main()

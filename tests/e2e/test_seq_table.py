"""The sequence screen's table view on a running arbmain, driven by panel keys through
`hwsim keys`: three steps built in the draft and applied reach the instrument's
sequence table; a table of two steps is refused by the instrument with the panel's
length box, and the instrument keeps its table."""

import arbproc
import lcdpanel
import paneltest

ENTER = 13
RIGHT = 18
SOFT1, SOFT2, SOFT3 = 32, 33, 34
SEQ = 130
BOX_AREA = (100, 50, 300, 130)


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


if __name__ == "__main__":
    arbproc.main()

"""The marker screen of a running arbmain, driven by panel keys through `hwsim keys` and
read back from the LCD picture by the glyph reader: marker 1 switched on in its column
reaches the instrument for marker 1 only; with the user's marker source the list shows
RMT."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e

# Key codes of the panel.
LOCAL = 8
ENTER = 13
DOWN = 19
KNOB_UP = 23
MARKERS = 136
MARKER1_STATE = (262, 88, 312, 108)  # the marker-1 state list, first board revision
SOURCE_LIST = (214, 40, 262, 60)


class MarkerScreenTest(funcgen_e2e.FuncGenScreenTest):
    # The standard screen's own cases stay with their own test.
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def test_marker_one_switched_on_from_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(MARKERS, DOWN, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            self.assertTrue(lcdpanel.find_text(pic, "Marker 1", "6x13B"), "no frame 'Marker 1'")
            found = lcdpanel.find_text(pic, "ON", "6x13B", MARKER1_STATE)
            self.assertEqual(len(found), 1, "no ON in the marker-1 state list")
            (one,) = self.scpi(arb, ":MARK:SEL 1;:MARK:STAT?")
            (two,) = self.scpi(arb, ":MARK:SEL 2;:MARK:STAT?")
            self.assertEqual(one, "ON")
            self.assertEqual(two, "OFF")

    def test_user_source_shows_rmt(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":MARK:SOUR USER")
            self.local()
            pic = self.keys(MARKERS)
            self.assertEqual(len(lcdpanel.find_text(pic, "RMT", "6x13B", SOURCE_LIST)), 1, "no RMT in the source list")


if __name__ == "__main__":
    arbproc.main()

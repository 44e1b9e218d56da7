"""The run-mode screen of a running arbmain, driven by panel keys through `hwsim keys` and
read back from the LCD picture by the glyph reader: the trigger source chosen on the panel
reaches the instrument with the triggered run mode, and the gated run mode corrects the
slope EITHer to POSitive with its box."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e

# Key codes of the panel.
LOCAL = 8
ENTER = 13
RIGHT = 18
KNOB_UP = 23
SOFT2, SOFT3 = 33, 34
RUN_MODE = 133
SOURCE_LIST = (247, 43, 307, 58)  # the trigger-source list of the triggered layout


class RunModeScreenTest(funcgen_e2e.FuncGenScreenTest):
    # The standard screen's own cases stay with their own test.
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def test_trigger_source_chosen_on_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(RUN_MODE, SOFT2, RIGHT, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            title = lcdpanel.text_at(pic, "Trig Parameters", 89, 65, font="6x13B")
            self.assertIsNotNone(title, "no frame title 'Trig Parameters' at (89, 65)")
            found = lcdpanel.find_text(pic, "BUS", "6x13B", SOURCE_LIST)
            self.assertEqual(len(found), 1, "no BUS in the source list")
            cont, source = self.scpi(arb, ":INIT:CONT?", ":TRIG:SOUR:ADV?")
            self.assertEqual(cont, "OFF")
            self.assertEqual(source, "BUS")

    def test_gated_corrects_the_either_slope(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":TRIG:SLOP EITH")
            self.local()
            self.keys(RUN_MODE)
            pic = self.keys(SOFT3)
            box = lcdpanel.find_text(pic, "for Gated Run Mode.Ok will", "6x9") or lcdpanel.find_text(
                pic, "for Gated Run Mode.Ok will", "6x13B")
            self.assertTrue(box, "no slope box on the LCD")
            (slope,) = self.scpi(arb, ":TRIG:SLOP?")
            self.assertEqual(slope, "POS")


if __name__ == "__main__":
    arbproc.main()

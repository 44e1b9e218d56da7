"""The output configuration screen of a running arbmain, driven by panel keys through
`hwsim keys` and read back from the LCD picture by the glyph reader: a channel's output
state set on page 0 reaches that channel while the selected channel stays as it was, and
the SYNC source chosen on page 1 reaches the instrument."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e

# Key codes of the panel.
LOCAL = 8
ENTER = 13
DOWN = 19
KNOB_UP = 23
SOFT2 = 33
OUTPUTS = 137
CH1_STATE_LIST = (239, 37, 289, 52)
SYNC_SOURCE_LIST = (196, 75, 267, 90)


class OutputsScreenTest(funcgen_e2e.FuncGenScreenTest):
    # The standard screen's own cases stay with their own test.
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def test_output_state_of_channel_one_with_channel_two_selected(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":INST:SEL 2")
            self.local()
            self.keys(OUTPUTS, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            title = lcdpanel.text_at(pic, "Output", 95, 21, font="6x13B")
            self.assertIsNotNone(title, "no frame title 'Output' at (95, 21)")
            self.assertEqual(len(lcdpanel.find_text(pic, "ON", "6x13B", CH1_STATE_LIST)), 1, "no ON in CH1's list")
            sel, out1, out2 = self.scpi(arb, ":INST:SEL?", ":INST:SEL 1;:OUTP?", ":INST:SEL 2;:OUTP?")
            self.assertEqual(sel, "2")
            self.assertEqual(out1, "ON")
            self.assertEqual(out2, "OFF")

    def test_sync_source_chosen_on_page_one(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(OUTPUTS, SOFT2, DOWN, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            self.assertEqual(len(lcdpanel.find_text(pic, "CH3+CH4", "6x13B", SYNC_SOURCE_LIST)), 1)
            (source,) = self.scpi(arb, ":OUTP:SYNC:SOUR?")
            self.assertEqual(source, "3")


if __name__ == "__main__":
    arbproc.main()

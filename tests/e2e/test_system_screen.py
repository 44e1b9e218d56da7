"""The system screen of a running arbmain, driven by panel keys through `hwsim keys` and
read back from the LCD picture by the glyph reader: the reference source chosen on the
Clocks page reaches the instrument, the System page shows the EEPROM's serial number, and
the first pair's sample-clock source set with channel 3 selected leaves the selection."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen as funcgen_e2e

LOCAL = 8
ENTER = 13
DOWN = 19
KNOB_UP = 23
SOFT3 = 34
UTILITY = 135
CHANNEL3 = 51
REF_SOURCE_LIST = (137, 160, 184, 175)
PAIR_SOURCE_LIST = (152, 97, 192, 112)


class SystemScreenTest(funcgen_e2e.FuncGenScreenTest):
    test_a_frequency_typed_on_the_panel = None
    test_the_shape_list_steps_to_square = None

    def test_reference_source_chosen_on_the_clocks_page(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            self.keys(UTILITY, SOFT3, DOWN, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            self.assertIsNotNone(lcdpanel.text_at(pic, "Ref Clock", 95, 144, font="6x13B"),
                                 "no frame title 'Ref Clock' at (95, 144)")
            self.assertEqual(len(lcdpanel.find_text(pic, "EXT", "6x13B", REF_SOURCE_LIST)), 1,
                             "no EXT in the reference source list")
            (source,) = self.scpi(arb, ":ROSC:SOUR?")
            self.assertEqual(source, "EXT")

    def test_system_page_shows_the_eeprom_serial(self):
        with arbproc.ArbMain(serial=4711) as arb:
            self.start(arb)
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            pic = self.keys(UTILITY)
            self.assertIsNotNone(lcdpanel.text_at(pic, "Serial No:", 86, 50, font="6x13B"))
            self.assertIsNotNone(lcdpanel.text_at(pic, "0000004711", 172, 50, font="6x13B"),
                                 "no EEPROM serial beside 'Serial No:'")
            self.assertIsNotNone(lcdpanel.text_at(pic, "S.W. Version:", 86, 78, font="6x13B"))
            self.assertIsNotNone(lcdpanel.text_at(pic, "2.25", 172, 78, font="6x13B"),
                                 "the version does not start with 2.25")

    def test_pair_source_set_with_channel_3_selected(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            # The arbitrary mode on channel 3 only: the panel keeps the standard screen of
            # channel 1 until the system screen selects channel 3.
            self.scpi(arb, ":INST:SEL 3", ":FUNC:MODE USER", ":INST:SEL 1")
            self.local()
            self.keys(UTILITY, SOFT3, CHANNEL3, DOWN, ENTER)
            pic = self.keys(KNOB_UP, ENTER)
            self.assertEqual(len(lcdpanel.find_text(pic, "EXT", "6x13B", PAIR_SOURCE_LIST)), 1,
                             "no EXT in the CH1+CH2 list")
            source, channel = self.scpi(arb, ":FREQ:RAST:SOUR?", ":INST:SEL?")
            self.assertEqual(source, "EXT")
            self.assertEqual(channel, "3")


if __name__ == "__main__":
    arbproc.main()

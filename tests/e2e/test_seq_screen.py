"""The sequence screen of a running arbmain, driven by panel keys through `hwsim keys` and
read back from the LCD picture by the glyph reader: advance mode Once chosen on the
Config level reaches the sequencer of the active sequence type; the sample-clock editor
shows its text with the unit whole."""

import arbproc
import lcdpanel
import paneltest

ENTER = 13
DOWN = 19
SOFT2, SOFT3, SOFT4 = 33, 34, 35
KNOB_UP = 23
SEQ = 130


def shows_sequence_screen(picture):
    return lcdpanel.text_at(picture, "SCLK:", 87, 152) is not None


class SeqScreenTest(paneltest.PanelTest):
    def down_four_times(self):
        """The menu scrolls to its end; a step at the end redraws nothing."""
        for _ in range(4):
            self.quiet_key(DOWN)

    def once_on_the_config_level(self):
        """Four steps down the menu, "Config", "Advance Mode", a knob step, Enter: the
        picture, which shows the advance mode Once."""
        self.down_four_times()
        self.keys(SOFT4)
        self.keys(SOFT2)
        self.keys(KNOB_UP)
        pic = self.keys(ENTER)
        label = lcdpanel.text_at(pic, "ADV MOD:", 87, 168)
        self.assertIsNotNone(label, "no ADV MOD: at (87, 168)")
        value = lcdpanel.text_at(pic, "ONCE", 139, 168)
        self.assertIsNotNone(value, "no ONCE at (139, 168)")
        self.assertEqual(label.font, "6x9")
        self.assertEqual(value.font, "6x9")
        return pic

    def test_once_for_normal_sequences(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            self.keys(SEQ)
            self.once_on_the_config_level()
            mode, adv = self.scpi(arb, ":FUNC:MODE?", ":SEQ:ADV?")
            self.assertEqual(mode, "SEQ")
            self.assertEqual(adv, "ONCE")

    def test_once_for_advanced_sequences(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":FUNC:MODE ASEQ")
            self.quiet_key(paneltest.LOCAL)
            pic = lcdpanel.wait_lcd_showing(self.root, shows_sequence_screen, timeout=30)
            self.assertNotEqual(lcdpanel.find_text(pic, "ASequenced", "6x13B", (0, 0, 319, 19)), [],
                                "no title ASequenced")
            self.down_four_times()
            pic = self.keys(SOFT4)
            soft_keys = (0, 19, 79, 186)
            self.assertNotEqual(lcdpanel.find_text(pic, "Jump", "6x13B", soft_keys), [])
            self.assertEqual(lcdpanel.find_text(pic, "Source", "6x13B", soft_keys), [])
            self.assertEqual(lcdpanel.find_text(pic, "Timing", "6x13B", soft_keys), [])
            self.keys(SOFT2)
            self.keys(KNOB_UP)
            pic = self.keys(ENTER)
            self.assertIsNotNone(lcdpanel.text_at(pic, "ONCE", 139, 168))
            mode, adv = self.scpi(arb, ":FUNC:MODE?", ":ASEQ:ADV?")
            self.assertEqual(mode, "ASEQ")
            self.assertEqual(adv, "ONCE")


    def test_the_sample_clock_editor_shows_its_unit_whole(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.keys(SEQ)
            pic = self.keys(SOFT3)  # "Sample Clock"
            found = lcdpanel.find_text(pic, "000,000,00GSa/s", "ter16b", (80, 19, 319, 186))
            self.assertEqual(len(found), 1, "the sample-clock editor does not end in 000,000,00GSa/s")

if __name__ == "__main__":
    arbproc.main()

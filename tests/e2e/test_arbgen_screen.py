"""The arbitrary-waveform screen of a running arbmain, driven by panel keys through
`hwsim keys` and read back from the LCD picture by the glyph reader: a sample clock typed
on the panel plays a 2000-point segment at 250 kHz, and "Delete Segments" deletes the
segments only when the question is answered Yes; the sample-clock editor shows its text
with the unit whole, and the common-segment editor its caption in the small font."""
import unittest

import arbproc
import lcdpanel
import test_funcgen_screen

# Key codes of the panel.
LOCAL = 8
ENTER = 13
LEFT = 16
KNOB_DOWN, KNOB_UP = 22, 23
SOFT1, SOFT4 = 32, 35
WORK_AREA = (80, 19, 319, 186)
COMMON_SEGMENT_STEPS = 1  # knob steps that bring "Common Segment" beside the fourth soft key (coupled)
ARB = 129
DELETE_ITEM_STEPS = 4  # knob steps that bring "Delete Segments" (eighth of eight items) beside the fourth soft key


def shows_standard_screen(picture):
    return lcdpanel.text_at(picture, "FREQ:", 87, 152) is not None


def shows_arb_screen(picture):
    return lcdpanel.text_at(picture, "SCLK:", 87, 152) is not None


class ArbGenScreenTest(unittest.TestCase):
    def keys(self, *codes):
        return lcdpanel.send_keys(self.root, codes, self.hwsim)

    # One session: the queries' answers, the settings written (the standard screen's).
    scpi = test_funcgen_screen.FuncGenScreenTest.scpi

    def test_sample_clock_and_delete_all_from_the_panel(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            self.root = arb.root.name
            self.hwsim = arbproc.hwsim_path()
            lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=60)
            self.scpi(arb, ":TRAC:DEF 1,2000;:TRAC:SEL 1")
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=30)
            self.keys(ARB)
            lcdpanel.wait_lcd_showing(self.root, shows_arb_screen, timeout=30)

            pic = self.keys(SOFT1, *b"500000000", ENTER, ENTER)
            self.assertIsNotNone(lcdpanel.text_at(pic, "SCLK:", 87, 152), "no SCLK: at (87, 152)")
            self.assertIsNotNone(lcdpanel.text_at(pic, "500", 119, 152), "no sample clock beginning 500")
            self.assertIsNotNone(lcdpanel.text_at(pic, "FREQ:", 87, 168), "no FREQ: at (87, 168)")
            self.assertIsNotNone(lcdpanel.text_at(pic, "250", 119, 168), "no frequency beginning 250")
            mode, clock = self.scpi(arb, ":FUNC:MODE?", ":FREQ:RAST?")
            self.assertEqual(mode, "USER")
            self.assertEqual(float(clock), 5e8)

            # "Delete Segments": No keeps the segment, Yes (Left, then Enter) deletes it.
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            lcdpanel.wait_lcd_showing(self.root, shows_arb_screen, timeout=30)
            self.keys(*([KNOB_UP] * DELETE_ITEM_STEPS))
            self.keys(SOFT4, ENTER)
            (defined,) = self.scpi(arb, ":TRAC:DEF 1?")
            self.assertEqual(defined, "1  2000")
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            lcdpanel.wait_lcd_showing(self.root, shows_arb_screen, timeout=30)
            self.keys(*([KNOB_UP] * DELETE_ITEM_STEPS))  # the reload put the column back
            pic = self.keys(SOFT4, LEFT, ENTER)
            self.assertIsNotNone(lcdpanel.text_at(pic, "0", 119, 168), "the frequency does not show 0")
            (defined,) = self.scpi(arb, ":TRAC:DEF 1?")
            self.assertEqual(defined, "1  0")


    def test_the_editors_show_their_texts_whole(self):
        with arbproc.ArbMain() as arb:
            arb.drain()
            self.root = arb.root.name
            self.hwsim = arbproc.hwsim_path()
            lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=60)
            self.scpi(arb, ":INST:COUP:STAT ON")  # the channel pairs coupled: "Common Segment"
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
            lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=30)
            self.keys(ARB)
            lcdpanel.wait_lcd_showing(self.root, shows_arb_screen, timeout=30)
            # "Sample Clock": 21 characters in the editor's font, "GSa/s" whole.
            pic = self.keys(SOFT1)
            found = lcdpanel.find_text(pic, "000,000,00GSa/s", "ter16b", WORK_AREA)
            self.assertEqual(len(found), 1, "the sample-clock editor does not end in 000,000,00GSa/s")
            # "Common Segment": the caption above the pair of fields in the 6x9 font, clear
            # of the fields (its last cell's blank column meets the caption's box).
            pic = self.keys(ENTER, *([KNOB_UP] * COMMON_SEGMENT_STEPS), SOFT4)
            self.assertTrue(lcdpanel.find_text(pic, "CH(1+2) CH(3+4", "6x9", WORK_AREA),
                            "no whole caption CH(1+2) CH(3+4)")

if __name__ == "__main__":
    arbproc.main()

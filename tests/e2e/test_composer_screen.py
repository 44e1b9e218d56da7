"""The wave composer of a running arbmain (ARB_FPGA_TRACE recording its register
accesses), driven by panel keys through `hwsim keys` and read back from the LCD picture:
a segment and the composer's points set over SCPI, then the keys alone open the composer
from the arbitrary-waveform screen and compose the default sine into the segment, after
which the composer shows its fields with their captions again. hwsim shows the composed
segment in the simulated memory, checked with numpy. Cancel with the composer's shape list
focused leaves the composer for the arbitrary-waveform screen."""
import os
import unittest

import numpy as np

import arbproc
import lcdpanel
import paneltest

CANCEL = 8
ARB = 129
DOWN = 19
SOFT3, SOFT2 = 34, 33
SEGMENT_1 = 2061  # lead-in unit of user segment 1
POINTS = 1024


def shows_arb_screen(picture):
    return lcdpanel.text_at(picture, "SCLK:", 87, 152) is not None


def shows_composer(picture):
    return lcdpanel.text_at(picture, "Wave Shape:", 93, 31, font="6x13B") is not None


def shows_composer_menu(picture):
    return lcdpanel.text_at(picture, "Update", 22, 69, font="6x13B") is not None


class ComposerScreenTest(paneltest.PanelTest):
    def open_composer(self):
        self.keys(ARB)
        lcdpanel.wait_lcd_showing(self.root, shows_arb_screen, timeout=30)
        self.keys(*[DOWN] * 4)  # the soft-key column scrolls to "Wave Composer"
        self.keys(SOFT3)
        return lcdpanel.wait_lcd_showing(self.root, shows_composer, timeout=30)

    def test_cancel_on_the_shape_list_leaves_the_composer(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            self.open_composer()  # the shape list has the focus
            pic = self.keys(CANCEL)
            self.assertFalse(shows_composer(pic), "the composer is still open")
            self.assertTrue(shows_arb_screen(pic), "no arbitrary-waveform screen")
            self.assertFalse(shows_composer_menu(pic), "the soft-key column is still the composer's")

    def test_the_keys_compose_a_sine_into_the_active_segment(self):
        arb = arbproc.ArbMain()
        trace = os.path.join(arb.root.name, "trace.bin")
        arb.env = {**os.environ, "ARB_FPGA_TRACE": trace}
        with arb:
            self.start(arb)
            # No composition over SCPI: the session only defines and selects the segment.
            self.scpi(arb, ":TRAC:DEF 1,%d;:TRAC:SEL 1;:COMP:POINT %d" % (POINTS, POINTS))
            self.local()
            pic = self.open_composer()
            self.assertTrue(shows_composer_menu(pic), "the soft-key column is not the composer's")
            self.assertIsNotNone(lcdpanel.text_at(pic, "1024", 237, 50, font="6x13B"), "the points are not 1024")
            # "Update Segment": the composition runs, then the composer is back.
            lcdpanel.send_keys(self.root, [SOFT2], self.hwsim, change_timeout=5, must_change=False)
            pic = lcdpanel.wait_lcd_showing(self.root, shows_composer, timeout=30)
            self.assertIsNotNone(lcdpanel.text_at(pic, "Cycles:", 103, 99, font="6x13B"), "the parameters are not back")
            # The level fields' captions are back with the fields.
            self.assertIsNotNone(lcdpanel.text_at(pic, "Low:", 103, 155, font="6x13B"), "no Low: after the update")
            self.assertIsNotNone(lcdpanel.text_at(pic, "High:", 208, 155, font="6x13B"), "no High: after the update")
            self.assertEqual(arb.stop(), 0)
            units, bursts = arbproc.read_memory(trace, [(0, SEGMENT_1, POINTS // 16 + 1)])
        # One burst from the lead-in unit over the whole segment (32 words a unit).
        self.assertIn(SEGMENT_1, [start for start, _, words, _ in bursts[0] if words >= (POINTS // 16 + 1) * 32],
                      "no memory burst over user segment 1: %s" % bursts[0])
        # Words 16-31 of each unit hold user channel 1, after the lead-in unit: the 12-bit
        # DAC code under the marker bits 12-13 (the arbitrary mode places the markers).
        words = np.array(sum((units[0][SEGMENT_1 + 1 + k][16:32] for k in range(POINTS // 16)), []), dtype=np.uint16)
        codes = (words & 0x0FFF).astype(float)
        self.assertEqual(len(codes), POINTS)
        self.assertLessEqual(abs(codes[0] - 2048), 1)
        self.assertLessEqual(codes.min(), 2)
        self.assertGreaterEqual(codes.max(), 4093)
        self.assertLessEqual(codes.max(), 4095)
        spectrum = np.abs(np.fft.rfft(codes - codes.mean()))
        self.assertEqual(int(np.argmax(spectrum)), 1)  # one cycle
        self.assertLess(20 * np.log10(spectrum[2:].max() / spectrum[1]), -40)


if __name__ == "__main__":
    arbproc.main()

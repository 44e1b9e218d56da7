"""The standard-waveform screen of a running arbmain, driven by panel keys through `hwsim
keys` and read back from the LCD picture by the glyph reader: a frequency typed on the
panel reaches the instrument, and the shape list steps Sine -> Triangle -> Square with the
duty-cycle label where the output coupling puts it."""

import arbproc
import lcdpanel
import paneltest

# Key codes of the panel.
ENTER = 13
SOFT1, SOFT2 = 32, 33
KNOB_UP = 23
WORK_AREA = (80, 19, 319, 186)  # right of the soft keys, above the status bar


class FuncGenScreenTest(paneltest.PanelTest):
    def test_a_frequency_typed_on_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            # LOCAL changes nothing on an unlocked panel.
            self.quiet_key(paneltest.LOCAL)
            pic = self.keys(SOFT2, *b"250000", ENTER, ENTER)
            label = lcdpanel.text_at(pic, "FREQ:", 87, 152)
            self.assertIsNotNone(label, "no FREQ: label at (87, 152)")
            value = lcdpanel.text_at(pic, "250", 119, 152)
            self.assertIsNotNone(value, "no value beginning 250 at (119, 152)")
            self.assertEqual((value.ink, value.background), (0xFFFFFF, 0x000000))
            (freq,) = self.scpi(arb, ":FREQ?")
            self.assertEqual(float(freq), 250000.0)

    def test_the_shape_list_steps_to_square(self):
        for coupling, dcycle_y in ((None, 35), ("LDC", 47)):
            with self.subTest(coupling=coupling), arbproc.ArbMain() as arb:
                self.start(arb)
                if coupling is not None:
                    self.scpi(arb, ":OUTP:COUP " + coupling)
                    self.local()
                pic = self.keys(SOFT1, KNOB_UP, KNOB_UP, ENTER)
                found = lcdpanel.find_text(pic, "DCYCLE:", "6x9", WORK_AREA)
                self.assertEqual([(m.x, m.y) for m in found], [(227, dcycle_y)])
                self.assertEqual(lcdpanel.find_text(pic, "PHASE:", "6x9", WORK_AREA), [])
                (shape,) = self.scpi(arb, ":FUNC:SHAP?")
                self.assertEqual(shape, "SQU")


if __name__ == "__main__":
    arbproc.main()

"""The standard-waveform screen of a running arbmain, driven by panel keys through `hwsim
keys` and read back from the LCD picture by the glyph reader: a frequency typed on the
panel reaches the instrument, and the shape list steps Sine -> Triangle -> Square with the
duty-cycle label where the output coupling puts it."""
import unittest

import arbproc
import lcdpanel

# Key codes of the panel.
LOCAL = 8
ENTER = 13
SOFT1, SOFT2 = 32, 33
KNOB_UP = 23
WORK_AREA = (80, 19, 319, 186)  # right of the soft keys, above the status bar


def shows_standard_screen(picture):
    return lcdpanel.text_at(picture, "FREQ:", 87, 152) is not None


class FuncGenScreenTest(unittest.TestCase):
    def start(self, arb):
        """Waits for the standard screen on the LCD (the picture, not the port: a probe
        connection would lock the panel)."""
        arb.drain()
        self.root = arb.root.name
        self.hwsim = arbproc.hwsim_path()
        return lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=60)

    def keys(self, *codes):
        return lcdpanel.send_keys(self.root, codes, self.hwsim)

    def local(self):
        """LOCAL after a session (whose end may already have taken the lockout picture
        away), then the standard screen back on the LCD."""
        lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
        return lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=30)

    def scpi(self, arb, *lines):
        """One session: the queries' answers (a query ends in '?'), the settings written."""
        rm, inst = arbproc.open_visa(arb.scpi_port)
        try:
            answers = []
            for line in lines:
                if line.endswith("?"):
                    answers.append(inst.query(line).strip())
                else:
                    inst.write(line)
            inst.query("*OPC?")
            return answers
        finally:
            inst.close()
            rm.close()

    def test_a_frequency_typed_on_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            # LOCAL changes nothing on an unlocked panel.
            lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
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

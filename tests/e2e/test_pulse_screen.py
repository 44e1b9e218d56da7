"""The digital pulse screen of a running arbmain, driven by panel keys through `hwsim keys`
and read back from the LCD picture by the glyph reader: a width typed on the panel reaches
the instrument, and the configuration view switches the pulse to double mode."""
import unittest

import arbproc
import lcdpanel

LOCAL = 8
ENTER = 13
DOWN = 19
KNOB_UP = 23
SOFT2, SOFT4 = 33, 35
DIG = 132
RIGHT = 16
WORK_AREA = (80, 19, 319, 186)


def shows_standard_screen(picture):
    return lcdpanel.text_at(picture, "FREQ:", 87, 152) is not None


class PulseScreenTest(unittest.TestCase):
    def start(self, arb):
        arb.drain()
        self.root = arb.root.name
        self.hwsim = arbproc.hwsim_path()
        lcdpanel.wait_lcd_showing(self.root, shows_standard_screen, timeout=60)
        lcdpanel.send_keys(self.root, [LOCAL], self.hwsim, change_timeout=1.5, must_change=False)
        # The pulse key, OK to its question.
        return self.keys(DIG, RIGHT, ENTER)

    def keys(self, *codes):
        return lcdpanel.send_keys(self.root, codes, self.hwsim)

    def scpi(self, arb, *queries):
        rm, inst = arbproc.open_visa(arb.scpi_port)
        try:
            return [inst.query(q).strip() for q in queries]
        finally:
            inst.close()
            rm.close()

    def test_a_width_typed_on_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            pic = self.keys(SOFT2, *b"0.0003", ENTER, ENTER)
            label = lcdpanel.text_at(pic, "WID:", 87, 45)
            self.assertIsNotNone(label, "no WID: label at (87, 45)")
            red, green, blue = label.ink >> 16, (label.ink >> 8) & 0xFF, label.ink & 0xFF
            self.assertGreater(green, max(red, blue), "WID: is not green: %06X" % label.ink)
            value = lcdpanel.text_at(pic, "300", 115, 45)
            self.assertIsNotNone(value, "no value beginning 300 at (115, 45)")
            mode, width = self.scpi(arb, ":FUNC:MODE?", ":PULS:WIDT?")
            self.assertEqual(mode, "PULS")
            self.assertAlmostEqual(float(width), 3e-4, places=12)

    def test_double_mode_from_the_configuration_view(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            # A fresh instrument has linear edges: "Config" is the seventh entry.
            self.keys(DOWN, DOWN, DOWN, SOFT4)
            pic = self.keys(SOFT2, KNOB_UP, KNOB_UP, ENTER, LOCAL)
            self.assertIsNotNone(lcdpanel.text_at(pic, "DLY:", 87, 58), "no DLY: caption")
            self.assertIsNotNone(lcdpanel.text_at(pic, "DOUBLE", 246, 123), "no DOUBLE mode label")
            (mode,) = self.scpi(arb, ":PULS:MODE?")
            self.assertEqual(mode, "DOUB")


if __name__ == "__main__":
    arbproc.main()

"""The modulation screen of a running arbmain, driven by panel keys through `hwsim keys`
and read back from the LCD picture by the glyph reader: the modulation mode chosen with
MOD, AM chosen in the type list and a depth typed in; then QPSK, whose constellation
shows its four symbols on the diagonals."""
import unittest

import arbproc
import lcdpanel
import paneltest

LOCAL = 8
ENTER = 13
RIGHT = 16
KNOB_UP = 23
SOFT1, SOFT2, SOFT3 = 32, 33, 34
MOD = 131
GREEN = 0x24DB24  # the captions' green (0x4AB539 in the kit's BGR words) as the LCD's palette holds it
WHITE = (255, 255, 255)
TYPES_TO_PSK = 9  # knob steps from OFF to "(n)PSK" in the type list


def shows_modulation_off(picture):
    return lcdpanel.text_at(picture, "CW:", 196, 133) is not None


def shows_am(picture):
    return lcdpanel.text_at(picture, "DEPTH:", 195, 133) is not None


def shows_constellation(picture):
    return lcdpanel.text_at(picture, "DATA SYMBOLS:", 207, 146) is not None


class ModScreenTest(paneltest.PanelTest):
    def to_modulation(self, arb):
        self.start(arb)
        self.quiet_key(LOCAL)
        self.keys(MOD, RIGHT, ENTER)  # OK to the question
        return lcdpanel.wait_lcd_showing(self.root, shows_modulation_off, timeout=30)

    def test_am_depth_typed_on_the_panel(self):
        with arbproc.ArbMain() as arb:
            self.to_modulation(arb)
            self.keys(SOFT1, KNOB_UP, ENTER)  # "Modulation\nType": OFF -> AM
            lcdpanel.wait_lcd_showing(self.root, shows_am, timeout=30)
            pic = self.keys(SOFT3, *b"40", ENTER, ENTER)  # "Modulation\nDepth"
            depth = lcdpanel.text_at(pic, "DEPTH:", 195, 133)
            self.assertIsNotNone(depth, "no DEPTH: at (195, 133)")
            self.assertEqual(depth.ink, GREEN)
            self.assertIsNotNone(lcdpanel.text_at(pic, "40", 233, 133), "no depth beginning 40 at (233, 133)")
            mode, kind, value = self.scpi(arb, ":FUNC:MODE?", ":MOD:TYPE?", ":AM:DEPT?")
            self.assertEqual(mode, "MOD")
            self.assertEqual(kind, "AM")
            self.assertEqual(float(value), 40.0)

    def test_qpsk_constellation(self):
        with arbproc.ArbMain() as arb:
            self.to_modulation(arb)
            self.keys(SOFT1, *([KNOB_UP] * TYPES_TO_PSK), ENTER)  # "(n)PSK", type PSK
            self.keys(SOFT2, KNOB_UP, KNOB_UP, ENTER)  # "PSK Type": BPSK, QPSK
            pic = lcdpanel.wait_lcd_showing(self.root, shows_constellation, timeout=30)
            for x, y in ((167, 49), (227, 49), (167, 109), (227, 109)):
                for dy in range(5):
                    for dx in range(5):
                        self.assertEqual(pic.colour(x + dx, y + dy), WHITE, "symbol at (%d, %d)" % (x, y))
            for x, y in ((155, 79), (239, 79)):
                self.assertNotEqual(pic.colour(x + 2, y + 2), WHITE, "a BPSK symbol at (%d, %d)" % (x, y))
            (kind,) = self.scpi(arb, ":PSK:TYPE?")
            self.assertEqual(kind, "QPSK")


if __name__ == "__main__":
    arbproc.main()

"""The modulation screen's symbol tables on a running arbmain, driven by panel keys through
`hwsim keys` and read back from the LCD picture by the glyph reader: three symbols
appended to the FSK table on the panel reach the instrument's table on "Apply Changes"."""

import arbproc
import lcdpanel
import paneltest

ENTER = 13
KNOB_UP = 23
SOFT1, SOFT2, SOFT3 = 32, 33, 34


def shows_fsk_screen(picture):
    return lcdpanel.text_at(picture, "SHIFT:", 182, 156) is not None


class ModTablesTest(paneltest.PanelTest):
    def test_three_symbols_appended_on_the_panel_are_applied(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            (before,) = self.scpi(arb, ":FUNC:MODE MOD;:MOD:TYPE FSK", ":TABL:LINE:READ 14,0?")
            n = int(before)
            self.assertLess(n, 254)
            self.local(shows_fsk_screen)

            pic = self.keys(SOFT2)  # "FSK Data  "
            legend = lcdpanel.text_at(pic, "Symbol - Frequency", 206, 60)
            self.assertIsNotNone(legend, "no legend at (206, 60)")
            # Light grey 0xD3D3D3 as the LCD's palette holds it.
            r, g, b = legend.ink >> 16, (legend.ink >> 8) & 0xFF, legend.ink & 0xFF
            self.assertTrue(r == g == b and 0xC8 <= r <= 0xE0, "legend ink %06X" % legend.ink)
            self.assertIsNotNone(lcdpanel.text_at(pic, "'0' - Carrier", 224, 74))
            for _ in range(3):
                self.keys(SOFT3)  # "Insert\nLine": the position list, preset " Below"
                self.keys(KNOB_UP)  # " At End"
                self.keys(ENTER)
            pic = self.keys(SOFT1)  # "Apply\nChanges"
            self.assertIsNotNone(lcdpanel.text_at(pic, "Symbol - Frequency", 206, 60),
                                 "the legend stays while the table is open")
            self.assertIsNotNone(lcdpanel.text_at(pic, str(n + 3), 278, 120), "no table length %d" % (n + 3))

            lines = [":TABL:LINE:READ 14,0?"] + [":TABL:LINE:READ 14,%d?" % k for k in range(n + 1, n + 4)]
            answers = self.scpi(arb, *lines)
            self.assertEqual(answers[0], str(n + 3))
            self.assertEqual(answers[1:], ["0", "0", "0"])


if __name__ == "__main__":
    arbproc.main()

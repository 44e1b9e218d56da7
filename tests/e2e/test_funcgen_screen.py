"""The standard-waveform screen of a running arbmain, driven by panel keys through `hwsim
keys` and read back from the LCD picture by the glyph reader: a frequency typed on the
panel reaches the instrument, and the shape list steps Sine -> Triangle -> Square with the
duty-cycle label where the output coupling puts it; a refused amplitude shows its notice
in the picture while the notice stands; the frequency field after a remote change shows
its text with the unit whole."""
import time

import arbproc
import lcdpanel
import paneltest

# Key codes of the panel.
ENTER = 13
SOFT1, SOFT2, SOFT3 = 32, 33, 34
KNOB_UP = 23
WORK_AREA = (80, 19, 319, 186)  # right of the soft keys, above the status bar
TITLE_AREA = (0, 0, 241, 19)  # where the header's notices stand


def shows_notice(picture):
    """The red strip of "DATA OUT OF RANGE !!!" over the title."""
    return any(m.background == 0xFF0000 for m in lcdpanel.find_text(picture, "DATA", "6x9", TITLE_AREA))


def pictures_after(root, start, seconds, before):
    """Every LCD picture other than the bytes `before` for `seconds` after `start`
    (monotonic time), polled every few milliseconds: (seconds after start, Picture)."""
    seen, last = [], before
    while time.monotonic() - start < seconds:
        try:
            with open(lcdpanel.lcd_path(root), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            data = None
        if data is not None and data != last:
            seen.append((time.monotonic() - start, lcdpanel.decode_png(data)))
            last = data
        time.sleep(0.003)
    return seen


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


# A class of its own: the screens' tests derive from FuncGenScreenTest.
class FuncGenPictureTest(paneltest.PanelTest):
    def test_a_refused_amplitude_shows_its_notice_while_it_stands(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.keys(SOFT3, *b"99")  # "Amplitude", 99 typed
            with open(lcdpanel.lcd_path(self.root), "rb") as f:
                before = f.read()
            pressed = time.monotonic()
            lcdpanel.press(self.root, ord("X"))  # 99 Vpp: refused, the notice for 2 s
            seen = pictures_after(self.root, pressed, 3.5, before)
            self.assertTrue(seen, "no picture after the key")
            notice = [t for t, p in seen if shows_notice(p)]
            # The first picture after the key has the notice, drawn while the panel waits
            # (typically a few ms after the key; the bound leaves room for a busy machine).
            self.assertTrue(shows_notice(seen[0][1]), "the first picture after the key has no notice")
            self.assertLess(seen[0][0], 0.5, "the notice came %.3f s after the key" % seen[0][0])
            # It stands about two seconds, then the title and the old value come back.
            back = [t for t, p in seen if t > notice[0] and not shows_notice(p)]
            self.assertTrue(back, "the notice never went")
            self.assertGreater(back[0] - notice[0], 1.5)
            self.assertLess(back[0] - notice[0], 2.5)
            last = seen[-1][1]
            self.assertIsNotNone(lcdpanel.text_at(last, "500mV", 263, 152), "the amplitude is not 500 mVpp again")
            (amplitude,) = self.scpi(arb, ":VOLT?")
            self.assertEqual(float(amplitude), 0.5)

    def test_the_frequency_field_after_a_remote_change(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":FREQ 12.345678e6")
            # Back to local the screen is made anew: "12.345,678,00MHz", two digits fewer
            # than the full text, with the unit whole in the 108-pixel field (the field's
            # 8 rows cut the commas' tails, so the text is read around them).
            def shows_frequency(p):
                return (lcdpanel.text_at(p, "12.345", 119, 152) is not None and
                        lcdpanel.text_at(p, "00MHz", 119 + 11 * 6, 152) is not None)
            pic = lcdpanel.wait_lcd_showing(self.root, shows_frequency, timeout=30)
            self.assertIsNotNone(lcdpanel.text_at(pic, "FREQ:", 87, 152))

if __name__ == "__main__":
    arbproc.main()

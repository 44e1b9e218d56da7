"""The setup keys over the digital pulse screen and its predefined pattern view of a
running arbmain, driven by panel keys through `hwsim keys` and read back from the LCD
picture: each of RUN MODE, STORE/RECALL, UTILITY, MARKERS and OUTPUTS opens its setup
screen (its title in the header) while the function mode stays PULS (PATT). The end of
the SCPI session that asked gives the panel back on the screen of the function mode; the
screen's own mode key leaves a setup screen for it too."""
import arbproc
import lcdpanel
import paneltest

ENTER = 13
LEFT = 16
DIG = 132
PATTERN = 138
HEADER = (0, 0, 319, 19)
# Each setup key, the first word of its screen's title and the LED its screen lights.
SETUP_KEYS = ((133, "Run Mode", 32), (134, "Store/Recall", 64), (135, "Utility", 128), (136, "Markers", 256),
              (137, "Output", 512))


def shows_pulse_view(picture):
    return lcdpanel.text_at(picture, "POLARITY:", 87, 71) is not None


def shows_predefined_view(picture):
    return lcdpanel.text_at(picture, "TYPE:", 222, 123) is not None


def leds(root):
    return int(lcdpanel.panel_record(root)["leds"], 16)


def shows_title(title):
    return lambda picture: lcdpanel.find_text(picture, title, "6x13B", HEADER) != []


class SetupKeysTest(paneltest.PanelTest):
    def each_setup_key(self, arb, shows_mode_screen, mode):
        for key, title, led in SETUP_KEYS:
            with self.subTest(key=key):
                self.keys(key)
                pic = lcdpanel.wait_lcd_showing(self.root, shows_title(title), timeout=30)
                self.assertFalse(shows_mode_screen(pic))
                self.assertEqual(leds(self.root), led)
                (answer,) = self.scpi(arb, ":FUNC:MODE?")
                self.assertEqual(answer, mode)
                # The session's end reloads the setup screen, which returns to the screen
                # of the function mode.
                lcdpanel.wait_lcd_showing(self.root, shows_mode_screen, timeout=30)

    def test_setup_keys_over_the_pulse_screen(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.quiet_key(paneltest.LOCAL)
            self.keys(DIG, LEFT, ENTER)  # OK to the pulse question
            lcdpanel.wait_lcd_showing(self.root, shows_pulse_view, timeout=30)
            self.each_setup_key(arb, shows_pulse_view, "PULS")
            # From a setup screen the DIG key (after its question) returns to the pulse screen.
            self.keys(133)
            lcdpanel.wait_lcd_showing(self.root, shows_title("Run Mode"), timeout=30)
            self.keys(DIG, LEFT, ENTER)
            lcdpanel.wait_lcd_showing(self.root, shows_pulse_view, timeout=30)
            self.assertEqual(leds(self.root), 16)
            (mode,) = self.scpi(arb, ":FUNC:MODE?")
            self.assertEqual(mode, "PULS")

    def test_setup_keys_over_the_pattern_view(self):
        with arbproc.ArbMain() as arb:
            self.start(arb)
            self.scpi(arb, ":PATT:MODE PRED;:FUNC:MODE PATT")
            # The session's end gives the panel back on the pattern screen (LOCAL there
            # would be the cancel key, which leaves the pattern view).
            lcdpanel.wait_lcd_showing(self.root, shows_predefined_view, timeout=30)
            self.each_setup_key(arb, shows_predefined_view, "PATT")
            # From a setup screen the pattern key returns to the pattern view.
            self.keys(137)
            lcdpanel.wait_lcd_showing(self.root, shows_title("Output"), timeout=30)
            self.keys(PATTERN)
            lcdpanel.wait_lcd_showing(self.root, shows_predefined_view, timeout=30)
            mode, pattern = self.scpi(arb, ":FUNC:MODE?", ":PATT:MODE?")
            self.assertEqual((mode, pattern), ("PATT", "PRED"))


if __name__ == "__main__":
    arbproc.main()
